// The MPEG pack reader: streams built here pack by pack (good ones read through a double that
// splits reads at awkward seams, broken ones each with the fault they must give), and files that
// ffmpeg makes for Video-CDs.
#include "mpeg/MpegPackReader.h"
#include "mpeg/MpegVideoFormat.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A pack header with a system clock reference and a mux rate, in the MPEG-1 layout.
Bytes PackHeader(std::uint64_t scr, std::uint32_t mux = 3528) {
    return {0x00,
            0x00,
            0x01,
            0xBA,
            static_cast<std::uint8_t>(0x21 | ((scr >> 29) & 0x0E)),
            static_cast<std::uint8_t>(scr >> 22),
            static_cast<std::uint8_t>(((scr >> 14) & 0xFE) | 1),
            static_cast<std::uint8_t>(scr >> 7),
            static_cast<std::uint8_t>(((scr << 1) & 0xFE) | 1),
            static_cast<std::uint8_t>(0x80 | ((mux >> 15) & 0x7F)),
            static_cast<std::uint8_t>(mux >> 7),
            static_cast<std::uint8_t>(((mux << 1) & 0xFE) | 1)};
}

Bytes Packet(std::uint8_t id, std::size_t payload) {
    Bytes p = {0x00,
               0x00,
               0x01,
               id,
               static_cast<std::uint8_t>(payload >> 8),
               static_cast<std::uint8_t>(payload)};
    p.insert(p.end(), payload, 0x5A);
    return p;
}

Bytes& operator+=(Bytes& a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEndCode = {0x00, 0x00, 0x01, 0xB9};

// Three packs as a Video-CD has them (system header, video, audio, padding to 2324 bytes).
Bytes VcdLikeStream() {
    Bytes s = PackHeader(0);
    s += Packet(0xBB, 12);
    s += Packet(0xBE, 2324 - s.size() - 6);
    Bytes video = PackHeader(3600);
    video += Packet(0xE0, 2324 - 12 - 6);
    Bytes audio = PackHeader(7200);
    audio += Packet(0xC0, 2000);
    audio += Packet(0xBE, 2324 - audio.size() - 6);
    s += video;
    s += audio;
    s += kEndCode;
    return s;
}

struct Walk {
    std::vector<MpegPack> packs;
    int result = 0;
    MpegFault fault = MpegFault::kNone;
    long long faultOffset = 0;
};

// Reads a stream through a double that hands out at most step bytes a call.
Walk WalkStream(const Bytes& stream, unsigned step, std::size_t limit = kVcdPackBytes) {
    std::size_t position = 0;
    CMpegPackReader reader(
        [&](void* buf, unsigned len, unsigned* got) {
            const std::size_t n = std::min<std::size_t>({len, step, stream.size() - position});
            if (n > 0)
                std::memcpy(buf, stream.data() + position, n);
            position += n;
            *got = static_cast<unsigned>(n);
            return 0;
        },
        limit);
    Walk walk;
    MpegPack pack;
    while ((walk.result = reader.Next(pack)) == 1)
        walk.packs.push_back(pack);
    walk.fault = reader.Fault();
    walk.faultOffset = reader.FaultOffset();
    return walk;
}

TEST(MpegPackReader, ReadsEveryPackWhereverTheReadsSplitIt) {
    const Bytes stream = VcdLikeStream();
    for (unsigned step : {1u, 3u, 7u, 2323u, 2324u, 2325u, 100000u}) {
        SCOPED_TRACE(step);
        Walk walk = WalkStream(stream, step);
        ASSERT_EQ(walk.result, 0);
        ASSERT_EQ(walk.packs.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(walk.packs[i].bytes.size(), 2324u);
            EXPECT_EQ(walk.packs[i].offset, 2324 * i);
            EXPECT_TRUE(std::equal(walk.packs[i].bytes.begin(), walk.packs[i].bytes.end(),
                                   stream.begin() + 2324 * i));
        }
        EXPECT_TRUE(walk.packs[0].systemHeader);
        EXPECT_EQ(walk.packs[0].videoPackets + walk.packs[0].audioPackets, 0);
        EXPECT_EQ(walk.packs[1].videoPackets, 1);
        EXPECT_EQ(walk.packs[1].scr, 3600u);
        EXPECT_EQ(walk.packs[1].muxRate, 3528u);
        EXPECT_EQ(walk.packs[2].audioPackets, 1);
        EXPECT_EQ(walk.packs[2].scr, 7200u);
    }
}

TEST(MpegPackReader, ClockReferenceUsesAllItsBits) {
    const std::uint64_t scr = (std::uint64_t{1} << 33) - 1;
    Bytes s = PackHeader(scr, (1u << 22) - 1);
    s += Packet(0xE0, 10);
    Walk walk = WalkStream(s, 5);
    ASSERT_EQ(walk.packs.size(), 1u);
    EXPECT_EQ(walk.packs[0].scr, scr);
    EXPECT_EQ(walk.packs[0].muxRate, (1u << 22) - 1);
    EXPECT_EQ(walk.result, 0); // no end code: the data's end ends the stream
}

TEST(MpegPackReader, ZerosMayPadTheEndButNothingElse) {
    Bytes padded = VcdLikeStream();
    padded.insert(padded.end(), 5000, 0);
    EXPECT_EQ(WalkStream(padded, 64).result, 0);

    Bytes noEndCode = PackHeader(0);
    noEndCode += Packet(0xE0, 100);
    noEndCode.insert(noEndCode.end(), 3, 0);
    EXPECT_EQ(WalkStream(noEndCode, 64).result, 0);

    // Zeros fill a pack's sector behind its last packet, as ffmpeg writes Video-CD streams.
    Bytes stuffed = PackHeader(0);
    stuffed += Packet(0xE0, 100);
    stuffed.resize(2324, 0);
    stuffed += PackHeader(90);
    stuffed += Packet(0xC0, 100);
    Walk two = WalkStream(stuffed, 7);
    ASSERT_EQ(two.result, 0);
    ASSERT_EQ(two.packs.size(), 2u);
    EXPECT_EQ(two.packs[0].bytes.size(), 118u);
    EXPECT_EQ(two.packs[1].offset, 2324);

    Bytes garbage = VcdLikeStream();
    garbage.insert(garbage.end(), {0, 0, 0x42});
    Walk walk = WalkStream(garbage, 64);
    EXPECT_EQ(walk.fault, MpegFault::kBadPacket);
    EXPECT_EQ(walk.faultOffset, static_cast<long long>(garbage.size()) - 1);
}

TEST(MpegPackReader, RefusesWhatIsNoMpeg1SystemStreamAndDamagedStreams) {
    Bytes mpeg2 = PackHeader(0);
    mpeg2[4] = 0x44; // '01': the MPEG-2 pack header
    mpeg2.resize(14, 0xFF);

    Bytes elementary = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, 0x13};

    Bytes badMarker = PackHeader(0);
    badMarker[8] &= 0xFE;
    badMarker += Packet(0xE0, 10);

    Bytes cutHeader = PackHeader(0);
    cutHeader.resize(9);

    Bytes cutPacket = PackHeader(0);
    cutPacket += Packet(0xE0, 100);
    cutPacket.resize(cutPacket.size() - 1);

    Bytes lengthBeyondData = PackHeader(0);
    lengthBeyondData += Bytes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x64, 1, 2, 3};

    Bytes packTooLarge = PackHeader(0);
    packTooLarge += Packet(0xE0, 2000);
    packTooLarge += Packet(0xC0, 400); // 12 + 2006 + 406 = 2424 bytes

    Bytes lowStreamId = PackHeader(0);
    lowStreamId += Packet(0xB5, 10); // an extension start code is no packet

    Bytes noStartCode = PackHeader(0);
    noStartCode += Bytes{0x12, 0x34, 0x56, 0x78, 0x00, 0x00};

    Bytes endCodeFirst = kEndCode;

    // A stream behind bytes of something else, an MPEG-2 one behind them, a pack start without
    // the MPEG-1 marker bits.
    Bytes junkFirst = {'J', 'U', 'N', 'K', 0x00, 0x00, 0x01};
    junkFirst += PackHeader(0);
    junkFirst += Packet(0xE0, 10);
    Bytes junkBeforeMpeg2 = {'J', 'U', 'N', 'K'};
    junkBeforeMpeg2 += mpeg2;
    Bytes junkBeforeStartCode = {'J', 'U', 'N', 'K', 0x00, 0x00, 0x01, 0xBA};

    const struct {
        const char* name;
        Bytes stream;
        MpegFault fault;
    } cases[] = {
        {"empty", {}, MpegFault::kEmpty},
        {"text", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, MpegFault::kNotMpeg},
        {"three bytes", Bytes{0, 0, 1}, MpegFault::kNotMpeg},
        {"MPEG-2 program stream", mpeg2, MpegFault::kMpeg2},
        {"video elementary stream", elementary, MpegFault::kElementary},
        {"end code before any pack", endCodeFirst, MpegFault::kNotMpeg},
        {"bytes before the first pack", junkFirst, MpegFault::kLeadingBytes},
        {"bytes before an MPEG-2 pack", junkBeforeMpeg2, MpegFault::kNotMpeg},
        {"bytes before a pack start code alone", junkBeforeStartCode, MpegFault::kNotMpeg},
        {"pack header marker bit", badMarker, MpegFault::kBadPackHeader},
        {"pack header cut", cutHeader, MpegFault::kTruncated},
        {"packet cut", cutPacket, MpegFault::kTruncated},
        {"packet length beyond the data", lengthBeyondData, MpegFault::kTruncated},
        {"pack beyond a sector", packTooLarge, MpegFault::kPackTooLarge},
        {"stream id below the system header", lowStreamId, MpegFault::kBadPacket},
        {"bytes that start no packet", noStartCode, MpegFault::kBadPacket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned step : {1u, 4096u}) {
            Walk walk = WalkStream(c.stream, step);
            EXPECT_EQ(walk.result, -1);
            EXPECT_EQ(walk.fault, c.fault);
            EXPECT_TRUE(walk.packs.empty());
        }
        EXPECT_STRNE(MpegFaultText(c.fault), MpegFaultText(MpegFault::kNone));
    }
    // The offset says where the first pack starts.
    EXPECT_EQ(WalkStream(junkFirst, 3).faultOffset, 7);
}

TEST(MpegPackReader, APacketLengthIsCheckedAgainstTheLimitBeforeItIsRead) {
    // A length of 65535 in a stream of a few bytes: refused from the limit, with nothing read
    // for it (the reader reads its pieces of a fixed size, whatever a packet claims).
    Bytes s = PackHeader(0);
    s += Bytes{0x00, 0x00, 0x01, 0xE0, 0xFF, 0xFF};
    int reads = 0;
    std::size_t position = 0;
    CMpegPackReader reader(
        [&](void* buf, unsigned len, unsigned* got) {
            ++reads;
            const std::size_t n = std::min<std::size_t>(len, s.size() - position);
            std::memcpy(buf, s.data() + position, n);
            position += n;
            *got = static_cast<unsigned>(n);
            EXPECT_LE(len, CMpegPackReader::kInputBytes);
            return 0;
        },
        kVcdPackBytes);
    MpegPack pack;
    EXPECT_EQ(reader.Next(pack), -1);
    EXPECT_EQ(reader.Fault(), MpegFault::kPackTooLarge);
}

TEST(MpegPackReader, AFailedReadIsAFaultNotTheEnd) {
    Bytes s = VcdLikeStream();
    std::size_t position = 0;
    CMpegPackReader reader(
        [&](void* buf, unsigned len, unsigned* got) {
            if (position >= 3000)
                return -1;
            const std::size_t n = std::min<std::size_t>(len, 1000);
            std::memcpy(buf, s.data() + position, n);
            position += n;
            *got = static_cast<unsigned>(n);
            return 0;
        },
        kVcdPackBytes);
    MpegPack pack;
    EXPECT_EQ(reader.Next(pack), 1);
    EXPECT_EQ(reader.Next(pack), -1);
    EXPECT_EQ(reader.Fault(), MpegFault::kReadFailed);
    EXPECT_EQ(reader.Next(pack), -1);
}

// Video-CD streams of ffmpeg: one pack a sector, every pack read, the bytes all accounted for.
TEST(MpegPackReader, ReadsTheVideoCdStreamsOfFfmpeg) {
    kelotest::TempDir dir;
    for (const char* target : {"pal-vcd", "ntsc-vcd"}) {
        SCOPED_TRACE(target);
        const std::string path = (dir / (std::string(target) + ".mpg")).string();
        const std::string command = "ffmpeg -loglevel error -nostdin -y -f lavfi -i "
                                    "testsrc=duration=1:size=320x240:rate=25 "
                                    "-f lavfi -i sine=frequency=440:duration=1 -target " +
                                    std::string(target) + " '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Bytes file = kelotest::ReadFileBytes(path);
        ASSERT_EQ(file.size() % kVcdPackBytes, 0u);
        Walk walk = WalkStream(file, 4096);
        ASSERT_EQ(walk.result, 0) << MpegFaultText(walk.fault) << " at " << walk.faultOffset;
        EXPECT_EQ(walk.packs.size(), file.size() / kVcdPackBytes);
        int video = 0;
        int audio = 0;
        Bytes sectors;
        for (const MpegPack& pack : walk.packs) {
            video += pack.videoPackets;
            audio += pack.audioPackets;
            sectors.insert(sectors.end(), pack.bytes.begin(), pack.bytes.end());
            sectors.resize(sectors.size() + kVcdPackBytes - pack.bytes.size(), 0);
        }
        EXPECT_GT(video, 0);
        EXPECT_GT(audio, 0);
        // The packs laid into sectors are the file again.
        EXPECT_TRUE(sectors == file);
        // The stream carries a system header for its video stream, then one for its audio
        // stream, each in a pack of its own.
        std::vector<const MpegPack*> headers;
        for (const MpegPack& pack : walk.packs)
            if (pack.systemHeader)
                headers.push_back(&pack);
        ASSERT_EQ(headers.size(), 2u);
        EXPECT_TRUE(headers[0]->systemHeaderVideo && !headers[0]->systemHeaderAudio);
        EXPECT_TRUE(headers[1]->systemHeaderAudio && !headers[1]->systemHeaderVideo);

        MpegVideoFormat format;
        std::size_t position = 0;
        ASSERT_TRUE(ReadMpegVideoFormat(
            [&](void* buf, unsigned len, unsigned* got) {
                const std::size_t n = std::min<std::size_t>(len, file.size() - position);
                std::memcpy(buf, file.data() + position, n);
                position += n;
                *got = static_cast<unsigned>(n);
                return 0;
            },
            format));
        const bool pal = std::string(target) == "pal-vcd";
        EXPECT_EQ(format.width, 352);
        EXPECT_EQ(format.height, pal ? 288 : 240);
        EXPECT_EQ(format.frameRateCode, pal ? 3 : 4);
        EXPECT_EQ(IsPalVideoCdPicture(format), pal);
    }
}

// The end code goes with the pack before it when both fit the limit; after it only zeros may
// follow, and a stream without a sequence header has no picture.
TEST(MpegPackReader, TheEndCodeGoesWithTheLastPackThatHasRoomForIt) {
    Bytes stream = PackHeader(0);
    stream += Packet(0xE0, 100);
    const std::size_t packBytes = stream.size();
    stream += kEndCode;
    stream.resize(stream.size() + 50, 0);
    Walk walk = WalkStream(stream, 7);
    ASSERT_EQ(walk.result, 0) << MpegFaultText(walk.fault);
    ASSERT_EQ(walk.packs.size(), 1u);
    EXPECT_TRUE(walk.packs[0].endCode);
    EXPECT_EQ(walk.packs[0].bytes.size(), packBytes + 4);

    Bytes more = stream;
    more.resize(packBytes + 4);
    more += PackHeader(3600);
    more += Packet(0xE0, 10);
    walk = WalkStream(more, 64);
    EXPECT_EQ(walk.result, -1);
    EXPECT_EQ(walk.fault, MpegFault::kBadPacket);
    // The first byte behind the end code that is not zero: the 01 of the next pack's start.
    EXPECT_EQ(walk.faultOffset, static_cast<long long>(packBytes + 4 + 2));

    // A pack as long as the limit leaves the end code to itself.
    walk = WalkStream(VcdLikeStream(), 64);
    ASSERT_EQ(walk.result, 0);
    ASSERT_EQ(walk.packs.size(), 3u);
    EXPECT_FALSE(walk.packs.back().endCode);
    EXPECT_EQ(walk.packs.back().bytes.size(), kVcdPackBytes);

    MpegVideoFormat format;
    std::size_t position = 0;
    EXPECT_FALSE(ReadMpegVideoFormat(
        [&](void* buf, unsigned len, unsigned* got) {
            const std::size_t n = std::min<std::size_t>(len, stream.size() - position);
            std::memcpy(buf, stream.data() + position, n);
            position += n;
            *got = static_cast<unsigned>(n);
            return 0;
        },
        format));
}

} // namespace
