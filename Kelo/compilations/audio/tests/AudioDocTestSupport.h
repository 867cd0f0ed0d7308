// What the audio compilation's tests share: a recorder driver that answers the capabilities the
// tracks ask for, put in the place of the current recorder; audio files of a given length made
// by sox; entries made without files for the layout's arithmetic.
#pragma once

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/AudioRecorderLink.h"
#include "interfaces/Capabilities.h"
#include "testing/NullDriver.h"
#include "testing/TestSupport.h"

#include <map>
#include <string>

namespace audiodoc {

// A driver whose capabilities are a table; a missing capability is refused.
class CapDriver : public kelotest::NullDriver {
public:
    CapDriver() {
        caps[CDRCAP_BLOCKSIZE] = 2352;
        caps[CDRCAP_TAOWRITEMODE] = TRM_AUDIO_NOPRE;
        caps[CDRCAP_DAOWRITEMODE] = TRM_AUDIO_NOPRE;
        caps[CDRCAP_TAOFEATURES] = 0x1E;
        caps[CDRCAP_MINPAUSE] = 0;
        caps[CDRCAP_MAXPAUSE] = 1000;
    }
    int GetCapability(int id, CAPVALUE* value) override {
        auto it = caps.find(id);
        if (it == caps.end())
            return -15;
        *value = it->second;
        return 0;
    }
    std::map<int, CAPVALUE> caps;
};

// Puts a driver in the place of the current recorder's for one test.
class ScopedRecorder {
public:
    explicit ScopedRecorder(CDRDriver* driver) : m_before(SetAudioRecorderDriver(driver)) {}
    ~ScopedRecorder() { SetAudioRecorderDriver(m_before); }
    ScopedRecorder(const ScopedRecorder&) = delete;
    ScopedRecorder& operator=(const ScopedRecorder&) = delete;

private:
    CDRDriver* m_before;
};

// A track without a file: only the numbers the layout works with.
inline CAudioListEntry* AddEntry(CAudioDoc& doc, DWORD length, WORD pause,
                                 std::vector<DWORD> marks = {}, bool copy = false) {
    auto* entry = new CAudioListEntry(nullptr, "silence.wav");
    entry->m_dwLength = length;
    entry->m_wPause = pause;
    entry->m_indexPositions = std::move(marks);
    entry->m_bCopyPermitted = copy ? 1 : 0;
    doc.GetTracks().InsertEntry(-1, entry);
    doc.GetTracks().UpdatePositions(&doc.GetBurnSettings());
    return entry;
}

// A 44.1 kHz 16-bit stereo WAV of exactly frames sample frames, a different tone per seed.
inline std::string MakeWav(const kelotest::TempDir& dir, const std::string& name, long frames,
                           int seed, const std::string& options = "-r 44100 -c 2 -b 16") {
    const std::string path = (dir / name).string();
    const kelotest::ToolResult made = kelotest::RunTool(
        "sox " + options + " -n " + options + " " + kelotest::Quote(path) + " synth " +
        std::to_string(frames) + "s sine " + std::to_string(300 + 97 * seed) + " sine " +
        std::to_string(1000 + 31 * seed) + " 2>&1");
    return made.exitCode == 0 ? path : std::string();
}

} // namespace audiodoc
