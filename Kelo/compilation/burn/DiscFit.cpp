#include "Kelo/compilation/burn/DiscFit.h"

#include <limits>

namespace {

// Lead-in and lead-out blocks a session needs: a blank disc's first session, a later one.
constexpr std::uint32_t kFirstSessionReserve = 11404;
constexpr std::uint32_t kNextSessionReserve = 6904;
// What the recorder's count takes off again: with a session's reserve, and for a disc that is
// finalized after writing.
constexpr std::uint32_t kLeadInOffset = kMsfOffset;
constexpr std::uint32_t kFinalizedOffset = 148;

} // namespace

DiscFit FitOnDisc(std::uint64_t blocks, int start, std::uint32_t capacity) {
    // The sums wrap in 32 bits as the recorder's addresses do (a start of -150 is 2^32 - 150). A
    // size beyond 32 bits would wrap into a small one, so it never fits.
    if (blocks > std::numeric_limits<std::uint32_t>::max())
        return DiscFit::kTooLarge;
    const std::uint32_t size = static_cast<std::uint32_t>(blocks);
    const std::uint32_t address = static_cast<std::uint32_t>(start);
    // A blank disc at -150 counts its start like a blank disc at 0 and so needs the first
    // session's reserve too.
    const std::uint32_t reserve =
        IsBlankDiscStart(start) ? kFirstSessionReserve : kNextSessionReserve;
    if (size + address + reserve - kLeadInOffset < capacity)
        return DiscFit::kFits;
    if (size + address - kFinalizedOffset < capacity)
        return DiscFit::kOnlyFinalized;
    return DiscFit::kTooLarge;
}
