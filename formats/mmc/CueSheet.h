// The cue sheet of SEND CUE SHEET: entries of eight bytes, one per track and index change and
// for the lead-in, the lead-out, the catalog number and the ISRCs. Track, index and address are
// binary in the standard sheet; the lead-out is track 0xAA.
#pragma once

#include "formats/Bytes.h"

#include <cstddef>
#include <cstdint>

namespace mmc::cue {

// clang-format off
constexpr std::size_t  kEntryBytes   = 8;
constexpr std::size_t  kControlAdr   = 0; // control nibble in bits 7-4, ADR in bits 3-0
constexpr std::size_t  kTrack        = 1;
constexpr std::size_t  kIndex        = 2;
constexpr std::size_t  kDataForm     = 3;
constexpr std::size_t  kScms         = 4;
constexpr std::size_t  kMinute       = 5;
constexpr std::size_t  kSecond       = 6;
constexpr std::size_t  kFrame        = 7;

constexpr std::uint8_t kAdrMask      = 0x0F;
constexpr std::uint8_t kControlShift = 4;
constexpr std::uint8_t kCopyBit      = 0x20; // copy permitted, in the control nibble's place

constexpr std::uint8_t kAdrPosition  = 1;
constexpr std::uint8_t kAdrCatalog   = 2;
constexpr std::uint8_t kAdrIsrc      = 3;

constexpr std::uint8_t kLeadIn       = 0x00; // track number of the lead-in
constexpr std::uint8_t kLeadOut      = 0xAA; // track number of the lead-out

// Data forms of the main channel: what the host sends per block.
constexpr std::uint8_t kFormCdda           = 0x00; // 2352 bytes of audio
constexpr std::uint8_t kFormCddaGenerated  = 0x01; // none: the drive writes silence
constexpr std::uint8_t kFormMode1          = 0x10; // 2048 bytes of user data
constexpr std::uint8_t kFormMode1Raw       = 0x11; // 2352 bytes: the whole sector
constexpr std::uint8_t kFormMode1Generated = 0x14; // none: the drive writes empty blocks
constexpr std::uint8_t kFormXa             = 0x20; // 2336 bytes (CD-ROM XA, CD-I)
constexpr std::uint8_t kFormXaRaw          = 0x21; // 2352 bytes
constexpr std::uint8_t kFormXaGenerated    = 0x24; // none
constexpr std::uint8_t kFormMode2          = 0x30; // 2336 bytes (formless Mode 2)
constexpr std::uint8_t kFormMode2Raw       = 0x31; // 2352 bytes
// clang-format on

// The family of a data form (0 audio, 1 Mode 1, 2 XA, 3 Mode 2) and its low nibble.
constexpr std::uint8_t kFormFamilyShift = 4;
constexpr std::uint8_t kFormKindMask = 0x0F;
constexpr std::uint8_t kFormKindRaw = 0x01;

// An ISRC as the sheet and the sub-channel carry it: twelve characters, five of 0-9 and A-Z (the
// country and the owner), then seven digits (the year and the serial number). A copy takes only
// such a code from a disc or an image file: a drive refuses a sheet with any other.
constexpr std::size_t kIsrcCharacters = 12;
constexpr bool IsIsrc(const char* text) {
    if (!text)
        return false;
    for (std::size_t i = 0; i < kIsrcCharacters; ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if (i < 5 ? !(digit || (c >= 'A' && c <= 'Z')) : !digit)
            return false;
    }
    return true;
}

// The block address of a time of the sheet. The times run from 00:00:00, two seconds before the
// first track's data, and never into a lead-in, so unlike a disc's MSF they do not wrap at 90
// minutes.
constexpr int AddressOf(unsigned minute, unsigned second, unsigned frame) {
    return int(minute) * kBlocksPerMinute + int(second) * kBlocksPerSecond + int(frame) -
           kMsfOffset;
}

} // namespace mmc::cue
