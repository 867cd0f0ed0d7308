// The exports of the audio-file library: opening a track's file and telling why an open failed.
#include "AudioFormat/AudioFormat.h"

#include "AudioFormat/SndFileTrack.h"
#include "base/PFile.h"
#include "interfaces/AudioItem.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

thread_local int t_nLastError = 0;
thread_local WAVEFORMAT t_lastFormat = {};

constexpr int kCdRate = 44100;
constexpr int kCdChannels = 2;

int Fail(int code) {
    t_nLastError = code;
    return code;
}

// What libsndfile's refusal means for the caller.
int ReasonOf(int sndError) {
    switch (sndError) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return kAudioNotWave;
    case SF_ERR_SYSTEM:
        return kAudioCannotRead;
    case SF_ERR_MALFORMED_FILE:
        return kAudioCorrupted;
    case SF_ERR_UNSUPPORTED_ENCODING:
        return kAudioInvalidFormat;
    default:
        return kAudioFormatUnreadable;
    }
}

struct Coding {
    WORD tag;    // 1 integer PCM, 3 floating point, 0 other
    int bits;    // bits of one sample as the file holds them
    bool usable; // decodes to 16-bit samples without losing resolution
};

Coding CodingOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return {1, 8, false};
    case SF_FORMAT_PCM_16:
        return {1, 16, true};
    case SF_FORMAT_PCM_24:
        return {1, 24, false};
    case SF_FORMAT_PCM_32:
        return {1, 32, false};
    case SF_FORMAT_FLOAT:
        return {3, 32, false};
    case SF_FORMAT_DOUBLE:
        return {3, 64, false};
    case SF_FORMAT_ALAC_16:
        return {0, 16, true};
    // Lossy codings have no sample width of their own; they decode to 16 bits as well as to
    // any other.
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return {0, 16, true};
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return {0, 8, false};
    default:
        return {0, 0, false};
    }
}

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t Be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A container whose sample chunk states its size: RIFF WAVE (little-endian sizes, "data") and
// AIFF or AIFF-C (big-endian sizes, "SSND"). A chunk of the size stated for a length not known
// when the file was written (0, what sox writes into a file it sends through a pipe, or
// 0xFFFFFFFF) promises nothing: the audio runs to the end of the file.
struct Container {
    char form[5];
    char kinds[2][5];
    bool bigEndian;
    char samples[5];
    std::uint32_t soxUnknown;
};
const Container kContainers[] = {
    {"RIFF", {"WAVE", "WAVE"}, false, "data", 0x7FFFF000u},
    {"FORM", {"AIFF", "AIFC"}, true, "SSND", 0x7F000008u},
};

// Whether a Sun/NeXT audio file holds the samples its header promises: a big-endian header of the
// mark ".snd", the offset of the samples and their size, 0xFFFFFFFF when it was not known.
bool HoldsPromisedAu(PFile& file, std::int64_t length) {
    unsigned char head[12] = {};
    unsigned got = 0;
    if (file.Seek(kPFileBegin, 0) != 0 || file.Read(head, 12, &got) != 0 || got != 12 ||
        std::memcmp(head, ".snd", 4) != 0)
        return true;
    const std::uint32_t size = Be32(head + 8);
    return size == 0xFFFFFFFFu || std::int64_t(Be32(head + 4)) + size <= length;
}

// Whether a Wave64 file holds the samples its data chunk promises. Its chunks are named by
// 16-byte GUIDs (the four letters of the RIFF name, then a fixed tail) and carry 64-bit
// little-endian sizes that count their own 24-byte header; each begins on an 8-byte boundary. A
// size not larger than the header is what a writer that could not go back leaves: it promises
// nothing.
bool HoldsPromisedWave64(PFile& file, std::int64_t length) {
    static const unsigned char kRiff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                            0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    static const unsigned char kTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                            0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    constexpr std::int64_t kHeader = 24;
    unsigned char chunk[kHeader + 16] = {};
    unsigned got = 0;
    if (file.Seek(kPFileBegin, 0) != 0 || file.Read(chunk, 40, &got) != 0 || got != 40 ||
        std::memcmp(chunk, kRiff, 16) != 0 || std::memcmp(chunk + 24, "wave", 4) != 0 ||
        std::memcmp(chunk + 28, kTail, 12) != 0)
        return true;
    for (std::int64_t at = 40; at + kHeader <= length;) {
        if (file.Seek(kPFileBegin, static_cast<int>(at)) != 0 ||
            file.Read(chunk, kHeader, &got) != 0 || got != kHeader ||
            std::memcmp(chunk + 4, kTail, 12) != 0)
            return true;
        const std::uint64_t high = Le32(chunk + 20);
        const std::uint64_t size = high << 32 | Le32(chunk + 16);
        if (std::memcmp(chunk, "data", 4) == 0)
            return size <= std::uint64_t(kHeader) || size <= std::uint64_t(length - at);
        if (size < std::uint64_t(kHeader) || size > std::uint64_t(length - at))
            return true;
        at += std::int64_t((size + 7) & ~std::uint64_t(7));
    }
    return true;
}

// Whether a WAVE, AIFF, Wave64 or Sun/NeXT audio file holds the audio its header promises. The
// decoder takes what is there and says nothing, so a file cut short would make a short track
// without a word. Files of other kinds pass; the file is left at its start.
bool HoldsPromisedData(PFile& file) {
    int length = 0;
    if (file.GetSize(&length) != 0 || length < 12)
        return true;
    unsigned char head[12] = {};
    unsigned got = 0;
    const Container* kind = nullptr;
    if (file.Seek(kPFileBegin, 0) == 0 && file.Read(head, 12, &got) == 0 && got == 12)
        for (const Container& c : kContainers)
            if (std::memcmp(head, c.form, 4) == 0 && (std::memcmp(head + 8, c.kinds[0], 4) == 0 ||
                                                      std::memcmp(head + 8, c.kinds[1], 4) == 0))
                kind = &c;
    bool holds = true;
    std::int64_t at = 12;
    unsigned char chunk[8] = {};
    while (kind && at + 8 <= length && file.Seek(kPFileBegin, static_cast<int>(at)) == 0 &&
           file.Read(chunk, 8, &got) == 0 && got == 8) {
        const std::uint32_t size = kind->bigEndian ? Be32(chunk + 4) : Le32(chunk + 4);
        if (std::memcmp(chunk, kind->samples, 4) == 0) {
            holds = size == 0 || size == kind->soxUnknown || size == 0xFFFFFFFFu ||
                    at + 8 + size <= length;
            break;
        }
        at += 8 + std::int64_t(size) + (size & 1);
    }
    holds = holds && HoldsPromisedAu(file, length) && HoldsPromisedWave64(file, length);
    file.Seek(kPFileBegin, 0);
    return holds;
}

// Whether an Ogg file holds a further stream after its first one ended (files put one after
// another, a recorded broadcast): the decoder ends with the first stream, and the rest of the
// audio would be left out without a word. Every page header is read, none of the audio; a page
// that does not fit the file ends the search. The file is left at its start.
bool IsChainedOgg(PFile& file) {
    int length = 0;
    if (file.GetSize(&length) != 0)
        return false;
    constexpr int kPageHeader = 27;
    constexpr unsigned char kBeginsStream = 0x02;
    std::int64_t at = 0;
    bool pastBeginning = false;
    bool chained = false;
    unsigned char head[kPageHeader + 255] = {};
    unsigned got = 0;
    while (!chained && at + kPageHeader <= length &&
           file.Seek(kPFileBegin, static_cast<int>(at)) == 0 &&
           file.Read(head, kPageHeader, &got) == 0 && got == kPageHeader &&
           std::memcmp(head, "OggS", 4) == 0) {
        const unsigned segments = head[26];
        if (file.Read(head + kPageHeader, segments, &got) != 0 || got != segments)
            break;
        std::int64_t body = 0;
        for (unsigned k = 0; k < segments; ++k)
            body += head[kPageHeader + k];
        if (head[5] & kBeginsStream)
            chained = pastBeginning;
        else
            pastBeginning = true;
        at += kPageHeader + segments + body;
    }
    file.Seek(kPFileBegin, 0);
    return chained;
}

// The frames of a stream decoded from its start to its end; -1 when the decoder fails on the
// way.
sf_count_t CountFrames(SNDFILE* handle, int channels) {
    std::vector<short> samples(static_cast<std::size_t>(4096 * channels));
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(handle, samples.data(), 4096);
        if (got <= 0)
            break;
        frames += got;
    }
    return sf_error(handle) == SF_ERR_NO_ERROR ? frames : -1;
}

// Whether the last frame of a stream of frames frames decodes; the stream is left at its start.
bool LastFrameReads(SNDFILE* handle, sf_count_t frames, int channels) {
    std::vector<short> frame(static_cast<std::size_t>(channels));
    const bool read = sf_seek(handle, frames - 1, SEEK_SET) == frames - 1 &&
                      sf_readf_short(handle, frame.data(), 1) == 1;
    return sf_seek(handle, 0, SEEK_SET) == 0 && read;
}

} // namespace

CAudioTrack* OpenTrack(CTrack* track) {
    t_nLastError = 0;
    t_lastFormat = {};
    if (!track || !track->IsKind(kTrackAudioEntry)) {
        Fail(kAudioNoTrack);
        return nullptr;
    }
    std::unique_ptr<PFile> file(static_cast<CAudioItem*>(track)->OpenFile());
    if (!file) {
        Fail(kAudioCannotOpen);
        return nullptr;
    }
    if (!HoldsPromisedData(*file)) {
        Fail(kAudioCorrupted);
        return nullptr;
    }
    // Looked at before the decoder opens the file: the decoder reads on from where the file is.
    if (IsChainedOgg(*file)) {
        Fail(kAudioChained);
        return nullptr;
    }
    SF_INFO info = {};
    SNDFILE* handle = sf_open_virtual(PFileVirtualIo(), SFM_READ, &info, file.get());
    if (!handle) {
        Fail(ReasonOf(sf_error(nullptr)));
        return nullptr;
    }
    const Coding coding = CodingOf(info.format);
    if (info.samplerate != kCdRate || info.channels != kCdChannels || !coding.usable) {
        const int channels = info.channels > 0 ? info.channels : 0;
        const int align = channels * ((coding.bits + 7) / 8);
        t_lastFormat.wFormatTag = coding.tag;
        t_lastFormat.nChannels = static_cast<WORD>(channels);
        t_lastFormat.nSamplesPerSec = static_cast<DWORD>(info.samplerate > 0 ? info.samplerate : 0);
        t_lastFormat.nBlockAlign = static_cast<WORD>(align);
        t_lastFormat.nAvgBytesPerSec = t_lastFormat.nSamplesPerSec * static_cast<DWORD>(align);
        sf_close(handle);
        Fail(kAudioWrongFormat);
        return nullptr;
    }
    // A FLAC stream written where its encoder could not go back to its header (into a pipe)
    // says 0 samples there, "not known": its length is found by decoding it once, and it is
    // opened again at its start.
    bool decodedWhole = false;
    if (info.frames == SF_COUNT_MAX && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        const sf_count_t frames = CountFrames(handle, info.channels);
        sf_close(handle);
        handle = nullptr;
        if (frames >= 0 && file->Seek(kPFileBegin, 0) == 0) {
            SF_INFO again = {};
            handle = sf_open_virtual(PFileVirtualIo(), SFM_READ, &again, file.get());
        }
        if (!handle) {
            Fail(kAudioCorrupted);
            return nullptr;
        }
        info.frames = frames;
        decodedWhole = true;
    }
    // A stream whose end cannot be found (an Ogg file cut off before its last page) has no
    // length a track can be laid out by.
    if (info.frames == SF_COUNT_MAX) {
        sf_close(handle);
        Fail(kAudioCorrupted);
        return nullptr;
    }
    if (info.frames <= 0) {
        sf_close(handle);
        Fail(kAudioNoData);
        return nullptr;
    }
    // A FLAC file cut short still gives its whole length in its header: the decoder would find
    // the cut only when a write reached it, with the disc half written. Its last frame is read
    // now, unless the stream was just decoded to its end to find its length.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && !decodedWhole &&
        !LastFrameReads(handle, info.frames, info.channels)) {
        sf_close(handle);
        Fail(kAudioCorrupted);
        return nullptr;
    }
    auto* decoder = new (std::nothrow) CSndFileTrack(std::move(file), handle, info);
    if (!decoder) {
        sf_close(handle);
        Fail(kAudioCannotRead);
    }
    return decoder;
}

int GetLastTrackError(WAVEFORMAT* format) {
    if (format && t_nLastError == kAudioWrongFormat)
        *format = t_lastFormat;
    return t_nLastError;
}
