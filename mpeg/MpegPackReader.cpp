/*
 * Splits an MPEG-1 system stream into packs, holding packet lengths against the pack limit before
 * their bytes are fetched. Next parses m_buffer; Need fills that buffer through ReadInput, which
 * draws on larger pieces fetched from the caller's read function. Compact moves the unread data to
 * index 0 and keeps m_consumed as the stream offset of that index, so a fault's offset is
 * m_consumed plus an index. The first fault stays in m_fault and stops the walk; m_done does the
 * same at a good end.
 */
#include "mpeg/MpegPackReader.h"

#include "formats/Bytes.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::size_t kPacketHeaderBytes = 6; // start code and length
constexpr std::size_t kReadChunk = 4096;

// Tests the prefix 00 00 01 alone; the id in the fourth byte is left to the caller, which must
// have it in the buffer first.
bool IsStartCode(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t prefix = 0;
    return ReadBE24(b, at, prefix) && prefix == 1;
}

// The streams a system header lists, from its packet (start code to its last byte).
void ReadSystemHeaderStreams(std::span<const std::uint8_t> packet, MpegPack& pack) {
    // The stream entries begin at byte 12: 6 of packet header, then 6 of bounds. A packet of 18
    // bytes thus has entries at 12 and 15.
    constexpr std::size_t kFirstStream = kPacketHeaderBytes + 6;
    constexpr std::uint8_t kAllAudio = 0xB8;
    constexpr std::uint8_t kAllVideo = 0xB9;
    for (std::size_t at = kFirstStream; at + 3 <= packet.size(); at += 3) {
        const std::uint8_t id = packet[at];
        if ((id & 0x80) == 0)
            break;
        if (id == kAllVideo || (id >= 0xE0 && id <= 0xEF))
            pack.systemHeaderVideo = true;
        else if (id == kAllAudio || (id >= 0xC0 && id <= 0xDF))
            pack.systemHeaderAudio = true;
    }
}

} // namespace

CMpegPackReader::CMpegPackReader(ReadFn read, std::size_t maxPackBytes)
    : m_read(std::move(read)),
      m_maxPack(std::max(maxPackBytes, std::size_t{kMpegPackHeaderBytes + kPacketHeaderBytes})) {}

// Returns -1 so that a caller can record the fault and leave in one statement. Nothing resets
// m_fault, so later calls of Next repeat the -1.
int CMpegPackReader::Fail(MpegFault fault, long long offset) {
    m_fault = fault;
    m_faultOffset = offset;
    return -1;
}

// Loops because a read may bring less than asked. Growing the buffer can move it, so a span taken
// before a call must be taken again afterwards.
bool CMpegPackReader::Need(std::size_t count) {
    while (m_buffer.size() - m_pos < count) {
        if (m_eof || m_fault != MpegFault::kNone)
            return false;
        const std::size_t held = m_buffer.size();
        // With 1000 bytes held and 6000 needed this asks for 5000; with 5000 needed it asks for
        // 4096, not 4000.
        const std::size_t want = std::max(kReadChunk, count - (held - m_pos));
        m_buffer.resize(held + want);
        unsigned got = 0;
        const int result = ReadInput(m_buffer.data() + held, static_cast<unsigned>(want), &got);
        if (result != 0) {
            m_buffer.resize(held);
            Fail(MpegFault::kReadFailed, m_consumed + static_cast<long long>(held));
            return false;
        }
        got = std::min<unsigned>(got, static_cast<unsigned>(want));
        m_buffer.resize(held + got);
        if (got == 0)
            m_eof = true;
    }
    return true;
}

int CMpegPackReader::ReadInput(void* buf, unsigned len, unsigned* got) {
    *got = 0;
    if (m_inputPos == m_input.size()) {
        if (m_inputFailed != 0)
            return m_inputFailed;
        if (!m_read)
            return -1;
        m_input.resize(kInputBytes);
        unsigned n = 0;
        const int result = m_read(m_input.data(), kInputBytes, &n);
        m_input.resize(std::min<unsigned>(n, kInputBytes));
        m_inputPos = 0;
        // A failing read may still have brought bytes. They are handed out first, and
        // m_inputFailed is returned once m_inputPos reaches their end.
        if (result != 0) {
            m_inputFailed = result;
            if (m_input.empty())
                return result;
        }
    }
    const std::size_t n = std::min<std::size_t>(len, m_input.size() - m_inputPos);
    std::copy_n(m_input.data() + m_inputPos, n, static_cast<std::uint8_t*>(buf));
    m_inputPos += n;
    *got = static_cast<unsigned>(n);
    return 0;
}

int CMpegPackReader::AtEnd() {
    // Zero bytes may pad a stream to its end; anything else behind the end is not ours to take.
    for (;;) {
        if (!Need(1))
            break;
        std::span<const std::uint8_t> rest(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
        auto nonZero =
            std::find_if(rest.begin(), rest.end(), [](std::uint8_t b) { return b != 0; });
        if (nonZero != rest.end())
            return Fail(MpegFault::kBadPacket,
                        m_consumed + static_cast<long long>(m_pos + (nonZero - rest.begin())));
        // All zeros: dropping them here keeps the buffer small however long the padding is, and
        // counting them makes Position end at the stream's length.
        m_consumed += static_cast<long long>(m_buffer.size());
        m_buffer.clear();
        m_pos = 0;
    }
    if (m_fault != MpegFault::kNone)
        return -1;
    m_done = true;
    return 0;
}

int CMpegPackReader::FailOpening(long long start) {
    // A stream with something in front of it (a header of another format, the tail of a cut
    // pack) is told from what is no MPEG at all, within the first piece of the data.
    if (!Need(kInputBytes) && m_fault != MpegFault::kNone)
        return -1;
    const std::span<const std::uint8_t> b(m_buffer);
    // Offset 0 was already refused, so the search starts at 1. It needs 5 bytes because b[at + 4]
    // is tested for the '0010' and the marker bit of an MPEG-1 pack.
    for (std::size_t at = 1; at + 5 <= b.size(); ++at)
        if (IsStartCode(b, at) && b[at + 3] == kMpegPackStart && (b[at + 4] & 0xF1) == 0x21)
            return Fail(MpegFault::kLeadingBytes, start + static_cast<long long>(at));
    return Fail(MpegFault::kNotMpeg, start);
}

// Index 0 becomes the first unread byte. m_consumed grows by what m_pos loses, so Position does
// not change.
void CMpegPackReader::Compact() {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_pos));
    m_consumed += static_cast<long long>(m_pos);
    m_pos = 0;
}

int CMpegPackReader::SkipStuffing() {
    // Zero bytes may fill a pack's sector behind its last packet, and pad the stream at its end.
    for (;;) {
        // Long padding is dropped about every 4096 bytes instead of piling up in the buffer.
        if (m_pos >= kReadChunk)
            Compact();
        if (!Need(3))
            return m_fault != MpegFault::kNone ? -1 : AtEnd();
        std::span<const std::uint8_t> b(m_buffer);
        if (IsStartCode(b, m_pos))
            return 1;
        if (b[m_pos] != 0)
            return Fail(MpegFault::kBadPacket, m_consumed + static_cast<long long>(m_pos));
        // One byte at a time, since a start code itself begins with zeros: in 00 00 00 01 BA the
        // first test fails and the second, one byte on, matches.
        ++m_pos;
    }
}

int CMpegPackReader::Next(MpegPack& pack) {
    if (m_fault != MpegFault::kNone)
        return -1;
    if (m_done)
        return 0;
    if (m_endTaken) {
        Compact();
        return AtEnd();
    }
    // Stuffing is accepted only behind a pack; a stream that opens with padding zeros goes on to
    // FailOpening.
    if (m_packs > 0) {
        const int found = SkipStuffing();
        if (found != 1)
            return found;
    }
    Compact();
    const long long start = m_consumed;

    if (!Need(4)) {
        if (m_fault != MpegFault::kNone)
            return -1;
        if (m_packs == 0)
            return m_buffer.empty() ? Fail(MpegFault::kEmpty, start) : FailOpening(start);
        return AtEnd();
    }
    std::span<const std::uint8_t> b(m_buffer);
    std::uint8_t code = 0;
    if (!IsStartCode(b, 0) || !ReadU8(b, 3, code))
        return m_packs == 0 ? FailOpening(start) : Fail(MpegFault::kBadPacket, start);
    // Reached when the end code did not go with its pack, because stuffing stood between them or
    // the pack limit left no room.
    if (code == kMpegEndCode && m_packs > 0) {
        m_pos = 4;
        return AtEnd();
    }
    if (code != kMpegPackStart) {
        if (m_packs > 0)
            return Fail(MpegFault::kBadPacket, start);
        return code == kMpegSequenceHeader ? Fail(MpegFault::kElementary, start)
                                           : FailOpening(start);
    }

    // The fifth byte alone tells MPEG-2, so it is tested before the full 12 bytes are demanded.
    if (!Need(5))
        return m_fault != MpegFault::kNone ? -1 : Fail(MpegFault::kTruncated, start);
    b = m_buffer;
    if ((b[4] & 0xC0) == 0x40)
        return Fail(MpegFault::kMpeg2, start);
    if (!Need(kMpegPackHeaderBytes))
        return m_fault != MpegFault::kNone ? -1 : Fail(MpegFault::kTruncated, start);
    b = m_buffer;
    // '0010' SCR[32..30] 1 | SCR[29..22] | SCR[21..15] 1 | SCR[14..7] | SCR[6..0] 1 |
    // 1 mux[21..15] | mux[14..7] | mux[6..0] 1
    if ((b[4] & 0xF1) != 0x21 || (b[6] & 1) == 0 || (b[8] & 1) == 0 || (b[9] & 0x80) == 0 ||
        (b[11] & 1) == 0)
        return Fail(MpegFault::kBadPackHeader, start);
    MpegPack result;
    result.offset = start;
    // Marker bits are masked or shifted out and the rest closed up. Bytes 21 00 03 00 01 give
    // (0x03 & 0xFE) << 14 = 32768.
    result.scr = (std::uint64_t{b[4] & 0x0Eu} << 29) | (std::uint64_t{b[5]} << 22) |
                 (std::uint64_t{b[6] & 0xFEu} << 14) | (std::uint64_t{b[7]} << 7) |
                 (std::uint64_t{b[8]} >> 1);
    // Bytes 80 1B 91 give 0 + 3456 + 72 = 3528, or 176400 bytes a second.
    result.muxRate = (std::uint32_t{b[9] & 0x7Fu} << 15) | (std::uint32_t{b[10]} << 7) |
                     (std::uint32_t{b[11]} >> 1);

    // Counts from the pack's start code and indexes m_buffer directly: Compact set m_pos to 0, and
    // it stays there until the pack is complete.
    std::size_t at = kMpegPackHeaderBytes;
    for (;;) {
        // The next start code, or the end of the data, ends a packet.
        if (!Need(at + 4)) {
            if (m_fault != MpegFault::kNone)
                return -1;
            if (m_buffer.size() == at)
                break; // the stream ends behind this pack without an end code
            b = m_buffer;
            // Zero padding behind the last pack.
            if (b[at] == 0)
                break;
            return Fail(MpegFault::kTruncated, start + static_cast<long long>(at));
        }
        b = m_buffer;
        if (!IsStartCode(b, at)) {
            if (b[at] == 0)
                break; // stuffing: the next call skips it
            return Fail(MpegFault::kBadPacket, start + static_cast<long long>(at));
        }
        const std::uint8_t id = b[at + 3];
        // With a limit of 2324, an end code at 2320 still fits; at 2321 the pack ends without it
        // and the next call takes it.
        if (id == kMpegEndCode && at + 4 <= m_maxPack) {
            // The end code behind the last pack goes into its sector.
            at += 4;
            result.endCode = true;
            m_endTaken = true;
            break;
        }
        if (id == kMpegPackStart || id == kMpegEndCode)
            break;
        if (id < kMpegSystemHeader)
            return Fail(MpegFault::kBadPacket, start + static_cast<long long>(at));
        if (at + kPacketHeaderBytes > m_maxPack)
            return Fail(MpegFault::kPackTooLarge, start);
        if (!Need(at + kPacketHeaderBytes))
            return m_fault != MpegFault::kNone
                       ? -1
                       : Fail(MpegFault::kTruncated, start + static_cast<long long>(at));
        b = m_buffer;
        std::uint16_t length = 0;
        if (!ReadBE16(b, at + 4, length))
            return Fail(MpegFault::kTruncated, start + static_cast<long long>(at));
        // The 16-bit length can claim up to 65535 bytes, so end is held against the limit before
        // Need grows the buffer. With a limit of 2324, a packet at 12 may carry 2306 bytes.
        const std::size_t end = at + kPacketHeaderBytes + length;
        if (end > m_maxPack)
            return Fail(MpegFault::kPackTooLarge, start);
        if (!Need(end))
            return m_fault != MpegFault::kNone
                       ? -1
                       : Fail(MpegFault::kTruncated, start + static_cast<long long>(at));
        if (id >= 0xE0 && id <= 0xEF)
            ++result.videoPackets;
        else if (id >= 0xC0 && id <= 0xDF)
            ++result.audioPackets;
        else if (id == kMpegSystemHeader) {
            result.systemHeader = true;
            ReadSystemHeaderStreams(std::span<const std::uint8_t>(m_buffer).subspan(at, end - at),
                                    result);
        }
        at = end;
    }
    // Only a complete pack is handed out; on a fault the caller's pack keeps its old contents. The
    // copied bytes stay in m_buffer, behind m_pos, until the next call compacts it.
    result.bytes.assign(m_buffer.begin(), m_buffer.begin() + static_cast<long>(at));
    m_pos = at;
    ++m_packs;
    pack = std::move(result);
    return 1;
}

const char* MpegFaultText(MpegFault fault) {
    switch (fault) {
    case MpegFault::kNone:
        return "is an MPEG-1 system stream";
    case MpegFault::kEmpty:
        return "is empty";
    case MpegFault::kNotMpeg:
        return "is not an MPEG-1 system stream";
    case MpegFault::kMpeg2:
        return "is an MPEG-2 program stream, not an MPEG-1 system stream";
    case MpegFault::kElementary:
        return "is an MPEG video stream without system layer, not an MPEG-1 system stream";
    case MpegFault::kBadPackHeader:
        return "has a damaged pack header";
    case MpegFault::kBadPacket:
        return "has damaged packets";
    case MpegFault::kTruncated:
        return "ends inside a packet";
    case MpegFault::kPackTooLarge:
        return "has packs larger than a Video-CD sector holds";
    case MpegFault::kReadFailed:
        return "cannot be read";
    case MpegFault::kNoMedia:
        return "holds neither video nor audio";
    case MpegFault::kLeadingBytes:
        return "has other bytes before its first MPEG-1 pack";
    }
    // Reached by a value that is none of the enumerators.
    return "is not an MPEG-1 system stream";
}
