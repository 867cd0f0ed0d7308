// Saving one Mode 1 data track of the disc in a drive as a disc image file (.kdg) through the
// track save engine. The image is written under a temporary name beside the chosen file and
// takes its name only when it is complete, so an existing file of that name is never lost to a
// save that fails, is cancelled or finds too little space.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <functional>

class CDRDriver;
class CTrackInfo;
class CProgressCallback;
class CWnd;

// The temporary name of the image while it is written.
CString PartialImageName(const CString& path);

// Saves track index of info into path (no dialog): 0, the code of EX_TRK_SAVE, or -1 when the
// target's file system has not room for the image.
// confirmUnknownEnd is asked whether to go on when the track's end cannot be found; progress,
// when given, hears how far the save is and may cancel it.
int SaveTrackImageTo(CDRDriver* driver, CTrackInfo* info, int index, const CString& path,
                     int retries, int ignoreErrors, const std::function<bool()>& confirmUnknownEnd,
                     CProgressCallback* progress = nullptr);

// Asks for the file, saves with a progress window over owner (disabled meanwhile) and tells
// the user how it ended, a success too.
void SaveTrackImage(CDRDriver* driver, CTrackInfo* info, int index, CWnd* owner = nullptr);

// The message of a code of EX_TRK_SAVE (the string id, 0 for the program-error text).
UINT TrackSaveMessage(int code);
