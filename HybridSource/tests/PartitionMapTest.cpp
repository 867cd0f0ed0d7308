#include "formats/PartitionMap.h"

#include "HybridSource/tests/ApmReader.h"
#include "formats/AppleFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace apm;

namespace {

using apmtest::Entry;

// The fields of one entry as read back from its bytes.
Entry ReadEntry(const unsigned char* p) {
    Entry e;
    EXPECT_TRUE(apmtest::ReadEntry(apmtest::Block(p), e));
    EXPECT_EQ(e.signature, 0x504D);
    EXPECT_EQ(e.signaturePad, 0);
    // Boot code fields, processor type and padding are never written.
    for (int i = kPmBootStart; i < kBlockBytes; ++i)
        EXPECT_EQ(p[i], 0) << "entry byte " << i;
    return e;
}

std::uint32_t DescriptorCount(const PartitionMap& map) {
    const unsigned char* d = map.GetData();
    apmtest::Descriptor descriptor;
    EXPECT_TRUE(apmtest::ReadDescriptor(apmtest::Block(d), descriptor));
    EXPECT_EQ(descriptor.signature, 0x4552);
    EXPECT_EQ(descriptor.blockSize, 512);
    for (int i = kDdRest; i < kBlockBytes; ++i)
        EXPECT_EQ(d[i], 0) << "descriptor byte " << i;
    return descriptor.blockCount;
}

TEST(PartitionMap, NewMapHoldsTheDescriptorAndItsOwnEntry) {
    PartitionMap map;
    ASSERT_EQ(map.GetBlockCount(), 2);
    EXPECT_EQ(DescriptorCount(map), 2u);
    Entry own = ReadEntry(map.GetEntry(0));
    EXPECT_EQ(own.mapBlocks, 1u);
    EXPECT_EQ(own.start, 1u);
    EXPECT_EQ(own.blocks, 1u);
    EXPECT_EQ(own.dataStart, 0u);
    EXPECT_EQ(own.dataBlocks, 1u);
    EXPECT_EQ(own.status, 0x13u);
    EXPECT_EQ(own.name, "drowning by numbers");
    EXPECT_EQ(own.type, "Apple_partition_map");
    EXPECT_TRUE(map.IsComplete());
    EXPECT_EQ(map.GetEntry(1), nullptr);
    EXPECT_EQ(map.GetEntry(-1), nullptr);
    // The entries lie right behind the descriptor.
    EXPECT_EQ(map.GetEntry(0), map.GetData() + 512);
}

TEST(PartitionMap, WholeDiskPartitionNeverMovesAndSetsTheDescriptorCount) {
    PartitionMap map;
    map.AddPartitionAt("disk", "ISO 9660", 1000, 0);
    ASSERT_EQ(map.GetBlockCount(), 3);
    EXPECT_EQ(DescriptorCount(map), 1000u);
    Entry own = ReadEntry(map.GetEntry(0));
    EXPECT_EQ(own.blocks, 2u);
    EXPECT_EQ(own.dataBlocks, 2u);
    EXPECT_EQ(own.mapBlocks, 2u);
    Entry disk = ReadEntry(map.GetEntry(1));
    EXPECT_EQ(disk.mapBlocks, 2u);
    EXPECT_EQ(disk.start, 0u);
    EXPECT_EQ(disk.blocks, 1000u);
    EXPECT_EQ(disk.dataBlocks, 1000u);
}

TEST(PartitionMap, PartitionBehindTheMapMovesUpForEveryLaterEntry) {
    PartitionMap map;
    map.AddPartitionAt("first", "Apple_HFS", 10, 5);
    EXPECT_EQ(ReadEntry(map.GetEntry(1)).start, 5u); // 1 < 5: behind the map, but added last
    map.AddPartitionAt("second", "Apple_Free", 4, 0);
    EXPECT_EQ(ReadEntry(map.GetEntry(1)).start, 6u);
    EXPECT_EQ(ReadEntry(map.GetEntry(2)).start, 0u);
    EXPECT_EQ(DescriptorCount(map), 16u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadEntry(map.GetEntry(i)).mapBlocks, 3u);
    EXPECT_EQ(ReadEntry(map.GetEntry(0)).blocks, 3u);
}

TEST(PartitionMap, AddPartitionPlacesEachPartitionBehindTheLast) {
    PartitionMap map;
    map.AddPartition("MacOS", "Apple_HFS", 100);
    EXPECT_EQ(ReadEntry(map.GetEntry(0)).blocks, 2u);
    EXPECT_EQ(ReadEntry(map.GetEntry(1)).start, 3u);
    EXPECT_EQ(DescriptorCount(map), 103u);

    // A volume of N blocks and a 3-block filler: the head of an HFS compilation.
    const unsigned n = 5000;
    PartitionMap head;
    head.AddPartition("MacOS", "Apple_HFS", n);
    head.AddPartition("TheFiller", "KELOFILLER", 3);
    ASSERT_EQ(head.GetBlockCount(), 4);
    EXPECT_EQ(DescriptorCount(head), n + 7);
    Entry own = ReadEntry(head.GetEntry(0));
    Entry volume = ReadEntry(head.GetEntry(1));
    Entry filler = ReadEntry(head.GetEntry(2));
    EXPECT_EQ(own.start, 1u);
    EXPECT_EQ(own.blocks, 3u);
    EXPECT_EQ(volume.start, 4u);
    EXPECT_EQ(volume.blocks, n);
    EXPECT_EQ(filler.start, n + 4);
    EXPECT_EQ(filler.blocks, 3u);
    EXPECT_EQ(filler.name, "TheFiller");
}

TEST(PartitionMap, NamesAndTypesAreCutToThirtyTwoCharactersWithoutTerminator) {
    const std::string exact(32, 'E');
    const std::string longer = std::string(32, 'L') + "overflow";
    PartitionMap map;
    map.AddPartitionAt(exact.c_str(), longer.c_str(), 1, 0);
    map.AddPartitionAt(nullptr, "", 1, 0);
    const unsigned char* entry = map.GetEntry(1);
    EXPECT_EQ(std::memcmp(entry + kPmName, exact.data(), 32), 0);
    EXPECT_EQ(std::memcmp(entry + kPmType, longer.data(), 32), 0);
    EXPECT_EQ(entry[kPmType + 32], 0); // the overflow did not spill into the next field
    Entry unnamed = ReadEntry(map.GetEntry(2));
    EXPECT_EQ(unnamed.name, "");
    EXPECT_EQ(unnamed.type, "");
}

TEST(PartitionMap, MapReadFromADiskIsCompleteOnceAllEntriesArrived) {
    PartitionMap source;
    source.AddPartition("MacOS", "Apple_HFS", 100);
    source.AddPartition("Extra", "Apple_Free", 8);

    PartitionMap copy(source.GetData());
    EXPECT_EQ(copy.GetBlockCount(), 1);
    EXPECT_FALSE(copy.IsComplete());
    copy.AppendBlock(source.GetEntry(0));
    EXPECT_FALSE(copy.IsComplete());
    copy.AppendBlock(source.GetEntry(1));
    EXPECT_FALSE(copy.IsComplete());
    copy.AppendBlock(source.GetEntry(2));
    EXPECT_TRUE(copy.IsComplete());
    ASSERT_EQ(copy.GetBlockCount(), source.GetBlockCount());
    EXPECT_EQ(std::memcmp(copy.GetData(), source.GetData(), 512 * 4), 0);
}

TEST(PartitionMap, MapOfGarbageBlocksIsNeverComplete) {
    // An entry block whose map size claims more entries than there are blocks.
    unsigned char junk[512];
    std::memset(junk, 0xFF, sizeof junk);
    PartitionMap map(junk);
    map.AppendBlock(junk);
    EXPECT_FALSE(map.IsComplete());
    map.AppendBlock(nullptr); // a missing block reads as zeros
    EXPECT_EQ(map.GetBlockCount(), 3);
}

} // namespace
