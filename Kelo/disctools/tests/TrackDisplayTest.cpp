// The rules of the track display without its window: the dump of a block, the times, where
// scrolling and the jumps lead, the raw sector rebuilt from a 2336-byte block; and the save
// options' speed choice.
#include "Kelo/disctools/DlgSaveTrackOptions.h"
#include "Kelo/disctools/DlgSelectTrack.h"
#include "Kelo/disctools/TrackDump.h"
#include "platform/afx/wnd/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TrackDump, LinesCoverTheBlockSixteenBytesEach) {
    std::vector<BYTE> block(2352);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = BYTE(i * 7);
    std::vector<CString> raw = DumpLines(block.data(), block.size());
    ASSERT_EQ(raw.size(), 147u);
    EXPECT_EQ(std::string(raw.back().Str()).substr(0, 5), "0920:");
    EXPECT_EQ(DumpLines(block.data(), 2048).size(), 128u);
    for (const CString& line : raw)
        EXPECT_LE(line.GetLength(), 255);
}

TEST(TrackDump, ALineHoldsTheHexAndTheCharacters) {
    // A volume descriptor's start: type 1, "CD001", version 1, then control and high bytes.
    const BYTE bytes[16] = {0x01, 'C',  'D',  '0',  '0',  '1',  0x01, 0x00,
                            0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 'k',  'g'};
    std::vector<CString> lines = DumpLines(bytes, 16);
    ASSERT_EQ(lines.size(), 1u);
    std::string expected = "0000:\t01\t43\t44\t30\t30\t31\t01\t00\t1F\t20\t7E\t7F\t80\tFF\t6B\t67 "
                           "\t.\tC\tD\t0\t0\t1\t.\t.\t.\t \t~\t\x7F\t\x80\t\xFF\tk\tg";
    EXPECT_EQ(std::string(lines[0].Str()), expected);
    // On screen the characters stand together; bytes the display's font cannot show as text
    // (127 and above) become dots there, so a line never turns into an invalid string.
    EXPECT_EQ(std::string(DumpDisplayText(lines[0]).Str()),
              "0000: 01 43 44 30 30 31 01 00 1F 20 7E 7F 80 FF 6B 67   .CD001... ~...kg");
}

TEST(TrackDump, TimesAndTheRebuiltRawSectorCountTheLeadIn) {
    EXPECT_EQ(std::string(BlockTimeText(0).Str()), "00:02.00");
    EXPECT_EQ(std::string(BlockTimeText(1016).Str()), "00:15.41");
    EXPECT_EQ(std::string(BlockTimeText(449849).Str()), "99:59.74");

    std::vector<BYTE> data(2336, 0xA5), sector(2352);
    BuildRawMode2Sector(data.data(), 1016, sector.data());
    const BYTE head[16] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x15, 0x41, 0x02};
    EXPECT_EQ(std::vector<BYTE>(sector.begin(), sector.begin() + 16),
              std::vector<BYTE>(head, head + 16));
    EXPECT_EQ(std::vector<BYTE>(sector.begin() + 16, sector.end()), data);
}

TEST(TrackDump, ScrollRequestsStayInsideTheTrack) {
    struct Case {
        UINT code;
        int thumb;
        long position, d;
        long expected;
        bool atOnce;
    };
    const Case cases[] = {
        {SB_LINELEFT, 0, 0, 100, 0, false},      {SB_LINELEFT, 0, 5, 100, 4, false},
        {SB_LINERIGHT, 0, 100, 100, 100, false}, {SB_PAGELEFT, 0, 16, 100, 0, false},
        {SB_PAGELEFT, 0, 17, 100, 1, false},     {SB_PAGERIGHT, 0, 90, 100, 100, false},
        {SB_THUMBTRACK, 5000, 0, 100, 50, true}, {SB_THUMBPOSITION, 10000, 0, 7, 7, false},
        {SB_THUMBTRACK, 20000, 0, 7, 7, true},   {SB_LEFT, 0, 60, 100, 0, false},
        {SB_RIGHT, 0, 0, 100, 100, false},       {SB_LINERIGHT, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        DisplayScroll s = ScrollDisplay(c.code, c.thumb, c.position, c.d);
        EXPECT_EQ(s.position, c.expected) << "code " << c.code << " from " << c.position;
        EXPECT_EQ(s.showAtOnce, c.atOnce) << "code " << c.code;
    }
    EXPECT_EQ(DisplayThumb(50, 100), 5000);
    EXPECT_EQ(DisplayThumb(7, 7), 10000);
    EXPECT_EQ(DisplayThumb(0, 0), 0); // a one-block track
}

TEST(TrackDump, JumpsAcceptOnlyBlocksOfTheTrack) {
    // A track from block 0 to 99: 00:02.00 is its first block, 00:01.74 lies before any track.
    EXPECT_EQ(MsfJumpPosition(150, 0, 99), 0);
    EXPECT_EQ(MsfJumpPosition(149, 0, 99), -1);
    EXPECT_EQ(MsfJumpPosition(249, 0, 99), 99);
    EXPECT_EQ(MsfJumpPosition(250, 0, 99), -1);
    // A later track from 1000 to 1300.
    EXPECT_EQ(MsfJumpPosition(1166, 1000, 1300), 16);
    EXPECT_EQ(MsfJumpPosition(1149, 1000, 1300), -1);
    EXPECT_EQ(RelativeJumpPosition(300, 300), 300);
    EXPECT_EQ(RelativeJumpPosition(301, 300), -1);
}

// The relative jump takes a block of the track or a move from the block shown (here 16).
TEST(TrackDump, RelativeJumpTakesABlockOrAMoveFromTheBlockShown) {
    struct Case {
        const char* text;
        bool taken;
        long position;
    };
    const Case cases[] = {
        {"16", true, 16},  {" 7 ", true, 7},  {"+3", true, 19},       {"-4", true, 12},
        {"-20", true, -4}, {"+0", true, 16},  {"", false, 0},         {"+", false, 0},
        {"abc", false, 0}, {"1-2", false, 0}, {"12345678", false, 0},
    };
    for (const Case& c : cases) {
        long position = 0;
        EXPECT_EQ(ParseRelativeJump(c.text, 16, &position), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(position, c.position) << c.text;
        }
    }
}

TEST(TrackChoice, TracksTheDialogsOffer) {
    struct Case {
        int mode, kind;
        bool xa, select, view;
    };
    // Kinds: 1 plain data, 2 audio, 3 ISO 9660, 4 Joliet, 5 both, 6 another file system.
    const Case cases[] = {
        {0, 3, false, true, true},   {0, 5, false, true, true},  {0, 1, false, false, true},
        {0, 6, true, false, true},   {2, 4, false, false, true}, {2, 4, true, true, true},
        {6, 3, true, true, true},    {7, 2, true, false, false}, {5, 3, true, false, false},
        {14, 3, true, false, false}, {11, 5, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectTrackQualifies(c.mode, c.kind, c.xa), c.select)
            << "mode " << c.mode << " kind " << c.kind << " xa " << c.xa;
        EXPECT_EQ(ViewTrackQualifies(c.mode), c.view) << "mode " << c.mode;
    }
}

TEST(SaveTrackOptions, ASavedSpeedPicksTheFirstEntryAtOrBelowIt) {
    const std::vector<int> speeds = {2400, 1200, 600, 300, 150};
    EXPECT_EQ(SpeedEntryFor(speeds, 9000), 0);
    EXPECT_EQ(SpeedEntryFor(speeds, 1200), 1);
    EXPECT_EQ(SpeedEntryFor(speeds, 1000), 2);
    EXPECT_EQ(SpeedEntryFor(speeds, 100), 4);
    EXPECT_EQ(SpeedEntryFor({}, 150), -1);
}

} // namespace
