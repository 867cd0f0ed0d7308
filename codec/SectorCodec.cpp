// Encoding, checking, mode detection and empty raw sectors.
#include "codec/SectorCodec.h"

#include "codec/CodecTables.h"
#include "codec/SectorEdc.h"
#include "formats/Bytes.h"

#include <cstring>
#include <span>

using namespace kelocodec;

namespace {

constexpr int kUserDataSize = 2048;
constexpr int kSubHeaderSize = 8;
constexpr int kMode1DataOffset = 16;
constexpr int kForm1DataOffset = 24;
constexpr int kBlockForm1EdcOffset = kForm1EdcOffset - 16; // 2056
constexpr int kBlockForm2EdcOffset = kForm2EdcOffset - 16; // 2332
constexpr int kBeforeTrackOneMinutes = 0x60;

// Sync and the 4 header bytes; for a block before track 1 the minute is lowered by 0x60.
void PutSyncAndHeader(std::uint8_t* sector, const std::uint8_t* header, int headerKind) {
    std::uint8_t h[4];
    std::memcpy(h, header, sizeof h);
    if (headerKind == 1)
        h[0] = static_cast<std::uint8_t>(h[0] - kBeforeTrackOneMinutes);
    std::memcpy(sector, kSync.data(), kSyncSize);
    std::memcpy(sector + kHeaderOffset, h, sizeof h);
}

void PutUserData(std::uint8_t* to, const void* userData) {
    if (to != userData)
        std::memmove(to, userData, kUserDataSize);
}

// The EDC of the bytes from `from` up to `to`, stored at `to`; false when it has no room there.
[[nodiscard]] bool PutEdc(std::uint8_t* sector, int from, int to) {
    return PutLE32(std::span(sector, kSectorSize), static_cast<std::size_t>(to),
                   Edc(sector + from, static_cast<std::size_t>(to - from)));
}

// A sector whose EDC failed: Q, then P correct it, and the repair counts only when the EDC
// agrees with the result. A sector that cannot be repaired goes back to what it was.
bool RepairSector(std::uint8_t* sector, int mode2, int edcFrom, int edcAt) {
    std::uint8_t saved[kSectorSize];
    std::memcpy(saved, sector, kSectorSize);
    if (CorrectQParity(sector, mode2, 1) && CorrectPParity(sector, mode2, 1) &&
        EdcMatches(sector + edcFrom, static_cast<std::size_t>(edcAt - edcFrom), sector + edcAt))
        return true;
    std::memcpy(sector, saved, kSectorSize);
    return false;
}

int CheckWithParity(std::uint8_t* sector, int fix, int mode2, int edcFrom, int edcAt) {
    if (!sector)
        return 0;
    if (EdcMatches(sector + edcFrom, static_cast<std::size_t>(edcAt - edcFrom), sector + edcAt))
        return 1;
    if (!fix)
        return 0;
    return RepairSector(sector, mode2, edcFrom, edcAt) ? 1 : 0;
}

// Form 2 carries no parity: a stored EDC of 0 means there is none, and fix makes the EDC agree.
int CheckEdcOnly(std::uint8_t* data, int length, int fix) {
    if (!data)
        return 0;
    const std::span<std::uint8_t> field(data + length, 4);
    std::uint32_t stored = 0;
    if (!ReadLE32(field, 0, stored))
        return 0;
    if (stored == 0)
        return 1;
    const std::uint32_t edc = Edc(data, static_cast<std::size_t>(length));
    if (edc == stored)
        return 1;
    if (!fix)
        return 0;
    return PutLE32(field, 0, edc) ? 1 : 0;
}

} // namespace

int EncodeMode1Sector(const void* userData, const unsigned char* header, unsigned char* sector,
                      int headerKind) {
    if (!userData || !header || !sector)
        return 0;
    std::uint8_t h[4];
    std::memcpy(h, header, sizeof h); // header may lie in the sector's data area
    PutUserData(sector + kMode1DataOffset, userData);
    PutSyncAndHeader(sector, h, headerKind);
    if (!PutEdc(sector, 0, kMode1EdcOffset))
        return 0;
    std::memset(sector + kMode1EdcOffset + 4, 0, 8);
    return ComputeECC(sector, 0);
}

int EncodeMode2Form1Sector(const void* userData, const unsigned char* header,
                           const unsigned char* subHeader, unsigned char* sector, int headerKind) {
    if (!userData || !header || !subHeader || !sector)
        return 0;
    std::uint8_t h[4];
    std::uint8_t sub[kSubHeaderSize];
    std::memcpy(h, header, sizeof h);
    std::memcpy(sub, subHeader, sizeof sub);
    PutUserData(sector + kForm1DataOffset, userData);
    PutSyncAndHeader(sector, h, headerKind);
    std::memcpy(sector + 16, sub, sizeof sub);
    if (!PutEdc(sector, 16, kForm1EdcOffset))
        return 0;
    return ComputeECC(sector, 1);
}

int CheckMode1Sector(unsigned char* sector, int fix) {
    return CheckWithParity(sector, fix, 0, 0, kMode1EdcOffset);
}

int CheckMode2Form1Sector(unsigned char* sector, int fix) {
    return CheckWithParity(sector, fix, 1, 16, kForm1EdcOffset);
}

int CheckMode2Form2Sector(unsigned char* sector, int fix) {
    return sector ? CheckEdcOnly(sector + 16, kForm2EdcOffset - 16, fix) : 0;
}

int CheckMode2Form1Block(unsigned char* block2336, int fix) {
    if (!block2336)
        return 0;
    if (EdcMatches(block2336, kBlockForm1EdcOffset, block2336 + kBlockForm1EdcOffset))
        return 1;
    if (!fix)
        return 0;
    // The parity needs the whole sector; the header counts as zero in Mode 2 anyway.
    std::uint8_t work[kSectorSize] = {};
    std::memcpy(work + 16, block2336, kBlockSize);
    if (!RepairSector(work, 1, 16, kForm1EdcOffset))
        return 0;
    std::memcpy(block2336, work + 16, kBlockSize);
    return 1;
}

int CheckMode2Form2Block(unsigned char* block2336, int fix) {
    return CheckEdcOnly(block2336, kBlockForm2EdcOffset, fix);
}

int DetectSectorMode(const unsigned char* sector) {
    if (!sector)
        return 4;
    const int mode = sector[15] & 0x1F;
    const int subMode = sector[18];
    if (mode != 0 || subMode != 0) {
        if (mode == 1)
            return 0;
        if (mode == 2)
            return (subMode & 0x20) ? 2 : 1;
        return 4;
    }
    for (int i = 0; i < kSyncSize; ++i)
        if (sector[i] != 0)
            return 4;
    for (int i = kForm2EdcOffset; i < kSectorSize; ++i)
        if (sector[i] != 0)
            return 4;
    return 3;
}

int DetectMode2Form(const unsigned char* subHeader) {
    if (!subHeader)
        return 4;
    return (subHeader[2] & 0x20) ? 2 : 1;
}

int BuildRawSector(unsigned char* sector, int trackMode, unsigned long address, int absolute) {
    constexpr int kRawMode1 = 5;                                  // TRM_DATA_RAW_MODE1
    constexpr int kRawMode2 = 6;                                  // TRM_DATA_RAW_MODE2
    constexpr unsigned long kLastAddress = kMsfClockBlocks - 1ul; // 99:59:74
    if (trackMode != kRawMode1 && trackMode != kRawMode2)
        return 1;
    const unsigned long a = absolute ? address : address + kMsfOffset;
    if (!sector || a > kLastAddress)
        return 0;
    std::uint8_t header[4] = {0, 0, 0, static_cast<std::uint8_t>(trackMode == kRawMode1 ? 1 : 2)};
    if (!PutBcdMsf(header, 0, BlocksToMsf(static_cast<std::uint32_t>(a))))
        return 0;
    std::memset(sector, 0, kSectorSize);
    if (trackMode == kRawMode1)
        return EncodeMode1Sector(sector + kMode1DataOffset, header, sector, 0);
    const std::uint8_t subHeader[kSubHeaderSize] = {};
    return EncodeMode2Form1Sector(sector + kForm1DataOffset, header, subHeader, sector, 0);
}
