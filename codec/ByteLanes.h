// Bytewise GF(2^8) arithmetic on plain integers and on sixteen-byte vectors.
#pragma once

#include <cstdint>
#include <cstring>

namespace kelocodec {

// Multiplies each of the eight bytes by alpha in GF(2^8): shift left, and where a byte's top
// bit fell out, fold in x^4 + x^3 + x^2 + 1 (0x1D). (hi << 1) - (hi >> 7) turns each top bit
// into 0xFF across its own byte without touching its neighbours.
inline std::uint64_t MulAlphaLanes(std::uint64_t x) {
    const std::uint64_t hi = x & 0x8080808080808080ull;
    return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (((hi << 1) - (hi >> 7)) & 0x1D1D1D1D1D1D1D1Dull);
}

// Sixteen bytes in one vector; GCC and Clang map it onto the machine's vector registers and fall
// back to plain words where there are none.
using Vec = std::uint8_t __attribute__((vector_size(16)));
using SignedVec = std::int8_t __attribute__((vector_size(16)));
constexpr int kVecBytes = 16;

// The vector loops have fixed, small trip counts; unrolled, their accumulators stay in registers
// at every optimisation level.
#define KELO_CODEC_UNROLL _Pragma("GCC unroll 16")

inline Vec Load(const std::uint8_t* p) {
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(std::uint8_t* p, Vec v) {
    std::memcpy(p, &v, sizeof v);
}

// Each byte times alpha: doubled, and where its top bit fell out, x^4 + x^3 + x^2 + 1 (0x1D)
// folded in. The sign test gives 0xFF exactly for the bytes whose top bit is set.
inline Vec MulAlpha(Vec x) {
    const Vec carry = reinterpret_cast<Vec>(reinterpret_cast<SignedVec>(x) < SignedVec{});
    return (x + x) ^ (carry & 0x1D);
}

} // namespace kelocodec
