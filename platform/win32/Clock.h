// Clocks: the 32-bit millisecond counters (which wrap after 49.7 days, as callers must expect),
// the calendar time as SYSTEMTIME and FILETIME (100 ns units since 1601-01-01 UTC), and the
// high-resolution counter. Tests can drive the millisecond counter.
#pragma once

#include "platform/win32/WinTypes.h"

#include <ctime>
#include <functional>

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1-12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Milliseconds since the process started, modulo 2^32. Both counters are the same clock.
DWORD GetTickCount();
DWORD timeGetTime();
void Sleep(DWORD milliseconds);

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

void GetSystemTime(LPSYSTEMTIME time); // UTC
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);

// Conversions; FALSE (ERROR_INVALID_PARAMETER) for a value out of range (a SYSTEMTIME field
// out of its range, a FILETIME at or beyond 2^63).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);

// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// Between POSIX time (seconds and nanoseconds since 1970 UTC) and FILETIME.
FILETIME FileTimeFromUnixTime(std::time_t seconds, long nanoseconds = 0);
std::time_t UnixTimeFromFileTime(const FILETIME& fileTime);

// A test replaces the millisecond counter with its own source (an empty function restores the
// real clock) and gets back the source that was in place, or shifts the real one by an offset,
// e.g. to put it just before its wrap.
std::function<DWORD()> SetClockForTesting(std::function<DWORD()> source);
void SetTickOffsetForTesting(DWORD offset);
// A test replaces Sleep with its own wait (an empty function restores the real one): with both
// the counter and Sleep on a test clock, the host's waits cost no real time.
void SetSleepForTesting(std::function<void(DWORD)> sleep);
