// Source discs for the tests of disc reading: a pressed disc with an ISO data track followed by
// audio tracks with pregaps and indices, and test audio whose samples are all different, so
// that a sample that moved shows.
#pragma once

#include "platform/aspi/virtual/CdDisc.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelotest {

struct AudioTrackSpec {
    AudioTrackSpec(std::vector<unsigned char> samples, int pause = 150,
                   std::vector<int> indices = {}, unsigned char controlNibble = 2)
        : pcm(std::move(samples)), pregap(pause), indexBlocks(std::move(indices)),
          control(controlNibble) {}
    std::vector<unsigned char> pcm; // 16-bit little-endian stereo, whole 2352-byte blocks
    int pregap;                     // blocks of index 0 before the track (silence)
    std::vector<int> indexBlocks;   // index 2, 3, ... as blocks from the track's start
    unsigned char control;          // 2: copy permitted
};

// Audio of blocks x 588 stereo samples: a few tones per channel whose pitch drifts, so that the
// signal has no period within a few blocks and still flows smoothly from sample to sample.
inline std::vector<unsigned char> TestAudio(int blocks, int seed = 1) {
    std::vector<unsigned char> pcm(std::size_t(blocks) * 2352);
    const double kTwoPi = 6.283185307179586;
    double phase[4] = {0.3 * seed, 1.1 * seed, 2.0 * seed, 0.7 * seed};
    for (std::size_t n = 0; n < std::size_t(blocks) * 588; ++n) {
        double t = double(n) / 44100.0;
        double f[4] = {2200 + 900 * std::sin(kTwoPi * 0.7 * t), 3100 + 700 * std::cos(kTwoPi * t),
                       2900 + 800 * std::sin(kTwoPi * 0.9 * t + seed),
                       4100 + 500 * std::cos(kTwoPi * 1.3 * t)};
        for (int k = 0; k < 4; ++k)
            phase[k] += kTwoPi * f[k] / 44100.0;
        double left = 9000 * std::sin(phase[0]) + 6000 * std::sin(phase[1]);
        double right = 8000 * std::sin(phase[2]) + 7000 * std::sin(phase[3]);
        auto put = [&](std::size_t at, double v) {
            auto s = std::int16_t(std::lround(v));
            pcm[at] = static_cast<unsigned char>(s & 0xFF);
            pcm[at + 1] = static_cast<unsigned char>((s >> 8) & 0xFF);
        };
        put(n * 4, left);
        put(n * 4 + 2, right);
    }
    return pcm;
}

// Appends an audio track after the disc's last track (its pregap starts where that track ends)
// and moves the lead-out behind it.
inline void AppendAudioTrack(aspi::CCdDisc& disc, const AudioTrackSpec& spec) {
    auto& tracks = disc.Tracks();
    int pregapStart = tracks.empty() ? 0 : tracks.back().End();
    aspi::CCdTrack track;
    track.number = tracks.empty() ? 1 : tracks.back().number + 1;
    track.session = 1;
    track.control = spec.control;
    track.dataMode = 0;
    track.form = aspi::CdBlockForm::Raw;
    track.pregapStart = pregapStart;
    track.dataStart = pregapStart;
    track.start = pregapStart + spec.pregap;
    track.length = int(spec.pcm.size() / 2352);
    for (int index : spec.indexBlocks)
        track.indexStarts.push_back(track.start + index);
    track.complete = true;
    track.data.assign(std::size_t(spec.pregap) * 2352, 0);
    track.data.insert(track.data.end(), spec.pcm.begin(),
                      spec.pcm.begin() + std::ptrdiff_t(track.length) * 2352);
    tracks.push_back(std::move(track));
    if (disc.Sessions().empty()) {
        aspi::CCdSession session;
        session.closed = true;
        disc.Sessions().push_back(session);
    }
    disc.Sessions().back().leadOutStart = tracks.back().End();
    disc.SetFinalized(true);
}

// A pressed disc: the ISO image as a Mode 1 track 1, then the audio tracks. Null with *error.
inline std::unique_ptr<aspi::CCdDisc> MixedDisc(const std::string& isoPath,
                                                const std::vector<AudioTrackSpec>& audio,
                                                std::string* error) {
    auto disc = aspi::CCdDisc::FromIsoImage(isoPath, {0}, error);
    if (!disc)
        return nullptr;
    disc->Tracks()[0].control = 4 | 2;
    for (const AudioTrackSpec& spec : audio)
        AppendAudioTrack(*disc, spec);
    return disc;
}

} // namespace kelotest
