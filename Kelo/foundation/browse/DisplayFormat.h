// Numbers, sizes, counts, file times and block counts as the program shows them, in the user's
// locale.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/Clock.h"

#include <ctime>

// The decimal text of n with the locale's digit grouping and no decimals.
CString FormatGroupedNumber(long n);

// "%1 KB (%2 Bytes)" with both numbers grouped.
CString FormatSizeKB(long kilobytes, long bytes);

// The megabytes (of 1,048,576 bytes) of a byte count with two decimals in the locale's form,
// rounded up to the hundredth so that a size above a limit never shows as the limit.
CString FormatMegabytes(unsigned long long bytes);

// "2 Files and 1 Folder", "1 File", "3 Folders"; "" when both counts are 0 or one is negative.
CString FormatFileFolderCount(long files, long folders);

// The local calendar time of a file time; FALSE for a null time or one the runtime cannot
// represent (before 1900, or outside what mktime takes).
BOOL FileTimeToTime(const FILETIME* pFileTime, time_t* pTime);

// The local date, a blank and the local time; question marks in the locale's form when the
// time cannot be shown.
void FormatFileTime(const FILETIME* pFileTime, CString& text);

// Minutes, seconds and frames of a block count (75 blocks a second; a negative count as none);
// with bWithBlocks a line break and the grouped count follow.
CString FormatBlocksMSF(long blocks, BOOL bWithBlocks);
