// The folder compilation burnt through StdRec to the emulated recorder of the virtual bus: the
// disc reads back identical to the image the image recorder made of the same compilation, and a
// second session continues the disc, carries the multisession information file under its unique
// name and marks it in sector 15 of its system area.
#include "Kelo/compilation/burn/tests/BurnBusFixture.h"
#include "Kelo/devices/CDStamp.h"
#include "formats/Bytes.h"
#include "formats/MultiSessionMarker.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>

using namespace burntest;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// A little-endian field of an image's bytes, read through the byte toolkit; a failure when it
// lies outside them.
std::uint32_t Field(std::span<const unsigned char> bytes, std::size_t at) {
    std::uint32_t value = 0;
    EXPECT_TRUE(ReadLE32(bytes, at, value)) << at;
    return value;
}

class BurnStdRecTest : public BurnBusFixture {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        RecorderBusTest::SetUp();
        m_mmc = AddRecorder(1, "YAMAHA", "CDR400");
        m_mmc->SetRealTime(false);
        ConnectRecorders(m_mmc, "StdRec.dll", 1);
    }

    aspi::CMmcRecorder* m_mmc = nullptr;
};

TEST_F(BurnStdRecTest, TheDiscReadsBackAndASecondSessionCarriesTheInformationFile) {
    // The first session, once into an image and once onto the disc.
    CFolderDoc* first = nullptr;
    CFolderCompilation compilation([&] { return first->GetStartAddress(); });
    compilation.AddTree(m_dir / "tree", false);
    CFolderDoc doc(compilation);
    first = &doc;
    // The Burn page offers the recorder's own speeds.
    const int speed = m_recorder.GetMaxWriteSpeed();
    ASSERT_GT(speed, 0);
    doc.GetBurnSettings().Set(0, 1, 1, 1, 0, 0, 0, 32768, speed, 1);
    m_prompts.imagePath = (m_dir / "first.kdg").string();
    Burn(doc, compilation, m_imageRecorder);
    ASSERT_EQ(doc.finished, std::vector<int>{1});
    const std::vector<unsigned char> image = kelotest::ReadFileBytes(m_dir / "first.kdg");
    ASSERT_GT(image.size(), 17u * 2048);
    const int isoBlocks = int(Field(image, 16 * 2048 + 80)); // the volume space size

    Burn(doc, compilation, m_recorder);
    const Strings phases = EventsOf({"phase", "burn-finished", "finish"});
    EXPECT_EQ(phases, (Strings{"phase 28", "phase 29", "phase 32", "phase 33", "phase 36",
                               "phase 37", "burn-finished 1", "finish 0"}));
    const aspi::CCdDisc* disc = m_mmc->Disc();
    ASSERT_EQ(disc->Sessions().size(), 1u);
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_FALSE(disc->Finalized());
    const std::vector<unsigned char> back = ReadDisc(0, isoBlocks);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin()));
    kelotest::WriteFileBytes(m_dir / "disc1.iso", back.data(), back.size());
    EXPECT_EQ(Extracted(m_dir / "disc1.iso", m_dir / "out1"), Files(m_dir / "tree"));

    // The second session: a new file beside README.TXT of the first, and the information file.
    CCDStamp stamp(m_recorder.GetDriver());
    fs::create_directories(m_dir / "tree2");
    kelotest::WriteFileText(m_dir / "tree2" / "NEW.TXT", "the second session\n");
    CFolderDoc* second = nullptr;
    CFolderCompilation next([&] { return second->GetStartAddress(); });
    next.AddTree(m_dir / "tree2", false);
    CCompDirItem* readme = compilation.Child("README.TXT");
    ASSERT_TRUE(readme);
    next.AddPrevious("README.TXT", readme->GetDiscBlock(), readme->GetFileItem()->GetSize());
    CFolderDoc continued(next, true);
    second = &continued;
    continued.stamp = &stamp;
    continued.GetBurnSettings().Set(0, 0, 1, 1, 0, 0, 0, 32768, speed, 1);
    Burn(continued, next, m_recorder);
    EXPECT_EQ(EventsOf({"prompt"}).front(), "prompt 61274");
    EXPECT_EQ(continued.finished, std::vector<int>{1});
    ASSERT_EQ(disc->Sessions().size(), 2u);
    const int start = continued.GetStartAddress();
    EXPECT_GT(start, isoBlocks);
    const aspi::CCdTrack& track = disc->Tracks().back();
    EXPECT_EQ(track.start, start);

    // Sector 15 of the new session locates the information file by its unique name.
    std::vector<unsigned char> session = ReadDisc(start, track.length);
    const unsigned char* marker = &session[15 * 2048];
    EXPECT_TRUE(IsMultiSessionMarker(marker));
    ASSERT_EQ(continued.infoName.size(), 12u);
    EXPECT_EQ(continued.infoName.rfind("_MSI", 0), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(marker + 1), marker[0]),
              continued.infoName);
    const std::uint32_t fileStart = Field(std::span(marker, 32), 13);
    const std::uint32_t fileSize = Field(std::span(marker, 32), 17);
    ASSERT_EQ(fileSize, continued.infoContents.size());
    ASSERT_GE(fileStart, std::uint32_t(start));
    const std::vector<unsigned char> info = ReadDisc(int(fileStart), int((fileSize + 2047) / 2048));
    EXPECT_EQ(std::string(info.begin(), info.begin() + fileSize), continued.infoContents);
    EXPECT_EQ(continued.infoContents.rfind("KELO compilation, disc copy\n", 0), 0u);

    // The disc as a reader sees its last session: both files, the information file hidden.
    std::vector<unsigned char> whole(size_t(start + track.length) * 2048);
    std::copy(back.begin(), back.end(), whole.begin());
    std::copy(session.begin(), session.end(), whole.begin() + size_t(start) * 2048);
    kelotest::WriteFileBytes(m_dir / "disc.iso", whole.data(), whole.size());
    const std::map<std::string, std::string> expected = {
        {"README.TXT", kelotest::ReadFileText(m_dir / "tree" / "README.TXT")},
        {"NEW.TXT", "the second session\n"}};
    EXPECT_EQ(
        Extracted(m_dir / "disc.iso", m_dir / "out2", "-load sbsector " + std::to_string(start)),
        expected);
}

// A recorder of a model with the vendor disc-at-once query, which the emulated recorder refuses
// as an illegal request: the refusal counts as "no value" and leaves nothing in the error list,
// so a good write's report holds no error records.
TEST_F(BurnStdRecTest, ARefusedVendorQueryLeavesNoRecordsInAGoodWrite) {
    m_mmc = AddRecorder(2, "RICOH", "MP6200S");
    m_mmc->SetRealTime(false);
    m_recorder.Disconnect();
    m_recorder.SetUp("", "StdRec.dll", 0, 2, 0);
    ASSERT_TRUE(m_recorder.Connect());
    CFolderDoc* self = nullptr;
    CFolderCompilation compilation([&] { return self->GetStartAddress(); });
    compilation.AddTree(m_dir / "tree", false);
    CFolderDoc doc(compilation);
    self = &doc;
    doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, m_recorder.GetMaxWriteSpeed(), 1);
    m_bus->ClearLog();
    Burn(doc, compilation, m_recorder);
    EXPECT_EQ(doc.finished, std::vector<int>{1});
    EXPECT_FALSE(Commands(0xEE).empty()); // the query was sent and refused
    // What the report of the write shows: the steps of the write and nothing else.
    Strings failures;
    for (const std::string& record : CRecordingStatus::finishedList)
        if (record.rfind("Phase ", 0) != 0)
            failures.push_back(record);
    EXPECT_EQ(failures, Strings{});
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
}

} // namespace
