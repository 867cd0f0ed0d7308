// Whole on-the-fly copies: the mixed disc of one emulated drive of the virtual bus (an ISO data
// track and audio tracks, with a damaged and an unreadable run of blocks) copied by the generator
// of DiscCopy (loaded by its module name) through the transfer engine onto the blank CD-R of a
// second emulated recorder and into the image recorder. The written data track is judged by
// bsdtar and xorriso, the audio tracks by the source PCM.
#include "Kelo/compilation/burn/WriteModeCheck.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilations/copy/CopyCompilation.h"
#include "Kelo/compilations/copy/DiscCopyDoc.h"
#include "Kelo/compilations/image/ImageRecorderLink.h"
#include "base/WinPFile.h"
#include "codec/SectorCodec.h"
#include "emulated/DriveClock.h"
#include "interfaces/DiscCopyEngine.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "testing/CdrTestSupport.h"
#include "testing/ImageTestSupport.h"
#include "testing/KdgTestReader.h"
#include "testing/NullDriver.h"
#include "testing/NullProgress.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Bytes = std::vector<unsigned char>;

struct CopyGeneratorLibrary {
    CPluginLibrary module;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;

    static CopyGeneratorLibrary& Get() {
        static auto* library = new CopyGeneratorLibrary;
        if (!library->module.IsLoaded())
            library->module.Load("DISCCOPY.DLL", Entry("OpenGenerator", library->open),
                                 Entry("CloseGenerator", library->close));
        return *library;
    }
};

// The recorder the copy compilation checks its tracks against.
class RecorderLink : public CImageRecorderLink {
public:
    CDRDriver* driver = nullptr;
    CDRDriver* GetDriver() override { return driver; }
    int CheckWriteModes(CTrack* first, CDRDriver* d, int dao, int apply) override {
        return CheckTrackWriteModes(first, d, dao, apply);
    }
};

// The CD copy document as the generator sees it: kind 9 with a copy compilation and a source.
class CopyDocument : public CCompilationInterface {
public:
    CCopyCompilation copy;
    CDRDriver* source = nullptr;
    int IsKind(int kind) override { return kind == kCompilationImage; }
    const char* GetTypeName() override { return "CDCOPY"; }
    CCompilationInterface* GetCopySource() override { return &copy; }
    CDRDriver* GetSourceDriver() override { return source; }
};

class Progress : public kelotest::NullProgress {
public:
    int AskReadError(int, int question) override {
        questions.push_back(question);
        return answer;
    }
    CBurnProgress* BeginPhase(int code) override {
        phases.push_back(code);
        return this;
    }
    int answer = kReadErrorGoOn;
    std::vector<int> questions;
    std::vector<int> phases;
};

// A source drive that falls behind: every read of the disc lets time pass on the recorder's clock.
class SlowSource : public kelotest::NullDriver {
public:
    SlowSource(CDRDriver* inner, aspi::CTestDriveClock& clock) : m_inner(inner), m_clock(clock) {}
    int GetCapability(int id, CAPVALUE* value) override {
        return m_inner->GetCapability(id, value);
    }
    int LogError(const char* f, int l, int c) override { return m_inner->LogError(f, l, c); }
    CDiscInfo* CreateDiscInfo() override { return m_inner->CreateDiscInfo(); }
    CTrackInfo* CreateTrackInfo(int m) override { return m_inner->CreateTrackInfo(m); }
    int ReadMCN(char* c) override { return m_inner->ReadMCN(c); }
    int ReadISRC(int t, char* i) override { return m_inner->ReadISRC(t, i); }
    int Read(CBuffer* b, int lba, int n) override { return Lag(m_inner->Read(b, lba, n)); }
    int ReadSectors(void* d, int lba, int n, int size, int retries, int zero) override {
        return Lag(m_inner->ReadSectors(d, lba, n, size, retries, zero));
    }
    int ReadCDDA(CBuffer* b, int lba, int n, int k, int r) override {
        return Lag(m_inner->ReadCDDA(b, lba, n, k, r));
    }
    int SetReadMode(int m, int f) override { return m_inner->SetReadMode(m, f); }
    int RestoreReadMode(int m, int* s, int f) override { return m_inner->RestoreReadMode(m, s, f); }
    int SetSpeed(int kBps) override { return m_inner->SetSpeed(kBps); }
    int Seek(int lba) override { return m_inner->Seek(lba); }

private:
    int Lag(int result) {
        m_clock.Advance(aspi::DriveSeconds(2.0));
        return result;
    }
    CDRDriver* m_inner;
    aspi::CTestDriveClock& m_clock;
};

class CopyOnTheFlyTest : public cdrtest::RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_stdRec.Loaded());
        ASSERT_NE(CopyGeneratorLibrary::Get().open, nullptr)
            << CopyGeneratorLibrary::Get().module.Error().Describe();
        CKeloError::SetMaxErrors(0);
        m_before = SetImageRecorderLink(&m_link);
    }
    void TearDown() override {
        SetImageRecorderLink(m_before);
        m_source.reset();
        m_target.reset();
        RecorderBusTest::TearDown();
        CKeloError::SetMaxErrors(200);
    }

    std::string MakeIso() {
        std::string iso = kelotest::MakeTextFileIso(m_dir.Path(), 40000);
        EXPECT_TRUE(std::filesystem::exists(iso)) << "xorriso made no image";
        return iso;
    }

    // The mixed disc in the source drive (target 1); a blank CD-R in the recorder (target 2).
    void InsertDiscs(const std::string& iso) {
        std::string error;
        m_audio = {{kelotest::TestAudio(40, 1)}, {kelotest::TestAudio(30, 2)}};
        auto disc = kelotest::MixedDisc(iso, m_audio, &error);
        ASSERT_TRUE(disc) << error;
        InsertDiscs(std::move(disc));
    }

    // A source disc of the test's own in the source drive (target 1); a blank CD-R in the
    // recorder (target 2).
    void InsertDiscs(std::unique_ptr<aspi::CCdDisc> disc) {
        m_disc = disc.get();
        m_sourceDrive = AddRecorder(1, "RICOH", "MP6200S", "1.0", std::move(disc));
        m_sourceDrive->SetRealTime(false);
        m_recorder = AddRecorder(2, "YAMAHA", "CDR400");
        m_recorder->SetRealTime(false);
        m_source = m_stdRec.ConnectOwned(0, 1);
        m_target = m_stdRec.ConnectOwned(0, 2);
        ASSERT_TRUE(m_source && m_target);
        m_document.source = m_source.get();
        m_link.driver = m_target.get();
    }

    // A disc-at-once copy onto the CD-R: on the fly, or through an image file with the CD copy
    // document as the program runs it.
    int CopyDiscAtOnce(bool onTheFly) {
        Progress progress;
        CTransfer* transfer = OpenTransfer(m_target.get(), kTransferInterfaceVersion);
        if (!transfer)
            return -1002;
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        int burnt = -1003;
        if (onTheFly) {
            m_document.copy.SetWriteMode(1, 1);
            burnt = Burn(transfer, progress);
        } else {
            CDiscCopyDoc document;
            document.SetDrives(m_source.get(), m_target.get(), false);
            document.SetImageFile((m_dir / "copy.kdg").c_str(), 1);
            document.GetBurnSettings().m_bDiscAtOnce = 1;
            document.GetBurnSettings().m_bFinalize = 1;
            document.SetProgress(&progress);
            if (const char* name = document.GetGeneratorName()) {
                burnt = Burn(transfer, progress, &document.GetCompilation(), name);
                document.OnBurnFinished(burnt == 0);
            }
        }
        CloseTransfer(transfer);
        return burnt;
    }

    // One burn as the burn routine drives a generator: DiscCopy's, or the one a name gives.
    int Burn(CTransfer* transfer, Progress& progress, CCompilationInterface* compilation = nullptr,
             const char* name = "DISCCOPY.DLL") {
        CPluginLibrary module;
        PFN_OpenGenerator open = nullptr;
        PFN_CloseGenerator close = nullptr;
        if (!module.Load(name, Entry("OpenGenerator", open), Entry("CloseGenerator", close)))
            return -1001;
        CTrackGenerator* generator = open();
        if (!generator)
            return -1000;
        compilation = compilation ? compilation : &m_document;
        int result = generator->Prepare(&progress, compilation, transfer, 0);
        if (result == 0)
            result = generator->Generate(&progress, transfer, 1, 1);
        generator->Cleanup(&progress);
        // The blocks the pass filled with zeros, while its engine is there to say.
        m_filled = 0;
        if (CDiscCopy* engine = m_document.copy.GetCopyEngine(); engine && name[0] == 'D')
            m_filled = engine->GetFilledBlocks(&m_filledFirst, &m_filledLast);
        close(generator);
        return result;
    }

    // The written data track as an ISO file, judged by the outside tools against the source tree.
    void ExpectSameFiles(const Bytes& track, const std::string& name) {
        const std::string path = (m_dir / (name + ".iso")).string();
        kelotest::WriteFileBytes(path, track.data(), track.size());
        const std::filesystem::path out = m_dir / (name + "-out");
        std::filesystem::create_directories(out);
        auto tar = kelotest::RunTool("bsdtar -xf " + kelotest::Quote(path) + " -C " +
                                     kelotest::Quote(out.string()) + " 2>&1");
        ASSERT_EQ(tar.exitCode, 0) << tar.output;
        for (const char* file : {"FILE0.TXT", "FILE1.TXT", "FILE2.TXT", "sub/NOTE.TXT"})
            EXPECT_EQ(kelotest::ReadFileText(out / file),
                      kelotest::ReadFileText(m_dir / "tree" / file))
                << name << " " << file;
        auto listed =
            kelotest::RunTool("xorriso -indev " + kelotest::Quote(path) + " -find / -type f 2>&1");
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        EXPECT_NE(listed.output.find("/sub/NOTE.TXT"), std::string::npos) << listed.output;
    }

    std::vector<std::pair<int, std::string>> CopyRecords(const char* type = "DISCCOPY") const {
        std::vector<std::pair<int, std::string>> found;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (std::string(e->GetTypeName()) == type) {
                char line[256] = {};
                e->GetDescriptionLine(1, line, sizeof(line));
                found.push_back({e->GetError(), line});
            }
        return found;
    }

    cdrtest::CStdRecLibrary m_stdRec;
    cdrtest::CStdRecLibrary::Driver m_source, m_target;
    kelotest::TempDir m_dir;
    aspi::CCdDisc* m_disc = nullptr;
    aspi::CMmcRecorder* m_recorder = nullptr;
    aspi::CMmcRecorder* m_sourceDrive = nullptr;
    std::vector<kelotest::AudioTrackSpec> m_audio;
    CopyDocument m_document;
    RecorderLink m_link;
    CImageRecorderLink* m_before = nullptr;
    int m_filled = 0;
    long m_filledFirst = 0;
    long m_filledLast = 0;
};

TEST_F(CopyOnTheFlyTest, AMixedDiscIsCopiedOntoTheRecorderAndIntoTheImageRecorder) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    const std::string iso = MakeIso();
    InsertDiscs(iso);
    const Bytes source = kelotest::ReadFileBytes(iso);
    const int dataBlocks = int(source.size() / 2048);
    // A run the drive cannot read, in the system area the file system leaves to zeros.
    ASSERT_GT(dataBlocks, 100);
    ASSERT_TRUE(std::all_of(source.begin() + 3 * 2048, source.begin() + 6 * 2048,
                            [](unsigned char b) { return b == 0; }));
    for (int lba = 3; lba < 6; ++lba)
        m_disc->SetUnreadable(lba);
    // A sector whose damage the drive's own correction mends.
    m_disc->DamageSector(20, 300, 0x81);

    // Onto the CD-R, disc-at-once.
    m_link.driver = m_target.get();
    CTransfer* transfer = OpenTransfer(m_target.get(), kTransferInterfaceVersion);
    ASSERT_NE(transfer, nullptr);
    transfer->SetOption(TRFOPT_FINALIZE, 1);
    Progress progress;
    EXPECT_EQ(Burn(transfer, progress), 0) << cdrtest::ErrorList();
    CloseTransfer(transfer);
    EXPECT_TRUE(m_document.copy.IsDiscAtOnce());
    // The engine went with its generator: the next copy's engine, wherever it is made, builds its
    // own tracks.
    EXPECT_EQ(m_document.copy.GetCopyEngine(), nullptr);
    EXPECT_EQ(m_document.copy.GetTrackCount(), 0);
    EXPECT_NE(std::find(progress.phases.begin(), progress.phases.end(), 53), progress.phases.end());
    // The unreadable run alone is filled, and counted; nothing is reported as it goes (a copy
    // on the fly goes on past unreadable blocks, and says so when it ends).
    EXPECT_TRUE(CopyRecords().empty()) << cdrtest::ErrorList();
    EXPECT_EQ(m_filled, 3);
    EXPECT_EQ(m_filledFirst, 3);
    EXPECT_EQ(m_filledLast, 5);

    const aspi::CCdDisc* written = m_recorder->Disc();
    ASSERT_EQ(written->Tracks().size(), 3u);
    Bytes track;
    ASSERT_TRUE(kelotest::TrackUserData(*written, written->Tracks()[0], track));
    ASSERT_GE(track.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), track.begin()));
    ExpectSameFiles(track, "cdr");
    for (std::size_t t = 0; t < m_audio.size(); ++t) {
        const aspi::CCdTrack& audio = written->Tracks()[t + 1];
        EXPECT_EQ(audio.start - audio.pregapStart, 150) << t;
        ASSERT_EQ(std::size_t(audio.length) * 2352, m_audio[t].pcm.size()) << t;
        Bytes pcm;
        ASSERT_TRUE(kelotest::TrackPcm(*written, audio, pcm));
        EXPECT_TRUE(pcm == m_audio[t].pcm) << "track " << t + 2;
    }

    // Into the image recorder: the same data track and audio.
    CKeloError::ClearErrors();
    ASSERT_TRUE(imagetest::ImageLibrary::Get().Loaded());
    imagetest::DriverPtr imageRecorder = imagetest::ConnectRecorder();
    ASSERT_NE(imageRecorder, nullptr);
    m_link.driver = imageRecorder.get();
    m_document.copy.SetWriteMode(1, 1);
    const std::string out = (m_dir / "copy.kdg").string();
    {
        WinPFile file(out.c_str(), kPFileWrite);
        ASSERT_EQ(imageRecorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&file)), 0);
        CTransfer* toImage = OpenTransfer(imageRecorder.get(), kTransferInterfaceVersion);
        ASSERT_NE(toImage, nullptr);
        Progress again;
        EXPECT_EQ(Burn(toImage, again), 0) << cdrtest::ErrorList();
        CloseTransfer(toImage);
        imageRecorder->SetCapability(CDRCAP_IMAGEFILE, 0);
    }
    const Bytes image = kelotest::ReadFileBytes(out);
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_GE(parsed.firstChunk, 150u * 2048 + source.size());
    const Bytes imageTrack(image.begin() + 150 * 2048,
                           image.begin() + 150 * 2048 + long(track.size()));
    EXPECT_TRUE(imageTrack == track);
}

TEST_F(CopyOnTheFlyTest, ASourceThatFallsBehindEndsInABufferUnderrunNotInACompleteDisc) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDiscs(MakeIso());
    aspi::CTestDriveClock clock;
    m_recorder->SetClock(&clock);
    m_recorder->SetRealTime(true);
    m_recorder->SetBufferBytes(64 * 2352);
    SlowSource slow(m_source.get(), clock);
    m_document.source = &slow;
    m_link.driver = m_target.get();
    CTransfer* transfer = OpenTransfer(m_target.get(), kTransferInterfaceVersion);
    ASSERT_NE(transfer, nullptr);
    Progress progress;
    EXPECT_NE(Burn(transfer, progress), 0);
    CloseTransfer(transfer);
    m_recorder->SetClock(nullptr);
    EXPECT_GT(m_recorder->Underruns(), 0);
    bool underrun = false;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[128] = {};
        e->GetDescriptionLine(0, line, sizeof(line));
        underrun = underrun || std::string(line) == "Buffer underrun";
    }
    EXPECT_TRUE(underrun) << cdrtest::ErrorList();
    // Nothing on the disc passes for a finished copy.
    const aspi::CCdDisc* written = m_recorder->Disc();
    EXPECT_FALSE(written->Finalized());
    for (const aspi::CCdTrack& track : written->Tracks())
        EXPECT_TRUE(track.damaged || !track.complete) << track.number;
}

// The CD copy document through an image file: the engine reads the disc raw into the image (the
// damaged sector mended by the codec, the unreadable run filled and reported), the image is read
// back and the image generator writes it onto the CD-R; the image is deleted only once written.
TEST_F(CopyOnTheFlyTest, TheCopyDocumentCopiesThroughAnImageFileAndDeletesItOnceWritten) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    const std::string iso = MakeIso();
    InsertDiscs(iso);
    const Bytes source = kelotest::ReadFileBytes(iso);
    for (int lba = 3; lba < 6; ++lba)
        m_disc->SetUnreadable(lba);
    m_disc->DamageSector(20, 300, 0x81);
    m_link.driver = m_target.get();

    const std::string image = (m_dir / "copy.kdg").string();
    Progress progress;
    {
        CDiscCopyDoc document;
        document.SetDrives(m_source.get(), m_target.get(), false);
        EXPECT_FALSE(document.IsOnTheFly());
        document.SetImageFile(image.c_str(), 1);
        CDiscCopyReadOptions read;
        read.mode1Option = 1;
        read.ignoreDataErrors = 1;
        document.SetReadOptions(read);
        document.GetBurnSettings().m_bDiscAtOnce = 1;
        document.GetBurnSettings().m_bFinalize = 1;
        document.SetProgress(&progress);
        const char* name = document.GetGeneratorName();
        ASSERT_NE(name, nullptr) << cdrtest::ErrorList();
        EXPECT_STREQ(name, "IMAGESOURCE.DLL");
        ASSERT_TRUE(std::filesystem::exists(image));
        // Read with leave to go on past unreadable blocks: nothing to report until the end.
        EXPECT_TRUE(CopyRecords().empty()) << cdrtest::ErrorList();

        CTransfer* transfer = OpenTransfer(m_target.get(), kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        const int burnt = Burn(transfer, progress, &document.GetCompilation(), name);
        CloseTransfer(transfer);
        EXPECT_EQ(burnt, 0) << cdrtest::ErrorList();
        document.OnBurnFinished(burnt == 0);
        // The copy ends with the blocks it filled.
        const auto told = CopyRecords("DISCCOPYDOC");
        ASSERT_EQ(told.size(), 1u) << cdrtest::ErrorList();
        EXPECT_EQ(told[0].first, -8);
        EXPECT_EQ(told[0].second, "3 blocks, 00:02.03 to 00:02.05");
    }
    EXPECT_FALSE(std::filesystem::exists(image));

    const aspi::CCdDisc* written = m_recorder->Disc();
    ASSERT_EQ(written->Tracks().size(), 3u);
    Bytes track;
    ASSERT_TRUE(kelotest::TrackUserData(*written, written->Tracks()[0], track));
    ASSERT_GE(track.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), track.begin()));
    ExpectSameFiles(track, "through-image");
    for (std::size_t t = 0; t < m_audio.size(); ++t) {
        const aspi::CCdTrack& audio = written->Tracks()[t + 1];
        ASSERT_EQ(std::size_t(audio.length) * 2352, m_audio[t].pcm.size()) << t;
        Bytes pcm;
        ASSERT_TRUE(kelotest::TrackPcm(*written, audio, pcm));
        EXPECT_TRUE(pcm == m_audio[t].pcm) << "track " << t + 2;
    }
}

TEST_F(CopyOnTheFlyTest, TheCopyDocumentKeepsTheImageWhenTheWriteFailsOrTheUserSaysSo) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDiscs(MakeIso());
    m_link.driver = m_target.get();
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        const std::string image = (m_dir / ("kept" + std::to_string(keep) + ".kdg")).string();
        {
            CDiscCopyDoc document;
            document.SetDrives(m_source.get(), m_target.get(), false);
            document.SetImageFile(image.c_str(), keep ? 0 : 1);
            Progress progress;
            document.SetProgress(&progress);
            ASSERT_STREQ(document.GetGeneratorName(), "IMAGESOURCE.DLL") << cdrtest::ErrorList();
            // keep 0: the write failed; keep 1: the user wants the image.
            document.OnBurnFinished(keep);
        }
        EXPECT_TRUE(std::filesystem::exists(image));
        // The source disc came out once read; it goes back in for the next copy.
        EXPECT_TRUE(m_sourceDrive->TrayOpen());
        m_sourceDrive->InsertDisc(m_sourceDrive->RemoveDisc());
    }
}

// A raw sector that fails its check and then cannot be read again is taken as the first read
// gave it, from the image file: the document opened the file for writing alone, so the read
// failed and the whole copy ended as "Error writing image file". It is reported and counted, and
// the copy goes on.
TEST_F(CopyOnTheFlyTest, ABadSectorThatCannotBeReadAgainIsTakenFromTheImage) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDiscs(MakeIso());
    m_link.driver = m_target.get();
    for (int offset = 200; offset < 700; ++offset) // more than the code can mend
        m_disc->DamageSector(20, offset, 0xFF);
    aspi::CBusFault unreadable; // after the first read, which gave the damaged bytes
    unreadable.lba = 20;
    unreadable.skip = 1;
    Fault(1, unreadable);
    const std::string image = (m_dir / "copy.kdg").string();
    CDiscCopyDoc document;
    document.SetDrives(m_source.get(), m_target.get(), false);
    document.SetImageFile(image.c_str(), 0);
    CDiscCopyReadOptions read;
    read.mode1Option = 1;
    document.SetReadOptions(read);
    Progress progress;
    document.SetProgress(&progress);
    EXPECT_STREQ(document.GetGeneratorName(), "IMAGESOURCE.DLL") << cdrtest::ErrorList();
    const auto records = CopyRecords();
    ASSERT_EQ(records.size(), 1u) << cdrtest::ErrorList();
    EXPECT_EQ(records[0], (std::pair<int, std::string>{-11, "00:02.20"}));
    EXPECT_EQ(progress.questions, std::vector<int>{2}) << "asked once about the block";
    // The sector as the first read gave it (no filler, which would pass the check), in place in
    // the image between its good neighbours.
    Bytes file = kelotest::ReadFileBytes(image);
    ASSERT_GE(file.size(), std::size_t(150 + 21) * 2352);
    EXPECT_EQ(CheckMode1Sector(file.data() + std::size_t(150 + 20) * 2352, 0), 0);
    EXPECT_EQ(CheckMode1Sector(file.data() + std::size_t(150 + 19) * 2352, 0), 1);
    EXPECT_EQ(CheckMode1Sector(file.data() + std::size_t(150 + 21) * 2352, 0), 1);
}

// A copy takes a disc of one session: a second session (one a copy would lose) is refused
// before anything is read, on the fly or through an image; the disc comes out, and when no
// other comes (without a window the document cannot ask for one) the record says why.
TEST_F(CopyOnTheFlyTest, ASourceOfTwoSessionsIsRefused) {
    KELO_REQUIRE_TOOL("xorriso");
    const std::string iso = MakeIso();
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(iso, {0, 100}, &error);
    ASSERT_TRUE(disc) << error;
    aspi::CMmcRecorder* drive = AddRecorder(1, "RICOH", "MP6200S", "1.0", std::move(disc));
    drive->SetRealTime(false);
    m_source = m_stdRec.ConnectOwned(0, 1);
    ASSERT_TRUE(m_source);
    for (int onTheFly : {0, 1}) {
        SCOPED_TRACE(onTheFly);
        CKeloError::ClearErrors();
        const std::string image = (m_dir / "refused.kdg").string();
        CDiscCopyDoc document;
        document.SetDrives(m_source.get(), nullptr, false);
        document.SetOnTheFly(onTheFly);
        document.SetImageFile(image.c_str(), 1);
        Progress progress;
        document.SetProgress(&progress);
        EXPECT_EQ(document.GetGeneratorName(), nullptr);
        const auto records = CopyRecords("DISCCOPYDOC");
        ASSERT_EQ(records.size(), 1u) << cdrtest::ErrorList();
        EXPECT_EQ(records[0].first, -6);
        EXPECT_FALSE(std::filesystem::exists(image));
        EXPECT_TRUE(drive->TrayOpen());
        drive->InsertDisc(drive->RemoveDisc());
    }
}

TEST_F(CopyOnTheFlyTest, TheCopyDocumentChoosesHowToCopyByTheDrives) {
    KELO_REQUIRE_TOOL("xorriso");
    InsertDiscs(MakeIso());
    // One device as source and recorder: never on the fly.
    CDiscCopyDoc same;
    same.SetDrives(m_target.get(), m_target.get(), true);
    EXPECT_FALSE(same.SetOnTheFly(1));
    EXPECT_FALSE(same.IsOnTheFly());
    // The image recorder: always on the fly, and the document names DiscCopy.
    ASSERT_TRUE(imagetest::ImageLibrary::Get().Loaded());
    imagetest::DriverPtr imageRecorder = imagetest::ConnectRecorder();
    ASSERT_NE(imageRecorder, nullptr);
    m_link.driver = imageRecorder.get();
    CDiscCopyDoc toImage;
    toImage.SetDrives(m_source.get(), imageRecorder.get(), false);
    EXPECT_TRUE(toImage.IsOnTheFly());
    EXPECT_STREQ(toImage.GetGeneratorName(), "DISCCOPY.DLL");
    EXPECT_EQ(toImage.GetCompilation().GetCopySource(), &toImage.GetCopyCompilation());
    EXPECT_EQ(toImage.GetCompilation().GetSourceDriver(), m_source.get());
    // Without a source drive nothing is burnt.
    CDiscCopyDoc none;
    EXPECT_EQ(none.GetGeneratorName(), nullptr);
}

// The ISRCs and the copy bits of an audio CD are written with its copy, on the fly and through
// an image file, disc-at-once and track-at-once: the engine read the ISRCs into its disc-at-once
// record, but neither the copy's tracks nor the image's took them from there, nor did the
// transfer engine's disc-at-once record take them from the tracks, so every copy came out
// without them. A code the drive reports that no ISRC can be (a recorder refuses it in its
// sheet) is left out, and the copy goes on.
TEST_F(CopyOnTheFlyTest, TheIsrcsAndCopyBitsOfAnAudioCdAreCopied) {
    struct Case {
        bool onTheFly;
        bool discAtOnce;
    };
    for (const Case c :
         {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.onTheFly ? "on the fly" : "through an image") +
                     (c.discAtOnce ? ", disc-at-once" : ", track-at-once"));
        CKeloError::ClearErrors();
        auto disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdRom);
        // Pauses of the standard length: track-at-once writes them faithfully.
        const std::vector<kelotest::AudioTrackSpec> audio = {
            {kelotest::TestAudio(300, 1), 0},
            {kelotest::TestAudio(310, 2), 150, {}, 0},
            {kelotest::TestAudio(305, 3), 150},
            {kelotest::TestAudio(300, 4), 150}};
        for (const kelotest::AudioTrackSpec& spec : audio)
            kelotest::AppendAudioTrack(*disc, spec);
        disc->Tracks()[0].isrc = "DEA121100001";
        disc->Tracks()[1].isrc = "USABC9900002";
        disc->Tracks()[3].isrc = "de-a12-11-04"; // no ISRC
        disc->Catalog() = "4006381333931";
        const aspi::CCdDisc& source = *disc;
        if (!m_sourceDrive) {
            InsertDiscs(std::move(disc));
        } else {
            m_sourceDrive->RemoveDisc();
            m_sourceDrive->InsertDisc(std::move(disc));
            m_recorder->RemoveDisc();
            m_recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        }
        Progress progress;
        CTransfer* transfer = OpenTransfer(m_target.get(), kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        int burnt = -1;
        if (c.onTheFly) {
            m_document.source = m_source.get();
            m_document.copy.SetWriteMode(c.discAtOnce, 1);
            burnt = Burn(transfer, progress);
        } else {
            CDiscCopyDoc document;
            document.SetDrives(m_source.get(), m_target.get(), false);
            document.SetImageFile((m_dir / "audio.kdg").c_str(), 1);
            document.GetBurnSettings().m_bDiscAtOnce = c.discAtOnce;
            document.GetBurnSettings().m_bFinalize = 1;
            document.SetProgress(&progress);
            const char* name = document.GetGeneratorName();
            ASSERT_NE(name, nullptr) << cdrtest::ErrorList();
            burnt = Burn(transfer, progress, &document.GetCompilation(), name);
            document.OnBurnFinished(burnt == 0);
        }
        CloseTransfer(transfer);
        ASSERT_EQ(burnt, 0) << cdrtest::ErrorList();
        EXPECT_TRUE(progress.questions.empty());

        const aspi::CCdDisc* written = m_recorder->Disc();
        ASSERT_EQ(written->Tracks().size(), source.Tracks().size());
        for (std::size_t t = 0; t < audio.size(); ++t) {
            const aspi::CCdTrack& copy = written->Tracks()[t];
            EXPECT_EQ(copy.isrc, t == 3 ? "" : source.Tracks()[t].isrc) << "track " << t + 1;
            EXPECT_EQ(copy.control, source.Tracks()[t].control) << "track " << t + 1;
            Bytes pcm;
            ASSERT_TRUE(kelotest::TrackPcm(*written, copy, pcm));
            EXPECT_TRUE(pcm == audio[t].pcm) << "track " << t + 1;
        }
        // The catalog number goes to the recorder in the disc-at-once sheet alone.
        if (c.discAtOnce) {
            EXPECT_EQ(written->Catalog(), source.Catalog());
        }
    }
}

// The pregaps of an audio CD are copied with what they hold, on the fly and through an image
// file: a hidden track before the first track's index 1, the sound between two live tracks.
// On the fly the recorder wrote every pregap as silence and called the copy clean; through an
// image a first track that starts after block 0 made an image the copy could not write ("Image
// file is invalid", once the whole disc was read). The blocks between two tracks written
// track-at-once, which the drive refuses as outside a track, are silence and no damage.
TEST_F(CopyOnTheFlyTest, TheAudioInPregapsIsCopied) {
    auto disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdRom);
    kelotest::AppendAudioTrack(*disc, {kelotest::TestAudio(400, 1), 0});
    kelotest::AppendAudioTrack(*disc, {kelotest::TestAudio(320, 2), 150});
    kelotest::AppendAudioTrack(*disc, {kelotest::TestAudio(310, 3), 150});
    auto& tracks = disc->Tracks();
    // Track 1 begins with 300 blocks of a hidden track; the tracks behind it move up.
    const std::vector<unsigned char> hidden = kelotest::TestAudio(300, 4);
    tracks[0].data.insert(tracks[0].data.begin(), hidden.begin(), hidden.end());
    tracks[0].start += 300;
    for (std::size_t t = 1; t < tracks.size(); ++t) {
        tracks[t].pregapStart += 300;
        tracks[t].dataStart += 300;
        tracks[t].start += 300;
    }
    // Sound in track 2's pregap, and in track 3's after two blocks of no track.
    const std::vector<unsigned char> applause = kelotest::TestAudio(150, 5);
    std::copy(applause.begin(), applause.end(), tracks[1].data.begin());
    tracks[2].data.erase(tracks[2].data.begin(), tracks[2].data.begin() + 2 * 2352);
    tracks[2].pregapStart += 2;
    tracks[2].dataStart += 2;
    std::copy(applause.begin(), applause.end() - 2 * 2352, tracks[2].data.begin());
    disc->Sessions().back().leadOutStart = tracks.back().End();
    const aspi::CCdDisc& source = *disc;
    InsertDiscs(std::move(disc));

    for (bool onTheFly : {true, false}) {
        SCOPED_TRACE(onTheFly ? "on the fly" : "through an image");
        CKeloError::ClearErrors();
        m_recorder->RemoveDisc();
        m_recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        m_sourceDrive->InsertDisc(m_sourceDrive->RemoveDisc());
        const int burnt = CopyDiscAtOnce(onTheFly);
        ASSERT_EQ(burnt, 0) << cdrtest::ErrorList();
        EXPECT_TRUE(CopyRecords("DISCCOPYDOC").empty()) << cdrtest::ErrorList();
        EXPECT_EQ(m_filled, 0);

        const aspi::CCdDisc* written = m_recorder->Disc();
        ASSERT_EQ(written->Tracks().size(), tracks.size());
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            EXPECT_EQ(written->Tracks()[t].start, tracks[t].start) << "track " << t + 1;
            EXPECT_EQ(written->Tracks()[t].End(), tracks[t].End()) << "track " << t + 1;
        }
        for (int lba = 0; lba < tracks.back().End(); ++lba) {
            std::array<BYTE, 2352> copy{}, original{};
            ASSERT_TRUE(written->RawSector(lba, copy)) << lba;
            if (!source.RawSector(lba, original))
                original.fill(0); // no track's block: silence
            ASSERT_TRUE(copy == original) << "block " << lba;
        }
    }
}

TEST(DiscCopyDocSettingsTest, TheStoredChoicesComeInAndGoBackOut) {
    CCompilationUiApp services;
    CDiscCopyChoice stored;
    stored.deleteImage = 0;
    stored.readSpeed = 1200;
    stored.retries = 5;
    stored.abortOnDataError = 0;
    stored.mode1Option = 1;
    stored.mode2Option = 7; // not a choice of the page: read as user data
    stored.readAudioSub = 0;
    stored.ignoreAudioErrors = 1;
    stored.jitter = 1;
    services.SetDiscCopyChoice(stored);
    SetCompilationUiServices(&services);
    {
        CDiscCopyDoc document;
        CString path;
        int deleteImage = -1;
        document.GetImageFile(path, &deleteImage);
        EXPECT_EQ(deleteImage, 0);
        EXPECT_EQ(document.GetReadSpeed(), 1200);
        const CDiscCopyReadOptions& read = document.GetReadOptions();
        EXPECT_EQ(read.retries, 5);
        EXPECT_EQ(read.ignoreDataErrors, 1);
        EXPECT_EQ(read.mode1Option, 1);
        EXPECT_EQ(read.mode2Option, 0);
        EXPECT_EQ(read.readSubchannel, 0);
        EXPECT_EQ(read.ignoreAudioErrors, 1);
        EXPECT_EQ(read.jitterCorrection, 1);
        EXPECT_EQ(read.jitterMode, 1);

        CDiscCopyReadOptions changed = read;
        changed.jitterCorrection = 0;
        changed.ignoreDataErrors = 0;
        document.SetReadOptions(changed);
        document.SetReadSpeed(0);
        document.StoreSettings(false);
        EXPECT_EQ(services.GetDiscCopyChoice().readSpeed, 0);
        EXPECT_EQ(services.GetDiscCopyChoice().jitter, 1); // read options not written yet
        document.StoreSettings(true);
    }
    SetCompilationUiServices(nullptr);
    const CDiscCopyChoice back = services.GetDiscCopyChoice();
    EXPECT_EQ(back.jitter, 2);
    EXPECT_EQ(back.abortOnDataError, 1);
    EXPECT_EQ(back.mode2Option, 0);
}

} // namespace

namespace {

// The read page's ten values against the document's options: each Mode option and jitter mode
// shows as its check and choice, and comes back as it was.
TEST(DiscCopyDocSettingsTest, TheReadPageValuesMapToTheOptionsAndBack) {
    struct Case {
        int modeOption, raw, choice;
        int jitterCorrection, jitterMode, jitter, jitterChoice;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, -1,   1, 0,   1, 0},
        {1, 1,  0,   1, 1,   1, 1},
        {2, 1,  1,   0, 2,   0, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeOption);
        CDiscCopyDoc document(0);
        CDiscCopyReadOptions options;
        options.retries = 7;
        options.mode1Option = c.modeOption;
        options.mode2Option = c.modeOption;
        options.jitterCorrection = c.jitterCorrection;
        options.jitterMode = c.jitterMode;
        document.SetReadOptions(options);
        int v[10] = {};
        document.GetReadOptions(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                                &v[9]);
        EXPECT_EQ(v[0], 7);
        EXPECT_EQ(v[2], c.raw);
        EXPECT_EQ(v[3], c.choice);
        EXPECT_EQ(v[4], c.raw);
        EXPECT_EQ(v[5], c.choice);
        EXPECT_EQ(v[7], c.jitter);
        EXPECT_EQ(v[8], c.jitterChoice);
        document.SetReadOptions(CDiscCopyReadOptions{});
        document.SetReadOptions(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        EXPECT_EQ(document.GetReadOptions().mode1Option, c.modeOption);
        EXPECT_EQ(document.GetReadOptions().mode2Option, c.modeOption);
        EXPECT_EQ(document.GetReadOptions().jitterMode, c.jitterMode);
        EXPECT_EQ(document.GetReadOptions().jitterCorrection, c.jitterCorrection);
    }
}

} // namespace
