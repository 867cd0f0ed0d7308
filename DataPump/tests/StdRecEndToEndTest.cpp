// The whole writing chain below the generator: an ISO image made by an outside tool goes through
// the transfer engine's ISO track into the StdRec driver and onto the emulated recorder's disc,
// and is read back and judged by the outside tool.
#include "DataPump/tests/TransferDoubles.h"
#include "interfaces/Transfer.h"
#include "kelocdr/tests/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <filesystem>

using namespace cdrtest;

namespace {

class StdRecEndToEndTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
        m_recorder = AddRecorder(1, "YAMAHA", "CDR400");
        m_recorder->SetRealTime(false);
        m_driver = m_stdRec.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
        m_transfer = OpenTransfer(m_driver.get(), kTransferInterfaceVersion);
        ASSERT_NE(m_transfer, nullptr);
    }
    void TearDown() override {
        CloseTransfer(m_transfer);
        m_driver.reset();
        RecorderBusTest::TearDown();
    }

    CStdRecLibrary m_stdRec;
    aspi::CMmcRecorder* m_recorder = nullptr;
    CStdRecLibrary::Driver m_driver;
    CTransfer* m_transfer = nullptr;
    kelotest::TempDir m_dir;
};

} // namespace

TEST_F(StdRecEndToEndTest, IsoTrackWrittenThroughTheTransferReadsBackAsTheImage) {
    KELO_REQUIRE_TOOL("xorriso");
    std::filesystem::create_directories(m_dir / "tree" / "docs");
    pumptest::Bytes payload = pumptest::Pattern(700000, 5);
    kelotest::WriteFileBytes(m_dir / "tree" / "payload.bin", payload.data(), payload.size());
    kelotest::WriteFileText(m_dir / "tree" / "docs" / "readme.txt", "through the transfer\n");
    std::string iso = (m_dir / "source.iso").string();
    kelotest::ToolResult made =
        kelotest::RunTool("xorriso -as mkisofs -quiet -V KELOPUMP -o " + kelotest::Quote(iso) +
                          " " + kelotest::Quote((m_dir / "tree").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<BYTE> image = kelotest::ReadFileBytes(iso);
    ASSERT_EQ(image.size() % 2048, 0u);
    const int blocks = int(image.size() / 2048);

    int lba = -1;
    ASSERT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &lba), 0);
    m_transfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(lba));
    m_transfer->SetOption(TRFOPT_FINALIZE, 1);
    pumptest::RecordingProgress progress;
    pumptest::DiskFileItem file(iso, 0);
    ASSERT_EQ(m_transfer->StartDisk(&progress), 0);
    ASSERT_EQ(m_transfer->IsoStartTrack(static_cast<unsigned long>(lba), image.size(), 0x00, 0), 0)
        << ErrorList();
    ASSERT_EQ(m_transfer->IsoWriteFile(&file, 1, image.size(), &progress, 0, 0), 0) << ErrorList();
    ASSERT_EQ(m_transfer->IsoEndTrack(0, &progress), 0) << ErrorList();
    ASSERT_EQ(m_transfer->EndDisk(&progress), 0);
    EXPECT_EQ(CKeloError::GetFirst(), nullptr) << ErrorList();

    const aspi::CCdDisc* disc = m_recorder->Disc();
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_EQ(disc->Tracks()[0].length, blocks);
    EXPECT_TRUE(disc->Finalized());

    std::vector<BYTE> back(image.size());
    for (int at = 0; at < blocks; at += 16) {
        int count = std::min(16, blocks - at);
        ASSERT_EQ(m_driver->ReadSectors(back.data() + size_t(at) * 2048, at, count, 2048, 1, 0), 0);
    }
    EXPECT_TRUE(back == image);
    std::string readBack = (m_dir / "back.iso").string();
    kelotest::WriteFileBytes(readBack, back.data(), back.size());
    kelotest::ToolResult listed = kelotest::RunTool("xorriso -indev " + kelotest::Quote(readBack) +
                                                    " -pvd_info -find / -type f 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("KELOPUMP"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/payload.bin"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/docs/readme.txt"), std::string::npos) << listed.output;
}
