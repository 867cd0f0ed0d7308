// The disc marker in sector 15 of a multisession session's system area: it locates the
// multisession information file (the compilation file written with the session) so that a later
// run that continues the disc finds the compilation again. The ISO generator writes it; the ISO
// document recognises it when it imports a session. Both sides build and check it here, with the
// same seed. Users link KeloCodec (the CD-ROM EDC).
//
// Record, the first 32 bytes of the sector (the rest is zero):
//   0      1   length n of the information file's ISO name
//   1      n   the name (12 bytes for "_MSI%X%X%X%X.KDI"); zero up to offset 12 otherwise
//   13     4   first sector of the file's data, little-endian (absolute)
//   17     4   size of the file in bytes, little-endian
//   21     3   zero
//   24     4   check value, little-endian
//   28     4   32, big-endian (the record length)
// An older form is 29 bytes long: the check value at 21 and the length 29 at 25.
//
// The check value is the CD-ROM EDC (started at 0, no final inversion) of the whole record while
// its check field holds kMarkerSeed.
#pragma once

#include "codec/SectorCodec.h"
#include "formats/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

constexpr int kMarkerSector = 15;
constexpr int kMarkerBytes = 32;
constexpr int kMarkerOldBytes = 29;
constexpr int kMarkerNameOffset = 1;
constexpr int kMarkerNameRoom = 12;
constexpr int kMarkerStartOffset = 13;
constexpr int kMarkerSizeOffset = 17;
constexpr int kMarkerCheckOffset = 24;
constexpr int kMarkerLengthOffset = 28;
constexpr int kMarkerOldCheckOffset = 21;
constexpr int kMarkerOldLengthOffset = 25;
// "KELO": the seed that the check field holds while the check value is computed.
constexpr std::uint32_t kMarkerSeed = 0x4B454C4Fu;

namespace markerdetail {

constexpr std::size_t kSectorBytes = 2048;

// The check value of a record whose check field lies at checkOffset; false when the record is
// longer than a marker or has no room for the field.
[[nodiscard]] inline bool MarkerCheck(std::span<const unsigned char> record, int checkOffset,
                                      std::uint32_t& check) {
    unsigned char copy[kMarkerBytes] = {};
    if (record.size() > sizeof copy)
        return false;
    std::memcpy(copy, record.data(), record.size());
    if (!PutLE32(std::span(copy, record.size()), static_cast<std::size_t>(checkOffset),
                 kMarkerSeed))
        return false;
    unsigned long edc = 0;
    ComputeEDC(copy, static_cast<int>(record.size()), &edc);
    check = static_cast<std::uint32_t>(edc);
    return true;
}

// True when the record of one form holds its length and a check value that agrees.
inline bool IsMarkerForm(std::span<const unsigned char> sector, int length, int lengthOffset,
                         int checkOffset) {
    std::uint32_t stated = 0, stored = 0, check = 0;
    return ReadBE32(sector, static_cast<std::size_t>(lengthOffset), stated) &&
           stated == static_cast<std::uint32_t>(length) &&
           ReadLE32(sector, static_cast<std::size_t>(checkOffset), stored) &&
           MarkerCheck(sector.first(static_cast<std::size_t>(length)), checkOffset, check) &&
           stored == check;
}

} // namespace markerdetail

// Fills the 2048-byte sector with the marker of a file; a name longer than 12 bytes is cut.
// False when a field could not be written.
[[nodiscard]] inline bool BuildMultiSessionMarker(unsigned char* sector, const char* name,
                                                  int nameLength, std::uint32_t startSector,
                                                  std::uint32_t sizeBytes) {
    const std::span<unsigned char> bytes(sector, markerdetail::kSectorBytes);
    std::memset(sector, 0, bytes.size());
    if (!name || nameLength < 0)
        nameLength = 0;
    if (nameLength > kMarkerNameRoom)
        nameLength = kMarkerNameRoom;
    sector[0] = static_cast<unsigned char>(nameLength);
    if (nameLength > 0)
        std::memcpy(sector + kMarkerNameOffset, name, static_cast<size_t>(nameLength));
    std::uint32_t check = 0;
    return PutLE32(bytes, kMarkerStartOffset, startSector) &&
           PutLE32(bytes, kMarkerSizeOffset, sizeBytes) &&
           PutBE32(bytes, kMarkerLengthOffset, kMarkerBytes) &&
           markerdetail::MarkerCheck(bytes.first(kMarkerBytes), kMarkerCheckOffset, check) &&
           PutLE32(bytes, kMarkerCheckOffset, check);
}

// True when the first bytes of a sector hold a valid marker of either form.
inline bool IsMultiSessionMarker(const unsigned char* sector) {
    const std::span<const unsigned char> record(sector, kMarkerBytes);
    return markerdetail::IsMarkerForm(record, kMarkerBytes, kMarkerLengthOffset,
                                      kMarkerCheckOffset) ||
           markerdetail::IsMarkerForm(record, kMarkerOldBytes, kMarkerOldLengthOffset,
                                      kMarkerOldCheckOffset);
}
