#include "codec/tests/ReferenceCodec.h"

#include "formats/Bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace reference {

std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) {
    unsigned x = a;
    unsigned product = 0;
    for (unsigned y = b; y != 0; y >>= 1) {
        if (y & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D; // x^8 + x^4 + x^3 + x^2 + 1
    }
    return static_cast<std::uint8_t>(product);
}

std::uint8_t GfPow(int n) {
    std::uint8_t r = 1;
    for (int i = 0; i < n % 255; ++i)
        r = GfMul(r, 2);
    return r;
}

std::uint8_t GfInv(std::uint8_t a) {
    for (unsigned b = 1; b < 256; ++b)
        if (GfMul(a, static_cast<std::uint8_t>(b)) == 1)
            return static_cast<std::uint8_t>(b);
    return 0;
}

std::uint32_t Edc(const std::uint8_t* data, std::size_t length) {
    // (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1) = x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1,
    // bits taken least significant first, so the register holds the polynomial reversed.
    constexpr int kTerms[] = {31, 16, 15, 4, 3, 1, 0};
    std::uint32_t reversed = 0;
    for (int t : kTerms)
        reversed |= 1u << (31 - t);
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned in = (data[i] >> bit) & 1;
            const unsigned out = (r ^ in) & 1;
            r >>= 1;
            if (out)
                r ^= reversed;
        }
    }
    return r;
}

std::vector<std::uint8_t> ScramblerSequence() {
    // s(n + 15) = s(n) + s(n + 1) for x^15 + x + 1, preset 000000000000001 (s(0) = 1).
    std::vector<int> bits(2340 * 8, 0);
    bits[0] = 1;
    for (std::size_t n = 15; n < bits.size(); ++n)
        bits[n] = bits[n - 15] ^ bits[n - 14];
    std::vector<std::uint8_t> out(2340, 0);
    for (std::size_t n = 0; n < bits.size(); ++n)
        out[n / 8] |= static_cast<std::uint8_t>(bits[n] << (n % 8));
    return out;
}

std::uint8_t Symbol(const Sector& s, int word, int plane, bool mode2) {
    if (mode2 && word < 2)
        return 0;
    return s[12 + 2 * word + plane];
}

std::vector<int> PVector(int np) {
    std::vector<int> v;
    for (int k = 0; k < 26; ++k)
        v.push_back(43 * k + np);
    return v;
}

std::vector<int> QVector(int nq) {
    std::vector<int> v;
    for (int k = 0; k < 43; ++k)
        v.push_back((44 * k + 43 * nq) % 1118);
    v.push_back(43 * 26 + nq);
    v.push_back(44 * 26 + nq);
    return v;
}

std::array<std::uint8_t, 2> Syndromes(const Sector& s, const std::vector<int>& vector, int plane,
                                      bool mode2) {
    const int n = static_cast<int>(vector.size());
    std::uint8_t s0 = 0;
    std::uint8_t s1 = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t v = Symbol(s, vector[i], plane, mode2);
        s0 ^= v;
        s1 ^= GfMul(GfPow(n - 1 - i), v);
    }
    return {s0, s1};
}

namespace {

// Solves the two parity symbols of a vector whose last two symbols carry the weights alpha and
// 1: with a and b the two syndromes over the data, p + q = a and alpha p + q = b.
void SolveParity(Sector& s, const std::vector<int>& vector, bool mode2) {
    const int p = vector[vector.size() - 2];
    const int q = vector[vector.size() - 1];
    for (int plane = 0; plane < 2; ++plane) {
        s[12 + 2 * p + plane] = 0;
        s[12 + 2 * q + plane] = 0;
        const auto [a, b] = Syndromes(s, vector, plane, mode2);
        const std::uint8_t first = GfMul(static_cast<std::uint8_t>(a ^ b), GfInv(1 ^ 2));
        s[12 + 2 * p + plane] = first;
        s[12 + 2 * q + plane] = static_cast<std::uint8_t>(a ^ first);
    }
}

} // namespace

void ComputeParity(Sector& s, bool mode2) {
    for (int np = 0; np < 43; ++np)
        SolveParity(s, PVector(np), mode2);
    for (int nq = 0; nq < 26; ++nq)
        SolveParity(s, QVector(nq), mode2);
}

namespace {

void PutSyncAndHeader(Sector& s, const std::uint8_t* header4) {
    s.fill(0);
    s[0] = 0;
    for (int i = 1; i <= 10; ++i)
        s[i] = 0xFF;
    s[11] = 0;
    std::memcpy(&s[12], header4, 4);
}

} // namespace

Sector EncodeMode1(const std::uint8_t* header4, const std::uint8_t* data2048) {
    Sector s;
    PutSyncAndHeader(s, header4);
    std::memcpy(&s[16], data2048, 2048);
    if (!PutLE32(s, 2064, Edc(s.data(), 2064)))
        ADD_FAILURE() << "no room for the EDC";
    ComputeParity(s, false);
    return s;
}

Sector EncodeMode2Form1(const std::uint8_t* header4, const std::uint8_t* subHeader8,
                        const std::uint8_t* data2048) {
    Sector s;
    PutSyncAndHeader(s, header4);
    std::memcpy(&s[16], subHeader8, 8);
    std::memcpy(&s[24], data2048, 2048);
    if (!PutLE32(s, 2072, Edc(&s[16], 2056)))
        ADD_FAILURE() << "no room for the EDC";
    ComputeParity(s, true);
    return s;
}

} // namespace reference
