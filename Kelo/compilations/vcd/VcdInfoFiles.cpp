#include "Kelo/compilations/vcd/VcdInfoFiles.h"

#include "formats/Bytes.h"

#include <cstring>
#include <span>

namespace {

void PutText(std::span<std::uint8_t> image, int offset, const char* text) {
    std::memcpy(image.data() + offset, text, std::strlen(text));
}

// BCD of the value mod 100: tens in the high nibble.
std::uint8_t Bcd(long value) {
    value %= 100;
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

} // namespace

bool SetPalFlag(VcdPalFlags& flags, int track) {
    // 98 MPEG tracks at most behind the ISO track: the last bits of the field stay free.
    constexpr int kMostTracks = 98;
    if (track < 0 || track >= kMostTracks)
        return false;
    flags[static_cast<std::size_t>(track / 8)] |= static_cast<std::uint8_t>(1 << (track % 8));
    return true;
}

CVCDInfoFile::CVCDInfoFile(const VcdPalFlags& palFlags) {
    std::array<std::uint8_t, kVcdSectorBytes> image{};
    PutText(image, 0, "VIDEO_CD");
    image[kInfoVersion] = 2;
    PutText(image, kInfoAlbum, "KELO_VIDEOCD    ");
    (void)PutBE16(image, kInfoVolumeCount, 1);
    (void)PutBE16(image, kInfoVolumeNumber, 1);
    std::memcpy(image.data() + kInfoPalFlags, palFlags.data(), palFlags.size());
    image[kInfoOffsetMultiplier] = 8;
    SetData(image.data(), kVcdSectorBytes);
}

CVCDEntriesFile::CVCDEntriesFile() {
    PutText(m_image, 0, "ENTRYVCD");
    m_image[kEntriesVersion] = 2;
    (void)PutBE16(m_image, kEntriesCount, 1);
    Commit();
}

char* CVCDEntriesFile::GetName(char* buf) {
    if (!buf)
        return nullptr;
    std::strcpy(buf, kEntriesFileName);
    return buf;
}

bool CVCDEntriesFile::SetEntryCount(int count) {
    if (count < 0 || count > kVcdMaxEntries)
        return false;
    return PutBE16(m_image, kEntriesCount, static_cast<std::uint32_t>(count));
}

bool CVCDEntriesFile::SetEntry(int index, int trackByte, long discBlock) {
    // The last MSF an entry can name is 99:59:74.
    if (index < 0 || index >= kVcdMaxEntries || discBlock < 0 || discBlock >= 100L * 60 * 75)
        return false;
    const std::size_t at = kEntriesTable + 4 * static_cast<std::size_t>(index);
    const std::uint8_t entry[4] = {static_cast<std::uint8_t>(trackByte), Bcd(discBlock / 75 / 60),
                                   Bcd((discBlock / 75) % 60), Bcd(discBlock % 75)};
    std::memcpy(m_image.data() + at, entry, 4);
    return true;
}
