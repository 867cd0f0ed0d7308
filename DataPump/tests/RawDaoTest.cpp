// A disc-at-once write to a recorder that takes raw blocks with 16 bytes of Q sub-channel: the
// blocks before track 1 with the lead-in TOC, pregaps, converted data and the lead-out, checked
// with the codec and with an independent CRC of the sub-channel.
#include "DataPump/SectorFormat.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "interfaces/Transfer.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pumptest;

namespace {

// With two tracks the cycle has five TOC items, each sent three times and followed by three B0
// blocks, so it is 30 blocks long. 36 also covers the wrap back to A0.
constexpr int kLeadIn = 36;
// Long enough to reach the second cycle of the P flag in the lead-out: 225 blocks clear, one cycle
// of 74, then the first block of the next.
constexpr int kLeadOut = 300;
// Reported by the fake driver as CDRCAP_LEADOUT. It returns in the B0 blocks as a time: 300000 +
// 150 = 300150 blocks, which is 66:42:00.
constexpr long kDiscLeadOut = 300000;

// The 16 sub-channel bytes after a raw block: control and address in 0, track in 1, index or TOC
// point in 2, relative time in 3 to 5, absolute time in 7 to 9, CRC in 10 and 11, zeros in 12 to
// 14 and the P flag in 15.
struct Q {
    BYTE b[16];
    // A time field as a block count; -1 when it is not BCD.
    long Time(std::size_t at) const {
        Msf msf;
        return ReadBcdMsf(b, at, msf) ? static_cast<long>(MsfToBlocks(msf)) : -1;
    }
    long Relative() const { return Time(3); }
    long Absolute() const { return Time(7); }
    unsigned Crc() const {
        std::uint16_t crc = 0;
        // 0x10000 does not fit in 16 bits, so a failed read cannot pass for a real CRC.
        return ReadBE16(b, 10, crc) ? crc : 0x10000u;
    }
};

Q SubChannel(const Bytes& block) {
    Q q;
    // The block must hold at least kRawBlockSize + 16 bytes; ExpectGoodBlock checks the size
    // before it comes here.
    std::memcpy(q.b, block.data() + kRawBlockSize, 16);
    return q;
}

// Sync, header, EDC and both parity codes of a raw sector, and the CRC of its sub-channel.
void ExpectGoodBlock(const Bytes& block, bool mode2, const std::string& where) {
    // A fatal failure only leaves this helper; the calling test goes on with its next block.
    ASSERT_EQ(block.size(), static_cast<size_t>(kRawSubQBlockSize)) << where;
    // The checks get a copy, so the recorded block stays as it was written whatever the parity
    // routines do to their buffer.
    Bytes sector(block.begin(), block.begin() + kRawBlockSize);
    if (mode2) {
        EXPECT_EQ(CheckMode2Form1Sector(sector.data(), 0), 1) << where;
        EXPECT_EQ(CorrectQParity(sector.data(), 1, 0), 1) << where;
        EXPECT_EQ(CorrectPParity(sector.data(), 1, 0), 1) << where;
    } else {
        EXPECT_EQ(CheckMode1Sector(sector.data(), 0), 1) << where;
        EXPECT_EQ(CorrectQParity(sector.data(), 0, 0), 1) << where;
        EXPECT_EQ(CorrectPParity(sector.data(), 0, 0), 1) << where;
    }
    Q q = SubChannel(block);
    // The CRC is worked out afresh from the Q bytes and compared with the stored one, so the test
    // does not rely on the code that wrote it.
    EXPECT_EQ(QCrcByDivision(q.b), q.Crc()) << where;
    EXPECT_EQ(q.b[12] | q.b[13] | q.b[14], 0) << where;
}

// The address in a raw header; a value no block has when the header is not BCD.
long HeaderAddress(const Bytes& block, bool beforeTrack1) {
    BYTE field[3] = {block[12], block[13], block[14]};
    // Headers before track 1 carry the minute less 0x60 in BCD. Address 281099 is 62:29:74 on the
    // clock and stands in the header as 02:29:74; adding 0x60 gives 0x62 again.
    if (beforeTrack1)
        field[0] = static_cast<BYTE>(field[0] + 0x60);
    Msf msf;
    if (!ReadBcdMsf(field, 0, msf))
        return -kMsfClockBlocks;
    return static_cast<long>(MsfToBlocks(msf)) - kMsfOffset;
}

class RawDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error list lives outside the fixture. Clearing it here means that the check in
        // TearDown sees just the errors of this test.
        ERRClearErrors();
        driver.SetCap(CDRCAP_RAWDAO, 1);
        driver.SetCap(CDRCAP_LEADOUT, kDiscLeadOut);
        driver.pregapToSend = 150; // a raw recorder wants the whole pregap from the host
        transfer = OpenTransfer(&driver, kTransferInterfaceVersion);
        ASSERT_NE(transfer, nullptr);
        transfer->SetOption(TRFOPT_STARTADDRESS, 0);
    }
    // Closing comes first, so errors raised while closing count too. The list must be empty even
    // after the test with a cancelled and a failed write.
    void TearDown() override {
        CloseTransfer(transfer);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{});
        ERRClearErrors();
    }

    // Mode 1 data goes to this recorder as mode 9; flags are the write flags of mode 9.
    void RecorderTakesMode1AsRaw(int flags) {
        driver.SetMode(TRM_DATA_MODE1, 2048, 0, TRM_DATA_RAW_MODE1_SUBQ, 0, flags);
        // 2368 is 2352 bytes of raw sector plus 16 of sub-channel.
        driver.SetMode(TRM_DATA_RAW_MODE1_SUBQ, 2368, 9, 9, 0, flags);
    }

    // Links the tracks and drives the transfer through a whole session in the order it needs. The
    // first result other than 0 skips the remaining steps and is returned; -100 means that the
    // layout could not be built. The list must not be empty.
    int Run(std::vector<FakeTrack*> tracks, int leadIn, int leadOut) {
        for (size_t i = 0; i + 1 < tracks.size(); ++i)
            tracks[i]->next = tracks[i + 1];
        DAOINFO* info = nullptr;
        CUESHEET* cue = nullptr;
        unsigned long cueBytes = 0;
        if (transfer->BuildDAOLayout(tracks[0], nullptr, 0, 1, &info, &cue, &cueBytes) != 1)
            return -100;
        // The block counts are set before the session starts, since the lead-in goes out ahead of
        // the first track.
        transfer->SetOption(TRFOPT_LEADINBLOCKS, static_cast<unsigned long>(leadIn));
        transfer->SetOption(TRFOPT_LEADOUTBLOCKS, static_cast<unsigned long>(leadOut));
        int result = transfer->StartDisk(&progress);
        if (result == 0)
            result = transfer->StartSessionDAO(&progress, info, cue, static_cast<int>(cueBytes));
        for (FakeTrack* t : tracks)
            if (result == 0)
                result = transfer->WriteTrack(&progress, t);
        if (result == 0)
            result = transfer->EndSession(&progress);
        // The layout is freed only after the session is over, and on failure as well as success.
        transfer->FreeDAOLayout(info);
        transfer->FreeDAOLayout(cue);
        return result;
    }

    RecordingDriver driver;
    RecordingProgress progress;
    CTransfer* transfer = nullptr;
};

} // namespace

TEST_F(RawDaoTest, Mode1DiscWithLeadInPregapsDataAndLeadOut) {
    RecorderTakesMode1AsRaw(0);
    // Different seeds make the tracks differ, so data written under the wrong track shows up in
    // the comparison at the end.
    Bytes data1 = Pattern(300 * 2048, 1), data2 = Pattern(300 * 2048, 2);
    FakeTrack t1(MakeTrackInfo(0, TRM_DATA_RAW_MODE1_SUBQ, 4, {150, 300}), data1);
    FakeTrack t2(MakeTrackInfo(0, TRM_DATA_RAW_MODE1_SUBQ, 4, {150, 300}), data2);
    ASSERT_EQ(Run({&t1, &t2}, kLeadIn, kLeadOut), 0);
    EXPECT_EQ(driver.CallNames().find("StartDisc"), std::string::npos);
    EXPECT_EQ(driver.Count("StartTrack"), 2);
    EXPECT_EQ(driver.Count("EndTrack"), 2);
    EXPECT_EQ(driver.Count("EndDAO"), 1);
    EXPECT_EQ(driver.startedTracks[1].trackNumber, 2);

    std::vector<Bytes> blocks = driver.Blocks();
    // Two tracks of 150 + 300 blocks make 900; with 36 before and 300 behind them that is 1236.
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kLeadIn + 900 + kLeadOut));
    for (size_t i = 0; i < blocks.size(); ++i)
        ExpectGoodBlock(blocks[i], false, "block " + std::to_string(i));

    // The blocks before track 1: the TOC cycle, each item three times, then three of B0.
    // clang-format off
    const BYTE points[kLeadIn] = {
        0xA0, 0xA0, 0xA0, 0xB0, 0xB0, 0xB0, 0xA1, 0xA1, 0xA1, 0xB0, 0xB0, 0xB0,
        0xA2, 0xA2, 0xA2, 0xB0, 0xB0, 0xB0, 0x01, 0x01, 0x01, 0xB0, 0xB0, 0xB0,
        0x02, 0x02, 0x02, 0xB0, 0xB0, 0xB0, 0xA0, 0xA0, 0xA0, 0xB0, 0xB0, 0xB0,
    };
    // clang-format on
    struct Pointer {
        BYTE point, ctl, p[3];
    };
    // A0 and A1 name the first and last track. The others are times with the 150 block offset: the
    // lead-out at 750 + 150 = 900 blocks is 00:12:00, track 2 at 450 + 150 = 600 is 00:08:00, and
    // track 1 at 0 + 150 is 00:02:00.
    const Pointer pointers[] = {{0xA0, 0x41, {0x01, 0x00, 0x00}}, {0xA1, 0x41, {0x02, 0x00, 0x00}},
                                {0xA2, 0x41, {0x00, 0x12, 0x00}}, {0x01, 0x41, {0x00, 0x02, 0x00}},
                                {0x02, 0x41, {0x00, 0x08, 0x00}}, {0xB0, 0x45, {0x66, 0x42, 0x00}}};
    for (int k = 0; k < kLeadIn; ++k) {
        const Bytes& block = blocks[static_cast<size_t>(k)];
        // Addresses run up to the block just before kLeadInEnd, so a shorter lead-in starts later
        // and does not end sooner.
        long a = kLeadInEnd - kLeadIn + k;
        EXPECT_EQ(HeaderAddress(block, true), a) << k;
        Q q = SubChannel(block);
        ASSERT_EQ(q.b[2], points[k]) << "lead-in block " << k;
        EXPECT_EQ(q.b[1], 0) << k;
        EXPECT_EQ(q.b[15], 0) << k;
        for (const Pointer& p : pointers)
            if (p.point == q.b[2]) {
                EXPECT_EQ(q.b[0], p.ctl) << k;
                EXPECT_EQ(std::memcmp(q.b + 7, p.p, 3), 0) << k;
            }
        if (q.b[2] == 0xB0) {
            // The AND is 0xFF only if all three bytes are: B0 blocks carry no running time.
            EXPECT_EQ(q.b[3] & q.b[4] & q.b[5], 0xFF) << k;
            EXPECT_EQ(q.b[6], 1) << k;
        } else {
            // The last A0 block, k = 32, is three blocks before the end and so shows 99:59:71.
            EXPECT_EQ(q.Relative(), a + kLeadInRelativeOffset + 150) << k;
        }
    }
    // The last of them (281099) would carry 99:59:74 as relative time.
    EXPECT_EQ(kLeadInEnd - 1 + kLeadInRelativeOffset + 150, kMaxMsfBlocks);

    // Pregaps count down to the index, data counts up; absolute times follow the cue sheet.
    struct Span {
        // Position in the recorded blocks, while address is the disc address of the same block.
        // They differ by kLeadIn + 150 in each row, and the rows follow on without a gap.
        size_t first;
        long address;
        int count;
        BYTE track, index;
        long indexStart; // start of the index the relative time refers to
        bool countDown;
    };
    const Span spans[] = {{kLeadIn, -150, 150, 0x01, 0x00, 0, true},
                          {kLeadIn + 150, 0, 300, 0x01, 0x01, 0, false},
                          {kLeadIn + 450, 300, 150, 0x02, 0x00, 450, true},
                          {kLeadIn + 600, 450, 300, 0x02, 0x01, 450, false},
                          {kLeadIn + 900, 750, kLeadOut, 0xAA, 0x01, 750, false}};
    for (const Span& s : spans) {
        for (int i = 0; i < s.count; ++i) {
            const Bytes& block = blocks[s.first + static_cast<size_t>(i)];
            long a = s.address + i;
            Q q = SubChannel(block);
            EXPECT_EQ(HeaderAddress(block, false), a);
            ASSERT_EQ(q.b[0], 0x41) << a;
            ASSERT_EQ(q.b[1], s.track) << a;
            ASSERT_EQ(q.b[2], s.index) << a;
            // The first pregap block of track 2 is at 300, so it shows 450 - 300 = 150; the last,
            // at 449, shows 1. The data then starts from 0.
            EXPECT_EQ(q.Relative(), s.countDown ? s.indexStart - a : a - s.indexStart) << a;
            EXPECT_EQ(q.Absolute(), a + 150) << a;
            int p = 0;
            // P is set in pregaps and in the last 150 blocks of the last track, 600 to 749. The
            // end of track 1 does not get it.
            if (s.index == 0 || (s.track == 0x02 && a >= 600))
                p = 0x80;
            if (s.track == 0xAA)
                p = (a >= 750 + 225 && (a - 750 - 225) % 74 < 37) ? 0x80 : 0;
            EXPECT_EQ(q.b[15], p) << a;
        }
    }
    for (int i = 0; i < 300; ++i) {
        // User data starts at byte 16, behind 12 bytes of sync and 4 of header.
        EXPECT_EQ(std::memcmp(blocks[kLeadIn + 150 + static_cast<size_t>(i)].data() + 16,
                              data1.data() + i * 2048, 2048),
                  0);
        EXPECT_EQ(std::memcmp(blocks[kLeadIn + 600 + static_cast<size_t>(i)].data() + 16,
                              data2.data() + i * 2048, 2048),
                  0);
    }
    EXPECT_EQ(driver.alive, 0);
}

// A track the user cancels, or whose write fails, is the last thing written: the session is
// still ended, as the generators end it, but the host writes no lead-out behind the short track.
TEST_F(RawDaoTest, NoLeadOutFollowsACancelledOrFailedTrack) {
    RecorderTakesMode1AsRaw(0);
    struct Case {
        const char* what;
        int cancelAfter;
        int failWriteAt;
        int result;
    };
    const Case cases[] = {
        {"cancelled", 3, -1, TRF_USER_ABORT},
        {"a write fails", -1, kLeadIn + 150 + 5, TRF_WRITE}, // a write of the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver for each case starts with empty counts and no recorded blocks. It dies at
        // the end of the pass, so the transfer must not keep using it.
        RecordingDriver d;
        d.SetCap(CDRCAP_RAWDAO, 1);
        d.SetCap(CDRCAP_LEADOUT, kDiscLeadOut);
        d.SetMode(TRM_DATA_MODE1, 2048, 0, TRM_DATA_RAW_MODE1_SUBQ, 0, 0);
        d.SetMode(TRM_DATA_RAW_MODE1_SUBQ, 2368, 9, 9, 0, 0);
        d.pregapToSend = 150;
        d.failWriteAt = c.failWriteAt;
        transfer->SetDriver(&d);
        // The progress object is shared by the cases; without the reset, calls from the one before
        // would count towards cancelAfter.
        progress.progressCalls = 0;
        progress.cancelAfter = c.cancelAfter;
        FakeTrack track(MakeTrackInfo(0, TRM_DATA_RAW_MODE1_SUBQ, 4, {150, 600}),
                        Pattern(600 * 2048, 5));
        DAOINFO* info = nullptr;
        CUESHEET* cue = nullptr;
        unsigned long cueBytes = 0;
        ASSERT_EQ(transfer->BuildDAOLayout(&track, nullptr, 0, 1, &info, &cue, &cueBytes), 1);
        transfer->SetOption(TRFOPT_LEADINBLOCKS, kLeadIn);
        transfer->SetOption(TRFOPT_LEADOUTBLOCKS, kLeadOut);
        ASSERT_EQ(transfer->StartSessionDAO(&progress, info, cue, static_cast<int>(cueBytes)), 0);
        EXPECT_EQ(transfer->WriteTrack(&progress, &track), c.result);
        // Unlike Run, which stops at the first failure, this ends the session after the track has
        // failed, and that must succeed.
        EXPECT_EQ(transfer->EndSession(&progress), 0);
        transfer->FreeDAOLayout(info);
        transfer->FreeDAOLayout(cue);

        EXPECT_EQ(d.Count("AbortTrack"), 1);
        EXPECT_EQ(d.Count("EndDAO"), 1);
        const std::vector<Bytes> blocks = d.Blocks();
        // More than the lead-in but less than the full 786 blocks shows that the write stopped
        // inside the program area.
        ASSERT_GT(blocks.size(), static_cast<size_t>(kLeadIn));
        EXPECT_LT(blocks.size(), static_cast<size_t>(kLeadIn + 150 + 600));
        for (size_t k = 0; k < blocks.size(); ++k)
            ASSERT_NE(SubChannel(blocks[k]).b[1], 0xAA) << "a lead-out block at " << k;
        EXPECT_EQ(d.alive, 0);
    }
    // The driver of the last case is gone by now, so the fixture's own goes back in before
    // TearDown closes the transfer.
    transfer->SetDriver(&driver);
}

TEST_F(RawDaoTest, ScrambledAndSwappedBlocksAreSwappedOnce) {
    // The recorder wants its raw blocks scrambled and swapped in bytes and words; generated
    // blocks (before track 1, pregap, lead-out) get the same treatment as data, no more.
    RecorderTakesMode1AsRaw(7);
    Bytes data = Pattern(300 * 2048, 3);
    FakeTrack t1(MakeTrackInfo(0, TRM_DATA_RAW_MODE1_SUBQ, 4, {150, 300}), data);
    ASSERT_EQ(Run({&t1}, 6, 6), 0);
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 6u + 450 + 6);
    for (size_t i = 0; i < blocks.size(); ++i) {
        Bytes plain = blocks[i];
        // The swap is undone first because it was applied last, and over the whole block with its
        // sub-channel. Scrambling is an XOR with a fixed sequence, so running it again removes it.
        // A block swapped twice on the way out would fail the checks below.
        SwapBlock(plain.data(), plain.size(), 3, 0);
        ScrambleSector(plain.data());
        ExpectGoodBlock(plain, false, "block " + std::to_string(i));
        // Data starts after 6 lead-in and 150 pregap blocks and ends before 156 + 300 = 456.
        if (i >= 156 && i < 456) {
            EXPECT_EQ(std::memcmp(plain.data() + 16, data.data() + (i - 156) * 2048, 2048), 0);
        }
    }
}

TEST_F(RawDaoTest, Mode2DataWithForm2Pregap) {
    driver.SetMode(TRM_DATA_MODE1, 2048, 0, TRM_DATA_RAW_MODE1_SUBQ, 0, 0);
    driver.SetMode(TRM_DATA_MODE2_2336, 2336, 3, 10, 0, 0);
    driver.SetMode(TRM_DATA_RAW_MODE2_SUBQ, 2368, 10, 10, 0, 0);
    Bytes source;
    for (int i = 0; i < 300; ++i) {
        // The four sub-header bytes are stored twice, as the format requires. 0x08 marks a data
        // sector in Form 1.
        BYTE subHeader[8] = {1, 0, 0x08, 0, 1, 0, 0x08, 0};
        Bytes user = Pattern(2048, i);
        Bytes block(kMode2BlockSize);
        ASSERT_EQ(BuildMode2Form1Block(user.data(), subHeader, block.data()), 1);
        source.insert(source.end(), block.begin(), block.end());
    }
    FakeTrack t1(MakeTrackInfo(TRM_DATA_MODE2_2336, TRM_DATA_RAW_MODE2_SUBQ, 4, {150, 300}),
                 source);
    // With no lead-in or lead-out, block 0 is the first pregap block.
    ASSERT_EQ(Run({&t1}, 0, 0), 0);
    std::vector<Bytes> blocks = driver.Blocks();
    ASSERT_EQ(blocks.size(), 450u);
    for (size_t i = 0; i < 150; ++i) {
        Bytes sector(blocks[i].begin(), blocks[i].begin() + kRawBlockSize);
        EXPECT_EQ(sector[15], 2);
        // Byte 18 is the submode, the third sub-header byte after the 16 of sync and header; 0x20
        // marks Form 2. Such sectors have no parity, so ExpectGoodBlock does not fit them.
        EXPECT_EQ(sector[18], 0x20) << i;
        // The format lets a Form 2 sector leave its EDC zero; here the pregap must carry a real
        // one.
        EXPECT_NE(sector[2348] | sector[2349] | sector[2350] | sector[2351], 0) << i;
        EXPECT_EQ(CheckMode2Form2Sector(sector.data(), 0), 1) << i;
        Q q = SubChannel(blocks[i]);
        EXPECT_EQ(q.b[2], 0x00);
        EXPECT_EQ(QCrcByDivision(q.b), q.Crc());
    }
    for (size_t i = 150; i < 450; ++i) {
        ExpectGoodBlock(blocks[i], true, "data block " + std::to_string(i));
        // All 2336 bytes must pass through unchanged, with sub-header, EDC and parity. Form 1
        // parity is computed with the header taken as zero, so it stays valid once the address is
        // filled in.
        EXPECT_EQ(std::memcmp(blocks[i].data() + 16, source.data() + (i - 150) * kMode2BlockSize,
                              kMode2BlockSize),
                  0);
        EXPECT_EQ(SubChannel(blocks[i]).b[2], 0x01);
    }
}
