// Track-at-once writing through the StdRec library to the emulated recorder: an ISO image made by
// an outside tool is written as a data track and read back byte for byte, the transfer engine's
// buffers reach the drive joined into whole writes, the command queue keeps commands in flight,
// and a simulation writes nothing.
#include "platform/win32/Clock.h"
#include "scsi/Buffer.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

using namespace cdrtest;

namespace {

struct Model {
    const char* vendor;
    const char* product;
};

// Writes data (whole 2048-byte blocks) as one data track in chunks of chunkBytes.
int WriteDataTrack(CDRDriver* driver, const std::vector<BYTE>& data, unsigned chunkBytes,
                   int* startResult = nullptr) {
    TRACKINFO info;
    InitTrackInfo(&info);
    info.trackNumber = 1;
    info.control = 4;
    info.sourceMode = info.writeMode = TRM_DATA_MODE1;
    info.indexCount = 1;
    info.indexLength[0] = 150;
    info.indexLength[1] = int(data.size() / 2048);
    int result = driver->StartTrack(sizeof(info), &info);
    if (startResult)
        *startResult = result;
    if (result != 0)
        return result;
    if (info.blockSize != 2048)
        return -9999;
    for (size_t at = 0; at < data.size(); at += chunkBytes) {
        unsigned bytes = unsigned(std::min<size_t>(chunkBytes, data.size() - at));
        CBuffer* buffer = driver->AllocBuffer(bytes);
        if (!buffer)
            return -9998;
        memcpy(driver->LockBuffer(buffer), data.data() + at, bytes);
        driver->UnlockBuffer(buffer);
        result = driver->WriteTrack(buffer, bytes, bytes / 2048);
        if (result != 0)
            return result;
    }
    return driver->EndTrack();
}

// Writes pcm as one audio track after a pause of that many blocks, with the flags and ISRC of
// its description.
int WriteAudioTrack(CDRDriver* driver, int number, const std::vector<BYTE>& pcm, int pause,
                    WORD flags = 0, const char* isrc = nullptr) {
    TRACKINFO info;
    InitTrackInfo(&info);
    info.trackNumber = BYTE(number);
    info.flags = flags;
    if (isrc)
        memcpy(info.isrc, isrc, sizeof info.isrc);
    info.sourceMode = info.writeMode = TRM_AUDIO_NOPRE;
    info.indexCount = 1;
    info.indexLength[0] = pause;
    info.indexLength[1] = int(pcm.size() / 2352);
    int result = driver->StartTrack(sizeof(info), &info);
    if (result != 0)
        return result;
    CBuffer* buffer = driver->AllocBuffer(unsigned(pcm.size()));
    if (!buffer)
        return -9998;
    memcpy(driver->LockBuffer(buffer), pcm.data(), pcm.size());
    driver->UnlockBuffer(buffer);
    result = driver->WriteTrack(buffer, unsigned(pcm.size()), unsigned(pcm.size() / 2352));
    return result != 0 ? result : driver->EndTrack();
}

std::vector<BYTE> Pattern(size_t bytes, unsigned seed) {
    std::vector<BYTE> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = BYTE((i * 2654435761u + seed) >> 13);
    return data;
}

class TrackAtOnceTest : public RecorderBusTest, public ::testing::WithParamInterface<Model> {
protected:
    // The packet-style classes write with WRITE(12).
    BYTE WriteOpcode() const {
        std::string product = GetParam().product;
        return product == "CDR400" || product.rfind("CDD3610", 0) == 0 ? 0x2A : 0xAA;
    }
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
        m_recorder = AddRecorder(1, GetParam().vendor, GetParam().product);
        m_recorder->SetRealTime(false);
        m_driver = m_stdRec.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
    }
    void TearDown() override {
        m_driver.reset();
        RecorderBusTest::TearDown();
    }
    CStdRecLibrary m_stdRec;
    aspi::CMmcRecorder* m_recorder = nullptr;
    CStdRecLibrary::Driver m_driver;
    kelotest::TempDir m_dir;
};

TEST_P(TrackAtOnceTest, AnIsoImageReadsBackAsWritten) {
    KELO_REQUIRE_TOOL("xorriso");
    std::filesystem::create_directories(m_dir / "tree" / "docs");
    std::vector<BYTE> payload = Pattern(700000, 7);
    kelotest::WriteFileBytes(m_dir / "tree" / "data.bin", payload.data(), payload.size());
    kelotest::WriteFileText(m_dir / "tree" / "docs" / "readme.txt", "written track-at-once\n");
    std::string iso = (m_dir / "source.iso").string();
    kelotest::ToolResult made =
        kelotest::RunTool("xorriso -as mkisofs -quiet -V KELOTAO -o " + kelotest::Quote(iso) + " " +
                          kelotest::Quote((m_dir / "tree").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<BYTE> image = kelotest::ReadFileBytes(iso);
    ASSERT_EQ(image.size() % 2048, 0u);
    const int blocks = int(image.size() / 2048);

    int lba = -1;
    EXPECT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &lba), 0);
    EXPECT_EQ(lba, 0);
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    ASSERT_EQ(WriteDataTrack(m_driver.get(), image, 61440 / 3), 0);
    FIXINFO fix = {sizeof(FIXINFO), 2, 0};
    ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0);
    ASSERT_EQ(m_driver->EndDisc(), 0);

    const aspi::CCdDisc* disc = m_recorder->Disc();
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_EQ(disc->Tracks()[0].start, 0);
    EXPECT_EQ(disc->Tracks()[0].length, blocks);
    EXPECT_TRUE(disc->Finalized());

    // Back through the driver, as the copy engine reads.
    std::vector<BYTE> back(image.size());
    for (int at = 0; at < blocks; at += 16) {
        int count = std::min(16, blocks - at);
        ASSERT_EQ(m_driver->ReadSectors(back.data() + size_t(at) * 2048, at, count, 2048, 1, 0), 0);
    }
    EXPECT_TRUE(back == image);
    std::string readBack = (m_dir / "readback.iso").string();
    kelotest::WriteFileBytes(readBack, back.data(), back.size());
    kelotest::ToolResult listing =
        kelotest::RunTool("xorriso -indev " + kelotest::Quote(readBack) + " -find / -type f 2>&1");
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("/docs/readme.txt"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("/data.bin"), std::string::npos) << listing.output;

    // The disc describes itself through the information objects.
    std::unique_ptr<CTrackInfo> tracks(m_driver->CreateTrackInfo(1));
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->TrackCount(), 1);
    EXPECT_EQ(tracks->Start(0), 0);
    // Models that take the length from the TOC count the two run-out blocks of the track.
    EXPECT_TRUE(tracks->Length(0) == blocks || tracks->Length(0) == blocks + 2)
        << tracks->Length(0);
    EXPECT_EQ(tracks->TrackMode(0), TRM_DATA_MODE1);
    EXPECT_EQ(tracks->IsData(0), 1);
}

TEST_P(TrackAtOnceTest, TwoTracksFollowEachOtherWithTheirPregap) {
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    std::vector<BYTE> first = Pattern(40 * 2048, 1);
    std::vector<BYTE> second = Pattern(25 * 2048, 2);
    ASSERT_EQ(WriteDataTrack(m_driver.get(), first, 20480), 0);
    ASSERT_EQ(WriteDataTrack(m_driver.get(), second, 8192), 0);
    FIXINFO fix = {sizeof(FIXINFO), 2, 1}; // another session may follow
    ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0);

    const auto& tracks = m_recorder->Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].start, 40 + 2 + 150); // run-out and pregap after the first track
    EXPECT_FALSE(m_recorder->Disc()->Finalized());
    std::vector<BYTE> back(second.size());
    ASSERT_EQ(m_driver->ReadSectors(back.data(), tracks[1].start, 25, 2048, 0, 0), 0);
    EXPECT_TRUE(back == second);
    int next = 0;
    EXPECT_EQ(m_driver->FirstWriteableAddress(TRM_DATA_MODE1, &next), 0);
    EXPECT_EQ(next, m_recorder->Disc()->NextSessionStart());
}

TEST_P(TrackAtOnceTest, ThreeBuffersReachTheDriveAsOneWrite) {
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    m_bus->ClearLog();
    ASSERT_EQ(WriteDataTrack(m_driver.get(), Pattern(61440, 3), 20480), 0) << ErrorList();
    std::vector<aspi::CBusLogEntry> writes = Commands(WriteOpcode());
    // Most models open the track with an empty WRITE; then one WRITE of 30 blocks.
    ASSERT_FALSE(writes.empty());
    if (writes.front().length == 0)
        writes.erase(writes.begin());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].length, 61440u);
    EXPECT_EQ(writes[0].aspiStatus, SS_COMP);
}

TEST_P(TrackAtOnceTest, TheQueueKeepsCommandsInFlight) {
    // The first writes finish only when the driver sends its next command: a driver that waited
    // for each write before queueing the next would never get past the first.
    aspi::CBusFault held;
    held.kind = aspi::CBusFault::Kind::HoldUntilNext;
    held.opcode = WriteOpcode();
    held.count = 8;
    Fault(1, held);

    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    std::vector<BYTE> data = Pattern(1024 * 1024, 4);
    ASSERT_EQ(WriteDataTrack(m_driver.get(), data, 20480), 0);
    EXPECT_GE(m_bus->MostInFlight(), 2u);
    EXPECT_EQ(m_bus->PendingCount(), 0u);
    std::vector<BYTE> back(data.size());
    ASSERT_EQ(m_driver->ReadSectors(back.data(), 0, int(data.size() / 2048), 2048, 0, 0), 0);
    EXPECT_TRUE(back == data);
}

// In real time the drive burns on by its own clock while the host prepares the next data; the
// driver keeps enough written ahead that the drive's buffer never runs dry. Host time passes
// at every wait the driver makes and for every chunk the host hands in.
TEST_P(TrackAtOnceTest, InRealTimeTheDriverKeepsTheBufferFromRunningDry) {
    // The host's tick counter and its Sleep run on the drive's clock as well.
    aspi::CTestDriveClock clock;
    SetClockForTesting([&] {
        return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now()).count());
    });
    SetSleepForTesting([&](DWORD ms) { clock.Advance(std::chrono::milliseconds(ms)); });
    struct Restore {
        ~Restore() {
            SetClockForTesting({});
            SetSleepForTesting({});
        }
    } restore;
    m_recorder->SetClock(&clock);
    m_recorder->SetRealTime(true);
    m_recorder->SetBufferBytes(512 * 2352);
    CProgressProbe progress;
    progress.onPump = [&] { clock.Advance(std::chrono::microseconds(500)); };
    ASSERT_EQ(m_driver->SetCapability(CDRCAP_PROGRESS, reinterpret_cast<CAPVALUE>(&progress)), 0);

    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    std::vector<BYTE> data = Pattern(4096 * 2048, 8);
    TRACKINFO info;
    InitTrackInfo(&info);
    info.trackNumber = 1;
    info.control = 4;
    info.sourceMode = info.writeMode = TRM_DATA_MODE1;
    info.indexCount = 1;
    info.indexLength[0] = 150;
    info.indexLength[1] = int(data.size() / 2048);
    ASSERT_EQ(m_driver->StartTrack(sizeof(info), &info), 0);
    const unsigned chunk = 32 * 2048;
    for (size_t at = 0; at < data.size(); at += chunk) {
        // Making 32 blocks takes the host a millisecond; the drive burns them in several.
        clock.Advance(std::chrono::milliseconds(1));
        CBuffer* buffer = m_driver->AllocBuffer(chunk);
        ASSERT_NE(buffer, nullptr);
        memcpy(m_driver->LockBuffer(buffer), data.data() + at, chunk);
        m_driver->UnlockBuffer(buffer);
        ASSERT_EQ(m_driver->WriteTrack(buffer, chunk, chunk / 2048), 0) << at / 2048;
    }
    ASSERT_EQ(m_driver->EndTrack(), 0);
    EXPECT_EQ(m_recorder->Underruns(), 0);
    EXPECT_EQ(m_recorder->PeakFill(), 512) << "the driver filled the drive's buffer";
    m_recorder->SetRealTime(false);
    m_recorder->SetClock(nullptr);
}

// A simulation runs every step of a write, but the disc stays blank and nothing is closed.
TEST_P(TrackAtOnceTest, ASimulationWritesNothing) {
    ASSERT_EQ(m_driver->SetCapability(CDRCAP_TESTWRITE, 1), 0);
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    m_bus->ClearLog();
    ASSERT_EQ(WriteDataTrack(m_driver.get(), Pattern(100 * 2048, 5), 20480), 0);
    FIXINFO fix = {sizeof(FIXINFO), 2, 0};
    ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0);
    EXPECT_FALSE(Commands(WriteOpcode()).empty());
    EXPECT_FALSE(Commands(0x35).empty());
    EXPECT_TRUE(Commands(0x5B).empty());
    EXPECT_TRUE(m_recorder->Disc()->IsBlank());
}

// An audio track without pause after another (a copied disc whose reader saw none), written and
// simulated: the drive lays out the pause its page gives it, shorter than the standard one or
// not, and the data follows at the address the drive expects; a simulation, which keeps nothing,
// does not go before the disc's start for it.
class AudioPauseTest : public TrackAtOnceTest {};

TEST_P(AudioPauseTest, AnAudioTrackWithoutPauseIsWrittenAndSimulated) {
    const std::vector<BYTE> first = Pattern(300 * 2352, 8);
    const std::vector<BYTE> second = Pattern(320 * 2352, 9);
    for (int test : {1, 0}) {
        SCOPED_TRACE(test);
        ASSERT_EQ(m_driver->SetCapability(CDRCAP_TESTWRITE, test), 0);
        ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
        EXPECT_EQ(WriteAudioTrack(m_driver.get(), 1, first, 150), 0) << ErrorList();
        EXPECT_EQ(WriteAudioTrack(m_driver.get(), 2, second, 0), 0) << ErrorList();
        FIXINFO fix = {sizeof(FIXINFO), 2, 0};
        ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0) << ErrorList();
    }
    // The shortest pause the model writes between audio tracks: none on most, the standard
    // one on the MP6200S.
    CAPVALUE shortest = (CAPVALUE(TRM_AUDIO_NOPRE) << 16) | TRM_AUDIO_NOPRE;
    if (m_driver->GetCapability(CDRCAP_MINPAUSE, &shortest) != 0)
        shortest = 0;
    const auto& tracks = m_recorder->Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].start - tracks[1].pregapStart, int(shortest));
    std::vector<BYTE> back;
    for (int lba = tracks[1].start; lba < tracks[1].End(); ++lba) {
        std::array<BYTE, 2352> raw{};
        ASSERT_TRUE(m_recorder->Disc()->RawSector(lba, raw));
        back.insert(back.end(), raw.begin(), raw.end());
    }
    EXPECT_TRUE(back == second);
}

// A track that may be copied is written with the copy bit of its control nibble, and one that
// may not without it, as disc-at-once writes them (the driver set the page's serial copy marking
// instead, which left every such track written track-at-once, a copied CD's among them, without
// leave to copy it). The ISRC goes with its track.
TEST_P(TrackAtOnceTest, TheCopyBitAndTheIsrcReachTheTrack) {
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    ASSERT_EQ(WriteAudioTrack(m_driver.get(), 1, Pattern(300 * 2352, 1), 150, kTrackFlagCopy,
                              "DEA121100001"),
              0)
        << ErrorList();
    ASSERT_EQ(WriteAudioTrack(m_driver.get(), 2, Pattern(300 * 2352, 2), 150), 0) << ErrorList();
    FIXINFO fix = {sizeof(FIXINFO), 2, 0};
    ASSERT_EQ(m_driver->Fixation(sizeof(fix), &fix), 0) << ErrorList();
    const auto& tracks = m_recorder->Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].control, 2);
    EXPECT_EQ(tracks[0].isrc, "DEA121100001");
    EXPECT_EQ(tracks[1].control, 0);
    EXPECT_EQ(tracks[1].isrc, "");
}

// A write that fails is kept as the first error and answered again when the track ends; the
// track is not closed as if it were whole.
TEST_P(TrackAtOnceTest, AFailedWriteIsReportedAtTheEndOfTheTrack) {
    aspi::CBusFault fail;
    fail.kind = aspi::CBusFault::Kind::Sense;
    fail.sense = {0x03, 0x0C, 0x00};
    fail.opcode = WriteOpcode();
    fail.lba = 200;
    Fault(1, fail);
    ASSERT_EQ(m_driver->StartDisc(0x00, 0), 0);
    m_bus->ClearLog();
    int result = WriteDataTrack(m_driver.get(), Pattern(1024 * 1024, 6), 61440);
    EXPECT_LT(result, 0);
    EXPECT_TRUE(Commands(0x35).empty());
    EXPECT_TRUE(Commands(0x5B).empty());
    EXPECT_GT(CKeloError::GetErrorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, TrackAtOnceTest,
                         ::testing::Values(Model{"YAMAHA", "CDR400"}, Model{"YAMAHA", "CDR401"},
                                           Model{"SONY", "CD-R   CDU928E"},
                                           Model{"PHILIPS", "CDD3610 CD-R/RW"},
                                           Model{"RICOH", "MP6200A"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.vendor) + info.param.product;
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !isalnum(c); }),
                                        name.end());
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Models, AudioPauseTest,
                         ::testing::Values(Model{"YAMAHA", "CDR400"},
                                           Model{"PHILIPS", "CDD3610 CD-R/RW"},
                                           Model{"RICOH", "MP6200S"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.vendor) + info.param.product;
                             std::erase_if(name, [](char c) { return !isalnum(c); });
                             return name;
                         });

} // namespace
