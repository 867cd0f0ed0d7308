// A reader of disc image files written for the tests from the file format's tables alone: it
// shares no layout with the writers (not even the format header), so a layout mistake made in
// both places cannot hide itself. Numbers come through the byte toolkit, which has tests of its
// own.
//
//   file   = data area | chunks | "KELO" BE32(first-chunk offset)
//   chunk  = 4 ASCII id | BE32 length | length bytes; the list ends with "END!" of length 0
//   "TINF" = 12 bytes per track: BE32 start, BE32 length, BE16 flags, BE16 mode
//   "DAOI" = BE32 size, 13 catalog, 0, toc type, finalize, first, last, then 30 bytes per track
//            (BE16 block size at 12, mode 14, flags 15, BE32 index 0 at 18, index 1 at 22, end 26)
#pragma once

#include "formats/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kdgtest {

struct Chunk {
    std::string id;
    std::size_t offset = 0; // of the header in the file
    std::vector<std::uint8_t> data;
};

struct TrackRecord {
    std::uint32_t start, length;
    std::uint16_t flags, mode;
};

struct DaoTrack {
    std::uint16_t blockSize;
    std::uint8_t mode, flags;
    std::uint32_t index0, index1, end;
};

struct DaoRecord {
    std::uint32_t size = 0;
    std::string catalog;
    std::uint8_t tocType = 0, finalize = 0, firstTrack = 0, lastTrack = 0;
    std::vector<DaoTrack> tracks;
};

struct Image {
    bool hasTail = false;
    std::uint32_t firstChunk = 0;
    std::vector<Chunk> chunks;
    bool ended = false;      // "END!" was found
    bool endsAtTail = false; // nothing between "END!" and the tail
    std::string error;       // empty when the chunk list parsed

    const Chunk* Find(const std::string& id) const {
        for (const Chunk& chunk : chunks)
            if (chunk.id == id)
                return &chunk;
        return nullptr;
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const Chunk& chunk : chunks)
            ids.push_back(chunk.id);
        return ids;
    }
};

inline Image Parse(const std::vector<std::uint8_t>& file) {
    Image image;
    if (file.size() < 8) {
        image.error = "shorter than the tail";
        return image;
    }
    const std::size_t tail = file.size() - 8;
    if (std::string(file.begin() + tail, file.begin() + tail + 4) != "KELO") {
        image.error = "no tail";
        return image;
    }
    image.hasTail = true;
    if (!ReadBE32(file, tail + 4, image.firstChunk)) {
        image.error = "no first-chunk offset";
        return image;
    }
    std::size_t at = image.firstChunk;
    while (true) {
        if (at > tail || tail - at < 8) {
            image.error = "chunk header runs into the tail at " + std::to_string(at);
            return image;
        }
        Chunk chunk;
        chunk.id.assign(file.begin() + at, file.begin() + at + 4);
        chunk.offset = at;
        std::uint32_t length = 0;
        if (!ReadBE32(file, at + 4, length) || length > tail - at - 8) {
            image.error = "chunk " + chunk.id + " runs into the tail";
            return image;
        }
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 8 + length;
        image.chunks.push_back(chunk);
        if (image.chunks.back().id == "END!") {
            image.ended = true;
            image.endsAtTail = at == tail;
            return image;
        }
    }
}

inline std::vector<TrackRecord> Tracks(const Chunk& tinf) {
    std::vector<TrackRecord> tracks;
    for (std::size_t i = 0; i + 12 <= tinf.data.size(); i += 12) {
        TrackRecord r{};
        if (!ReadBE32(tinf.data, i, r.start) || !ReadBE32(tinf.data, i + 4, r.length) ||
            !ReadBE16(tinf.data, i + 8, r.flags) || !ReadBE16(tinf.data, i + 10, r.mode))
            break;
        tracks.push_back(r);
    }
    return tracks;
}

inline DaoRecord Dao(const Chunk& daoi) {
    DaoRecord record;
    const std::vector<std::uint8_t>& d = daoi.data;
    if (d.size() < 22 || !ReadBE32(d, 0, record.size))
        return record;
    record.catalog.assign(d.begin() + 4, d.begin() + 17);
    record.tocType = d[18];
    record.finalize = d[19];
    record.firstTrack = d[20];
    record.lastTrack = d[21];
    for (std::size_t at = 22; at + 30 <= d.size(); at += 30) {
        DaoTrack t{};
        t.mode = d[at + 14];
        t.flags = d[at + 15];
        if (!ReadBE16(d, at + 12, t.blockSize) || !ReadBE32(d, at + 18, t.index0) ||
            !ReadBE32(d, at + 22, t.index1) || !ReadBE32(d, at + 26, t.end))
            break;
        record.tracks.push_back(t);
    }
    return record;
}

} // namespace kdgtest
