// The whole writing chain without a recorder: the generator plug-in drives the transfer engine,
// which fills the image recorder's buffers; the recorder writes a disc image (.kdg) whose data
// area must be the image the generator describes.
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "formats/IsoFormat.h"
#include "platform/win32/Module.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

class MkIsoRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both plug-ins are built with this test: a missing one is a fault of the build.
        for (const char* library : {"DataPump.so", "image.so"})
            ASSERT_TRUE(fs::exists(fs::path(GetProgramFolder()) / library))
                << library << " is missing from the program folder";
        fs::create_directories(dir / "src/docs");
        kelotest::WriteFileText(dir / "src/readme.txt", "through the whole chain\n");
        std::string big(150000, 0);
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 31 + 7);
        kelotest::WriteFileBytes(dir / "src/docs/big.bin", big.data(), big.size());
    }
    // Plain and recorded images of the same compilation.
    void Make(const std::string& options, const fs::path& plain, const fs::path& kdg) {
        std::string output;
        const std::string common = options + " --date 981173106 ";
        const std::string src = " " + kelotest::Quote((dir / "src").string());
        ASSERT_EQ(RunMkIso(common + "-o " + kelotest::Quote(plain.string()) + src, &output), 0)
            << output;
        ASSERT_EQ(RunMkIso(common + "--kdg -o " + kelotest::Quote(kdg.string()) + src, &output), 0)
            << output;
    }
    kelotest::TempDir dir;
};

} // namespace

TEST_F(MkIsoRecorderTest, Mode1TrackHoldsTheImageAndListsLikeIt) {
    fs::path plain = dir / "plain.iso", kdg = dir / "disc.kdg";
    Make("", plain, kdg);
    std::string image = kelotest::ReadFileText(plain);
    std::string recorded = kelotest::ReadFileText(kdg);
    ASSERT_GT(recorded.size(), image.size()); // the recorder's trailer follows the track
    EXPECT_TRUE(recorded.compare(0, image.size(), image) == 0);
    KELO_REQUIRE_TOOL("xorriso");
    std::string error;
    Listing listing = XorrisoListing(kdg.string(), "", &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(listing["docs/big.bin"].size, 150000u);
    EXPECT_EQ(listing["readme.txt"].size, 24u);
}

// With XA every 2048-byte sector becomes a Mode 2 Form 1 block of 2336 bytes: the sub-header
// from the generator's sector map twice, the data, and the EDC over both.
TEST_F(MkIsoRecorderTest, XaTrackCarriesTheSubHeadersOfTheSectorMap) {
    fs::path plain = dir / "plain.iso", kdg = dir / "disc.kdg";
    Make("--xa", plain, kdg);
    std::string image = kelotest::ReadFileText(plain);
    std::string recorded = kelotest::ReadFileText(kdg);
    const size_t sectors = image.size() / 2048;
    ASSERT_GE(recorded.size(), sectors * 2336);
    std::vector<int> submodes(sectors);
    for (size_t s = 0; s < sectors; ++s) {
        const auto* block = reinterpret_cast<const unsigned char*>(recorded.data() + s * 2336);
        ASSERT_EQ(0, std::memcmp(block, block + 4, 4)) << "sector " << s;
        ASSERT_EQ(0, std::memcmp(block + 8, image.data() + s * 2048, 2048)) << "sector " << s;
        EXPECT_EQ(LE32At(std::span(block, 2336), 2056), Crc32CdromEdc(block, 2056))
            << "sector " << s;
        submodes[s] = block[2];
    }
    EXPECT_EQ(submodes[16], 0x09); // the primary descriptor
    EXPECT_EQ(submodes[17], 0x09); // the Joliet descriptor
    EXPECT_EQ(submodes[18], 0x89); // the terminator
    EXPECT_EQ(submodes[19], 0x08); // the root directory
    EXPECT_EQ(submodes.back(), 0); // the padding behind the files
    int itemEnds = 0;
    for (int m : submodes)
        itemEnds += m == 0x88;
    EXPECT_EQ(itemEnds, 2) << "the last sector of each file";
}
