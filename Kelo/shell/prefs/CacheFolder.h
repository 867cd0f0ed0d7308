// The checks of the burn cache's folder as the user types it, and the read-speed measurement of
// a drive, apart from the page that uses them.
#pragma once

#include "platform/afx/CString.h"

enum class CacheFolderCheck {
    Ok,
    TooShort,       // fewer than two characters
    FloppyDrive,    // A: or B:
    ReadOnlyVolume, // a CD-ROM drive, or a volume mounted read-only
    NoFolder,       // the folder does not exist
    NotWritable,    // no file can be made in it
};

// Checks a typed cache folder and puts it into the form the settings keep: blanks before and
// after are cut (blanks inside are part of the name), a separator ends it and a drive letter is
// upper case. The process's current folder is left alone.
CacheFolderCheck CheckCacheFolder(CString& path);

// The read speed of a drive in KB/s, measured by the drive read-speed test of the device that
// holds the volume at root ("C:\"); -1 when it cannot be read or holds less than 256 KB. The
// time comes from the program's millisecond clock; a measurement reads for about five seconds.
int MeasureDriveReadSpeed(LPCSTR root);
