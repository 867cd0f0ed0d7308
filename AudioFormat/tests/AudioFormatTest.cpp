// The audio-file library on files that sox makes: the CD audio read through a decoder equals sox's
// own raw decoding of the same file, whatever the seams of the reads; sources that are not CD
// audio are refused with their format; other files with the reason the program shows.
#include "AudioFormat/AudioFormat.h"
#include "AudioFormat/tests/AudioFileItem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using audiotest::CAudioFileItem;
using Bytes = std::vector<unsigned char>;

namespace {

struct DecoderDeleter {
    void operator()(CAudioTrack* t) const { delete t; }
};
using DecoderPtr = std::unique_ptr<CAudioTrack, DecoderDeleter>;

class AudioFormatTest : public ::testing::Test {
protected:
    // A file made by sox from a generated signal; empty when sox failed.
    std::string Make(const std::string& name, const std::string& options,
                     const std::string& effects = "") {
        const std::string path = (m_dir / name).string();
        const kelotest::ToolResult made =
            kelotest::RunTool("sox -n " + options + " " + kelotest::Quote(path) +
                              " synth 0.61 sine 440 sine 997 " + effects + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return made.exitCode == 0 ? path : std::string();
    }
    // sox's decoding of a file as CD audio bytes.
    Bytes SoxRaw(const std::string& path) {
        const std::string raw = path + ".raw";
        const kelotest::ToolResult made =
            kelotest::RunTool("sox " + kelotest::Quote(path) + " -t raw -e signed -b 16 -L " +
                              kelotest::Quote(raw) + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return kelotest::ReadFileBytes(raw);
    }
    kelotest::TempDir m_dir;
};

// Reads the whole audio through the decoder in reads of the sizes given in turn.
Bytes ReadAll(CAudioTrack* decoder, const std::vector<unsigned>& seams) {
    const auto total = static_cast<std::size_t>(decoder->GetLengthBytes());
    Bytes all(total);
    std::size_t at = 0;
    for (std::size_t k = 0; at < total; ++k) {
        const unsigned n =
            static_cast<unsigned>(std::min<std::size_t>(seams[k % seams.size()], total - at));
        if (decoder->Read(all.data() + at, n) != 0)
            return {};
        at += n;
    }
    return all;
}

struct CodedFile {
    const char* name;
    const char* options;
};

class CodedFileTest : public AudioFormatTest, public ::testing::WithParamInterface<CodedFile> {};

TEST_P(CodedFileTest, ReadsAsSoxDecodesIt) {
    KELO_REQUIRE_TOOL("sox");
    const std::string path = Make(GetParam().name, GetParam().options);
    ASSERT_FALSE(path.empty());
    const Bytes expected = SoxRaw(path);
    ASSERT_FALSE(expected.empty());

    CAudioFileItem item(path);
    DecoderPtr decoder(OpenTrack(&item));
    ASSERT_NE(decoder, nullptr) << GetLastTrackError(nullptr);
    EXPECT_EQ(GetLastTrackError(nullptr), 0);
    EXPECT_EQ(decoder->GetStatus(), kAudioTrackUsable);
    EXPECT_EQ(decoder->GetLengthBytes(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(decoder->GetLengthBlocks(), (expected.size() + 2351) / 2352);

    // Reads that split sample frames and blocks at every kind of seam.
    EXPECT_TRUE(ReadAll(decoder.get(), {2352 * 26}) == expected);
    ASSERT_EQ(decoder->Seek(0), 0);
    EXPECT_TRUE(ReadAll(decoder.get(), {1, 3, 2351, 5, 70001, 2}) == expected);
    // Whole frames go straight into the caller's buffer, but not into one at an odd address.
    ASSERT_EQ(decoder->Seek(0), 0);
    Bytes odd(expected.size() + 1);
    ASSERT_EQ(decoder->Read(odd.data() + 1, static_cast<unsigned>(expected.size())), 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), odd.begin() + 1));

    // A seek into the middle of a frame continues at that byte.
    const std::size_t middle = expected.size() / 2 + 1;
    ASSERT_EQ(decoder->Seek(static_cast<std::int64_t>(middle)), 0);
    Bytes tail(expected.size() - middle);
    ASSERT_EQ(decoder->Read(tail.data(), static_cast<unsigned>(tail.size())), 0);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + long(middle)));

    // Past the end of the audio comes silence, so a padded last block reads whole.
    Bytes after(3000, 0xEE);
    ASSERT_EQ(decoder->Read(after.data(), static_cast<unsigned>(after.size())), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), long(after.size()));
    EXPECT_NE(decoder->Seek(decoder->GetLengthBytes() + 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Sox, CodedFileTest,
                         ::testing::Values(CodedFile{"pcm.wav", "-r 44100 -c 2 -b 16"},
                                           CodedFile{"lossless.flac", "-r 44100 -c 2 -b 16"},
                                           CodedFile{"lossy.ogg", "-r 44100 -c 2"},
                                           CodedFile{"apple.aiff", "-r 44100 -c 2 -b 16"},
                                           CodedFile{"sun.au", "-r 44100 -c 2 -b 16"},
                                           CodedFile{"sony.w64", "-r 44100 -c 2 -b 16"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Files that sox writes through a pipe cannot have their headers filled in afterwards: a WAVE
// file's data chunk says 0x7FFFF000 bytes and an AIFF file's sample chunk 0x7F000008, sox's
// marks of a length it did not know, and a FLAC stream's header says 0 samples, FLAC's. Such
// WAVE and FLAC files (a recording piped into a file, say) were refused as corrupted, as if they
// had been cut short; they read whole, as sox decodes them.
TEST_F(AudioFormatTest, FilesWrittenThroughAPipeReadWhole) {
    KELO_REQUIRE_TOOL("sox");
    struct Case {
        const char* name;
        const char* type;
        std::string mark; // the header says "not known" this many bytes after mark
        std::size_t after;
        Bytes unknown;
    };
    const Case cases[] = {
        {"piped.wav", "wav", "data", 0, {0x00, 0xF0, 0xFF, 0x7F}},
        {"piped.aiff", "aiff", "SSND", 0, {0x7F, 0x00, 0x00, 0x08}},
        {"piped.flac", "flac", "fLaC", 18, {0, 0, 0, 0}},
        {"piped.au", "au", ".snd", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (m_dir / c.name).string();
        const kelotest::ToolResult made =
            kelotest::RunTool(std::string("sox -n -r 44100 -c 2 -b 16 -t ") + c.type +
                              " - synth 1.3 sine 440 2>/dev/null | cat > " + kelotest::Quote(path));
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const Bytes file = kelotest::ReadFileBytes(path);
        const auto mark = std::search(file.begin(), file.end(), c.mark.begin(), c.mark.end());
        ASSERT_GE(file.end() - mark, long(c.mark.size() + c.after + c.unknown.size()));
        const auto at = mark + long(c.mark.size() + c.after);
        ASSERT_EQ(Bytes(at, at + long(c.unknown.size())), c.unknown);
        const Bytes expected = SoxRaw(path);
        ASSERT_EQ(expected.size(), 57330u * 4); // 1.3 s

        CAudioFileItem item(path);
        DecoderPtr decoder(OpenTrack(&item));
        ASSERT_NE(decoder, nullptr) << GetLastTrackError(nullptr);
        EXPECT_EQ(decoder->GetLengthBytes(), static_cast<std::int64_t>(expected.size()));
        EXPECT_TRUE(ReadAll(decoder.get(), {2352 * 8}) == expected);
        // The play panel seeks into a track.
        const std::size_t middle = expected.size() / 2;
        ASSERT_EQ(decoder->Seek(static_cast<std::int64_t>(middle)), 0);
        Bytes tail(expected.size() - middle);
        ASSERT_EQ(decoder->Read(tail.data(), static_cast<unsigned>(tail.size())), 0);
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + long(middle)));
    }
}

TEST_F(AudioFormatTest, SourcesThatAreNotCdAudioAreRefusedWithTheirFormat) {
    KELO_REQUIRE_TOOL("sox");
    struct Case {
        const char* name;
        const char* options;
        WAVEFORMAT format;
    };
    // clang-format off
    const Case cases[] = {
        {"rate48.wav", "-r 48000 -c 2 -b 16", {1, 2, 48000, 192000, 4}},
        {"mono.wav",   "-r 44100 -c 1 -b 16", {1, 1, 44100, 88200, 2}},
        {"eight.wav",  "-r 44100 -c 2 -b 8",  {1, 2, 44100, 88200, 2}},
        {"float.wav",  "-r 44100 -c 2 -e floating-point -b 32", {3, 2, 44100, 352800, 8}},
        {"deep.flac",  "-r 44100 -c 2 -b 24", {1, 2, 44100, 264600, 6}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.options);
        ASSERT_FALSE(path.empty());
        CAudioFileItem item(path);
        EXPECT_EQ(OpenTrack(&item), nullptr);
        WAVEFORMAT format = {};
        EXPECT_EQ(GetLastTrackError(&format), kAudioWrongFormat);
        EXPECT_EQ(format.wFormatTag, c.format.wFormatTag);
        EXPECT_EQ(format.nChannels, c.format.nChannels);
        EXPECT_EQ(format.nSamplesPerSec, c.format.nSamplesPerSec);
        EXPECT_EQ(format.nAvgBytesPerSec, c.format.nAvgBytesPerSec);
        EXPECT_EQ(format.nBlockAlign, c.format.nBlockAlign);
    }
}

TEST_F(AudioFormatTest, OtherFilesAreRefusedWithTheirReason) {
    KELO_REQUIRE_TOOL("sox");
    kelotest::WriteFileText(m_dir / "notes.txt", "These are not samples, only words about them.\n");
    const std::string empty = Make("empty.wav", "-r 44100 -c 2 -b 16", "trim 0 0");
    ASSERT_FALSE(empty.empty());
    // A RIFF file cut off inside its format chunk.
    const std::string good = Make("cut.wav", "-r 44100 -c 2 -b 16");
    Bytes head = kelotest::ReadFileBytes(good);
    head.resize(30);
    kelotest::WriteFileBytes(m_dir / "cut.wav", head.data(), head.size());
    // Files whose header promises more audio than they hold: a WAVE file cut inside its data,
    // an Ogg stream cut before its last page, a FLAC stream cut inside its last frame (it was
    // taken at its header's length, and a write failed when it reached the cut), and an AIFF
    // file cut inside its samples (taken as what was left, a short track without a word).
    Bytes wave = kelotest::ReadFileBytes(Make("whole.wav", "-r 44100 -c 2 -b 16"));
    wave.resize(wave.size() - 1000);
    kelotest::WriteFileBytes(m_dir / "short.wav", wave.data(), wave.size());
    const std::string ogg = Make("whole.ogg", "-r 44100 -c 2");
    ASSERT_FALSE(ogg.empty());
    Bytes vorbis = kelotest::ReadFileBytes(ogg);
    vorbis.resize(vorbis.size() * 2 / 3);
    kelotest::WriteFileBytes(m_dir / "short.ogg", vorbis.data(), vorbis.size());
    // A chunk before the samples whose size, added to its header's 8 bytes, wrapped to 0 in 32
    // bits: the search for the samples read that chunk again for ever, and adding the file hung
    // the program.
    Bytes looping = kelotest::ReadFileBytes(Make("looping.wav", "-r 44100 -c 2 -b 16"));
    ASSERT_EQ(std::string(looping.begin() + 36, looping.begin() + 40), "data");
    const Bytes junk = {'j', 'u', 'n', 'k', 0xF8, 0xFF, 0xFF, 0xFF};
    looping.insert(looping.begin() + 36, junk.begin(), junk.end());
    kelotest::WriteFileBytes(m_dir / "looping.wav", looping.data(), looping.size());
    // Two Ogg streams one after another (files put together, a recorded broadcast): the decoder
    // ends with the first, and the second was left out of the track without a word.
    Bytes chained = kelotest::ReadFileBytes(ogg);
    const Bytes second = kelotest::ReadFileBytes(Make("second.ogg", "-r 44100 -c 2"));
    chained.insert(chained.end(), second.begin(), second.end());
    kelotest::WriteFileBytes(m_dir / "chained.ogg", chained.data(), chained.size());
    Bytes aiff = kelotest::ReadFileBytes(Make("whole.aiff", "-r 44100 -c 2 -b 16"));
    aiff.resize(aiff.size() - 1000);
    kelotest::WriteFileBytes(m_dir / "short.aiff", aiff.data(), aiff.size());
    const std::string flac = Make("whole.flac", "-r 44100 -c 2 -b 16");
    ASSERT_FALSE(flac.empty());
    Bytes lossless = kelotest::ReadFileBytes(flac);
    lossless.resize(lossless.size() - 1);
    kelotest::WriteFileBytes(m_dir / "short.flac", lossless.data(), lossless.size());
    // Sun/NeXT audio and Wave64 files cut inside their samples were taken as what was left, as
    // AIFF files had been.
    for (const char* kind : {"au", "w64"}) {
        Bytes whole =
            kelotest::ReadFileBytes(Make(std::string("whole.") + kind, "-r 44100 -c 2 -b 16"));
        ASSERT_GT(whole.size(), 1000u);
        whole.resize(whole.size() - 1000);
        kelotest::WriteFileBytes(m_dir / (std::string("short.") + kind), whole.data(),
                                 whole.size());
    }

    struct Case {
        std::string name;
        int reason;
    };
    const Case cases[] = {
        {"notes.txt", kAudioNotWave},    {"missing.wav", kAudioCannotOpen},
        {"empty.wav", kAudioNoData},     {"cut.wav", kAudioFormatUnreadable},
        {"short.wav", kAudioCorrupted},  {"short.ogg", kAudioCorrupted},
        {"short.flac", kAudioCorrupted}, {"looping.wav", kAudioFormatUnreadable},
        {"short.aiff", kAudioCorrupted}, {"chained.ogg", kAudioChained},
        {"short.au", kAudioCorrupted},   {"short.w64", kAudioCorrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioFileItem item((m_dir / c.name).string());
        WAVEFORMAT format = {};
        EXPECT_EQ(OpenTrack(&item), nullptr);
        EXPECT_EQ(GetLastTrackError(&format), c.reason);
        EXPECT_EQ(format.nSamplesPerSec, 0u); // the format only comes with a wrong format
    }
    EXPECT_EQ(OpenTrack(nullptr), nullptr);
    EXPECT_EQ(GetLastTrackError(nullptr), kAudioNoTrack);
}

} // namespace
