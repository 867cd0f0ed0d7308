// The sector cache over a drive double that counts its reads: whole aligned blocks of eight
// sectors, one read per block, eviction of the least recently locked unpinned block only, and a
// cache that stays consistent after every failure.
#include "isoreader/SectorCache.h"
#include "isoreader/tests/IsoReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace isotest;

namespace {

// A disc whose every sector starts with its own number, so a pointer shows where it points.
std::vector<unsigned char> NumberedDisc(std::size_t sectors) {
    std::vector<unsigned char> disc(sectors * kSector);
    for (std::size_t s = 0; s < sectors; ++s) {
        disc[s * kSector] = static_cast<unsigned char>(s);
        disc[s * kSector + 1] = static_cast<unsigned char>(s >> 8);
    }
    return disc;
}

unsigned SectorIn(const unsigned char* p) {
    return p[0] | unsigned(p[1]) << 8;
}

class SectorCacheTest : public ::testing::Test {
protected:
    MemoryDrive drive{NumberedDisc(1024)};
    CSectorCache cache{&drive, 64};

    // Locks and releases the first sector of each block in [first, first + count).
    void Touch(std::uint32_t firstBlock, std::uint32_t count) {
        for (std::uint32_t b = firstBlock; b < firstBlock + count; ++b) {
            SectorPosition p(0, b * 8);
            cache.Lock(p);
            cache.Release(p);
        }
    }
};

TEST_F(SectorCacheTest, ReadsWholeAlignedBlocksOncePerBlock) {
    for (std::uint32_t sector = 8; sector < 16; ++sector) {
        SectorPosition p(100, sector);
        const unsigned char* bytes = cache.Lock(p);
        EXPECT_EQ(SectorIn(bytes - 100), sector);
        cache.Release(p);
    }
    ASSERT_EQ(drive.reads.size(), 1u);
    EXPECT_EQ(drive.reads[0], std::make_pair(8, 8));

    SectorPosition next(0, 16);
    EXPECT_EQ(SectorIn(cache.Lock(next)), 16u);
    cache.Release(next);
    ASSERT_EQ(drive.reads.size(), 2u);
    EXPECT_EQ(drive.reads[1], std::make_pair(16, 8));
}

TEST_F(SectorCacheTest, APositionAdvancesAcrossSectorEnds) {
    SectorPosition p(2040, 9);
    p.Advance(10);
    EXPECT_EQ(p.Sector(), 10u);
    EXPECT_EQ(p.Offset(), 2u);
    EXPECT_EQ(p.Value(), 10u * 2048 + 2);
    EXPECT_EQ(p.BlockKey(), 1u);
}

TEST_F(SectorCacheTest, EvictsTheOldestUnpinnedBlockOnly) {
    SectorPosition pinned(0, 0);
    cache.Lock(pinned); // block 0: least recently locked, but pinned
    Touch(1, 63);
    ASSERT_EQ(cache.CachedBlocks(), 64u);

    Touch(64, 1);
    EXPECT_EQ(cache.CachedBlocks(), 64u);
    EXPECT_EQ(cache.Pins(pinned), 1);                // kept
    EXPECT_EQ(cache.Pins(SectorPosition(0, 8)), -1); // block 1 went
    EXPECT_EQ(cache.Pins(SectorPosition(0, 16)), 0); // block 2 stays
    cache.Release(pinned);
}

TEST_F(SectorCacheTest, AFullCacheOfPinnedBlocksRefusesAMissAndKeepsEveryBlock) {
    for (std::uint32_t b = 0; b < 64; ++b)
        cache.Lock(SectorPosition(0, b * 8));
    std::size_t readsBefore = drive.reads.size();

    try {
        cache.Lock(SectorPosition(0, 64 * 8));
        FAIL() << "a miss in a cache of pinned blocks succeeded";
    } catch (CSectorCache::Exception e) {
        EXPECT_EQ(e, CSectorCache::kAllPinned);
    }
    EXPECT_EQ(drive.reads.size(), readsBefore) << "nothing may be read for a block with no room";
    EXPECT_EQ(cache.CachedBlocks(), 64u);
    for (std::uint32_t b = 0; b < 64; ++b)
        EXPECT_EQ(cache.Pins(SectorPosition(0, b * 8)), 1) << "block " << b;
    for (std::uint32_t b = 0; b < 64; ++b)
        cache.Release(SectorPosition(0, b * 8));
}

TEST_F(SectorCacheTest, AFailedReadIsNotCachedAndTheNextLockTriesTheDriveAgain) {
    drive.unreadable = {16};
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cache.Lock(SectorPosition(0, 20));
            FAIL() << "an unreadable block was handed out";
        } catch (CSectorCache::Exception e) {
            EXPECT_EQ(e, CSectorCache::kReadFailed);
        }
    }
    // Each attempt: the whole block, then its first sector alone.
    EXPECT_EQ(drive.reads.size(), 4u);
    EXPECT_EQ(cache.CachedBlocks(), 0u);

    drive.unreadable.clear();
    SectorPosition p(0, 20);
    EXPECT_EQ(SectorIn(cache.Lock(p)), 20u);
    cache.Release(p);

    drive.noBuffer = true;
    try {
        cache.Lock(SectorPosition(0, 200));
        FAIL() << "a block was read without a transfer buffer";
    } catch (CSectorCache::Exception e) {
        EXPECT_EQ(e, CSectorCache::kNoMemory);
    }
    EXPECT_EQ(cache.CachedBlocks(), 1u);
}

// A track that ends inside a block (an image written without padding): the 8-sector read fails
// on the sectors past the end, and the directories in the last sectors could not be read.
TEST_F(SectorCacheTest, ATrackEndingInsideABlockGivesTheSectorsBeforeItsEnd) {
    drive.unreadable = {1021, 1022, 1023, 1024, 1025, 1026, 1027};
    for (std::uint32_t sector = 1016; sector < 1021; ++sector) {
        SectorPosition p(7, sector);
        EXPECT_EQ(SectorIn(cache.Lock(p) - 7), sector);
        cache.Release(p);
    }
    // The whole block once, then sector by sector up to the first that fails; nothing again.
    const std::vector<std::pair<int, int>> expected = {{1016, 8}, {1016, 1}, {1017, 1}, {1018, 1},
                                                       {1019, 1}, {1020, 1}, {1021, 1}};
    EXPECT_EQ(drive.reads, expected);
    for (std::uint32_t sector : {1021u, 1023u}) {
        try {
            cache.Lock(SectorPosition(0, sector));
            FAIL() << "sector " << sector << " lies past the track's end";
        } catch (CSectorCache::Exception e) {
            EXPECT_EQ(e, CSectorCache::kReadFailed);
        }
    }
    EXPECT_EQ(cache.Pins(SectorPosition(0, 1016)), 0) << "the short block stays cached, unpinned";
    EXPECT_EQ(drive.reads.size(), expected.size());
}

TEST_F(SectorCacheTest, PinsCountEveryLockAndStrayReleasesChangeNothing) {
    SectorPosition p(5, 3);
    cache.Release(p); // never locked
    EXPECT_EQ(cache.CachedBlocks(), 0u);

    cache.Lock(p);
    cache.Lock(SectorPosition(7, 1)); // same block
    cache.Release(p);
    EXPECT_EQ(cache.Pins(p), 1);

    // Still pinned once: a full cache must evict around it.
    Touch(1, 63);
    Touch(64, 1);
    EXPECT_EQ(cache.Pins(p), 1);

    cache.Release(p);
    cache.Release(p); // one more than was locked: no pin below zero
    EXPECT_EQ(cache.Pins(p), 0);
    Touch(65, 1);
    EXPECT_EQ(cache.Pins(p), -1) << "the unpinned block is the oldest and goes first";
}

} // namespace
