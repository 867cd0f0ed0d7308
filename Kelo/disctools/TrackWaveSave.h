// Saving one audio track of the disc in a drive as a WAV file through the copy engine. Like the
// image save, the file is written under a temporary name and takes its name only when the copy
// is complete, so an existing file of that name survives a save that fails or is cancelled.
#pragma once

#include "Kelo/disctools/SaveTrackOptions.h"
#include "platform/afx/CString.h"

class CDRDriver;
class CProgressCallback;
class CWnd;

// Copies track index (from 0) into path: 0, or the engine's or driver's code (1 when the user
// cancelled). Audio that cannot be read fails the save with the engine's record of where, unless
// options.ignoreReadErr lets silence stand in for it. The records of a failure stay in the
// error list.
int SaveTrackAsWaveTo(CDRDriver* driver, int index, const CString& path,
                      const CSaveTrackOptions& options, const CAudioCorrection& correction,
                      CProgressCallback* progress);

// Asks for the file and saves with the application's options; a failure shows the first error
// record of the save that has a text, or that the file could not be written. The save's records
// do not outlive it. 0 when saved or cancelled.
int SaveTrackAsWave(CDRDriver* driver, int index, int trackNumber, CWnd* parent);

// The message of a failed WAV save that ended with code, from the records newer than the serial
// number after: all description lines of the first that has one, joined by "\n". What ended the
// save comes first: for audio that could not be read the copy engine's record, which names the
// block; else the record of the file that could not be written. Empty when no record has a text.
CString WaveFailureText(int code, unsigned long long after);
