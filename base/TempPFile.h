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
