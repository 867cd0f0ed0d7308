// Disc image files (.kdg): the byte layouts that every writer (the image recorder, the save-track
// tool, the disc copy engine) and the image compilation's reader share.
//
// A file has three areas, one after the other:
//
//   [data area]   from byte 0: the recorded blocks back to back, exactly as a recorder would
//                 have received them, without any headers;
//   [chunk list]  from the first-chunk offset (= the size of the data area): chunks without
//                 gaps, each an 8-byte header and its data, ended by "END!" of length 0;
//   [tail]        the last 8 bytes: "KELO" and the first-chunk offset.
//
// Every multi-byte number of the chunk list and the tail is big-endian, with one exception: the
// track index that opens an "HFSI" chunk is little-endian.
//
// Nothing here casts a structure over file bytes. The structures below only pin the layouts;
// numbers are read and written through the byte toolkit (formats/Bytes.h), and identifiers and
// records through the calls below; all of them answer false instead of touching anything outside
// the span they are given.
#pragma once

#include "formats/Bytes.h"
#include "kelocdr/TrackRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

// A chunk identifier or the magic: four ASCII characters, no terminator on disc.
struct KdgFourCC {
    char text[4];
    constexpr bool operator==(const KdgFourCC&) const = default;
};

inline constexpr KdgFourCC kKdgMagic{{'K', 'E', 'L', 'O'}};
inline constexpr KdgFourCC kKdgChunkTrackInfo{{'T', 'I', 'N', 'F'}};  // 12 bytes per track
inline constexpr KdgFourCC kKdgChunkHfsInfo{{'H', 'F', 'S', 'I'}};    // LE32 index + leading bytes
inline constexpr KdgFourCC kKdgChunkRelocation{{'R', 'E', 'L', 'O'}}; // BE32 0
inline constexpr KdgFourCC kKdgChunkTocType{{'T', 'O', 'C', 'T'}};    // BE16 TOC type
inline constexpr KdgFourCC kKdgChunkCueSheet{{'C', 'U', 'E', 'S'}};   // 8 bytes per cue entry
inline constexpr KdgFourCC kKdgChunkDaoInfo{{'D', 'A', 'O', 'I'}};    // DAOINFO, 22 + 30 per track
inline constexpr KdgFourCC kKdgChunkEnd{{'E', 'N', 'D', '!'}};        // length 0, ends the list

// clang-format off
// Chunk header, at the first-chunk offset and right after the data of every chunk.
struct KdgChunkHeader {
    char         id[4];          // 0: chunk identifier
    std::uint8_t length[4];      // 4: BE, bytes of data after the header
};

// The last eight bytes of the file.
struct KdgTail {
    char         magic[4];       // -8: "KELO"
    std::uint8_t firstChunk[4];  // -4: BE, offset of the first chunk = size of the data area
};

// One track record of "TINF", in track order.
struct KdgTrackRecord {
    std::uint8_t start[4];       //  0: BE, file offset of the track's first byte
    std::uint8_t length[4];      //  4: BE, length of the track in bytes
    std::uint8_t flags[2];       //  8: BE, track flags; every writer writes 0
    std::uint8_t mode[2];        // 10: BE, track mode (14 = not given)
};

// The opening of an "HFSI" chunk; the bytes that belong in front of the track follow.
struct KdgHfsInfoHeader {
    std::uint8_t trackIndex[4];  //  0: LE (!), 0 = the first record of "TINF"
};
// clang-format on

static_assert(sizeof(KdgChunkHeader) == 8);
static_assert(offsetof(KdgChunkHeader, length) == 4);
static_assert(sizeof(KdgTail) == 8);
static_assert(offsetof(KdgTail, firstChunk) == 4);
static_assert(sizeof(KdgTrackRecord) == 12);
static_assert(offsetof(KdgTrackRecord, length) == 4);
static_assert(offsetof(KdgTrackRecord, flags) == 8);
static_assert(offsetof(KdgTrackRecord, mode) == 10);
static_assert(sizeof(KdgHfsInfoHeader) == 4);

constexpr std::size_t kKdgChunkHeaderBytes = sizeof(KdgChunkHeader);
constexpr std::size_t kKdgTailBytes = sizeof(KdgTail);
constexpr std::size_t kKdgTrackRecordBytes = sizeof(KdgTrackRecord);
constexpr std::size_t kKdgRelocationBytes = 4;
constexpr std::size_t kKdgTocTypeBytes = 2;
constexpr std::size_t kKdgCueEntryBytes = sizeof(CUESHEET);

// "TOCT" when no session format was given to the recorder.
constexpr std::uint16_t kKdgTocTypeNotSet = 255;

// "DAOI" carries the DAOINFO record as the transfer engine built it. The fields the reader uses,
// as offsets into the chunk data; the record's own layout (TrackRecords.h) must agree.
// clang-format off
constexpr std::size_t kKdgDaoSize        = 0;  // 4 BE: size of the record = the chunk length
constexpr std::size_t kKdgDaoCatalog     = 4;  // 13: catalog number
constexpr std::size_t kKdgDaoTocType     = 18; // 1
constexpr std::size_t kKdgDaoFinalize    = 19; // 1: close the disc
constexpr std::size_t kKdgDaoFirstTrack  = 20; // 1
constexpr std::size_t kKdgDaoLastTrack   = 21; // 1
constexpr std::size_t kKdgDaoHeaderBytes = 22; // then 30 bytes per track
constexpr std::size_t kKdgDaoTrackBytes  = 30;
// Within the i-th track record, at kKdgDaoHeaderBytes + 30 i:
constexpr std::size_t kKdgDaoTrackBlockSize = 12; // 2 BE (the reader does not use it)
constexpr std::size_t kKdgDaoTrackMode      = 14; // 1
constexpr std::size_t kKdgDaoTrackFlags     = 15; // 1
constexpr std::size_t kKdgDaoTrackIndex0    = 18; // 4 BE: file offset of index 0
constexpr std::size_t kKdgDaoTrackIndex1    = 22; // 4 BE: file offset of index 1
constexpr std::size_t kKdgDaoTrackEnd       = 26; // 4 BE: the byte after the track's last block
// clang-format on

static_assert(kKdgDaoCatalog == offsetof(DAOINFO, catalog));
static_assert(kKdgDaoTocType == offsetof(DAOINFO, sessionFormat));
static_assert(kKdgDaoFinalize == offsetof(DAOINFO, finalize));
static_assert(kKdgDaoFirstTrack == offsetof(DAOINFO, firstTrack));
static_assert(kKdgDaoLastTrack == offsetof(DAOINFO, lastTrack));
static_assert(kKdgDaoHeaderBytes == sizeof(DAOINFO));
static_assert(kKdgDaoTrackBytes == sizeof(DAOTRACK));
static_assert(kKdgDaoTrackBlockSize == offsetof(DAOTRACK, blockSize));
static_assert(kKdgDaoTrackMode == offsetof(DAOTRACK, writeMode));
static_assert(kKdgDaoTrackFlags == offsetof(DAOTRACK, flags));
static_assert(kKdgDaoTrackIndex0 == offsetof(DAOTRACK, index0Offset));
static_assert(kKdgDaoTrackIndex1 == offsetof(DAOTRACK, index1Offset));
static_assert(kKdgDaoTrackEnd == offsetof(DAOTRACK, endOffset));

// The length a "DAOI" record must have for its track numbers: 52 + 30 x (last - first), that is
// the header and one record per track. Negative when last is more than one below first.
constexpr long KdgDaoInfoBytes(int firstTrack, int lastTrack) {
    return 52L + 30L * (static_cast<long>(lastTrack) - firstTrack);
}

// ---- Bounds-checked access to bytes -----------------------------------------------------------
//
// Each call answers false, and leaves the value or the bytes alone, when the field does not lie
// wholly inside the span.

using KdgBytes = std::span<const std::uint8_t>;
using KdgMutableBytes = std::span<std::uint8_t>;

constexpr bool KdgFieldFits(std::size_t spanSize, std::size_t offset, std::size_t width) {
    return offset <= spanSize && width <= spanSize - offset;
}

[[nodiscard]] inline bool KdgReadFourCC(KdgBytes bytes, std::size_t offset, KdgFourCC& value) {
    if (!KdgFieldFits(bytes.size(), offset, 4))
        return false;
    std::memcpy(value.text, bytes.data() + offset, 4);
    return true;
}

[[nodiscard]] inline bool KdgPutFourCC(KdgMutableBytes bytes, std::size_t offset,
                                       const KdgFourCC& value) {
    if (!KdgFieldFits(bytes.size(), offset, 4))
        return false;
    std::memcpy(bytes.data() + offset, value.text, 4);
    return true;
}

// ---- Records ----------------------------------------------------------------------------------

// One "TINF" record as numbers.
struct KdgTrackEntry {
    std::uint32_t start = 0;  // file offset of the first byte
    std::uint32_t length = 0; // bytes
    std::uint16_t flags = 0;
    std::uint16_t mode = 14; // TRM_ILLEGAL_MODE: not given
};

[[nodiscard]] inline bool KdgReadTrackRecord(KdgBytes bytes, std::size_t offset,
                                             KdgTrackEntry& entry) {
    if (!KdgFieldFits(bytes.size(), offset, kKdgTrackRecordBytes))
        return false;
    KdgTrackEntry e;
    if (!ReadBE32(bytes, offset + offsetof(KdgTrackRecord, start), e.start) ||
        !ReadBE32(bytes, offset + offsetof(KdgTrackRecord, length), e.length) ||
        !ReadBE16(bytes, offset + offsetof(KdgTrackRecord, flags), e.flags) ||
        !ReadBE16(bytes, offset + offsetof(KdgTrackRecord, mode), e.mode))
        return false;
    entry = e;
    return true;
}

[[nodiscard]] inline bool KdgPutTrackRecord(KdgMutableBytes bytes, std::size_t offset,
                                            const KdgTrackEntry& entry) {
    if (!KdgFieldFits(bytes.size(), offset, kKdgTrackRecordBytes))
        return false;
    return PutBE32(bytes, offset + offsetof(KdgTrackRecord, start), entry.start) &&
           PutBE32(bytes, offset + offsetof(KdgTrackRecord, length), entry.length) &&
           PutBE16(bytes, offset + offsetof(KdgTrackRecord, flags), entry.flags) &&
           PutBE16(bytes, offset + offsetof(KdgTrackRecord, mode), entry.mode);
}

// A chunk header: identifier and data length.
[[nodiscard]] inline bool KdgReadChunkHeader(KdgBytes bytes, std::size_t offset, KdgFourCC& id,
                                             std::uint32_t& length) {
    KdgFourCC readId;
    std::uint32_t readLength = 0;
    if (!KdgReadFourCC(bytes, offset + offsetof(KdgChunkHeader, id), readId) ||
        !ReadBE32(bytes, offset + offsetof(KdgChunkHeader, length), readLength))
        return false;
    id = readId;
    length = readLength;
    return true;
}

// The tail, given the file's last eight bytes: false when they are too few or do not begin with
// the magic (a foreign image).
[[nodiscard]] inline bool KdgReadTail(KdgBytes lastEight, std::uint32_t& firstChunk) {
    KdgFourCC magic;
    if (lastEight.size() != kKdgTailBytes || !KdgReadFourCC(lastEight, 0, magic) ||
        !(magic == kKdgMagic))
        return false;
    return ReadBE32(lastEight, offsetof(KdgTail, firstChunk), firstChunk);
}

// ---- Writing the trailer ----------------------------------------------------------------------

// Collects a writer's chunks and closes them with "END!" and the tail, so that the whole trailer
// goes to the file in one write once the data area is complete. Every writer uses it with its
// own chunk order:
//
//     KdgTrailer trailer;
//     trailer.AddTrackInfo(entries);
//     trailer.AddRelocation();
//     std::vector<std::uint8_t> bytes;
//     if (!trailer.Finish(firstChunk, bytes)) ...
//
// Adding answers false when a chunk cannot be kept (its length does not fit the 32-bit field, or
// no memory); the trailer is then unusable and Finish answers false too. Nothing throws.
class KdgTrailer {
public:
    bool AddChunk(const KdgFourCC& id, KdgBytes data) {
        if (m_failed || data.size() > std::numeric_limits<std::uint32_t>::max())
            return Fail();
        return Append(id, data.data(), data.size());
    }

    // "TINF": one record per entry, in order.
    bool AddTrackInfo(std::span<const KdgTrackEntry> tracks) {
        if (m_failed ||
            tracks.size() > std::numeric_limits<std::uint32_t>::max() / kKdgTrackRecordBytes)
            return Fail();
        std::size_t at = m_bytes.size();
        if (!Append(kKdgChunkTrackInfo, nullptr, tracks.size() * kKdgTrackRecordBytes))
            return false;
        KdgMutableBytes out(m_bytes);
        at += kKdgChunkHeaderBytes;
        for (const KdgTrackEntry& track : tracks) {
            if (!KdgPutTrackRecord(out, at, track))
                return Fail();
            at += kKdgTrackRecordBytes;
        }
        return true;
    }

    // "RELO" with its 32-bit 0.
    bool AddRelocation() {
        const std::uint8_t zero[kKdgRelocationBytes] = {};
        return AddChunk(kKdgChunkRelocation, zero);
    }

    // "TOCT": the session's TOC type as a big-endian 16-bit number.
    bool AddTocType(std::uint16_t tocType) {
        std::uint8_t data[kKdgTocTypeBytes];
        if (!PutBE16(data, 0, tocType))
            return Fail();
        return AddChunk(kKdgChunkTocType, data);
    }

    // Appends "END!" and the tail for a data area of firstChunk bytes and hands over the bytes.
    [[nodiscard]] bool Finish(std::uint32_t firstChunk, std::vector<std::uint8_t>& out) {
        if (m_failed || !Append(kKdgChunkEnd, nullptr, 0))
            return false;
        std::size_t at = m_bytes.size();
        if (!Grow(kKdgTailBytes))
            return false;
        KdgMutableBytes bytes(m_bytes);
        if (!KdgPutFourCC(bytes, at + offsetof(KdgTail, magic), kKdgMagic) ||
            !PutBE32(bytes, at + offsetof(KdgTail, firstChunk), firstChunk))
            return Fail();
        out.swap(m_bytes);
        m_bytes.clear();
        m_failed = true; // finished: a second Finish has nothing to give
        return true;
    }

private:
    bool Fail() {
        m_failed = true;
        return false;
    }

    bool Grow(std::size_t bytes) {
        try {
            m_bytes.resize(m_bytes.size() + bytes);
        } catch (...) {
            return Fail();
        }
        return true;
    }

    // A header for length bytes of data, then the data (zeros when data is null).
    bool Append(const KdgFourCC& id, const std::uint8_t* data, std::size_t length) {
        std::size_t at = m_bytes.size();
        if (!Grow(kKdgChunkHeaderBytes + length))
            return false;
        KdgMutableBytes bytes(m_bytes);
        if (!KdgPutFourCC(bytes, at + offsetof(KdgChunkHeader, id), id) ||
            !PutBE32(bytes, at + offsetof(KdgChunkHeader, length),
                     static_cast<std::uint32_t>(length)))
            return Fail();
        if (data && length)
            std::memcpy(m_bytes.data() + at + kKdgChunkHeaderBytes, data, length);
        return true;
    }

    std::vector<std::uint8_t> m_bytes;
    bool m_failed = false;
};
