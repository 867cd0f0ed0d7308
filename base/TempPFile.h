// A temporary file (the burn routine's cache file, the ISO document's scratch file) that is
// deleted from the disk together with its object.
#pragma once

#include "base/WinPFile.h"

class TempPFileBase : public virtual PFile {};

class TempPFile : public TempPFileBase, public WinPFile {
public:
    TempPFile(const char* path, int mode) : WinPFile(path, mode) {}
    ~TempPFile() override;
};
