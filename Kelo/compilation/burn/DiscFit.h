// Whether a compilation fits on the disc in the recorder, counted as the recorder counts.
//
// A session needs room beside its data for its lead-in and lead-out: a blank disc's first session
// more than a later one. A compilation that fits only without the room a further session would
// take still goes onto the disc when the disc is finalized after writing.
#pragma once

#include "formats/Bytes.h"

#include <cstdint>

enum class DiscFit {
    kFits,          // with the session's lead-in and lead-out, the disc stays open
    kOnlyFinalized, // only when the disc is finalized after writing
    kTooLarge,      // not even then
};

// A blank disc reports its first writable block as 0 or as -150, the pregap of track 1.
constexpr bool IsBlankDiscStart(int start) {
    return start == 0 || start == -kMsfOffset;
}

// blocks: the compilation's size in blocks; start: the disc's first writable block; capacity: the
// recorder's answer to CDRDriver::GetCapacity (the blocks of the whole disc, from block 0).
DiscFit FitOnDisc(std::uint64_t blocks, int start, std::uint32_t capacity);
