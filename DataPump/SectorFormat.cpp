#include "DataPump/SectorFormat.h"

#include "codec/SectorCodec.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

// clang-format off
constexpr TransferModeRow kModes[kTransferModeCount] = {
    {2048, 0, 4}, //  0 Mode 1
    {2056, 0, 4}, //  1 Mode 2 Form 1 with sub-header
    {2048, 0, 4}, //  2 Mode 2 Form 1 without sub-header
    {2336, 0, 4}, //  3 Mode 2, 2336 bytes
    {0,    0, 4}, //  4 Mode 1 or 2, to be identified
    {2352, 3, 4}, //  5 raw Mode 1
    {2352, 3, 4}, //  6 raw Mode 2
    {2352, 3, 0}, //  7 audio
    {2352, 3, 1}, //  8 audio with pre-emphasis
    {2368, 3, 4}, //  9 raw Mode 1 with sub-channel
    {2368, 3, 4}, // 10 raw Mode 2 with sub-channel
    {2368, 3, 4}, // 11 raw Mode 2 Form 1 with sub-channel
    {2368, 3, 0}, // 12 audio with sub-channel
    {2368, 3, 1}, // 13 audio with pre-emphasis and sub-channel
};
// clang-format on

constexpr BYTE kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

} // namespace

const TransferModeRow* TransferModeOf(int mode) {
    if (mode < 0 || mode >= kTransferModeCount)
        return nullptr;
    return &kModes[mode];
}

int ModeGroupOf(int mode) {
    switch (mode) {
    case 0:
    case 5:
    case 9:
        return 1;
    case 1:
    case 2:
    case 3:
    case 6:
    case 10:
    case 11:
        return 2;
    default:
        return 0;
    }
}

int RawBytesOfMode(int mode) {
    switch (mode) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
        return kRawBlockSize;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return kRawSubQBlockSize;
    case 3:
    case 7:
    case 8:
        return 0;
    default:
        return -1;
    }
}

int ConversionNeeded(int s, int w) {
    switch (s) {
    case 0:
    case 5:
        return ((w == 0 || w == 5) && w != s) || w == 9;
    case 1:
    case 2:
    case 3:
    case 6:
        return ((w == 1 || w == 2 || w == 3 || w == 6) && w != s) || w == 10 || w == 11;
    case 7:
    case 8:
        return w == 12 || w == 13;
    default:
        return 0;
    }
}

void SwapBlock(BYTE* data, std::size_t length, unsigned a, unsigned b) {
    unsigned bits = (a ^ b) & 3;
    if (!data || bits == 0)
        return;
    if (bits & 1) {
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            BYTE t = data[i];
            data[i] = data[i + 1];
            data[i + 1] = t;
        }
    }
    if ((bits & 2) && length >= 4) {
        for (std::size_t i = 0; i + 3 < length; i += 4) {
            BYTE t0 = data[i];
            BYTE t1 = data[i + 1];
            data[i] = data[i + 2];
            data[i + 1] = data[i + 3];
            data[i + 2] = t0;
            data[i + 3] = t1;
        }
    }
}

WORD QSubChannelCrc(const BYTE* q) {
    unsigned crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= static_cast<unsigned>(q[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    }
    return static_cast<WORD>(~crc & 0xFFFF);
}

int BuildMode2Form1Block(const BYTE* data2048, const BYTE* subHeader, BYTE* out2336) {
    if (!data2048 || !subHeader || !out2336)
        return 0;
    BYTE sector[kRawBlockSize];
    const BYTE header[4] = {0, 0, 0, 0};
    if (!EncodeMode2Form1Sector(data2048, header, subHeader, sector, 0))
        return 0;
    std::memcpy(out2336, sector + 16, kMode2BlockSize);
    return 1;
}

bool EncodeMode2Form2InPlace(BYTE* sector, const BYTE* header, int headerKind) {
    std::memcpy(sector, kSync, sizeof kSync);
    std::memcpy(sector + 12, header, 4);
    if (headerKind == kHeaderBeforeTrack1)
        sector[12] = static_cast<BYTE>(sector[12] - 0x60);
    unsigned long edc = 0;
    ComputeEDC(sector + 16, 2332, &edc);
    return PutLE32(std::span(sector, kRawBlockSize), 2348, static_cast<std::uint32_t>(edc));
}

bool RawHeaderOf(long address, BYTE modeByte, BYTE* header4) {
    const long first = -kMsfOffset;
    const std::span<BYTE> header(header4, 4);
    return PutBcdMsf(header, 0, LbaToMsf(static_cast<std::int32_t>(std::max(address, first)))) &&
           PutU8(header, 3, modeByte);
}

void RawMode2FromBlock(const BYTE* block2336, const BYTE* header4, BYTE* out) {
    std::memmove(out + 16, block2336, kMode2BlockSize);
    std::memcpy(out, kSync, sizeof kSync);
    std::memcpy(out + 12, header4, 4);
}
