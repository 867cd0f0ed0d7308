// The track end finder: the gap the next track's kind requires, as a table of cases, and the
// backward probe that finds where an unreadable run-out begins.
#include "DiscCopy/CopyEngine.h"
#include "kelocdr/DiscInfo.h"
#include "testing/CdrTestSupport.h"
#include "testing/NullDriver.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

using namespace cdrtest;

namespace {

struct TrackRow {
    int start, length, mode;
};

// Track information from a table, as a driver would report it.
class TableTracks : public CTrackInfo {
public:
    explicit TableTracks(std::vector<TrackRow> rows) : m_rows(std::move(rows)) {}
    int TrackCount() override { return int(m_rows.size()); }
    int FirstTrack() override { return 1; }
    int LastTrack() override { return int(m_rows.size()); }
    int Start(int i) override { return m_rows[size_t(i)].start; }
    int Length(int i) override { return m_rows[size_t(i)].length; }
    int TrackNumber(int i) override { return i + 1; }
    int TrackMode(int i) override { return m_rows[size_t(i)].mode; }
    int Control(int i) override { return IsAudio(i) ? 2 : 6; }
    int IsAudio(int i) override { return m_rows[size_t(i)].mode >= 7; }
    int IsData(int i) override { return !IsAudio(i); }
    int TrackKind(int i) override { return IsAudio(i) ? kTrackKindAudio : kTrackKindData; }
    int IdentifyModes(CDRDriver*) override { return 0; }
    int ReadTrackMode(CDRDriver*, int) override { return 0; }

private:
    std::vector<TrackRow> m_rows;
};

TEST(TrackEndTest, TheGapBeforeTheNextTrackDependsOnBothKinds) {
    struct Case {
        const char* name;
        std::vector<TrackRow> tracks;
        unsigned index;
        unsigned long end; // 0 = no end
    };
    const int M1 = TRM_DATA_MODE1, M2 = TRM_DATA_MODE2_2336, RAW2 = TRM_DATA_RAW_MODE2;
    const int AU = TRM_AUDIO_NOPRE, AP = TRM_AUDIO_PRE;
    const Case cases[] = {
        {"Mode 1 then audio", {{0, 20000, M1}, {20150, 1000, AU}}, 0, 19999},
        {"Mode 1 then Mode 1", {{0, 20000, M1}, {20150, 1000, M1}}, 0, 19999},
        {"Mode 1 then Mode 2", {{0, 20225, M1}, {20225, 1000, M2}}, 0, 19999},
        {"Mode 2 then Mode 1", {{0, 20225, RAW2}, {20225, 1000, M1}}, 0, 19999},
        {"Mode 2 then Mode 2", {{0, 20150, M2}, {20150, 1000, RAW2}}, 0, 19999},
        {"Mode 2 then audio", {{0, 20150, M2}, {20150, 1000, AP}}, 0, 19999},
        {"audio then Mode 1", {{0, 20225, AU}, {20225, 1000, M1}}, 0, 19999},
        {"audio then audio keeps its nominal end", {{0, 20000, AU}, {20150, 1000, AU}}, 0, 19999},
        {"audio then audio that starts early", {{0, 20000, AU}, {15000, 1000, AU}}, 0, 14999},
        {"the table's length is shorter than the gap", {{0, 100, M1}, {20150, 10, AU}}, 0, 99},
        {"the last track is never shortened", {{0, 20000, M1}, {20150, 1000, AU}}, 1, 21149},
        {"next track inside the gap", {{0, 20000, M1}, {100, 1000, AU}}, 0, 0},
        {"an unknown mode of its own", {{0, 20000, 4}, {20150, 1000, AU}}, 0, 0},
        {"an unknown mode next: no gap", {{0, 20000, M1}, {20150, 1000, 14}}, 0, 19999},
        {"index beyond the tracks", {{0, 20000, M1}}, 1, 0},
        {"a track of one block", {{0, 1, M1}}, 0, 0},
    };
    kelotest::NullDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTracks tracks(c.tracks);
        unsigned long end = 12345;
        EXPECT_EQ(FindTrackEndOf(&driver, &tracks, c.index, end, 0), 0);
        EXPECT_EQ(end, c.end);
    }
    unsigned long end = 1;
    EXPECT_EQ(FindTrackEndOf(nullptr, nullptr, 0, end, 1), 0);
    EXPECT_EQ(end, 0u);
}

class TrackEndProbeTest : public RecorderBusTest {};

// A damaged block in the last blocks of the track, with readable ones behind it up to the
// run-out, is no end: the probe stopped before it, and a save or copy of the track left out the
// readable blocks behind it without a word about the damaged one.
TEST_F(TrackEndProbeTest, ProbingStopsBeforeAnUnreadableRunOut) {
    CStdRecLibrary stdRec;
    ASSERT_TRUE(stdRec.Loaded());
    kelotest::TempDir dir;
    std::vector<unsigned char> iso(400 * 2048, 0x11);
    kelotest::WriteFileBytes(dir / "data.iso", iso.data(), iso.size());
    std::string error;
    auto disc =
        kelotest::MixedDisc((dir / "data.iso").string(), {{kelotest::TestAudio(10, 1)}}, &error);
    ASSERT_TRUE(disc) << error;
    for (int lba = 360; lba < 400; ++lba)
        disc->SetUnreadable(lba);
    // Damage inside the last window the probe reads, one block and a run.
    disc->SetUnreadable(300);
    for (int lba = 320; lba < 323; ++lba)
        disc->SetUnreadable(lba);
    AddRecorder(1, "RICOH", "MP6200S", "1.0", std::move(disc))->SetRealTime(false);
    auto driver = stdRec.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->TrackCount(), 2);
    unsigned long end = 0;
    ASSERT_EQ(FindTrackEndOf(driver.get(), tracks.get(), 0, end, 0), 0);
    EXPECT_EQ(end, 399u);
    ASSERT_EQ(FindTrackEndOf(driver.get(), tracks.get(), 0, end, 1), 0) << ErrorList();
    EXPECT_EQ(end, 359u);
    // Audio is not probed.
    ASSERT_EQ(FindTrackEndOf(driver.get(), tracks.get(), 1, end, 1), 0);
    EXPECT_EQ(end, 400u + 150u + 10u - 1u);
}

} // namespace
