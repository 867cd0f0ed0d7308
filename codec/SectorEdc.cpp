// The CD-ROM EDC and the scrambler.
#include "codec/SectorCodec.h"

#include "codec/ByteLanes.h"
#include "codec/CodecTables.h"
#include "codec/SectorEdc.h"
#include "formats/Bytes.h"

#include <cstring>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace kelocodec;

namespace {

// Sixteen bytes per step: the running remainder is folded into the first four, and each byte
// goes through the table that already accounts for the bytes behind it. Whatever the steps leave
// goes through byte by byte.
std::uint32_t EdcSliced(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    const std::span<const std::uint8_t> bytes(p, n);
    std::size_t at = 0;
    for (; n - at >= 16; at += 16) {
        const std::span<const std::uint8_t> step = bytes.subspan(at, 16);
        std::uint32_t a = 0, b = 0, c = 0, d = 0;
        if (!ReadLE32(step, 0, a) || !ReadLE32(step, 4, b) || !ReadLE32(step, 8, c) ||
            !ReadLE32(step, 12, d))
            break;
        a ^= crc;
        crc = kEdc[15][a & 0xFF] ^ kEdc[14][(a >> 8) & 0xFF] ^ kEdc[13][(a >> 16) & 0xFF] ^
              kEdc[12][a >> 24] ^ kEdc[11][b & 0xFF] ^ kEdc[10][(b >> 8) & 0xFF] ^
              kEdc[9][(b >> 16) & 0xFF] ^ kEdc[8][b >> 24] ^ kEdc[7][c & 0xFF] ^
              kEdc[6][(c >> 8) & 0xFF] ^ kEdc[5][(c >> 16) & 0xFF] ^ kEdc[4][c >> 24] ^
              kEdc[3][d & 0xFF] ^ kEdc[2][(d >> 8) & 0xFF] ^ kEdc[1][(d >> 16) & 0xFF] ^
              kEdc[0][d >> 24];
    }
    for (; at < n; ++at)
        crc = (crc >> 8) ^ kEdc[0][(crc ^ bytes[at]) & 0xFF];
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELO_EDC_FOLDING 1

// Folding with carry-less multiplication, where the processor has it. The EDC of a message M
// (first bit as the highest power, register started at 0) is M(x) x^32 mod P(x); any 128 bits
// A that stand k bits before the end of the message can be replaced by A(x) x^k mod P(x)
// without changing that remainder. A 128-bit register loaded little-endian holds the earliest
// bit in bit 0, so its low half is the high-order part. The carry-less product of two such
// reversed 64-bit values is the reversed product times x, hence the constants for x^k are taken
// for x^(k - 1).
constexpr std::uint64_t kEdcPolynomialNormal = 0x18001801Bull; // x^32 + ... as written forward

constexpr std::uint64_t XPowerModP(int k) {
    std::uint64_t r = 1;
    for (int i = 0; i < k; ++i) {
        r <<= 1;
        if (r >> 32)
            r ^= kEdcPolynomialNormal;
    }
    return r;
}

// The reversed 64-bit form of x^(k - 1) mod P: the coefficient of x^d in bit 63 - d.
constexpr std::uint64_t FoldConstant(int k) {
    const std::uint64_t v = XPowerModP(k - 1);
    std::uint64_t r = 0;
    for (int d = 0; d < 64; ++d)
        if ((v >> d) & 1)
            r |= std::uint64_t{1} << (63 - d);
    return r;
}

constexpr std::uint64_t kFold512Low = FoldConstant(512 + 64); // four registers ahead
constexpr std::uint64_t kFold512High = FoldConstant(512);
constexpr std::uint64_t kFold128Low = FoldConstant(128 + 64); // one register ahead
constexpr std::uint64_t kFold128High = FoldConstant(128);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// n >= 64. Four registers move through the message 64 bytes at a time, are folded into one,
// which takes the remaining whole 16-byte pieces; its 16 bytes and the last few bytes of the
// message then go through the table.
__attribute__((target("pclmul,sse2"))) std::uint32_t EdcFolded(const std::uint8_t* p,
                                                               std::size_t n) {
    auto load = [](const std::uint8_t* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    __m128i x0 = load(p);
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    for (; n >= 64; p += 64, n -= 64) {
        x0 = Fold(x0, k512, load(p));
        x1 = Fold(x1, k512, load(p + 16));
        x2 = Fold(x2, k512, load(p + 32));
        x3 = Fold(x3, k512, load(p + 48));
    }
    const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    __m128i x = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
    for (; n >= 16; p += 16, n -= 16)
        x = Fold(x, k128, load(p));
    std::uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
    return EdcSliced(EdcSliced(0, rest, sizeof rest), p, n);
}

bool HaveCarrylessMultiply() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return have;
}
#endif

} // namespace

namespace kelocodec {

std::uint32_t Edc(const std::uint8_t* p, std::size_t n) {
#ifdef KELO_EDC_FOLDING
    if (n >= 64 && HaveCarrylessMultiply())
        return EdcFolded(p, n);
#endif
    return EdcSliced(0, p, n);
}

std::uint32_t EdcByTable(const std::uint8_t* p, std::size_t n) {
    return EdcSliced(0, p, n);
}

bool EdcMatches(const std::uint8_t* p, std::size_t n, const std::uint8_t* stored) {
    std::uint32_t value = 0;
    return ReadLE32(std::span(stored, 4), 0, value) && Edc(p, n) == value;
}

} // namespace kelocodec

int ComputeEDC(const void* data, int length, unsigned long* edc) {
    std::uint32_t value = 0;
    if (data && length > 0)
        value = Edc(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    if (edc)
        *edc = value;
    return 1;
}

int ScrambleSector(unsigned char* sector) {
    if (!sector)
        return 0;
    std::uint8_t* p = sector + kSyncSize;
    const std::uint8_t* s = kScrambler.data();
    int i = 0;
    for (; i + kVecBytes <= kCodedSize; i += kVecBytes)
        Store(p + i, Load(p + i) ^ Load(s + i));
    for (; i < kCodedSize; ++i)
        p[i] ^= s[i];
    return 0;
}

#undef KELO_EDC_FOLDING
