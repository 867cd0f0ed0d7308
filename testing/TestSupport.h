// Test support shared by every library's tests: temporary folders, running outside tools,
// golden files and test artefacts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelotest {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

struct ToolResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs a shell command line (arguments must already be quoted with Quote) and captures its
// output. Only tests use this: it is how outside tools judge what Kelo wrote.
ToolResult RunTool(const std::string& commandLine);

// Single-quotes a word for the shell.
std::string Quote(const std::string& word);

// True when a program of that name is on the PATH.
bool HaveTool(const std::string& program);

// Reads and writes whole files.
std::string ReadFileText(const std::filesystem::path& path);
std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const void* data, size_t size);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// The entries of a folder sorted by name: a test never depends on the order in which the file
// system lists them.
std::vector<std::filesystem::path> FolderEntries(const std::filesystem::path& folder);

// Special entries of a folder tree, for tests of what readers of folders make of them: a FIFO
// (opening it for reading waits for a writer) and a bound Unix-domain socket. Both throw
// std::runtime_error when the entry cannot be made.
void MakeFifo(const std::filesystem::path& path);
void MakeSocket(const std::filesystem::path& path);

// Compares text against a golden file; with KELO_UPDATE_GOLDEN=1 in the environment the golden
// file is rewritten instead. Returns an empty string on a match, else a short difference.
std::string CompareGolden(const std::filesystem::path& golden, const std::string& actual);

// The folder where tests leave artefacts (screenshots, reports) for a person to look at.
std::filesystem::path ArtifactsDir();

// Sets an environment variable (a null value removes it) for the object's lifetime and puts
// back what was there before, set or not.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace kelotest

// Skips the current test when an outside tool is not installed.
#define KELO_REQUIRE_TOOL(tool)                                                                    \
    do {                                                                                           \
        if (!kelotest::HaveTool(tool))                                                             \
            GTEST_SKIP() << tool << " is not installed";                                           \
    } while (0)
