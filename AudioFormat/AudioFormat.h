// The audio-file library: decodes the source file of an audio track into CD audio (44.1 kHz,
// 16-bit stereo little-endian samples, 2352 bytes a block). The main program never parses an
// audio file itself; it opens, measures and reads every track through a CAudioTrack of this
// library. The file is reached through the track (CAudioItem::OpenFile), never by a path.
//
// Which containers and codings are read is whatever libsndfile decodes (WAV, AIFF, FLAC, Ogg
// Vorbis, Opus, MP3); a source that is not already 44.1 kHz 16-bit stereo is refused rather than
// converted, so that a disc never carries resampled audio the user did not ask for.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

#define AUDIOFORMAT_API __attribute__((visibility("default")))

class CTrack;

// The format of a refused source, as GetLastTrackError reports it.
#pragma pack(push, 2)
struct WAVEFORMAT {
    WORD wFormatTag;       // 0: 1 integer PCM, 3 floating point, 0 any other coding
    WORD nChannels;        // 2
    DWORD nSamplesPerSec;  // 4
    DWORD nAvgBytesPerSec; // 8
    WORD nBlockAlign;      // 12: bytes of one sample of all channels
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMAT) == 14);

// Why the last OpenTrack gave no decoder.
constexpr int kAudioCannotOpen = -30;       // the track gave no file
constexpr int kAudioCannotRead = -31;       // the file could not be read
constexpr int kAudioNoTrack = -32;          // not an audio track
constexpr int kAudioInvalidFormat = -40;    // a known container with a coding we cannot decode
constexpr int kAudioNotWave = -41;          // no audio file of a known kind
constexpr int kAudioCorrupted = -42;        // a known kind whose structure is damaged
constexpr int kAudioFormatUnreadable = -43; // the format information cannot be read
constexpr int kAudioWrongFormat = -44;      // not 44.1 kHz 16-bit stereo; the format is filled in
constexpr int kAudioNoData = -45;           // no samples
constexpr int kAudioChained = -46;          // Ogg streams one after another: only the first decodes

// Status answers of CAudioTrack::GetStatus.
constexpr int kAudioTrackUsable = 0;
constexpr int kAudioTrackUnusable = 4;

constexpr unsigned kAudioBlockBytes = 2352;

class CAudioTrack {
public:
    // 0
    virtual ~CAudioTrack() = default;
    // 1, 2: not used by the program.
    virtual int Reserved1() { return 0; }
    virtual int Reserved2() { return 0; }
    // 3: kAudioTrackUsable, or kAudioTrackUnusable when the file is no usable audio.
    virtual int GetStatus() = 0;
    // 4: the length of the audio in 2352-byte blocks; a last partial block counts as one.
    virtual unsigned GetLengthBlocks() = 0;
    // 5: the next bytes of CD audio; 0 when all of them were delivered. Past the end of the
    // audio the decoder delivers silence, so that a track laid out longer than its file (the
    // shortest track a disc may hold) reads whole.
    virtual int Read(void* buffer, unsigned bytes) = 0;
    // 6: moves to a byte position in the CD audio; 0, or -1 for a position past the end.
    virtual int Seek(std::int64_t position) = 0;
    // 7: the length in bytes of CD audio (whole sample frames, no padding).
    virtual std::int64_t GetLengthBytes() = 0;
};

extern "C" {
// A decoder on the source file of an audio track (a CTrack of kind 4), or null; the caller
// deletes it. It owns the file object it takes from the track.
AUDIOFORMAT_API CAudioTrack* OpenTrack(CTrack* track);
// Why the last OpenTrack of this thread gave null (0 after a success); for kAudioWrongFormat the
// file's format is written into format when it is not null.
AUDIOFORMAT_API int GetLastTrackError(WAVEFORMAT* format);
}
