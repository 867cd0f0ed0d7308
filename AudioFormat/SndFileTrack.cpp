/*
 * Serves a decoded audio file as one flat run of CD audio bytes that may be read from any byte in
 * pieces of any size. Samples come from the PFile through the callbacks into libsndfile, are
 * decoded as whole frames, and are then cut to the bytes asked for. Seeking only records a byte
 * position; the decoder is moved at the next decode, and only when it does not already stand at
 * the frame needed. Since that shared state changes with every read, the order of calls decides
 * where a read begins.
 */
#include "AudioFormat/SndFileTrack.h"

#include "base/PFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Frames decoded at a time: a little over 30 blocks of CD audio.
constexpr std::int64_t kFramesPerDecode = 588 * 32;
// Two 16-bit samples; this holds because OpenTrack refuses every source that is not stereo.
constexpr int kFrameBytes = 4;

PFile* FileOf(void* user) {
    return static_cast<PFile*>(user);
}

sf_count_t FileLength(void* user) {
    int size = 0;
    return FileOf(user)->GetSize(&size) == 0 ? size : -1;
}

sf_count_t FileSeek(sf_count_t offset, int whence, void* user) {
    // PFile positions are ints, so a larger offset is refused rather than cut down to a wrong
    // place.
    if (offset > INT_MAX || offset < INT_MIN)
        return -1;
    const int origin = whence == SEEK_SET   ? kPFileBegin
                       : whence == SEEK_END ? kPFileEnd
                                            : kPFileCurrent;
    PFile* file = FileOf(user);
    if (file->Seek(origin, static_cast<int>(offset)) != 0)
        return -1;
    int position = 0;
    return file->GetPosition(&position) == 0 ? position : -1;
}

sf_count_t FileRead(void* data, sf_count_t count, void* user) {
    if (count <= 0)
        return 0;
    unsigned got = 0;
    const unsigned want = static_cast<unsigned>(std::min<sf_count_t>(count, INT_MAX));
    // A failed read looks like the end of the file to libsndfile; DecodeInto then notices the
    // missing frames.
    if (FileOf(user)->Read(data, want, &got) != 0)
        return 0;
    return got;
}

sf_count_t FileWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t FileTell(void* user) {
    int position = 0;
    return FileOf(user)->GetPosition(&position) == 0 ? position : -1;
}

} // namespace

SF_VIRTUAL_IO* PFileVirtualIo() {
    // One table serves every handle, as the file itself travels in the user data.
    static SF_VIRTUAL_IO io = {FileLength, FileSeek, FileRead, FileWrite, FileTell};
    return &io;
}

// The handle must stand at frame 0, where m_llNextFrame starts, and info.frames must be a real
// count, not SF_COUNT_MAX, or the byte length would overflow.
CSndFileTrack::CSndFileTrack(std::unique_ptr<PFile> file, SNDFILE* handle, const SF_INFO& info)
    : m_pFile(std::move(file)), m_pHandle(handle), m_llFrames(info.frames),
      m_llDataBytes(static_cast<std::int64_t>(info.frames) * kFrameBytes) {
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        m_bFloatSource = true;
        break;
    default:
        break;
    }
}

CSndFileTrack::~CSndFileTrack() {
    // Closed here, while m_pFile still exists, because the handle reads through that file.
    if (m_pHandle)
        sf_close(m_pHandle);
}

unsigned CSndFileTrack::GetLengthBlocks() {
    // Rounds up: 2352 bytes give 1 block, 2353 give 2.
    const std::int64_t blocks = (m_llDataBytes + kAudioBlockBytes - 1) / kAudioBlockBytes;
    return static_cast<unsigned>(std::min<std::int64_t>(blocks, UINT_MAX));
}

int CSndFileTrack::Seek(std::int64_t position) {
    if (position < 0 || position > m_llDataBytes)
        return -1;
    m_llPosition = position;
    return 0;
}

bool CSndFileTrack::Decode(std::int64_t frame, std::int64_t count) {
    m_samples.resize(static_cast<std::size_t>(count) * 2);
    return DecodeInto(m_samples.data(), frame, count);
}

bool CSndFileTrack::DecodeInto(short* to, std::int64_t frame, std::int64_t count) {
    // Reads in sequence need no seek. One that stopped inside a frame does: the next read decodes
    // that frame again.
    if (frame != m_llNextFrame) {
        if (sf_seek(m_pHandle, frame, SEEK_SET) != frame)
            return false;
        m_llNextFrame = frame;
    }
    const std::size_t values = static_cast<std::size_t>(count) * 2;
    sf_count_t got = 0;
    if (m_bFloatSource) {
        // Lossy decoders deliver floating point; they are rounded to 16 bits as the codecs' own
        // 16-bit output does it (scale 32768, round to nearest, clip), so that a track holds
        // what every other player of the file hears.
        m_floats.resize(values);
        got = sf_readf_float(m_pHandle, m_floats.data(), count);
        for (std::size_t i = 0; i < values; ++i) {
            // Clipping comes before the narrowing: 1.0 gives 32768, which a short cannot hold, and
            // becomes 32767.
            const long v = std::lrint(m_floats[i] * 32768.0f);
            to[i] = static_cast<short>(std::clamp(v, -32768L, 32767L));
        }
    } else {
        got = sf_readf_short(m_pHandle, to, count);
    }
    // Too few frames is a failure, so a damaged file is not passed off as silence.
    if (got != count)
        return false;
    m_llNextFrame += got;
    return true;
}

int CSndFileTrack::Read(void* buffer, unsigned bytes) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::int64_t remaining = bytes;
    while (remaining > 0 && m_llPosition < m_llDataBytes) {
        const std::int64_t frame = m_llPosition / kFrameBytes;
        const int skip = static_cast<int>(m_llPosition % kFrameBytes);
        // Whole frames from the start of one are decoded straight into the caller's buffer when
        // the decoded samples are the track's bytes already (a little-endian machine): a copy
        // less for every block of a track.
        std::int64_t whole = std::min(remaining / kFrameBytes, m_llFrames - frame);
        if (m_bFloatSource)
            whole = std::min(whole, kFramesPerDecode); // the floating-point samples are held
        if (std::endian::native == std::endian::little && skip == 0 && whole > 0 &&
            reinterpret_cast<std::uintptr_t>(out) % alignof(short) == 0) {
            if (!DecodeInto(reinterpret_cast<short*>(out), frame, whole))
                return -1;
            out += whole * kFrameBytes;
            remaining -= whole * kFrameBytes;
            m_llPosition += whole * kFrameBytes;
            continue;
        }
        // Counts the partly used first and last frames too: 10 bytes from position 2 have skip 2
        // and need (10 + 2 + 3) / 4 = 3 frames.
        const std::int64_t wanted = (remaining + skip + kFrameBytes - 1) / kFrameBytes;
        const std::int64_t count = std::min({wanted, kFramesPerDecode, m_llFrames - frame});
        if (!Decode(frame, count))
            return -1;
        // CD audio is little-endian, whatever the machine's order: on a little-endian machine
        // the decoded samples are already the track's bytes.
        const std::int64_t available = std::min(count * kFrameBytes - skip, remaining);
        const auto* samples = reinterpret_cast<const unsigned char*>(m_samples.data());
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, samples + skip, static_cast<std::size_t>(available));
        } else {
            // Flipping the lowest index bit swaps the two bytes of each sample: 0, 1, 2, 3 reads
            // 1, 0, 3, 2.
            for (std::int64_t i = 0; i < available; ++i)
                out[i] = samples[static_cast<std::size_t>((skip + i) ^ 1)];
        }
        out += available;
        remaining -= available;
        m_llPosition += available;
    }
    // The position moves on through the silence, beyond what Seek accepts, so later reads stay
    // silent until a Seek back.
    if (remaining > 0) {
        std::memset(out, 0, static_cast<std::size_t>(remaining));
        m_llPosition += remaining;
    }
    return 0;
}
