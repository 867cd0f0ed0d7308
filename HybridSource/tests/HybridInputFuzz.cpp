// The fuzz entry point of the hybrid generator's inputs: the volume identifier and the two sizes
// that make sector 0 of a hybrid disc, and an Apple partition map read block by block from a
// disk, which is then grown by one partition as the HFS compilation grows a map. The input is
//   bytes 0-3   ISO sectors (little-endian)
//   bytes 4-7   HFS volume bytes
//   bytes 8-39  volume identifier (up to the first zero)
//   then        512-byte blocks: the driver descriptor and the entries of a map
// A map that is built or grown is read back field by field; a wrong field aborts.
#include "HybridSource/HybridMapSector.h"
#include "HybridSource/tests/ApmReader.h"
#include "formats/PartitionMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeader = 40;
constexpr std::size_t kBlock = 512;
// A map read from a disk holds at most this many blocks here.
constexpr int kMaxBlocks = 64;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Sector 0 of a hybrid disc: the descriptor and three entries, the HFS volume right behind
// the ISO part.
void CheckMapSector(std::uint32_t isoSectors, std::uint32_t hfsBytes, const std::string& id) {
    std::vector<unsigned char> sector(kHybridMapSectorBytes, 0xEE);
    try {
        BuildHybridMapSector(sector.data(), id.c_str(), isoSectors, hfsBytes);
    } catch (PartitionMap::Exception) {
        return;
    }
    apmtest::Descriptor d;
    Require(apmtest::ReadDescriptor(apmtest::Block(sector.data()), d));
    Require(d.signature == apm::kDdSignatureValue && d.blockSize == 512);
    apmtest::Entry e[3];
    for (int i = 0; i < 3; ++i) {
        Require(apmtest::ReadEntry(apmtest::Block(sector.data() + (i + 1) * kBlock), e[i]));
        Require(e[i].signature == apm::kPmSignatureValue && e[i].mapBlocks == 3);
    }
    const std::uint32_t isoBlocks = 4 * (isoSectors & 0x1FFFFF);
    Require(e[1].start == 0 && e[1].name == id.substr(0, apm::kNameBytes));
    Require(e[2].start == isoBlocks && e[2].blocks == hfsBytes / 512);
    Require(e[1].blocks >= isoBlocks + e[2].blocks);
}

// A map read from a disk, grown by one partition: an add either changes nothing or moves
// every partition behind the map by exactly one block and puts the new one behind the last.
void CheckReadMap(const std::uint8_t* data, std::size_t size, std::uint32_t addBlocks) {
    if (size < kBlock)
        return;
    PartitionMap map(data);
    std::size_t at = kBlock;
    while (!map.IsComplete() && map.GetBlockCount() < kMaxBlocks && at + kBlock <= size) {
        map.AppendBlock(data + at);
        at += kBlock;
    }
    const int entries = map.GetBlockCount() - 1;
    Require(map.GetEntry(entries) == nullptr && map.GetEntry(-1) == nullptr);
    std::vector<apmtest::Entry> before(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i)
        Require(apmtest::ReadEntry(apmtest::Block(map.GetEntry(i)), before[std::size_t(i)]));
    const std::vector<unsigned char> held(map.GetData(),
                                          map.GetData() + map.GetBlockCount() * kBlock);

    const unsigned char* added = map.AddPartition("MacOS", "Apple_HFS", addBlocks);
    if (!added) {
        Require(map.GetBlockCount() * kBlock == held.size() &&
                std::memcmp(map.GetData(), held.data(), held.size()) == 0);
        return;
    }
    Require(map.GetBlockCount() == entries + 2);
    apmtest::Descriptor d;
    Require(apmtest::ReadDescriptor(apmtest::Block(map.GetData()), d));
    for (int i = 0; i < entries; ++i) {
        const apmtest::Entry& old = before[std::size_t(i)];
        apmtest::Entry now;
        Require(apmtest::ReadEntry(apmtest::Block(map.GetEntry(i)), now));
        Require(now.mapBlocks == std::uint64_t{old.mapBlocks} + 1);
        Require(now.start == std::uint64_t{old.start} + (old.mapBlocks < old.start ? 1 : 0));
    }
    apmtest::Entry last;
    Require(apmtest::ReadEntry(apmtest::Block(added), last));
    Require(last.blocks == addBlocks && last.start > 0);
    Require(std::uint64_t{d.blockCount} >= std::uint64_t{last.start} + last.blocks ||
            d.blockCount == 0xFFFFFFFFu);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader)
        return 0;
    const std::uint32_t isoSectors = Le32(data);
    const std::uint32_t hfsBytes = Le32(data + 4);
    const char* idBytes = reinterpret_cast<const char*>(data + 8);
    const std::string id(idBytes, strnlen(idBytes, kHeader - 8));
    CheckMapSector(isoSectors, hfsBytes, id);
    CheckReadMap(data + kHeader, size - kHeader, hfsBytes / 512);
    return 0;
}
