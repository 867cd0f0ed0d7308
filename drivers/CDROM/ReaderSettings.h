// The names and the line format of a reader's parameters in the host's parameter file: the
// capabilities a section may set, the track-mode names, and the twelve-value line that replaces
// words 2 to 13 of a track-mode row.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr int kTrackModeLineValues = 12;

// The key of a capability a section may set ("CDRCAP_EJECT", ...), null for any other id.
const char* ReaderCapabilityName(int id);
// The key and line name of a track mode ("TRM_DATA_MODE1" ... "TRM_AUDIO_PRE",
// "TRM_ILLEGAL_MODE"), null for a mode without one.
const char* TrackModeName(int mode);
// The mode of a track-mode name, compared without case; -1 for an unknown name.
int TrackModeOfName(const char* name, std::size_t length);

// Parses "size,mode,mode,mode,mode,n,n,n,n,n,n,n" into words 2 to 13 of a row. The sizes and
// flags parse as a C library's decimal conversion (leading blanks and a sign, up to the first
// other character, 0 without digits) cut to 16 bits; the four modes must be track-mode names.
// A line with fewer than twelve values, or a name that is not one, is refused as a whole (false,
// words unchanged); text after a twelfth comma is ignored.
bool ParseTrackModeLine(const char* line, WORD (&words)[kTrackModeLineValues]);
