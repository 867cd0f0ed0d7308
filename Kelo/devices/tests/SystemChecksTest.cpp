// The system checks: the platform tests, the administrator test that leaves no key behind,
// drive letters and bus types from the mount driver, the miniport names, sysfs and the volume
// table, the Windows 95 mount driver's INQUIRY answer, and the two Windows 95 settings.
#include "DevicesTestSupport.h"

#include "Kelo/devices/SystemChecks.h"
#include "errlist/KeloError.h"
#include "formats/mmc/MmcOpcodes.h"
#include "platform/mount/EmulatedMountLayer.h"
#include "platform/mount/LinuxMountLayer.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A drive behind the Windows 95 mount driver, which answers the program's INQUIRY probe with its
// reply and the drive's index.
class CVxdAnsweredDrive : public aspi::CMmcDevice {
public:
    explicit CVxdAnsweredDrive(BYTE driveIndex) : m_index(driveIndex) {
        On(mmc::kOpInquiry, &CVxdAnsweredDrive::Inquiry);
    }

private:
    void Inquiry(aspi::CScsiTask& task) {
        std::vector<BYTE> data(kMountInquiryBytes, 0);
        data[0] = aspi::kTypeCdDvd;
        std::memcpy(&data[8], "KELO    VXD DRIVE       ", 24);
        std::memcpy(&data[kMountProbeOffset], kMountReplyText, sizeof(kMountReplyText) - 1);
        data[kMountDriveIndexOffset] = m_index;
        Answer(task, data, task.Cdb()[4]);
    }
    BYTE m_index;
};

class SystemChecksTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        m_bus->AddAdapter("Virtual SCSI", 7);
        SetVolumeTableForTesting({
            {'C', "/", DRIVE_FIXED, "/dev/sda1", "", "ext4", 0, false},
            {'E', "", DRIVE_CDROM, "/dev/sr0", "", "", 0, false},
            {'F', "", DRIVE_CDROM, "/dev/sr1", "", "", 0, false},
        });
    }
    void TearDown() override {
        mountlayer::InstallMountLayer(nullptr);
        mountlayer::SetSysfsRootForTesting("", "");
        SetVolumeTableForTesting({});
        SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
        VirtualBusTest::TearDown();
    }

    // sysfs with sr1 on an ATA port at host 0, target 3 (our adapter 0).
    void MakeSysfs() {
        fs::path device = m_sys / "sys/devices/pci0000:00/ata1/host0/target0:0:3/0:0:3:0";
        fs::create_directories(device);
        fs::create_directories(m_sys / "sys/class/scsi_generic/sg0");
        fs::create_symlink(device, m_sys / "sys/class/scsi_generic/sg0/device");
        fs::create_directories(m_sys / "sys/block/sr1");
        fs::create_symlink(device, m_sys / "sys/block/sr1/device");
        fs::create_directories(m_sys / "dev");
        kelotest::WriteFileText(m_sys / "dev/sg0", "");
        mountlayer::SetSysfsRootForTesting((m_sys / "sys").string(), (m_sys / "dev").string());
    }

    kelotest::TempDir m_sys;
    ProbeFolder m_folder;
};

TEST_F(SystemChecksTest, PlatformTests) {
    struct Case {
        PlatformIdentity platform;
        BOOL nt, win95, osr2, win32s, four;
    };
    const Case cases[] = {
        {PlatformIdentity::WindowsNT4, 1, 0, 0, 0, 1},
        {PlatformIdentity::Windows95, 0, 1, 0, 0, 1},
        {PlatformIdentity::Windows95OSR2, 0, 1, 1, 0, 1},
        {PlatformIdentity::Win32s, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SetPlatformIdentityForTesting(c.platform);
        EXPECT_EQ(IsWindowsNT(), c.nt) << int(c.platform);
        EXPECT_EQ(IsWindows95(), c.win95) << int(c.platform);
        EXPECT_EQ(IsWindows95OSR2(), c.osr2) << int(c.platform);
        EXPECT_EQ(IsWin32s(), c.win32s) << int(c.platform);
        EXPECT_EQ(IsWindows4OrLater(), c.four) << int(c.platform);
    }
    SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
    int major = 0, minor = -1;
    GetWindowsVersion(&major, &minor);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 0);
}

TEST_F(SystemChecksTest, AdministratorTestLeavesNoKey) {
    kelotest::TempDir config;
    {
        const kelotest::ScopedEnvironment settings("XDG_CONFIG_HOME", config.Str().c_str());
        ResetRegistryForTesting();

        EXPECT_TRUE(HasNTAdminRights());
        HKEY key = nullptr;
        EXPECT_NE(RegOpenKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\KeloTest", &key),
                  ERROR_SUCCESS);
        SetPlatformIdentityForTesting(PlatformIdentity::Windows95);
        EXPECT_FALSE(HasNTAdminRights());
    }
    ResetRegistryForTesting();
}

TEST_F(SystemChecksTest, HardwareTextOfADeviceName) {
    EXPECT_EQ(DeviceHardwareText("ACME     CD WRITER 52X"), "SCSI\\ACME____CD_WRITER_52X");
    // A vendor shorter than eight characters loses part of the product: no key will match.
    EXPECT_EQ(DeviceHardwareText("HP CD WRITER"), "SCSI\\HP_CD_WRTER");
}

TEST_F(SystemChecksTest, NtLettersFromTheMountDriverOrTheVolumeTable) {
    AddDrive(0, 3, 0, "ALPHA WRITER");
    StartBus();
    CRecorder recorder;
    recorder.SetUp("", "ProbeAlpha.so", 0, 3, 10);
    ASSERT_NE(recorder.Connect(), nullptr);

    // No mount driver and no sysfs entry: no letter.
    EXPECT_EQ(GetDriveLetterText(recorder), "");
    EXPECT_EQ(GetDriveIndex(recorder), -1);

    // The mount driver's record of F: names the drive.
    auto layer = std::make_shared<mountlayer::CEmulatedMountLayer>(
        mountlayer::CEmulatedMountLayer::Shape::NT, 0x0201);
    layer->AddDrive(4, {"OTHER", "DRIVE", 0, 3, 0, 1});
    layer->AddDrive(5, {"KELO", "ALPHA WRITER", 0, 3, 0, 1});
    mountlayer::InstallMountLayer(layer);
    CMountDriverNT mount(kMountClientProgram);
    TestDeviceApp().m_pMountDriver = &mount;
    EXPECT_EQ(GetDriveLetterText(recorder), "F:\\");
    EXPECT_EQ(GetDriveIndex(recorder), 5);
    TestDeviceApp().m_pMountDriver = nullptr;

    // Without one, sysfs and the volume table know the optical drive at that address.
    MakeSysfs();
    EXPECT_EQ(GetDriveLetterText(recorder), "F:\\");
    EXPECT_EQ(GetDriveIndex(recorder), 5);
    // On NT the Windows 95 probe is never sent.
    EXPECT_EQ(FindMountDriverDrive(0, 3, 0), 0);
}

TEST_F(SystemChecksTest, BusTypes) {
    MakeSysfs();
    CRecorder drive;
    drive.SetUp("", "", 0, 3, -1);
    struct Case {
        const char* adapter;
        int bus;
    };
    const Case cases[] = {
        {"atapi", 2}, {"AIC78XX   ", 1}, {"dcscsi", 1}, {"Virtual SCSI", 2}, // sysfs: ATA port
    };
    for (const Case& c : cases) {
        drive.SetAdapter(c.adapter);
        EXPECT_EQ(GetDriveBusType(drive), c.bus) << c.adapter;
    }
    drive.SetUp("", "", 0, 4, -1);
    drive.SetAdapter("Virtual SCSI");
    EXPECT_EQ(GetDriveBusType(drive), 0);

    SetPlatformIdentityForTesting(PlatformIdentity::Win32s);
    EXPECT_EQ(GetDriveBusType(drive), 1);
    SetPlatformIdentityForTesting(PlatformIdentity::Windows95);
    EXPECT_EQ(GetDriveBusType(drive), 0); // no mount driver
}

TEST_F(SystemChecksTest, Windows95MountDriverAnswersTheInquiryProbe) {
    SetPlatformIdentityForTesting(PlatformIdentity::Windows95);
    m_bus->Attach(0, 2, 0, std::make_unique<CVxdAnsweredDrive>(6));
    AddDrive(0, 4, 0, "ALPHA WRITER");
    StartBus();
    EXPECT_EQ(FindMountDriverDrive(0, 2, 0), 'G');
    EXPECT_EQ(FindMountDriverDrive(0, 4, 0), 0); // an ordinary answer
    EXPECT_EQ(FindMountDriverDrive(0, 5, 0), 0); // nobody there

    CRecorder vxd;
    vxd.SetUp("", "", 0, 2, -1);
    EXPECT_EQ(GetDriveLetterText(vxd), "G:\\");
    EXPECT_EQ(GetDriveIndex(vxd), 6);

    // The bus comes from the mount driver's record of that letter.
    auto layer = std::make_shared<mountlayer::CEmulatedMountLayer>(
        mountlayer::CEmulatedMountLayer::Shape::Win95, 0x010F);
    layer->AddDrive(6, {"KELO", "VXD DRIVE", 0, 2, 0, 2});
    mountlayer::InstallMountLayer(layer);
    CMountDriver95 mount(kMountClientProgram);
    TestDeviceApp().m_pMountDriver = &mount;
    EXPECT_EQ(GetDriveBusType(vxd), 2);
    TestDeviceApp().m_pMountDriver = nullptr;
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

TEST_F(SystemChecksTest, Windows95SettingsWithoutDeviceEntries) {
    AddDrive(0, 1, 0, "ALPHA WRITER");
    StartBus();
    // Devices without an entry count as Auto Insert Notification off and Disconnect on.
    EXPECT_FALSE(IsAutoInsertNotificationOn());
    EXPECT_TRUE(IsDisconnectOn());
    EXPECT_TRUE(SetDisconnect(TRUE));
    SetAutoInsertNotification(FALSE);
    EXPECT_TRUE(ShownMessages().empty());
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

TEST_F(SystemChecksTest, Windows95SettingsWithoutTheScsiLayer) {
    // No bus: the layer does not start.
    m_previous = aspi::InstallBackend(std::make_shared<aspi::CVirtualBus>());
    EXPECT_FALSE(IsAutoInsertNotificationOn());
    EXPECT_TRUE(IsDisconnectOn());
    EXPECT_FALSE(SetDisconnect(FALSE));
    EXPECT_EQ(ShownMessages(),
              std::vector<CString>{"Can't turn off Disconnect.\nPlease try it by yourself."});
    aspi::InstallBackend(m_previous);
}

} // namespace
