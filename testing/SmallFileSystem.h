// A small file system of its own for a test, to fill up: a tmpfs of a given size mounted on a new
// folder and taken down with the object. Mounting takes the right to mount (root, as the tests
// run in CI); without it the object is not Mounted and the test keeps to what needs none (a file
// size limit, LimitFileSize).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelotest {

class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& mountPoint, std::size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::filesystem::path& Path() const { return m_path; }
    // Why it could not be mounted.
    const std::string& Problem() const { return m_problem; }
    // Fills the file system with one file until at most room bytes are free.
    void FillLeaving(std::size_t room) const;
    // Makes the file system's top folder append-only: files are made and written in it, but
    // none is renamed or removed (a new version of a file is written, and cannot take the old
    // one's name). False, with Problem, when the flag cannot be set.
    bool MakeAppendOnly();

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_problem;
};

// Limits the size of every file the calling process writes to bytes, with the signal the system
// sends past it ignored: a write past the limit then fails as on a full disk. For a child process.
void LimitFileSize(std::size_t bytes);

// The same limit for the life of the object in this process (a test under a display, which a
// child process cannot share): the soft limit alone, put back with the signal's handling.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::size_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    unsigned long long m_previous = 0;
    void (*m_handler)(int) = nullptr;
};

} // namespace kelotest
