// A temporary file (the burn routine's cache file, the ISO document's scratch file) that is
// deleted from the disk together with its object. It holds a copy of the user's data, often in a
// shared folder: a file it creates is readable by its owner only, and it never opens a file
// through a symbolic link.
#pragma once

#include "base/WinPFile.h"
#include "platform/win32/FileApi.h"

class TempPFileBase : public virtual PFile {};

class TempPFile : public TempPFileBase, public WinPFile {
public:
    TempPFile(const char* path, int mode) : WinPFile(path, mode, FILE_ATTRIBUTE_TEMPORARY) {}
    ~TempPFile() override;
};

// A scratch file that has no name once it is open (the ISO track of a mixed-mode or Video-CD
// disc, made before the disc is written): its contents live as long as the object, and a process
// killed meanwhile leaves nothing in the folder. It is never closed before the object goes, since
// nothing could open it again: Close only says so.
class CScratchPFile : public WinPFile {
public:
    explicit CScratchPFile(const char* path)
        : WinPFile(path, kPFileReadWrite, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE) {}
    int Close() override { return 0; }
    // No second file can reach the contents.
    PFile* Clone() override { return nullptr; }
    // The file went with its name; the object only lets it go.
    int Delete() override { return 0; }
};
