// A stopwatch in microseconds that tells whether an interval has passed since it was restarted:
// what the write-status dialog uses to hold its displays to a few changes a second.
#pragma once

#include "base/StopWatch.h"

class CIntervalWatch : public CStopWatch {
public:
    // Running, and counting as passed until the first Restart.
    explicit CIntervalWatch(unsigned intervalMicroseconds);
    bool Passed() const;
    void Restart();
    // Counts as passed until the next Restart.
    void SetPassed();

private:
    unsigned m_nInterval;
};
