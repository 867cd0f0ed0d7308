// The two tests behind jitter correction of audio reads. Audio sectors carry no addresses, so a
// drive may deliver a run of blocks a few samples off: IsContinuous tells whether a run goes on
// smoothly from the block before it, by linear prediction; BlocksMatch finds a known block again
// in a run read with overlap, by correlation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSamplesPerBlock = 588; // stereo samples of 16 bits in a 2352-byte block

// Burg's maximum-entropy method: order coefficients c with x[n] ~ sum c[k] x[n - 1 - k].
std::vector<double> BurgCoefficients(const std::vector<double>& samples, int order);
// The next sample from the last coefficients.size() samples.
double PredictSample(const std::vector<double>& samples, const std::vector<double>& coefficients);

// Whether the stereo sample (nextLeft, nextRight) follows the 2352-byte little-endian block
// previous: 1 continuous, 0 a glitch, -1 no memory. The test looks at the block's last samples,
// with the given prediction order and largest accepted step.
int IsContinuous(const std::uint8_t* previous, int nextLeft, int nextRight, int order, int samples,
                 int largestStep);

// The correlation of two runs of samples stereo samples (little-endian), the smaller of the two
// channels'; a channel without variation in both runs counts the share of equal samples.
double BlocksCorrelation(const std::uint8_t* a, const std::uint8_t* b, int samples);
// Both channels reach threshold.
bool BlocksMatch(const std::uint8_t* a, const std::uint8_t* b, int samples, double threshold);

// Which byte order the stereo samples of a run read in: audio runs smoothly from sample to sample
// in its own order and reads as full-range noise in the other. kUnknown where the run cannot tell
// (silence, a low byte that never changes, loud full-range noise that is noise either way).
enum class AudioByteOrder { kUnknown, kAsRead, kSwapped };
AudioByteOrder DetectAudioByteOrder(const std::uint8_t* data, std::size_t bytes);

// The 16-bit little-endian sample at byte offset.
inline int SampleAt(const std::uint8_t* data, std::size_t offset) {
    return std::int16_t(std::uint16_t(data[offset] | (data[offset + 1] << 8)));
}
