// The disc-at-once layouts of the recorders that take a cue sheet in their own form: the cue
// layout sent with vendor command 0xED, the catalog page 0x22, and the two values of vendor
// command 0xEE.
//
// The cue layout holds one block per track, in track order, back to back: a big-endian block
// size (16 + 4 k), the track's control nibble with bit 7 set when an ISRC follows, the ISRC
// (five characters less 0x30, then seven BCD digits), and k big-endian addresses: index 1, any
// further indices, and last where the next track or the lead-out begins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mmc::vendor {

// clang-format off
constexpr std::size_t  kCueBlockSize       = 0;    // two bytes
constexpr std::size_t  kCueControl         = 2;
constexpr std::uint8_t kCueIsrcValid       = 0x80;
constexpr std::uint8_t kCueControlMask     = 0x0F;
constexpr std::size_t  kCueIsrcCharacters  = 3;    // five bytes: the character less 0x30
constexpr std::size_t  kCueIsrcDigits      = 8;    // seven BCD digits in four bytes
constexpr std::size_t  kCueAddresses       = 12;   // four bytes each
constexpr std::size_t  kCueAddressBytes    = 4;
constexpr std::size_t  kCueSmallestBlock   = 20;   // index 1 and the next track's start
constexpr std::uint8_t kCueIsrcOffset      = 0x30;

// The flags byte (byte 6 of the command): the kind of disc in bits 0-2 (as far as its data
// tracks are Mode 1 or Mode 2), the kind of the last track of a Mode 1 disc in bits 4-5.
constexpr std::uint8_t kFlagsMode1         = 0x00; // a Mode 1 first track, or audio alone
constexpr std::uint8_t kFlagsAudioThenData = 0x01; // audio first, then Mode 2 data
constexpr std::uint8_t kFlagsRawMode1      = 0x02; // raw Mode 1 blocks
constexpr std::uint8_t kFlagsXa            = 0x03;
constexpr std::uint8_t kFlagsCdi           = 0x04;
constexpr std::uint8_t kFlagsDiscTypeMask  = 0x03;
constexpr std::uint8_t kFlagsLastMode1     = 0x10;
constexpr std::uint8_t kFlagsLastMode2     = 0x20;
constexpr std::uint8_t kFlagsMask          = 0x3F;

// The catalog page: page code, length 8, a valid byte, and the 13 digits in BCD.
constexpr std::uint8_t kPageCatalog        = 0x22;
constexpr std::size_t  kCatalogPageBytes   = 10;
constexpr std::size_t  kCatalogValidByte   = 2;
constexpr std::uint8_t kCatalogValid       = 0x01;
constexpr std::size_t  kCatalogDigits      = 3;

// The answer of 0xEE: the blocks of the lead-in and of the lead-out, two bytes each.
constexpr std::size_t  kDaoValuesBytes     = 4;
constexpr std::size_t  kDaoLeadIn          = 0;
constexpr std::size_t  kDaoLeadOut         = 2;
// clang-format on

} // namespace mmc::vendor
