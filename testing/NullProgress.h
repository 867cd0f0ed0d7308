// A burn progress that shows nothing and never cancels, as the base of the tests' progress
// doubles: a read error is answered with cancel, and a phase is its own handle. A double overrides
// only the reports its test counts.
#pragma once

#include "interfaces/CompilationInterfaces.h"

namespace kelotest {

class NullProgress : public CBurnProgress {
public:
    virtual ~NullProgress() = default;

    int Progress(int, int) override { return 0; }
    int StartItem(CItemKind*) override { return 0; }
    CBurnProgress* BeginPhase(int) override { return this; }
    void EndPhase(CBurnProgress*) override {}
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void SetPartSizes(int, const int*) override {}
    void SetProgressFloor(int) override {}
    int AskReadError(int, int) override { return kReadErrorCancel; }
    void ShowSpeed(int) override {}
    void PostPhaseMessage(int) override {}
    void ShowSizes(int, int) override {}
};

} // namespace kelotest
