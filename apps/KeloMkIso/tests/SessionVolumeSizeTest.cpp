// The volume space of a later session reaches from sector 0 to the session's end: its tree
// points at files of the earlier sessions, and every sector a volume refers to lies inside its
// space.
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace isotest;
namespace fs = std::filesystem;

TEST(SessionVolumeSize, ALaterSessionsVolumeCoversTheDiscUpToItsEnd) {
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("xorriso");
    kelotest::TempDir dir;
    fs::create_directories(dir / "one");
    kelotest::WriteFileText(dir / "one/first.txt", "written in session one\n");
    fs::create_directories(dir / "two");
    kelotest::WriteFileText(dir / "two/second.txt", "written in session two\n");
    const fs::path disc = dir / "disc.iso";
    const std::string quotedDisc = kelotest::Quote(disc.string());

    std::string output;
    ASSERT_EQ(RunMkIso("-o " + quotedDisc + " " + kelotest::Quote((dir / "one").string()), &output),
              0)
        << output;
    const long firstEnd = static_cast<long>(fs::file_size(disc) / 2048);
    // A gap between the sessions, as a disc has after the first session's lead-out.
    const long second = firstEnd + 1000;
    ASSERT_EQ(RunMkIso("--previous " + quotedDisc + " --previous-start 0 --start " +
                           std::to_string(second) + " --absolute -o " + quotedDisc + " " +
                           kelotest::Quote((dir / "two").string()),
                       &output),
              0)
        << output;
    const long secondEnd = static_cast<long>(fs::file_size(disc) / 2048);
    ASSERT_GT(secondEnd, second + 17);

    // isoinfo reads each session's primary descriptor where the session starts.
    const struct {
        long start;
        long end;
    } sessions[] = {{0, firstEnd}, {second, secondEnd}};
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.start);
        const kelotest::ToolResult r =
            kelotest::RunTool(ToolEnv() + "isoinfo -d -T " + std::to_string(session.start) +
                              " -i " + quotedDisc + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("\nVolume size is: " + std::to_string(session.end) + "\n"),
                  std::string::npos)
            << r.output;
    }
    // The Joliet descriptor behind it gives the same size, in both byte orders.
    for (int descriptor : {16, 17}) {
        SCOPED_TRACE(descriptor);
        const auto sector = ReadSector(disc, second + descriptor);
        ASSERT_EQ(sector.size(), 2048u);
        EXPECT_EQ(sector[0], descriptor - 15); // primary, then supplementary
        EXPECT_EQ(LE32At(sector, 80), static_cast<std::uint32_t>(secondEnd));
        EXPECT_EQ(BE32At(sector, 84), static_cast<std::uint32_t>(secondEnd));
    }

    // xorriso loads the later session from the whole disc without a complaint and reaches the
    // files of both sessions through it.
    const std::string load = "-load sbsector " + std::to_string(second);
    const kelotest::ToolResult r = kelotest::RunTool(ToolEnv() + "xorriso " + load + " -indev " +
                                                     quotedDisc + " -toc -pvd_info 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("PVD address  : " + std::to_string(second + 16) + "s"),
              std::string::npos)
        << r.output;
    for (const char* complaint : {"WARNING", "SORRY", "FAILURE"})
        EXPECT_EQ(r.output.find(complaint), std::string::npos) << r.output;
    std::string error;
    Listing listing = XorrisoListing(disc.string(), load, &error);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(listing.count("first.txt"));
    EXPECT_TRUE(listing.count("second.txt"));
}
