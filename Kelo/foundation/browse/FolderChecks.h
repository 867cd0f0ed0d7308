// The checks of a folder that is to take files (the burn cache, a copy's image file) as the user
// types it, and the read-speed measurement of a drive, apart from the pages that use them.
#pragma once

#include "platform/afx/CString.h"

enum class FolderCheck {
    Ok,
    TooShort,       // fewer than two characters
    FloppyDrive,    // A: or B:
    ReadOnlyVolume, // a CD-ROM drive, or a volume mounted read-only
    NoFolder,       // the folder does not exist
    NotWritable,    // no file can be made in it
};

// Checks a typed folder and puts it into the form the settings keep: blanks before and
// after are cut (blanks inside are part of the name), a separator ends it and a drive letter is
// upper case. The process's current folder is left alone.
FolderCheck CheckWritableFolder(CString& path);

// TRUE when a file can be made in the folder (it is made and removed again).
BOOL CanCreateFileIn(LPCSTR folder);
