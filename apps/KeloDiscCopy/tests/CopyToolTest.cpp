// The copy tool as a person runs it, over a bus file: a clean copy exits 0 and is the disc; a
// copy with unreadable blocks lists them and exits 1; a copy that fails (unreadable blocks without
// leave to go past them, a disc of two sessions) exits 2 and leaves an earlier file of the same
// name as it was.
#include "testing/SmallFileSystem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class CopyToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<unsigned char> iso(300 * 2048);
        for (size_t i = 0; i < iso.size(); ++i)
            iso[i] = static_cast<unsigned char>(i / 2048 + i % 7);
        kelotest::WriteFileBytes(m_dir / "disc.iso", iso.data(), iso.size());
        m_iso = iso;
    }
    // before: shell commands that set up the tool's process (its limits).
    kelotest::ToolResult Run(const std::string& recorderOptions, const std::string& arguments,
                             const std::string& before = "") {
        kelotest::WriteFileText(m_dir / "bus.txt",
                                "adapter \"Virtual SCSI\" id=7\n"
                                "device 1 0 recorder vendor=RICOH product=MP6200S image=disc.iso " +
                                    recorderOptions + "\n");
        return kelotest::RunTool(
            before + "KELO_VIRTUAL_BUS=" + kelotest::Quote((m_dir / "bus.txt").string()) + " " +
            kelotest::Quote(KELO_COPY_TOOL) + " " + arguments);
    }
    kelotest::TempDir m_dir;
    std::vector<unsigned char> m_iso;
};

TEST_F(CopyToolTest, TheExitStatusTellsACleanCopyFromADamagedOneAndAFailure) {
    std::string out = (m_dir / "copy.kdg").string();
    auto clean = Run("", "0 1 " + kelotest::Quote(out));
    EXPECT_EQ(clean.exitCode, 0) << clean.output;
    // Nothing in the log of a clean copy of a data disc, and no word of copyright.
    EXPECT_NE(clean.output.find("******* Start Error Log *******\n\n*******  End Error Log"),
              std::string::npos)
        << clean.output;
    EXPECT_EQ(clean.output.find("copyrighted"), std::string::npos) << clean.output;
    auto copy = kelotest::ReadFileBytes(out);
    ASSERT_GT(copy.size(), (150 + 300) * 2048u);
    EXPECT_TRUE(std::equal(m_iso.begin(), m_iso.end(), copy.begin() + 150 * 2048));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));

    auto damaged = Run("unreadable=100-101", "--ignore-errors 0 1 " + kelotest::Quote(out));
    EXPECT_EQ(damaged.exitCode, 1) << damaged.output;
    EXPECT_NE(damaged.output.find("unreadable blocks filled with zeros: 2, 00:03.25 to 00:03.26"),
              std::string::npos)
        << damaged.output;
    EXPECT_NE(damaged.output.find("unsound blocks 2"), std::string::npos) << damaged.output;

    // Without leave to ignore them the copy fails; the file of the clean run stays.
    kelotest::WriteFileText(out, "an earlier copy");
    auto failed = Run("unreadable=100-101", "0 1 " + kelotest::Quote(out));
    EXPECT_EQ(failed.exitCode, 2) << failed.output;
    EXPECT_EQ(kelotest::ReadFileText(out), "an earlier copy");
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));

    // A disc of two sessions was copied as one, the second session's track behind the first's
    // as if the gap between them were a pause, and called a clean copy; it is refused.
    auto sessions = Run("sessions=0,200", "0 1 " + kelotest::Quote(out));
    EXPECT_EQ(sessions.exitCode, 2) << sessions.output;
    EXPECT_NE(sessions.output.find("The cd copy is not supported\nthe disc has 2 sessions; a copy "
                                   "takes a disc of one session"),
              std::string::npos)
        << sessions.output;
    EXPECT_EQ(kelotest::ReadFileText(out), "an earlier copy");

    auto usage = kelotest::RunTool(kelotest::Quote(KELO_COPY_TOOL) + " 0");
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("usage"), std::string::npos);
}

// An output that cannot be written, or a whole copy that cannot be put in its place, fails the
// copy with a message that names the output and the reason, and leaves an earlier file as it was.
// A copy that could not take the output's name (a folder where nothing may be renamed) said
// "result -3" over an empty error log; an output folder that does not exist added a record of a
// file without a name.
TEST_F(CopyToolTest, AnOutputThatCannotBeWrittenOrPutInPlaceIsNamedWithTheReason) {
    kelotest::SmallFileSystem small(m_dir / "small", 4 << 20);
    ASSERT_TRUE(small.Mounted()) << small.Problem();
    const std::string out = (small.Path() / "copy.kdg").string();
    kelotest::WriteFileText(out, "an earlier copy");
    ASSERT_TRUE(small.MakeAppendOnly()) << small.Problem();
    auto kept = Run("", "0 1 " + kelotest::Quote(out));
    EXPECT_EQ(kept.exitCode, 2) << kept.output;
    EXPECT_NE(kept.output.find(out + ": the copy cannot take its place: "), std::string::npos)
        << kept.output;
    EXPECT_EQ(kelotest::ReadFileText(out), "an earlier copy");

    const std::string nowhere = (m_dir / "no such folder" / "copy.kdg").string();
    auto unmade = Run("", "0 1 " + kelotest::Quote(nowhere));
    EXPECT_EQ(unmade.exitCode, 2) << unmade.output;
    EXPECT_NE(unmade.output.find(nowhere + ": cannot make a file beside it: "), std::string::npos)
        << unmade.output;
    EXPECT_EQ(unmade.output.find("WINPFILE"), std::string::npos) << unmade.output;

    // Writes that fail as on a full disk: the engine's record says so, and nothing is left.
    const std::string full = (m_dir / "full.kdg").string();
    kelotest::WriteFileText(full, "an earlier copy");
    auto failed =
        Run("", "--ignore-errors 0 1 " + kelotest::Quote(full), "trap '' XFSZ; ulimit -f 600; ");
    EXPECT_EQ(failed.exitCode, 2) << failed.output;
    EXPECT_NE(failed.output.find("Error writing image file"), std::string::npos) << failed.output;
    EXPECT_EQ(kelotest::ReadFileText(full), "an earlier copy");
    EXPECT_EQ(kelotest::FolderEntries(m_dir.Path()).size(), 4u)
        << "the bus, the disc, the small file system, the earlier copy and nothing more";
}

} // namespace
