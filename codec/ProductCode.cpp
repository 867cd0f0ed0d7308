// The Reed-Solomon product code of CD-ROM sectors: P and Q parity, their syndromes and the
// correction of one wrong byte per codeword and byte plane.
//
// The 2340 bytes from offset 12 form 26 rows of 43 words (86 bytes); P codeword c is column c,
// rows 0-25, and Q codeword d takes word i from column i, row (d + i) mod 26, for i = 0-42. Both
// codes weight their symbols by alpha^(n - 1 - i) and end in two parity symbols of weight alpha
// and 1.
//
// The sums work on whole rows, sixteen bytes per vector: both byte planes and all columns of a
// row at once. The weighted sums come out of a Horner loop over the rows, so the only
// multiplication inside the loops is by alpha, done on all bytes at once (MulAlpha). For Q the
// rows are added into an accumulator in which row r is shifted by 25 - r words: each diagonal
// then collects in the accumulator slots j = 25 - d, 51 - d and 77 - d, and a word of column c
// lands in slot c - r + 25. The column weight alpha^(44 - c) is thereby split into the row
// factor alpha^(25 - r), which the Horner loop supplies, and a slot factor alpha^(44 - j),
// applied once per slot at the end.
#include "codec/SectorCodec.h"

#include "codec/ByteLanes.h"
#include "codec/CodecTables.h"
#include "formats/Bytes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

using namespace kelocodec;

namespace {

using Lane = std::uint64_t; // one word's two byte planes (low 16 bits), for MulAlphaLanes

// kKeep[i][j]: byte j kept when j >= i (the first i bytes cleared).
constexpr std::array<std::array<std::uint8_t, kVecBytes>, kVecBytes + 1> MakeKeepFrom() {
    std::array<std::array<std::uint8_t, kVecBytes>, kVecBytes + 1> t{};
    for (int i = 0; i <= kVecBytes; ++i)
        for (int j = i; j < kVecBytes; ++j)
            t[i][j] = 0xFF;
    return t;
}

constexpr auto kKeepFrom = MakeKeepFrom();

inline Vec KeepFrom(int first) {
    return Load(kKeepFrom[first].data());
}
inline Vec KeepBelow(int end) {
    return ~KeepFrom(end);
}

constexpr int kRowVecs = 6;                      // 96 bytes cover a row's 86
constexpr int kSkewSlots = kColumns + kRows - 1; // 68 words of the shifted Q accumulator
constexpr int kSkewVecs = 9;                     // 144 bytes cover its 136
constexpr int kHeaderBytes = 4;
static_assert(kRowVecs * kVecBytes >= kRowBytes && kSkewVecs * kVecBytes >= 2 * kSkewSlots);

struct PlaneSums {
    std::uint8_t s0[kRowVecs * kVecBytes]; // plain sums, byte 2c + plane
    std::uint8_t s1[kRowVecs * kVecBytes]; // weighted sums
};

// Column sums over rows 0 to rows - 1: s0 plain, s1 weighted by alpha^(rows - 1 + extraAlpha - r).
// With mode2 the header bytes count as zero. The last vector of a row reaches 10 bytes into the
// next row, which is why area must lie in a whole sector.
PlaneSums SumColumns(const std::uint8_t* area, int rows, bool mode2, int extraAlpha) {
    Vec a0[kRowVecs] = {};
    Vec a1[kRowVecs] = {};
    const Vec tail = KeepBelow(kRowBytes - (kRowVecs - 1) * kVecBytes);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = area + r * kRowBytes;
        Vec v[kRowVecs];
        KELO_CODEC_UNROLL
        for (int k = 0; k < kRowVecs; ++k)
            v[k] = Load(row + kVecBytes * k);
        v[kRowVecs - 1] &= tail;
        if (r == 0 && mode2)
            v[0] &= KeepFrom(kHeaderBytes);
        KELO_CODEC_UNROLL
        for (int k = 0; k < kRowVecs; ++k) {
            a0[k] ^= v[k];
            a1[k] = MulAlpha(a1[k]) ^ v[k];
        }
    }
    for (int n = 0; n < extraAlpha; ++n)
        for (int k = 0; k < kRowVecs; ++k)
            a1[k] = MulAlpha(a1[k]);
    PlaneSums sums;
    for (int k = 0; k < kRowVecs; ++k) {
        Store(sums.s0 + kVecBytes * k, a0[k]);
        Store(sums.s1 + kVecBytes * k, a1[k]);
    }
    return sums;
}

// Slot factor of the shifted Q accumulator: alpha^(44 - j) for slot j.
constexpr std::array<std::uint8_t, kSkewSlots> MakeSlotWeights() {
    std::array<std::uint8_t, kSkewSlots> t{};
    for (int j = 0; j < kSkewSlots; ++j)
        t[j] = static_cast<std::uint8_t>((44 - j + 255) % 255);
    return t;
}

constexpr auto kSlotWeights = MakeSlotWeights();

struct DiagonalSums {
    std::uint8_t s0[2 * kDiagonals]; // byte 2d + plane
    std::uint8_t s1[2 * kDiagonals];
};

// Plain and weighted sums of the 43 data words of every Q codeword. area must be sector + 12
// of a whole sector: the first and last vectors of a row are read a few bytes beyond the row.
DiagonalSums SumDiagonals(const std::uint8_t* area, bool mode2) {
    Vec a0[kSkewVecs] = {};
    Vec a1[kSkewVecs] = {};
    for (int r = 0; r < kRows; ++r) {
        KELO_CODEC_UNROLL
        for (int k = 0; k < kSkewVecs; ++k)
            a1[k] = MulAlpha(a1[k]);
        // Row r starts at accumulator byte shift; accumulator byte b takes area byte base + b.
        const int shift = 2 * (kRows - 1 - r);
        const int base = r * kRowBytes - shift;
        const int first = shift / kVecBytes;
        const int last = (shift + kRowBytes - 1) / kVecBytes;
        const int skip = shift % kVecBytes + ((r == 0 && mode2) ? kHeaderBytes : 0);

        Vec v = Load(area + (base + kVecBytes * first)) & KeepFrom(skip);
        a0[first] ^= v;
        a1[first] ^= v;
        for (int k = first + 1; k < last; ++k) {
            v = Load(area + (base + kVecBytes * k));
            a0[k] ^= v;
            a1[k] ^= v;
        }
        v = Load(area + (base + kVecBytes * last)) &
            KeepBelow(shift + kRowBytes - kVecBytes * last);
        a0[last] ^= v;
        a1[last] ^= v;
    }

    std::uint8_t b0[kSkewVecs * kVecBytes];
    std::uint8_t b1[kSkewVecs * kVecBytes];
    for (int k = 0; k < kSkewVecs; ++k) {
        Store(b0 + kVecBytes * k, a0[k]);
        Store(b1 + kVecBytes * k, a1[k]);
    }
    DiagonalSums sums;
    for (int d = 0; d < kDiagonals; ++d) {
        for (int plane = 0; plane < 2; ++plane) {
            std::uint8_t x0 = 0;
            std::uint8_t x1 = 0;
            for (int j = kRows - 1 - d; j < kSkewSlots; j += kRows) {
                x0 ^= b0[2 * j + plane];
                x1 ^= GfMulExp(b1[2 * j + plane], kSlotWeights[j]);
            }
            sums.s0[2 * d + plane] = x0;
            sums.s1[2 * d + plane] = x1;
        }
    }
    return sums;
}

void ComputePParity(std::uint8_t* area, bool mode2) {
    // Rows 0-23 weighted alpha^(23 - r); two more alphas give the codeword weights alpha^(25 - r).
    const PlaneSums sums = SumColumns(area, kDataRows, mode2, 2);
    std::uint8_t* p0 = area + kDataRows * kRowBytes;
    std::uint8_t* p1 = p0 + kRowBytes;
    for (int b = 0; b < kRowBytes; ++b) {
        const std::uint8_t first = kParityA[sums.s0[b] ^ sums.s1[b]];
        p0[b] = first;
        p1[b] = sums.s0[b] ^ first;
    }
}

void ComputeQParity(std::uint8_t* area, bool mode2) {
    const DiagonalSums sums = SumDiagonals(area, mode2);
    std::uint8_t* q0 = area + 2 * kQ0Word;
    std::uint8_t* q1 = area + 2 * kQ1Word;
    for (int b = 0; b < 2 * kDiagonals; ++b) {
        const std::uint8_t first = kParityA[sums.s0[b] ^ sums.s1[b]];
        q0[b] = first;
        q1[b] = sums.s0[b] ^ first;
    }
}

// The syndromes of all 43 P columns, byte 2c + plane.
PlaneSums PSyndromes(const std::uint8_t* area, bool mode2) {
    return SumColumns(area, kRows, mode2, 0);
}

// The syndromes of all 26 Q codewords, byte 2d + plane.
DiagonalSums QSyndromes(const std::uint8_t* area, bool mode2) {
    DiagonalSums sums = SumDiagonals(area, mode2);
    const std::uint8_t* q0 = area + 2 * kQ0Word;
    const std::uint8_t* q1 = area + 2 * kQ1Word;
    for (int b = 0; b < 2 * kDiagonals; ++b) {
        sums.s0[b] ^= q0[b] ^ q1[b];
        sums.s1[b] ^= GfMulExp(q0[b], 1) ^ q1[b];
    }
    return sums;
}

bool IsHeaderWord(int word) {
    return word < 2;
}

// Corrects one byte plane of a codeword: locates the error and XORs the value into that plane
// of the located word. positions maps a codeword position to its word number.
template <typename WordOf>
void CorrectPlane(std::uint8_t* area, BYTE s0, BYTE s1, int plane, bool isP, bool mode2,
                  WordOf wordOf) {
    if (s0 == 0 && s1 == 0)
        return;
    BYTE value = 0;
    BYTE position = 0;
    if (!LocateSymbolError(s0, s1, &value, &position, isP))
        return;
    const int word = wordOf(position);
    // In Mode 2 the header is outside the code: an error located there is a mislocation, and
    // writing it would only damage the header.
    if (mode2 && IsHeaderWord(word))
        return;
    area[2 * word + plane] ^= value;
}

} // namespace

BYTE ParitySymbol(BYTE sum0, BYTE sum1) {
    return kParityA[sum0 ^ sum1];
}

WORD ParityWord(WORD sum0, WORD sum1) {
    const BYTE low = ParitySymbol(static_cast<BYTE>(sum0), static_cast<BYTE>(sum1));
    const BYTE high = ParitySymbol(static_cast<BYTE>(sum0 >> 8), static_cast<BYTE>(sum1 >> 8));
    return static_cast<WORD>(high << 8 | low);
}

int ComputeECC(unsigned char* sector, int mode2) {
    if (!sector)
        return 0;
    std::uint8_t* area = sector + kHeaderOffset;
    ComputePParity(area, mode2 != 0);
    ComputeQParity(area, mode2 != 0);
    return 1;
}

void QParitySyndromes(int codeword, const unsigned char* sector, WORD* s0, WORD* s1, int mode2) {
    if (!sector || !s0 || !s1 || codeword < 0 || codeword >= kDiagonals)
        return;
    const std::span<const std::uint8_t> area(sector + kHeaderOffset, kCodedSize);
    Lane a0 = 0;
    Lane a1 = 0;
    for (const std::uint16_t word : kQPositions[codeword]) {
        std::uint16_t w = 0;
        if (!(mode2 && IsHeaderWord(word)) && !ReadLE16(area, 2u * word, w))
            return;
        a0 ^= w;
        a1 = MulAlphaLanes(a1) ^ w;
    }
    *s0 = static_cast<WORD>(a0);
    *s1 = static_cast<WORD>(a1);
}

void PParitySyndromes(int column, const unsigned char* firstWord, WORD* s0, WORD* s1, int mode2) {
    if (!firstWord || !s0 || !s1 || column < 0 || column >= kColumns)
        return;
    // The column's words, one per row.
    const std::span<const std::uint8_t> rows(firstWord, (kRows - 1) * kRowBytes + 2);
    Lane a0 = 0;
    Lane a1 = 0;
    for (int r = 0; r < kRows; ++r) {
        const bool zero = mode2 && r == 0 && IsHeaderWord(column);
        std::uint16_t w = 0;
        if (!zero && !ReadLE16(rows, static_cast<std::size_t>(r * kRowBytes), w))
            return;
        a0 ^= w;
        a1 = MulAlphaLanes(a1) ^ w;
    }
    *s0 = static_cast<WORD>(a0);
    *s1 = static_cast<WORD>(a1);
}

int LocateSymbolError(BYTE s0, BYTE s1, BYTE* value, BYTE* position, int isP) {
    if (!value || !position)
        return 0;
    *value = s0;
    // A single error gives two non-zero syndromes; anything else has no logarithm to work from.
    if (s0 == 0 || s1 == 0)
        return 0;
    const int distance = (kGf.log[s1] - kGf.log[s0] + 255) % 255;
    const int located = (isP ? kRows - 1 : kDiagonalData + 1) - distance;
    if (located < 0)
        return 0;
    *position = static_cast<BYTE>(located);
    return 1;
}

int CorrectQParity(unsigned char* sector, int mode2, int fix) {
    if (!sector)
        return 0;
    std::uint8_t* area = sector + kHeaderOffset;
    const DiagonalSums sums = QSyndromes(area, mode2 != 0);
    int result = 1;
    for (int d = 0; d < kDiagonals; ++d) {
        const BYTE* s0 = sums.s0 + 2 * d;
        const BYTE* s1 = sums.s1 + 2 * d;
        if ((s0[0] | s0[1] | s1[0] | s1[1]) == 0)
            continue;
        if (!fix) {
            result = 0;
            continue;
        }
        const auto wordOf = [d](int position) { return kQPositions[d][position]; };
        for (int plane = 0; plane < 2; ++plane)
            CorrectPlane(area, s0[plane], s1[plane], plane, false, mode2 != 0, wordOf);
        WORD t0 = 0;
        WORD t1 = 0;
        QParitySyndromes(d, sector, &t0, &t1, mode2);
        if (t0 != 0 || t1 != 0)
            result = 0;
    }
    return result;
}

int CorrectPParity(unsigned char* sector, int mode2, int fix) {
    if (!sector)
        return 0;
    std::uint8_t* area = sector + kHeaderOffset;
    const PlaneSums sums = PSyndromes(area, mode2 != 0);
    int result = 1;
    for (int c = 0; c < kColumns; ++c) {
        const BYTE* s0 = sums.s0 + 2 * c;
        const BYTE* s1 = sums.s1 + 2 * c;
        if ((s0[0] | s0[1] | s1[0] | s1[1]) == 0)
            continue;
        if (!fix) {
            result = 0;
            continue;
        }
        const auto wordOf = [c](int position) { return position * kColumns + c; };
        for (int plane = 0; plane < 2; ++plane)
            CorrectPlane(area, s0[plane], s1[plane], plane, true, mode2 != 0, wordOf);
        WORD t0 = 0;
        WORD t1 = 0;
        PParitySyndromes(c, area + 2 * c, &t0, &t1, mode2);
        if (t0 != 0 || t1 != 0)
            result = 0;
    }
    return result;
}
