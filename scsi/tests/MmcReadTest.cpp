// An ISO image made by an outside tool, read back through KeloScsi from the emulated CD-ROM
// drive: every READ(10) block equals the file, and the image read back is one the tool
// recognises.
#include "formats/Bytes.h"
#include "scsi/tests/ScsiTestSupport.h"
#include "testing/TestSupport.h"

#include <filesystem>

using namespace scsitest;

namespace {

class MmcReadTest : public ScsiBusTest {
protected:
    // Runs a data-in command into data and answers its status.
    int ReadInto(std::vector<BYTE> cdb, CBuffer* data) {
        CScsiCmd* cmd = SCSIExecCmd(0, 1, 0, data, static_cast<BYTE>(cdb.size()), cdb.data(),
                                    SCSI_DIR_IN, nullptr);
        EXPECT_TRUE(cmd);
        int status = WaitForCmd(cmd);
        EXPECT_EQ(SCSIReleaseCmd(cmd), SCSI_COMP);
        return status;
    }
    kelotest::TempDir m_dir;
};

TEST_F(MmcReadTest, ReadTenReturnsTheIsoImage) {
    std::string maker = kelotest::HaveTool("xorriso") ? "xorriso -as mkisofs" : "genisoimage";
    if (!kelotest::HaveTool("xorriso"))
        KELO_REQUIRE_TOOL("genisoimage");
    std::filesystem::create_directories(m_dir / "tree" / "docs");
    std::vector<BYTE> payload(300000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<BYTE>((i * 131) ^ (i >> 9));
    kelotest::WriteFileBytes(m_dir / "tree" / "data.bin", payload.data(), payload.size());
    kelotest::WriteFileText(m_dir / "tree" / "docs" / "readme.txt", "read through KeloScsi\n");
    std::string iso = (m_dir / "disc.iso").string();
    kelotest::ToolResult made =
        kelotest::RunTool(maker + " -quiet -V KELOREAD -o " + kelotest::Quote(iso) + " " +
                          kelotest::Quote((m_dir / "tree").string()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<BYTE> image = kelotest::ReadFileBytes(iso);
    ASSERT_EQ(image.size() % 2048, 0u);

    std::string error;
    m_drive->SetIdentity("ACME", "CD READER 8X", "1.0");
    m_drive->InsertDisc(aspi::CDiscImage::Open(iso, &error));
    ASSERT_TRUE(m_drive->Disc()) << error;

    BYTE inquiry[96] = {};
    std::unique_ptr<CBuffer> inquiryData(GetBuffer(inquiry, sizeof inquiry));
    EXPECT_EQ(ReadInto({0x12, 0, 0, 0, 96, 0}, inquiryData.get()), SCSI_COMP);
    EXPECT_EQ(inquiry[0], 0x05);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 24), "ACME    CD READER 8X    ");

    BYTE capacity[8] = {};
    std::unique_ptr<CBuffer> capacityData(GetBuffer(capacity, sizeof capacity));
    EXPECT_EQ(ReadInto({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, capacityData.get()), SCSI_COMP);
    std::uint32_t blocks = static_cast<std::uint32_t>(image.size() / 2048);
    std::uint32_t lastBlock = 0;
    ASSERT_TRUE(ReadBE32(capacity, 0, lastBlock));
    EXPECT_EQ(lastBlock + 1u, blocks);

    // Read in writes of 30 blocks, as the recorder drivers size them, into slices of a
    // buffer source.
    CBufferSource* source = nullptr;
    ASSERT_EQ(GetBufferSource(&source, 1048576), BUFSRC_OK);
    std::vector<BYTE> readBack;
    for (std::uint32_t lba = 0; lba < blocks; lba += 30) {
        std::uint32_t count = std::min(30u, blocks - lba);
        CBuffer* slice = nullptr;
        ASSERT_EQ(source->GetSlice(count * 2048, &slice), BUFSRC_OK);
        std::vector<BYTE> cdb = {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // READ(10)
        ASSERT_TRUE(PutBE32(cdb, 2, lba) && PutBE16(cdb, 7, count));
        ASSERT_EQ(ReadInto(cdb, slice), SCSI_COMP) << lba;
        BYTE* bytes = slice->Lock();
        readBack.insert(readBack.end(), bytes, bytes + count * 2048);
        slice->Unlock();
        delete slice;
    }
    delete source;
    ASSERT_EQ(readBack.size(), image.size());
    EXPECT_TRUE(readBack == image) << "READ(10) returned other bytes than the image file";

    // The outside tool recognises what was read.
    if (kelotest::HaveTool("isoinfo")) {
        std::string copy = (m_dir / "readback.iso").string();
        kelotest::WriteFileBytes(copy, readBack.data(), readBack.size());
        kelotest::ToolResult info = kelotest::RunTool("isoinfo -d -i " + kelotest::Quote(copy));
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("Volume id: KELOREAD"), std::string::npos) << info.output;
    }

    // One block past the end is refused by the drive.
    BYTE block[2048];
    std::unique_ptr<CBuffer> blockData(GetBuffer(block, sizeof block));
    std::vector<BYTE> past = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    ASSERT_TRUE(PutBE32(past, 2, blocks));
    EXPECT_EQ(ReadInto(past, blockData.get()), SCSI_ERR);
}

} // namespace
