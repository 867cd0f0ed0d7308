// The two information files of a Video-CD's VCD folder, one 2048-byte sector each, as the
// Video-CD 2.0 standard lays them out: INFO.VCD (the disc and its album, constant) and
// ENTRIES.VCD (the entry points of the MPEG tracks, filled once their places are known). Both are
// memory files that the generator reads through the items of the Video-CD file tree.
//
// INFO.VCD                                  ENTRIES.VCD
//   0  8  "VIDEO_CD"                          0  8  "ENTRYVCD"
//   8  1  2 (version)  9  1  0 (profile)      8  1  2 (version)  9  1  0
//  10 16  album "KELO_VIDEOCD    "           10  2  BE number of entries
//  26  2  BE volumes in the album: 1         12  4  per entry: track byte, MSF (BCD) of its start;
//  28  2  BE this volume: 1                          500 entries, unused ones zero
//  30 13  PAL flags of the MPEG tracks     2012 36  0
//         (bit 0 of byte 30 the first)
//  43  1  status flags: 0
//  44  4  BE size of the play sequence descriptor: 0
//  48  3  MSF (BCD) of the first segment play item: 00 00 00
//  51  1  offset multiplier: 8
//  52  2  BE highest list id: 0      54  2  BE highest segment number: 0
//  56 1992  0
#pragma once

#include "base/MemPFile.h"

#include <array>
#include <cstdint>

constexpr int kVcdSectorBytes = 2048;
constexpr int kVcdMaxEntries = 500;
// The name the entries file answers to GetName.
inline constexpr char kEntriesFileName[] = "\\?ENTRYFILE??";

// Offsets of INFO.VCD.
constexpr int kInfoVersion = 8;
constexpr int kInfoAlbum = 10;
constexpr int kInfoVolumeCount = 26;
constexpr int kInfoVolumeNumber = 28;
constexpr int kInfoPalFlags = 30;
constexpr int kInfoPalFlagBytes = 13;
constexpr int kInfoFirstSegment = 48;
constexpr int kInfoOffsetMultiplier = 51;
// Offsets of ENTRIES.VCD.
constexpr int kEntriesVersion = 8;
constexpr int kEntriesCount = 10;
constexpr int kEntriesTable = 12;

// One bit an MPEG track, the first track's the low bit of the first byte: its picture is PAL.
using VcdPalFlags = std::array<std::uint8_t, kInfoPalFlagBytes>;

// Sets the PAL bit of the MPEG track of that index (from 0); false beyond the 98 tracks a disc
// can hold.
[[nodiscard]] bool SetPalFlag(VcdPalFlags& flags, int track);

class CVCDInfoFile : public MemPFile {
public:
    // Builds the sector with the tracks' PAL flags and copies it into the file.
    explicit CVCDInfoFile(const VcdPalFlags& palFlags = {});
    CVCDInfoFile* Self() { return this; }
};

class CVCDEntriesFile : public MemPFile {
public:
    // The header, one entry counted and an empty table, copied into the file.
    CVCDEntriesFile();

    // The name the Video-CD ISO part knows it by.
    char* GetName(char* buf) override;
    CVCDEntriesFile* Self() { return this; }

    // The sector image that the table is built in; Commit copies it into the file.
    // count: at most kVcdMaxEntries.
    [[nodiscard]] bool SetEntryCount(int count);
    // Entry index (from 0): the track byte and the start as an absolute sector address counted
    // with the 150 sectors before track 1 (MSF = the address in minutes, seconds, frames).
    [[nodiscard]] bool SetEntry(int index, int trackByte, long discBlock);
    int Commit() { return SetData(m_image.data(), kVcdSectorBytes); }
    const std::array<std::uint8_t, kVcdSectorBytes>& Image() const { return m_image; }

private:
    std::array<std::uint8_t, kVcdSectorBytes> m_image{};
};
