/*
 * Answers which pause group a track mode belongs to and which block sizes can be written, and
 * holds the pause ranges between groups.
 */
#include "kelocdr/CapabilityTables.h"

namespace {

// Stands for a pair without a range; both of its limits read as -1.
constexpr PAUSERANGE kNo = {-1, -1};

// Pause group of each track mode 0..14.
constexpr int kPauseGroups[15] = {1, 2, 3, 3, 2, 1, 2, 0, 0, 1, 2, 2, 0, 0, 4};

} // namespace

// clang-format off
const PAUSETABLE g_DefaultPauseTable = {
    //  next: audio                 group 1       group 2       group 3
    /* audio */ {{0, kPauseUnlimited},   {225, 225}, {225, 225}, kNo},
    /* 1     */ {{150, kPauseUnlimited}, {150, 150}, {225, 225}, kNo},
    /* 2     */ {{150, kPauseUnlimited}, {225, 225}, {150, 150}, kNo},
    /* 3     */ {{150, kPauseUnlimited}, kNo,        kNo,        {150, 150}},
    /* none  */ {{150, 225},             {150, 150}, {150, 150}, {150, 150}},
};
// clang-format on

int PauseGroupOfMode(int trackMode) {
    // Mode 14 is still inside the array and gives group 4, which has a row in the pause table but
    // no column.
    if (trackMode < 0 || trackMode > TRM_ILLEGAL_MODE)
        return -1;
    return kPauseGroups[trackMode];
}

bool IsWriteBlockSize(int blockSize) {
    switch (blockSize) {
    case 2048:
    case 2324:
    case 2332:
    case 2336:
    case 2352:
    case 2368:
        return true;
    default:
        return false;
    }
}
