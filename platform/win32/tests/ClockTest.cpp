// Millisecond counters, calendar conversions and FILETIME arithmetic.
#include "platform/win32/Clock.h"
#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(Clock, TickCounterWrapsAtThirtyTwoBits) {
    // The real counter put a second before its wrap, and read until it wrapped: elapsed time
    // still comes out right by unsigned subtraction. A second leaves room for a busy machine to
    // hold the test between the two readings before the wrap.
    const DWORD before = GetTickCount();
    SetTickOffsetForTesting(0xFFFFFFFFu - before - 1000);
    const DWORD start = GetTickCount();
    DWORD end = start;
    while (end >= start && end - start < 60000) {
        Sleep(10);
        end = timeGetTime();
    }
    SetTickOffsetForTesting(0);
    EXPECT_GE(start, 0xFFFFFFFFu - 1000 - 30000) << "read a second before the wrap";
    EXPECT_LT(end, start) << "wrapped";
    EXPECT_GT(static_cast<DWORD>(end - start), 0u);
    EXPECT_LT(static_cast<DWORD>(end - start), 60000u);
}

TEST(Clock, TestClockReplacesTheCounter) {
    DWORD now = 0xFFFFFFFEu;
    SetClockForTesting([&] { return now; });
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    now += 3;
    EXPECT_EQ(timeGetTime(), 1u);
    SetClockForTesting(nullptr);
    EXPECT_NE(GetTickCount(), 1u);
}

TEST(Clock, SystemTimeAndFileTimeConvertBothWays) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
    };
    // clang-format off
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0},        0ULL},
        {{1970, 1, 4, 1, 0, 0, 0, 0},        116444736000000000ULL},
        {{2000, 2, 2, 29, 23, 59, 59, 999},  125963423999990000ULL},
        {{1999, 12, 5, 31, 12, 30, 15, 250}, 125911170152500000ULL},
    };
    // clang-format on
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        EXPECT_EQ(ticks, c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
    }
}

TEST(Clock, OutOfRangeValuesAreRefused) {
    const SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0},   {2000, 13, 0, 1, 0, 0, 0, 0},
        {2000, 1, 0, 1, 24, 0, 0, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000}, {2000, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const auto& st : bad) {
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    FILETIME huge{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(Clock, UnixTimeAndComparison) {
    FILETIME a = FileTimeFromUnixTime(0);
    FILETIME b = FileTimeFromUnixTime(1, 500);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
    EXPECT_EQ(UnixTimeFromFileTime(b), 1);
    EXPECT_EQ(UnixTimeFromFileTime(FileTimeFromUnixTime(-1, 500)), -1);
    FILETIME high{0, 1};
    FILETIME low{0xFFFFFFFFu, 0};
    EXPECT_EQ(CompareFileTime(&low, &high), -1); // the high part decides
}

TEST(Clock, LocalTimeFollowsTheZone) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC-2", 1); // two hours east of UTC, no daylight saving
    tzset();
    FILETIME utc = FileTimeFromUnixTime(86400);
    FILETIME local{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(UnixTimeFromFileTime(local), 86400 + 7200);
    EXPECT_EQ(CompareFileTime(&utc, &back), 0);

    SYSTEMTIME sys{}, loc{};
    GetSystemTime(&sys);
    GetLocalTime(&loc);
    EXPECT_EQ((sys.wHour + 2) % 24, loc.wHour); // could only fail across a minute boundary race
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
