#include "platform/win32/Clock.h"

#include "platform/win32/Errors.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
constexpr LONGLONG kSecondsPerDay = 86400;

struct TickSource {
    std::mutex lock;
    std::function<DWORD()> source;
    std::function<void(DWORD)> sleep;
    DWORD offset = 0;
};

TickSource& Ticks() {
    static auto* ticks = new TickSource;
    return *ticks;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<LONGLONG>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

ULONGLONG ToQuad(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromQuad(ULONGLONG q) {
    return FILETIME{static_cast<DWORD>(q), static_cast<DWORD>(q >> 32)};
}

// The local time zone's offset from UTC, in seconds, at a UTC instant.
long LocalOffsetAt(std::time_t utc) {
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return 0;
    return local.tm_gmtoff;
}

void SystemTimeFromUnix(std::time_t seconds, unsigned milliseconds, long offset, LPSYSTEMTIME out) {
    FILETIME ft = FileTimeFromUnixTime(seconds + offset, static_cast<long>(milliseconds) * 1000000);
    FileTimeToSystemTime(&ft, out);
}

} // namespace

DWORD GetTickCount() {
    auto& t = Ticks();
    std::function<DWORD()> source;
    DWORD offset;
    {
        std::lock_guard guard(t.lock);
        source = t.source;
        offset = t.offset;
    }
    if (source)
        return source();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return static_cast<DWORD>(static_cast<ULONGLONG>(ms)) + offset; // wraps modulo 2^32
}

DWORD timeGetTime() {
    return GetTickCount();
}

void Sleep(DWORD milliseconds) {
    std::function<void(DWORD)> sleep;
    {
        auto& t = Ticks();
        std::lock_guard guard(t.lock);
        sleep = t.sleep;
    }
    if (sleep)
        sleep(milliseconds);
    else if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SystemTimeFromUnix(now.tv_sec, static_cast<unsigned>(now.tv_nsec / 1000000), 0, time);
}

void GetLocalTime(LPSYSTEMTIME time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SystemTimeFromUnix(now.tv_sec, static_cast<unsigned>(now.tv_nsec / 1000000),
                       LocalOffsetAt(now.tv_sec), time);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *time = FileTimeFromUnixTime(now.tv_sec, now.tv_nsec);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG q = ToQuad(*fileTime);
    ULONGLONG totalSeconds = q / kTicksPerSecond;
    unsigned ms = static_cast<unsigned>((q % kTicksPerSecond) / 10000);
    LONGLONG days = static_cast<LONGLONG>(totalSeconds / kSecondsPerDay);
    LONGLONG secondOfDay = static_cast<LONGLONG>(totalSeconds % kSecondsPerDay);
    // Day 0 of FILETIME is 1601-01-01, a Monday.
    LONGLONG unixDays = days + DaysFromCivil(1601, 1, 1);
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(unixDays, y, m, d);
    systemTime->wYear = static_cast<WORD>(y);
    systemTime->wMonth = static_cast<WORD>(m);
    systemTime->wDay = static_cast<WORD>(d);
    systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ms);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
        st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) ||
        st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
    ULONGLONG seconds = static_cast<ULONGLONG>(days) * kSecondsPerDay + st->wHour * 3600ULL +
                        st->wMinute * 60ULL + st->wSecond;
    *fileTime = FromQuad(seconds * kTicksPerSecond + st->wMilliseconds * 10000ULL);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONGLONG offset = LocalOffsetAt(UnixTimeFromFileTime(*fileTime));
    *localFileTime = FromQuad(ToQuad(*fileTime) + static_cast<ULONGLONG>(offset * 10000000LL));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::time_t local = UnixTimeFromFileTime(*localFileTime);
    LONGLONG offset = LocalOffsetAt(local - LocalOffsetAt(local));
    *fileTime = FromQuad(ToQuad(*localFileTime) - static_cast<ULONGLONG>(offset * 10000000LL));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
    ULONGLONG a = ToQuad(*first), b = ToQuad(*second);
    return a < b ? -1 : a > b ? 1 : 0;
}

FILETIME FileTimeFromUnixTime(std::time_t seconds, long nanoseconds) {
    LONGLONG ticks = static_cast<LONGLONG>(seconds) * static_cast<LONGLONG>(kTicksPerSecond) +
                     nanoseconds / 100 + static_cast<LONGLONG>(kUnixEpochInFileTime);
    if (ticks < 0)
        ticks = 0; // before 1601: the earliest time there is
    return FromQuad(static_cast<ULONGLONG>(ticks));
}

std::time_t UnixTimeFromFileTime(const FILETIME& fileTime) {
    LONGLONG ticks = static_cast<LONGLONG>(ToQuad(fileTime) & 0x7FFFFFFFFFFFFFFFULL);
    LONGLONG rel = ticks - static_cast<LONGLONG>(kUnixEpochInFileTime);
    // Round towards minus infinity so that times before 1970 land in the right second.
    LONGLONG seconds = rel / static_cast<LONGLONG>(kTicksPerSecond);
    if (rel < 0 && rel % static_cast<LONGLONG>(kTicksPerSecond) != 0)
        --seconds;
    return static_cast<std::time_t>(seconds);
}

std::function<DWORD()> SetClockForTesting(std::function<DWORD()> source) {
    auto& t = Ticks();
    std::lock_guard guard(t.lock);
    std::swap(t.source, source);
    return source;
}

void SetSleepForTesting(std::function<void(DWORD)> sleep) {
    auto& t = Ticks();
    std::lock_guard guard(t.lock);
    t.sleep = std::move(sleep);
}

void SetTickOffsetForTesting(DWORD offset) {
    auto& t = Ticks();
    std::lock_guard guard(t.lock);
    t.offset = offset;
}
