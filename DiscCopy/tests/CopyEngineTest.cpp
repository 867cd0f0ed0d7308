// The copy engine over the emulated drive of the virtual bus and the StdRec driver, as the
// program uses them: a disc with an ISO data track and audio tracks copied into a disc image
// (judged by isoinfo and bsdtar, the audio by the source PCM, the chunks by a reader of the
// test's own), data blocks with damaged bytes repaired or reported, an unreadable tail handed
// to the next pregap, and audio read through a drive that jitters or swaps bytes saved as WAV
// files that soxi reads.
#include "DiscCopy/CopyEngine.h"
#include "DiscCopy/CopyError.h"
#include "base/WinPFile.h"
#include "codec/SectorCodec.h"
#include "emulated/PressedDisc.h"
#include "formats/Bytes.h"
#include "testing/CdrTestSupport.h"
#include "testing/NullDriver.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

#include <cstring>
#include <map>

using namespace cdrtest;

namespace {

// A burn progress that goes on past every question and counts them; it can cancel after a
// number of progress reports.
class CountingProgress : public kelotest::NullProgress {
public:
    int Progress(int, int) override { return ++reports >= cancelAfter ? 1 : 0; }
    int IsCancelled() override { return reports >= cancelAfter ? 1 : 0; }
    int reports = 0;
    int cancelAfter = 1 << 30;
    int AskReadError(int block, int question) override {
        questions.push_back({block, question});
        return 1;
    }
    std::vector<std::pair<int, int>> questions;
};

class Callback : public CProgressCallback {
public:
    int Progress(int, int) override { return 0; }
    int IsCancelled() override { return 0; }
    int AskReadError(int, int) override { return 1; }
};

// A drive model of a test: the connected driver with some answers of its own.
class DriveModel : public kelotest::NullDriver {
public:
    explicit DriveModel(CDRDriver* inner) : m_inner(inner) {}
    int GetCapability(int id, CAPVALUE* value) override {
        return m_inner->GetCapability(id, value);
    }
    int LogError(const char* f, int l, int c) override { return m_inner->LogError(f, l, c); }
    CDiscInfo* CreateDiscInfo() override { return m_inner->CreateDiscInfo(); }
    CTrackInfo* CreateTrackInfo(int m) override { return m_inner->CreateTrackInfo(m); }
    int ReadMCN(char* c) override { return m_inner->ReadMCN(c); }
    int ReadISRC(int t, char* i) override { return m_inner->ReadISRC(t, i); }
    int Read(CBuffer* b, int lba, int n) override { return m_inner->Read(b, lba, n); }
    int ReadSectors(void* d, int lba, int n, int size, int retries, int zero) override {
        return m_inner->ReadSectors(d, lba, n, size, retries, zero);
    }
    int ReadCDDA(CBuffer* b, int lba, int n, int k, int r) override {
        return m_inner->ReadCDDA(b, lba, n, k, r);
    }
    int SetReadMode(int m, int f) override { return m_inner->SetReadMode(m, f); }
    int RestoreReadMode(int m, int* s, int f) override { return m_inner->RestoreReadMode(m, s, f); }
    int SetSpeed(int kBps) override { return m_inner->SetSpeed(kBps); }
    int Seek(int lba) override { return m_inner->Seek(lba); }

private:
    CDRDriver* m_inner;
};

// A drive whose model table says that it returns audio with the bytes of each sample exchanged.
class ByteSwapModel : public DriveModel {
public:
    explicit ByteSwapModel(CDRDriver* inner) : DriveModel(inner) {}
    int GetCapability(int id, CAPVALUE* value) override {
        if (id == CDRCAP_READFLAGS && (*value == TRM_AUDIO_NOPRE || *value == TRM_AUDIO_PRE)) {
            *value = 1;
            return 0;
        }
        return DriveModel::GetCapability(id, value);
    }
};

// A drive that reads audio with 96 bytes of raw P-W sub-channel (audio read method 2), with
// READ CD as the standard gives it; everything else goes to the connected driver.
class RawSubchannelModel : public DriveModel {
public:
    explicit RawSubchannelModel(CDRDriver* inner) : DriveModel(inner) {}
    int GetCapability(int id, CAPVALUE* value) override {
        if (id == CDRCAP_AUDIOSWAP) {
            *value = 2;
            return 0;
        }
        return DriveModel::GetCapability(id, value);
    }
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int) override {
        if (kind != 2)
            return -4;
        BYTE cdb[12] = {0xBE, 1 << 2};
        (void)PutBE32(std::span(cdb), 2, uint32_t(lba));
        cdb[6] = BYTE(count >> 16);
        cdb[7] = BYTE(count >> 8);
        cdb[8] = BYTE(count);
        cdb[9] = 0xF8;
        cdb[10] = 1; // raw P-W
        CScsiCmd* cmd = SCSIExecCmd(0, 1, 0, buffer, sizeof(cdb), cdb, SCSI_DIR_IN, nullptr);
        if (!cmd)
            return -20;
        while (SCSIGetCmdStatus(cmd) == SCSI_PENDING) {
        }
        int status = SCSIGetCmdStatus(cmd);
        SCSIReleaseCmd(cmd);
        return status == 0 ? 0 : -1128;
    }
};

// The chunks of a .kdg as this test reads them, independently of the engine's code.
struct Footer {
    bool valid = false;
    std::vector<std::array<BYTE, 8>> cue;
    std::vector<BYTE> dao;
    uint32_t chunkStart = 0;
};

Footer ReadFooter(const std::vector<BYTE>& file) {
    Footer f;
    if (file.size() < 8 || memcmp(file.data() + file.size() - 8, "KELO", 4) != 0)
        return f;
    f.chunkStart = (uint32_t(file[file.size() - 4]) << 24) | (file[file.size() - 3] << 16) |
                   (file[file.size() - 2] << 8) | file[file.size() - 1];
    size_t at = f.chunkStart;
    while (at + 8 <= file.size() - 8) {
        std::string id(reinterpret_cast<const char*>(file.data() + at), 4);
        uint32_t length = (uint32_t(file[at + 4]) << 24) | (file[at + 5] << 16) |
                          (file[at + 6] << 8) | file[at + 7];
        at += 8;
        if (id == "END!") {
            f.valid = length == 0 && at == file.size() - 8;
            return f;
        }
        if (at + length > file.size())
            return f;
        if (id == "CUES")
            for (size_t k = 0; k + 8 <= length; k += 8) {
                std::array<BYTE, 8> entry;
                memcpy(entry.data(), file.data() + at + k, 8);
                f.cue.push_back(entry);
            }
        if (id == "DAOI")
            f.dao.assign(file.begin() + long(at), file.begin() + long(at + length));
        at += length;
    }
    return f;
}

uint32_t DaoTrackField(const Footer& f, int track, size_t field) {
    size_t at = 22 + 30 * size_t(track) + field;
    return (uint32_t(f.dao[at]) << 24) | (f.dao[at + 1] << 16) | (f.dao[at + 2] << 8) |
           f.dao[at + 3];
}

class CopyEngineTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
        CKeloError::SetMaxErrors(0);
    }
    void TearDown() override {
        m_driver.reset();
        RecorderBusTest::TearDown();
        CKeloError::SetMaxErrors(200);
    }

    // An ISO image made by xorriso from a few files whose contents the test knows.
    std::string MakeIso() {
        std::string iso = kelotest::MakeTextFileIso(m_dir.Path(), 3000);
        EXPECT_TRUE(std::filesystem::exists(iso)) << "xorriso made no image";
        return iso;
    }

    // The mixed disc in a drive of that model, with the StdRec driver connected to it.
    void InsertDisc(const std::string& iso, const std::vector<kelotest::AudioTrackSpec>& audio,
                    const char* vendor = "RICOH", const char* product = "MP6200S") {
        std::string error;
        auto disc = kelotest::MixedDisc(iso, audio, &error);
        ASSERT_TRUE(disc) << error;
        m_disc = disc.get();
        m_recorder = AddRecorder(1, vendor, product, "1.0", std::move(disc));
        m_recorder->SetRealTime(false);
        m_driver = m_stdRec.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
    }

    // The whole disc into an image, in the order the program calls the engine.
    int CopyImage(const std::string& path, const COPYSETTINGS* settings = nullptr,
                  CDRDriver* driver = nullptr) {
        std::unique_ptr<CDiscCopy> engine(CreateCopyEngine(COPY_IMAGE, nullptr));
        m_engine = static_cast<CCopyEngine*>(engine.get());
        if (settings)
            engine->SetCopySettings(*settings);
        engine->SetReadSpeed(1200);
        WinPFile file(path.c_str(), kPFileReadWrite);
        driver = driver ? driver : m_driver.get();
        int result = engine->Run(driver, driver, &file, &m_progress, nullptr, 0);
        for (int t = 0; result == 0 && t < int(m_engine->Extents().size()); ++t) {
            result = engine->StartTrack(t);
            if (result == 0)
                result = engine->CopyTrack(t, 0);
            int ended = engine->EndTrack(t);
            if (result == 0)
                result = ended;
        }
        if (result == 0)
            result = engine->WriteImageFooter();
        m_extents = m_engine->Extents();
        m_totalSize = engine->GetTotalSize();
        m_unsound = engine->GetUnsoundBlocks();
        m_filled = engine->GetFilledBlocks(&m_filledFirst, &m_filledLast);
        engine->Close();
        m_engine = nullptr;
        return result;
    }

    // One audio track into a WAV file.
    int CopyWave(int track, const std::string& path, CDRDriver* driver = nullptr,
                 const COPYSETTINGS* settings = nullptr) {
        std::unique_ptr<CDiscCopy> engine(CreateCopyEngine(COPY_WAVE, nullptr));
        if (settings)
            engine->SetCopySettings(*settings);
        WinPFile file(path.c_str(), kPFileReadWrite);
        Callback callback;
        driver = driver ? driver : m_driver.get();
        int result = engine->Run(driver, driver, &file, nullptr, &callback, 0);
        if (result == 0)
            result = engine->StartTrack(track);
        if (result == 0)
            result = engine->CopyTrack(track, 1);
        int ended = engine->EndTrack(track);
        if (result == 0)
            result = ended;
        m_unsound = engine->GetUnsoundBlocks();
        engine->Close();
        return result;
    }

    // The records of the engine's type: code and detail.
    std::vector<std::pair<int, std::string>> CopyRecords() const {
        std::vector<std::pair<int, std::string>> found;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (std::string(e->GetTypeName()) == "DISCCOPY")
                found.push_back({e->GetError(), static_cast<CCopyError*>(e)->Detail()});
        return found;
    }

    COPYSETTINGS Defaults() const {
        std::unique_ptr<CDiscCopy> engine(CreateCopyEngine(COPY_IMAGE, nullptr));
        return static_cast<CCopyEngine*>(engine.get())->Settings();
    }

    CStdRecLibrary m_stdRec;
    CStdRecLibrary::Driver m_driver;
    kelotest::TempDir m_dir;
    aspi::CCdDisc* m_disc = nullptr;
    aspi::CMmcRecorder* m_recorder = nullptr;
    CountingProgress m_progress;
    CCopyEngine* m_engine = nullptr;
    std::vector<CCopyEngine::Extent> m_extents;
    unsigned long m_totalSize = 0;
    int m_unsound = 0;
    int m_filled = 0;
    long m_filledFirst = 0;
    long m_filledLast = 0;
};

TEST_F(CopyEngineTest, AnIsoTrackAndThreeAudioTracksCopyIntoAnImage) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("bsdtar");
    std::string iso = MakeIso();
    std::vector<kelotest::AudioTrackSpec> audio = {{kelotest::TestAudio(40, 1)},
                                                   {kelotest::TestAudio(25, 2), 150, {10}},
                                                   {kelotest::TestAudio(33, 3)}};
    InsertDisc(iso, audio);
    std::string image = (m_dir / "copy.kdg").string();
    ASSERT_EQ(CopyImage(image), 0) << ErrorList();
    EXPECT_EQ(m_unsound, 0);

    std::vector<BYTE> file = kelotest::ReadFileBytes(image);
    Footer footer = ReadFooter(file);
    ASSERT_TRUE(footer.valid);
    EXPECT_EQ(footer.chunkStart, m_totalSize);
    ASSERT_EQ(footer.dao.size(), 22u + 30u * 4);
    EXPECT_EQ(footer.dao[20], 1);
    EXPECT_EQ(footer.dao[21], 4);
    EXPECT_EQ(footer.dao[18], 0x00); // Mode 1 and audio

    // The data track, read cooked: 2048-byte blocks after 150 lead-in blocks of its size.
    uint32_t dataStart = DaoTrackField(footer, 0, 22), dataEnd = DaoTrackField(footer, 0, 26);
    EXPECT_EQ(dataStart, 150u * 2048);
    std::vector<BYTE> source = kelotest::ReadFileBytes(iso);
    ASSERT_EQ(dataEnd - dataStart, source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), file.begin() + dataStart));
    std::string track = (m_dir / "track1.iso").string();
    kelotest::WriteFileBytes(track, file.data() + dataStart, dataEnd - dataStart);
    auto listing = kelotest::RunTool("isoinfo -l -i " + kelotest::Quote(track));
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("FILE2.TXT"), std::string::npos) << listing.output;
    std::filesystem::create_directories(m_dir / "out");
    auto extracted = kelotest::RunTool("bsdtar -xf " + kelotest::Quote(track) + " -C " +
                                       kelotest::Quote((m_dir / "out").string()));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    for (const char* name : {"FILE0.TXT", "FILE1.TXT", "FILE2.TXT", "sub/NOTE.TXT"})
        EXPECT_EQ(kelotest::ReadFileText(m_dir / "out" / name),
                  kelotest::ReadFileText(m_dir / "tree" / name))
            << name;

    // Each audio track from index 1 to the next track's index 0 is the source PCM.
    for (int t = 0; t < 3; ++t) {
        uint32_t from = DaoTrackField(footer, t + 1, 22), to = DaoTrackField(footer, t + 1, 26);
        ASSERT_EQ(to - from, audio[size_t(t)].pcm.size()) << t;
        EXPECT_TRUE(std::equal(audio[size_t(t)].pcm.begin(), audio[size_t(t)].pcm.end(),
                               file.begin() + from))
            << "track " << t + 2;
        // The pregap before it holds 150 blocks of silence.
        uint32_t pause = DaoTrackField(footer, t + 1, 18);
        EXPECT_EQ(from - pause, 150u * 2352) << t;
        EXPECT_TRUE(
            std::all_of(file.begin() + pause, file.begin() + from, [](BYTE b) { return !b; }));
    }
    EXPECT_EQ(DaoTrackField(footer, 3, 26), footer.chunkStart);
    // Lead-in, then index 0 and 1 of each track, the lead-out last.
    ASSERT_GE(footer.cue.size(), 10u);
    EXPECT_EQ(footer.cue.front()[1], 0x00);
    EXPECT_EQ(footer.cue.back()[1], 0xAA);
}

TEST_F(CopyEngineTest, RawReadsAreCheckedRepairedAndWhatStaysBadIsReported) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    InsertDisc(iso, {{kelotest::TestAudio(20, 1)}});
    m_disc->DamageSector(20, 300, 0x81);           // one byte: the code mends it
    for (int offset = 200; offset < 700; ++offset) // far more than the code can carry
        m_disc->DamageSector(22, offset, 0xFF);
    m_disc->SetUnreadable(24); // nothing at all
    COPYSETTINGS settings = Defaults();
    settings.mode1ReadOption = 1;
    settings.ignoreDataErrors = 1;
    std::string image = (m_dir / "raw.kdg").string();
    ASSERT_EQ(CopyImage(image, &settings), 0) << ErrorList();

    std::vector<BYTE> file = kelotest::ReadFileBytes(image);
    std::vector<BYTE> source = kelotest::ReadFileBytes(iso);
    auto block = [&](int lba) { return file.data() + size_t(150 + lba) * 2352; };
    // Every readable block is a good raw sector holding the source's data ...
    for (int lba : {0, 19, 20, 21, 23, 25}) {
        EXPECT_EQ(CheckMode1Sector(block(lba), 0), 1) << lba;
        EXPECT_EQ(memcmp(block(lba) + 16, source.data() + size_t(lba) * 2048, 2048), 0) << lba;
    }
    // ... the unreadable one a filler sector with its own address ...
    BYTE filler[2352];
    BuildRawSector(filler, 5, 24, 0);
    EXPECT_EQ(memcmp(block(24), filler, 2352), 0);
    // ... and the two that stay bad are counted: the one that stays uncorrected is reported with
    // its time, the one filled in as the settings allow is told by the count of filled blocks.
    auto records = CopyRecords();
    std::multimap<int, std::string> byCode(records.begin(), records.end());
    EXPECT_EQ(byCode.count(-11), 1u) << ErrorList();
    EXPECT_EQ(byCode.find(-11)->second, CopyBlockTime(22));
    EXPECT_EQ(byCode.count(-12), 0u) << ErrorList();
    EXPECT_EQ(m_unsound, 2);
    EXPECT_EQ(m_filled, 1);
    EXPECT_EQ(m_filledFirst, 24);
    EXPECT_EQ(m_filledLast, 24);
    // The user was asked once, about the block the code could not mend.
    ASSERT_EQ(m_progress.questions.size(), 1u);
    EXPECT_EQ(m_progress.questions[0], std::make_pair(22, 2));
}

TEST_F(CopyEngineTest, AnUnreadableTailMovesIntoTheNextPregap) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(20, 4);
    InsertDisc(iso, {{pcm}});
    const int dataBlocks = m_disc->Tracks()[0].length;
    for (int lba = dataBlocks - 6; lba < dataBlocks; ++lba)
        m_disc->SetUnreadable(lba);
    std::string image = (m_dir / "tail.kdg").string();
    ASSERT_EQ(CopyImage(image), 0) << ErrorList();
    Footer footer = ReadFooter(kelotest::ReadFileBytes(image));
    ASSERT_TRUE(footer.valid);
    // Track 1 ends before its last six blocks; they are silence of track 2's pregap.
    EXPECT_EQ(m_extents[0].end, dataBlocks - 6);
    EXPECT_EQ(m_extents[1].pregapStart, dataBlocks - 6);
    EXPECT_EQ(DaoTrackField(footer, 0, 26), (150u + uint32_t(dataBlocks) - 6) * 2048);
    EXPECT_EQ(DaoTrackField(footer, 1, 22) - DaoTrackField(footer, 1, 18), (150u + 6) * 2352);
    std::vector<BYTE> file = kelotest::ReadFileBytes(image);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + DaoTrackField(footer, 1, 22)));
    // A copy with filler in it is never a clean one.
    EXPECT_EQ(m_unsound, 6);
}

// A copy written over a longer file: the audio behind the data track went to the old file's
// end (the check of the data track's blocks ended at the end of the file, not of the copy), past
// stale bytes that the image then held as the track's pregap and audio.
TEST_F(CopyEngineTest, ACopyOverALongerFileIsTheDiscAlone) {
    KELO_REQUIRE_TOOL("xorriso");
    const auto pcm = kelotest::TestAudio(20, 4);
    InsertDisc(MakeIso(), {{pcm}});
    const std::string image = (m_dir / "again.kdg").string();
    const std::vector<BYTE> old(4 << 20, 0xEE);
    kelotest::WriteFileBytes(image, old.data(), old.size());
    ASSERT_EQ(CopyImage(image), 0) << ErrorList();
    const std::vector<BYTE> file = kelotest::ReadFileBytes(image);
    const Footer footer = ReadFooter(file);
    ASSERT_TRUE(footer.valid) << "the file ends with the copy's footer";
    EXPECT_EQ(footer.chunkStart, m_totalSize);
    const uint32_t from = DaoTrackField(footer, 1, 22);
    EXPECT_EQ(DaoTrackField(footer, 1, 26) - from, pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + from));
    // The pause before the audio is the disc's silence, not old bytes.
    EXPECT_TRUE(std::all_of(file.begin() + DaoTrackField(footer, 1, 18), file.begin() + from,
                            [](BYTE b) { return b == 0; }));
}

// A CD-ROM XA disc (its ISO track in Mode 2 Form 1) copied with the settings' raw reading of
// Mode 2: a drive that reads Mode 2 raw for a copy gives whole sectors, one that cannot gives
// its 2336-byte blocks, as the read options page settles for it (the copy of every Mode 2 disc
// through such a drive failed with "Invalid track mode"). Either way the image holds the ISO.
TEST_F(CopyEngineTest, AMode2DiscIsReadRawWhereTheDriveCanElseAsBlocks) {
    KELO_REQUIRE_TOOL("xorriso");
    const std::string iso = MakeIso();
    const std::vector<BYTE> source = kelotest::ReadFileBytes(iso);
    struct Case {
        const char* vendor;
        const char* product;
        int mode;      // the track mode of the image
        int blockSize; // its blocks
        int userData;  // where a block's user data begins
    };
    const Case cases[] = {{"YAMAHA", "CDR400", TRM_DATA_RAW_MODE2, 2352, 24},
                          {"RICOH", "MP6200S", TRM_DATA_MODE2_2336, 2336, 8}};
    BYTE target = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        aspi::CPressing pressing;
        pressing.dataImage = iso;
        pressing.dataMode = 2;
        std::string error;
        auto disc = aspi::PressDisc(pressing, &error);
        ASSERT_TRUE(disc) << error;
        AddRecorder(target, c.vendor, c.product, "1.0", std::move(disc))->SetRealTime(false);
        m_driver = m_stdRec.ConnectOwned(0, target++);
        ASSERT_TRUE(m_driver);
        COPYSETTINGS settings = Defaults();
        ASSERT_EQ(settings.mode2ReadOption, 1);
        const std::string image = (m_dir / (std::string(c.product) + ".kdg")).string();
        ASSERT_EQ(CopyImage(image, &settings), 0) << ErrorList();
        EXPECT_EQ(m_unsound, 0);
        const std::vector<BYTE> file = kelotest::ReadFileBytes(image);
        const Footer footer = ReadFooter(file);
        ASSERT_TRUE(footer.valid);
        EXPECT_EQ(footer.dao[18], 0x20); // a CD-ROM XA session
        EXPECT_EQ(footer.dao[22 + 14], c.mode);
        const uint32_t start = DaoTrackField(footer, 0, 22);
        const uint32_t end = DaoTrackField(footer, 0, 26);
        ASSERT_EQ(end - start, source.size() / 2048 * uint32_t(c.blockSize));
        std::vector<BYTE> user;
        for (uint32_t at = start; at < end; at += uint32_t(c.blockSize))
            user.insert(user.end(), file.begin() + at + c.userData,
                        file.begin() + at + c.userData + 2048);
        EXPECT_TRUE(user == source);
        m_driver.reset();
    }
}

// Unreadable blocks up to a data track's end: the two run-out blocks of a last track written
// track-at-once are not damage; more than link or run-out blocks can be is damage, as the same
// blocks mid-track are (they were filled with zeros, the image kept and nothing said; now they
// are counted, and named with their count unless the copy was to go on past them).
struct UnreadableEnd {
    const char* name;
    bool audioBehind; // the data track is not the last
    int tail;         // unreadable blocks at its end
    bool ignoreErrors;
    int result;
    int unsound;
};

class UnreadableEndTest : public CopyEngineTest,
                          public ::testing::WithParamInterface<UnreadableEnd> {};

TEST_P(UnreadableEndTest, IsRunOutOrDamage) {
    KELO_REQUIRE_TOOL("xorriso");
    const UnreadableEnd& c = GetParam();
    std::vector<kelotest::AudioTrackSpec> audio;
    if (c.audioBehind)
        audio.push_back({kelotest::TestAudio(20, 4)});
    InsertDisc(MakeIso(), audio);
    const int dataBlocks = m_disc->Tracks()[0].length;
    for (int lba = dataBlocks - c.tail; lba < dataBlocks; ++lba)
        m_disc->SetUnreadable(lba);
    COPYSETTINGS settings = Defaults();
    settings.ignoreDataErrors = c.ignoreErrors ? 1 : 0;
    const std::string image = (m_dir / "end.kdg").string();
    EXPECT_EQ(CopyImage(image, &settings), c.result) << ErrorList();
    EXPECT_EQ(m_unsound, c.unsound);
    // Damage is counted as filled blocks; a copy that was not to go on past it names where the
    // damage begins and how far it reaches.
    EXPECT_EQ(m_filled, c.unsound);
    auto records = CopyRecords();
    const std::string where = CopyBlockTime(dataBlocks - c.tail) + ", " + std::to_string(c.tail) +
                              " blocks up to " + CopyBlockTime(dataBlocks - 1);
    const bool reported = std::any_of(records.begin(), records.end(), [&](const auto& r) {
        return r.first == -12 && r.second == where;
    });
    EXPECT_EQ(reported, c.unsound > 0 && !c.ignoreErrors) << ErrorList();
    if (c.result == 0 && c.unsound == 0) {
        // The track ends before its run-out blocks, and the image holds what was read.
        EXPECT_EQ(m_extents[0].end, dataBlocks - c.tail);
        Footer footer = ReadFooter(kelotest::ReadFileBytes(image));
        ASSERT_TRUE(footer.valid);
        EXPECT_EQ(DaoTrackField(footer, 0, 26), (150u + uint32_t(dataBlocks - c.tail)) * 2048);
    }
}

const UnreadableEnd kUnreadableEnds[] = {
    {"RunOutBlocksOfTheLastTrack", false, 2, false, 0, 0},
    {"ADamagedEndOfTheLastTrack", false, 40, false, -12, 40},
    {"ADamagedEndWithReadErrorsIgnored", false, 40, true, 0, 40},
    {"ADamagedEndBeforeAnAudioTrack", true, 30, false, -12, 30},
};
INSTANTIATE_TEST_SUITE_P(DiscCopy, UnreadableEndTest, ::testing::ValuesIn(kUnreadableEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// Between two audio tracks written track-at-once lie blocks of no track (run-out, link and
// run-in), which the drive refuses as outside a track: a clean disc copied as "unsound blocks 2".
// Those past the seven of a track-at-once gap are damage all the same.
TEST_F(CopyEngineTest, BlocksBetweenTracksAreNotDamageUnlessThereAreTooMany) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDisc(MakeIso(), {{kelotest::TestAudio(30, 2)}, {kelotest::TestAudio(30, 3)}});
    for (const auto& [gap, unsound] : {std::pair{2, 0}, std::pair{7, 0}, std::pair{12, 5}}) {
        SCOPED_TRACE("blocks between the tracks: " + std::to_string(gap));
        CKeloError::ClearErrors();
        // The last audio track's pregap starts later: the blocks before it belong to no track.
        aspi::CCdTrack& last = m_disc->Tracks().back();
        const int end = m_disc->Tracks()[m_disc->Tracks().size() - 2].End();
        const int moved = end + gap - last.pregapStart;
        last.data.erase(last.data.begin(), last.data.begin() + std::ptrdiff_t(moved) * 2352);
        last.pregapStart += moved;
        last.dataStart += moved;
        ASSERT_LT(last.pregapStart, last.start);
        ASSERT_EQ(CopyImage((m_dir / "gap.kdg").string()), 0) << ErrorList();
        EXPECT_EQ(m_unsound, unsound) << ErrorList();
        auto records = CopyRecords();
        EXPECT_EQ(std::any_of(records.begin(), records.end(),
                              [](const auto& r) { return r.first == -12; }),
                  unsound > 0)
            << ErrorList();
    }
}

TEST_F(CopyEngineTest, JitteryAudioReadsGiveTheSourceSamples) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("soxi");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(75, 5);
    InsertDisc(iso, {{pcm}});
    m_recorder->SetAudioJitter(5);

    std::string wave = (m_dir / "track2.wav").string();
    ASSERT_EQ(CopyWave(1, wave), 0) << ErrorList();
    EXPECT_EQ(m_unsound, 0);
    std::vector<BYTE> file = kelotest::ReadFileBytes(wave);
    ASSERT_EQ(file.size(), 44 + pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44));
    auto rate = kelotest::RunTool("soxi -r " + kelotest::Quote(wave));
    auto bits = kelotest::RunTool("soxi -b " + kelotest::Quote(wave));
    auto channels = kelotest::RunTool("soxi -c " + kelotest::Quote(wave));
    auto samples = kelotest::RunTool("soxi -s " + kelotest::Quote(wave));
    EXPECT_EQ(rate.output, "44100\n");
    EXPECT_EQ(bits.output, "16\n");
    EXPECT_EQ(channels.output, "2\n");
    EXPECT_EQ(samples.output, std::to_string(75 * 588) + "\n");
    std::string raw = (m_dir / "source.pcm").string();
    kelotest::WriteFileBytes(raw, pcm.data(), pcm.size());
    std::string data = (m_dir / "wave.pcm").string();
    kelotest::WriteFileBytes(data, file.data() + 44, file.size() - 44);
    EXPECT_EQ(
        kelotest::RunTool("cmp " + kelotest::Quote(raw) + " " + kelotest::Quote(data)).exitCode, 0);

    // The image copy reads the track's main part the same way.
    std::string image = (m_dir / "jitter.kdg").string();
    ASSERT_EQ(CopyImage(image), 0) << ErrorList();
    Footer footer = ReadFooter(kelotest::ReadFileBytes(image));
    ASSERT_TRUE(footer.valid);
    std::vector<BYTE> copied = kelotest::ReadFileBytes(image);
    ASSERT_EQ(DaoTrackField(footer, 1, 26) - DaoTrackField(footer, 1, 22), pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), copied.begin() + DaoTrackField(footer, 1, 22)));

    // Without jitter correction the drive's fault reaches the file.
    COPYSETTINGS off = Defaults();
    off.jitterCorrection = 0;
    off.jitterRecovery = 2;
    ASSERT_EQ(CopyWave(1, (m_dir / "off.wav").string(), nullptr, &off), 0);
    file = kelotest::ReadFileBytes(m_dir / "off.wav");
    ASSERT_EQ(file.size(), 44 + pcm.size());
    EXPECT_FALSE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44));
}

// "CD is copyrighted" is said of a disc whose audio carries the copy bit clear, once and not as
// a failure; a data track's clear copy bit (as every written data disc has it) says nothing.
TEST_F(CopyEngineTest, OnlyAudioWithoutLeaveToCopyIsCalledCopyrighted) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDisc(MakeIso(), {{kelotest::TestAudio(30, 2)}, {kelotest::TestAudio(30, 3)}});
    m_disc->Tracks()[0].control = 4; // a data track without the copy bit
    const struct {
        unsigned char second, third; // control of the audio tracks
        bool copyrighted;
    } kCases[] = {{2, 2, false}, {2, 0, true}, {0, 0, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.second) + " " + std::to_string(c.third));
        m_disc->Tracks()[1].control = c.second;
        m_disc->Tracks()[2].control = c.third;
        CKeloError::ClearErrors();
        ASSERT_EQ(CopyImage((m_dir / "copy.kdg").string()), 0) << ErrorList();
        int copyrighted = 0;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (std::string(e->GetTypeName()) == "DISCCOPY" && e->GetError() == -1) {
                ++copyrighted;
                EXPECT_EQ(e->Fatal(), 0);
            }
        EXPECT_EQ(copyrighted, c.copyrighted ? 1 : 0) << ErrorList();
    }
}

TEST_F(CopyEngineTest, AudioThatCannotBePlacedIsReadOnceMoreThenReportedAndCounted) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(40, 9);
    InsertDisc(iso, {{pcm}});
    // Further off than an overlap read reaches back: no run can be placed.
    m_recorder->SetAudioJitter(4 * 588);
    size_t reads[2] = {};
    for (int recovery : {0, 1}) {
        SCOPED_TRACE(recovery);
        CKeloError::ClearErrors();
        m_bus->ClearLog();
        COPYSETTINGS settings = Defaults();
        settings.jitterRecovery = recovery;
        settings.retries = 1;
        // Only the very samples count as a match: smooth test audio correlates with itself at
        // many places, and a near match would place the run somewhere.
        settings.correlation = 1.0f;
        std::string wave = (m_dir / ("lost" + std::to_string(recovery) + ".wav")).string();
        ASSERT_EQ(CopyWave(1, wave, nullptr, &settings), 0) << ErrorList();
        // The file has the track's length whether or not the part was read again.
        EXPECT_EQ(kelotest::ReadFileBytes(wave).size(), 44 + pcm.size());
        EXPECT_GT(m_unsound, 0);
        auto records = CopyRecords();
        EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                [](const auto& r) { return r.first == -12; }));
        reads[recovery] = Commands(0xBE).size() + Commands(0x28).size();
    }
    // Recovery 0 read the track once more from its start before it gave up.
    EXPECT_GT(reads[0], reads[1]);
}

// One unreadable block in an audio track read by a drive that jitters, into an image and into a
// WAV file. The run around it was read again one block at a time, each block alone and so a few
// samples off, unplaced; and the audio behind the hole, which has nothing written before it to be
// placed by, went in shifted: up to the whole rest of the track wrong, and one unsound block
// said. The blocks before the hole are placed by overlap; every block that is not the source's
// is counted, and the hole is filled and named.
TEST_F(CopyEngineTest, AnUnreadableAudioBlockLeavesNoAudioUnplacedAndUncounted) {
    KELO_REQUIRE_TOOL("xorriso");
    const auto pcm = kelotest::TestAudio(40, 4);
    InsertDisc(MakeIso(), {{pcm}});
    constexpr int kHole = 20; // the track's block that no read gets past
    m_disc->SetUnreadable(m_disc->Tracks()[1].start + kHole);
    for (int jitter : {5, -5}) {
        m_recorder->SetAudioJitter(jitter);
        for (bool wave : {false, true}) {
            SCOPED_TRACE(std::string(wave ? "WAV" : "image") + ", jitter " +
                         std::to_string(jitter));
            CKeloError::ClearErrors();
            const std::string path = (m_dir / (wave ? "hole.wav" : "hole.kdg")).string();
            ASSERT_EQ(wave ? CopyWave(1, path) : CopyImage(path), 0) << ErrorList();
            const std::vector<BYTE> file = kelotest::ReadFileBytes(path);
            const std::size_t audio = wave ? 44 : DaoTrackField(ReadFooter(file), 1, 22);
            ASSERT_GE(file.size(), audio + pcm.size());
            int wrong = 0;
            for (std::size_t b = 0; b < pcm.size() / 2352; ++b) {
                const bool same = std::equal(pcm.begin() + std::ptrdiff_t(b * 2352),
                                             pcm.begin() + std::ptrdiff_t((b + 1) * 2352),
                                             file.begin() + std::ptrdiff_t(audio + b * 2352));
                // The block before the hole may be read alone (the run that would place it
                // holds the hole); those before it are placed.
                if (b + 1 < kHole) {
                    EXPECT_TRUE(same) << "block " << b;
                }
                wrong += same ? 0 : 1;
            }
            EXPECT_TRUE(std::all_of(file.begin() + std::ptrdiff_t(audio + kHole * 2352 + 20),
                                    file.begin() + std::ptrdiff_t(audio + kHole * 2352 + 2332),
                                    [](BYTE b) { return b == 0; }));
            EXPECT_GE(m_unsound, wrong);
            // Behind the hole no position is confirmed: the rest of the track counts.
            EXPECT_GE(m_unsound, int(pcm.size() / 2352) - kHole);
            const auto records = CopyRecords();
            EXPECT_EQ(std::count(records.begin(), records.end(),
                                 std::pair<int, std::string>{
                                     -12, CopyBlockTime(m_disc->Tracks()[1].start + kHole)}),
                      1)
                << ErrorList();
        }
    }
}

TEST_F(CopyEngineTest, AByteSwappingDriveGivesLittleEndianWaveData) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(30, 6);
    InsertDisc(iso, {{pcm}});
    m_recorder->SetAudioByteSwap(true);
    ByteSwapModel model(m_driver.get());
    std::string wave = (m_dir / "swapped.wav").string();
    ASSERT_EQ(CopyWave(1, wave, &model), 0) << ErrorList();
    std::vector<BYTE> file = kelotest::ReadFileBytes(wave);
    ASSERT_EQ(file.size(), 44 + pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44));
}

// Audio that is not smooth, from sox: a glitch test by prediction cannot see a jump in noise,
// and runs read a few samples off went into the file as they came ("unsound blocks 0").
struct NoisySignal {
    const char* name;
    const char* synth; // what sox makes, four channels mixed into two
};

class NoisyAudioTest : public CopyEngineTest, public ::testing::WithParamInterface<NoisySignal> {
protected:
    std::vector<BYTE> MakeSignal() {
        const std::string raw = (m_dir / "signal.raw").string();
        const std::string format = " -t raw -r 44100 -b 16 -e signed-integer -L ";
        auto made = kelotest::RunTool("sox -r 44100 -c 4 -n" + format + "- synth 88200s " +
                                      GetParam().synth + " | sox" + format + "-c 4 -" + format +
                                      "-c 2 " + kelotest::Quote(raw) + " remix 1-4 1-4 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return kelotest::ReadFileBytes(raw);
    }
};

TEST_P(NoisyAudioTest, EveryRunIsPlacedByOverlapAndTheByteOrderIsFound) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("sox");
    std::vector<BYTE> pcm = MakeSignal();
    ASSERT_EQ(pcm.size(), 150u * 2352);
    // A track behind it: a drive that delivers early reaches the noise's last block only by
    // reading on into the next track (at the end of the disc that block is reported unsound).
    InsertDisc(MakeIso(), {{pcm}, {kelotest::TestAudio(10, 2)}});
    for (int jitter : {5, 37, -588}) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE("jitter " + std::to_string(jitter) + (swapped ? ", big-endian" : ""));
            CKeloError::ClearErrors();
            m_recorder->SetAudioJitter(jitter);
            // The drive sends big-endian audio and its driver does not know.
            m_recorder->SetAudioByteSwap(swapped);
            const std::string wave = (m_dir / "noisy.wav").string();
            ASSERT_EQ(CopyWave(1, wave), 0) << ErrorList();
            std::vector<BYTE> file = kelotest::ReadFileBytes(wave);
            ASSERT_EQ(file.size(), 44 + pcm.size());
            EXPECT_EQ(m_unsound, 0);
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + 44))
                << "the WAV differs from the source from byte "
                << std::mismatch(pcm.begin(), pcm.end(), file.begin() + 44).first - pcm.begin();
            auto records = CopyRecords();
            EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                    [](const auto& r) { return r.first == -16; }),
                      swapped ? 1 : 0)
                << ErrorList();
        }
    }
}

const NoisySignal kNoisySignals[] = {
    {"WhiteNoise", "whitenoise whitenoise whitenoise whitenoise vol 0.5"},
    {"PinkNoise", "pinknoise pinknoise pinknoise pinknoise"},
    {"BrownNoise", "brownnoise brownnoise brownnoise brownnoise"},
    {"ChordWithNoise", "sine 196 sine 247 sine 294 whitenoise vol 0.25"},
};
INSTANTIATE_TEST_SUITE_P(DiscCopy, NoisyAudioTest, ::testing::ValuesIn(kNoisySignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyEngineTest, SubchannelIndicesBecomeCueEntriesAndDamagedQIsPassedOver) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(40, 7);
    InsertDisc(iso, {{pcm, 150, {10, 25}}});
    const int start = m_disc->Tracks()[1].start;
    // The first block of index 3 carries a Q whose CRC fails: index 3 is seen one block later.
    m_disc->DamageSubchannelQ(start + 25);
    RawSubchannelModel model(m_driver.get());
    std::string image = (m_dir / "indices.kdg").string();
    ASSERT_EQ(CopyImage(image, nullptr, &model), 0) << ErrorList();
    Footer footer = ReadFooter(kelotest::ReadFileBytes(image));
    ASSERT_TRUE(footer.valid);
    auto msf = [](long lba) {
        long a = lba + 150;
        auto bcd = [](long v) { return BYTE(((v / 10) << 4) | (v % 10)); };
        return std::array<BYTE, 3>{bcd(a / 4500), bcd((a / 75) % 60), bcd(a % 75)};
    };
    std::vector<std::pair<int, long>> indices; // index, block of track 2's entries
    for (const auto& e : footer.cue)
        if (e[1] == 0x02) {
            long block = -150;
            for (long b = start - 200; b < start + 100; ++b)
                if (msf(b) == std::array<BYTE, 3>{e[5], e[6], e[7]})
                    block = b;
            indices.push_back({e[2], block});
        }
    std::vector<std::pair<int, long>> expected = {
        {0, start - 150}, {1, start}, {2, start + 10}, {3, start + 26}};
    EXPECT_EQ(indices, expected);
    // The disc-at-once record names the first and last index of the track.
    EXPECT_EQ(footer.dao[22 + 30 + 16], 0);
    EXPECT_EQ(footer.dao[22 + 30 + 17], 3);
    std::vector<BYTE> file = kelotest::ReadFileBytes(image);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + DaoTrackField(footer, 1, 22)));
}

TEST_F(CopyEngineTest, ACancelStopsTheCopyWithinARun) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDisc(MakeIso(), {{kelotest::TestAudio(30, 1)}});
    for (int after : {1, 5, 20}) {
        SCOPED_TRACE(after);
        m_progress.reports = 0;
        m_progress.cancelAfter = after;
        m_bus->ClearLog();
        EXPECT_EQ(CopyImage((m_dir / "cancelled.kdg").string()), 1);
        // No more than one run is read after the user said stop.
        EXPECT_LE(Commands(0x28).size() + Commands(0xBE).size(), size_t(after) + 1);
    }
}

TEST_F(CopyEngineTest, AWaveFileTakesOnlyAudioTracks) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDisc(MakeIso(), {{kelotest::TestAudio(10, 1)}});
    EXPECT_EQ(CopyWave(0, (m_dir / "data.wav").string()), -13);
    auto records = CopyRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().first, -13);
}

} // namespace

namespace {

// A drive that reads audio at single speed only.
class SlowAudioModel : public DriveModel {
public:
    explicit SlowAudioModel(CDRDriver* inner) : DriveModel(inner) {}
    int GetCapability(int id, CAPVALUE* value) override {
        if (id == CDRCAP_MAXREADDASPEED) {
            *value = 150;
            return 0;
        }
        return DriveModel::GetCapability(id, value);
    }
};

class GoOnProgress : public kelotest::NullProgress {
public:
    int AskReadError(int, int question) override {
        asked.push_back(question);
        return answer;
    }
    std::vector<int> asked;
    int answer = 4;
};

TEST_F(CopyEngineTest, AnOnTheFlySourceKeepsItsLayoutAndServesTheTracksBlocks) {
    KELO_REQUIRE_TOOL("xorriso");
    std::string iso = MakeIso();
    auto pcm = kelotest::TestAudio(20, 8);
    InsertDisc(iso, {{pcm}});
    std::unique_ptr<CDiscCopy> engine(CreateCopyEngine(COPY_ON_THE_FLY, nullptr));
    auto* copy = static_cast<CCopyEngine*>(engine.get());
    GoOnProgress progress;
    ASSERT_EQ(engine->Run(m_driver.get(), nullptr, nullptr, &progress, nullptr, 0), 0)
        << ErrorList();
    EXPECT_EQ(engine->GetDriver(), m_driver.get());
    const int dataBlocks = m_disc->Tracks()[0].length;
    const int audioStart = m_disc->Tracks()[1].start;
    // The layout: track 2's pause and start, the lead-out last.
    const auto& dao = copy->DaoInfo();
    auto field = [&](int track, size_t at) {
        uint32_t v = 0;
        EXPECT_TRUE(ReadBE32(dao, 22 + 30 * size_t(track) + at, v));
        return v;
    };
    EXPECT_EQ(field(0, 22), 150u * 2048);
    EXPECT_EQ(field(1, 18), (150u + uint32_t(dataBlocks)) * 2048);
    EXPECT_EQ(field(1, 22), field(1, 18) + 150u * 2352);
    EXPECT_EQ(field(1, 26), engine->GetTotalSize());
    const auto& cue = copy->CueSheet();
    ASSERT_EQ(cue.size(), 6u);
    EXPECT_EQ(cue[0][1], 0x00);
    EXPECT_EQ(cue[3][1], 0x02);
    EXPECT_EQ(cue[3][2], 0x00);
    EXPECT_EQ(cue[5][1], 0xAA);

    // The audio track's blocks as the copy track reads them, in pieces of at most 32 KB.
    ASSERT_EQ(engine->StartTrack(1), 0);
    std::vector<BYTE> blocks(20 * 2352, 0xEE);
    ASSERT_EQ(engine->ReadBlocks(blocks.data(), audioStart, 20, 2352), 0);
    EXPECT_EQ(blocks, pcm);
    // Nothing past the track's last block is read: the rest stays silent.
    ASSERT_EQ(engine->ReadBlocks(blocks.data(), audioStart + 15, 10, 2352), 0);
    EXPECT_TRUE(std::equal(pcm.begin() + 15 * 2352, pcm.end(), blocks.begin()));
    EXPECT_TRUE(std::all_of(blocks.begin() + 5 * 2352, blocks.begin() + 10 * 2352,
                            [](BYTE b) { return b == 0; }));
    EXPECT_EQ(engine->EndTrack(1), 0);
    EXPECT_TRUE(progress.asked.empty());
    engine->Close();

    // From a drive that reads audio at single speed the user is asked first.
    SlowAudioModel slow(m_driver.get());
    for (int answer : {4, 0}) {
        SCOPED_TRACE(answer);
        std::unique_ptr<CDiscCopy> again(CreateCopyEngine(COPY_ON_THE_FLY, nullptr));
        GoOnProgress asked;
        asked.answer = answer;
        EXPECT_EQ(again->Run(&slow, nullptr, nullptr, &asked, nullptr, 0), answer == 4 ? 0 : 1);
        EXPECT_EQ(asked.asked, std::vector<int>{7});
        again->Close();
    }
}

} // namespace
namespace {

// The last audio track of the disc, read by a drive that lands some samples off. Late, the run
// that holds the disc's last block is placed by overlap as every other run. Early, no read gives
// the last samples of the disc (the drive reads no further than the lead-out): the block is
// counted unsound and reported, never passed as copied.
TEST_F(CopyEngineTest, TheLastBlockOfTheDiscIsConfirmedOrCountedUnsound) {
    KELO_REQUIRE_TOOL("xorriso");
    const auto pcm = kelotest::TestAudio(150, 3);
    InsertDisc(MakeIso(), {{pcm}});
    const std::size_t lastBlock = pcm.size() - 2352;
    for (int jitter : {300, -300, -587}) {
        SCOPED_TRACE(jitter);
        CKeloError::ClearErrors();
        m_recorder->SetAudioJitter(jitter);
        const std::string wave = (m_dir / ("end" + std::to_string(jitter) + ".wav")).string();
        ASSERT_EQ(CopyWave(1, wave), 0) << ErrorList();
        const std::vector<BYTE> file = kelotest::ReadFileBytes(wave);
        ASSERT_EQ(file.size(), 44 + pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + long(lastBlock), file.begin() + 44));
        const bool exact = std::equal(pcm.begin(), pcm.end(), file.begin() + 44);
        EXPECT_EQ(exact, jitter > 0);
        EXPECT_EQ(m_unsound, exact ? 0 : 1);
        auto records = CopyRecords();
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const auto& r) { return r.first == -12; }),
                  exact ? 0 : 1)
            << ErrorList();
    }
}

} // namespace
