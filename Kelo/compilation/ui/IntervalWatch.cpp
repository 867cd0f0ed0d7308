#include "Kelo/compilation/ui/IntervalWatch.h"

CIntervalWatch::CIntervalWatch(unsigned intervalMicroseconds) : m_nInterval(intervalMicroseconds) {
    Start();
    SetPassed();
}

bool CIntervalWatch::Passed() const {
    return static_cast<unsigned>(GetTime()) >= m_nInterval;
}

void CIntervalWatch::Restart() {
    SetTime(0);
}

void CIntervalWatch::SetPassed() {
    // The watch counts whole milliseconds: the interval plus one tick, so that it reads as
    // passed at once and not only after the next tick of the counter.
    const unsigned tick = m_nFactor ? (1000 + m_nFactor - 1) / m_nFactor : 0;
    SetTime(m_nInterval + tick);
}
