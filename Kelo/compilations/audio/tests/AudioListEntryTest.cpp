// One track of an audio compilation as the transfer engine and the layout read it: the index
// lengths of its description, the flags, the block size the recorder gives, and the small
// answers of the track interface.
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "interfaces/TrackRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace audiodoc;

namespace {

TRACKINFO Describe(CAudioListEntry& entry) {
    TRACKINFO info;
    InitTrackInfo(&info);
    EXPECT_EQ(entry.GetTrackInfo(&info), 0);
    return info;
}

TEST(AudioListEntryTest, IndexLengthsFollowThePauseTheMarksAndTheShortestTrack) {
    CapDriver driver;
    ScopedRecorder recorder(&driver);
    struct Case {
        const char* what;
        DWORD length;
        WORD pause;
        std::vector<DWORD> marks;
        std::vector<LONG> lengths; // indices 0 .. count
    };
    const Case cases[] = {
        {"two marks", 1000, 150, {200 * 2352, 400 * 2352}, {150, 200, 200, 600}},
        {"no marks", 1000, 150, {}, {150, 1000}},
        {"short track raised to 300 blocks", 100, 0, {}, {0, 300}},
        {"mark inside a block counts from that block", 1000, 75, {200 * 2352 + 17}, {75, 200, 800}},
        {"mark behind the end leaves the last index empty, raised",
         250,
         150,
         {280 * 2352},
         {150, 280, 20}},
        // Marks at the end of the blocks a track takes or past them (its file cut shorter since)
        // made a last index of no length, and a track laid out to the last mark.
        {"marks at and past the end are no indices",
         1000,
         150,
         {500 * 2352, 1000 * 2352, 1200 * 2352},
         {150, 500, 500}},
        {"a mark at the end of a short track's 300 blocks is none",
         250,
         150,
         {300 * 2352},
         {150, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAudioListEntry entry(nullptr, "x.wav");
        entry.m_dwLength = c.length;
        entry.m_wPause = c.pause;
        entry.m_indexPositions = c.marks;
        const TRACKINFO info = Describe(entry);
        ASSERT_EQ(info.indexCount, static_cast<LONG>(c.lengths.size()) - 1);
        for (std::size_t k = 0; k < c.lengths.size(); ++k)
            EXPECT_EQ(info.indexLength[k], c.lengths[k]) << k;
        EXPECT_EQ(info.indexLength[c.lengths.size()], 0);
        // What an audio track does not know stays at the start values.
        EXPECT_EQ(info.sourceHasPregap, 0);
        EXPECT_EQ(info.pregapToSend, 0);
    }
}

TEST(AudioListEntryTest, CopyBitIsrcAndRecorderModes) {
    CapDriver driver;
    driver.caps[CDRCAP_TAOWRITEMODE] = TRM_AUDIO_NOPRE_SUBQ;
    driver.caps[CDRCAP_DAOWRITEMODE] = 9;
    ScopedRecorder recorder(&driver);
    CAudioListEntry entry(nullptr, "x.wav");
    entry.m_dwLength = 500;
    entry.m_wTrackNumber = 7;
    entry.m_bCopyPermitted = 1;
    entry.m_bPreemphasis = 1;
    entry.m_strISRC = "DEA129912345";
    TRACKINFO info = Describe(entry);
    EXPECT_EQ(info.trackNumber, 7);
    EXPECT_EQ(info.control, 2);
    EXPECT_EQ(info.flags, kTrackFlagCopy);
    EXPECT_EQ(info.sourceMode, TRM_AUDIO_NOPRE); // pre-emphasis never reaches the disc
    EXPECT_EQ(info.writeMode, TRM_AUDIO_NOPRE_SUBQ);
    EXPECT_EQ(std::memcmp(info.isrc, "DEA129912345", 12), 0);
    entry.m_bDiscAtOnce = 1;
    EXPECT_EQ(Describe(entry).writeMode, 9);

    // A recorder that refuses the block size, or answers 0, is sent whole audio blocks; one that
    // refuses the write mode gets the track's own.
    driver.caps.erase(CDRCAP_BLOCKSIZE);
    driver.caps.erase(CDRCAP_DAOWRITEMODE);
    info = Describe(entry);
    EXPECT_EQ(info.blockSize, 2352);
    EXPECT_EQ(info.writeMode, TRM_AUDIO_NOPRE);
    driver.caps[CDRCAP_BLOCKSIZE] = 0;
    EXPECT_EQ(Describe(entry).blockSize, 2352);

    entry.m_bCopyPermitted = 0;
    info = Describe(entry);
    EXPECT_EQ(info.control, 0);
    EXPECT_EQ(info.flags, 0);
}

TEST(AudioListEntryTest, NoRecorderNoDescription) {
    ScopedRecorder recorder(nullptr);
    CAudioListEntry entry(nullptr, "x.wav");
    TRACKINFO info;
    InitTrackInfo(&info);
    EXPECT_EQ(entry.GetTrackInfo(&info), -1);
    EXPECT_EQ(entry.GetTrackInfo(nullptr), -1);
}

TEST(AudioListEntryTest, SmallAnswersOfTheTrackInterface) {
    CAudioListEntry entry(nullptr, "x.wav");
    for (int kind : {kTrackImage, kTrackCopy, kTrackMpeg})
        EXPECT_EQ(entry.IsKind(kind), 0) << kind;
    EXPECT_EQ(entry.IsKind(kTrackAudioEntry), 1);
    EXPECT_EQ(entry.GetNext(), nullptr);

    int value = -5;
    EXPECT_EQ(entry.GetUserValue(nullptr), 0);
    EXPECT_EQ(entry.GetUserValue(&value), 0);
    EXPECT_EQ(value, -5); // nothing written before a value was set
    EXPECT_EQ(entry.SetUserValue(7), 1);
    EXPECT_EQ(entry.GetUserValue(&value), 1);
    EXPECT_EQ(value, 7);

    char isrc[13];
    std::memset(isrc, 'x', sizeof(isrc));
    entry.m_strISRC = "DEA12991234"; // 11 characters: copied with the terminator
    EXPECT_EQ(entry.GetISRC(isrc), 1);
    EXPECT_STREQ(isrc, "DEA12991234");
    std::memset(isrc, 'x', sizeof(isrc));
    entry.m_strISRC = "DEA129912345"; // a full code is not copied
    EXPECT_EQ(entry.GetISRC(isrc), 1);
    EXPECT_EQ(isrc[0], 'x');

    // Reading a closed track fails; so does seeking it.
    unsigned got = 0;
    char buffer[16];
    EXPECT_EQ(entry.Read(buffer, sizeof(buffer), &got), -1);
    EXPECT_EQ(entry.SeekAudio(0), -1);
}

} // namespace
