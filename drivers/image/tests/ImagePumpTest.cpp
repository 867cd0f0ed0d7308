// The whole writing chain without a recorder: the transfer engine (DataPump.DLL, loaded by name)
// drives the image recorder, and the image file comes out as the outside tools and the tests'
// own reader expect. Skipped when the transfer engine is not built beside the tests.
#include "testing/ImageTestSupport.h"
#include "testing/KdgTestReader.h"

#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/Transfer.h"
#include "testing/NullProgress.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace imagetest;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

namespace fs = std::filesystem;

class QuietProgress : public kelotest::NullProgress {
public:
    int Progress(int, int) override { return cancelAt >= 0 && ++reports >= cancelAt; }

    int cancelAt = -1; // the report at which the user cancels; -1 never
    int reports = 0;
};

// A track whose data is held in memory.
class MemoryTrack : public CTrack {
public:
    MemoryTrack(std::vector<std::uint8_t> data, int mode, int pregap)
        : m_data(std::move(data)), m_mode(mode), m_pregap(pregap) {}
    int IsKind(int) override { return 0; }
    const char* GetName() override { return "track"; }
    int Open() override {
        m_at = 0;
        return 0;
    }
    int Read(void* buffer, unsigned bytes, unsigned* got) override {
        std::size_t n = std::min<std::size_t>(bytes, m_data.size() - m_at);
        std::memcpy(buffer, m_data.data() + m_at, n);
        m_at += n;
        *got = static_cast<unsigned>(n);
        return 0;
    }
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* info) override {
        InitTrackInfo(info);
        const bool audio = m_mode == TRM_AUDIO_NOPRE;
        info->control = audio ? 0 : 4;
        info->sourceMode = m_mode;
        info->writeMode = m_mode;
        info->blockSize = audio ? 2352 : 2048;
        info->indexCount = 1;
        info->indexLength[0] = m_pregap;
        info->indexLength[1] = static_cast<LONG>(m_data.size() / info->blockSize);
        return 0;
    }
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return m_next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }

    CTrack* m_next = nullptr;

private:
    std::vector<std::uint8_t> m_data;
    int m_mode;
    int m_pregap;
    std::size_t m_at = 0;
};

struct Pump {
    CPluginLibrary module;
    PFN_OpenTransfer open = nullptr;
    PFN_CloseTransfer close = nullptr;

    // Kept to the end of the process, as the recorder library is.
    static Pump& Get() {
        static auto* pump = new Pump;
        if (!pump->module.IsLoaded())
            pump->module.Load("DataPump.DLL", Entry("OpenTransfer", pump->open),
                              Entry("CloseTransfer", pump->close));
        return *pump;
    }
};

class ImagePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ImageLibrary::Get().Loaded());
        Pump& pump = Pump::Get();
        // The transfer engine is built with this test: failing to load it is a fault.
        ASSERT_TRUE(pump.open && pump.close) << pump.module.Error().Describe();
        m_recorder = ConnectRecorder();
        ASSERT_NE(m_recorder, nullptr);
        m_transfer = pump.open(m_recorder.get(), kTransferInterfaceVersion);
        ASSERT_NE(m_transfer, nullptr);
        m_path = (m_dir / "out.kdg").string();
        m_file = std::make_unique<WinPFile>(m_path.c_str(), kPFileWrite);
        ASSERT_EQ(m_recorder->SetCapability(CDRCAP_IMAGEFILE, ToCap(m_file.get())), 0);
    }
    void TearDown() override {
        if (m_transfer)
            Pump::Get().close(m_transfer);
        if (m_recorder)
            m_recorder->SetCapability(CDRCAP_IMAGEFILE, 0);
        CKeloError::ClearErrors();
    }
    std::vector<std::uint8_t> Image() {
        m_file->Close();
        return kelotest::ReadFileBytes(m_path);
    }

    kelotest::TempDir m_dir;
    DriverPtr m_recorder;
    CTransfer* m_transfer = nullptr;
    std::string m_path;
    std::unique_ptr<WinPFile> m_file;
    QuietProgress m_progress;
};

TEST_F(ImagePumpTest, IsoTrackThroughTheTransferListsLikeTheIso) {
    KELO_REQUIRE_TOOL("genisoimage");
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    fs::create_directories(m_dir / "tree" / "sub" / "inner");
    kelotest::WriteFileText(m_dir / "tree" / "hello.txt", "hello\n");
    auto data = Pattern(200000, 3);
    kelotest::WriteFileBytes(m_dir / "tree" / "sub" / "inner" / "data.bin", data.data(),
                             data.size());
    const fs::path iso = m_dir / "in.iso";
    kelotest::ToolResult made =
        RunTool("genisoimage -quiet -r -J -V PUMPTEST -o " + Quote(iso.string()) + " " +
                Quote((m_dir / "tree").string()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::vector<std::uint8_t> isoBytes = kelotest::ReadFileBytes(iso);

    // The ISO generator's calls: the track, its sectors from memory, the end with fixation.
    ASSERT_EQ(m_transfer->IsoStartTrack(0, static_cast<unsigned long>(isoBytes.size()), 0, 1), 0);
    ASSERT_EQ(m_transfer->IsoWrite(isoBytes.data(), isoBytes.size(), &m_progress, 0, 0), 0);
    ASSERT_EQ(m_transfer->IsoEndTrack(0, &m_progress), 0);

    const std::vector<std::uint8_t> bytes = Image();
    kdgtest::Image image = kdgtest::Parse(bytes);
    ASSERT_TRUE(image.error.empty()) << image.error;
    auto tracks = kdgtest::Tracks(*image.Find("TINF"));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].mode, TRM_DATA_MODE1);
    ASSERT_GE(tracks[0].length, isoBytes.size());
    EXPECT_TRUE(std::equal(isoBytes.begin(), isoBytes.end(), bytes.begin() + tracks[0].start));

    auto list = [](const std::string& file) {
        return RunTool("{ xorriso -indev " + Quote(file) + " -find / -exec lsdl -- 2>/dev/null; }")
                   .output +
               RunTool("{ isoinfo -l -i " + Quote(file) + " 2>/dev/null; }").output;
    };
    const std::string expected = list(iso.string());
    EXPECT_NE(expected.find("DATA.BIN"), std::string::npos) << expected;
    EXPECT_EQ(list(m_path), expected);
}

TEST_F(ImagePumpTest, TwoTracksAtOnceArePaddedAndListed) {
    MemoryTrack data(Pattern(100 * 2048, 1), TRM_DATA_MODE1, 150);
    MemoryTrack audio(Pattern(400 * 2352, 2), TRM_AUDIO_NOPRE, 150);
    ASSERT_EQ(m_transfer->StartSessionTAO(&m_progress, 0, 0x00, 1), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &data), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &audio), 0);
    ASSERT_EQ(m_transfer->EndSession(&m_progress), 0);

    kdgtest::Image image = kdgtest::Parse(Image());
    ASSERT_TRUE(image.error.empty()) << image.error;
    EXPECT_EQ(image.Ids(), (std::vector<std::string>{"TINF", "RELO", "TOCT", "END!"}));
    auto tracks = kdgtest::Tracks(*image.Find("TINF"));
    ASSERT_EQ(tracks.size(), 2u);
    // A track-at-once track is at least 300 blocks long; the recorder makes its own pregaps.
    EXPECT_EQ(tracks[0].start, 0u);
    EXPECT_EQ(tracks[0].length, 300u * 2048);
    EXPECT_EQ(tracks[0].mode, TRM_DATA_MODE1);
    EXPECT_EQ(tracks[1].start, 300u * 2048);
    EXPECT_EQ(tracks[1].length, 400u * 2352);
    EXPECT_EQ(tracks[1].mode, TRM_AUDIO_NOPRE);
    EXPECT_EQ(image.firstChunk, 300u * 2048 + 400u * 2352);
}

TEST_F(ImagePumpTest, DiscAtOnceSessionKeepsTheTransfersRecords) {
    MemoryTrack first(Pattern(20 * 2048, 1), TRM_DATA_MODE1, 150);
    MemoryTrack second(Pattern(30 * 2352, 2), TRM_AUDIO_NOPRE, 150);
    first.m_next = &second;
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    ASSERT_EQ(m_transfer->BuildDAOLayout(&first, "1234567890123", 0x00, 1, &info, &cue, &cueBytes),
              1);
    const std::vector<std::uint8_t> infoBytes(reinterpret_cast<std::uint8_t*>(info),
                                              reinterpret_cast<std::uint8_t*>(info) + 22 + 2 * 30);
    const std::vector<std::uint8_t> cueSheet(reinterpret_cast<std::uint8_t*>(cue),
                                             reinterpret_cast<std::uint8_t*>(cue) + cueBytes);
    ASSERT_EQ(m_transfer->StartSessionDAO(&m_progress, info, cue, static_cast<int>(cueBytes)), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &first), 0);
    ASSERT_EQ(m_transfer->WriteTrack(&m_progress, &second), 0);
    ASSERT_EQ(m_transfer->EndSession(&m_progress), 0);
    m_transfer->FreeDAOLayout(info);
    m_transfer->FreeDAOLayout(cue);

    kdgtest::Image image = kdgtest::Parse(Image());
    ASSERT_TRUE(image.error.empty()) << image.error;
    EXPECT_EQ(image.Ids(), (std::vector<std::string>{"CUES", "DAOI", "END!"}));
    EXPECT_EQ(image.Find("CUES")->data, cueSheet);
    EXPECT_EQ(image.Find("DAOI")->data, infoBytes);
    kdgtest::DaoRecord dao = kdgtest::Dao(*image.Find("DAOI"));
    ASSERT_EQ(dao.tracks.size(), 2u);
    // Every track's offsets point into the data area, which the disc-at-once stream fills.
    EXPECT_EQ(dao.tracks[0].index0, 0u);
    EXPECT_EQ(dao.tracks[0].index1, 150u * 2048);
    EXPECT_EQ(dao.tracks[1].index0, dao.tracks[0].end);
    EXPECT_EQ(dao.tracks[1].end, image.firstChunk);
}

TEST_F(ImagePumpTest, CancelledTrackLeavesNoImage) {
    MemoryTrack data(Pattern(400 * 2048, 1), TRM_DATA_MODE1, 150);
    m_progress.cancelAt = 3;
    ASSERT_EQ(m_transfer->StartSessionTAO(&m_progress, 0, 0x00, 1), 0);
    EXPECT_EQ(m_transfer->WriteTrack(&m_progress, &data), 1);
    // A generator that ends the session anyway finds it left open, not a finished image: the
    // transfer asks for no fixation after a cancelled track.
    m_transfer->EndSession(&m_progress);
    EXPECT_FALSE(kdgtest::Parse(Image()).hasTail);
}

} // namespace
