#include "Kelo/compilations/audio/AudioRecorderLink.h"

#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"

namespace {
CDRDriver* g_pDriver = nullptr;
}

CDRDriver* GetAudioRecorderDriver() {
    if (g_pDriver)
        return g_pDriver;
    CRecorder* recorder = GetCurrentRecorder();
    return recorder ? recorder->GetDriver() : nullptr;
}

CDRDriver* SetAudioRecorderDriver(CDRDriver* driver) {
    CDRDriver* before = g_pDriver;
    g_pDriver = driver;
    return before;
}
