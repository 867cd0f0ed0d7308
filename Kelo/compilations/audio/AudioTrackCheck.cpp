// The check of an audio compilation's tracks against what the recorder writes in the chosen
// mode: pauses, index marks, ISRCs and the copy bit, with the changes that make the tracks fit.
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/AudioRecorderLink.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"

namespace {

// The pause before the first track, in blocks, that a disc's layout allows.
constexpr int kFirstPauseMin = 150;
constexpr int kFirstPauseMax = 225;

constexpr CAPVALUE kTaoPauses = 0x04;
constexpr CAPVALUE kTaoIndexMarks = 0x08;
constexpr CAPVALUE kTaoIsrc = 0x10;
constexpr CAPVALUE kTaoCopyBit = 0x02;

} // namespace

int CAudioDoc::CheckTrackProperties(BOOL fix) {
    CDRDriver* driver = GetAudioRecorderDriver();
    if (!driver)
        return -1;
    CAudioList& tracks = GetTracks();
    const int n = tracks.GetSize();
    for (int j = 0; j < n; ++j)
        if (!tracks.GetEntry(j))
            return -1;
    bool changed = false;
    int problems = 0;

    if (m_burnSettings.m_bDiscAtOnce) {
        if (n == 0)
            return kProblemEmptyDao;
        CAudioListEntry* first = tracks.GetEntry(0);
        if (first->m_wPause < kFirstPauseMin || first->m_wPause > kFirstPauseMax) {
            if (fix) {
                first->m_wPause =
                    first->m_wPause < kFirstPauseMin ? kFirstPauseMin : kFirstPauseMax;
                changed = true;
            } else {
                problems |= kProblemFirstPause;
            }
        }
    } else {
        CAPVALUE features = 0;
        if (driver->GetCapability(CDRCAP_TAOFEATURES, &features) != 0)
            features = 0;
        bool allDefault = true;
        for (int j = 0; j < n; ++j)
            allDefault = allDefault && tracks.GetEntry(j)->m_wPause == kDefaultPause;
        if (!allDefault) {
            if (!(features & kTaoPauses)) {
                if (fix) {
                    for (int j = 0; j < n; ++j)
                        tracks.GetEntry(j)->m_wPause = kDefaultPause;
                    changed = true;
                } else {
                    problems |= kProblemPauseLength;
                }
            }
            for (int j = 0; j < n; ++j) {
                CAudioListEntry* entry = tracks.GetEntry(j);
                const CAPVALUE modes =
                    (static_cast<CAPVALUE>(j == 0 ? TRM_ILLEGAL_MODE : TRM_AUDIO_NOPRE) << 16) |
                    TRM_AUDIO_NOPRE;
                CAPVALUE smallest = modes;
                if (driver->GetCapability(CDRCAP_MINPAUSE, &smallest) != 0)
                    return -1;
                CAPVALUE largest = modes;
                if (driver->GetCapability(CDRCAP_MAXPAUSE, &largest) != 0)
                    return 1;
                const CAPVALUE pause = entry->m_wPause;
                const bool outOfRange = pause < smallest || pause > largest;
                const bool firstRule = j == 0 && (pause < kFirstPauseMin || pause > kFirstPauseMax);
                if (!outOfRange && !firstRule)
                    continue;
                if (fix) {
                    if (pause < smallest)
                        entry->m_wPause = static_cast<WORD>(smallest);
                    else if (pause > largest)
                        entry->m_wPause = static_cast<WORD>(largest);
                    changed = changed || entry->m_wPause != pause;
                } else {
                    problems |= firstRule ? kProblemFirstPause : kProblemPauseLength;
                }
            }
        }
        bool marks = false;
        bool isrc = false;
        bool copy = false;
        for (int j = 0; j < n; ++j) {
            const CAudioListEntry* entry = tracks.GetEntry(j);
            marks = marks || !entry->m_indexPositions.empty();
            isrc = isrc || !entry->m_strISRC.IsEmpty();
            copy = copy || entry->m_bCopyPermitted;
        }
        if (marks && !(features & kTaoIndexMarks)) {
            if (fix) {
                for (int j = 0; j < n; ++j)
                    tracks.GetEntry(j)->m_indexPositions.clear();
                changed = true;
            } else {
                problems |= kProblemIndexMarks;
            }
        }
        if (isrc && !(features & kTaoIsrc)) {
            if (fix) {
                for (int j = 0; j < n; ++j)
                    tracks.GetEntry(j)->m_strISRC.Empty();
                changed = true;
            } else {
                problems |= kProblemIsrc;
            }
        }
        if (copy && !(features & kTaoCopyBit)) {
            if (fix) {
                for (int j = 0; j < n; ++j)
                    tracks.GetEntry(j)->m_bCopyPermitted = 0;
                changed = true;
            } else {
                problems |= kProblemCopyBit;
            }
        }
    }
    if (changed) {
        tracks.UpdatePositions(&m_burnSettings);
        SetModifiedFlag(TRUE);
        UpdateAllViews(nullptr);
    }
    return problems;
}
