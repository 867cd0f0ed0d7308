// The block-level work of the transfer: swaps, the conversion rule, raw headers, conversions and
// the Q sub-channel CRC.
#include "DataPump/SectorFormat.h"
#include "DataPump/IsoTransfer.h"
#include "codec/SectorCodec.h"
#include "testing/TransferDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pumptest;

// Bit 0 of the swap argument exchanges the two bytes of each 16-bit word, and bit 1 exchanges the
// two words of each group of four bytes. With 3 both apply, so ABCD becomes BADC and then DCBA, a
// full reversal.
TEST(SectorFormat, SwapsBytesWordsAndBoth) {
    struct Case {
        unsigned bits;
        const char* expected;
    };
    const Case cases[] = {{0, "ABCD"}, {1, "BADC"}, {2, "CDAB"}, {3, "DCBA"}};
    for (const Case& c : cases) {
        BYTE data[4] = {'A', 'B', 'C', 'D'};
        SwapBlock(data, 4, c.bits, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), c.expected) << c.bits;
    }
    // The two arguments cancel each other.
    BYTE data[4] = {'A', 'B', 'C', 'D'};
    SwapBlock(data, 4, 3, 3);
    EXPECT_EQ(std::memcmp(data, "ABCD", 4), 0);
    // A word swap leaves lengths below 4 alone.
    BYTE shortData[3] = {'A', 'B', 'C'};
    SwapBlock(shortData, 3, 2, 0);
    EXPECT_EQ(std::memcmp(shortData, "ABC", 3), 0);
}

// The rule is not a plain test for different modes, so it cannot be replaced by an inequality.
// Pairs such as 1 to 5, 7 to 8 and 4 to 0 differ and still answer 0. It also has a direction: 0 to
// 6 needs nothing, while other rows ending in a raw mode do.
TEST(SectorFormat, ConversionRule) {
    struct Case {
        int source, write, needed;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 0}, {0, 5, 1}, {0, 9, 1}, {5, 0, 1}, {5, 5, 0}, {5, 9, 1}, {0, 6, 0},
        {1, 2, 1}, {3, 6, 1}, {6, 3, 1}, {3, 10, 1}, {6, 11, 1}, {3, 3, 0}, {1, 5, 0},
        {7, 12, 1}, {8, 13, 1}, {7, 8, 0}, {7, 0, 0}, {4, 0, 0}, {13, 13, 0}, {14, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ConversionNeeded(c.source, c.write), c.needed) << c.source << " -> " << c.write;
}

TEST(SectorFormat, MsfAddresses) {
    BYTE header[4];
    // Header addresses count from 150 blocks before block 0. At 75 blocks a second that is two
    // seconds, so address 0 reads 00:02:00, with the mode in the fourth byte.
    ASSERT_TRUE(RawHeaderOf(0, 1, header));
    EXPECT_EQ(header[0], 0x00);
    EXPECT_EQ(header[1], 0x02);
    EXPECT_EQ(header[2], 0x00);
    EXPECT_EQ(header[3], 0x01);
    // The highest address a header can carry, since 150 is added on the way in. 99:59:74 stands
    // for (99 * 60 + 59) * 75 + 74 = 449999 blocks, and its digits are stored as BCD, so 99 is the
    // byte 0x99.
    ASSERT_TRUE(RawHeaderOf(kMaxMsfBlocks - 150, 2, header));
    EXPECT_EQ(header[0], 0x99);
    EXPECT_EQ(header[1], 0x59);
    EXPECT_EQ(header[2], 0x74);
    Msf msf;
    // Reading the header back gives the absolute count: MsfToBlocks does not take the 150 blocks
    // off again.
    ASSERT_TRUE(ReadBcdMsf(header, 0, msf));
    EXPECT_EQ(static_cast<long>(MsfToBlocks(msf)), kMaxMsfBlocks);
}

TEST(SectorFormat, QCrcAgreesWithPolynomialDivision) {
    // Each row holds the ten bytes that the 16-bit CRC covers. The expected value comes from a
    // second calculation by plain division, not from constants, so both must agree on the initial
    // value and any final inversion. The all-zero row tests nothing but those two.
    const BYTE vectors[][10] = {
        {0x41, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00},
        {0x41, 0x00, 0xA0, 0x99, 0x59, 0x74, 0x00, 0x01, 0x20, 0x00},
        {0x01, 0xAA, 0x01, 0x00, 0x03, 0x17, 0x00, 0x72, 0x14, 0x45},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    for (const auto& q : vectors)
        EXPECT_EQ(QSubChannelCrc(q), QCrcByDivision(q));
}

// The raw builder and the conversions are members of the transfer (they need its state for the
// sub-channel); plain Mode 1 and Mode 2 blocks do not.
class BlockFormatTest : public ::testing::Test {
protected:
    // Must stay declared before the transfer, which is given its address: members are built in
    // this order and destroyed in reverse, so the driver outlives its user.
    RecordingDriver driver;
    CIsoTransfer transfer{&driver};
};

TEST_F(BlockFormatTest, RawHeadersOfDataAndOfTheBlocksBeforeTrack1) {
    struct Case {
        long address;
        int kind;
        BYTE header[4];
    };
    // The middle row shows an address that is wound back by an hour. 281099 + 150 = 281249 blocks
    // is 62:29:74, and the header expected is 02:29:74, exactly 270000 blocks less. The pregap row
    // starts at -150, which the offset turns into 00:00:00.
    const Case cases[] = {
        {0, kHeaderTrackData, {0x00, 0x02, 0x00, 0x01}},
        // The last block before track 1 of a raw disc-at-once write.
        {281099, kHeaderBeforeTrack1, {0x02, 0x29, 0x74, 0x01}},
        {-150, kHeaderPregap, {0x00, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        Bytes block(kRawBlockSize, 0);
        ASSERT_EQ(transfer.BuildRawBlock(block.data(), kRawBlockSize, TRM_DATA_RAW_MODE1, c.address,
                                         0, c.kind, 1),
                  0);
        EXPECT_EQ(std::memcmp(block.data() + 12, c.header, 4), 0) << c.address;
        // The Mode 1 checksum covers sync and header as well as the data, so this also fails if
        // the header is changed after the checksum is computed.
        EXPECT_EQ(CheckMode1Sector(block.data(), 0), 1) << c.address;
    }
}

TEST_F(BlockFormatTest, RawMode2DataPassesWhilePregapBlocksBecomeForm2) {
    // The pattern is not a valid sector. That it comes back unchanged proves that no sync, header
    // or parity is written over raw Mode 2 data in this phase.
    Bytes data = Pattern(kRawBlockSize, 3);
    Bytes block = data;
    transfer.SetPhase(CBaseTransfer::kPhaseData);
    EXPECT_EQ(transfer.BuildRawBlock(block.data(), kRawBlockSize, TRM_DATA_RAW_MODE2, 10, 0,
                                     kHeaderTrackData, 0),
              0);
    EXPECT_EQ(block, data);

    Bytes pregap(kRawBlockSize, 0);
    transfer.SetPhase(CBaseTransfer::kPhasePregap);
    EXPECT_EQ(transfer.BuildRawBlock(pregap.data(), kRawBlockSize, TRM_DATA_RAW_MODE2, -5, 0,
                                     kHeaderPregap, 1),
              0);
    EXPECT_EQ(pregap[15], 2);
    // Bytes 18 and 22 are the two copies of the submode byte in the subheader; 0x20 is the bit
    // that marks Form 2.
    EXPECT_EQ(pregap[18], 0x20);
    EXPECT_EQ(pregap[22], 0x20);
    // Form 2 permits its checksum to be left at zero, so a real one in the last four bytes is
    // asked for separately.
    EXPECT_NE(pregap[2348] | pregap[2349] | pregap[2350] | pregap[2351], 0);
    EXPECT_EQ(CheckMode2Form2Sector(pregap.data(), 0), 1);
}

TEST_F(BlockFormatTest, BlockTooSmallForTheRawFormIsLeftAlone) {
    // A 2048-byte block of mode 0 cannot take sync, header and parity.
    Bytes block(kDataBlockSize + 16, 0x5A);
    // The sixteen bytes behind the block are there to show an overrun. The call answers 0, so
    // success alone does not tell a caller that a raw block was built.
    EXPECT_EQ(transfer.BuildRawBlock(block.data(), kDataBlockSize, TRM_DATA_MODE1, 0, 1,
                                     kHeaderBeforeTrack1, 1),
              0);
    EXPECT_EQ(block, Bytes(kDataBlockSize + 16, 0x5A));
    EXPECT_EQ(
        transfer.BuildRawBlock(block.data(), kRawBlockSize, TRM_DATA_IDENTIFY_MODE1OR2, 0, 0, 0, 1),
        -1);
}

TEST_F(BlockFormatTest, Mode1SourceCannotBeWrittenAsMode2) {
    Bytes source = Pattern(2056, 1);
    Bytes target(kDataBlockSize, 0);
    // A conversion that is needed is not always possible: the rule answers 1 for this pair, yet
    // ConvertBlock returns -1. Callers have to check both results.
    ASSERT_EQ(ConversionNeeded(1, 2), 1);
    EXPECT_EQ(
        transfer.ConvertBlock(source.data(), 2056, target.data(), kDataBlockSize, 1, 2, 0, 0, 0, 0),
        -1);
}

TEST_F(BlockFormatTest, RawMode1SourceToUserData) {
    Bytes user = Pattern(kDataBlockSize, 9);
    Bytes raw(kRawBlockSize, 0);
    BYTE header[4];
    ASSERT_TRUE(RawHeaderOf(100, 1, header));
    ASSERT_EQ(EncodeMode1Sector(user.data(), header, raw.data(), 0), 1);

    struct Case {
        int flags;           // TRACKINFO flags of the source
        unsigned storedSwap; // how the stored block is swapped
        bool scrambled;
    };
    // clang-format off
    const Case cases[] = {
        {0x1, 0, false},  // copy permitted only: the user bytes in their stored order
        {0x2, 1, false},  // byte-swapped source
        {0x4, 2, false},  // word-swapped source
        {0x8, 0, true},   // scrambled source
        {0xE, 3, true},   // all of them
    };
    // clang-format on
    for (const Case& c : cases) {
        // The conversion descrambles first and swaps back second.
        Bytes stored = raw;
        // Swapping and scrambling each undo themselves when repeated, but they cannot change
        // places, because the scrambling sequence depends on the byte position. The block is
        // therefore swapped first here, the reverse of the order in which the conversion undoes
        // it.
        SwapBlock(stored.data(), kRawBlockSize, c.storedSwap, 0);
        if (c.scrambled)
            ScrambleSector(stored.data());
        Bytes out(kDataBlockSize, 0);
        ASSERT_EQ(transfer.ConvertBlock(stored.data(), kRawBlockSize, out.data(), kDataBlockSize, 5,
                                        0, 100, c.flags, 0, 0),
                  0)
            << c.flags;
        EXPECT_EQ(out, user) << c.flags;
    }
    // An all-zero block has neither the sync pattern nor a mode byte of 1, and must fail rather
    // than pass as 2048 zero bytes of user data.
    Bytes notData(kRawBlockSize, 0);
    Bytes out(kDataBlockSize, 0);
    EXPECT_EQ(transfer.ConvertBlock(notData.data(), kRawBlockSize, out.data(), kDataBlockSize, 5, 0,
                                    0, 0, 0, 0),
              -1);
}

TEST_F(BlockFormatTest, CookedToRawConversionsCheckWithTheCodec) {
    Bytes user = Pattern(kDataBlockSize, 4);
    Bytes raw(kRawBlockSize, 0);
    ASSERT_EQ(transfer.ConvertBlock(user.data(), kDataBlockSize, raw.data(), kRawBlockSize, 0, 5, 7,
                                    0, 0, 0),
              0);
    EXPECT_EQ(CheckMode1Sector(raw.data(), 0), 1);
    // User data starts at offset 16, after 12 bytes of sync and 4 of header.
    EXPECT_EQ(std::memcmp(raw.data() + 16, user.data(), kDataBlockSize), 0);

    // The subheader is four bytes stored twice. Its submode 0x08 marks data and leaves the Form 2
    // bit clear, so the raw block must satisfy the Form 1 check.
    BYTE subHeader[8] = {1, 2, 0x08, 0, 1, 2, 0x08, 0};
    Bytes form1(kMode2BlockSize, 0);
    ASSERT_EQ(BuildMode2Form1Block(user.data(), subHeader, form1.data()), 1);
    Bytes raw2(kRawBlockSize, 0);
    ASSERT_EQ(transfer.ConvertBlock(form1.data(), kMode2BlockSize, raw2.data(), kRawBlockSize, 3, 6,
                                    7, 0, 0, 0),
              0);
    EXPECT_EQ(raw2[15], 2);
    EXPECT_EQ(CheckMode2Form1Sector(raw2.data(), 0), 1);

    // A target too small for the raw form fails instead of running over.
    Bytes small(kDataBlockSize, 0);
    EXPECT_EQ(transfer.ConvertBlock(user.data(), kDataBlockSize, small.data(), kDataBlockSize, 0, 5,
                                    7, 0, 0, 0),
              -1);
}
