// The data-in answers of the commands the recorder drivers read: INQUIRY, READ CAPACITY, READ
// DISC INFORMATION, READ TRACK INFORMATION, READ TOC/PMA/ATIP and READ SUB-CHANNEL. Offsets
// count from the start of the answer; multi-byte fields are big-endian and go through the byte
// toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mmc {

// Lead-out lengths, in blocks: 90 seconds after a disc's first session, 30 after each later one.
constexpr int kFirstLeadOutBlocks = 6750;
constexpr int kNextLeadOutBlocks = 2250;

// clang-format off
namespace inquiry {
constexpr std::size_t  kStandardBytes   = 36;
constexpr std::size_t  kDeviceType      = 0;  // the peripheral device type in bits 0-4
constexpr std::size_t  kVendor          = 8;  // 8 characters, blank-padded
constexpr std::size_t  kVendorBytes     = 8;
constexpr std::size_t  kProduct         = 16; // 16 characters
constexpr std::size_t  kProductBytes    = 16;
constexpr std::size_t  kRevision        = 32; // 4 characters
constexpr std::size_t  kRevisionBytes   = 4;
} // namespace inquiry

namespace capacity {
constexpr std::size_t  kBytes           = 8;
constexpr std::size_t  kLastBlock       = 0;  // four bytes
constexpr std::size_t  kBlockLength     = 4;  // four bytes
} // namespace capacity

namespace discinfo {
constexpr std::size_t  kBytes           = 34;
constexpr std::size_t  kStatusByte      = 2;
constexpr std::uint8_t kErasable        = 0x10;
constexpr std::uint8_t kDiscStatusMask  = 0x03;
constexpr std::uint8_t kDiscEmpty       = 0;
constexpr std::uint8_t kDiscAppendable  = 1;
constexpr std::uint8_t kDiscComplete    = 2;
constexpr std::size_t  kDiscType        = 8;  // the session format of the first session
constexpr std::size_t  kLeadInMsf       = 17; // minute, second, frame of the last lead-in
constexpr std::size_t  kLeadOutMsf      = 21; // of the last possible lead-out
} // namespace discinfo

namespace trackinfo {
constexpr std::size_t  kBytes           = 28; // the part the drivers read
constexpr std::size_t  kTrackNumber     = 2;
constexpr std::size_t  kSessionNumber   = 3;
constexpr std::size_t  kControlByte     = 5;  // the track mode (control nibble)
constexpr std::size_t  kDataModeByte    = 6;
constexpr std::uint8_t kDataModeMask    = 0x0F;
constexpr std::uint8_t kDataModeUnknown = 0x0F;
constexpr std::size_t  kStart           = 8;  // four bytes each from here
constexpr std::size_t  kNextWritable    = 12;
constexpr std::size_t  kFreeBlocks      = 16;
constexpr std::size_t  kLength          = 24;
} // namespace trackinfo

namespace toc {
constexpr std::size_t  kDataLength      = 0;  // two bytes: the bytes after them
constexpr std::size_t  kFirst           = 2;  // first track or session
constexpr std::size_t  kLast            = 3;
constexpr std::size_t  kHeaderBytes     = 4;
// A track descriptor of the TOC, eight bytes.
constexpr std::size_t  kTrackBytes      = 8;
constexpr std::size_t  kTrackControl    = 1;  // ADR high nibble, control low nibble
constexpr std::size_t  kTrackNumber     = 2;
constexpr std::size_t  kTrackStart      = 4;  // four bytes
// A descriptor of the full TOC, eleven bytes.
constexpr std::size_t  kFullBytes       = 11;
constexpr std::size_t  kFullSession     = 0;
constexpr std::size_t  kFullAdrControl  = 1;
constexpr std::size_t  kFullPoint       = 3;
constexpr std::size_t  kFullMinute      = 4;  // the running time at the descriptor
constexpr std::size_t  kFullSecond      = 5;
constexpr std::size_t  kFullFrame       = 6;
constexpr std::size_t  kFullPMinute     = 8;  // the point's address or its values
constexpr std::size_t  kFullPSecond     = 9;
constexpr std::size_t  kFullPFrame      = 10;
// Points with a meaning of their own.
constexpr std::uint8_t kPointFirstTrack = 0xA0; // PMIN first track, PSEC the disc type
constexpr std::uint8_t kPointLastTrack  = 0xA1;
constexpr std::uint8_t kPointLeadOut    = 0xA2;
constexpr std::uint8_t kPointNextArea   = 0xB0;
} // namespace toc

namespace subchannel {
constexpr std::size_t  kHeaderBytes     = 4;
constexpr std::size_t  kFormat          = 4;
constexpr std::size_t  kValidByte       = 8;  // MCVAL or TCVAL in bit 7
constexpr std::uint8_t kValid           = 0x80;
constexpr std::size_t  kText            = 9;  // 13 catalog digits or 12 ISRC characters
constexpr std::size_t  kCatalogDigits   = 13;
constexpr std::size_t  kIsrcCharacters  = 12;
} // namespace subchannel
// clang-format on

} // namespace mmc
