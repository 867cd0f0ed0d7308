#include "mpeg/MpegVideoFormat.h"

#include "formats/Bytes.h"

#include <span>
#include <vector>

namespace {

constexpr std::size_t kVideoPacketHeaderBytes = 6;
constexpr int kMaxStuffing = 16;
constexpr std::size_t kSequenceHeaderBytes = 8; // start code, sizes, aspect and rate
constexpr int kPalFrameRateCode = 3;

// The payload of the packet at `at` of a pack (its start code there), or an empty span when its
// header does not parse.
std::span<const std::uint8_t> Payload(std::span<const std::uint8_t> pack, std::size_t at,
                                      std::size_t end) {
    std::size_t p = at + kVideoPacketHeaderBytes;
    for (int i = 0; i < kMaxStuffing && p < end && pack[p] == 0xFF; ++i)
        ++p;
    if (p < end && (pack[p] & 0xC0) == 0x40)
        p += 2;
    if (p >= end)
        return {};
    const std::uint8_t stamps = pack[p];
    if ((stamps & 0xF0) == 0x20)
        p += 5;
    else if ((stamps & 0xF0) == 0x30)
        p += 10;
    else if (stamps == 0x0F)
        p += 1;
    else
        return {};
    return p <= end ? pack.subspan(p, end - p) : std::span<const std::uint8_t>();
}

// The sequence header in the video bytes gathered so far.
bool FindSequenceHeader(const std::vector<std::uint8_t>& video, MpegVideoFormat& format) {
    const std::span<const std::uint8_t> bytes(video);
    for (std::size_t i = 0; i + kSequenceHeaderBytes <= bytes.size(); ++i) {
        std::uint32_t code = 0;
        if (!ReadBE32(bytes, i, code) || code != 0x000001B3)
            continue;
        format.width = (bytes[i + 4] << 4) | (bytes[i + 5] >> 4);
        format.height = ((bytes[i + 5] & 0x0F) << 8) | bytes[i + 6];
        format.frameRateCode = bytes[i + 7] & 0x0F;
        return true;
    }
    return false;
}

} // namespace

bool ReadMpegVideoFormat(const CMpegPackReader::ReadFn& read, MpegVideoFormat& format,
                         int maxPacks) {
    CMpegPackReader reader(read, kVcdPackBytes * 8);
    std::vector<std::uint8_t> video;
    MpegPack pack;
    for (int n = 0; n < maxPacks && reader.Next(pack) == 1; ++n) {
        if (pack.videoPackets == 0)
            continue;
        const std::span<const std::uint8_t> bytes(pack.bytes);
        std::size_t at = kMpegPackHeaderBytes;
        while (at + kVideoPacketHeaderBytes <= bytes.size()) {
            std::uint16_t length = 0;
            if (!ReadBE16(bytes, at + 4, length))
                break;
            const std::size_t end = at + kVideoPacketHeaderBytes + length;
            if (end > bytes.size())
                break;
            const std::uint8_t id = bytes[at + 3];
            if (id >= 0xE0 && id <= 0xEF) {
                const std::span<const std::uint8_t> payload = Payload(bytes, at, end);
                video.insert(video.end(), payload.begin(), payload.end());
                if (FindSequenceHeader(video, format))
                    return true;
            }
            at = end;
        }
    }
    return false;
}

bool IsPalVideoCdPicture(const MpegVideoFormat& format) {
    return format.width == 352 && format.height == 288 && format.frameRateCode == kPalFrameRateCode;
}
