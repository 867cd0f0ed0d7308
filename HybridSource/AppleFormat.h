// Byte layouts of the Apple partition map: the driver descriptor in block 0 and one partition map
// entry per 512-byte block behind it. Every multi-byte number is big-endian.
#pragma once

#include <cstdint>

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
