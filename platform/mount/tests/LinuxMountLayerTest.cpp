// The Linux mount layer over a made-up sysfs tree: addresses numbered as the ASPI manager
// numbers adapters, drive records, media polling suspended and restored, sessions mounted with
// the file system's options, and a process that may not mount seeing no driver at all.
#include "platform/mount/LinuxMountLayer.h"
#include "formats/Bytes.h"
#include "platform/mount/MountIoctl.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Volume.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;
using namespace mountlayer;

namespace {

struct MountCall {
    std::string source, target, type, data;
    unsigned long flags;
};

class LinuxMountLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path sys = m_root / "sys";
        fs::path dev = m_root / "dev";
        // An ATAPI drive on host 1 and a USB drive on host 4; host 0 has a disk without a
        // generic device node, so it is no adapter of ours.
        MakeDevice("ata2/host1/target1:0:0/1:0:0:0", "sg1", "sr0", "ACME    ", "CD WRITER 52X   ");
        MakeDevice("usb1/host4/target4:0:3/4:0:3:0", "sg2", "sr1", "KELO", "USB READER");
        MakeDevice("ata1/host0/target0:0:0/0:0:0:0", "sg0", "", "DISK", "HARD DISK");
        fs::remove(dev / "sg0");
        kelotest::WriteFileText(sys / "block/sr0/events_poll_msecs", "2000\n");
        kelotest::WriteFileText(sys / "block/sr1/events_poll_msecs", "-1\n");

        SetVolumeTableForTesting({
            {'C', "/", DRIVE_FIXED, "/dev/sda1", "", "ext4", 0, false},
            {'E', "/media/cdrom", DRIVE_CDROM, "/dev/sr0", "", "iso9660", 0, true},
            {'F', "", DRIVE_CDROM, "/dev/sr1", "", "", 0, false},
        });
        SetSysfsRootForTesting(sys.string(), dev.string());
    }
    void TearDown() override {
        InstallMountLayer(nullptr);
        SetVolumeTableForTesting({});
        SetSysfsRootForTesting("", "");
    }

    void MakeDevice(const std::string& path, const std::string& sg, const std::string& block,
                    const std::string& vendor, const std::string& model) {
        fs::path sys = m_root / "sys";
        fs::path device = sys / "devices/pci0000:00" / path;
        fs::create_directories(device);
        kelotest::WriteFileText(device / "vendor", vendor + "\n");
        kelotest::WriteFileText(device / "model", model + "\n");
        fs::create_directories(sys / "class/scsi_generic" / sg);
        fs::create_symlink(device, sys / "class/scsi_generic" / sg / "device");
        fs::create_directories(m_root / "dev");
        kelotest::WriteFileText(m_root / "dev" / sg, "");
        if (!block.empty()) {
            fs::create_directories(sys / "block" / block);
            fs::create_symlink(device, sys / "block" / block / "device");
        }
    }

    std::shared_ptr<CLinuxMountLayer> Install(bool permitted) {
        CLinuxMountLayer::Options options;
        options.sysRoot = (m_root / "sys").string();
        options.devRoot = (m_root / "dev").string();
        options.permitted = [permitted] { return permitted; };
        options.mount = [this](const char* source, const char* target, const char* type,
                               unsigned long flags, const char* data) {
            m_mounts.push_back({source, target, type, data, flags});
            return m_mountResult;
        };
        options.umount = [this](const char* target) {
            m_umounts.push_back(target);
            return 0;
        };
        auto layer = std::make_shared<CLinuxMountLayer>(options);
        InstallMountLayer(layer);
        return layer;
    }

    // Sends request n (or a system code) to a volume; returns the error, 0 for success.
    DWORD Send(const char* volume, DWORD code, std::vector<BYTE> in, std::vector<BYTE>& out) {
        HANDLE h = CreateDeviceFile(volume, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    OPEN_EXISTING, 0);
        if (h == INVALID_HANDLE_VALUE)
            return GetLastError();
        DWORD returned = 0;
        BOOL ok = DeviceIoControl(h, code, in.data(), DWORD(in.size()), out.data(),
                                  DWORD(out.size()), &returned, nullptr);
        DWORD error = ok ? 0 : GetLastError();
        CloseHandle(h);
        out.resize(returned);
        return error;
    }

    kelotest::TempDir m_root;
    std::vector<MountCall> m_mounts;
    std::vector<std::string> m_umounts;
    int m_mountResult = 0;
};

// The input of a request: two little-endian 32-bit numbers.
std::vector<BYTE> Input(DWORD a, DWORD b) {
    std::vector<BYTE> v(8);
    EXPECT_TRUE(PutLE32(v, 0, a) && PutLE32(v, 4, b));
    return v;
}

TEST_F(LinuxMountLayerTest, AddressesRecordsAndBusTypesFromSysfs) {
    Install(true);
    std::vector<BYTE> out(8);
    ASSERT_EQ(Send("\\\\.\\E:", IOCTL_SCSI_GET_ADDRESS, {}, out), 0u);
    // Adapters are numbered over hosts with a generic device: host 1 is adapter 0.
    EXPECT_EQ(out, (std::vector<BYTE>{8, 0, 0, 0, 0, 0, 0, 0}));
    out.assign(8, 0);
    ASSERT_EQ(Send("\\\\.\\F:", IOCTL_SCSI_GET_ADDRESS, {}, out), 0u);
    EXPECT_EQ(out, (std::vector<BYTE>{8, 0, 0, 0, 1, 0, 3, 0}));

    // The record is answered for a registered drive only.
    out.assign(28, 0);
    EXPECT_EQ(Send("\\\\.\\E:", MountRequestCode(13), {0}, out), DWORD(ERROR_INVALID_FUNCTION));
    out.clear();
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(15), {0, 0, 0, 0, 4}, out), 0u);
    out.assign(28, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(13), {4}, out), 0u);
    ASSERT_EQ(out.size(), 28u);
    CDriveRecord record = CDriveRecord::Read(std::span<const BYTE, 28>(out.data(), 28));
    EXPECT_EQ(record.vendor, "ACME    ");
    EXPECT_EQ(record.product, "CD WRITER 52X   ");
    EXPECT_EQ(record.bus, 2); // behind an ATA port
    EXPECT_EQ(record.host, 0);

    EXPECT_EQ(QueryScsiBusType(0, 0, 0), 2);
    EXPECT_EQ(QueryScsiBusType(1, 3, 0), 1);
    EXPECT_EQ(QueryScsiBusType(1, 4, 0), 0);
    EXPECT_EQ(FindScsiDriveLetter(1, 3, 0), 'F');
    EXPECT_EQ(FindScsiDriveLetter(0, 0, 0), 'E');
    EXPECT_EQ(FindScsiDriveLetter(2, 0, 0), 0);

    // The hard disk letter opens but is no CD drive; an unknown letter does not open.
    out.assign(2, 0);
    EXPECT_EQ(Send("\\\\.\\C:", MountRequestCode(9), Input(1, 0), out),
              DWORD(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(Send("\\\\.\\G:", MountRequestCode(9), Input(1, 0), out),
              DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Send("\\\\.\\kelocd95", 9, Input(1, 0), out), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(LinuxMountLayerTest, AProcessThatMayNotMountSeesNoDriver) {
    Install(false);
    std::vector<BYTE> out(2);
    EXPECT_EQ(Send("\\\\.\\E:", MountRequestCode(9), Input(1, 0), out),
              DWORD(ERROR_INVALID_FUNCTION));
    // The system's own request still answers.
    out.assign(8, 0);
    EXPECT_EQ(Send("\\\\.\\E:", IOCTL_SCSI_GET_ADDRESS, {}, out), 0u);
}

TEST_F(LinuxMountLayerTest, MonitoringSwitchesSuspendAndRestoreMediaPolling) {
    Install(true);
    fs::path poll = m_root / "sys/block/sr0/events_poll_msecs";
    std::vector<BYTE> out;
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(15), {0, 0, 0, 0, 4}, out), 0u);

    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(7), Input(4 * 65536 + 1, 0), out), 0u);
    EXPECT_EQ(out, (std::vector<BYTE>{1, 0, 0, 0})); // it was on
    EXPECT_EQ(kelotest::ReadFileText(poll), "0\n");
    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(8), Input(4 * 65536 + 1, 0), out), 0u);
    EXPECT_EQ(kelotest::ReadFileText(poll), "0\n");

    // Polling comes back only when both switches are on again, with the old interval.
    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(7), Input(4 * 65536 + 1, 1), out), 0u);
    EXPECT_EQ(kelotest::ReadFileText(poll), "0\n");
    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(8), Input(4 * 65536, 0), out), 0u);
    EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 0, 0})); // a query
    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(8), Input(4 * 65536 + 1, 1), out), 0u);
    EXPECT_EQ(kelotest::ReadFileText(poll), "2000\n");

    // A request naming another drive than the volume it went to is refused.
    out.assign(4, 0);
    EXPECT_EQ(Send("\\\\.\\E:", MountRequestCode(7), Input(5 * 65536 + 1, 0), out),
              DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(LinuxMountLayerTest, MountsTheChosenSessionAtTheDrivesPlace) {
    Install(true);
    std::vector<BYTE> out;
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(15), {0, 0, 0, 0, 4}, out), 0u);
    ASSERT_EQ(Send("\\\\.\\F:", MountRequestCode(15), {1, 0, 3, 0, 5}, out), 0u);

    // Drive 4, track 3 (ADR/control 0x14), session from block 25000 to 40000.
    std::vector<BYTE> mount = {4, 3, 0x14, 0, 0xA8, 0x61, 0, 0, 0x40, 0x9C, 0, 0};
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(5), mount, out), 0u);
    ASSERT_EQ(m_mounts.size(), 1u);
    EXPECT_EQ(m_umounts, std::vector<std::string>{"/media/cdrom"});
    EXPECT_EQ(m_mounts[0].source, "/dev/sr0");
    EXPECT_EQ(m_mounts[0].target, "/media/cdrom");
    EXPECT_EQ(m_mounts[0].type, "iso9660");
    EXPECT_EQ(m_mounts[0].data, "session=2,sbsector=25000");
    EXPECT_EQ(m_mounts[0].flags, (unsigned long)MS_RDONLY);

    out.assign(1, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(6), {4}, out), 0u);
    EXPECT_EQ(out, std::vector<BYTE>{3});
    out.assign(4, 0);
    ASSERT_EQ(Send("\\\\.\\E:", MountRequestCode(17), Input(1, 0), out), 0u);
    EXPECT_EQ(out[0], 1); // the kernel shows the volume itself

    // A drive without a mount point cannot present a session; a failing mount puts the
    // disc back as it was.
    m_mounts.clear();
    mount[0] = 5;
    out.clear();
    EXPECT_EQ(Send("\\\\.\\F:", MountRequestCode(5), mount, out), DWORD(ERROR_NOT_READY));
    EXPECT_TRUE(m_mounts.empty());
    m_mountResult = -1;
    mount[0] = 4;
    EXPECT_EQ(Send("\\\\.\\E:", MountRequestCode(5), mount, out), DWORD(ERROR_NOT_READY));
    ASSERT_EQ(m_mounts.size(), 2u);
    EXPECT_EQ(m_mounts[1].data, "");
}

TEST(LinuxMountOptions, SessionOnlyForTrackNumbersTheFileSystemTakes) {
    struct Case {
        BYTE track;
        std::uint32_t start;
        const char* options;
    };
    const Case cases[] = {
        {1, 0, "session=0,sbsector=0"},
        {100, 300000, "session=99,sbsector=300000"},
        {0, 16, "sbsector=16"},
        {170, 16, "sbsector=16"},
    };
    for (const Case& c : cases) {
        CMountRequest request;
        request.track = c.track;
        request.start = c.start;
        EXPECT_EQ(CLinuxMountLayer::MountOptions(request), c.options) << int(c.track);
    }
}

} // namespace
