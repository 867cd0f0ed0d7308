// The Yamaha drives' own cue sheet (command 0xEA), built from the standard cue sheet and the
// disc-at-once information: 8-byte entries as the standard ones, with the drive's sector form
// in byte 3 and its data type in byte 4, the catalog number and the ISRCs as entries of their
// own, and an index-0 entry in front of every track that begins at index 1.
#pragma once

#include "interfaces/TrackRecords.h"

// The sector form of a track mode in a session of that format: 2 Mode 1, 3-5 Mode 2 (plain,
// CD-I, CD-ROM XA; 255 in another session format), 0 audio.
int YamahaSectorForm(int trackMode, int sessionFormat);
// The data type of a form with that block length: 0 audio, 3 cooked data, 7 raw data; the
// lead-in of a form 4 or 5 disc takes 0 where the other entries take 7.
int YamahaDataType(int form, int blockLength, bool leadIn);
// The bytes of the drive's sheet for these records, or 0 when they cannot make one (missing
// records, no entries, track records beyond the information's stated size).
int GetYamahaCueLength(int cueBytes, const DAOINFO* info, const CUESHEET* cue);
// Builds the sheet into out (size bytes, zeroed by the caller): 0, or -101 when the entries do
// not fit or name a track without a record.
int BuildYamahaCueSheet(int cueBytes, const DAOINFO* info, const CUESHEET* cue, unsigned char* out,
                        int size);
