// Known answers from an independent encoder: Mode 2 sectors written by vcdimager must come out
// of the codec with the same EDC and parity bytes.
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using Sector = std::array<unsigned char, 2352>;

std::vector<Sector> SplitSectors(const std::vector<unsigned char>& bytes) {
    std::vector<Sector> sectors(bytes.size() / 2352);
    for (std::size_t i = 0; i < sectors.size(); ++i)
        std::memcpy(sectors[i].data(), bytes.data() + 2352 * i, 2352);
    return sectors;
}

struct Tally {
    int form1 = 0;
    int form2 = 0;
};

// Re-encodes each Form 1 sector from its header, sub-header and data and compares all 2352
// bytes; recomputes each Form 2 EDC. Also runs the checks on the untouched sectors.
Tally ExpectSameCoding(const std::vector<Sector>& sectors) {
    Tally tally;
    for (std::size_t n = 0; n < sectors.size(); ++n) {
        const Sector& written = sectors[n];
        Sector s = written;
        const int mode = DetectSectorMode(s.data());
        if (mode == 1) {
            ++tally.form1;
            Sector encoded;
            encoded.fill(0);
            if (EncodeMode2Form1Sector(written.data() + 24, written.data() + 12,
                                       written.data() + 16, encoded.data(), 0) != 1) {
                ADD_FAILURE() << "encoding sector " << n;
                continue;
            }
            EXPECT_EQ(std::memcmp(encoded.data() + 2072, written.data() + 2072, 4), 0)
                << "EDC of sector " << n;
            EXPECT_EQ(std::memcmp(encoded.data() + 2076, written.data() + 2076, 172), 0)
                << "P parity of sector " << n;
            EXPECT_EQ(std::memcmp(encoded.data() + 2248, written.data() + 2248, 104), 0)
                << "Q parity of sector " << n;
            EXPECT_EQ(encoded, written) << "sector " << n;
            EXPECT_EQ(CheckMode2Form1Sector(s.data(), 0), 1) << "sector " << n;
            EXPECT_EQ(CorrectQParity(s.data(), 1, 0), 1) << "sector " << n;
            EXPECT_EQ(CorrectPParity(s.data(), 1, 0), 1) << "sector " << n;
            EXPECT_EQ(CheckMode2Form1Block(s.data() + 16, 0), 1) << "sector " << n;
        } else if (mode == 2) {
            ++tally.form2;
            unsigned long edc = 0;
            std::uint32_t stored = 0;
            ComputeEDC(written.data() + 16, 2332, &edc);
            EXPECT_TRUE(ReadLE32(written, 2348, stored)) << "sector " << n;
            EXPECT_EQ(edc, stored) << "sector " << n;
            EXPECT_EQ(CheckMode2Form2Sector(s.data(), 0), 1) << "sector " << n;
            EXPECT_EQ(CheckMode2Form2Block(s.data() + 16, 0), 1) << "sector " << n;
        } else {
            ADD_FAILURE() << "sector " << n << " detected as mode " << mode;
        }
        EXPECT_EQ(s, written) << "a check changed sector " << n;
    }
    return tally;
}

TEST(VcdImageTest, StoredSectorsOfVcdimager) {
    const auto bytes =
        kelotest::ReadFileBytes(std::filesystem::path(KELO_TEST_DATA) / "vcdimager-sectors.bin");
    ASSERT_EQ(bytes.size(), 11u * 2352);
    const Tally tally = ExpectSameCoding(SplitSectors(bytes));
    EXPECT_EQ(tally.form1, 6);
    EXPECT_EQ(tally.form2, 5);
}

TEST(VcdImageTest, WholeImageMadeByVcdimager) {
    KELO_REQUIRE_TOOL("vcdimager");
    kelotest::TempDir dir;
    const auto mpeg = std::filesystem::path(KELO_TEST_DATA) / "tiny-vcd.mpg";
    const auto bin = dir / "tiny.bin";
    const auto cue = dir / "tiny.cue";
    const kelotest::ToolResult r =
        kelotest::RunTool("vcdimager -t vcd2 -c " + kelotest::Quote(cue.string()) + " -b " +
                          kelotest::Quote(bin.string()) + " " + kelotest::Quote(mpeg.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto bytes = kelotest::ReadFileBytes(bin);
    ASSERT_GT(bytes.size(), 300u * 2352);
    ASSERT_EQ(bytes.size() % 2352, 0u);
    const Tally tally = ExpectSameCoding(SplitSectors(bytes));
    // The ISO 9660 and Video-CD structures are Form 1, the MPEG track Form 2.
    EXPECT_GT(tally.form1, 200);
    EXPECT_GT(tally.form2, 300);
}

} // namespace
