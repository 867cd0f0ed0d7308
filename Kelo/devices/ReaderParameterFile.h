// Where the CD-ROM parameter file "CDROM.CFG" lies. The program folder may be shared by every
// user and is often not writable, so the autodetector writes into the user's settings folder; a
// drive is looked up there first and then in a file beside the program (as an installation may
// ship one).
#pragma once

#include "platform/afx/CString.h"

constexpr const char* kReaderParameterFileName = "CDROM.CFG";

// "<settings folder>/CDROM.CFG"; empty when no settings folder is known.
CString UserReaderParameterFile();
// The file that holds the drive's section: the user's file when it has one, else the file beside
// the program, else the user's file (which may not exist yet).
CString ReaderParameterFileFor(const CString& driveName);
// True when the file has a section of that drive.
bool HasReaderSection(const CString& file, const CString& driveName);
