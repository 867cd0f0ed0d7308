// The Mitsumi CR-2201CS's own cue sheet (sent with 0xE0), built from the standard cue sheet and
// the disc-at-once information: the standard entries with the drive's data form in byte 3,
// then the catalog number and the ISRCs as entries of their own.
#pragma once

#include "interfaces/TrackRecords.h"

// The drive's data form of a track mode, block length and raw flags, or 255 for none.
int LookupMitsumiDataForm(int trackMode, int blockLength, int raw1, int raw2);
// The bytes of the drive's sheet for these records; 0 when they cannot make one.
int GetMitsumiCueLength(int cueBytes, const DAOINFO* info, const CUESHEET* cue);
// Builds the sheet into out (size bytes, zeroed by the caller): 0, or -1 for missing records,
// an entry naming a track without a record, or entries that do not fit.
int BuildMitsumiCueSheet(int cueBytes, const DAOINFO* info, const CUESHEET* cue, unsigned char* out,
                         int size);
