// Fingerprints and the wait for a disc on the emulated recorder, through the standard-command
// driver as the program connects it: discs told apart and recognised again, checksums checked
// against a CRC computed here, and the wait's polls ending on a blank disc, ejecting a wrong
// disc and going on.
#include "DevicesTestSupport.h"

#include "Kelo/devices/CDStamp.h"
#include "Kelo/devices/WaitForCD.h"
#include "emulated/MmcRecorder.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"

#include <fstream>

namespace {

// The CD-ROM EDC written out on its own: the reflected CRC-32 of ECMA-130 (polynomial
// x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1), started at 0, without a final inversion.
DWORD IndependentEdcOf(const std::vector<BYTE>& data, std::size_t size) {
    DWORD crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

class CRecordingTimer : public CWaitTimer {
public:
    bool Start() override {
        m_events += "start ";
        return true;
    }
    void Stop() override { m_events += "stop "; }
    std::string m_events;
};

class EmulatedDiscTest : public VirtualBusTest {
protected:
    void SetUp() override {
        VirtualBusTest::SetUp();
        m_bus->AddAdapter("Virtual SCSI", 7);
        m_recorder = m_bus->Attach(0, 1, 0, std::make_unique<aspi::CMmcRecorder>());
        m_recorder->SetIdentity("YAMAHA", "CDR400", "1.0");
        m_recorder->SetRealTime(false);
        StartBus();
        m_descriptor.SetUp("YAMAHA   CDR400", "StdRec.so", 0, 1, 1);
        ASSERT_NE(m_descriptor.Connect(), nullptr) << "StdRec does not take the recorder";
    }
    void TearDown() override {
        m_descriptor.Disconnect();
        VirtualBusTest::TearDown();
    }

    // A pressed disc of patterned data in sessions starting at the given blocks.
    std::unique_ptr<aspi::CCdDisc> Disc(int blocks, BYTE salt, std::vector<int> sessions = {0}) {
        std::vector<BYTE>& data = m_data[salt];
        data.resize(std::size_t(blocks) * 2048);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = BYTE(i * 7 + (i >> 11) + salt);
        std::string path = (m_dir / ("disc" + std::to_string(salt) + ".img")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        std::string error;
        auto disc = aspi::CCdDisc::FromIsoImage(path, sessions, &error);
        EXPECT_TRUE(disc) << error;
        return disc;
    }

    void Insert(std::unique_ptr<aspi::CCdDisc> disc) {
        m_recorder->RemoveDisc();
        m_recorder->InsertDisc(std::move(disc), /*announce=*/true);
    }

    int CountCommands(BYTE opcode) const {
        int n = 0;
        for (const aspi::CBusLogEntry& entry : m_bus->Log())
            n += !entry.cdb.empty() && entry.cdb[0] == opcode;
        return n;
    }

    aspi::CMmcRecorder* m_recorder = nullptr;
    CRecorder m_descriptor;
    kelotest::TempDir m_dir;
    std::map<BYTE, std::vector<BYTE>> m_data;
};

TEST_F(EmulatedDiscTest, StampsTellDiscsApartAndRecogniseThemAgain) {
    CDRDriver* driver = m_descriptor.GetDriver();
    Insert(Disc(600, 1));
    driver->TestUnitReady(); // takes the unit attention of the change
    CCDStamp first(driver);
    ASSERT_EQ(first.GetTrackCount(), 1u);
    EXPECT_EQ(first.GetSessionCount(), 1u);
    EXPECT_EQ(first.GetTrack(0).checksum, IndependentEdcOf(m_data[1], 65536));

    Insert(Disc(600, 2)); // the same layout, other data
    driver->TestUnitReady();
    CCDStamp second(driver);
    EXPECT_EQ(second.GetTrack(0).checksum, IndependentEdcOf(m_data[2], 65536));
    EXPECT_FALSE(first.IsEqual(second));
    EXPECT_FALSE(first.IsPrefixOf(second));

    // Each disc is recognised again, also from its stored form.
    std::vector<BYTE> stored(first.GetSize());
    BYTE* out = stored.data();
    ASSERT_TRUE(first.Write(out));
    Insert(Disc(600, 1));
    driver->TestUnitReady();
    CCDStamp again(driver);
    const BYTE* in = stored.data();
    CCDStamp reloaded(in, stored.size());
    EXPECT_TRUE(again.IsEqual(first));
    EXPECT_TRUE(reloaded.IsEqual(again));
    EXPECT_FALSE(reloaded.IsEqual(second));

    // The same disc after a second session: the stored stamp is a prefix of it.
    Insert(Disc(1000, 1, {0, 600}));
    driver->TestUnitReady();
    CKeloError::ClearErrors(); // the unit attention of the change, reported to this test
    CCDStamp grown(driver);
    EXPECT_EQ(grown.GetSessionCount(), 2u);
    EXPECT_EQ(grown.GetTrack(1).sessionNumber, 2u);
    EXPECT_TRUE(reloaded.IsPrefixOf(grown));
    EXPECT_EQ(CKeloError::GetLast(), nullptr) << "a stamp leaves no records";
}

TEST_F(EmulatedDiscTest, TheWaitEndsWhenABlankDiscIsInserted) {
    m_recorder->RemoveDisc();
    new CDebugInfo(__FILE__, __LINE__, "before the wait", 0);
    CKeloError* before = CKeloError::GetLast();
    CWaitForCDPoller poller(nullptr, nullptr); // the current recorder
    TestDeviceApp().m_recorder.SetUp("YAMAHA   CDR400", "StdRec.so", 0, 1, 1);
    ASSERT_NE(TestDeviceApp().m_recorder.Connect(), nullptr);
    CRecordingTimer timer;
    poller.Open();
    EXPECT_FALSE(poller.Poll(timer));
    EXPECT_FALSE(poller.Poll(timer));
    EXPECT_EQ(CKeloError::GetLast(), before);
    m_recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR), /*announce=*/true);
    // The drive reports the change once, then the disc.
    bool ready = poller.Poll(timer) || poller.Poll(timer);
    EXPECT_TRUE(ready);
    poller.Close();
    EXPECT_EQ(CKeloError::GetLast(), before);
    EXPECT_EQ(timer.m_events, ""); // without a stamp the timer just runs
}

TEST_F(EmulatedDiscTest, AWrongDiscIsEjectedAndTheWaitGoesOn) {
    CDRDriver* driver = m_descriptor.GetDriver();
    Insert(Disc(600, 1));
    driver->TestUnitReady();
    CCDStamp expected(driver);

    Insert(Disc(600, 2));
    CKeloError* mark = CKeloError::GetLast();
    CWaitForCDPoller poller(driver, &expected);
    CRecordingTimer timer;
    poller.Open();
    int ejects = CountCommands(0x1B);
    bool done = poller.Poll(timer) || poller.Poll(timer);
    EXPECT_FALSE(done);
    EXPECT_EQ(timer.m_events, "stop start ");
    EXPECT_EQ(CountCommands(0x1B), ejects + 1) << "the wrong disc is ejected";
    auto log = m_bus->Log();
    auto unlock = std::find_if(log.rbegin(), log.rend(), [](const aspi::CBusLogEntry& e) {
        return !e.cdb.empty() && e.cdb[0] == 0x1E;
    });
    ASSERT_NE(unlock, log.rend());
    EXPECT_EQ(unlock->cdb[4] & 1, 0) << "and unlocked first";
    EXPECT_FALSE(poller.Poll(timer)); // the tray is open: still waiting

    // The right disc, grown by a session, ends the wait.
    Insert(Disc(1000, 1, {0, 600}));
    done = poller.Poll(timer) || poller.Poll(timer);
    EXPECT_TRUE(done);
    poller.Close();
    EXPECT_EQ(CKeloError::GetLast(), mark);
}

} // namespace
