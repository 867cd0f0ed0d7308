// A new version of a file, written beside it under a name of its own and put in its place only
// when it is whole. A save or an image that fails, a full disk, or a process killed while it
// writes leaves the old file as it was (or no file where there was none), never half a file.
//
// Made, the object holds an empty file in the target's folder (the folder of the file a symbolic
// link leads to), named after the target with a random part and ".tmp". The caller writes it
// through Path (or Fd) and calls Commit, which flushes the file to the disk, gives it the mode
// and owner of the file it replaces, renames it over the target and flushes the folder, so that
// after the machine itself fails the name holds the old file or the new one. Without a Commit,
// the destructor removes the temporary file. The temporary file is held locked (flock) while
// the object has it; one that a killed writer left beside the target, unlocked, is removed when
// the next new version of the target is made.
//
// A target that exists but is no regular file (a device, such as /dev/null) cannot be replaced:
// it is written where it is (InPlace, Path is the target), and Commit has nothing to do. A
// regular file that this user may not write is refused, as opening it for writing would be.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

class CReplacementFile {
public:
    enum class Start {
        kEmpty,     // the new version is written from nothing
        kCopyOfOld, // the new version starts as a copy of the old file (to add to it)
    };

    // A file made anew takes newFileMode less the creation mask.
    explicit CReplacementFile(const std::string& target, Start start = Start::kEmpty,
                              unsigned newFileMode = 0666);
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // Whether there is something to write: the temporary file, or the target in place. When not,
    // GetError says why (a Win32 code).
    bool Made() const { return m_made; }
    bool InPlace() const { return m_inPlace; }
    // Where to write: the temporary file, or the target itself in place.
    const std::string& Path() const { return m_inPlace ? m_target : m_temporary; }
    // The temporary file open for reading and writing; -1 in place or when not made. It stays
    // the object's: Commit closes it.
    int Fd() const { return m_fd; }
    // The file the new version replaces (a symbolic link's target, where the link leads).
    const std::string& Target() const { return m_target; }

    // Puts the new version in the target's place; false with GetError when it could not be done,
    // and the temporary file is then removed and the target left as it was.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard();

    DWORD GetError() const { return m_error; }
    // The system's text for GetError ("There is not enough space on the disk."), for messages.
    std::string DescribeError() const;

private:
    bool Fail(int err);

    std::string m_target;
    std::string m_folder;
    std::string m_temporary;
    int m_fd = -1;
    bool m_made = false;
    bool m_inPlace = false;
    bool m_replaces = false; // an old file exists, whose mode and owner the new one takes
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    DWORD m_error = 0;
};

// Writes data as the whole new contents of path through a CReplacementFile; false with the last
// error set (SetLastError) when the file is left as it was.
bool ReplaceFileContents(const std::string& path, const std::string& data,
                         unsigned newFileMode = 0666);
