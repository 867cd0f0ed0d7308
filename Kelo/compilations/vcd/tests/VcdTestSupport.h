// What the Video-CD compilation's tests share: MPEG-1 system streams of an exact size written
// here (packs of a Video-CD sector, zero stuffing to the size), and Video-CD streams that ffmpeg
// makes.
#pragma once

#include "testing/TestSupport.h"

#include <cstdint>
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
// and a tone; "" when ffmpeg failed.
inline std::string MakeVcdStream(const kelotest::TempDir& dir, const std::string& name,
                                 const std::string& target, int seconds, int tone) {
    const std::string path = (dir / name).string();
    const int rate = target == "ntsc-vcd" ? 30 : 25;
    const kelotest::ToolResult made =
        kelotest::RunTool("ffmpeg -loglevel error -nostdin -y -f lavfi -i testsrc=duration=" +
                          std::to_string(seconds) + ":size=352x240:rate=" + std::to_string(rate) +
                          " -f lavfi -i sine=frequency=" + std::to_string(tone) +
                          ":duration=" + std::to_string(seconds) + " -target " + target + " " +
                          kelotest::Quote(path) + " 2>&1");
    return made.exitCode == 0 ? path : std::string();
}

} // namespace vcdtest
