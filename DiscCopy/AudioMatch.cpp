/*
 * Judges 16-bit stereo audio, four bytes to a sample pair, in three independent ways. To tell
 * whether a sample carries on from the block before it, a linear predictor is fitted to the end of
 * each channel and its forecast is compared with the real value. To tell whether two blocks hold
 * the same sound, each channel is correlated and the worse result counts. Byte order is found by
 * seeing which reading gives the smoother signal. No state is kept between calls, and the buffer
 * lengths are the caller's responsibility.
 */
#include "DiscCopy/AudioMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

// Burg's method: each round picks the reflection factor mu that minimizes the forward error f and
// backward error b together, then extends the filter by one term. The result is empty unless there
// are more samples than the order.
std::vector<double> BurgCoefficients(const std::vector<double>& x, int order) {
    const int n = int(x.size());
    if (order <= 0 || n <= order)
        return {};
    std::vector<double> a(std::size_t(order) + 1, 0.0);
    a[0] = 1.0;
    std::vector<double> f(x), b(x);
    double dk = 0;
    // The error energy of the first round, without the two end values that have no partner. For 1,
    // 2, 3 it is 2 * 14 - 1 - 9 = 18; the products sum to 8, so mu is -16 / 18 and the first
    // coefficient about 0.89.
    for (double v : x)
        dk += 2 * v * v;
    dk -= x.front() * x.front() + x.back() * x.back();
    for (int k = 0; k < order; ++k) {
        double mu = 0;
        for (int i = 0; i < n - k - 1; ++i)
            mu += f[std::size_t(i + k + 1)] * b[std::size_t(i)];
        // Silence has no energy to divide by; a factor of 0 leaves the filter unchanged.
        mu = dk != 0 ? -2.0 * mu / dk : 0.0;
        // Works from both ends to the middle, and computes both new values before storing either,
        // since each needs the other's old one.
        for (int i = 0; i <= (k + 1) / 2; ++i) {
            double t1 = a[std::size_t(i)] + mu * a[std::size_t(k + 1 - i)];
            double t2 = a[std::size_t(k + 1 - i)] + mu * a[std::size_t(i)];
            a[std::size_t(i)] = t1;
            a[std::size_t(k + 1 - i)] = t2;
        }
        for (int i = 0; i < n - k - 1; ++i) {
            double t1 = f[std::size_t(i + k + 1)] + mu * b[std::size_t(i)];
            double t2 = b[std::size_t(i)] + mu * f[std::size_t(i + k + 1)];
            f[std::size_t(i + k + 1)] = t1;
            b[std::size_t(i)] = t2;
        }
        // Carries the energy forward without summing again, dropping the value that leaves the
        // range at each end. Because k is below order and order below n, the index n - k - 2 never
        // goes negative.
        dk = (1.0 - mu * mu) * dk - f[std::size_t(k + 1)] * f[std::size_t(k + 1)] -
             b[std::size_t(n - k - 2)] * b[std::size_t(n - k - 2)];
    }
    std::vector<double> c(static_cast<std::size_t>(order), 0.0);
    // The filter yields the error, so its terms change sign to yield the prediction.
    for (int k = 0; k < order; ++k)
        c[std::size_t(k)] = -a[std::size_t(k + 1)];
    return c;
}

// The first coefficient weighs the newest sample. An empty set gives 0, so IsContinuous handles
// that case itself.
double PredictSample(const std::vector<double>& samples, const std::vector<double>& coefficients) {
    double sum = 0;
    std::size_t n = samples.size();
    for (std::size_t k = 0; k < coefficients.size() && k < n; ++k)
        sum += coefficients[k] * samples[n - 1 - k];
    return sum;
}

int IsContinuous(const std::uint8_t* previous, int nextLeft, int nextRight, int order, int samples,
                 int largestStep) {
    // Two samples are the least that give a step. Without one, smallest would stay at 1e30 and
    // accept anything.
    samples = std::clamp(samples, 2, kSamplesPerBlock);
    std::vector<double> channel[2];
    try {
        for (auto& c : channel)
            c.reserve(std::size_t(samples));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int s = kSamplesPerBlock - samples; s < kSamplesPerBlock; ++s) {
        channel[0].push_back(SampleAt(previous, std::size_t(s) * 4));
        channel[1].push_back(SampleAt(previous, std::size_t(s) * 4 + 2));
    }
    double largest = 0, smallest = 1e30;
    for (const auto& c : channel)
        for (std::size_t i = 1; i < c.size(); ++i) {
            double step = std::fabs(c[i] - c[i - 1]);
            largest = std::max(largest, step);
            smallest = std::min(smallest, step);
        }
    // Pulls the tolerance halfway to the limit and does not cut it off there: a largest step of
    // 1000 with a limit of 200 gives 600.
    if (largestStep < largest)
        largest = (largest + largestStep) / 2;
    const double next[2] = {double(nextLeft), double(nextRight)};
    if (std::fabs(next[0] - channel[0].back()) <= smallest &&
        std::fabs(next[1] - channel[1].back()) <= smallest)
        return 1;
    // A glitch only when the prediction misses in both channels: music may jump in one.
    for (int k = 0; k < 2; ++k) {
        // Capping the order keeps it below the sample count, so the result is empty only for an
        // order of zero or less; the last sample then serves as the forecast.
        std::vector<double> c = BurgCoefficients(channel[k], std::min(order, samples - 1));
        double predicted = c.empty() ? channel[k].back() : PredictSample(channel[k], c);
        if (std::fabs(predicted - next[k]) <= largest)
            return 1;
    }
    return 0;
}

// The sample count must be above zero, as it is a divisor. Means are removed, so a constant offset
// or a change in volume does not lower the result.
double BlocksCorrelation(const std::uint8_t* a, const std::uint8_t* b, int samples) {
    double worst = 1.0;
    for (int ch = 0; ch < 2; ++ch) {
        double sa = 0, sb = 0;
        for (int s = 0; s < samples; ++s) {
            sa += SampleAt(a, std::size_t(s) * 4 + std::size_t(ch) * 2);
            sb += SampleAt(b, std::size_t(s) * 4 + std::size_t(ch) * 2);
        }
        double ma = sa / samples, mb = sb / samples;
        double cov = 0, va = 0, vb = 0;
        int differ = 0;
        for (int s = 0; s < samples; ++s) {
            double x = SampleAt(a, std::size_t(s) * 4 + std::size_t(ch) * 2) - ma;
            double y = SampleAt(b, std::size_t(s) * 4 + std::size_t(ch) * 2) - mb;
            cov += x * y;
            va += x * x;
            vb += y * y;
            if (std::fabs((x + ma) - (y + mb)) > 1e-8)
                ++differ;
        }
        // A flat channel has no variance to correlate, so the share of equal samples stands in: 5
        // differing out of 100 give 0.95.
        double r =
            va >= 1e-8 && vb >= 1e-8 ? cov / std::sqrt(va * vb) : 1.0 - double(differ) / samples;
        worst = std::min(worst, r);
    }
    return worst;
}

bool BlocksMatch(const std::uint8_t* a, const std::uint8_t* b, int samples, double threshold) {
    return BlocksCorrelation(a, b, samples) >= threshold;
}

AudioByteOrder DetectAudioByteOrder(const std::uint8_t* data, std::size_t bytes) {
    // The summed steps from each sample to the next of its channel, read both ways.
    std::int64_t asRead = 0;
    // A step can reach 65535, so a 32-bit sum could overflow after some 33,000 of them.
    std::int64_t swapped = 0;
    bool lowBytesVary = false;
    const auto swappedAt = [data](std::size_t offset) {
        return int(std::int16_t(std::uint16_t(data[offset + 1] | (data[offset] << 8))));
    };
    // Four bytes back is the previous sample of the same channel. Fewer than 8 bytes never enter
    // the loop and end as unknown.
    for (std::size_t at = 4; at + 3 < bytes; at += 2) {
        asRead += std::abs(SampleAt(data, at) - SampleAt(data, at - 4));
        swapped += std::abs(swappedAt(at) - swappedAt(at - 4));
        lowBytesVary = lowBytesVary || data[at] != data[0];
    }
    // Samples whose low byte never changes (8-bit audio made wide, silence) read as smooth
    // audio of a tenth of the level when swapped: no verdict from them.
    if (!lowBytesVary || (asRead == 0 && swapped == 0))
        return AudioByteOrder::kUnknown;
    // Noise of its own order steps a fifth less than the same bytes swapped, which turns every
    // low byte into a high one; music steps far less.
    if (swapped * 5 < asRead * 4)
        return AudioByteOrder::kSwapped;
    if (asRead * 5 < swapped * 4)
        return AudioByteOrder::kAsRead;
    return AudioByteOrder::kUnknown;
}
