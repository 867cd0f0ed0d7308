#include "Kelo/disctools/SaveTrackOptions.h"

#include "platform/afx/wnd/CWinApp.h"

namespace {

CTrackSaveApp* App() {
    return dynamic_cast<CTrackSaveApp*>(AfxGetApp());
}

// Without an application the values live here for the run.
CAudioCorrection& LocalCorrection() {
    static CAudioCorrection values;
    return values;
}
CSaveTrackOptions& LocalOptions() {
    static CSaveTrackOptions values;
    return values;
}

} // namespace

CSaveTrackOptions GetSaveTrackOptions() {
    CTrackSaveApp* app = App();
    return app ? app->GetSaveTrackOptions() : LocalOptions();
}

void SetSaveTrackOptions(const CSaveTrackOptions& options) {
    if (CTrackSaveApp* app = App())
        app->SetSaveTrackOptions(options);
    else
        LocalOptions() = options;
}

CAudioCorrection GetAudioCorrection() {
    CTrackSaveApp* app = App();
    return app ? app->m_audioCorrection : LocalCorrection();
}

void SetAudioCorrection(const CAudioCorrection& values) {
    if (CTrackSaveApp* app = App())
        app->m_audioCorrection = values;
    else
        LocalCorrection() = values;
}

COPYSETTINGS WaveCopySettings(COPYSETTINGS base, const CSaveTrackOptions& options,
                              const CAudioCorrection& correction) {
    base.retries = options.retries;
    base.ignoreAudioErrors = options.ignoreReadErr;
    base.ignoreDataErrors = options.ignoreReadErr;
    base.readSubchannel = options.readAudioSub;
    base.jitterCorrection = options.jitterCorrection;
    // Off, the fallback is the engine's "correction off".
    base.jitterRecovery = options.jitterCorrection ? (options.slowDown ? 1 : 0) : 2;
    base.predictionOrder = correction.coefficients;
    base.glitchSamples = correction.samples;
    base.largestStep = correction.continuity;
    base.correlation = correction.correlation / 100.0f;
    return base;
}
