// The readers of hard disks: CHardDiskSCSI and CSCSIHardDiskPFile over the emulated SCSI disk of
// the virtual bus, and CPartitionReadFile over a loop device (or, where none can be set up, a
// regular file standing for one through the same reader).
#include "Kelo/devices/disk/HardDiskSCSI.h"
#include "Kelo/devices/disk/PartitionReadFile.h"
#include "Kelo/devices/disk/SCSIHardDiskPFile.h"
#include "Kelo/devices/disk/tests/HfsDisk.h"
#include "platform/win32/Volume.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hfstest::kDiskTarget;

// An image in which every byte holds its offset / 512 + its offset % 512, cut to a byte.
std::vector<unsigned char> PatternImage(const std::filesystem::path& path, std::size_t bytes) {
    std::vector<unsigned char> image(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<unsigned char>(i / 512 + i % 512);
    kelotest::WriteFileBytes(path, image.data(), image.size());
    return image;
}

std::vector<std::string> RecordTypes() {
    std::vector<std::string> types;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        types.push_back(e->GetTypeName() + std::string(":") + std::to_string(e->GetError()));
    return types;
}

class HardDiskReadersTest : public hfstest::HfsBusTest {};

TEST_F(HardDiskReadersTest, TheDiskStartsAStoppedDiskAndReadsItsBlocks) {
    const auto image = PatternImage(m_dir / "disk.img", 64 * 2048);
    aspi::CHardDisk* emulated = AttachDisk(m_dir / "disk.img", 2048);
    ASSERT_NE(emulated, nullptr);
    emulated->SetStopped(true);

    CHardDiskSCSI disk(0, kDiskTarget, 0);
    EXPECT_FALSE(emulated->Stopped()) << "the constructor starts the unit";
    EXPECT_EQ(disk.BlockSize(), 2048u);
    EXPECT_EQ(disk.Blocks(), 64u);
    int last = 0;
    unsigned size = 0;
    ASSERT_TRUE(disk.ReadCapacity(&last, &size));
    EXPECT_EQ(last, 63);
    EXPECT_FALSE(disk.ReadCapacity(nullptr, &size));

    std::vector<unsigned char> two(2 * 2048);
    ASSERT_TRUE(disk.Read(two.data(), 62, 2));
    EXPECT_TRUE(std::equal(two.begin(), two.end(), image.begin() + 62 * 2048));
    EXPECT_TRUE(disk.Read(nullptr, 0, 0)) << "no command for no blocks";
    EXPECT_FALSE(disk.Read(nullptr, 0, 1));
    EXPECT_FALSE(disk.Read(two.data(), 63, 2)) << "past the end";
}

// What a disk that cannot serve throws: nothing at the address, a disk that does not start, a
// disk whose block 0 cannot be read.
TEST_F(HardDiskReadersTest, ADiskThatCannotServeThrowsWhatFailed) {
    PatternImage(m_dir / "disk.img", 16 * 512);
    ASSERT_NE(AttachDisk(m_dir / "disk.img"), nullptr);
    aspi::CBusFault neverStarts;
    neverStarts.kind = aspi::CBusFault::Kind::Sense;
    neverStarts.sense = {0x02, 0x04, 0x03};
    neverStarts.opcode = 0x00;
    ASSERT_NE(AttachDisk(m_dir / "disk.img", 512, 3), nullptr);
    m_bus->AddFault(0, 3, 0, neverStarts);
    aspi::CBusFault badBlock0;
    badBlock0.kind = aspi::CBusFault::Kind::Sense;
    badBlock0.sense = {0x03, 0x11, 0x00};
    badBlock0.opcode = 0x28;
    ASSERT_NE(AttachDisk(m_dir / "disk.img", 512, 4), nullptr);
    m_bus->AddFault(0, 4, 0, badBlock0);

    struct Case {
        int adapter, target, lun;
        CHardDiskSCSI::HDEX_EXCEPTION expected;
    };
    for (const Case& c :
         {Case{-1, kDiskTarget, 0, CHardDiskSCSI::HDEX_BADARGS},
          Case{0, kDiskTarget, -1, CHardDiskSCSI::HDEX_BADARGS},
          Case{0, 5, 0, CHardDiskSCSI::HDEX_NOTREADY}, Case{0, 3, 0, CHardDiskSCSI::HDEX_NOTREADY},
          Case{0, 4, 0, CHardDiskSCSI::HDEX_CMDFAILED}}) {
        SCOPED_TRACE(c.target);
        try {
            CHardDiskSCSI disk(c.adapter, c.target, c.lun);
            ADD_FAILURE() << "no exception";
        } catch (CHardDiskSCSI::HDEX_EXCEPTION e) {
            EXPECT_EQ(e, c.expected);
        }
    }
}

TEST_F(HardDiskReadersTest, TheBlockFileReadsAcrossBlocksAndZeroFillsBehindItsLastBlock) {
    const auto image = PatternImage(m_dir / "disk.img", 100 * 512);
    ASSERT_NE(AttachDisk(m_dir / "disk.img"), nullptr);
    CSCSIHardDiskPFile file(0, kDiskTarget, 10, 79);
    ASSERT_EQ(file.GetError(), 0);
    int size = 0;
    ASSERT_EQ(file.GetSize(&size), 0);
    EXPECT_EQ(size, 70 * 512);

    // 100 bytes at 510: 2 bytes of the first block, 98 of the next.
    std::vector<unsigned char> buf(40000, 0xEE);
    unsigned got = 0;
    ASSERT_EQ(file.Seek(kPFileBegin, 510), 0);
    ASSERT_EQ(file.Read(buf.data(), 100, &got), 0);
    EXPECT_EQ(got, 100u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, image.begin() + 10 * 512 + 510));
    int position = 0;
    EXPECT_EQ(file.GetPosition(&position), 0);
    EXPECT_EQ(position, 610);

    // A read longer than the bounce buffer that runs past the last block: the rest is zeros,
    // and only the bytes of the disk are counted.
    ASSERT_EQ(file.Seek(kPFileBegin, 1000), 0);
    ASSERT_EQ(file.Read(buf.data(), 40000, &got), 0);
    EXPECT_EQ(got, 70u * 512 - 1000);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, image.begin() + 10 * 512 + 1000));
    EXPECT_TRUE(std::all_of(buf.begin() + got, buf.end(), [](unsigned char c) { return c == 0; }));

    // Seeks: from the end, from here, and ones that leave the file.
    struct Seek {
        int origin, offset, result, position;
    };
    ASSERT_EQ(file.Seek(kPFileBegin, 0), 0);
    for (const Seek& s : {Seek{kPFileEnd, 0, 0, 70 * 512}, Seek{kPFileBegin, 512, 0, 512},
                          Seek{kPFileCurrent, -512, 0, 0}, Seek{kPFileCurrent, -1, -1, 0},
                          Seek{kPFileBegin, 70 * 512, -1, 0}, Seek{9, 0, -1, 0}}) {
        EXPECT_EQ(file.Seek(s.origin, s.offset), s.result) << s.origin << " " << s.offset;
        ASSERT_EQ(file.GetPosition(&position), 0);
        EXPECT_EQ(position, s.position) << s.origin << " " << s.offset;
    }
    unsigned written = 1;
    EXPECT_EQ(file.Write(buf.data(), 1, &written), -1);
    EXPECT_EQ(written, 0u);
    char name[260];
    EXPECT_STREQ(file.GetName(name), "SCSI HardDisk");
}

// A partition counted in the map's 512-byte blocks on a disk of 2048-byte blocks: it starts
// inside a disk block and ends inside another, and the file holds exactly its bytes.
TEST_F(HardDiskReadersTest, ABlockFileInMapBlocksReadsAcrossLargerDiskBlocks) {
    const auto image = PatternImage(m_dir / "disk.img", 32 * 2048);
    ASSERT_NE(AttachDisk(m_dir / "disk.img", 2048), nullptr);
    CSCSIHardDiskPFile file(0, kDiskTarget, 5, 74, 512);
    ASSERT_EQ(file.GetError(), 0);
    int size = 0;
    ASSERT_EQ(file.GetSize(&size), 0);
    EXPECT_EQ(size, 70 * 512);
    std::vector<unsigned char> buf(40000, 0xEE);
    unsigned got = 0;
    ASSERT_EQ(file.Read(buf.data(), 40000, &got), 0);
    EXPECT_EQ(got, 70u * 512);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + got, image.begin() + 5 * 512));
    EXPECT_TRUE(std::all_of(buf.begin() + got, buf.end(), [](unsigned char c) { return c == 0; }));
    ASSERT_EQ(file.Seek(kPFileBegin, 1000), 0);
    ASSERT_EQ(file.Read(buf.data(), 3000, &got), 0);
    EXPECT_EQ(got, 3000u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 3000, image.begin() + 5 * 512 + 1000));
    // A clone reads the same range.
    std::unique_ptr<PFile> clone(file.Clone());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetSize(&size), 0);
    EXPECT_EQ(size, 70 * 512);
}

TEST_F(HardDiskReadersTest, ABlockFileWithoutBlocksOrDiskSaysSo) {
    PatternImage(m_dir / "disk.img", 16 * 512);
    ASSERT_NE(AttachDisk(m_dir / "disk.img"), nullptr);
    CSCSIHardDiskPFile empty(0, kDiskTarget, 5, 4);
    EXPECT_EQ(empty.GetError(), -1);
    CSCSIHardDiskPFile missing(0, 6, 0, 3);
    EXPECT_EQ(missing.GetError(), -1);
    EXPECT_EQ(RecordTypes(), (std::vector<std::string>{"HDSCSIPFILE:-4", "HDSCSIPFILE:-1"}));
}

// A loop device over an image (a regular file standing for one where the system gives none).
class DeviceUnderTest {
public:
    explicit DeviceUnderTest(const std::filesystem::path& image) : m_path(image.string()) {
        kelotest::ToolResult r =
            kelotest::RunTool("losetup -f --show -r " + kelotest::Quote(m_path));
        std::string device = r.output.substr(0, r.output.find('\n'));
        if (r.exitCode == 0 && device.rfind("/dev/loop", 0) == 0) {
            m_loop = device;
            m_path = device;
        }
        ::testing::Test::RecordProperty("device", m_path);
    }
    ~DeviceUnderTest() {
        if (!m_loop.empty())
            kelotest::RunTool("losetup -d " + m_loop);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_loop;
};

TEST_F(HardDiskReadersTest, ThePartitionFileReadsADeviceAtAnyPosition) {
    const auto image = PatternImage(m_dir / "volume.img", 300 * 512);
    DeviceUnderTest device(m_dir / "volume.img");
    CPartitionReadFile file(device.Path().c_str(), TRUE);
    ASSERT_EQ(file.GetError(), 0) << device.Path();
    int size = 0;
    ASSERT_EQ(file.GetSize(&size), 0);
    EXPECT_EQ(size, 300 * 512);

    // A head inside a sector, whole sectors, and a tail, in one read and in pieces.
    std::vector<unsigned char> buf(5000);
    unsigned got = 0;
    ASSERT_EQ(file.Seek(kPFileBegin, 510), 0);
    ASSERT_EQ(file.Read(buf.data(), 100, &got), 0);
    EXPECT_EQ(got, 100u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, image.begin() + 510));
    ASSERT_EQ(file.Read(buf.data(), 5000, &got), 0);
    EXPECT_EQ(got, 5000u);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), image.begin() + 610));
    // Whole sectors into an aligned buffer (read directly where the system allows).
    alignas(4096) static unsigned char aligned[8192];
    ASSERT_EQ(file.Seek(kPFileBegin, 4096), 0);
    ASSERT_EQ(file.Read(aligned, sizeof aligned, &got), 0);
    EXPECT_TRUE(std::equal(aligned, aligned + sizeof aligned, image.begin() + 4096));

    ASSERT_EQ(file.Seek(kPFileEnd, 0), 0);
    int position = 0;
    ASSERT_EQ(file.GetPosition(&position), 0);
    EXPECT_EQ(position, 300 * 512);
    EXPECT_EQ(file.Seek(kPFileEnd, 300 * 512 + 1), -1);
    EXPECT_EQ(file.SetPosition(-1), -1);
    EXPECT_EQ(file.Write(buf.data(), 1, &got), -1);
    EXPECT_EQ(file.Close(), 0);

    // The drive letter of the volume table names the same device.
    std::vector<VolumeEntry> table(1);
    table[0].letter = 'E';
    table[0].mountPoint = m_dir.Str();
    table[0].device = device.Path();
    SetVolumeTableForTesting(table);
    CPartitionReadFile byLetter('E' - 'A', TRUE);
    SetVolumeTableForTesting({});
    ASSERT_EQ(byLetter.GetError(), 0);
    ASSERT_EQ(byLetter.Read(buf.data(), 512, &got), 0);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 512, image.begin()));
}

// A device that cannot be opened leaves a record with the system's code and one naming it.
TEST_F(HardDiskReadersTest, ADeviceThatCannotBeOpenedIsNamedInTheRecord) {
    const std::string missing = (m_dir / "no-such-device").string();
    CPartitionReadFile file(missing.c_str(), FALSE);
    EXPECT_EQ(file.GetError(), -1);
    unsigned got = 0;
    char buf[16];
    EXPECT_EQ(file.Read(buf, sizeof buf, &got), -1);
    ASSERT_NE(CKeloError::GetFirst(), nullptr);
    EXPECT_STREQ(CKeloError::GetFirst()->GetTypeName(), "NTPARTREADFILE");
    EXPECT_EQ(CKeloError::GetFirst()->GetError(), 2);
    char line[256] = {};
    CKeloError::GetFirst()->GetDescriptionLine(1, line, sizeof line);
    EXPECT_EQ(std::string(line), missing);

    CPartitionReadFile noDrive(25, FALSE);
    EXPECT_EQ(noDrive.GetError(), -1);
}

} // namespace
