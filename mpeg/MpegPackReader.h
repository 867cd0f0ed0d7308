// The reader of MPEG-1 system streams (ISO/IEC 11172-1) that the Video-CD compilation and its
// generator share: it walks a stream pack by pack and says what each pack carries, so that one
// pack becomes the payload of one Mode 2 Form 2 sector.
//
// An MPEG file is outside input. Every field is read through the byte toolkit, every packet
// length is checked against the bytes the reader holds and against the largest pack the caller
// accepts before anything is read for it, and nothing is allocated from a length in the file:
// the reader holds at most one pack (the caller's limit) and one packet header. A stream that is
// not an MPEG-1 system stream (an MPEG-2 program stream, a bare video stream, anything else) is
// refused at its first bytes with a fault that says which it is; one with other bytes in front
// of its first pack is told apart from them.
//
// Stream layout read here:
//   pack      00 00 01 BA, 8 bytes: '0010' SCR[32..30] 1, SCR[29..15] 1, SCR[14..0] 1,
//             1 mux_rate[21..0] 1; then packets up to the next pack or the end code
//   packet    00 00 01 id (id >= 0xBB), BE16 length, length bytes
//   system header 00 00 01 BB, BE16 length, 6 bytes of bounds, then 3 bytes a stream while the
//             first bit is set: the stream id (B9 all video, B8 all audio), two bytes of buffer
//   end code  00 00 01 B9; zero bytes may follow it, and may end a stream without one. It goes
//             with the pack before it when it fits the caller's limit (a Video-CD sector holds
//             the last pack with the end code behind it)
//   stuffing  zero bytes between packs (a Video-CD stream fills each pack's sector with them)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What a stream's fault is; kNone while the walk is good.
enum class MpegFault : int {
    kNone = 0,
    kEmpty,         // no bytes at all
    kNotMpeg,       // the first bytes are no pack start
    kMpeg2,         // an MPEG-2 program stream (its pack header starts with '01')
    kElementary,    // a bare MPEG video stream (it starts with a sequence header)
    kBadPackHeader, // a pack header whose marker bits are wrong
    kBadPacket,     // bytes inside a pack that are no packet start
    kTruncated,     // the data ends inside a pack header or packet
    kPackTooLarge,  // a pack longer than the caller's limit
    kReadFailed,    // the file could not be read
    // Found by the callers that walk a whole stream, not by the reader: packs without a single
    // video or audio packet (headers and padding alone).
    kNoMedia,
    // Other bytes before the first pack: an MPEG-1 pack starts further in (FaultOffset) within
    // the first kInputBytes.
    kLeadingBytes,
};

// The stream ids of ISO/IEC 11172-1 that the reader tells apart.
constexpr std::uint8_t kMpegEndCode = 0xB9;
constexpr std::uint8_t kMpegPackStart = 0xBA;
constexpr std::uint8_t kMpegSystemHeader = 0xBB;
constexpr std::uint8_t kMpegPadding = 0xBE;
constexpr std::uint8_t kMpegSequenceHeader = 0xB3;
constexpr int kMpegPackHeaderBytes = 12;

struct MpegPack {
    std::vector<std::uint8_t> bytes; // the pack from its start code to its last packet
    long long offset = 0;            // where it starts in the stream
    std::uint64_t scr = 0;           // system clock reference, 90 kHz
    std::uint32_t muxRate = 0;       // in units of 50 bytes a second
    int videoPackets = 0;            // packets of streams 0xE0-0xEF
    int audioPackets = 0;            // packets of streams 0xC0-0xDF
    bool systemHeader = false;       // it carries the system header
    // The kinds of stream its system header lists (a Video-CD stream begins with one system
    // header for the video stream and one for the audio stream).
    bool systemHeaderVideo = false;
    bool systemHeaderAudio = false;
    bool endCode = false; // the stream's end code follows the pack in its bytes
};

class CMpegPackReader {
public:
    // Reads up to len bytes into buf and stores how many came; 0 when the read worked (0 bytes
    // at the end of the data), anything else is a failed read. The reader asks for pieces of
    // kInputBytes, ahead of the packs it hands out.
    using ReadFn = std::function<int(void* buf, unsigned len, unsigned* got)>;
    static constexpr unsigned kInputBytes = 64 * 1024;

    // maxPackBytes: the longest pack taken (2324 for a Video-CD sector); at least the pack
    // header and one packet header.
    CMpegPackReader(ReadFn read, std::size_t maxPackBytes);

    // 1 with the next pack, 0 at the end of the stream, -1 at a fault (Fault, FaultOffset). After
    // the end or a fault every call answers the same again.
    int Next(MpegPack& pack);

    MpegFault Fault() const { return m_fault; }
    // The stream offset at which the fault was met.
    long long FaultOffset() const { return m_faultOffset; }
    // Packs read so far.
    int PackCount() const { return m_packs; }
    // The stream offset of the first byte not yet taken; at the end of the stream, its length
    // (with the zeros behind its last pack).
    long long Position() const { return m_consumed + static_cast<long long>(m_pos); }

private:
    // Makes count bytes from m_pos available; false when the data ends sooner (or a read fails,
    // which sets the fault).
    bool Need(std::size_t count);
    int Fail(MpegFault fault, long long offset);
    // Drops the consumed bytes from the buffer.
    void Compact();
    // Up to len bytes of the stream from the piece read ahead, reading the next piece when it is
    // used up: 0, or the failed read's answer once the bytes read before it are handed out.
    int ReadInput(void* buf, unsigned len, unsigned* got);
    // Steps over zero bytes up to the next start code: 1 at a start code, else AtEnd's answer
    // or a fault.
    int SkipStuffing();
    // After the end code or at the end of the data: only zero bytes may follow.
    int AtEnd();
    // The fault of a stream whose first bytes are no pack start: kLeadingBytes at an MPEG-1
    // pack further in, else kNotMpeg.
    int FailOpening(long long start);

    ReadFn m_read;
    // The stream read ahead of the parser, a piece at a time: a read of a pack's few kilobytes
    // would cost a call into the system for every sector of a stream.
    std::vector<std::uint8_t> m_input;
    std::size_t m_inputPos = 0;
    int m_inputFailed = 0;
    std::size_t m_maxPack;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;    // first unconsumed byte of m_buffer
    long long m_consumed = 0; // stream offset of m_buffer[0]
    bool m_eof = false;
    bool m_done = false;
    int m_packs = 0;
    bool m_endTaken = false; // the end code went with the last pack
    MpegFault m_fault = MpegFault::kNone;
    long long m_faultOffset = 0;
};

// A short English text of a fault, to follow the file's name in a message
// ("is an MPEG-2 program stream, not an MPEG-1 system stream").
const char* MpegFaultText(MpegFault fault);

// The pack limit of a Video-CD: the user data of one Mode 2 Form 2 sector.
constexpr std::size_t kVcdPackBytes = 2324;
