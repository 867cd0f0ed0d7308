// The copy compilation on its own: the tracks built from a disc-at-once record and cue sheet,
// the write-mode need of source layouts on recorders that can or cannot write their modes, and
// the reads of a copy track going into the engine.
#include "Kelo/compilations/copy/CopyCompilation.h"
#include "Kelo/compilations/image/ImageRecorderLink.h"
#include "interfaces/Capabilities.h"
#include "interfaces/DiscCopyEngine.h"
#include "testing/NullDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A recorder whose track-at-once table knows the modes it is given.
class Recorder : public kelotest::NullDriver {
public:
    std::vector<int> writable = {TRM_DATA_MODE1, TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2,
                                 TRM_AUDIO_NOPRE, TRM_AUDIO_PRE};
    int GetCapability(int id, CAPVALUE* value) override {
        if (id == CDRCAP_TAOWRITEMODE) {
            for (int mode : writable)
                if (*value == mode)
                    return 0;
            return -15;
        }
        if (id == CDRCAP_BLOCKSIZE) {
            *value = 2352;
            return 0;
        }
        return -15;
    }
};

class Link : public CImageRecorderLink {
public:
    CDRDriver* driver = nullptr;
    CDRDriver* GetDriver() override { return driver; }
    int CheckWriteModes(CTrack*, CDRDriver*, int, int) override { return 1; }
};

// A disc described as the copy engine describes it: (mode, pregap, index 2 length or 0) a track.
struct Layout {
    struct Track {
        int mode;
        int pregap;
        int length = 1000;
        int index2 = 0;
    };
    std::vector<Track> tracks;
    std::vector<unsigned char> info, cue;

    void Entry(int control, int track, int index, long block) {
        auto bcd = [](int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); };
        const long time = block + 150;
        cue.insert(cue.end(),
                   {static_cast<unsigned char>(control << 4 | 1), bcd(track), bcd(index), 0, 0,
                    bcd(int(time / 4500)), bcd(int(time / 75 % 60)), bcd(int(time % 75))});
    }
    Layout& Build() {
        const unsigned size = 22 + 30 * unsigned(tracks.size());
        info.assign(size, 0);
        info[2] = static_cast<unsigned char>(size >> 8);
        info[3] = static_cast<unsigned char>(size);
        info[20] = 1;
        info[21] = static_cast<unsigned char>(tracks.size());
        cue.clear();
        Entry(0, 0, 0, -150);
        long at = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& t = tracks[i];
            info[22 + 30 * i + 14] = static_cast<unsigned char>(t.mode);
            const int control = t.mode >= TRM_AUDIO_NOPRE ? 0 : 4;
            if (i == 0) {
                at = t.pregap - 150;
                if (t.pregap)
                    Entry(control, 1, 0, -150);
            } else if (t.pregap) {
                Entry(control, int(i + 1), 0, at);
                at += t.pregap;
            }
            Entry(control, int(i + 1), 1, at);
            if (t.index2) {
                Entry(control, int(i + 1), 2, at + t.length - t.index2);
            }
            at += t.length;
        }
        Entry(0, 0xAA - 0x60, 1, at); // the lead-out: BCD AA is taken from the raw byte below
        cue[cue.size() - 7] = 0xAA;
        return *this;
    }
};

class CopyCompilationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_link.driver = &m_recorder;
        m_before = SetImageRecorderLink(&m_link);
    }
    void TearDown() override { SetImageRecorderLink(m_before); }

    Recorder m_recorder;
    Link m_link;
    CImageRecorderLink* m_before = nullptr;
};

TEST_F(CopyCompilationTest, TracksTakeStartsIndicesAndModesFromTheCueSheet) {
    Layout disc;
    disc.tracks = {{TRM_DATA_MODE1, 150, 2000}, {TRM_AUDIO_NOPRE, 150, 900, 300}};
    disc.Build();
    CCopyCompilation copy;
    ASSERT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), unsigned(disc.cue.size())), 1);
    ASSERT_EQ(copy.GetTrackCount(), 2);
    EXPECT_STREQ(copy.GetTrack(0)->GetName(), "1 Data (mode 1)");
    EXPECT_STREQ(copy.GetTrack(1)->GetName(), "2 Audio");
    EXPECT_EQ(copy.GetFirstTrack(), copy.GetTrack(0));
    EXPECT_EQ(copy.GetTrack(0)->GetNext(), copy.GetTrack(1));
    EXPECT_EQ(copy.GetTrack(1)->GetNext(), nullptr);
    EXPECT_EQ(copy.GetTrack(2), nullptr);
    EXPECT_EQ(copy.GetTrack(-1), nullptr);

    TRACKINFO data{}, audio{};
    copy.GetTrack(0)->GetTrackInfo(&data);
    copy.GetTrack(1)->GetTrackInfo(&audio);
    EXPECT_EQ(copy.GetTrack(0)->Start(), 0);
    EXPECT_EQ(data.trackNumber, 1);
    EXPECT_EQ(data.control, 4);
    EXPECT_EQ(data.blockSize, 2048);
    EXPECT_EQ(data.indexCount, 1);
    EXPECT_EQ(data.indexLength[0], 150);
    EXPECT_EQ(data.indexLength[1], 2000);
    // Indices 0, 1 and 2: count 2, three lengths.
    EXPECT_EQ(copy.GetTrack(1)->Start(), 2150);
    EXPECT_EQ(audio.control, 0);
    EXPECT_EQ(audio.blockSize, 2352);
    EXPECT_EQ(audio.indexCount, 2);
    EXPECT_EQ(audio.indexLength[0], 150);
    EXPECT_EQ(audio.indexLength[1], 600);
    EXPECT_EQ(audio.indexLength[2], 300);
    EXPECT_EQ(copy.GetWriteModeNeed(), kCopyTaoFaithful);
}

TEST_F(CopyCompilationTest, ABadRecordOrNoRecorderLeavesNoTrack) {
    Layout disc;
    disc.tracks = {{TRM_AUDIO_NOPRE, 150}, {TRM_AUDIO_NOPRE, 150}};
    disc.Build();
    const unsigned bytes = unsigned(disc.cue.size());
    CCopyCompilation copy;
    EXPECT_EQ(copy.BuildDAO(nullptr, disc.cue.data(), bytes), 0);
    EXPECT_EQ(copy.BuildDAO(disc.info.data(), nullptr, bytes), 0);
    EXPECT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), 0), 0);
    // A record that names more tracks than it holds.
    std::vector<unsigned char> shortInfo = disc.info;
    shortInfo[21] = 9;
    EXPECT_EQ(copy.BuildDAO(shortInfo.data(), disc.cue.data(), bytes), 0);
    std::vector<unsigned char> reversed = disc.info;
    reversed[20] = 2;
    reversed[21] = 1;
    EXPECT_EQ(copy.BuildDAO(reversed.data(), disc.cue.data(), bytes), 0);
    EXPECT_EQ(copy.GetTrackCount(), 0);
    // A track without index 1 starts at 0.
    std::vector<unsigned char> noIndex1 = disc.cue;
    for (std::size_t e = 0; e + 8 <= noIndex1.size(); e += 8)
        if (noIndex1[e + 1] == 0x02 && noIndex1[e + 2] == 0x01)
            noIndex1[e + 2] = 0x03;
    ASSERT_EQ(copy.BuildDAO(disc.info.data(), noIndex1.data(), bytes), 1);
    EXPECT_EQ(copy.GetTrack(1)->Start(), 0);
    // A second build over the same engine is refused and leaves nothing behind.
    EXPECT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), bytes), 0);
    EXPECT_EQ(copy.GetTrackCount(), 0);

    m_link.driver = nullptr;
    EXPECT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), bytes), 0);
    EXPECT_EQ(copy.GetTrackCount(), 0);
    EXPECT_EQ(copy.GetWriteModeNeed(), kCopyTaoNeedsDao);
}

TEST_F(CopyCompilationTest, WriteModeNeedOfSourceLayoutsAndRecorders) {
    using T = Layout::Track;
    const int M1 = TRM_DATA_MODE1, M2 = TRM_DATA_MODE2_FORM1_NOSUB, A = TRM_AUDIO_NOPRE;
    struct Case {
        const char* name;
        std::vector<T> tracks;
        std::vector<int> writable; // empty: the default recorder
        int need;
    } cases[] = {
        {"audio, pregaps 150 and 157", {{A, 150}, {A, 157}}, {}, kCopyTaoFaithful},
        {"audio, pregaps 150 and 158", {{A, 150}, {A, 158}}, {}, kCopyTaoMinorLoss},
        {"audio, pregaps 150 and 143", {{A, 150}, {A, 143}}, {}, kCopyTaoFaithful},
        {"audio without a pregap", {{A, 150}, {A, 0}}, {}, kCopyTaoMinorLoss},
        {"one data track", {{M1, 150}}, {}, kCopyTaoFaithful},
        {"one data track, pregap 0", {{M1, 0}}, {}, kCopyTaoLikelyNeedsDao},
        {"data then audio", {{M1, 150}, {A, 150}, {A, 152}}, {}, kCopyTaoFaithful},
        {"data then audio, long pause", {{M1, 150}, {A, 150}, {A, 300}}, {}, kCopyTaoMinorLoss},
        {"audio then data", {{A, 150}, {M1, 150}, {A, 150}}, {}, kCopyTaoLikelyNeedsDao},
        {"two data tracks", {{M1, 150}, {M1, 150}}, {}, kCopyTaoLikelyNeedsDao},
        {"raw mode 2", {{TRM_DATA_RAW_MODE2, 150}}, {}, kCopyTaoLikelyNeedsDao},
        {"mode 2 in 2336", {{TRM_DATA_MODE2_2336, 150}}, {}, kCopyTaoLikelyNeedsDao},
        {"mode 2 form 1 on a recorder without it", {{M2, 150}}, {}, kCopyTaoNeedsDao},
        {"mode 2 form 1 on a recorder with it", {{M2, 150}}, {M2}, kCopyTaoFaithful},
        {"audio on a data-only recorder", {{A, 150}}, {M1}, kCopyTaoNeedsDao},
    };
    for (const Case& c : cases) {
        Layout disc;
        disc.tracks = c.tracks;
        disc.Build();
        if (!c.writable.empty())
            m_recorder.writable = c.writable;
        else
            m_recorder.writable = Recorder().writable;
        CCopyCompilation copy;
        ASSERT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), unsigned(disc.cue.size())), 1)
            << c.name;
        EXPECT_EQ(copy.GetWriteModeNeed(), c.need) << c.name;
    }
    CCopyCompilation empty;
    EXPECT_EQ(empty.GetWriteModeNeed(), kCopyTaoNeedsDao);
}

// An engine that records the reads it is asked for.
class ReadLog : public CDiscCopy {
public:
    std::vector<std::array<int, 3>> reads;
    std::vector<int> seeks;
    int Seek(int block) override {
        seeks.push_back(block);
        return 0;
    }
    int Run(CDRDriver*, CDRDriver*, PFile*, CBurnProgress*, CProgressCallback*, int) override {
        return 0;
    }
    int Close() override { return 0; }
    int StartTrack(int) override { return 0; }
    int EndTrack(int) override { return 0; }
    int CopyTrack(int, int) override { return 0; }
    int CopyAudioTrack(int, int) override { return 0; }
    int CopyDataTrack(int, int) override { return 0; }
    int ReadBlocks(void*, int block, int count, int size) override {
        reads.push_back({block, count, size});
        return 0;
    }
    int WriteImageFooter() override { return 0; }
    int SetReadSpeed(int) override { return 0; }
    int SetCopySettings(const COPYSETTINGS&) override { return 0; }
    unsigned long GetTotalSize() override { return 0; }
    CDRDriver* GetDriver() override { return nullptr; }
    int ReadAudioBlocks(void*, int, int, int) override { return 0; }
    int GetUnsoundBlocks() override { return 0; }
    int GetTotalBlocks() override { return 0; }
    int GetTrackCount() override { return 0; }
    void GetCopySettings(COPYSETTINGS&) override {}
    int GetFilledBlocks(long*, long*) override { return 0; }
};

TEST_F(CopyCompilationTest, ACopyTrackReadsWholeBlocksThroughTheEngine) {
    Layout disc;
    disc.tracks = {{TRM_DATA_MODE1, 150, 500}, {TRM_AUDIO_NOPRE, 150, 400}};
    disc.Build();
    CCopyCompilation copy;
    ReadLog engine;
    copy.SetCopyEngine(&engine);
    ASSERT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), unsigned(disc.cue.size())), 1);
    CCopyTrack* audio = copy.GetTrack(1);
    std::vector<unsigned char> buffer(2352 * 27);
    unsigned got = 0;
    EXPECT_EQ(audio->Read(buffer.data(), unsigned(buffer.size()), &got),
              0); // not opened: read anyway
    // Disc-at-once an audio track is read from its pregap on, which may hold audio; the
    // recorder is told so (it wrote the pregap as silence, whatever the source held there).
    ASSERT_EQ(audio->Open(), 0);
    EXPECT_EQ(audio->Read(buffer.data(), unsigned(buffer.size()), &got), 0);
    EXPECT_EQ(got, buffer.size());
    EXPECT_EQ(audio->Position(), 500 + 27);
    ASSERT_EQ(engine.reads.size(), 2u);
    EXPECT_EQ(engine.reads[1], (std::array<int, 3>{500, 27, 2352}));
    TRACKINFO info{};
    audio->GetTrackInfo(&info);
    EXPECT_EQ(info.sourceHasPregap, 1);
    EXPECT_EQ(audio->Seek(0), 0);
    EXPECT_EQ(engine.seeks, std::vector<int>{500});
    EXPECT_EQ(audio->Read(nullptr, 2352, &got), -1);
    EXPECT_EQ(audio->Read(buffer.data(), 0, &got), -1);
    EXPECT_EQ(audio->Read(buffer.data(), 2352, nullptr), -1);

    // Track-at-once the recorder writes the pregap itself: the track is read from index 1 on.
    ASSERT_TRUE(copy.SetWriteMode(0, 1));
    ASSERT_EQ(audio->Open(), 0);
    EXPECT_EQ(audio->Read(buffer.data(), 2352, &got), 0);
    EXPECT_EQ(engine.reads.back(), (std::array<int, 3>{650, 1, 2352}));
    audio->GetTrackInfo(&info);
    EXPECT_EQ(info.sourceHasPregap, 0);
    ASSERT_TRUE(copy.SetWriteMode(1, 1));

    // Another engine takes the tracks away; without an engine a track cannot read.
    copy.SetCopyEngine(nullptr);
    EXPECT_EQ(copy.GetTrackCount(), 0);
    CCopyTrack orphan(&copy, 0, 0);
    EXPECT_EQ(orphan.Read(buffer.data(), 2352, &got), -1);
    EXPECT_EQ(orphan.Seek(0), -1);
}

// The pregap of a first audio track lies before the disc's first block, where no drive reads:
// it is silence, and the engine is asked for the blocks from 0 on, a hidden track's audio
// before index 1 among them.
TEST_F(CopyCompilationTest, AFirstAudioTrackReadsItsPregapFromBlockZero) {
    Layout disc;
    disc.tracks = {{TRM_AUDIO_NOPRE, 450, 400}};
    disc.Build();
    CCopyCompilation copy;
    ReadLog engine;
    copy.SetCopyEngine(&engine);
    ASSERT_EQ(copy.BuildDAO(disc.info.data(), disc.cue.data(), unsigned(disc.cue.size())), 1);
    CCopyTrack* audio = copy.GetTrack(0);
    EXPECT_EQ(audio->Start(), 300);
    std::vector<unsigned char> buffer(2352 * 200, 0xEE);
    unsigned got = 0;
    ASSERT_EQ(audio->Open(), 0);
    EXPECT_EQ(audio->Read(buffer.data(), unsigned(buffer.size()), &got), 0);
    EXPECT_EQ(audio->Position(), -150 + 200);
    ASSERT_EQ(engine.reads.size(), 1u);
    EXPECT_EQ(engine.reads[0], (std::array<int, 3>{0, 50, 2352}));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 150 * 2352,
                            [](unsigned char b) { return b == 0; }));
}

} // namespace
