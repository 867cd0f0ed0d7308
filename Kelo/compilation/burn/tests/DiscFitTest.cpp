// The disc fit: the lead-in and lead-out a session needs beside its data, on a blank disc (which
// reports its start as 0 or -150) and behind earlier sessions, and the case of a compilation that
// goes onto the disc only when the disc is finalized.
#include "Kelo/compilation/burn/DiscFit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DiscFitTest, ASessionKeepsItsLeadInAndLeadOutFree) {
    constexpr std::uint64_t kBlocks = 50000;
    struct Case {
        const char* name;
        std::uint64_t blocks;
        int start;
        std::uint32_t capacity;
        DiscFit fit;
    };
    const Case cases[] = {
        {"blank, just fits", kBlocks, 0, kBlocks + 11255, DiscFit::kFits},
        {"blank, one short", kBlocks, 0, kBlocks + 11254, DiscFit::kOnlyFinalized},
        {"blank, finalized just fits", kBlocks, 0, kBlocks - 147, DiscFit::kOnlyFinalized},
        {"blank, even finalized too small", kBlocks, 0, kBlocks - 148, DiscFit::kTooLarge},
        // A blank disc that reports -150 needs the first session's reserve, counted from -150.
        {"blank at -150, just fits", kBlocks, -150, kBlocks + 11105, DiscFit::kFits},
        {"blank at -150, one short", kBlocks, -150, kBlocks + 11104, DiscFit::kOnlyFinalized},
        {"blank at -150, a later session's reserve is not enough", kBlocks, -150, kBlocks + 6605,
         DiscFit::kOnlyFinalized},
        {"blank at -150, finalized just fits", kBlocks, -150, kBlocks - 297,
         DiscFit::kOnlyFinalized},
        {"blank at -150, even finalized too small", kBlocks, -150, kBlocks - 298,
         DiscFit::kTooLarge},
        {"later session, just fits", kBlocks, 20000, kBlocks + 20000 + 6755, DiscFit::kFits},
        {"later session, one short", kBlocks, 20000, kBlocks + 20000 + 6754,
         DiscFit::kOnlyFinalized},
        {"later session, finalized just fits", kBlocks, 20000, kBlocks + 20000 - 147,
         DiscFit::kOnlyFinalized},
        {"later session, even finalized too small", kBlocks, 20000, kBlocks + 20000 - 148,
         DiscFit::kTooLarge},
        // Taken to 32 bits this size would be 1000 blocks and fit with room to spare.
        {"a size beyond 32 bits", (std::uint64_t(1) << 32) + 1000, 0, 360000, DiscFit::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitOnDisc(c.blocks, c.start, c.capacity), c.fit);
    }
}

} // namespace
