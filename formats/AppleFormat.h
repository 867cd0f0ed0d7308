// Byte layouts of the Apple partition map: the driver descriptor in block 0 and one partition map
// entry per 512-byte block behind it; and the header of the HFS or HFS Plus volume that an
// "Apple_HFS" partition holds. Every multi-byte number is big-endian.
#pragma once

#include "formats/Bytes.h"

#include <cstdint>
#include <span>

namespace apm {

constexpr int kBlockBytes = 512;
constexpr int kNameBytes = 32; // name and type fields, zero-filled, no terminator when full

// clang-format off
// Driver descriptor (block 0).
constexpr int kDdSignature       = 0;    // 2: "ER"
constexpr int kDdBlockSize       = 2;    // 2: 512
constexpr int kDdBlockCount      = 4;    // 4: first block behind every partition
constexpr int kDdRest            = 8;    // 504: device type and id, driver data and table: zero

// Partition map entry (blocks 1 to n).
constexpr int kPmSignature       = 0;    // 2: "PM"
constexpr int kPmSignaturePad    = 2;    // 2
constexpr int kPmMapBlocks       = 4;    // 4: entries in the map, equal in every entry
constexpr int kPmStart           = 8;    // 4: first physical block of the partition
constexpr int kPmBlocks          = 12;   // 4: blocks in the partition
constexpr int kPmName            = 16;   // 32
constexpr int kPmType            = 48;   // 32
constexpr int kPmDataStart       = 80;   // 4: first logical block of the data area
constexpr int kPmDataBlocks      = 84;   // 4: blocks in the data area
constexpr int kPmStatus          = 88;   // 4
constexpr int kPmBootStart       = 92;   // 4: first logical block of the boot code
constexpr int kPmBootBytes       = 96;   // 4
constexpr int kPmBootLoad        = 100;  // 4: load address
constexpr int kPmReserved104     = 104;  // 4
constexpr int kPmBootEntry       = 108;  // 4: entry point
constexpr int kPmReserved112     = 112;  // 4
constexpr int kPmBootChecksum    = 116;  // 4
constexpr int kPmProcessor       = 120;  // 16
constexpr int kPmPadding         = 136;  // 376

constexpr std::uint16_t kDdSignatureValue = 0x4552; // "ER"
constexpr std::uint16_t kPmSignatureValue = 0x504D; // "PM"
// Valid, allocated, in use: what a CD's partitions carry.
constexpr std::uint32_t kPmStatusValue    = 0x13;
// clang-format on

static_assert(kPmPadding + 376 == kBlockBytes);
static_assert(kDdRest + 504 == kBlockBytes);

} // namespace apm

namespace hfs {

// The volume header lies 1024 bytes into the volume, one 512-byte block.
constexpr std::uint64_t kHeaderOffset = 1024;
constexpr int kHeaderBytes = 512;

// clang-format off
// HFS master directory block.
constexpr int kMdbSignature      = 0;    // 2: "BD"
constexpr int kMdbAllocBlocks    = 18;   // 2: allocation blocks in the volume
constexpr int kMdbAllocSize      = 20;   // 4: bytes in an allocation block, a multiple of 512
constexpr int kMdbAllocStart     = 28;   // 2: first allocation block, in 512-byte blocks
constexpr int kMdbName           = 36;   // 28: a length byte and at most 27 characters

// HFS Plus volume header.
constexpr int kVhSignature       = 0;    // 2: "H+", or "HX" when names are case-sensitive
constexpr int kVhBlockSize       = 40;   // 4: bytes in an allocation block
constexpr int kVhTotalBlocks     = 44;   // 4: allocation blocks, the whole volume

constexpr std::uint16_t kMdbSignatureValue   = 0x4244; // "BD"
constexpr std::uint16_t kPlusSignatureValue  = 0x482B; // "H+"
constexpr std::uint16_t kPlusXSignatureValue = 0x4858; // "HX"
// Behind the allocation blocks of an HFS volume: the alternate master directory block and one
// reserved block.
constexpr std::uint64_t kMdbTailBytes = 1024;
// clang-format on

// The bytes a volume occupies from its start, as its header (the kHeaderBytes at kHeaderOffset)
// gives them: an HFS volume to the end of its alternate master directory block, an HFS Plus
// volume its blocks. False when the header is neither one's or names no sound block size.
[[nodiscard]] inline bool VolumeBytes(std::span<const unsigned char> header, std::uint64_t& bytes) {
    std::uint16_t signature = 0;
    if (!ReadBE16(header, kMdbSignature, signature))
        return false;
    if (signature == kMdbSignatureValue) {
        std::uint16_t blocks = 0, start = 0;
        std::uint32_t size = 0;
        if (!ReadBE16(header, kMdbAllocBlocks, blocks) || !ReadBE32(header, kMdbAllocSize, size) ||
            !ReadBE16(header, kMdbAllocStart, start) || size == 0 || size % 512 != 0)
            return false;
        bytes = std::uint64_t{start} * 512 + std::uint64_t{blocks} * size + kMdbTailBytes;
        return true;
    }
    if (signature == kPlusSignatureValue || signature == kPlusXSignatureValue) {
        std::uint32_t size = 0, blocks = 0;
        if (!ReadBE32(header, kVhBlockSize, size) || !ReadBE32(header, kVhTotalBlocks, blocks) ||
            size == 0 || size % 512 != 0)
            return false;
        bytes = std::uint64_t{size} * blocks;
        return true;
    }
    return false;
}

} // namespace hfs
