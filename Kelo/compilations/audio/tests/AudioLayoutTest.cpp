// The positions of the tracks in the list, the disc-at-once layout (cue sheet and disc-at-once
// information) and the check of the tracks against the recorder.
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "interfaces/TrackRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace audiodoc;

namespace {

using Bytes = std::vector<unsigned char>;

class AudioLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { m_doc.GetBurnSettings().m_bDiscAtOnce = 1; }

    // The layout as bytes; empty when it was refused.
    Bytes Layout(Bytes* infoBytes = nullptr) {
        DAOINFO* info = nullptr;
        CUESHEET* cue = nullptr;
        unsigned cueBytes = 0;
        if (!m_doc.GetCompilationInterface()->BuildDAOLayout(&info, &cue, &cueBytes)) {
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(cue, nullptr);
            return {};
        }
        Bytes sheet(reinterpret_cast<unsigned char*>(cue),
                    reinterpret_cast<unsigned char*>(cue) + cueBytes);
        if (infoBytes) {
            const DWORD size = GetDaoBE32(info->size);
            infoBytes->assign(reinterpret_cast<unsigned char*>(info),
                              reinterpret_cast<unsigned char*>(info) + size);
        }
        m_doc.GetCompilationInterface()->FreeDAOLayout(info);
        m_doc.GetCompilationInterface()->FreeDAOLayout(cue);
        return sheet;
    }

    CapDriver m_driver;
    ScopedRecorder m_recorder{&m_driver};
    CAudioDoc m_doc;
};

TEST_F(AudioLayoutTest, PositionsCountFromTheFirstPause) {
    CAudioListEntry* a = AddEntry(m_doc, 1000, 150);
    CAudioListEntry* b = AddEntry(m_doc, 500, 0);
    EXPECT_EQ(a->m_dwStart, 150u);
    EXPECT_EQ(a->m_dwEnd, 1150u);
    EXPECT_EQ(b->m_dwStart, 1150u);
    EXPECT_EQ(b->m_dwEnd, 1650u);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), nullptr);
    a->m_wPause = 0;
    m_doc.GetTracks().UpdatePositions(&m_doc.GetBurnSettings());
    EXPECT_EQ(a->m_dwStart, 0u);
}

TEST_F(AudioLayoutTest, OneTrackCueSheetByteForByte) {
    AddEntry(m_doc, 1000, 150, {}, true);
    // clang-format off
    const Bytes expected = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x21, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
        0x01, 0xAA, 0x01, 0x00, 0x00, 0x00, 0x15, 0x25,
    };
    // clang-format on
    EXPECT_EQ(Layout(), expected);
}

TEST_F(AudioLayoutTest, ThreeTracksWithMarksIsrcAndCatalog) {
    m_doc.m_strCatalog = "4006381333931";
    AddEntry(m_doc, 1000, 150, {200 * 2352, 400 * 2352});
    CAudioListEntry* second = AddEntry(m_doc, 100, 75);
    second->m_strISRC = "DEA129912345";
    AddEntry(m_doc, 450, 0, {}, true);
    Bytes info;
    const Bytes sheet = Layout(&info);
    // clang-format off
    const Bytes expected = {
        0x01, 0x00, 0x00, 0, 0, 0x00, 0x00, 0x00,  // lead-in
        0x01, 0x01, 0x00, 0, 0, 0x00, 0x00, 0x00,  // track 1 pause at -150
        0x01, 0x01, 0x01, 0, 0, 0x00, 0x02, 0x00,  // index 1 at 0
        0x01, 0x01, 0x02, 0, 0, 0x00, 0x04, 0x50,  // mark at 200
        0x01, 0x01, 0x03, 0, 0, 0x00, 0x07, 0x25,  // mark at 400
        0x01, 0x02, 0x00, 0, 0, 0x00, 0x15, 0x25,  // track 2 pause at 1000
        0x01, 0x02, 0x01, 0, 0, 0x00, 0x16, 0x25,  // index 1 at 1075, 300 blocks long
        0x21, 0x03, 0x01, 0, 0, 0x00, 0x20, 0x25,  // track 3 at 1375, no pause: no index 0
        0x01, 0xAA, 0x01, 0, 0, 0x00, 0x26, 0x25,  // lead-out at 1825
    };
    // clang-format on
    EXPECT_EQ(sheet, expected);

    ASSERT_EQ(info.size(), 22u + 3 * 30u);
    EXPECT_EQ(GetDaoBE32(&info[0]), 112u);
    EXPECT_EQ(std::memcmp(&info[4], "4006381333931", 13), 0);
    EXPECT_EQ(info[18], 0);
    EXPECT_EQ(info[19], 1); // a new document finalizes the disc
    EXPECT_EQ(info[20], 1);
    EXPECT_EQ(info[21], 3);
    struct Track {
        const char* isrc;
        int flags, indexCount;
        DWORD index0, index1, end;
    };
    const Track tracks[] = {
        {"", 0, 3, 0, 150 * 2352, 1150 * 2352},
        {"DEA129912345", 0, 1, 1150 * 2352, 1225 * 2352, 1525 * 2352},
        {"", 1, 1, 1525 * 2352, 1525 * 2352, 1975 * 2352},
    };
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        const unsigned char* r = &info[22 + 30 * t];
        char isrc[13] = {};
        std::memcpy(isrc, r, 12);
        EXPECT_STREQ(isrc, tracks[t].isrc);
        EXPECT_EQ(GetDaoBE16(r + 12), 2352);
        EXPECT_EQ(r[14], TRM_AUDIO_NOPRE);
        EXPECT_EQ(r[15], tracks[t].flags);
        EXPECT_EQ(r[17], tracks[t].indexCount);
        EXPECT_EQ(GetDaoBE32(r + 18), tracks[t].index0);
        EXPECT_EQ(GetDaoBE32(r + 22), tracks[t].index1);
        EXPECT_EQ(GetDaoBE32(r + 26), tracks[t].end);
    }
}

TEST_F(AudioLayoutTest, TheCueSheetHoldsAtMost298Entries) {
    // Three tracks of index marks, each at most the 98 a track's indices 2 to 99 hold: lead-in +
    // (2 + 98) + (2 + 98) + (2 + marks) + lead-out = 298 passes with 94, one mark more fails.
    auto marks = [](int count) {
        std::vector<DWORD> positions;
        for (int k = 0; k < count; ++k)
            positions.push_back(DWORD(k + 1) * 2352);
        return positions;
    };
    for (int last : {94, 95}) {
        SCOPED_TRACE(last);
        m_doc.GetTracks().DeleteAll();
        AddEntry(m_doc, 1000, 150, marks(98));
        AddEntry(m_doc, 1000, 150, marks(98));
        AddEntry(m_doc, 1000, 150, marks(last));
        const Bytes sheet = Layout();
        if (last == 94)
            EXPECT_EQ(sheet.size(), 298u * 8);
        else
            EXPECT_TRUE(sheet.empty());
    }
}

// Marks a recorder takes as no index of their own (at the track's start, twice on one block,
// past the 98 a track's indices hold) were sent in the cue sheet disc-at-once: the recorder
// refused the sheet, and the run ended with "Error in EndSession". The sheet holds the marks
// the track's description holds, track-at-once alike.
TEST_F(AudioLayoutTest, MarksNoRecorderTakesAreLeftOutOfTheSheet) {
    std::vector<DWORD> positions = {0, 75 * 2352, 75 * 2352 + 100, 75 * 2352};
    for (int k = 0; k < 150; ++k)
        positions.push_back(DWORD(100 + k) * 2352);
    AddEntry(m_doc, 1000, 150, positions);
    const Bytes sheet = Layout();
    ASSERT_FALSE(sheet.empty());
    // Lead-in, index 0, index 1, 98 marks (75, then 100 to 196), lead-out.
    ASSERT_EQ(sheet.size(), (1u + 2 + 98 + 1) * 8);
    long previous = -1;
    for (std::size_t at = 8; at + 8 < sheet.size(); at += 8) {
        const long address = (sheet[at + 5] >> 4) * 10 * 4500 + (sheet[at + 5] & 15) * 4500 +
                             ((sheet[at + 6] >> 4) * 10 + (sheet[at + 6] & 15)) * 75 +
                             (sheet[at + 7] >> 4) * 10 + (sheet[at + 7] & 15);
        EXPECT_GT(address, previous) << "entry " << at / 8 << " does not move on";
        previous = address;
    }
    TRACKINFO info;
    InitTrackInfo(&info);
    ASSERT_EQ(m_doc.GetTracks().GetEntry(0)->GetTrackInfo(&info), 0);
    EXPECT_EQ(info.indexCount, 99);
    EXPECT_EQ(info.indexLength[1], 75);
    EXPECT_EQ(info.indexLength[2], 25);
}

// Marks at the end of a track's audio or past it, as a file cut shorter after its marks were set
// leaves them: disc-at-once the track ended in an index of no length, so the next track's pause
// (or the lead-out) began where that index did, the sheet was refused and the write ended in
// "Error while generating disc at once data". The marks inside the audio are the track's
// indices.
TEST_F(AudioLayoutTest, MarksAtOrPastTheEndOfTheAudioAreNoIndices) {
    AddEntry(m_doc, 1000, 150, {500 * 2352, 1000 * 2352, 1200 * 2352});
    AddEntry(m_doc, 400, 150, {400 * 2352 + 7});
    const Bytes sheet = Layout();
    // Lead-in; track 1: index 0, 1, 2; track 2: index 0, 1; lead-out at 150 + 1000 + 150 + 400.
    ASSERT_EQ(sheet.size(), 7u * 8);
    EXPECT_EQ(Bytes(sheet.begin() + 24, sheet.begin() + 32),
              (Bytes{0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x08, 0x50})); // 650 = 00:08:50
    EXPECT_EQ(Bytes(sheet.begin() + 48, sheet.begin() + 56),
              (Bytes{0x01, 0xAA, 0x01, 0x00, 0x00, 0x00, 0x22, 0x50})); // 1700 = 00:22:50
    // The marks stay with the track.
    EXPECT_EQ(m_doc.GetTracks().GetEntry(0)->m_indexPositions.size(), 3u);
}

TEST_F(AudioLayoutTest, NoLayoutWithoutDiscAtOnceTracksOrRecorder) {
    EXPECT_TRUE(Layout().empty()); // no track
    AddEntry(m_doc, 1000, 150);
    m_doc.GetBurnSettings().m_bDiscAtOnce = 0;
    EXPECT_TRUE(Layout().empty());
    m_doc.GetBurnSettings().m_bDiscAtOnce = 1;
    {
        ScopedRecorder none(nullptr);
        EXPECT_TRUE(Layout().empty());
    }
    EXPECT_FALSE(Layout().empty());
    // A compilation longer than the MSF clock of a disc has no cue sheet.
    AddEntry(m_doc, 100 * 60 * 75, 150);
    EXPECT_TRUE(Layout().empty());
}

TEST_F(AudioLayoutTest, CheckAndFixAgainstTheRecorder) {
    // Disc-at-once: only the first pause, 2-3 seconds.
    m_doc.GetBurnSettings().m_bDiscAtOnce = 1;
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), kProblemEmptyDao);
    CAudioListEntry* first = AddEntry(m_doc, 1000, 100, {500 * 2352});
    CAudioListEntry* second = AddEntry(m_doc, 1000, 75);
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), kProblemFirstPause);
    EXPECT_EQ(first->m_wPause, 100);
    EXPECT_EQ(m_doc.CheckTrackProperties(TRUE), 0);
    EXPECT_EQ(first->m_wPause, 150);
    EXPECT_EQ(second->m_wPause, 75);
    EXPECT_TRUE(m_doc.IsModified());

    // Track-at-once on a recorder that writes no pauses but 150 blocks, no marks, no ISRC and
    // no copy bit.
    m_doc.GetBurnSettings().m_bDiscAtOnce = 0;
    m_driver.caps[CDRCAP_TAOFEATURES] = 0;
    first->m_wPause = 75;
    second->m_strISRC = "DEA129912345";
    second->m_bCopyPermitted = 1;
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), kProblemFirstPause | kProblemPauseLength |
                                                     kProblemIndexMarks | kProblemIsrc |
                                                     kProblemCopyBit);
    EXPECT_EQ(m_doc.CheckTrackProperties(TRUE), 0);
    EXPECT_EQ(first->m_wPause, 150);
    EXPECT_EQ(second->m_wPause, 150);
    EXPECT_TRUE(first->m_indexPositions.empty());
    EXPECT_TRUE(second->m_strISRC.IsEmpty());
    EXPECT_EQ(second->m_bCopyPermitted, 0u);
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), 0);

    // Pauses outside the recorder's range are moved into it.
    m_driver.caps[CDRCAP_TAOFEATURES] = 0x1E;
    m_driver.caps[CDRCAP_MINPAUSE] = 100;
    m_driver.caps[CDRCAP_MAXPAUSE] = 200;
    second->m_wPause = 250;
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), kProblemPauseLength);
    EXPECT_EQ(m_doc.CheckTrackProperties(TRUE), 0);
    EXPECT_EQ(second->m_wPause, 200);

    m_driver.caps.erase(CDRCAP_MAXPAUSE);
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), 1);
    ScopedRecorder none(nullptr);
    EXPECT_EQ(m_doc.CheckTrackProperties(FALSE), -1);
}

} // namespace
