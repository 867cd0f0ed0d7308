// What the Video-CD compilation's tests share: MPEG-1 system streams of an exact size written
// here (packs of a Video-CD sector, zero stuffing to the size), and Video-CD streams that ffmpeg
// makes.
#pragma once

#include "emulated/CdDisc.h"
#include "testing/TestSupport.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vcdtest {

// An MPEG-1 system stream of exactly bytes bytes (at least 30): video packs of 2324 bytes,
// the last one cut short, zeros to the end.
inline std::string MakeStream(const kelotest::TempDir& dir, const std::string& name, long bytes) {
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(bytes));
    std::uint64_t scr = 0;
    while (static_cast<long>(data.size()) + 30 <= bytes) {
        const long room = std::min<long>(2324, bytes - static_cast<long>(data.size()));
        const std::uint8_t header[12] = {0x00,
                                         0x00,
                                         0x01,
                                         0xBA,
                                         static_cast<std::uint8_t>(0x21 | ((scr >> 29) & 0x0E)),
                                         static_cast<std::uint8_t>(scr >> 22),
                                         static_cast<std::uint8_t>(((scr >> 14) & 0xFE) | 1),
                                         static_cast<std::uint8_t>(scr >> 7),
                                         static_cast<std::uint8_t>(((scr << 1) & 0xFE) | 1),
                                         0x80,
                                         0x1B,
                                         0x91};
        data.insert(data.end(), header, header + 12);
        const long payload = room - 12 - 6;
        const std::uint8_t packet[6] = {0x00,
                                        0x00,
                                        0x01,
                                        0xE0,
                                        static_cast<std::uint8_t>(payload >> 8),
                                        static_cast<std::uint8_t>(payload)};
        data.insert(data.end(), packet, packet + 6);
        data.insert(data.end(), static_cast<std::size_t>(payload), 0x33);
        scr += 3600;
    }
    data.resize(static_cast<std::size_t>(bytes), 0);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(bytes));
    return path;
}

inline std::string WriteBytes(const kelotest::TempDir& dir, const std::string& name,
                              const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A Video-CD stream of ffmpeg ("pal-vcd" or "ntsc-vcd") of seconds seconds of a test picture
// and a tone; "" when ffmpeg failed. streams: "-an" leaves the tone out, "-vn" the picture.
inline std::string MakeVcdStream(const kelotest::TempDir& dir, const std::string& name,
                                 const std::string& target, int seconds, int tone,
                                 const std::string& streams = "") {
    const std::string path = (dir / name).string();
    const int rate = target == "ntsc-vcd" ? 30 : 25;
    const kelotest::ToolResult made =
        kelotest::RunTool("ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc=duration=" +
                          std::to_string(seconds) + ":size=352x240:rate=" + std::to_string(rate) +
                          " -f lavfi -i sine=frequency=" + std::to_string(tone) +
                          ":duration=" + std::to_string(seconds) + " " + streams + " -target " +
                          target + " " + kelotest::Quote(path) + " 2>&1");
    return made.exitCode == 0 ? path : std::string();
}

// An emulated disc's tracks as a BIN/CUE pair in dir (name.bin, name.cue) of raw sectors from
// track 1's index 1 on, for the Video-CD tools; the path of the cue, or empty when a sector of a
// track cannot be read.
inline std::string DiscToBinCue(const aspi::CCdDisc& disc, const kelotest::TempDir& dir,
                                const std::string& name) {
    std::ofstream bin((dir / (name + ".bin")).string(), std::ios::binary);
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
    auto msf = [](long blocks) {
        char text[32];
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", blocks / 4500, blocks / 75 % 60,
                      blocks % 75);
        return std::string(text);
    };
    std::array<unsigned char, 2352> sector{};
    long written = 0;
    for (const aspi::CCdTrack& track : disc.Tracks()) {
        const int first = track.number == 1 ? track.start : track.pregapStart;
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02d MODE2/2352\n", track.number);
        cue += line;
        if (track.start > first)
            cue += "    INDEX 00 " + msf(written) + "\n";
        cue += "    INDEX 01 " + msf(written + track.start - first) + "\n";
        for (int lba = first; lba < track.End(); ++lba, ++written) {
            if (!disc.RawSector(lba, sector))
                return std::string();
            bin.write(reinterpret_cast<const char*>(sector.data()),
                      static_cast<std::streamsize>(sector.size()));
        }
    }
    const std::string path = (dir / (name + ".cue")).string();
    std::ofstream(path) << cue;
    return path;
}

} // namespace vcdtest
