// A stopwatch over the millisecond timer with a scale: one unit of the watch is factor/1000 ms
// (factor 1: microseconds, 1000: milliseconds, 10000: hundredths of a second).
#pragma once

class CStopWatch {
public:
    // Stopped at 0, factor 1. Callers set m_nFactor directly afterwards.
    CStopWatch();
    virtual ~CStopWatch();
    CStopWatch(const CStopWatch&) = delete;
    CStopWatch& operator=(const CStopWatch&) = delete;

    // Sets the reading to t units. Running: returns the tick offset used; stopped: t; in any
    // other state nothing happens and the state is returned.
    virtual int SetTime(unsigned t);
    // The reading in units: counting while running, the frozen value while stopped, 0 in any
    // other state.
    int GetTime() const;
    // Counting continues from the frozen value.
    void Start();
    void Stop();

    enum { kRunning = 0, kStopped = 1 };

    int m_nFrozen = 0;
    unsigned m_nFactor = 1;
    int m_nState = kStopped;

private:
    int* m_pStartTick; // the tick at which counting began, shifted by the starting value
};
