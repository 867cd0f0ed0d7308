// The one toolkit for numbers inside bytes: big- and little-endian fields of 16, 24 and 32 bits,
// the both-byte-order fields of ISO 9660, binary-coded decimal, block addresses as LBA and as
// minutes/seconds/frames, and the units of CD speed.
//
// Every field access is bounds-checked against the span it works on: a field that does not fit
// is not read or written, and the call answers false. Bytes that came from outside (a disc, a
// drive, a file) are never reinterpreted as structs; they go through these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------------------------
// Fixed-width fields

namespace bytes_detail {

constexpr bool Fits(std::size_t size, std::size_t offset, std::size_t width) {
    return offset <= size && width <= size - offset;
}

template <class T>
constexpr T GetBE(std::span<const std::uint8_t> b, std::size_t offset, std::size_t width) {
    T value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = T((value << 8) | b[offset + i]);
    return value;
}

template <class T>
constexpr T GetLE(std::span<const std::uint8_t> b, std::size_t offset, std::size_t width) {
    T value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = T((value << 8) | b[offset + i]);
    return value;
}

constexpr void SetBE(std::span<std::uint8_t> b, std::size_t offset, std::size_t width,
                     std::uint32_t value) {
    for (std::size_t i = width; i-- > 0; value >>= 8)
        b[offset + i] = std::uint8_t(value & 0xFF);
}

constexpr void SetLE(std::span<std::uint8_t> b, std::size_t offset, std::size_t width,
                     std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        b[offset + i] = std::uint8_t(value & 0xFF);
}

} // namespace bytes_detail

#define KELO_BYTES_FIELD(Name, Type, Width, Order)                                                \
    [[nodiscard]] constexpr bool Read##Name(std::span<const std::uint8_t> b, std::size_t offset,  \
                                            Type& value) {                                        \
        if (!bytes_detail::Fits(b.size(), offset, Width))                                         \
            return false;                                                                         \
        value = bytes_detail::Get##Order<Type>(b, offset, Width);                                 \
        return true;                                                                              \
    }                                                                                             \
    [[nodiscard]] constexpr bool Put##Name(std::span<std::uint8_t> b, std::size_t offset,         \
                                           std::uint32_t value) {                                 \
        if (!bytes_detail::Fits(b.size(), offset, Width))                                         \
            return false;                                                                         \
        bytes_detail::Set##Order(b, offset, Width, value);                                        \
        return true;                                                                              \
    }

KELO_BYTES_FIELD(BE16, std::uint16_t, 2, BE)
KELO_BYTES_FIELD(BE24, std::uint32_t, 3, BE)
KELO_BYTES_FIELD(BE32, std::uint32_t, 4, BE)
KELO_BYTES_FIELD(LE16, std::uint16_t, 2, LE)
KELO_BYTES_FIELD(LE24, std::uint32_t, 3, LE)
KELO_BYTES_FIELD(LE32, std::uint32_t, 4, LE)

#undef KELO_BYTES_FIELD

// ISO 9660 both-byte-order fields: 7.2.3 (16 bits, little-endian then big-endian) and 7.3.3
// (32 bits). A reader takes the little-endian half, as readers of real discs must: many
// recorders' images carry a wrong big-endian half.
[[nodiscard]] constexpr bool Put723(std::span<std::uint8_t> b, std::size_t offset,
                                    std::uint16_t value) {
    if (!bytes_detail::Fits(b.size(), offset, 4))
        return false;
    bytes_detail::SetLE(b, offset, 2, value);
    bytes_detail::SetBE(b, offset + 2, 2, value);
    return true;
}
[[nodiscard]] constexpr bool Put733(std::span<std::uint8_t> b, std::size_t offset,
                                    std::uint32_t value) {
    if (!bytes_detail::Fits(b.size(), offset, 8))
        return false;
    bytes_detail::SetLE(b, offset, 4, value);
    bytes_detail::SetBE(b, offset + 4, 4, value);
    return true;
}
[[nodiscard]] constexpr bool Read723(std::span<const std::uint8_t> b, std::size_t offset,
                                     std::uint16_t& value) {
    if (!bytes_detail::Fits(b.size(), offset, 4))
        return false;
    return ReadLE16(b, offset, value);
}
[[nodiscard]] constexpr bool Read733(std::span<const std::uint8_t> b, std::size_t offset,
                                     std::uint32_t& value) {
    if (!bytes_detail::Fits(b.size(), offset, 8))
        return false;
    return ReadLE32(b, offset, value);
}

// ---------------------------------------------------------------------------------------------
// Binary-coded decimal (sub-channel Q, ATIP, cue sheets of some recorders)

constexpr bool IsBcd(std::uint8_t bcd) {
    return (bcd >> 4) <= 9 && (bcd & 0x0F) <= 9;
}
// 0-99; larger values keep only their last two digits, so callers range-check first.
constexpr std::uint8_t ToBcd(unsigned value) {
    return std::uint8_t(((value / 10 % 10) << 4) | (value % 10));
}
constexpr unsigned FromBcd(std::uint8_t bcd) {
    return unsigned(bcd >> 4) * 10 + (bcd & 0x0F);
}

// ---------------------------------------------------------------------------------------------
// Blocks and addresses

constexpr std::size_t kDataBlockBytes = 2048;  // Mode 1 / Form 1 user data
constexpr std::size_t kMode2BlockBytes = 2336; // Mode 2 formless
constexpr std::size_t kRawBlockBytes = 2352;   // a whole CD sector
constexpr int kBlocksPerSecond = 75;
constexpr int kBlocksPerMinute = 60 * kBlocksPerSecond;
// MSF addresses count from the start of the pre-gap of track 1: LBA 0 is 00:02:00.
constexpr int kMsfOffset = 150;
// Lead-in addresses: MSF 90:00:00 and up stand for negative LBAs.
constexpr int kMsfLeadInWrap = 90 * kBlocksPerMinute;

struct Msf {
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t frame = 0;
    friend constexpr bool operator==(const Msf&, const Msf&) = default;
};

constexpr Msf LbaToMsf(std::int32_t lba) {
    std::int32_t n = lba + kMsfOffset;
    if (n < 0)
        n += 100 * kBlocksPerMinute; // the lead-in counts down from 99:59:74
    return Msf{std::uint8_t(n / kBlocksPerMinute), std::uint8_t(n / kBlocksPerSecond % 60),
               std::uint8_t(n % kBlocksPerSecond)};
}

constexpr std::int32_t MsfToLba(Msf msf) {
    std::int32_t n = msf.minute * kBlocksPerMinute + msf.second * kBlocksPerSecond + msf.frame;
    if (msf.minute >= 90)
        n -= 100 * kBlocksPerMinute;
    return n - kMsfOffset;
}

// A block count as a duration (no offset): 750 blocks are 00:10:00.
constexpr Msf BlocksToMsf(std::uint32_t blocks) {
    return Msf{std::uint8_t(blocks / kBlocksPerMinute), std::uint8_t(blocks / kBlocksPerSecond % 60),
               std::uint8_t(blocks % kBlocksPerSecond)};
}

// ---------------------------------------------------------------------------------------------
// Speeds. Single speed moves 75 blocks a second: 150 KB/s (1024 bytes) of user data, which is how
// Kelo states speeds to the user and to drivers, or 176.4 kB/s (1000 bytes) of raw sectors, which
// is how the Multimedia Commands state them on the wire; drives count whole steps of 176.

constexpr unsigned kUserKBpsPerSpeed = 150;
constexpr unsigned kRawKBpsPerSpeed = 176;

constexpr unsigned UserKBpsFromSpeed(unsigned factor) {
    return factor * kUserKBpsPerSpeed;
}
constexpr unsigned RawKBpsFromSpeed(unsigned factor) {
    return factor * kRawKBpsPerSpeed;
}
// The nearest whole speed of a figure in either unit.
constexpr unsigned SpeedFromRawKBps(unsigned kBps) {
    return (kBps + kRawKBpsPerSpeed / 2) / kRawKBpsPerSpeed;
}
constexpr unsigned SpeedFromUserKBps(unsigned kBps) {
    return (kBps + kUserKBpsPerSpeed / 2) / kUserKBpsPerSpeed;
}
