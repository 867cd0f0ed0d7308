#include "Kelo/compilation/burn/WriteModeCheck.h"

#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"

#include <array>

namespace {

constexpr int kNoMode = TRM_ILLEGAL_MODE;
constexpr int kShortPregap = 150;
constexpr int kLongPregap = 225;

// In/out capability query: the mode goes in, the answer comes out; false on failure.
bool AskMode(CDRDriver* driver, int id, int in, int* out) {
    CAPVALUE value = in;
    if (driver->GetCapability(id, &value) != 0)
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool ReadTrackInfo(CTrack* track, TRACKINFO* info) {
    InitTrackInfo(info);
    return track->GetTrackInfo(info) == 0;
}

using ModeList = std::array<int, kMaxCheckedTracks>;

// Fills modes with each track's disc-at-once mode; 0 when one cannot be written.
int DiscAtOnceModes(CTrack* first, CDRDriver* driver, ModeList& modes, int* count) {
    int n = 0;
    for (CTrack* track = first; track; track = track->GetNext(), ++n) {
        if (n == kMaxCheckedTracks)
            return 0;
        TRACKINFO info;
        int mode = kNoMode;
        if (!ReadTrackInfo(track, &info) ||
            !AskMode(driver, CDRCAP_DAOWRITEMODE, info.sourceMode, &mode) || mode == kNoMode)
            return 0;
        modes[n] = mode;
    }
    *count = n;

    CAPVALUE mixable = 0;
    if (driver->GetCapability(CDRCAP_MIXEDBLOCKSIZES, &mixable) != 0)
        return 0;
    if (mixable == 0) {
        // A recorder that cannot mix block sizes in one session gets every data track as raw
        // blocks once the sizes differ.
        bool mixed = false;
        int previous = -1;
        for (int i = 0; i < n; ++i) {
            int size = 0;
            if (!AskMode(driver, CDRCAP_BLOCKSIZE, modes[i], &size) || size == 0)
                return 0;
            if (previous >= 0 && size != previous)
                mixed = true;
            previous = size;
        }
        if (mixed)
            for (int i = 0; i < n; ++i) {
                if (modes[i] == TRM_DATA_MODE1)
                    modes[i] = TRM_DATA_RAW_MODE1;
                else if (modes[i] >= TRM_DATA_MODE2_FORM1_SUB && modes[i] <= TRM_DATA_MODE2_2336)
                    modes[i] = TRM_DATA_RAW_MODE2;
            }
    }
    for (int i = 0; i < n; ++i) {
        int mode = kNoMode;
        if (!AskMode(driver, CDRCAP_DAOWRITEMODE, modes[i], &mode) || mode != modes[i])
            return 0;
    }
    return 1;
}

int TrackAtOnceModes(CTrack* first, CDRDriver* driver, ModeList& modes, int* count) {
    int n = 0;
    for (CTrack* track = first; track; track = track->GetNext(), ++n) {
        if (n == kMaxCheckedTracks)
            return 0;
        TRACKINFO info;
        int mode = kNoMode;
        if (!ReadTrackInfo(track, &info) ||
            !AskMode(driver, CDRCAP_TAOWRITEMODE, info.sourceMode, &mode) || mode == kNoMode)
            return 0;
        int again = kNoMode;
        if (!AskMode(driver, CDRCAP_TAOWRITEMODE, mode, &again) || again != mode)
            return 0;
        modes[n] = mode;
    }
    *count = n;
    return 1;
}

bool IsGroup(int mode, int a, int b) {
    return mode == a || mode == b;
}

} // namespace

int DefaultTaoPregap(int previousMode, int mode) {
    if (previousMode == kNoMode)
        return kShortPregap;
    const bool mode1 = IsGroup(mode, TRM_DATA_MODE1, TRM_DATA_RAW_MODE1);
    const bool mode2 = IsGroup(mode, TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2);
    const bool audio = IsGroup(mode, TRM_AUDIO_NOPRE, TRM_AUDIO_PRE);
    if (IsGroup(previousMode, TRM_DATA_MODE1, TRM_DATA_RAW_MODE1)) {
        if (mode1 || audio)
            return kShortPregap;
        if (mode2)
            return kLongPregap;
    } else if (IsGroup(previousMode, TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2)) {
        if (mode1)
            return kLongPregap;
        if (mode2 || audio)
            return kShortPregap;
    } else if (IsGroup(previousMode, TRM_AUDIO_NOPRE, TRM_AUDIO_PRE)) {
        if (mode1 || mode2)
            return kLongPregap;
        if (audio)
            return kShortPregap;
    }
    return 0;
}

int CheckTrackWriteModes(CTrack* first, CDRDriver* driver, int discAtOnce, int apply) {
    if (!driver)
        return 0;
    CAPVALUE methods = 0;
    if (discAtOnce) {
        if (driver->GetCapability(CDRCAP_DAOMODES, &methods) != 0 || (methods & 1) == 0)
            return 0;
    } else if (driver->GetCapability(CDRCAP_TAOFEATURES, &methods) != 0 || methods == 0) {
        return 0;
    }

    ModeList modes;
    modes.fill(kNoMode);
    int count = 0;
    int answer = discAtOnce ? DiscAtOnceModes(first, driver, modes, &count)
                            : TrackAtOnceModes(first, driver, modes, &count);
    if (answer == 0 || !apply)
        return answer;

    const bool driverLimits = (methods & 4) != 0;
    int smallest = kShortPregap;
    int largest = kShortPregap;
    int i = 0;
    for (CTrack* track = first; track && i < count; track = track->GetNext(), ++i) {
        TRACKINFO info;
        ReadTrackInfo(track, &info);
        info.writeMode = modes[i];
        track->SetTrackInfo(&info);
        if (discAtOnce)
            continue;

        const int previous = i == 0 ? kNoMode : modes[i - 1];
        bool limited = false;
        if (driverLimits) {
            const int key = (previous << 16) | modes[i];
            int low = 0;
            int high = 0;
            if (AskMode(driver, CDRCAP_MINPAUSE, key, &low) &&
                AskMode(driver, CDRCAP_MAXPAUSE, key, &high)) {
                smallest = low;
                largest = high;
                limited = true;
            }
        }
        if (!limited) {
            if (int pregap = DefaultTaoPregap(previous, modes[i]))
                smallest = largest = pregap;
        }
        const int pregap = info.indexLength[0];
        int wanted = pregap;
        if (smallest > pregap)
            wanted = smallest;
        else if (largest < pregap)
            wanted = largest;
        if (wanted != pregap && track->SetPregap(wanted) == 0)
            return 0;
    }
    return 1;
}
