// Behaviour that belongs to one model family of StdRec: the SONY's audio reads, the ATAPI
// RICOH's TOC of an empty disc, the packet classes' block length from the write parameters page and
// their wait for a blank, and the PHILIPS's check of an XA disc whose tracks are all Mode 1.
#include "formats/mmc/Sense.h"
#include "kelocdr/CdrTimeouts.h"
#include "platform/win32/Clock.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

using namespace cdrtest;

namespace {

class ModelTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
    }
    void TearDown() override {
        SetClockForTesting({});
        SetSleepForTesting({});
        m_driver.reset();
        RecorderBusTest::TearDown();
    }
    aspi::CMmcRecorder* Connect(const char* vendor, const char* product,
                                std::unique_ptr<aspi::CCdDisc> disc = nullptr) {
        aspi::CMmcRecorder* recorder = AddRecorder(1, vendor, product, "1.0", std::move(disc));
        m_driver = m_stdRec.ConnectOwned(0, 1);
        EXPECT_TRUE(m_driver);
        return recorder;
    }
    CStdRecLibrary m_stdRec;
    CStdRecLibrary::Driver m_driver;
};

TEST_F(ModelTest, SonyReadsAudioWithoutChangingTheDrive) {
    Connect("SONY", "CD-R   CDU928E");
    m_bus->ClearLog();
    EXPECT_EQ(m_driver->SetReadMode(TRM_AUDIO_NOPRE, 3), 0);
    EXPECT_TRUE(Commands(0x55).empty()); // no block size
    EXPECT_TRUE(Commands(0xBB).empty()); // no speed
    CAPVALUE swap = 0;
    EXPECT_EQ(m_driver->GetCapability(CDRCAP_AUDIOSWAP, &swap), 0);
    EXPECT_EQ(swap, 1);
}

TEST_F(ModelTest, PacketDrivesTakeTheBlockLengthFromThePage) {
    Connect("YAMAHA", "CDR401");
    // The page reports data block type 8 (Mode 1): that is 2048 bytes, kept by SetReadMode.
    EXPECT_EQ(m_driver->SetReadMode(TRM_AUDIO_NOPRE, 1), 0);
    int saved = 0;
    EXPECT_EQ(m_driver->RestoreReadMode(TRM_AUDIO_NOPRE, &saved, 1), 0);
    EXPECT_EQ(saved, 2048);
}

TEST_F(ModelTest, TheAtapiRicohAsksNoTocOfAnEmptyDisc) {
    Connect("RICOH", "MP6200A");
    CKeloError::ClearErrors();
    m_bus->ClearLog();
    std::unique_ptr<CTrackInfo> tracks(m_driver->CreateTrackInfo(0));
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->TrackCount(), 0);
    EXPECT_TRUE(Commands(0x43).empty());
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << ErrorList();
}

TEST_F(ModelTest, AnXaDiscOfMode1TracksIsTakenAsPlain) {
    kelotest::TempDir dir;
    std::vector<BYTE> image(100 * 2048, 0x33);
    kelotest::WriteFileBytes(dir / "a.iso", image.data(), image.size());
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage((dir / "a.iso").string(), {0}, &error);
    ASSERT_TRUE(disc) << error;
    for (aspi::CCdSession& session : disc->Sessions())
        session.format = 0x20; // said to be XA
    Connect("PHILIPS", "CDD3610 CD-R/RW", std::move(disc));
    std::unique_ptr<CDiscInfo> info(m_driver->CreateDiscInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->SessionFormat(), 0x00);
    EXPECT_EQ(info->DiscType(), kDiscTypeData);
}

// A rewritable disc is blanked; a write-once disc refuses, and says so.
TEST_F(ModelTest, ARewritableDiscIsBlanked) {
    kelotest::TempDir dir;
    std::vector<BYTE> image(40 * 2048, 0x44);
    kelotest::WriteFileBytes(dir / "a.iso", image.data(), image.size());
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage((dir / "a.iso").string(), {0}, &error);
    ASSERT_TRUE(disc) << error;
    aspi::CMmcRecorder* recorder = Connect("YAMAHA", "CRW4001", std::move(disc));
    CAPVALUE erase = 0;
    EXPECT_EQ(m_driver->GetCapability(CDRCAP_ERASE, &erase), 0);
    EXPECT_EQ(erase, 19);
    // The pressed disc of the image cannot be blanked.
    EXPECT_LT(m_driver->Blank(1, 0), 0);
    recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdRw));
    recorder->Disc()->Tracks().push_back(aspi::CCdTrack{});
    recorder->Disc()->SetFinalized(true);
    EXPECT_EQ(m_driver->Blank(1, 0), 0) << ErrorList();
    EXPECT_TRUE(recorder->Disc()->IsBlank());
    int lba = -1;
    EXPECT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &lba), 0);
    EXPECT_EQ(lba, 0);
}

// After the blank has been started, the recorder answers READ DISC INFORMATION with a sense.
// While that says the blank is still running the driver waits; any other answer (the blank
// failed, the disc went) ends the wait at once with that failure on the error list, and the
// longest wait is the time a full blank may take, on the test clock.
TEST_F(ModelTest, TheWaitForABlankEndsWithTheRecordersAnswer) {
    struct Case {
        const char* what;
        mmc::CSenseTriple sense;
        int count; // answers with the sense; -1 every one
        bool succeeds;
        bool prompt; // over within a few polls
    };
    const Case cases[] = {
        {"still blanking, then done", mmc::kNotReadyOperationInProgress, 3, true, true},
        {"becoming ready, then done", mmc::kNotReadyBecomingReady, 2, true, true},
        {"erase failure", {0x03, 0x51, 0x00}, -1, false, true},
        {"disc removed", mmc::kNotReadyMediumAbsent, -1, false, true},
        {"hardware failure", mmc::kHardwareInternalTargetFailure, -1, false, true},
        {"blanking without end", mmc::kNotReadyOperationInProgress, -1, false, false},
    };
    DWORD now = 1000;
    SetClockForTesting([&] { return now += 5; });
    SetSleepForTesting([&](DWORD ms) { now += ms; });
    aspi::CMmcRecorder* recorder = Connect("YAMAHA", "CRW4001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_bus->ClearFaults();
        recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdRw));
        recorder->Disc()->Tracks().push_back(aspi::CCdTrack{});
        recorder->Disc()->SetFinalized(true);
        aspi::CBusFault fault;
        fault.sense = c.sense;
        fault.opcode = 0x51; // READ DISC INFORMATION
        fault.after = 0xA1;  // BLANK
        fault.count = c.count;
        Fault(1, fault);
        CKeloError::ClearErrors();
        m_bus->ClearLog();
        DWORD start = now;
        int result = m_driver->Blank(1, 0);
        DWORD waited = now - start;
        if (c.succeeds) {
            EXPECT_EQ(result, 0) << ErrorList();
            EXPECT_TRUE(recorder->Disc()->IsBlank());
        } else {
            EXPECT_LT(result, 0);
            EXPECT_GT(CKeloError::GetErrorCount(), 0u) << "a failed blank leaves no record";
        }
        if (c.prompt)
            EXPECT_LE(Commands(0x51).size(), 4u) << "waited " << waited << " ms";
        else
            EXPECT_GE(waited, DWORD(kTimeoutBlankMs));
        EXPECT_LT(waited, DWORD(kTimeoutBlankMs) + 60000);
    }
}

} // namespace
