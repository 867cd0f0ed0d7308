// Mixed-mode discs written through the mixed-mode generator (MixSource.DLL, loaded by name) and
// the transfer engine into the image recorder, track-at-once and disc-at-once: an ISO part of a
// fixture tree and an audio part of three files that sox makes. The data track is judged by
// isoinfo (its listing) and bsdtar (its files, compared with the tree's), the audio tracks are
// the sources' PCM as sox decodes them. The same compilation also goes track-at-once onto the
// emulated recorder of the virtual bus through StdRec, whose disc holds the same tracks, and goes
// disc-at-once to emulated recorders of the disc-at-once families of the bus: the multimedia
// recorders' cue sheet (classic and packet style), the RICOH MP6200S vendor layout that takes
// every block raw, and the vendor libraries of Sony, Mitsumi and Yamaha.
#include "AudioSource/AudioSourceError.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "base/WinPFile.h"
#include "emulated/VendorCueRecorder.h"
#include "emulated/VendorRecorder.h"
#include "errlist/KeloError.h"
#include "interfaces/IsoCompilation.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/CdrTestSupport.h"
#include "testing/ImageTestSupport.h"
#include "testing/KdgTestReader.h"
#include "testing/NullProgress.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace audiodoc;
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

struct GeneratorLibrary {
    GeneratorLibrary() {
        library.Load("MIXSOURCE.DLL", Entry("OpenGenerator", open), Entry("CloseGenerator", close));
    }
    CPluginLibrary library;
    PFN_OpenGenerator open = nullptr;
    PFN_CloseGenerator close = nullptr;
    static GeneratorLibrary& Get() {
        static auto* library = new GeneratorLibrary;
        return *library;
    }
};

// The mixed-mode compilation the generator is handed: the two parts' interfaces.
class MixedCompilation : public CCompilationInterface {
public:
    MixedCompilation(CIsoDoc& iso, CAudioDoc& audio) : m_iso(iso), m_audio(audio) {}
    int IsKind(int kind) override { return kind == kCompilationIso || kind == kCompilationAudio; }
    const char* GetTypeName() override { return "MIX-MODECOMPILATION"; }
    CCompilationInterface* GetIsoPart() override { return m_iso.GetInterface(); }
    CCompilationInterface* GetAudioPart() override { return m_audio.GetCompilationInterface(); }

private:
    CIsoDoc& m_iso;
    CAudioDoc& m_audio;
};

std::string ErrorList() {
    std::string text;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[512] = {};
        e->GetDescriptionLine(0, line, sizeof line);
        text +=
            std::string(e->GetTypeName()) + " " + std::to_string(e->GetError()) + " " + line + "\n";
    }
    return text;
}

class MixBurnTest : public cdrtest::RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        ASSERT_TRUE(GeneratorLibrary::Get().open)
            << GeneratorLibrary::Get().library.Error().Describe();
        ASSERT_TRUE(kelotest::HaveTool("sox") && kelotest::HaveTool("isoinfo") &&
                    kelotest::HaveTool("bsdtar"));
        // The fixture tree: files in the root, a folder with a subfolder, an empty file.
        const fs::path tree = m_dir / "tree";
        fs::create_directories(tree / "DOCS" / "DEEP");
        Write(tree / "README.TXT", std::string(3000, 'r'));
        Write(tree / "EMPTY.DAT", "");
        Write(tree / "DOCS" / "NOTES.TXT", "notes of the mixed-mode disc\n");
        std::string big;
        for (int i = 0; i < 70000; ++i)
            big.push_back(static_cast<char>(i * 7 + i / 251));
        Write(tree / "DOCS" / "DEEP" / "LEAF.BIN", big);
        ASSERT_EQ(m_iso.AddFolderContentsOf(tree.c_str()), 1);
        isotest::Edit(m_iso)->m_bXA = 0;
        isotest::Edit(m_iso)->m_bMultiSession = 0;

        const std::string a = MakeWav(m_dir, "a.wav", 588 * long(m_blocks[0]), 1);
        const std::string b = MakeWav(m_dir, "b.flac", 588 * long(m_blocks[1]), 2);
        const std::string c = MakeWav(m_dir, "c.wav", 588 * long(m_blocks[2]), 3);
        ASSERT_FALSE(a.empty() || b.empty() || c.empty());
        for (const std::string& path : {a, b, c}) {
            ASSERT_TRUE(m_audio.AddFile(-1, path.c_str()));
            m_pcm.push_back(Pcm(path));
        }
    }
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        RecorderBusTest::TearDown();
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The PCM of an audio file as sox decodes it.
    Bytes Pcm(const std::string& path) const {
        const std::string raw = path + ".raw";
        kelotest::RunTool("sox " + kelotest::Quote(path) + " -t raw -e signed -b 16 -L " +
                          kelotest::Quote(raw));
        return kelotest::ReadFileBytes(raw);
    }

    // Track t's audio file (0: a.wav) rewritten with blocks blocks of another sound: a file the
    // compilation measured at another length.
    void Rewrite(int t, std::size_t blocks) {
        const char* names[3] = {"a.wav", "b.flac", "c.wav"};
        const std::string path = MakeWav(m_dir, names[t], 588 * long(blocks), 7 + t);
        ASSERT_FALSE(path.empty());
        m_blocks[std::size_t(t)] = blocks;
        m_pcm[std::size_t(t)] = Pcm(path);
    }

    // Both parts prepared as the mixed document prepares them, and one pass of the generator
    // over a transfer to driver; the pass's result. burnOptions: the options the burn routine
    // sets from the recorder for a disc-at-once write (the start address, and the blocks before
    // track 1 and of the lead-out that the driver asks the host for).
    int Burn(CDRDriver* driver, bool discAtOnce, bool burnOptions = false,
             CBurnProgress* shown = nullptr) {
        ScopedRecorder link(driver);
        m_audio.GetBurnSettings().m_bDiscAtOnce = discAtOnce;
        m_audio.NumberTracks();
        EXPECT_STREQ(m_iso.GetGeneratorName(), "ISOSOURCE.DLL") << ErrorList();
        EXPECT_STREQ(m_audio.GetGeneratorName(), "AUDIOSOURCE.DLL");
        CTransfer* transfer = OpenTransfer(driver, kTransferInterfaceVersion);
        if (!transfer)
            return -1000;
        transfer->SetOption(TRFOPT_FINALIZE, 1);
        if (burnOptions) {
            int start = 0;
            EXPECT_EQ(driver->FirstWriteableAddress(TRM_DATA_MODE1, &start), 0) << ErrorList();
            transfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(start));
            for (auto [id, option] : {std::pair{CDRCAP_DAOVALUE1, TRFOPT_LEADINBLOCKS},
                                      std::pair{CDRCAP_DAOVALUE2, TRFOPT_LEADOUTBLOCKS}}) {
                CAPVALUE value = 0;
                if (driver->GetCapability(id, &value) != 0)
                    value = 0;
                transfer->SetOption(option, static_cast<unsigned long>(value));
            }
            CKeloError::ClearErrors(); // the vendor query the other models refuse
        }
        MixedCompilation mixed(m_iso, m_audio);
        CTrackGenerator* generator = GeneratorLibrary::Get().open();
        kelotest::NullProgress quiet;
        CBurnProgress* progress = shown ? shown : &quiet;
        unsigned long blocks = 0;
        EXPECT_EQ(generator->GetSizeInBlocks(transfer, &mixed, &blocks), 0) << ErrorList();
        int result = generator->Prepare(progress, &mixed, transfer, 360000);
        if (result == 0)
            result = generator->Generate(progress, transfer, 1, 1);
        generator->Cleanup(progress);
        GeneratorLibrary::Get().close(generator);
        CloseTransfer(transfer);
        m_iso.OnBurnFinished(result == 0);
        return result;
    }

    // The compilation written into an image file through the image recorder; its bytes. expected:
    // the result the pass is to give.
    Bytes WriteImage(bool discAtOnce, int expected = 0, CBurnProgress* progress = nullptr) {
        imagetest::DriverPtr recorder = imagetest::ConnectRecorder();
        EXPECT_NE(recorder, nullptr);
        if (!recorder)
            return {};
        const std::string out = (m_dir / (discAtOnce ? "dao.kdg" : "tao.kdg")).string();
        {
            WinPFile file(out.c_str(), kPFileWrite);
            EXPECT_EQ(recorder->SetCapability(CDRCAP_IMAGEFILE, imagetest::ToCap(&file)), 0);
            EXPECT_EQ(Burn(recorder.get(), discAtOnce, false, progress), expected) << ErrorList();
            recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        }
        return kelotest::ReadFileBytes(out);
    }

    // Judges the image: the data track from start (bytes), the audio tracks from starts[1..3].
    void Judge(const Bytes& image, const std::vector<std::size_t>& starts, std::size_t isoBytes) {
        ASSERT_EQ(starts.size(), 4u);
        const fs::path iso = m_dir / "track1.iso";
        ASSERT_LE(starts[0] + isoBytes, image.size());
        {
            std::ofstream out(iso, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data() + starts[0]),
                      static_cast<std::streamsize>(isoBytes));
        }
        const kelotest::ToolResult listing =
            kelotest::RunTool("isoinfo -l -i " + kelotest::Quote(iso.string()) + " 2>&1");
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        for (const char* name : {"README.TXT;1", "EMPTY.DAT;1", "NOTES.TXT;1", "LEAF.BIN;1",
                                 "Directory listing of /DOCS/DEEP/"})
            EXPECT_NE(listing.output.find(name), std::string::npos) << name << "\n"
                                                                    << listing.output;
        const fs::path unpacked = m_dir / (std::to_string(starts[1]) + "-out");
        fs::create_directories(unpacked);
        const kelotest::ToolResult extracted =
            kelotest::RunTool("bsdtar -xf " + kelotest::Quote(iso.string()) + " -C " +
                              kelotest::Quote(unpacked.string()) + " 2>&1");
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
        for (const char* file : {"README.TXT", "EMPTY.DAT", "DOCS/NOTES.TXT", "DOCS/DEEP/LEAF.BIN"})
            EXPECT_EQ(kelotest::ReadFileBytes(unpacked / file),
                      kelotest::ReadFileBytes(m_dir / "tree" / file))
                << file;

        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(t);
            Bytes expected = m_pcm[std::size_t(t)];
            expected.resize(m_blocks[std::size_t(t)] * 2352, 0);
            ASSERT_LE(starts[std::size_t(t) + 1] + expected.size(), image.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                                   image.begin() + long(starts[std::size_t(t) + 1])));
        }
    }

    // The disc of an emulated recorder: one closed session, finalized, the data track and the
    // three audio tracks, judged as an image is (their data laid end to end).
    void ExpectTheDisc(const aspi::CCdDisc& written) {
        ASSERT_EQ(written.Sessions().size(), 1u);
        EXPECT_TRUE(written.Sessions()[0].closed);
        EXPECT_TRUE(written.Finalized());
        const auto& tracks = written.Tracks();
        ASSERT_EQ(tracks.size(), 4u);
        EXPECT_EQ(tracks[0].control & 4, 4);
        EXPECT_EQ(tracks[0].dataMode, 1);
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(tracks[std::size_t(t)].control & 4, 0);
        // Every block as the disc holds it: the user data of a data block behind its sync and
        // header, an audio block whole.
        Bytes disc;
        std::vector<std::size_t> starts;
        std::array<BYTE, 2352> sector{};
        for (const auto& track : tracks) {
            starts.push_back(disc.size());
            for (int lba = track.start; lba < track.End(); ++lba) {
                ASSERT_TRUE(written.RawSector(lba, sector)) << lba;
                if (track.control & 4) {
                    ASSERT_EQ(sector[15], 1) << "a Mode 1 block at " << lba;
                    disc.insert(disc.end(), sector.begin() + 16, sector.begin() + 16 + 2048);
                } else {
                    disc.insert(disc.end(), sector.begin(), sector.end());
                }
            }
        }
        Judge(disc, starts, starts[1]);
    }

    // Records of the driver library outlive a test until the fixture's TearDown clears them.
    cdrtest::CStdRecLibrary m_stdRec;
    kelotest::TempDir m_dir;
    CIsoDoc m_iso;
    CAudioDoc m_audio;
    std::vector<Bytes> m_pcm;
    // The audio tracks' lengths in blocks.
    std::array<std::size_t, 3> m_blocks = {400, 350, 320};
};

TEST_F(MixBurnTest, TrackAtOnceTheDataTrackThenTheAudioTracks) {
    const Bytes image = WriteImage(false);
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const std::vector<kdgtest::TrackRecord> tracks = kdgtest::Tracks(*parsed.Find("TINF"));
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].mode, TRM_DATA_MODE1);
    for (int t = 1; t < 4; ++t) {
        EXPECT_EQ(tracks[std::size_t(t)].mode, TRM_AUDIO_NOPRE);
        EXPECT_EQ(tracks[std::size_t(t)].length, m_blocks[std::size_t(t) - 1] * 2352);
    }
    Judge(image, {tracks[0].start, tracks[1].start, tracks[2].start, tracks[3].start},
          tracks[0].length);
}

TEST_F(MixBurnTest, DiscAtOnceOneCueSheetForAllTracks) {
    const Bytes image = WriteImage(true);
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const kdgtest::DaoRecord dao = kdgtest::Dao(*parsed.Find("DAOI"));
    ASSERT_EQ(dao.tracks.size(), 4u);
    EXPECT_EQ(dao.tracks[0].blockSize, 2048);
    EXPECT_EQ(dao.tracks[1].blockSize, 2352);
    // The cue sheet: a data track, then three audio tracks each after its pause.
    const kdgtest::Chunk* cues = parsed.Find("CUES");
    ASSERT_NE(cues, nullptr);
    ASSERT_GE(cues->data.size(), 8u * 4);
    EXPECT_EQ(cues->data[8] >> 4, 4);  // track 1, index 0: data
    EXPECT_EQ(cues->data[24] >> 4, 0); // track 2, index 0: audio
    Judge(image,
          {dao.tracks[0].index1, dao.tracks[1].index1, dao.tracks[2].index1, dao.tracks[3].index1},
          dao.tracks[0].end - dao.tracks[0].index1);
}

// A compilation keeps the lengths its tracks' files had when it was made (or saved). Disc-at-once
// the layout and the stream took those: b.flac rewritten longer was cut off at its old length,
// a.wav rewritten shorter was run out with silence to its old one, reported as written. The files
// are measured before the layout is made, and the disc holds them as they are now.
TEST_F(MixBurnTest, DiscAtOnceLaysTheAudioTracksOutAtTheirFilesPresentLengths) {
    Rewrite(0, 330);
    Rewrite(1, 420);
    const Bytes image = WriteImage(true);
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const kdgtest::DaoRecord dao = kdgtest::Dao(*parsed.Find("DAOI"));
    ASSERT_EQ(dao.tracks.size(), 4u);
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(dao.tracks[std::size_t(t)].end - dao.tracks[std::size_t(t)].index1,
                  m_blocks[std::size_t(t) - 1] * 2352)
            << t;
    Judge(image,
          {dao.tracks[0].index1, dao.tracks[1].index1, dao.tracks[2].index1, dao.tracks[3].index1},
          dao.tracks[0].end - dao.tracks[0].index1);
}

// A progress that runs an action when the data track's writing starts: a file changed while the
// disc is written.
class ActionOnDataTrack : public kelotest::NullProgress {
public:
    explicit ActionOnDataTrack(std::function<void()> action) : m_action(std::move(action)) {}
    int StartItem(CItemKind* item) override {
        if (m_action && item && item->IsKind(kTrackImage))
            std::exchange(m_action, nullptr)();
        return 0;
    }

private:
    std::function<void()> m_action;
};

// Disc-at-once there is no leaving a track out: its place is in the layout. A track whose file
// has gone stops the run before the disc is started, named, and nothing is written; a file that
// changes after the layout was made stops the run at its track, named, rather than sending a
// stream the cue sheet does not announce.
TEST_F(MixBurnTest, DiscAtOnceStopsAtAnAudioFileGoneOrChanged) {
    const std::string c = (m_dir / "c.wav").string();
    {
        SCOPED_TRACE("gone before the write");
        CKeloError::ClearErrors();
        ASSERT_TRUE(fs::remove(m_dir / "b.flac"));
        EXPECT_TRUE(WriteImage(true, kAudioSourceMissingFile).empty());
        EXPECT_NE(ErrorList().find("AUDIOSOURCE 2 "), std::string::npos) << ErrorList();
        char line[512] = {};
        ASSERT_NE(CKeloError::GetLast(), nullptr);
        CKeloError::GetLast()->GetDescriptionLine(1, line, sizeof line);
        EXPECT_STREQ(line, "b.flac"); // named by the track, as its file cannot be opened
        EXPECT_EQ(ErrorList().find("MIXSOURCE"), std::string::npos) << ErrorList();
    }
    Rewrite(1, 350);
    {
        SCOPED_TRACE("changed while the data track is written");
        CKeloError::ClearErrors();
        ActionOnDataTrack rewrite([this] { Rewrite(2, 500); });
        WriteImage(true, kAudioSourceChangedFile, &rewrite);
        EXPECT_NE(ErrorList().find("AUDIOSOURCE 5 Error: the file changed while the disc was "
                                   "written"),
                  std::string::npos)
            << ErrorList();
        char line[512] = {};
        ASSERT_NE(CKeloError::GetLast(), nullptr);
        CKeloError::GetLast()->GetDescriptionLine(1, line, sizeof line);
        EXPECT_EQ(std::string(line), c);
    }
}

// An ISO part written as CD-ROM XA: the data track is Mode 2 Form 1 in 2336-byte blocks, whose
// user data (behind each 8-byte sub-header) is the ISO image.
TEST_F(MixBurnTest, AnXaIsoPartIsAMode2DataTrack) {
    isotest::Edit(m_iso)->m_bXA = 1;
    const Bytes image = WriteImage(false);
    const kdgtest::Image parsed = kdgtest::Parse(image);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    const std::vector<kdgtest::TrackRecord> tracks = kdgtest::Tracks(*parsed.Find("TINF"));
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].mode, TRM_DATA_MODE2_2336);
    ASSERT_EQ(tracks[0].length % 2336, 0u);
    Bytes disc;
    for (std::size_t at = tracks[0].start; at < tracks[0].start + tracks[0].length; at += 2336)
        disc.insert(disc.end(), image.begin() + long(at + 8), image.begin() + long(at + 8 + 2048));
    // The primary descriptor carries the XA mark.
    ASSERT_GT(disc.size(), 16u * 2048 + 1032);
    EXPECT_EQ(std::string(disc.begin() + 16 * 2048 + 1024, disc.begin() + 16 * 2048 + 1032),
              "CD-XA001");
    const std::size_t isoBytes = disc.size();
    std::vector<std::size_t> starts = {0};
    for (int t = 1; t < 4; ++t) {
        starts.push_back(disc.size());
        disc.insert(disc.end(), image.begin() + long(tracks[std::size_t(t)].start),
                    image.begin() +
                        long(tracks[std::size_t(t)].start + tracks[std::size_t(t)].length));
    }
    Judge(disc, starts, isoBytes);
}

TEST_F(MixBurnTest, TheEmulatedRecorderHoldsTheDataTrackAndTheAudioTracks) {
    ASSERT_TRUE(m_stdRec.Loaded());
    aspi::CMmcRecorder* recorder = AddRecorder(1, "YAMAHA", "CDR400");
    recorder->SetRealTime(false);
    cdrtest::CStdRecLibrary::Driver driver = m_stdRec.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    ASSERT_EQ(Burn(driver.get(), false), 0) << ErrorList();
    ExpectTheDisc(*recorder->Disc());
}

// The disc-at-once families of the virtual bus: the library that drives each and the recorder.
struct DaoFamily {
    const char* name;
    const char* library;
    const char* model;  // a vendor model of the bus; null: a multimedia recorder of this identity
    const char* vendor; // for the multimedia recorders
    const char* product;
    bool vendorLayout; // the RICOH MP6200S kind: the cue layout 0xED, every block raw
};

class MixDiscAtOnceTest : public MixBurnTest, public ::testing::WithParamInterface<DaoFamily> {
protected:
    // The records of the library's driver outlive the test body.
    std::unique_ptr<cdrtest::CStdRecLibrary> m_library;
};

// The compilation goes disc-at-once in the form the recorder takes its tracks (raw sectors where
// it takes only those), after the passes of the write sheet's defaults: the speed measured
// through the image recorder answering with the recorder's tables, and a simulation that leaves
// the disc blank.
TEST_P(MixDiscAtOnceTest, TheDiscReadsBackAsTheCompilation) {
    const DaoFamily& family = GetParam();
    m_library = std::make_unique<cdrtest::CStdRecLibrary>(family.library);
    cdrtest::CStdRecLibrary& library = *m_library;
    ASSERT_TRUE(library.Loaded()) << family.library;
    aspi::CMmcRecorder* recorder = nullptr;
    if (family.model) {
        std::unique_ptr<aspi::CVendorRecorder> vendor = aspi::MakeVendorRecorder(family.model);
        ASSERT_TRUE(vendor);
        vendor->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        recorder = m_bus->Attach(0, 1, 0, std::move(vendor));
    } else if (family.vendorLayout) {
        recorder = AddRecorder<aspi::CVendorCueRecorder>(1, family.vendor, family.product);
    } else {
        recorder = AddRecorder(1, family.vendor, family.product);
    }
    ASSERT_NE(recorder, nullptr);
    recorder->SetRealTime(false);
    ASSERT_GT(library.Level(0, 1), 0) << "the library does not take the recorder";
    cdrtest::CStdRecLibrary::Driver driver = library.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    {
        imagetest::DriverPtr measure = imagetest::ConnectRecorder();
        ASSERT_NE(measure, nullptr);
        ASSERT_EQ(
            measure->SetCapability(CDRCAP_TABLEPROVIDER, reinterpret_cast<CAPVALUE>(driver.get())),
            0);
        ASSERT_EQ(measure->SetCapability(CDRCAP_TESTWRITE, 1), 0);
        EXPECT_EQ(Burn(measure.get(), true, false), 0) << ErrorList();
        measure->SetCapability(CDRCAP_TABLEPROVIDER, 0);
    }
    ASSERT_EQ(driver->SetCapability(CDRCAP_TESTWRITE, 1), 0);
    EXPECT_EQ(Burn(driver.get(), true, true), 0) << ErrorList();
    EXPECT_TRUE(recorder->Disc()->IsBlank());
    ASSERT_EQ(driver->SetCapability(CDRCAP_TESTWRITE, 0), 0);
    CKeloError::ClearErrors();
    ASSERT_EQ(Burn(driver.get(), true, true), 0) << ErrorList();
    EXPECT_EQ(CKeloError::GetFirst(), nullptr) << ErrorList();
    ExpectTheDisc(*recorder->Disc());
}

INSTANTIATE_TEST_SUITE_P(
    Families, MixDiscAtOnceTest,
    ::testing::Values(DaoFamily{"CueSheet", "STDREC.DLL", nullptr, "YAMAHA", "CDR400", false},
                      DaoFamily{"CueSheetPacket", "STDREC.DLL", nullptr, "YAMAHA", "CDR401", false},
                      DaoFamily{"VendorLayout", "STDREC.DLL", nullptr, "RICOH", "MP6200S", true},
                      DaoFamily{"Sony", "SONYREC.DLL", "cdu924s", nullptr, nullptr, false},
                      DaoFamily{"Mitsumi", "MITSUMIREC.DLL", "cr-2201cs", nullptr, nullptr, false},
                      DaoFamily{"Yamaha", "YAMAHAREC.DLL", "cdr102", nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A JVC XR-W2010 takes a disc-at-once write in one block size only, and its data tracks in no
// raw form: the mixed-mode disc stops before anything is sent, says why, and the disc stays blank.
TEST_F(MixDiscAtOnceTest, ARecorderThatTakesTheDataTrackInNoFormStopsBeforeWriting) {
    m_library = std::make_unique<cdrtest::CStdRecLibrary>("TEACREC.DLL");
    ASSERT_TRUE(m_library->Loaded());
    std::unique_ptr<aspi::CVendorRecorder> jvc = aspi::MakeVendorRecorder("xr-w2010");
    ASSERT_TRUE(jvc);
    jvc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    aspi::CVendorRecorder* recorder = m_bus->Attach(0, 1, 0, std::move(jvc));
    ASSERT_NE(recorder, nullptr);
    cdrtest::CStdRecLibrary::Driver driver = m_library->ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    recorder->ClearCommandLog();
    EXPECT_EQ(Burn(driver.get(), true, true), -8);
    EXPECT_NE(
        ErrorList().find("MIXSOURCE -8 The recorder cannot write the data track of a mixed-mode "
                         "disc disc-at-once"),
        std::string::npos)
        << ErrorList();
    EXPECT_TRUE(recorder->Disc()->IsBlank());
    EXPECT_EQ(recorder->CommandLogText().find("2A "), std::string::npos)
        << recorder->CommandLogText();
}

} // namespace
