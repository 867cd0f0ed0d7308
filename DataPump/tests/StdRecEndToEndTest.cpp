// The whole writing chain below the generator: an ISO image made by an outside tool goes through
// the transfer engine's ISO track into the StdRec driver and onto the emulated recorder's disc,
// and is read back and judged by the outside tool.
#include "DataPump/TransferError.h"
#include "interfaces/Transfer.h"
#include "platform/win32/Clock.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"
#include "testing/TransferDoubles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

using namespace cdrtest;

namespace {

class StdRecEndToEndTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
        m_recorder = AddRecorder(1, "YAMAHA", "CDR400");
        m_recorder->SetRealTime(false);
        m_driver = m_stdRec.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
        m_transfer = OpenTransfer(m_driver.get(), kTransferInterfaceVersion);
        ASSERT_NE(m_transfer, nullptr);
    }
    void TearDown() override {
        CloseTransfer(m_transfer);
        m_driver.reset();
        RecorderBusTest::TearDown();
    }

    CStdRecLibrary m_stdRec;
    aspi::CMmcRecorder* m_recorder = nullptr;
    CStdRecLibrary::Driver m_driver;
    CTransfer* m_transfer = nullptr;
    kelotest::TempDir m_dir;
};

} // namespace

TEST_F(StdRecEndToEndTest, IsoTrackWrittenThroughTheTransferReadsBackAsTheImage) {
    KELO_REQUIRE_TOOL("xorriso");
    std::filesystem::create_directories(m_dir / "tree" / "docs");
    pumptest::Bytes payload = pumptest::Pattern(700000, 5);
    kelotest::WriteFileBytes(m_dir / "tree" / "payload.bin", payload.data(), payload.size());
    kelotest::WriteFileText(m_dir / "tree" / "docs" / "readme.txt", "through the transfer\n");
    std::string iso = (m_dir / "source.iso").string();
    kelotest::ToolResult made =
        kelotest::RunTool("xorriso -as mkisofs -quiet -V KELOPUMP -o " + kelotest::Quote(iso) +
                          " " + kelotest::Quote((m_dir / "tree").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<BYTE> image = kelotest::ReadFileBytes(iso);
    ASSERT_EQ(image.size() % 2048, 0u);
    const int blocks = int(image.size() / 2048);

    int lba = -1;
    ASSERT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &lba), 0);
    m_transfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(lba));
    m_transfer->SetOption(TRFOPT_FINALIZE, 1);
    pumptest::RecordingProgress progress;
    pumptest::DiskFileItem file(iso, 0);
    ASSERT_EQ(m_transfer->StartDisk(&progress), 0);
    ASSERT_EQ(m_transfer->IsoStartTrack(static_cast<unsigned long>(lba), image.size(), 0x00, 0), 0)
        << ErrorList();
    ASSERT_EQ(m_transfer->IsoWriteFile(&file, 1, image.size(), &progress, 0, 0), 0) << ErrorList();
    ASSERT_EQ(m_transfer->IsoEndTrack(0, &progress), 0) << ErrorList();
    ASSERT_EQ(m_transfer->EndDisk(&progress), 0);
    EXPECT_EQ(CKeloError::GetFirst(), nullptr) << ErrorList();

    const aspi::CCdDisc* disc = m_recorder->Disc();
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_EQ(disc->Tracks()[0].length, blocks);
    EXPECT_TRUE(disc->Finalized());

    std::vector<BYTE> back(image.size());
    for (int at = 0; at < blocks; at += 16) {
        int count = std::min(16, blocks - at);
        ASSERT_EQ(m_driver->ReadSectors(back.data() + size_t(at) * 2048, at, count, 2048, 1, 0), 0);
    }
    EXPECT_TRUE(back == image);
    std::string readBack = (m_dir / "back.iso").string();
    kelotest::WriteFileBytes(readBack, back.data(), back.size());
    kelotest::ToolResult listed = kelotest::RunTool("xorriso -indev " + kelotest::Quote(readBack) +
                                                    " -pvd_info -find / -type f 2>&1");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("KELOPUMP"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/payload.bin"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("/docs/readme.txt"), std::string::npos) << listed.output;
}

namespace {

// A fault on one step of a track-at-once write: which command, which answer, and the how many'th
// command of that kind it hits (CLOSE TRACK and CLOSE SESSION share an opcode).
struct ChainFault {
    const char* name;
    BYTE opcode;
    int skip;
    aspi::CBusFault::Kind kind;
    aspi::CSenseTriple sense;
    bool trackFails; // the fault is in the track, not in the closing of the session
};

constexpr aspi::CSenseTriple kWriteError{0x03, 0x0C, 0x00};
constexpr aspi::CSenseTriple kNotReady{0x02, 0x04, 0x00};
constexpr auto kSense = aspi::CBusFault::Kind::Sense;
constexpr auto kHang = aspi::CBusFault::Kind::Timeout;

const ChainFault kChainFaults[] = {
    {"WriteMediumError", 0x2A, 0, kSense, kWriteError, true},
    {"WriteNotReady", 0x2A, 0, kSense, kNotReady, true},
    {"WriteHangs", 0x2A, 0, kHang, {}, true},
    {"SyncMediumError", 0x35, 0, kSense, kWriteError, true},
    {"SyncNotReady", 0x35, 0, kSense, kNotReady, true},
    {"SyncHangs", 0x35, 0, kHang, {}, true},
    {"CloseTrackMediumError", 0x5B, 0, kSense, kWriteError, true},
    {"CloseTrackNotReady", 0x5B, 0, kSense, kNotReady, true},
    {"CloseTrackHangs", 0x5B, 0, kHang, {}, true},
    {"CloseSessionMediumError", 0x5B, 1, kSense, kWriteError, false},
    {"CloseSessionNotReady", 0x5B, 1, kSense, kNotReady, false},
    {"CloseSessionHangs", 0x5B, 1, kHang, {}, false},
};

void PrintTo(const ChainFault& c, std::ostream* os) {
    *os << c.name;
}

class FailedWriteTest : public StdRecEndToEndTest,
                        public ::testing::WithParamInterface<ChainFault> {
protected:
    void SetUp() override {
        // Time-outs of minutes pass in a few polls: every reading of the clock is a second on.
        auto now = std::make_shared<DWORD>(1000);
        SetClockForTesting([now] { return *now += 1000; });
        StdRecEndToEndTest::SetUp();
    }
    void TearDown() override {
        StdRecEndToEndTest::TearDown();
        SetClockForTesting({});
    }
    // Puts the row's fault on the bus; a write fault hits the write that holds block 200.
    void PutFault(const ChainFault& c) {
        aspi::CBusFault fault;
        fault.kind = c.kind;
        fault.sense = c.sense;
        fault.opcode = c.opcode;
        fault.skip = c.skip;
        if (c.opcode == 0x2A)
            fault.lba = 200;
        Fault(1, fault);
    }
};

// The disc after a failed run: open, nothing closed. A failed track leaves no CLOSE SESSION
// behind it and a record that the disc was left open.
void ExpectLeftOpen(const ChainFault& c, const aspi::CCdDisc& disc,
                    const std::vector<aspi::CBusLogEntry>& closes) {
    EXPECT_FALSE(disc.Finalized()) << c.name;
    EXPECT_NE(disc.Status(), 2) << c.name;
    for (const aspi::CCdSession& session : disc.Sessions())
        EXPECT_FALSE(session.closed) << c.name;
    if (!c.trackFails)
        return;
    for (const aspi::CBusLogEntry& close : closes)
        EXPECT_NE(close.cdb[2] & 0x07, 2) << c.name << ": a session closed after a failed track";
    std::vector<int> codes = pumptest::ErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), TRF_DISC_LEFT_OPEN), codes.end())
        << c.name << "\n"
        << ErrorList();
}

} // namespace

// A run whose track fails in any step, by a medium error, a drive that is not ready or a
// command that never finishes, ends in failure and leaves the disc open: nothing closes the
// session or finalizes the disc after it, and the list says the disc was left open.
TEST_P(FailedWriteTest, TheFailureIsReportedAndTheDiscLeftOpen) {
    const ChainFault& c = GetParam();
    PutFault(c);

    const int blocks = 400;
    pumptest::Bytes image = pumptest::Pattern(size_t(blocks) * 2048, 9);
    int lba = -1;
    ASSERT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &lba), 0);
    m_transfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(lba));
    m_transfer->SetOption(TRFOPT_FINALIZE, 1);
    pumptest::RecordingProgress progress;
    ASSERT_EQ(m_transfer->StartDisk(&progress), 0);
    ASSERT_EQ(m_transfer->IsoStartTrack(static_cast<unsigned long>(lba), image.size(), 0x00, 0), 0)
        << ErrorList();
    int result = m_transfer->IsoWrite(image.data(), image.size(), &progress, 0, 0);
    int ended = m_transfer->IsoEndTrack(result, &progress);
    m_transfer->EndDisk(&progress);

    EXPECT_TRUE(result != 0 || ended != 0) << c.name << "\n" << ErrorList();
    ExpectLeftOpen(c, *m_recorder->Disc(), Commands(0x5B));
    if (!c.trackFails) {
        std::vector<int> codes = pumptest::ErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), TRF_FIXATION), codes.end())
            << c.name << "\n"
            << ErrorList();
    }
}

// The same faults under a track from a source (an audio track, as the audio, image, mixed-mode
// and copy generators write theirs), ended as those generators end it: the session is ended
// after the failed track too, and must not be closed over it.
TEST_P(FailedWriteTest, ATrackFromItsSourceLeavesTheDiscOpenToo) {
    const ChainFault& c = GetParam();
    PutFault(c);

    pumptest::FakeTrack track(
        pumptest::MakeTrackInfo(TRM_AUDIO_NOPRE, TRM_AUDIO_NOPRE, 0, {150, 400}),
        pumptest::Pattern(400 * 2352, 9));
    m_transfer->SetOption(TRFOPT_FINALIZE, 1);
    pumptest::RecordingProgress progress;
    ASSERT_EQ(m_transfer->StartDisk(&progress), 0);
    ASSERT_EQ(m_transfer->StartSessionTAO(&progress, 0, 0, 0), 0) << ErrorList();
    int result = m_transfer->WriteTrack(&progress, &track);
    int ended = m_transfer->EndSession(&progress);
    m_transfer->EndDisk(&progress);

    EXPECT_TRUE(result != 0 || ended != 0) << c.name << "\n" << ErrorList();
    EXPECT_EQ(track.closes, 1);
    ExpectLeftOpen(c, *m_recorder->Disc(), Commands(0x5B));
    if (c.trackFails)
        EXPECT_EQ(ended, 0) << c.name << ": the session is left open, not failed again";
    else
        EXPECT_EQ(ended, TRF_FIXATION) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest, ::testing::ValuesIn(kChainFaults),
                         [](const auto& info) { return std::string(info.param.name); });
