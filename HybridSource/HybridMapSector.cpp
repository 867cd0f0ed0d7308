#include "HybridSource/HybridMapSector.h"

#include "formats/PartitionMap.h"

#include <algorithm>
#include <cstring>

void BuildHybridMapSector(unsigned char* sector, const char* volumeId, unsigned isoSectors,
                          unsigned hfsBytes) {
    // Sector counts of a CD fit in 21 bits; so do their 512-byte block counts times four below.
    const unsigned isoBlocks = 4 * (isoSectors & 0x1FFFFF);
    const unsigned hfsBlocks = hfsBytes / 512;
    const unsigned hfsBlocksPadded = (hfsBlocks + 3) / 4 * 4;

    PartitionMap map;
    map.AddPartitionAt(volumeId, "ISO 9660", isoBlocks + hfsBlocksPadded, 0);
    map.AddPartitionAt("MacOS", "Apple_HFS", hfsBlocks, isoBlocks);

    std::memset(sector, 0, kHybridMapSectorBytes);
    const int blocks = std::min(map.GetBlockCount(), kHybridMapSectorBytes / 512);
    std::memcpy(sector, map.GetData(), static_cast<size_t>(blocks) * 512);
}
