/*
 * Checks CStopWatch against a clock the tests move by hand, so no test waits and every reading is
 * exact. The fixture installs the clock before each test, and adding to m_now lets milliseconds
 * pass.
 */
#include "base/StopWatch.h"

#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

namespace {

class StopWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([this] { return m_now; });
    }
    // The installed function holds a pointer to this fixture, so it must go before the fixture
    // does.
    void TearDown() override { SetClockForTesting({}); }

    DWORD m_now = 5000;
};

TEST_F(StopWatchTest, StartsStoppedAtZero) {
    CStopWatch w;
    EXPECT_EQ(w.m_nState, CStopWatch::kStopped);
    EXPECT_EQ(w.m_nFactor, 1u);
    m_now += 1000;
    EXPECT_EQ(w.GetTime(), 0);
}

TEST_F(StopWatchTest, HundredthsContinueFromTheFrozenValue) {
    CStopWatch w;
    w.m_nFactor = 10000; // the drive speed test's 10 ms units
    w.Start();
    m_now += 1000;
    EXPECT_EQ(w.GetTime(), 100);
    w.Stop();
    m_now += 5000;
    EXPECT_EQ(w.GetTime(), 100);
    w.Start();
    EXPECT_EQ(w.GetTime(), 100);
    // Start set its tick back by 100 units, or 1000 ms, so 1250 ms now count: 1250 / 10000 * 1000
    // = 125.
    m_now += 250;
    EXPECT_EQ(w.GetTime(), 125);
}

TEST_F(StopWatchTest, Units) {
    struct Case {
        unsigned factor;
        DWORD elapsed;
        int reading;
    };
    // 1505 ms at factor 10000 is 150.5, cut to 150. With factor 0, 10 / 0 is infinite and stays at
    // the top, while 0 / 0 is no number and reads 0.
    const Case cases[] = {
        {1, 1500, 1500000},       // microseconds
        {1000, 1500, 1500},       // milliseconds
        {10000, 1505, 150},       // truncated
        {1, 3600000, 0x7fffffff}, // an hour of microseconds does not fit: it stays at the top
        {0, 10, 0x7fffffff},      {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " " << c.elapsed);
        CStopWatch w;
        w.m_nFactor = c.factor;
        w.Start();
        m_now += c.elapsed;
        EXPECT_EQ(w.GetTime(), c.reading);
    }
}

TEST_F(StopWatchTest, SetTime) {
    CStopWatch w;
    w.m_nFactor = 1000;
    EXPECT_EQ(w.SetTime(70), 70); // stopped: the frozen value
    EXPECT_EQ(w.GetTime(), 70);
    w.Start();
    EXPECT_EQ(w.SetTime(500), 500); // running: the tick offset
    EXPECT_EQ(w.GetTime(), 500);
    m_now += 20;
    EXPECT_EQ(w.GetTime(), 520);

    w.m_nState = 2; // any other state freezes the watch at 0
    EXPECT_EQ(w.SetTime(9), 2);
    EXPECT_EQ(w.GetTime(), 0);
    // Start and Stop act only from kStopped and kRunning, so state 2 remains.
    w.Start();
    w.Stop();
    EXPECT_EQ(w.m_nState, 2);
}

TEST_F(StopWatchTest, CountsAcrossTheTimerWrap) {
    m_now = 0xFFFFFF00u;
    CStopWatch w;
    w.m_nFactor = 1000;
    w.Start();
    // The counter goes from 0xFFFFFF00 to 0x100; the unsigned difference is still 0x200, or 512
    // ms.
    m_now += 0x200; // wraps past zero
    EXPECT_EQ(w.GetTime(), 0x200);
}

} // namespace
