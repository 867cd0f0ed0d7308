// The image compilation: reading image files into tracks (whole, foreign and damaged ones),
// rebuilding disc-at-once images, describing foreign images, the write-mode questions and sizes.
#include "Kelo/compilations/image/ImageCompilation.h"
#include "Kelo/compilations/image/ImageTrackItem.h"
#include "Kelo/compilations/image/tests/ImageBuilder.h"
#include "Kelo/compilations/image/tests/ImageCompTestSupport.h"
#include "base/WinPFile.h"
#include "formats/Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace imgtest;

namespace {

class ImageCompilationTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }
};

// Every damaged image is refused with one record of the image compilation, and leaves no
// track behind; nothing is allocated from its lengths or read beyond its end.
TEST_F(ImageCompilationTest, DamagedImagesAreRefusedWithTheirRecord) {
    struct Case {
        const char* file;
        int code;
        const char* broke; // what the image broke before the reader checked it
    };
    const Case cases[] = {
        {"empty.kdg", -3, "a file of no bytes made a foreign track of length 0"},
        {"tail-only-end.kdg", -3, "a recorder run without tracks"},
        {"no-end-chunk.kdg", -2, "the chunk list ran into the tail"},
        {"first-chunk-beyond-file.kdg", -2, "the first chunk was looked for past the end"},
        {"first-chunk-in-tail.kdg", -2, "the chunk header was read from the tail"},
        {"huge-chunk-length.kdg", -2, "a skipped chunk moved the reader 4 GB on"},
        {"huge-cue-length.kdg", -2, "a 2 GB cue sheet was allocated"},
        {"huge-hfsi-length.kdg", -2, "4 GB of front data were allocated"},
        {"huge-tinf-length.kdg", -2, "a third of a billion track records were read"},
        {"tinf-over-99-tracks.kdg", -3, "more tracks than a disc holds"},
        {"tinf-track-beyond-data.kdg", -3, "a track reached into the chunk list"},
        {"tinf-start-wraps.kdg", -3, "start + length wrapped round 32 bits"},
        {"tinf-tracks-overlap.kdg", -3, "a block shared by two tracks went to the disc twice"},
        {"tinf-mode-4.kdg", -3, "mode 4 has block size 0, which the reader divided by"},
        {"tinf-mode-14.kdg", -3, "a track of no mode has no row in the mode table"},
        {"tinf-mode-300.kdg", -3, "the mode table was indexed out of its bounds"},
        {"daoi-length-mismatch.kdg", -3, "the record's size field disagrees with the chunk"},
        {"daoi-shorter-than-header.kdg", -3, "header fields were read behind the chunk"},
        {"daoi-track-200.kdg", -3, "a track number beyond 99"},
        {"daoi-no-tracks.kdg", -5, "the last track lies before the first"},
        {"hfsi-shorter-than-index.kdg", -3, "length - 4 wrapped round to 4 GB"},
        {"toct-at-tail.kdg", -2, "the TOC type was read from the tail"},
        {"cue-index-not-bcd.kdg", -5, "index 0xA1 was stored behind indexLength[99]"},
        {"cue-time-backwards.kdg", -5, "a negative index length"},
        {"cue-without-index-1.kdg", -5, "a track without data was written as empty"},
        {"cue-longer-than-image.kdg", -5, "the last track read the chunk list as audio"},
        {"dao-offsets-reversed.kdg", -5, "index 1 before index 0 gave a negative length"},
        {"dao-end-beyond-data.kdg", -5, "the track's end lay past the data area"},
        {"dao-mode-4.kdg", -5, "a disc-at-once track of mode 4 has no block size"},
        {"dao-tracks-overlap.kdg", -5, "track 2's pregap was track 1's last block again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.broke);
        CKeloError::ClearErrors();
        MemoryImage image(ReadCorpus(c.file));
        EXPECT_EQ(image.result, 0);
        EXPECT_EQ(image.compilation.GetTrackCount(), 0);
        EXPECT_EQ(ErrorCodes("IMAGECOMP"), std::vector<int>{c.code});
    }
}

TEST_F(ImageCompilationTest, FileWithoutTheTailIsOneForeignTrackOverTheWholeFile) {
    for (const char* name : {"truncated-tail.kdg", "tiny-foreign.kdg"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = ReadCorpus(name);
        MemoryImage image(bytes);
        ASSERT_EQ(image.result, 1);
        ASSERT_EQ(image.compilation.GetTrackCount(), 1);
        EXPECT_EQ(image.Track(0)->GetRecord().mode, TRM_ILLEGAL_MODE);
        EXPECT_EQ(image.Track(0)->GetRecord().start, 0u);
        EXPECT_EQ(image.Track(0)->GetRecord().length, bytes.size());
        int chunks = 0;
        EXPECT_EQ(image.compilation.GetChunkAreaSize(&chunks), 0);
        EXPECT_EQ(CKeloError::GetFirst(), nullptr);
    }
}

TEST_F(ImageCompilationTest, TrackAtOnceImageKeepsTracksModesAndOffsets) {
    const Bytes bytes = ReadCorpus("tao-two-tracks.kdg");
    MemoryImage image(bytes);
    ASSERT_EQ(image.result, 1);
    CImageCompilation& c = image.compilation;
    ASSERT_EQ(c.GetTrackCount(), 2);
    EXPECT_FALSE(c.IsDiscAtOnceImage());
    EXPECT_EQ(c.GetFinalize(), 1) << "an audio track closes the disc";
    EXPECT_EQ(c.HasTocType(), 1);
    EXPECT_EQ(c.GetTocType(), 0);
    struct Expected {
        std::uint32_t start, length;
        int mode, blockSize, blocks, control;
    };
    const Expected expected[] = {{0, 4 * 2048, 0, 2048, 4, 4}, {4 * 2048, 2 * 2352, 7, 2352, 2, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CImageTrackItem* track = image.Track(i);
        EXPECT_EQ(track->GetRecord().start, expected[i].start);
        EXPECT_EQ(track->GetRecord().length, expected[i].length);
        TRACKINFO info;
        ASSERT_EQ(track->GetTrackInfo(&info), 0);
        EXPECT_EQ(info.trackNumber, i + 1);
        EXPECT_EQ(info.sourceMode, expected[i].mode);
        EXPECT_EQ(info.blockSize, expected[i].blockSize);
        EXPECT_EQ(info.control, expected[i].control);
        EXPECT_EQ(info.indexCount, 1);
        EXPECT_EQ(info.indexLength[0], 150);
        EXPECT_EQ(info.indexLength[1], expected[i].blocks);
        const Bytes data = ReadTrack(track);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + expected[i].start));
        EXPECT_EQ(data.size(), expected[i].length);
    }
    EXPECT_EQ(image.Track(0)->GetNext(), image.Track(1));
    EXPECT_EQ(image.Track(1)->GetNext(), nullptr);
    int size = 0;
    EXPECT_EQ(c.GetSizeInBytes(&size), 0);
    EXPECT_EQ(size, 4 * 2048 + 2 * 2352) << "a tagged image reports its data area";
}

TEST_F(ImageCompilationTest, ModeOneTracksOnlyLeaveTheDiscOpenAndXaTracksSetTheTocType) {
    MemoryImage data(TaoImage({{0, 10}, {0, 20}}));
    ASSERT_EQ(data.result, 1);
    EXPECT_EQ(data.compilation.GetFinalize(), 0);
    EXPECT_EQ(data.compilation.HasTocType(), 0);
    EXPECT_EQ(data.compilation.GetTocType(), 0x00);

    MemoryImage xa(TaoImage({{0, 10}, {3, 20}}));
    ASSERT_EQ(xa.result, 1);
    EXPECT_EQ(xa.compilation.GetFinalize(), 1);
    EXPECT_EQ(xa.compilation.HasTocType(), 0);
    EXPECT_EQ(xa.compilation.GetTocType(), 0x20);
}

TEST_F(ImageCompilationTest, ChunkListRulesKeptForOlderWriters) {
    const Bytes data = Pattern(4 * 2048, 1);
    // "TOCT" is read as two bytes whatever its length says; unknown chunks and "RELO" are
    // skipped by their length; with "TINF" and "CUES" the tracks come from "TINF".
    Bytes cue;
    PutCueEntry(cue, 4, 0, 0, 0);
    MemoryImage image(Image(data, {Chunk("JUNK", Bytes(37, 0xEE)), Chunk("RELO", Bytes(4, 0)),
                                   Chunk("TOCT", {0x00, 0x20}, 0), Chunk("CUES", cue),
                                   TrackInfoChunk({{0, 4 * 2048, 0}}), Chunk("END!", {})}));
    ASSERT_EQ(image.result, 1);
    ASSERT_EQ(image.compilation.GetTrackCount(), 1);
    EXPECT_FALSE(image.compilation.IsDiscAtOnceImage());
    EXPECT_EQ(image.compilation.GetTocType(), 0x20);

    // "TINF" leftovers are where the next header is looked for: 12 + 8 bytes hold one record
    // and the "END!" header.
    Bytes records = TrackInfoChunk({{0, 4 * 2048, 0}});
    records[7] = 12 + 8;
    const Bytes end = Chunk("END!", {});
    records.insert(records.end(), end.begin(), end.end());
    MemoryImage leftovers(Image(data, {records}));
    EXPECT_EQ(leftovers.result, 1);
    EXPECT_EQ(leftovers.compilation.GetTrackCount(), 1);
}

TEST_F(ImageCompilationTest, FrontDataGoesToItsTrackAndAnIndexBeyondTheTracksIsDropped) {
    const Bytes bytes = ReadCorpus("tao-hfsi-front-data.kdg");
    MemoryImage image(bytes);
    ASSERT_EQ(image.result, 1);
    CImageTrackItem* track = image.Track(0);
    ASSERT_TRUE(track->HasFrontData());
    EXPECT_FALSE(image.Track(1)->HasFrontData());
    int size = 0;
    ASSERT_EQ(track->GetSizeInBytes(&size), 0);
    EXPECT_EQ(size, 1536 + 4 * 2048);
    const Bytes read = ReadTrack(track, {1000});
    ASSERT_EQ(read.size(), 1536u + 4 * 2048);
    EXPECT_EQ(Bytes(read.begin() + 1536, read.end()), Bytes(bytes.begin(), bytes.begin() + 8192));
    EXPECT_EQ(track->HasApplePartitionMap(), 1);
}

TEST_F(ImageCompilationTest, DiscAtOnceImageIsRebuiltFromDaoiAndCues) {
    const Bytes bytes = ReadCorpus("dao-two-tracks.kdg");
    MemoryImage image(bytes);
    ASSERT_EQ(image.result, 1);
    CImageCompilation& c = image.compilation;
    ASSERT_EQ(c.GetTrackCount(), 2);
    EXPECT_TRUE(c.IsDiscAtOnceImage());
    EXPECT_EQ(c.IsDiscAtOnce(), 0) << "the write mode is the host's choice";
    EXPECT_EQ(c.GetFinalize(), 1);
    EXPECT_EQ(c.HasTocType(), 1);
    EXPECT_EQ(c.GetTocType(), 0);
    EXPECT_STREQ(c.GetCatalogNumber(), "1234567890123");

    struct Expected {
        int mode, blockSize, control, pregap, blocks;
        std::uint32_t index0, index1, end;
    };
    const std::uint32_t t2 = 5 * 2048;
    const Expected expected[] = {{0, 2048, 4, 2, 3, 0, 2 * 2048, t2},
                                 {7, 2352, 0, 1, 2, t2, t2 + 2352, t2 + 3 * 2352}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CImageTrackItem* track = image.Track(i);
        const TRACKINFO& info = track->TrackInfo();
        EXPECT_EQ(info.trackNumber, i + 1);
        EXPECT_EQ(info.sourceMode, expected[i].mode);
        EXPECT_EQ(info.blockSize, expected[i].blockSize);
        EXPECT_EQ(info.control, expected[i].control);
        EXPECT_EQ(info.indexCount, 1);
        EXPECT_EQ(info.indexLength[0], expected[i].pregap);
        EXPECT_EQ(info.indexLength[1], expected[i].blocks);
        EXPECT_EQ(info.sourceHasPregap, 1);
        EXPECT_EQ(track->GetRecord().start, expected[i].index1);
        EXPECT_EQ(track->GetRecord().length, expected[i].end - expected[i].index1);
        // The disc-at-once path serves the track from its pregap on.
        const Bytes data = ReadTrack(track, {7000});
        EXPECT_EQ(data, Bytes(bytes.begin() + expected[i].index0, bytes.begin() + expected[i].end));
    }
    int position = 0;
    EXPECT_EQ(c.GetIndexPosition(2, &position, 0), 1);
    EXPECT_EQ(position, -150 + 5);
    EXPECT_EQ(c.GetIndexPosition(2, &position, 1), 1);
    EXPECT_EQ(position, -150 + 6);
    EXPECT_EQ(c.GetIndexPosition(3, &position, 1), 0);
    EXPECT_EQ(c.GetIndexPosition(1, &position, 100), 0);
}

TEST_F(ImageCompilationTest, ForeignSettingsDescribeTheTrack) {
    struct Case {
        int type, raw, blockSize;
        int mode;
        bool discAtOnce;
        int tocType;
    };
    const Case cases[] = {
        {kForeignMode1, 0, 2048, TRM_DATA_MODE1, false, 0x00},
        {kForeignMode1, 1, 2352, TRM_DATA_RAW_MODE1, true, 0x00},
        {kForeignMode2, 1, 2336, TRM_DATA_MODE2_2336, true, 0x20},
        {kForeignMode2, 1, 2340, TRM_DATA_IDENTIFY_MODE1OR2, true, 0x20},
        {kForeignMode2, 1, 2352, TRM_DATA_RAW_MODE2, true, 0x20},
        {kForeignAudio, 1, 2352, TRM_AUDIO_NOPRE, false, 0x00},
        {kForeignHfs, 0, 2048, TRM_DATA_MODE1, false, 0x00},
    };
    const int blocks = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        SCOPED_TRACE(c.type);
        const int header = 100, trailer = 60;
        MemoryImage image(Pattern(std::size_t(blocks) * c.blockSize + header + trailer, 9));
        ASSERT_EQ(image.result, 1);
        FOREIGNIMAGESETTINGS s = {c.type, c.raw, header, trailer, 8, 2, {}};
        ASSERT_TRUE(PutBE16(s.blockSize, 0, std::uint32_t(c.blockSize)));
        ASSERT_EQ(image.compilation.ApplyForeignSettings(&s), 0);
        CImageTrackItem* track = image.Track(0);
        EXPECT_EQ(track->GetRecord().mode, c.mode);
        EXPECT_EQ(track->GetRecord().length, std::uint32_t(blocks * c.blockSize));
        EXPECT_EQ(image.compilation.IsDiscAtOnceImage(), c.discAtOnce);
        EXPECT_EQ(image.compilation.IsDiscAtOnce(), c.discAtOnce);
        EXPECT_EQ(image.compilation.GetFinalize(), c.discAtOnce);
        EXPECT_EQ(image.compilation.GetTocType(), c.tocType);
        const TRACKINFO& info = track->TrackInfo();
        EXPECT_EQ(info.blockSize, c.blockSize);
        EXPECT_EQ(info.flags, 8 | 2);
        EXPECT_EQ(info.indexLength[1], blocks);
        // The transfer engine has no block size for mode 4: such a track cannot be written.
        const bool writable = c.mode != TRM_DATA_IDENTIFY_MODE1OR2;
        int reason = -1;
        EXPECT_EQ(track->CheckSource(&reason), writable ? 1 : 0);
        EXPECT_EQ(reason, writable ? 0 : kSourceWrongType);
    }
}

TEST_F(ImageCompilationTest, ForeignSettingsAppliedAgainGiveTheSameLength) {
    MemoryImage image(Pattern(50 * 2048 + 300, 4));
    ASSERT_EQ(image.result, 1);
    FOREIGNIMAGESETTINGS s = {kForeignMode1, 0, 200, 100, 0, 0, {0x08, 0x00}};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(image.compilation.AddApplePartitionMap(), 1);
        ASSERT_EQ(image.compilation.ApplyForeignSettings(&s), 0);
        EXPECT_EQ(image.Track(0)->GetRecord().length, 50u * 2048);
        EXPECT_EQ(image.Track(0)->TrackInfo().indexLength[1], 50);
    }
}

TEST_F(ImageCompilationTest, ForeignSettingsThatLeaveNothingAreRefused) {
    MemoryImage image(Pattern(4096, 4));
    ASSERT_EQ(image.result, 1);
    FOREIGNIMAGESETTINGS tooMuch = {kForeignMode1, 0, 4000, 100, 0, 0, {0x08, 0x00}};
    EXPECT_NE(image.compilation.ApplyForeignSettings(&tooMuch), 0);
    FOREIGNIMAGESETTINGS noBlocks = {kForeignMode2, 1, 0, 0, 0, 0, {0, 0}};
    EXPECT_NE(image.compilation.ApplyForeignSettings(&noBlocks), 0);
    // A block size no track has would make thousands of one-byte blocks.
    FOREIGNIMAGESETTINGS oddBlocks = {kForeignMode2, 1, 0, 0, 0, 0, {0, 1}};
    EXPECT_NE(image.compilation.ApplyForeignSettings(&oddBlocks), 0);
    EXPECT_NE(image.compilation.ApplyForeignSettings(nullptr), 0);
    EXPECT_EQ(ErrorCodes("IMAGECOMP"), (std::vector<int>{-3, -3, -3, -4}));
    EXPECT_EQ(image.Track(0)->GetRecord().length, 4096u);
    EXPECT_EQ(image.Track(0)->GetRecord().mode, TRM_ILLEGAL_MODE);
    int reason = 0;
    EXPECT_EQ(image.Track(0)->CheckSource(&reason), 0) << "an undescribed track is not written";
    EXPECT_EQ(reason, kSourceWrongType);
}

TEST_F(ImageCompilationTest, TrackAtOnceFitnessOfDiscAtOnceImages) {
    struct Case {
        const char* name;
        std::vector<DaoTrackLayout> tracks;
        int tocType;
        int fitness;
    };
    const Case cases[] = {
        {"audio, pregaps of 150", {{7, {150, 300}}, {7, {150, 300}}}, 0, kTaoFaithful},
        {"audio, a pregap of 158", {{7, {150, 300}}, {7, {158, 300}}}, 0, kTaoMinorLoss},
        {"audio, a pregap of 157", {{7, {150, 300}}, {7, {157, 300}}}, 0, kTaoFaithful},
        {"audio with an index 2", {{7, {150, 300}}, {7, {150, 100, 200}}}, 0, kTaoMinorLoss},
        {"one Mode 1 track", {{0, {150, 300}}}, 0, kTaoFaithful},
        {"one Mode 1 track, short pregap", {{0, {2, 300}}}, 0, kTaoLikelyNeedsDao},
        {"Mode 1 then audio", {{0, {150, 300}}, {7, {150, 300}}}, 0, kTaoFaithful},
        {"audio then Mode 1", {{7, {150, 300}}, {0, {150, 300}}}, 0, kTaoLikelyNeedsDao},
        {"two Mode 1 tracks", {{0, {150, 300}}, {0, {150, 300}}}, 0, kTaoLikelyNeedsDao},
        {"raw Mode 2", {{6, {150, 300}}}, 0, kTaoLikelyNeedsDao},
        {"a CD-ROM XA session", {{0, {150, 300}}}, 0x20, kTaoLikelyNeedsDao},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(DaoImage(c.tracks, c.tocType));
        ASSERT_EQ(image.result, 1);
        EXPECT_EQ(image.compilation.GetTrackAtOnceFitness(), c.fitness);
    }
    MemoryImage tao(TaoImage({{7, 300}}));
    EXPECT_EQ(tao.compilation.GetTrackAtOnceFitness(), kTaoFaithful);
}

TEST_F(ImageCompilationTest, PregapBetweenModes) {
    struct Case {
        int before, after, blocks;
    };
    const Case cases[] = {{7, 7, 150}, {8, 0, 225}, {7, 3, 225}, {0, 7, 150}, {0, 0, 150},
                          {0, 2, 225}, {1, 8, 150}, {2, 0, 225}, {3, 1, 150}};
    CImageCompilation c;
    for (const Case& k : cases) {
        int blocks = 0;
        EXPECT_EQ(c.GetPregapBetweenModes(k.before, k.after, &blocks), 1);
        EXPECT_EQ(blocks, k.blocks) << k.before << " -> " << k.after;
    }
    int blocks = 0;
    for (int raw : {4, 5, 6, 9, 14})
        EXPECT_EQ(c.GetPregapBetweenModes(raw, 0, &blocks), 0) << raw;
    EXPECT_EQ(c.GetPregapBetweenModes(0, 6, &blocks), 0);
    EXPECT_EQ(c.GetPregapBetweenModes(0, 0, nullptr), 0);
}

TEST_F(ImageCompilationTest, WriteModesFollowTheRecorderCheck) {
    MemoryImage tao(TaoImage({{0, 300}}));
    MemoryImage dao(ReadCorpus("dao-two-tracks.kdg"));
    // Without a recorder nothing can be told.
    EXPECT_EQ(tao.compilation.GetWriteModeSupport(), kWriteModeNeither);
    EXPECT_EQ(tao.compilation.SetWriteMode(1, 1), 0);
    EXPECT_EQ(tao.compilation.IsDiscAtOnce(), 0);

    FakeRecorderLink link;
    EXPECT_EQ(tao.compilation.GetWriteModeSupport(), kWriteModeNeither);
    link.driver = reinterpret_cast<CDRDriver*>(&link); // only ever handed to the check
    EXPECT_EQ(tao.compilation.GetWriteModeSupport(), kWriteModeBoth);
    link.checks = 0;
    EXPECT_EQ(dao.compilation.GetWriteModeSupport(), kWriteModeDaoOnly);
    EXPECT_EQ(link.checks, 1) << "a disc-at-once image that can be written so is not asked more";
    link.check = [](CTrack*, CDRDriver*, int discAtOnce, int) { return discAtOnce ? 0 : 1; };
    EXPECT_EQ(dao.compilation.GetWriteModeSupport(), kWriteModeTaoOnly);
    EXPECT_EQ(dao.compilation.SetWriteMode(1, 1), 0);
    EXPECT_EQ(dao.compilation.SetWriteMode(1, 0), 1);
    EXPECT_EQ(dao.compilation.IsDiscAtOnce(), 1);
    link.check = [](CTrack*, CDRDriver*, int, int) { return 0; };
    EXPECT_EQ(dao.compilation.GetWriteModeSupport(), kWriteModeNeither);

    // A new mode starts every track from its beginning.
    CImageTrackItem* track = tao.Track(0);
    track->Open();
    Bytes buffer(100);
    unsigned got = 0;
    ASSERT_EQ(track->Read(buffer.data(), 100, &got), 0);
    link.check = [](CTrack*, CDRDriver*, int, int) { return 1; };
    EXPECT_EQ(tao.compilation.SetWriteMode(1, 1), 1);
    EXPECT_EQ(track->Read(buffer.data(), 100, &got), -1) << "closed by the switch";
}

TEST_F(ImageCompilationTest, SizeInBlocksCountsShortTracksAsThreeHundred) {
    MemoryImage image(TaoImage({{0, 10}, {0, 300}, {0, 301}}));
    ASSERT_EQ(image.result, 1);
    int blocks = 0;
    ASSERT_EQ(image.compilation.GetSizeInBlocks(&blocks), 0);
    EXPECT_EQ(blocks, 450 + 450 + 451);
}

TEST_F(ImageCompilationTest, ChunkAreaIsReadWholeAndThePositionKept) {
    const Bytes bytes = ReadCorpus("tao-two-tracks.kdg");
    MemoryImage image(bytes);
    const int dataSize = 4 * 2048 + 2 * 2352;
    int size = 0;
    ASSERT_EQ(image.compilation.GetChunkAreaSize(&size), 1);
    EXPECT_EQ(size, int(bytes.size()) - dataSize);
    image.file->Seek(kPFileBegin, 123);
    Bytes area(size);
    ASSERT_EQ(image.compilation.ReadChunkArea(area.data(), size), 1);
    EXPECT_EQ(area, Bytes(bytes.begin() + dataSize, bytes.end()));
    int position = 0;
    image.file->GetPosition(&position);
    EXPECT_EQ(position, 123);
    EXPECT_EQ(image.compilation.ReadChunkArea(area.data(), size - 1), 0);
}

TEST_F(ImageCompilationTest, BareHfsVolumeGetsAPartitionMapInFront) {
    KELO_REQUIRE_TOOL("hformat");
    KELO_REQUIRE_TOOL("hmount");
    kelotest::TempDir dir;
    const std::string volume = (dir / "volume.hfs").string();
    {
        const Bytes zeros(800 * 1024, 0);
        kelotest::WriteFileBytes(volume, zeros.data(), zeros.size());
    }
    kelotest::ToolResult made =
        kelotest::RunTool("hformat -l KELOHFS " + kelotest::Quote(volume) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    WinPFile file(volume.c_str(), kPFileRead);
    CImageCompilation c;
    ASSERT_EQ(c.ReadImage(&file), 1);
    char name[32] = {};
    ASSERT_EQ(c.GetItem(0)->GetHfsVolumeName(name), 1);
    EXPECT_STREQ(name, "KELOHFS");

    ASSERT_EQ(c.AddApplePartitionMap(), 1);
    FOREIGNIMAGESETTINGS s = {kForeignHfs, 0, 0, 0, 0, 0, {0x08, 0x00}};
    ASSERT_EQ(c.ApplyForeignSettings(&s), 0);
    c.DetectTrackTypes();
    CImageTrackItem* track = c.GetItem(0);
    EXPECT_EQ(track->GetDetectedType(), CImageTrackItem::kTypeHfs);
    EXPECT_STREQ(track->GetName(), "HFS");
    // The front data and the file in one request: 1536 bytes of map and the rest.
    track->Open();
    Bytes buffer(61440);
    unsigned got = 0;
    ASSERT_EQ(track->Read(buffer.data(), 61440, &got), 0);
    EXPECT_EQ(got, 61440u);
    EXPECT_EQ(buffer[512], 'P');
    EXPECT_EQ(buffer[1536 + 1024], 'B');
    track->Close();

    // The partitioned disk that the track makes is what the HFS tools read.
    const Bytes disk = ReadTrack(track);
    const std::string partitioned = (dir / "disk.img").string();
    kelotest::WriteFileBytes(partitioned, disk.data(), disk.size());
    kelotest::ToolResult mounted = kelotest::RunTool(
        "HOME=" + kelotest::Quote(dir.Str()) + " hmount " + kelotest::Quote(partitioned) +
        " 1 2>&1 && HOME=" + kelotest::Quote(dir.Str()) + " humount 2>&1");
    EXPECT_EQ(mounted.exitCode, 0) << mounted.output;
    EXPECT_NE(mounted.output.find("KELOHFS"), std::string::npos) << mounted.output;
}

} // namespace
