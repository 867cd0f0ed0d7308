// HFS compilations of a partition of the emulated SCSI hard disk (made with hformat and the map
// code), written through the burn routine, the image generator and the transfer engine to the
// image recorder and to the emulated CD-R through StdRec; hfsutils mount what was written and
// copy the files back. Beside them the track's own answers: its size, its head and its reads.
#include "Kelo/compilation/burn/tests/BurnDoubles.h"
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "Kelo/compilations/hfs/HFSImageDoc.h"
#include "Kelo/compilations/hfs/HFSImageItem.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/HybridPropertyPage.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/devices/disk/tests/HfsDisk.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Volume.h"

#include <gtest/gtest.h>

#include <regex>

using namespace burntest;
namespace fs = std::filesystem;

namespace {

class HfsBurnTest : public hfstest::HfsBusTest {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("hformat");
        HfsBusTest::SetUp();
        m_volumes = hfstest::DefaultVolumes();
        m_image = hfstest::MakeDisk(m_dir.Path(), m_volumes);
        ASSERT_NE(AttachDisk(m_image), nullptr);
        TestBurnApp().Reset();
        TestBurnApp().m_strCacheFolder = (m_dir / "cache").string();
        fs::create_directories(m_dir / "cache");
        SetStatusDialogFactory(
            [](CCompilationDoc* doc) -> CBurnStatus* { return new CRecordingStatus(doc); });
    }
    void TearDown() override {
        SetStatusDialogFactory(nullptr);
        m_recorder.Disconnect();
        TestBurnApp().Reset();
        AfxPumpPending();
        HfsBusTest::TearDown();
    }

    // hmount of the image's first HFS partition, hls -R, and every file copied back out equal
    // to what went in.
    void ExpectMacVolume(const fs::path& written, const std::string& name) {
        kelotest::ToolResult mounted =
            kelotest::Hfs(m_dir.Path(), "hmount " + kelotest::Quote(written.string()) + " 1");
        ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
        EXPECT_NE(mounted.output.find("Volume name is \"" + name + "\""), std::string::npos)
            << mounted.output;
        kelotest::ToolResult listed = kelotest::Hfs(m_dir.Path(), "hls -R");
        EXPECT_NE(listed.output.find("ReadMe"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find("Inner"), std::string::npos) << listed.output;
        const std::string source = kelotest::ReadFileText(m_dir / "readme.src");
        for (const char* file : {":ReadMe", ":Folder:Inner"}) {
            const fs::path out = m_dir / "copied.out";
            fs::remove(out);
            kelotest::ToolResult copied =
                kelotest::Hfs(m_dir.Path(), std::string("hcopy -r ") + file + " " +
                                                kelotest::Quote(out.string()));
            EXPECT_EQ(copied.exitCode, 0) << copied.output;
            EXPECT_EQ(kelotest::ReadFileText(out), source) << file;
        }
        kelotest::Hfs(m_dir.Path(), "humount");
    }

    std::vector<hfstest::Volume> m_volumes;
    fs::path m_image;
    CRecorder m_recorder;
    CPromptScript m_prompts;
};

TEST_F(HfsBurnTest, APartitionWrittenToTheImageRecorderMountsWithItsFiles) {
    m_recorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
    ASSERT_TRUE(m_recorder.Connect());
    TestBurnApp().m_pRecorder = &m_recorder;

    CHFSImageDoc doc;
    const hfstest::Volume& volume = m_volumes[0];
    ASSERT_EQ(
        doc.GetCompilation().SetPartition(0, hfstest::kDiskTarget, volume.start, volume.blocks), 1)
        << cdrtest::ErrorList();
    const fs::path written = m_dir / "hfs.kdg";
    m_prompts.imagePath = written.string();
    doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
    CRecordingStatus::finishedFailed = -1;
    doc.BurnCD(&doc.GetCompilation());
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
    ASSERT_TRUE(fs::exists(written));
    ExpectMacVolume(written, volume.name);
}

TEST_F(HfsBurnTest, APartitionWrittenToTheEmulatedCdrMountsWithItsFiles) {
    aspi::CMmcRecorder* mmc = AddRecorder(1, "YAMAHA", "CDR400");
    mmc->SetRealTime(false);
    m_recorder.SetUp("", "StdRec.dll", 0, 1, 0);
    ASSERT_TRUE(m_recorder.Connect());
    TestBurnApp().m_pRecorder = &m_recorder;
    m_prompts.onWait = [mmc](UINT id, CDialog* dialog) {
        mmc->InsertDisc(mmc->RemoveDisc());
        return PollOnce(id, dialog);
    };

    CHFSImageDoc doc;
    const hfstest::Volume& volume = m_volumes[0];
    ASSERT_EQ(
        doc.GetCompilation().SetPartition(0, hfstest::kDiskTarget, volume.start, volume.blocks), 1);
    doc.GetBurnSettings().Set(0, 0, 0, 1, 1, 0, 0, 32768, m_recorder.GetMaxWriteSpeed(), 1);
    CRecordingStatus::finishedFailed = -1;
    doc.BurnCD(&doc.GetCompilation());
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0) << cdrtest::ErrorList();

    const fs::path written = m_dir / "cdr.img";
    mmc->SaveAtExit("", written.string());
    ASSERT_TRUE(mmc->SaveNow());
    ExpectMacVolume(written, volume.name);
}

// A partition of 1000 blocks: index 1 of (1007 >> 2) + 150 = 401 blocks, 551 blocks with the
// pregap. The head is the map; then the partition's blocks, read across the disk's blocks.
TEST_F(HfsBurnTest, TheTrackIsTheMapAndThePartitionsBlocks) {
    CHFSImageDoc doc;
    const unsigned start = m_volumes[1].start;
    ASSERT_EQ(doc.GetCompilation().SetPartition(0, hfstest::kDiskTarget, start, 1000), 1);
    int blocks = 0, bytes = 0;
    ASSERT_EQ(doc.GetSizeInBlocks(&blocks), 0);
    ASSERT_EQ(doc.GetSizeInBytes(&bytes), 0);
    EXPECT_EQ(blocks, 551);
    EXPECT_EQ(bytes, 551 * 2048);
    EXPECT_EQ(doc.GetSizeInBlocks(nullptr), -1);

    CHFSImageItem* item = doc.GetCompilation().GetItem();
    ASSERT_NE(item, nullptr);
    TRACKINFO info;
    ASSERT_EQ(item->GetTrackInfo(&info), 0);
    EXPECT_EQ(info.indexLength[0], 150);
    EXPECT_EQ(info.indexLength[1], 401);
    EXPECT_EQ(info.blockSize, 2048);

    // The map: descriptor, the map's entry, the volume from block 4, the filler behind it.
    const std::vector<unsigned char> disk = kelotest::ReadFileBytes(m_image);
    std::vector<unsigned char> data(4096);
    unsigned got = 0;
    ASSERT_EQ(item->Open(), 0);
    ASSERT_EQ(item->Read(data.data(), 4096, &got), 0);
    EXPECT_EQ(got, 4096u);
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 |
               data[at + 3];
    };
    EXPECT_EQ(be32(4), 1007u);
    EXPECT_EQ(be32(1024 + 8), 4u);
    EXPECT_EQ(be32(1024 + 12), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()) + 1024 + 48), "Apple_HFS");
    EXPECT_EQ(be32(1536 + 8), 1004u);
    EXPECT_TRUE(std::equal(data.begin() + 2048, data.end(), disk.begin() + start * 512));

    // A position inside a disk block, and a read that runs past the partition.
    ASSERT_EQ(item->Seek(2048 + 700), 0);
    ASSERT_EQ(item->Read(data.data(), 1000, &got), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, disk.begin() + start * 512 + 700));
    ASSERT_EQ(item->Seek(2048 + 1000 * 512 - 100), 0);
    ASSERT_EQ(item->Read(data.data(), 4096, &got), 0);
    EXPECT_EQ(got, 4096u) << "the zeros behind the partition count, as the transfer reads them";
    EXPECT_TRUE(
        std::equal(data.begin(), data.begin() + 100, disk.begin() + (start + 1000) * 512 - 100));
    EXPECT_TRUE(std::all_of(data.begin() + 100, data.end(), [](unsigned char c) { return !c; }));
}

TEST_F(HfsBurnTest, APartitionThatCannotBePreparedLeavesNoTrack) {
    CHFSImageDoc doc;
    aspi::CBusFault neverReady;
    neverReady.kind = aspi::CBusFault::Kind::Sense;
    neverReady.sense = {0x02, 0x04, 0x03};
    neverReady.opcode = 0x00;
    m_bus->AddFault(0, hfstest::kDiskTarget, 0, neverReady);
    EXPECT_EQ(doc.GetCompilation().SetPartition(0, hfstest::kDiskTarget, 100, 1000), 0);
    EXPECT_EQ(doc.GetCompilation().GetFirstTrack(), nullptr);
    int blocks = 0;
    EXPECT_EQ(doc.GetSizeInBlocks(&blocks), -1);
    ASSERT_NE(CKeloError::GetLast(), nullptr);
    EXPECT_STREQ(CKeloError::GetLast()->GetTypeName(), "HFSIMAGEITEM");
    EXPECT_EQ(CKeloError::GetLast()->GetError(), -1);
    // A partition that the disk does not hold.
    CKeloError::ClearErrors();
    m_bus->ClearFaults();
    EXPECT_EQ(doc.GetCompilation().SetPartition(0, hfstest::kDiskTarget, 100, 100000), 0);
}

// A loop device over an image, read-only (a regular file standing for one where the system
// gives none, read through the same reader).
class LoopDevice {
public:
    explicit LoopDevice(const fs::path& image) : m_path(image.string()) {
        kelotest::ToolResult r =
            kelotest::RunTool("losetup -f --show -r " + kelotest::Quote(m_path) + " 2>/dev/null");
        const std::string device = r.output.substr(0, r.output.find('\n'));
        if (r.exitCode == 0 && device.rfind("/dev/loop", 0) == 0)
            m_loop = m_path = device;
        ::testing::Test::RecordProperty("boot-device", m_path);
    }
    ~LoopDevice() {
        if (!m_loop.empty())
            kelotest::RunTool("losetup -d " + m_loop);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path, m_loop;
};

class HfsIsoBurnTest : public HfsBurnTest {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        HfsBurnTest::SetUp();
        m_recorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        ASSERT_TRUE(m_recorder.Connect());
        TestBurnApp().m_pRecorder = &m_recorder;
        fs::create_directories(m_dir / "tree" / "docs");
        kelotest::WriteFileText(m_dir / "tree" / "readme.txt", "the ISO side\n");
        kelotest::WriteFileText(m_dir / "tree" / "docs" / "notes.txt", "notes on the ISO side\n");
    }
    void TearDown() override {
        CIsoDoc::SetPartitionOpener(nullptr);
        SetVolumeTableForTesting({});
        HfsBurnTest::TearDown();
    }
    fs::path BurnIso(CIsoDoc& doc, const std::string& name) {
        EXPECT_EQ(doc.AddFolderContentsOf((m_dir / "tree").c_str()), 1);
        doc.GetRoot()->SetLongName("Kelo Hybrid");
        const fs::path image = m_dir / (name + ".kdg");
        m_prompts.imagePath = image.string();
        doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
        CRecordingStatus::finishedFailed = -1;
        doc.BurnCD(doc.GetInterface());
        EXPECT_EQ(CRecordingStatus::finishedFailed, 0) << cdrtest::ErrorList();
        return image;
    }
};

// The HFS part is a partition of the emulated disk, read through the hybrid page's opener as the
// program reads it: hfsutils mount it with its files, xorriso extracts the ISO side. The map
// counts 512-byte blocks whatever the disk's own block size, so on a disk of 2048-byte blocks the
// second volume starts inside a disk block.
TEST_F(HfsIsoBurnTest, AHybridWhoseHfsPartIsAPartitionOfTheDisk) {
    CIsoDoc::SetPartitionOpener(OpenHfsImagePartition);
    std::vector<hfstest::Volume> large = hfstest::DefaultVolumes();
    large[1].macRomanName.clear();
    fs::create_directories(m_dir / "large");
    const fs::path largeDisk = hfstest::MakeDisk(m_dir / "large", large, 2048);
    ASSERT_NE(AttachDisk(largeDisk, 2048, 3), nullptr);
    ASSERT_NE(large[1].start % 4, 0u) << "the volume should start inside a disk block";
    struct Case {
        BYTE target;
        hfstest::Volume volume;
    } cases[] = {{hfstest::kDiskTarget, m_volumes[0]}, {3, large[0]}, {3, large[1]}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "target " << int(c.target) << ", blocks from " << c.volume.start);
        CIsoDoc doc;
        doc.SetCompilationType(5);
        isotest::Edit(doc)->m_nHybridAdapter = 0;
        isotest::Edit(doc)->m_nHybridTarget = c.target;
        isotest::Edit(doc)->m_nHybridFirst = static_cast<int>(c.volume.start);
        isotest::Edit(doc)->m_nHybridLength = static_cast<int>(c.volume.blocks);
        const std::string name = "hybrid" + std::to_string(run++);
        const fs::path image = BurnIso(doc, name);
        ExpectMacVolume(image, c.volume.name);
        EXPECT_EQ(Extracted(image, m_dir / (name + ".extracted")), Files(m_dir / "tree"));
    }
}

// The boot image is drive E:, whose device is a loop device over a 1.44 MB floppy image: the
// boot catalog names a 1.44 MB floppy emulation, and the disc holds the device's bytes.
TEST_F(HfsIsoBurnTest, ABootCompilationWhoseImageIsADrive) {
    std::vector<unsigned char> floppy(1474560);
    for (std::size_t i = 0; i < floppy.size(); ++i)
        floppy[i] = static_cast<unsigned char>((i * 7 + i / 4096) & 0xFF);
    floppy[510] = 0x55;
    floppy[511] = 0xAA;
    kelotest::WriteFileBytes(m_dir / "floppy.img", floppy.data(), floppy.size());
    LoopDevice device(m_dir / "floppy.img");
    std::vector<VolumeEntry> table(1);
    table[0].letter = 'E';
    table[0].mountPoint = m_dir.Str();
    table[0].device = device.Path();
    SetVolumeTableForTesting(table);

    CIsoDoc doc;
    doc.SetCompilationType(4);
    isotest::Edit(doc)->m_nBootFromDrive = 1;
    isotest::Edit(doc)->m_nBootDrive = 'E' - 'A';
    isotest::Edit(doc)->m_nBootMedia = 2; // 1.44 MB floppy emulation
    const fs::path image = BurnIso(doc, "boot");
    const std::string q = kelotest::Quote(image.string());
    kelotest::ToolResult torito =
        kelotest::RunTool("xorriso -indev " + q + " -report_el_torito plain 2>&1");
    EXPECT_EQ(torito.exitCode, 0) << torito.output;
    EXPECT_NE(torito.output.find("El Torito catalog  : "), std::string::npos) << torito.output;
    // One bootable BIOS entry with 1.44 MB floppy emulation, of the device's 720 blocks; the
    // blocks from its address hold the device's bytes.
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(
        torito.output, entry,
        std::regex("El Torito boot img :   1  BIOS  y  fd1\\.4  0x07c0  0x[0-9a-f]{2} +[0-9]+ +"
                   "([0-9]+)")))
        << torito.output;
    EXPECT_NE(torito.output.find("El Torito img blks :   1  720"), std::string::npos)
        << torito.output;
    const std::vector<unsigned char> written = kelotest::ReadFileBytes(image);
    const std::size_t at = std::stoul(entry[1]) * 2048;
    ASSERT_LE(at + floppy.size(), written.size());
    EXPECT_TRUE(std::equal(floppy.begin(), floppy.end(), written.begin() + at))
        << "the disc does not hold the device's bytes at the catalog's address";
    EXPECT_EQ(Extracted(image, m_dir / "extracted"), Files(m_dir / "tree"));
}

} // namespace
