// The program's probe over its own program folder: a recorder of each family that needs vendor
// commands goes to its family's library, a recorder of the multimedia commands to StdRec, each
// at the level of its drive table, and a model no table names is claimed by nobody.
#include "DevicesTestSupport.h"

#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/Recorder.h"
#include "interfaces/CdrDriver.h"

#include <map>

namespace {

class RecorderFamiliesTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        m_bus->AddAdapter("Virtual SCSI", 7);
    }
};

TEST_F(RecorderFamiliesTest, EachRecorderGoesToItsFamilysLibrary) {
    struct Drive {
        BYTE target;
        const char* vendor;
        const char* product;
        const char* library; // empty: nobody claims it
        const char* deviceClass;
    };
    const Drive drives[] = {
        {0, "SONY", "CD-R   CDU924S", "SonyRec.so", "CD-Recorder"},
        {1, "JVC", "XR-W2010", "TeacRec.so", "CD-Recorder"},
        {2, "HP", "C4324/C4325", "PhilipsRec.so", "IMS"},
        {3, "YAMAHA", "CDR400", "StdRec.so", "CD-Recorder"},
        {4, "SONY", "CD-R   CDU930S", "", nullptr}, // a Sony model of no table
        {5, "TEAC", "CD-R56S", "", nullptr},
    };
    for (const Drive& d : drives)
        AddDrive(0, d.target, 0, d.product, d.vendor);
    StartBus();

    CDriverProbe probe;
    ASSERT_TRUE(probe.Run(4055, false, false));
    ASSERT_EQ(probe.m_devices.size(), std::size(drives));
    for (const CProbedDevice& device : probe.m_devices) {
        const Drive& d = drives[device.target];
        SCOPED_TRACE(d.product);
        EXPECT_EQ(std::string(probe.DriverOf(device.best)), d.library);
        EXPECT_EQ(device.level, *d.library ? 1 : 0);
        if (!*d.library)
            continue;
        CRecorder recorder;
        recorder.SetUp(device.name, probe.DriverOf(device.best), device.host, device.target,
                       device.level);
        ASSERT_TRUE(recorder.Connect());
        CAPVALUE text = 0;
        ASSERT_EQ(recorder.GetDriver()->GetCapability(CDRCAP_DEVICECLASS, &text), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(text), d.deviceClass);
        recorder.Disconnect();
    }
}

// The second group of vendor families beside a multimedia recorder of the same maker: each model
// goes to its own library, at level 1.
TEST_F(RecorderFamiliesTest, TheSecondVendorFamiliesGoToTheirLibraries) {
    struct Drive {
        BYTE target;
        const char* vendor;
        const char* product;
        const char* library;
    };
    const Drive drives[] = {
        {0, "PIONEER", "CD-WO DW-S114X", "PioneerRec.so"},
        {1, "YAMAHA", "CDR100", "YamahaRec.so"},
        {2, "YAMAHA", "CDR102", "YamahaRec.so"},
        {3, "YAMAHA", "CDR400", "StdRec.so"},
        {4, "RICOH", "RO-1420C", "RicohRec.so"},
        {5, "PLEXTOR", "CD-R   PX-R24CS", "RicohRec.so"},
        {6, "MITSUMI", "CD-R CR-2201CS", "MitsumiRec.so"},
    };
    for (const Drive& d : drives)
        AddDrive(0, d.target, 0, d.product, d.vendor);
    StartBus();

    CDriverProbe probe;
    ASSERT_TRUE(probe.Run(4055, false, false));
    ASSERT_EQ(probe.m_devices.size(), std::size(drives));
    for (const CProbedDevice& device : probe.m_devices) {
        const Drive& d = drives[device.target];
        SCOPED_TRACE(d.product);
        EXPECT_EQ(std::string(probe.DriverOf(device.best)), d.library);
        EXPECT_EQ(device.level, 1);
        CRecorder recorder;
        recorder.SetUp(device.name, probe.DriverOf(device.best), device.host, device.target,
                       device.level);
        ASSERT_TRUE(recorder.Connect());
        recorder.Disconnect();
    }
}

} // namespace
