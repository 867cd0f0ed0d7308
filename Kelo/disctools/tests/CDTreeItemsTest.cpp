// The texts of the disc tree's items and the kind of a disc told from its tracks: sizes rounded
// up, the "?" of an unknown size, audio lines without a size, and the layouts that make a disc
// mixed-mode, enhanced or unknown.
#include "Kelo/disctools/CDTreeItems.h"
#include "Kelo/disctools/DlgCDInfo.h"

#include <gtest/gtest.h>

namespace {

struct TrackCase {
    int mode;
    int content;
    long length;
    const char* text;
};

TEST(CDTreeItemsTest, TrackLinesShowSizeKindAndMode) {
    const TrackCase cases[] = {
        // 300 blocks of 2048 bytes: 600 KB, rounded up to 1 MB.
        {0, 3, 300, "Track 01: 00:02.00   00:04.00   (1MB),   ISO 9660 (mode 1)"},
        {14, 1, 300, "Track 01: 00:02.00   00:04.00   (?MB),   Data (illegal track mode)"},
        {4, 1, 300, "Track 01: 00:02.00   00:04.00   (0MB),   Data (mode 2)"},
        // Audio: no size, the kind right after the length, and no mode text for modes 7 and 8.
        {7, 2, 300, "Track 01: 00:02.00   00:04.00,   Audio "},
        // 1025 KB: two megabytes.
        {0, 1, 513, "Track 01: 00:02.00   00:06.63   (2MB),   Data (mode 1)"},
    };
    for (const TrackCase& c : cases) {
        CCDTrackItem track;
        track.SetTrackNumber(1);
        track.SetStart(0);
        track.SetLength(c.length);
        track.SetMode(c.mode);
        track.SetContentKind(c.content);
        EXPECT_EQ(track.GetText().Str(), c.text) << "mode " << c.mode;
    }
}

TEST(CDTreeItemsTest, SessionAndDiscLines) {
    CCDSessionItem session(2);
    EXPECT_EQ(session.GetText().Str(), "Session 02   (?MB)");
    session.SetSize(1024 * 1024 + 1, true);
    EXPECT_EQ(session.GetText().Str(), "Session 02   (2MB)");

    EXPECT_EQ(CCDDiscItem(4).GetText().Str(), "Multisession CD-ROM");
    EXPECT_EQ(CCDDiscItem(12).GetText().Str(), ""); // beyond the list
}

struct DiscCase {
    const char* layout;
    int discType;
    int audio;
    std::vector<int> modes;
    bool multisession;
    int kind;
};

TEST(CDTreeItemsTest, DiscKindFromTypeOrTrackModes) {
    const DiscCase cases[] = {
        {"data, one session", 1, 0, {0}, false, 3},
        {"data, two sessions", 1, 0, {0, 0}, true, 4},
        {"audio only", 0, 1, {7, 7}, false, 2},
        {"XA data counts as CD-ROM", 2, 0, {3}, false, 3},
        // A reader that tells no type: the modes decide.
        {"Mode 1 then audio", -1, 0, {0, 7, 8}, false, 6},
        {"Mode 1 then audio, two sessions", -1, 0, {0, 7}, true, 7},
        {"audio then data is no known layout", -1, 0, {7, 0}, false, 0},
        {"no tracks is blank", -1, 0, {}, false, 1},
    };
    for (const DiscCase& c : cases)
        EXPECT_EQ(
            ClassifyDisc(c.discType, c.audio, true, &c.modes, int(c.modes.size()), c.multisession),
            c.kind)
            << c.layout;
}

} // namespace
