// The clock of the tests that write: the speed measurement of a write times how fast the
// compilation reaches the image recorder on the millisecond clock and stops the write when that
// rate falls below the recorder's slowest speed, so on a loaded test machine one moment without
// the processor would stop a test's write. While a measurement runs the clock stands still: it
// finds no time passed and every rate enough. The passes before and after it run on the clock
// that was in place. Linked into a test program, it is in place for all of its tests.
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace shelltest::measurementclock {

// The clock in place before the hold, while one holds.
std::optional<std::function<DWORD()>>& Before() {
    static std::optional<std::function<DWORD()>> before;
    return before;
}

void Hold() {
    if (Before())
        return;
    const DWORD now = GetTickCount();
    Before() = SetClockForTesting([now] { return now; });
}

void Release() {
    if (!Before())
        return;
    SetClockForTesting(std::move(*Before()));
    Before().reset();
}

class MeasurementClock : public ::testing::Environment {
public:
    void SetUp() override {
        CBurnStatusDlg::SetPhaseHook([](int code) {
            if (code == kPhaseMeasureStart)
                Hold();
            else
                Release();
        });
    }
    void TearDown() override {
        CBurnStatusDlg::SetPhaseHook(nullptr);
        Release();
    }
};

// A test that stopped in the middle of a measurement leaves the clock running.
class ReleaseAtTestEnd : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { Release(); }
};

const auto* const registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseAtTestEnd);
    return ::testing::AddGlobalTestEnvironment(new MeasurementClock);
}();

} // namespace shelltest::measurementclock
