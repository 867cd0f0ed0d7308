#include "HybridSource/HybridMapSector.h"

#include "HybridSource/tests/ApmReader.h"
#include "formats/AppleFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace apm;

namespace {

std::string Text(const unsigned char* field) {
    const char* p = reinterpret_cast<const char*>(field);
    return std::string(p, strnlen(p, kNameBytes));
}

// Sector 0 of a hybrid disc against the block layout, over a table of ISO part lengths L (in
// 2048-byte sectors) and HFS volume sizes.
TEST(HybridMapSector, LayoutOverBlockCounts) {
    struct Case {
        unsigned isoSectors;
        unsigned hfsBytes;
        unsigned isoBlocks; // entry 2: 4 L + HFS blocks rounded up to a multiple of 4
        unsigned hfsBlocks; // entry 3
    };
    // clang-format off
    const Case cases[] = {
        {300,     1000000, 1200 + 1956,     1953},  // a volume that ends inside a sector
        {300,     819200,  1200 + 1600,     1600},  // a whole number of sectors: both end together
        {18,      512,     72 + 4,          1},     // the smallest ISO part, one HFS block
        {1000,    0,       4000,            0},     // an empty volume
        {0x1FFFFF, 2048,   0x7FFFFC + 4,    4},     // the largest ISO part that 21 bits hold
        {0x200000 + 5, 2048, 20 + 4,        4},     // only the low 21 bits of L count
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("L=" + std::to_string(c.isoSectors) + " HFS bytes " +
                     std::to_string(c.hfsBytes));
        std::vector<unsigned char> sector(kHybridMapSectorBytes, 0xEE);
        BuildHybridMapSector(sector.data(), "KELO_HYBRID", c.isoSectors, c.hfsBytes);
        const unsigned char* d = sector.data();

        apmtest::Descriptor descriptor;
        ASSERT_TRUE(apmtest::ReadDescriptor(apmtest::Block(d), descriptor));
        EXPECT_EQ(descriptor.signature, 0x4552);
        EXPECT_EQ(descriptor.blockSize, 512);
        EXPECT_EQ(descriptor.blockCount, c.isoBlocks);
        for (int i = kDdRest; i < 512; ++i)
            ASSERT_EQ(d[i], 0) << "descriptor byte " << i;

        struct Want {
            const char* name;
            const char* type;
            unsigned start;
            unsigned blocks;
        };
        const unsigned hfsStart = 4 * (c.isoSectors & 0x1FFFFF);
        const Want want[] = {
            {"drowning by numbers", "Apple_partition_map", 1, 3},
            {"KELO_HYBRID", "ISO 9660", 0, c.isoBlocks},
            {"MacOS", "Apple_HFS", hfsStart, c.hfsBlocks},
        };
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE("entry " + std::to_string(e + 1));
            const unsigned char* p = d + 512 * (e + 1);
            apmtest::Entry entry;
            ASSERT_TRUE(apmtest::ReadEntry(apmtest::Block(p), entry));
            EXPECT_EQ(entry.signature, 0x504D);
            EXPECT_EQ(entry.signaturePad, 0);
            EXPECT_EQ(entry.mapBlocks, 3u);
            EXPECT_EQ(entry.start, want[e].start);
            EXPECT_EQ(entry.blocks, want[e].blocks);
            EXPECT_EQ(Text(p + kPmName), want[e].name);
            EXPECT_EQ(Text(p + kPmType), want[e].type);
            EXPECT_EQ(entry.dataStart, 0u);
            EXPECT_EQ(entry.dataBlocks, want[e].blocks);
            EXPECT_EQ(entry.status, 0x13u);
            for (int i = kPmBootStart; i < 512; ++i)
                ASSERT_EQ(p[i], 0) << "entry byte " << i;
        }
    }
}

TEST(HybridMapSector, LongVolumeIdentifierFillsTheNameField) {
    // The volume record holds up to 32 characters and a terminator; an unterminated 34-byte field
    // must not be read past its first 32 characters.
    char volumeId[34];
    std::memset(volumeId, 'V', sizeof volumeId);
    std::vector<unsigned char> sector(kHybridMapSectorBytes);
    BuildHybridMapSector(sector.data(), volumeId, 300, 4096);
    const unsigned char* iso = sector.data() + 1024;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(iso + kPmName), 32), std::string(32, 'V'));
    EXPECT_EQ(iso[kPmType], 'I'); // the type field follows untouched
}

} // namespace
