// The last block of a track worth reading. The table of contents gives only where tracks
// start; a track is followed by the gap that the next track's kind requires and, on written
// discs, by run-out blocks that cannot be read.
#include "DiscCopy/CopyEngine.h"
#include "DiscCopy/ReadErrors.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/DiscCopyEngine.h"
#include "kelocdr/DiscInfo.h"

#include <algorithm>
#include <vector>

namespace {

// 0 Mode 1, 1 Mode 2, 2 audio, -1 anything else.
int ModeGroup(int mode) {
    switch (mode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_RAW_MODE1:
        return 0;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
        return 1;
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        return 2;
    default:
        return -1;
    }
}

// clang-format off
// Blocks between a track and the next one's start, by this track's group (rows) and the next
// track's (columns).
constexpr int kGap[3][3] = {
    /* Mode 1 */ {150, 225, 150},
    /* Mode 2 */ {225, 150, 150},
    /* audio  */ {225, 225,   0},
};
// clang-format on

constexpr int kWindow = 150;
constexpr int kWindows = 5;
constexpr int kReadBlocks = 13;

// The last readable block of [first, last], reading forwards; -1 when none can be read, last
// when all can. A block that cannot be read with readable blocks behind it is damage, not the
// end: the blocks behind it belong to the track, and the read of the track meets the damaged
// one itself. A driver failure outside the read families goes to *failure.
long LastReadable(CDRDriver* driver, long first, long last, int blockSize,
                  std::vector<unsigned char>& buffer, int* failure) {
    if (driver->Seek(int(first)) != 0)
        return last; // nothing to go by: the window counts as readable
    long block = first;
    long readable = -1;
    int run = kReadBlocks;
    while (block <= last) {
        int count = int(std::min<long>(run, last - block + 1));
        int result = driver->ReadSectors(buffer.data(), int(block), count, blockSize, 1, 0);
        if (result == 0) {
            block += count;
            readable = block - 1;
            continue;
        }
        if (result == -1012)
            continue;
        if (!IsBlockReadFailure(result)) {
            driver->LogError(__FILE__, __LINE__, result);
            *failure = result;
            return -1;
        }
        if (count > 1) {
            run = 1;
            continue;
        }
        ++block;
    }
    return readable;
}

} // namespace

int FindTrackEndOf(CDRDriver* driver, CTrackInfo* info, unsigned track, unsigned long& end,
                   int probe) {
    end = 0;
    if (!driver || !info || int(track) >= info->TrackCount() || info->TrackCount() <= 0)
        return 0;
    const int i = int(track);
    const long start = info->Start(i);
    const long length = info->Length(i);
    if (start < 0 || length <= 0)
        return 0;
    long last = start + length - 1;
    const int group = ModeGroup(info->TrackMode(i));
    if (i + 1 < info->TrackCount()) {
        if (group < 0)
            return 0;
        int nextGroup = ModeGroup(info->TrackMode(i + 1));
        int gap = nextGroup < 0 ? 0 : kGap[group][nextGroup];
        long nextStart = info->Start(i + 1);
        if (start + gap >= nextStart)
            return 0;
        last = std::min(last, nextStart - gap - 1);
    }
    if (last <= start)
        return 0;
    end = (unsigned long)last;
    if (!probe || group == 2 || group < 0)
        return 0;

    CAPVALUE mode = group == 0 ? TRM_DATA_MODE1 : TRM_DATA_MODE2_2336;
    int result = driver->GetCapability(CDRCAP_COPYREADMODE, &mode);
    CAPVALUE blockSize = mode;
    if (result == 0)
        result = driver->GetCapability(CDRCAP_BLOCKSIZE, &blockSize);
    if (result != 0 || blockSize <= 0 || blockSize > 2448) {
        end = 0;
        return result != 0 ? result : -100;
    }
    result = driver->SetReadMode(int(mode), 1);
    if (result != 0) {
        end = 0;
        return result;
    }
    std::vector<unsigned char> buffer(std::size_t(kReadBlocks) * std::size_t(blockSize));
    int failure = 0;
    const long firstWindowEnd = last;
    long windowEnd = last;
    bool found = false;
    for (int w = 0; w < kWindows && !found && failure == 0; ++w) {
        long windowStart = windowEnd - (kWindow - 1);
        if (windowStart < start)
            break; // the track's own start is in reach: keep the end worked out above
        long answer =
            LastReadable(driver, windowStart, windowEnd, int(blockSize), buffer, &failure);
        if (failure == 0 && answer >= windowStart) {
            last = answer;
            found = true;
        }
        windowEnd = windowStart - 1;
    }
    if (failure != 0) {
        end = 0;
    } else {
        if (!found && windowEnd < firstWindowEnd - kWindow * kWindows + 1)
            last = firstWindowEnd - kWindow * kWindows;
        end = (unsigned long)std::max(last, 0L);
    }
    int restored = driver->RestoreReadMode(int(mode), nullptr, 1);
    return failure != 0 ? failure : restored;
}
