#include "base/StopWatch.h"

#include "platform/win32/Clock.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// A reading that no longer fits an int (a microsecond watch after 35 minutes, a factor of 0)
// stays at the nearest end instead of wrapping into nonsense.
int Saturate(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// Ticks since start, across the wrap of the 32-bit counter.
int TicksSince(int start) {
    return static_cast<int>(static_cast<std::uint32_t>(timeGetTime()) -
                            static_cast<std::uint32_t>(start));
}

} // namespace

CStopWatch::CStopWatch() : m_pStartTick(new int(0)) {
    SetTime(0);
}

CStopWatch::~CStopWatch() {
    delete m_pStartTick;
}

int CStopWatch::SetTime(unsigned t) {
    switch (m_nState) {
    case kRunning: {
        const int offset = Saturate(std::trunc(static_cast<double>(m_nFactor) * t * 0.001));
        *m_pStartTick = static_cast<int>(static_cast<std::uint32_t>(timeGetTime()) -
                                         static_cast<std::uint32_t>(offset));
        return offset;
    }
    case kStopped:
        m_nFrozen = static_cast<int>(t);
        return static_cast<int>(t);
    default:
        return m_nState;
    }
}

int CStopWatch::GetTime() const {
    switch (m_nState) {
    case kRunning:
        return Saturate(
            std::trunc(TicksSince(*m_pStartTick) / static_cast<double>(m_nFactor) * 1000.0));
    case kStopped:
        return m_nFrozen;
    default:
        return 0;
    }
}

void CStopWatch::Start() {
    if (m_nState != kStopped)
        return;
    m_nState = kRunning;
    SetTime(static_cast<unsigned>(m_nFrozen));
}

void CStopWatch::Stop() {
    if (m_nState != kRunning)
        return;
    m_nFrozen = GetTime();
    m_nState = kStopped;
}
