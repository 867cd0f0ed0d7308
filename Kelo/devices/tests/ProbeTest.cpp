// Driver probing on a virtual bus against the probe plug-ins: the bus walk (LUN 0 of targets 0
// to 6 only), the highest level winning with the first library on ties, the reader library for
// drives nobody claims, libraries that are never loaded, and an error list left as it was.
#include "DevicesTestSupport.h"

#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/ScsiScan.h"
#include "errlist/KeloError.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Profile.h"
#include "scsi/ScsiCmd.h"

#include <cstdlib>
#include <map>

namespace {

class ProbeTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        // Adapter 0 has its own id at 15, so that a drive can sit at target 7.
        m_bus->AddAdapter("Virtual SCSI", 15);
        m_bus->AddAdapter("Second bus", 7);
    }

    // The claim of each device found, by "host.target".
    static std::map<std::string, std::string> Claims(const CDriverProbe& probe) {
        std::map<std::string, std::string> claims;
        for (const CProbedDevice& device : probe.m_devices) {
            std::string key = std::to_string(device.host) + "." + std::to_string(device.target);
            claims[key] =
                std::string(probe.DriverOf(device.best)) + "/" + std::to_string(device.level);
        }
        return claims;
    }

    ProbeFolder m_folder;
};

TEST_F(ProbeTest, WalksLunZeroOfTargetsZeroToSix) {
    AddDrive(0, 0, 0, "ALPHA WRITER");
    AddDrive(0, 2, 1, "BETA HIDDEN"); // LUN 1 behind an empty LUN 0
    AddDrive(0, 3, 0, "BETA WRITER");
    AddDrive(0, 3, 1, "BETA SECOND"); // LUN 1 of a present target
    AddDrive(0, 7, 0, "BETA SEVEN");  // target 7
    AddDrive(1, 6, 0, "SHARED DRIVE");
    StartBus();

    const int types[] = {4, 5};
    ASSERT_EQ(ScanScsiDevices(types, 2), 3);
    struct Expected {
        int host, target;
        const char* name;
    };
    const Expected expected[] = {{0, 0, "KELO     ALPHA WRITER"},
                                 {0, 3, "KELO     BETA WRITER"},
                                 {1, 6, "KELO     SHARED DRIVE"}};
    for (int i = 0; i < 3; ++i) {
        int host = -1, target = -1;
        char name[64], adapter[64], manager[64];
        EXPECT_EQ(GetScsiDevice(i, &host, &target, sizeof(name), name, sizeof(adapter), adapter,
                                sizeof(manager), manager),
                  0);
        TrimTrailingBlanks(name);
        TrimTrailingBlanks(adapter);
        EXPECT_EQ(host, expected[i].host);
        EXPECT_EQ(target, expected[i].target);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_STREQ(adapter, i < 2 ? "Virtual SCSI" : "Second bus");
    }
    // A short buffer gets the start of the name; an index past the list gives nothing.
    char small[6] = "xxxxx";
    int host = 99;
    GetScsiDevice(0, &host, nullptr, sizeof(small), small, 0, nullptr, 0, nullptr);
    EXPECT_STREQ(small, "KELO ");
    host = 99;
    EXPECT_EQ(GetScsiDevice(3, &host, nullptr, sizeof(small), small, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(host, 99);
    FreeScsiDevices();

    // Only the types asked for are kept.
    const int disks[] = {0};
    EXPECT_EQ(ScanScsiDevices(disks, 1), 0);
    FreeScsiDevices();
}

TEST_F(ProbeTest, HighestLevelWinsAndTheFirstLibraryOnTies) {
    AddDrive(0, 0, 0, "ALPHA WRITER");  // Alpha 10, Beta 3
    AddDrive(0, 1, 0, "SHARED DRIVE");  // both 5: Alpha comes first in the folder
    AddDrive(0, 3, 0, "BETA WRITER");   // Beta 10
    AddDrive(0, 4, 0, "LONELY READER"); // nobody
    AddDrive(1, 0, 0, "NEGATIVE ONE");  // Beta -2: no claim
    StartBus();
    new CDebugInfo(__FILE__, __LINE__, "before probing", 1);
    CKeloError* mark = CKeloError::GetLast();

    CDriverProbe probe;
    ASSERT_TRUE(probe.Run(4055, true, false));
    std::map<std::string, std::string> expected = {
        {"0.0", "ProbeAlpha.so/10"},
        {"0.1", "ProbeAlpha.so/5"},
        {"0.3", "ProbeBeta.so/10"},
        {"0.4", "/0"},
        {"1.0", "/0"},
    };
    EXPECT_EQ(Claims(probe), expected);
    ASSERT_EQ(probe.m_virtuals.size(), 1u);
    EXPECT_EQ(probe.DriverOf(probe.m_virtuals[0].best), "ProbeAlpha.so");
    EXPECT_EQ(probe.m_virtuals[0].level, 7);

    // The libraries left records every time they were asked; none remain.
    EXPECT_EQ(CKeloError::GetLast(), mark);
    // The shell extension and the thunk library were never loaded; the broken file was named.
    EXPECT_FALSE(GetEnvironmentValue("KELO_PROBE_TRAP").has_value());
    EXPECT_EQ(ShownMessages(), std::vector<CString>{"Can't load Driver 'Broken.so'!"});
}

TEST_F(ProbeTest, ReadersNobodyClaimsGetTheReaderLibrary) {
    AddDrive(0, 0, 0, "ALPHA WRITER");
    AddDrive(0, 4, 0, "LONELY READER");
    AddDrive(0, 5, 0, "DEAD DRIVE");
    AddDrive(1, 2, 0, "BADCFG DRIVE");
    StartBus();
    // The parameter file names a class for two of the unclaimed drives.
    kelotest::TempDir cfg;
    std::string cfgPath = (cfg / "CDROM.CFG").string();
    WritePrivateProfileString("KELO     LONELY READER", "TYPE", "IDE     GENERIC_1",
                              cfgPath.c_str());
    WritePrivateProfileString("KELO     BADCFG DRIVE", "TYPE", "IDE     GENERIC_1",
                              cfgPath.c_str());
    TestDeviceApp().m_cfgPath = cfgPath.c_str();

    std::vector<std::unique_ptr<CCDRomReader>> readers;
    ScanReaderDrives(readers);
    ASSERT_EQ(readers.size(), 2u);
    EXPECT_EQ(readers[0]->GetDriverFile(), "ProbeAlpha.so");
    EXPECT_EQ(readers[1]->GetDriverFile(), "CDROM.DLL");
    EXPECT_EQ(readers[1]->GetName(), "KELO     LONELY READER");
    EXPECT_EQ(readers[1]->GetAdapter(), "Probe adapter");
    EXPECT_FALSE(readers[1]->IsConnected());

    // Connecting it again goes through the reader library with the stored class.
    ASSERT_NE(readers[1]->Connect(), nullptr);
    EXPECT_EQ(readers[1]->GetTypeText(), "IDE     GENERIC_1");
    readers[1]->Disconnect();
    EXPECT_EQ(readers[1]->GetTypeText(), "");

    // The autodetection scan lists the drives only the reader library can take as unknown.
    std::vector<std::unique_ptr<CCDRomReader>> unsupported;
    EXPECT_TRUE(ScanUnsupportedDrives(unsupported));
    ASSERT_EQ(unsupported.size(), 1u);
    EXPECT_EQ(unsupported[0]->GetName(), "KELO     BADCFG DRIVE");
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

// Without the reader library a drive nobody claims cannot connect, but it is still the machine's
// CD-ROM drive: it stays in the list, disconnected, with the adapter of the bus walk, and it is
// the one the source drive goes to rather than the recorder.
TEST_F(ProbeTest, WithoutTheReaderLibraryAnUnclaimedReaderIsListedDisconnected) {
    std::filesystem::remove(m_folder.Dir() / "CDROM.so");
    AddDrive(0, 0, 0, "ALPHA WRITER");
    AddDrive(0, 4, 0, "LONELY READER");
    StartBus();

    std::vector<std::unique_ptr<CCDRomReader>> readers;
    ScanReaderDrives(readers);
    ASSERT_EQ(readers.size(), 2u);
    EXPECT_EQ(readers[0]->GetDriverFile(), "ProbeAlpha.so");
    EXPECT_EQ(readers[1]->GetDriverFile(), "CDROM.DLL");
    EXPECT_EQ(readers[1]->GetName(), "KELO     LONELY READER");
    EXPECT_EQ(readers[1]->GetTarget(), 4);
    EXPECT_EQ(readers[1]->GetAdapter(), "Virtual SCSI");
    EXPECT_FALSE(readers[1]->IsConnected());
    EXPECT_EQ(CKeloError::GetLast(), nullptr);

    // Chosen as the source drive, it keeps its identity and adapter though it cannot connect;
    // nothing is stored for it.
    EXPECT_EQ(SelectSourceDrive(*readers[1], TRUE), 0);
    CCDRomReader* source = GetCurrentSourceDrive();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetName(), "KELO     LONELY READER");
    EXPECT_EQ(source->GetTarget(), 4);
    EXPECT_EQ(source->GetAdapter(), "Virtual SCSI");
    // Its firmware revision is still to be had from the drive itself.
    EXPECT_EQ(InquiryRevision(0, 4), "1.0");
    EXPECT_EQ(InquiryRevision(0, 6), "");
}

TEST_F(ProbeTest, SingleRecorderOnlyWhenExactlyOneDeviceIsClaimed) {
    AddDrive(0, 1, 0, "ALPHA WRITER");
    AddDrive(0, 2, 0, "LONELY READER");
    StartBus();
    CRecorder found;
    ASSERT_EQ(FindSingleRecorder(found), 1);
    EXPECT_EQ(found.GetName(), "KELO     ALPHA WRITER");
    EXPECT_EQ(found.GetDriverFile(), "ProbeAlpha.so");
    EXPECT_EQ(found.GetHost(), 0);
    EXPECT_EQ(found.GetTarget(), 1);
    EXPECT_EQ(found.GetLevel(), 10);
    EXPECT_EQ(found.GetAdapter(), "Probe adapter");
    EXPECT_FALSE(found.IsConnected());
    EXPECT_EQ(CKeloError::GetLast(), nullptr);

    // The recorder dialog lists the image device first, then the recorder; the plain reader
    // is not claimed and not listed.
    std::vector<std::unique_ptr<CRecorder>> rows;
    ListRecorderDevices(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->GetHost(), -1);
    EXPECT_EQ(rows[0]->GetName(), "ALPHA IMAGE");
    EXPECT_EQ(rows[0]->GetDisplayName(), " ALPHA IMAGE");
    EXPECT_EQ(rows[1]->GetDisplayName(), "0.1 KELO     ALPHA WRITER");
}

TEST_F(ProbeTest, ARecorderAndAClaimedReaderChooseNoSingleRecorder) {
    AddDrive(0, 1, 0, "ALPHA WRITER");
    AddDrive(0, 2, 0, "READER DRIVE"); // claimed, but reader-only
    StartBus();
    CRecorder found;
    EXPECT_EQ(FindSingleRecorder(found), 0);
    std::vector<std::unique_ptr<CRecorder>> rows;
    ListRecorderDevices(rows);
    ASSERT_EQ(rows.size(), 2u); // the image device and the recorder, not the reader
    EXPECT_EQ(rows[1]->GetTarget(), 1);
}

TEST_F(ProbeTest, WithoutAdaptersOnlyDevicesWithoutAddressRemain) {
    // The layer does not start over a bus without adapters; that is no missing manager, so
    // only the broken library is named.
    std::vector<std::unique_ptr<CRecorder>> rows;
    m_previous = aspi::InstallBackend(m_bus);
    m_started = false;
    ListRecorderDevices(rows);
    aspi::InstallBackend(m_previous);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->GetName(), "ALPHA IMAGE");
    EXPECT_EQ(ShownMessages(), std::vector<CString>{"Can't load Driver 'Broken.so'!"});
}

} // namespace
