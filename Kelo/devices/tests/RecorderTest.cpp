// The drive descriptors over the probe plug-ins: connecting with the name check, libraries that
// serve devices without a SCSI address, names that point outside the program folder, the
// queries of a disconnected descriptor, free blocks, profiles and the start-up choice.
#include "DevicesTestSupport.h"

#include "Kelo/devices/DeviceText.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"

namespace {

class RecorderTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        m_bus->AddAdapter("Virtual SCSI", 7);
        AddDrive(0, 1, 0, "ALPHA WRITER");
        AddDrive(0, 2, 0, "ALPHA FULL");
        AddDrive(0, 3, 0, "BETA WRITER");
    }

    ProbeFolder m_folder;
};

TEST_F(RecorderTest, StoredNameMustMatchTheDriveUpToSurroundingBlanks) {
    StartBus();
    struct Case {
        const char* name;
        bool connects;
    };
    const Case cases[] = {
        {"", true}, // a scan's descriptor before its name is known
        {"KELO     ALPHA WRITER", true},
        {"  KELO     ALPHA WRITER  ", true},
        {"kelo     alpha writer", false},
        {"KELO ALPHA WRITER", false},
    };
    for (const Case& c : cases) {
        CRecorder recorder;
        recorder.SetUp(c.name, "ProbeAlpha.so", 0, 1, 10);
        EXPECT_EQ(recorder.Connect() != nullptr, c.connects) << "'" << c.name << "'";
        EXPECT_EQ(bool(recorder.IsConnected()), c.connects);
        // The library stays loaded after a refused name, until the descriptor disconnects.
        EXPECT_NE(recorder.GetLibrary(), nullptr);
        recorder.Disconnect();
        EXPECT_EQ(recorder.GetLibrary(), nullptr);
    }
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

TEST_F(RecorderTest, DriversComeOnlyFromTheProgramFolder) {
    StartBus();
    const char* refused[] = {"",
                             "Missing.so",
                             "Broken.so",
                             "../ProbeAlpha.so",
                             "/tmp/ProbeAlpha.so",
                             "sub\\ProbeAlpha.so",
                             ".."};
    for (const char* driver : refused) {
        CRecorder recorder;
        recorder.SetUp("", driver, 0, 1, 10);
        EXPECT_EQ(recorder.Connect(), nullptr) << driver;
        EXPECT_EQ(recorder.GetLibrary(), nullptr) << driver;
    }
    // The Win32 name of a library finds it by its stem.
    CRecorder byStem;
    byStem.SetUp("", "PROBEALPHA.DLL", 0, 1, 10);
    EXPECT_NE(byStem.Connect(), nullptr);
}

TEST_F(RecorderTest, DevicesWithoutAddressConnectWithoutTheScsiLayer) {
    // The bus is not started: the SCSI layer does not come up.
    m_previous = aspi::InstallBackend(std::make_shared<aspi::CVirtualBus>());
    CRecorder image;
    image.SetUp("", "ProbeAlpha.so", -1, 0, 7);
    ASSERT_NE(image.Connect(), nullptr);
    EXPECT_EQ(image.GetDeviceName(), "ALPHA IMAGE"); // no vendor: no blank
    image.Disconnect();
    image.SetUp("ALPHA IMAGE", "ProbeAlpha.so", -1, 0, 7);
    EXPECT_EQ(image.GetDisplayName(), " ALPHA IMAGE");

    // A library that offers no such device needs the layer.
    CRecorder beta;
    beta.SetUp("", "ProbeBeta.so", 0, 3, 10);
    EXPECT_EQ(beta.Connect(), nullptr);
    EXPECT_NE(beta.GetLibrary(), nullptr);
    aspi::InstallBackend(m_previous);
}

TEST_F(RecorderTest, QueriesOfAConnectedAndADisconnectedDescriptor) {
    StartBus();
    CRecorder recorder;
    recorder.SetUp("KELO     ALPHA WRITER", "ProbeAlpha.so", 0, 1, 10);
    int out = 77;
    EXPECT_EQ(recorder.GetFreeBlocks(&out), -1);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(recorder.Eject(), -1);
    EXPECT_EQ(recorder.Load(0), -1);
    EXPECT_EQ(recorder.GetCapacity(&out), -1);
    EXPECT_FALSE(recorder.CanDiscAtOnce());
    EXPECT_EQ(recorder.GetMaxWriteSpeed(), 0);
    EXPECT_EQ(recorder.GetProductText(), "Not Available");
    EXPECT_EQ(recorder.GetVendorText(), "");
    EXPECT_EQ(recorder.GetMaxSpeedText(), "Not Available");
    EXPECT_EQ(recorder.CreateDiscInfo(), nullptr);
    EXPECT_EQ(recorder.ReservedSlot(), -1);
    EXPECT_EQ(recorder.GetAddressText(), "0.1");

    ASSERT_NE(recorder.Connect(), nullptr);
    EXPECT_EQ(recorder.GetFreeBlocks(&out), 0);
    EXPECT_EQ(out, 600);
    EXPECT_TRUE(recorder.CanDiscAtOnce());
    EXPECT_FALSE(recorder.CanWrite()); // the double does not know capability 15
    EXPECT_EQ(recorder.GetMaxWriteSpeed(), 1200);
    EXPECT_EQ(recorder.GetLowerWriteSpeed(1200), 900);
    EXPECT_EQ(recorder.GetDeviceName(), "KELO     ALPHA WRITER    ");
    EXPECT_EQ(recorder.GetAdapterText(), "Probe adapter");

    CLocaleFormat locale;
    CString factor = "8.0";
    CString rate = "1200";
    locale.FormatNumber(factor, TRUE);
    locale.FormatNumber(rate, FALSE);
    EXPECT_EQ(recorder.GetMaxSpeedText(), factor + "x (" + rate + " KB/s)");

    // A full disc has no free blocks, never a negative count.
    CRecorder full;
    full.SetUp("", "ProbeAlpha.so", 0, 2, 10);
    ASSERT_NE(full.Connect(), nullptr);
    EXPECT_EQ(full.GetFreeBlocks(&out), 0);
    EXPECT_EQ(out, 0);

    // Eject clears the error list, whatever the driver said.
    new CDebugInfo(__FILE__, __LINE__, "old", 0);
    recorder.Eject();
    EXPECT_EQ(CKeloError::GetLast(), nullptr);
}

TEST_F(RecorderTest, ProfilesAndTheStartUpChoice) {
    StartBus();
    CTestDeviceApp& app = TestDeviceApp();
    CRecorder chosen;
    chosen.SetUp("KELO     BETA WRITER", "ProbeBeta.so", 0, 3, 10);
    chosen.SetSpeed(4);
    SelectRecorder(chosen, TRUE);
    EXPECT_TRUE(app.m_recorder.IsConnected());
    EXPECT_EQ(app.m_statusTexts.back(), "KELO     BETA WRITER");
    EXPECT_EQ(app.GetProfileString("Recorder", "Driver"), "ProbeBeta.so");
    EXPECT_EQ(app.GetProfileInt("Recorder", "Target", 0), 3u);
    EXPECT_EQ(app.GetProfileInt("Recorder", "Speed", 0), 4u);

    // At start-up the stored recorder is connected again.
    app.Reset();
    CheckRecorderAtStartup();
    EXPECT_TRUE(app.m_recorder.IsConnected());
    EXPECT_EQ(app.m_recorder.GetName(), "KELO     BETA WRITER");
    EXPECT_EQ(app.m_recorder.GetSpeed(), 4);

    // A stored recorder that is gone: three drives are claimed, so none is chosen.
    app.Reset();
    app.WriteProfileString("Recorder", "Driver", "Missing.so");
    CheckRecorderAtStartup();
    EXPECT_FALSE(app.m_recorder.IsConnected());
    EXPECT_EQ(app.m_statusTexts.back(), "No recorder selected.");

    // The source drive has its own section, without a speed.
    CCDRomReader source("KELO     ALPHA WRITER", "ProbeAlpha.so", 0, 1, 10);
    EXPECT_EQ(SelectSourceDrive(source, TRUE), 1);
    EXPECT_EQ(app.GetProfileString("SourceDrive", "Name"), "KELO     ALPHA WRITER");
    CCDRomReader gone("KELO     ALPHA WRITER", "Missing.so", 0, 1, 10);
    EXPECT_EQ(SelectSourceDrive(gone, FALSE), 0);
    CCDRomReader loaded;
    loaded.LoadProfile();
    EXPECT_EQ(loaded.GetDriverFile(), "ProbeAlpha.so");
    EXPECT_EQ(loaded.GetTarget(), 1);
}

TEST(FormatBlockCount, FlagsCombineInTheirOrder) {
    CLocaleFormat locale;
    auto msf = [&](long blocks) {
        const Msf time = BlocksToMsf(static_cast<std::uint32_t>(blocks));
        CString text;
        locale.FormatMSF(int(time.minute), int(time.second), int(time.frame), text);
        return text;
    };
    auto mb = [&](long long bytes) {
        CString text;
        text.Format("%04d", int(bytes >> 20));
        locale.FormatNumber(text, FALSE);
        return text + "MB";
    };
    const long blocks = 333000;
    EXPECT_EQ(FormatBlockCount(blocks, 0), "");
    EXPECT_EQ(FormatBlockCount(blocks, kBlocksTime), msf(blocks));
    EXPECT_EQ(FormatBlockCount(blocks, kBlocksLeadIn), msf(blocks + kMsfOffset));
    EXPECT_EQ(FormatBlockCount(blocks, kBlocksMegabytes), mb(blocks * 2048LL));
    EXPECT_EQ(
        FormatBlockCount(blocks, kBlocksRaw | kBlocksTime | kBlocksMegabytes | kBlocksNewLine),
        msf(blocks) + "\n" + mb(blocks * 2352LL));
    EXPECT_EQ(FormatBlockCount(4500, kBlocksTime | kBlocksNewLine), msf(4500) + "\n");
    // A lead-in address (an ATIP's start of lead-in) counts down from 99:59:74, never shows
    // negative parts.
    CString leadIn;
    locale.FormatMSF(97, 29, 0, leadIn);
    EXPECT_EQ(FormatBlockCount(-11475, kBlocksLeadIn), leadIn);
}

} // namespace
