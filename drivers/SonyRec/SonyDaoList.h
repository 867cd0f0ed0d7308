// The disc-at-once parameter list of the Sony recorders (sent with their command 0xE0): the cue
// sheet in the drive's own entries with the data form of each track, the catalog number, the
// ISRC of each track and a closing block with the date of the write. Built from the standard
// cue sheet and disc-at-once information that the transfer engine hands the driver.
#pragma once

#include "interfaces/TrackRecords.h"

// The date the closing block carries.
struct SonyListDate {
    int year;
    int month;
    int day;
};

// The data form of a track in the list, by track mode and block size; 1 when none matches.
int SonyDaoForm(int trackMode, int blockSize);

// The size the list needs for this cue sheet and information: an upper bound, as an entry at
// the start address of the entry before takes that entry's place. 0 when the records are
// unusable (none, an empty track range, track records beyond the information's stated size).
int SonyDaoListSize(int cueBytes, const DAOINFO* info, const CUESHEET* cue);

// Builds the list into out (size bytes, at least SonyDaoListSize); the bytes after the closing
// block stay zero. The length built, or -101 when the list does not fit.
int BuildSonyDaoList(int cueBytes, const DAOINFO* info, const CUESHEET* cue, BYTE* out, int size,
                     const SonyListDate& date);
