// Sessions, tracks, the data pump, padding, the cache passes and the options of the transfer,
// run against the recording driver.
#include "DataPump/SectorFormat.h"
#include "DataPump/TransferError.h"
#include "base/TempPFile.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "interfaces/Transfer.h"
#include "testing/TestSupport.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pumptest;

namespace {

constexpr int kAudio = TRM_AUDIO_NOPRE;

class BaseTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ERRClearErrors();
        SetUpDriver(driver);
        transfer = OpenTransfer(&driver, kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
    }
    void TearDown() override {
        CloseTransfer(transfer);
        ERRClearErrors();
    }

    static void SetUpDriver(RecordingDriver& d) {
        d.SetMode(TRM_DATA_MODE1, 2048, 0, 0, 0, 0);
        d.SetMode(TRM_DATA_RAW_MODE1, 2352, 5, 5, 0, 0);
        d.SetMode(kAudio, 2352, 7, 7, 0, 0);
    }

    // One track-at-once session over the tracks, run as the generators run theirs: the first
    // failure ends the tracks, and the session and the disc are ended whatever happened.
    int RunTao(std::vector<CTrack*> tracks) {
        int result = transfer->StartDisk(&progress);
        const bool started =
            result == 0 && (result = transfer->StartSessionTAO(&progress, 0, 0, 0)) == 0;
        for (CTrack* t : tracks)
            if (result == 0)
                result = transfer->WriteTrack(&progress, t);
        if (started) {
            const int ended = transfer->EndSession(&progress);
            if (result == 0)
                result = ended;
        }
        const int diskEnded = transfer->EndDisk(&progress);
        return result != 0 ? result : diskEnded;
    }

    Bytes Written(const RecordingDriver& d) const {
        Bytes all;
        for (const DriverWrite& w : d.writes)
            all.insert(all.end(), w.data.begin(), w.data.end());
        return all;
    }

    RecordingDriver driver;
    RecordingProgress progress;
    CTransfer* transfer = nullptr;
};

} // namespace

TEST_F(BaseTransferTest, OptionTable) {
    unsigned long value = 0;
    EXPECT_EQ(transfer->GetOption(TRFOPT_VERSION, &value), 0);
    EXPECT_EQ(value, 0x20006ul);
    EXPECT_EQ(transfer->SetOption(TRFOPT_VERSION, 5), kTransferReadOnlyOption);
    EXPECT_EQ(transfer->GetOption(TRFOPT_VERSION, &value), 0);
    EXPECT_EQ(value, 0x20006ul);
    for (int readOnly : {1, 13, 14})
        EXPECT_EQ(transfer->SetOption(readOnly, 1), kTransferReadOnlyOption) << readOnly;
    for (int minimum : {13, 14}) {
        EXPECT_EQ(transfer->GetOption(minimum, &value), 0);
        EXPECT_EQ(value, 300ul);
    }
    for (int writeOnly : {8, 9, 11, 12, 15, 16, 17})
        EXPECT_EQ(transfer->GetOption(writeOnly, &value), kTransferUnknownOption) << writeOnly;
    for (int unused : {2, 7, 10, 24, -1, 1000}) {
        EXPECT_EQ(transfer->GetOption(unused, &value), kTransferUnknownOption) << unused;
        EXPECT_EQ(transfer->SetOption(unused, 1), kTransferUnknownOption) << unused;
    }
    // The format the driver takes a mode in, disc-at-once or track-at-once; a mode it does not
    // know answers its code.
    driver.SetMode(TRM_DATA_MODE2_2336, 2336, 3, 6, 0, 4);
    for (auto [in, out] :
         {std::pair{(1ul << 16) | 3, 6ul}, std::pair{3ul, 3ul}, std::pair{(1ul << 16) | 5, 5ul}}) {
        value = in;
        EXPECT_EQ(transfer->GetOption(TRFOPT_WRITEFORMAT, &value), 0) << in;
        EXPECT_EQ(value, out) << in;
    }
    value = 2;
    EXPECT_NE(transfer->GetOption(TRFOPT_WRITEFORMAT, &value), 0);
    EXPECT_EQ(transfer->SetOption(TRFOPT_WRITEFORMAT, 1), kTransferReadOnlyOption);
    // Whether the driver mixes block sizes disc-at-once: its answer, yes when it does not say.
    EXPECT_EQ(transfer->GetOption(TRFOPT_MIXEDBLOCKSIZES, &value), 0);
    EXPECT_EQ(value, 1ul);
    driver.SetCap(CDRCAP_MIXEDBLOCKSIZES, 0);
    EXPECT_EQ(transfer->GetOption(TRFOPT_MIXEDBLOCKSIZES, &value), 0);
    EXPECT_EQ(value, 0ul);
    EXPECT_EQ(transfer->SetOption(TRFOPT_MIXEDBLOCKSIZES, 1), kTransferReadOnlyOption);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{});

    // The two cache passes exclude each other.
    transfer->SetOption(TRFOPT_FROMCACHE, 1);
    transfer->SetOption(TRFOPT_CACHEPASS, 1);
    transfer->GetOption(TRFOPT_FROMCACHE, &value);
    EXPECT_EQ(value, 0ul);
    transfer->SetOption(TRFOPT_FROMCACHE, 1);
    transfer->GetOption(TRFOPT_CACHEPASS, &value);
    EXPECT_EQ(value, 0ul);

    struct Pair {
        unsigned long in;
        unsigned long out;
    };
    const Pair pairs[] = {{(0ul << 16) | 5, 1}, {(1ul << 16) | 6, 1}, {(2ul << 16) | 6, 1},
                          {(1ul << 16) | 5, 0}, {(0ul << 16) | 6, 0}, {(7ul << 16) | 12, 0}};
    for (const Pair& p : pairs) {
        value = p.in;
        EXPECT_EQ(transfer->GetOption(TRFOPT_CONVERTS, &value), 0);
        EXPECT_EQ(value, p.out) << p.in;
    }
}

TEST_F(BaseTransferTest, FixateAndFinalizeOptionsDriveTheFixation) {
    struct Case {
        std::vector<std::pair<int, unsigned long>> sets;
        int fixations;
        int nextSession;
    };
    const Case cases[] = {
        {{}, 1, 1},               // fixate by default, disc left open
        {{{9, 1}}, 1, 0},         // finalize
        {{{8, 0}, {9, 1}}, 1, 0}, // finalize turns fixation back on
        {{{9, 1}, {8, 0}}, 0, 0}, // no fixation turns finalize off
    };
    for (const Case& c : cases) {
        RecordingDriver d;
        SetUpDriver(d);
        transfer->SetDriver(&d);
        transfer->SetOption(TRFOPT_FIXATE, 1);
        transfer->SetOption(TRFOPT_FINALIZE, 0);
        for (auto [option, value] : c.sets)
            transfer->SetOption(option, value);
        FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 1));
        ASSERT_EQ(RunTao({&track}), 0);
        ASSERT_EQ(d.Count("Fixation"), c.fixations);
        EXPECT_EQ(d.Count("EndDisc"), c.fixations);
        if (c.fixations) {
            EXPECT_EQ(d.fixations[0].nSize, 12);
            EXPECT_EQ(d.fixations[0].discType, 2);
            EXPECT_EQ(d.fixations[0].nextSession, c.nextSession);
        }
    }
    transfer->SetDriver(&driver);
}

TEST_F(BaseTransferTest, ShortTrackIsPaddedTo300BlocksInTrackAtOnceOnly) {
    struct Case {
        int length;
        bool dao;
        int padding;
    };
    const Case cases[] = {{120, false, 180}, {300, false, 0}, {450, false, 0}, {120, true, 0}};
    for (const Case& c : cases) {
        RecordingDriver d;
        SetUpDriver(d);
        transfer->SetDriver(&d);
        Bytes data = Pattern(static_cast<size_t>(c.length) * 2048, c.length);
        FakeTrack track(MakeTrackInfo(0, 0, 4, {0, c.length}), data);
        transfer->SetOption(TRFOPT_TOTALBLOCKS, static_cast<unsigned long>(c.length + c.padding));
        if (c.dao) {
            DAOINFO* info = nullptr;
            CUESHEET* cue = nullptr;
            unsigned long cueBytes = 0;
            ASSERT_EQ(transfer->BuildDAOLayout(&track, nullptr, 0, 0, &info, &cue, &cueBytes), 1);
            transfer->SetOption(TRFOPT_STARTADDRESS, 0);
            ASSERT_EQ(transfer->StartSessionDAO(&progress, info, cue, static_cast<int>(cueBytes)),
                      0);
            ASSERT_EQ(transfer->WriteTrack(&progress, &track), 0);
            ASSERT_EQ(transfer->EndSession(&progress), 0);
            transfer->FreeDAOLayout(info);
            transfer->FreeDAOLayout(cue);
        } else {
            ASSERT_EQ(RunTao({&track}), 0) << c.length;
        }
        std::vector<Bytes> blocks = d.Blocks();
        ASSERT_EQ(blocks.size(), static_cast<size_t>(c.length + c.padding)) << c.length;
        Bytes written = Written(d);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), written.begin())) << c.length;
        for (size_t i = static_cast<size_t>(c.length); i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i], Bytes(2048, 0)) << i;
        EXPECT_EQ(d.alive, 0);
        EXPECT_EQ(d.locked, 0);
    }
    transfer->SetDriver(&driver);
}

TEST_F(BaseTransferTest, PaddingHasTheFormTheRecorderReceives) {
    // Cooked source, raw recorder: the padding of a converted track is raw Mode 1 blocks at the
    // addresses that follow the data, not 2048-byte source blocks.
    Bytes data = Pattern(120 * 2048, 5);
    FakeTrack track(MakeTrackInfo(0, TRM_DATA_RAW_MODE1, 4, {0, 120}), data);
    ASSERT_EQ(RunTao({&track}), 0);
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 300u);
    long first = -1;
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i].size(), 2352u) << i;
        ASSERT_EQ(CheckMode1Sector(blocks[i].data(), 0), 1) << i;
        Msf msf;
        ASSERT_TRUE(ReadBcdMsf(blocks[i], 12, msf)) << i;
        long address = static_cast<long>(MsfToBlocks(msf));
        if (i == 0)
            first = address;
        EXPECT_EQ(address, first + static_cast<long>(i)) << i;
        if (i < 120)
            EXPECT_EQ(std::memcmp(blocks[i].data() + 16, data.data() + i * 2048, 2048), 0) << i;
        else
            EXPECT_EQ(blocks[i][16], 0) << i;
    }
}

TEST_F(BaseTransferTest, CancelThroughProgressAbandonsTheTrackCleanly) {
    FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 500}), Pattern(500 * 2352, 2));
    progress.cancelAfter = 2;
    EXPECT_EQ(RunTao({&track}), TRF_USER_ABORT);
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.Count("EndTrack"), 0);
    EXPECT_EQ(driver.Count("Fixation"), 0);
    EXPECT_EQ(driver.writes.size(), 2u); // the chunk in flight is finished, nothing after it
    EXPECT_EQ(driver.alive, 0);
    EXPECT_EQ(driver.locked, 0);
    EXPECT_EQ(track.opens, 1);
    EXPECT_EQ(track.closes, 1);
    EXPECT_EQ(driver.logged, std::vector<int>{});
}

// Whatever stops a track (the user, its source, the recorder's write or its closing of the
// track), the generator still ends the session; the session is then left open with a record
// saying so, never closed over the short track. The next session of the transfer is closed again.
TEST_F(BaseTransferTest, ASessionWhoseTrackFailedIsLeftOpen) {
    struct Case {
        const char* what;
        int cancelAfter = -1;
        long failReadAt = -1;
        int failWriteAt = -1;
        int endTrackResult = 0;
        bool goodTrackFirst = false;
        int result = 0;
    };
    const Case cases[] = {
        {"cancelled mid-track", 2, -1, -1, 0, false, TRF_USER_ABORT},
        {"the source fails mid-track", -1, 100000, -1, 0, false, -1},
        {"a write fails", -1, -1, 1, 0, false, TRF_WRITE},
        {"closing the track fails", -1, -1, -1, -5, false, TRF_END_TRACK},
        {"the second track fails", -1, 100000, -1, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ERRClearErrors();
        RecordingDriver d;
        SetUpDriver(d);
        d.failWriteAt = c.failWriteAt;
        d.endTrackResult = c.endTrackResult;
        transfer->SetDriver(&d);
        progress.progressCalls = 0;
        progress.cancelAfter = c.cancelAfter;
        FakeTrack good(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 42));
        FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 500}), Pattern(500 * 2352, 43));
        track.failReadAt = c.failReadAt;
        std::vector<CTrack*> tracks{&track};
        if (c.goodTrackFirst)
            tracks.insert(tracks.begin(), &good);
        EXPECT_EQ(RunTao(tracks), c.result);
        EXPECT_EQ(d.Count("Fixation"), 0) << d.CallNames();
        EXPECT_EQ(d.Count("EndDisc"), 1) << d.CallNames();
        const std::vector<int> codes = ErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), TRF_DISC_LEFT_OPEN);
        EXPECT_EQ(d.alive, 0);

        // The same transfer's next session, whole, is closed.
        ERRClearErrors();
        progress.cancelAfter = -1;
        d.failWriteAt = -1;
        d.endTrackResult = 0;
        FakeTrack again(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 44));
        EXPECT_EQ(RunTao({&again}), 0);
        EXPECT_EQ(d.Count("Fixation"), 1) << d.CallNames();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{});
    }
    transfer->SetDriver(&driver);
}

TEST_F(BaseTransferTest, PregapZeroBlocksAskProgressEvery64) {
    driver.pregapToSend = 150;
    FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {150, 300}), Pattern(300 * 2352, 3));
    progress.cancelAfter = 2; // the second report: after 128 pregap blocks
    EXPECT_EQ(RunTao({&track}), TRF_USER_ABORT);
    EXPECT_EQ(driver.writes.size(), 128u);
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.alive, 0);
}

TEST_F(BaseTransferTest, PregapTheSourceCarriesBeyondWhatTheRecorderWantsIsSkipped) {
    // A track read from a disc: its data begins with a 150-block pregap, of which the recorder
    // wants 50 from the host.
    driver.pregapToSend = 50;
    TRACKINFO info = MakeTrackInfo(kAudio, kAudio, 0, {150, 300});
    info.sourceHasPregap = 1;
    Bytes data = Pattern(450 * 2352, 4);
    FakeTrack track(info, data);
    ASSERT_EQ(RunTao({&track}), 0);
    Bytes written = Written(driver);
    // 100 source blocks are skipped; the last 50 of the pregap and the data are sent.
    ASSERT_EQ(written.size(), 350u * 2352);
    EXPECT_TRUE(std::equal(data.begin() + 100 * 2352, data.end(), written.begin()));
}

TEST_F(BaseTransferTest, SourceThatEndsEarlyFailsNamingTheTrack) {
    Bytes data = Pattern(50 * 2048, 6);
    FakeTrack track(MakeTrackInfo(0, 0, 4, {0, 100}), data);
    track.name = "disc image track";
    EXPECT_EQ(RunTao({&track}), TRF_READ_DATA);
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.Count("Fixation"), 0);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{TRF_READ_DATA, TRF_DISC_LEFT_OPEN}));
    ASSERT_NE(CKeloError::GetFirst(), nullptr);
    const CKeloError& last = *CKeloError::GetFirst();
    EXPECT_EQ(last.GetError(), TRF_READ_DATA);
    char line[256] = "";
    last.GetDescriptionLine(0, 1, line, sizeof line);
    EXPECT_STREQ(line, "Error reading Data");
    last.GetDescriptionLine(1, 1, line, sizeof line);
    EXPECT_STREQ(line, "disc image track");
    EXPECT_EQ(driver.alive, 0);
}

TEST_F(BaseTransferTest, SourceReadsInPiecesAndPartLastBlockAreWhole) {
    // An audio file whose length is no whole number of blocks, read in awkward pieces.
    Bytes data = Pattern(300 * 2352 - 1000, 7);
    FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), data);
    track.maxPerRead = 5000;
    ASSERT_EQ(RunTao({&track}), 0);
    Bytes written = Written(driver);
    ASSERT_EQ(written.size(), 300u * 2352);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), written.begin()));
    EXPECT_EQ(Bytes(written.end() - 1000, written.end()), Bytes(1000, 0));
}

TEST_F(BaseTransferTest, ReadFailureAndOpenFailureAreRecorded) {
    FakeTrack audio(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 8));
    audio.failReadAt = 100000;
    EXPECT_EQ(RunTao({&audio}), -1);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{TRF_READ_AUDIO, TRF_DISC_LEFT_OPEN}));
    EXPECT_EQ(driver.Count("AbortTrack"), 1);

    ERRClearErrors();
    FakeTrack closed(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), {});
    closed.openResult = -1;
    EXPECT_EQ(transfer->WriteTrack(&progress, &closed), -1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_OPEN_FILE});
}

TEST_F(BaseTransferTest, OutOfRangeDescriptionsAreRefusedBeforeUse) {
    struct Case {
        const char* what;
        TRACKINFO info;
    };
    TRACKINFO indices = MakeTrackInfo(kAudio, kAudio, 0, {0, 300});
    indices.indexCount = 100;
    TRACKINFO sourceMode = MakeTrackInfo(14, kAudio, 0, {0, 300});
    TRACKINFO writeMode = MakeTrackInfo(kAudio, 40, 0, {0, 300});
    TRACKINFO identify = MakeTrackInfo(TRM_DATA_IDENTIFY_MODE1OR2, 0, 4, {0, 300});
    TRACKINFO negative = MakeTrackInfo(kAudio, kAudio, 0, {-5, 300});
    const Case cases[] = {{"index count", indices},
                          {"source mode", sourceMode},
                          {"write mode", writeMode},
                          {"mode without block size", identify},
                          {"negative pregap", negative}};
    for (const Case& c : cases) {
        ERRClearErrors();
        FakeTrack track(c.info, {});
        EXPECT_EQ(transfer->WriteTrack(&progress, &track), TRF_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(track.opens, 0) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_BAD_ARGUMENT}) << c.what;
        TRACKINFO copy = c.info;
        EXPECT_EQ(transfer->StartTrack(&progress, &copy, &track), TRF_BAD_ARGUMENT) << c.what;
    }
    EXPECT_EQ(driver.Count("StartTrack"), 0);
}

TEST_F(BaseTransferTest, DiscAtOnceRecordThatDoesNotHoldItsTracksIsRefused) {
    FakeTrack track(MakeTrackInfo(0, 0, 4, {150, 300}), {});
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    ASSERT_EQ(transfer->BuildDAOLayout(&track, nullptr, 0, 0, &info, &cue, &cueBytes), 1);
    info->lastTrack = 7; // six records beyond the one it holds
    EXPECT_EQ(transfer->StartSessionDAO(&progress, info, cue, static_cast<int>(cueBytes)),
              TRF_BAD_ARGUMENT);
    info->lastTrack = 1;
    EXPECT_EQ(transfer->StartSessionDAO(&progress, info, cue, 0), TRF_BAD_ARGUMENT);
    EXPECT_EQ(driver.Count("StartDAO"), 0);
    transfer->FreeDAOLayout(info);
    transfer->FreeDAOLayout(cue);
}

TEST_F(BaseTransferTest, PlainDiscAtOnceWritesThePregapAndNeverTouchesTracks) {
    Bytes data = Pattern(300 * 2048, 9);
    FakeTrack track(MakeTrackInfo(0, 0, 4, {150, 300}), data);
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    ASSERT_EQ(transfer->BuildDAOLayout(&track, nullptr, 0, 1, &info, &cue, &cueBytes), 1);
    transfer->SetOption(TRFOPT_STARTADDRESS, 0);
    ASSERT_EQ(transfer->StartDisk(&progress), 0);
    ASSERT_EQ(transfer->StartSessionDAO(&progress, info, cue, static_cast<int>(cueBytes)), 0);
    ASSERT_EQ(transfer->WriteTrack(&progress, &track), 0);
    ASSERT_EQ(transfer->EndSession(&progress), 0);
    EXPECT_EQ(driver.Count("StartDAO"), 1);
    EXPECT_EQ(driver.Count("EndDAO"), 1);
    EXPECT_EQ(driver.Count("StartTrack") + driver.Count("EndTrack") + driver.Count("WriteTrack"),
              0);
    EXPECT_EQ(driver.cueSheet.size(), cueBytes);
    Bytes written = Written(driver);
    ASSERT_EQ(written.size(), 450u * 2048);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 150 * 2048), Bytes(150 * 2048, 0));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), written.begin() + 150 * 2048));
    EXPECT_EQ(progress.phases, (std::vector<int>{42, 43}));
    EXPECT_EQ(progress.endedPhases, 2);
    transfer->FreeDAOLayout(info);
    transfer->FreeDAOLayout(cue);
}

TEST_F(BaseTransferTest, CachePassIntoTempFileAndBack) {
    kelotest::TempDir dir;
    TempPFile cache((dir / "KELO0001.TMP").c_str(), 3);
    ASSERT_EQ(cache.GetError(), 0);

    // A slow source that must be cached, and a fast one that is read directly in both passes.
    Bytes slowData = Pattern(300 * 2352, 11);
    FakeTrack slow(MakeTrackInfo(kAudio, kAudio, 0, {150, 300}), slowData);
    slow.needsCaching = 1;
    FakeTrack fast(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 12));

    transfer->SetOption(TRFOPT_CACHEFILE,
                        reinterpret_cast<unsigned long>(static_cast<PFile*>(&cache)));
    transfer->SetOption(TRFOPT_CACHEPASS, 1);
    transfer->SetOption(TRFOPT_FROMCACHE, 0);
    transfer->SetOption(TRFOPT_CACHELIMIT, 0);
    ASSERT_EQ(RunTao({&slow, &fast}), 0);
    // Nothing reaches the recorder: its buffers only carry the data to the cache.
    EXPECT_EQ(driver.writes.size(), 0u);
    EXPECT_EQ(driver.calls.size(), static_cast<size_t>(driver.Count("DiscardBuffer")))
        << driver.CallNames();
    EXPECT_EQ(fast.opens, 0);
    int size = 0;
    ASSERT_EQ(cache.GetSize(&size), 0);
    EXPECT_EQ(size, 300 * 2352);

    // The write pass reads the slow track from the cache: its source is gone by now.
    transfer->SetOption(TRFOPT_CACHEPASS, 0);
    transfer->SetOption(TRFOPT_FROMCACHE, 1);
    ASSERT_EQ(cache.Seek(kPFileBegin, 0), 0);
    slow.data.assign(slowData.size(), 0xEE);
    ASSERT_EQ(RunTao({&slow, &fast}), 0);
    Bytes written = Written(driver);
    ASSERT_EQ(written.size(), 600u * 2352);
    EXPECT_TRUE(std::equal(slowData.begin(), slowData.end(), written.begin()));
    EXPECT_TRUE(std::equal(fast.data.begin(), fast.data.end(), written.begin() + 300 * 2352));
    EXPECT_EQ(slow.opens, 2);
    EXPECT_EQ(driver.alive, 0);
}

TEST_F(BaseTransferTest, CacheLimitLeavesTheTrackToItsSource) {
    kelotest::TempDir dir;
    TempPFile cache((dir / "KELO0002.TMP").c_str(), 3);
    Bytes first = Pattern(100 * 2352, 21), second = Pattern(100 * 2352, 22);
    FakeTrack a(MakeTrackInfo(kAudio, kAudio, 0, {0, 100}), first);
    FakeTrack b(MakeTrackInfo(kAudio, kAudio, 0, {0, 100}), second);
    a.needsCaching = b.needsCaching = 1;
    transfer->SetOption(TRFOPT_FIXATE, 0);
    transfer->SetOption(TRFOPT_CACHEFILE,
                        reinterpret_cast<unsigned long>(static_cast<PFile*>(&cache)));
    transfer->SetOption(TRFOPT_CACHEPASS, 1);
    transfer->SetOption(TRFOPT_CACHELIMIT, 150 * 2352); // room for the first track only
    ASSERT_EQ(RunTao({&a, &b}), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_CACHE_LIMIT});
    EXPECT_EQ(b.opens, 0);

    transfer->SetOption(TRFOPT_FROMCACHE, 1);
    cache.Seek(kPFileBegin, 0);
    a.data.assign(first.size(), 0xEE); // must come from the cache
    ASSERT_EQ(RunTao({&a, &b}), 0);
    Bytes written = Written(driver);
    ASSERT_EQ(written.size(), 2u * 300 * 2352); // both padded to 300 blocks
    EXPECT_TRUE(std::equal(first.begin(), first.end(), written.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), written.begin() + 300 * 2352));
    EXPECT_EQ(b.opens, 1);
}

TEST_F(BaseTransferTest, TrackFromADiscCannotBeCached) {
    TRACKINFO info = MakeTrackInfo(kAudio, kAudio, 0, {150, 300});
    info.sourceHasPregap = 1;
    FakeTrack track(info, {});
    track.needsCaching = 1;
    EXPECT_EQ(transfer->WriteTrack(&progress, &track), TRF_CACHE_AUDIO);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{TRF_CACHE_AUDIO});
}

TEST_F(BaseTransferTest, DriverSwappedForOnePassAndBack) {
    // The host measures the speed through another driver and then swaps the recorder back.
    RecordingDriver measuring;
    SetUpDriver(measuring);
    Bytes data = Pattern(300 * 2352, 31);
    FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), data);
    ASSERT_EQ(RunTao({&track}), 0);
    transfer->SetDriver(&measuring);
    ASSERT_EQ(RunTao({&track}), 0);
    transfer->SetDriver(&driver);
    ASSERT_EQ(RunTao({&track}), 0);
    EXPECT_EQ(driver.Count("StartDisc"), 2);
    EXPECT_EQ(measuring.Count("StartDisc"), 1);
    EXPECT_EQ(Written(measuring), data);
    EXPECT_EQ(Written(driver).size(), 2 * data.size());
    EXPECT_EQ(measuring.alive + driver.alive, 0);
}

TEST_F(BaseTransferTest, FailedWriteIsLoggedAndAbandonsTheTrack) {
    driver.failWriteAt = 1;
    FakeTrack track(MakeTrackInfo(kAudio, kAudio, 0, {0, 300}), Pattern(300 * 2352, 41));
    EXPECT_EQ(RunTao({&track}), TRF_WRITE);
    EXPECT_EQ(driver.logged, std::vector<int>{-1013});
    EXPECT_EQ(driver.Count("AbortTrack"), 1);
    EXPECT_EQ(driver.alive, 0);
}
