// The EDC and the P and Q code against the plain reference coder, and the parity-check matrices
// of the standard applied to every encoded sector.
#include "codec/SectorCodec.h"
#include "codec/SectorEdc.h"
#include "codec/tests/ReferenceCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using reference::Sector;

Sector RandomSector(std::mt19937& rng) {
    Sector s;
    for (auto& b : s)
        b = static_cast<std::uint8_t>(rng());
    return s;
}

// Every P and Q vector of the sector meets H x V = 0 in both byte planes.
::testing::AssertionResult ProductSyndromesZero(const Sector& s, bool mode2) {
    for (int plane = 0; plane < 2; ++plane) {
        for (int np = 0; np < 43; ++np) {
            const auto syn = reference::Syndromes(s, reference::PVector(np), plane, mode2);
            if (syn[0] || syn[1])
                return ::testing::AssertionFailure() << "P vector " << np << " plane " << plane;
        }
        for (int nq = 0; nq < 26; ++nq) {
            const auto syn = reference::Syndromes(s, reference::QVector(nq), plane, mode2);
            if (syn[0] || syn[1])
                return ::testing::AssertionFailure() << "Q vector " << nq << " plane " << plane;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(EdcTest, MatchesTheBitwiseDefinition) {
    std::mt19937 rng(1);
    const Sector s = RandomSector(rng);
    // Every length up to 300 (the 16- and 64-byte steps and their tails), then sector-sized
    // runs; both the table path and whatever path the processor takes.
    std::vector<int> lengths;
    for (int n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (int n : {2048, 2056, 2064, 2332, 2351, 2352})
        lengths.push_back(n);
    for (int n : lengths) {
        for (int start : {0, 1, 3}) {
            if (start + n > 2352)
                continue;
            unsigned long edc = 0xDEADBEEF;
            EXPECT_EQ(ComputeEDC(s.data() + start, n, &edc), 1);
            const std::uint32_t expected =
                reference::Edc(s.data() + start, static_cast<std::size_t>(n));
            EXPECT_EQ(edc, expected) << "length " << n << " start " << start;
            EXPECT_EQ(kelocodec::EdcByTable(s.data() + start, static_cast<std::size_t>(n)),
                      expected)
                << "length " << n << " start " << start;
        }
    }
}

TEST(EdcTest, KnownValues) {
    // A single 1 bit at the front gives the reversed polynomial itself; the EDC of a zeroed
    // Mode 2 Form 1 area (sub-header and data) is zero, as the register starts at 0.
    const unsigned char one = 0x01;
    unsigned long edc = 0;
    ComputeEDC(&one, 1, &edc);
    EXPECT_EQ(edc, reference::Edc(&one, 1));
    const unsigned char top = 0x80;
    ComputeEDC(&top, 1, &edc);
    EXPECT_EQ(edc, 0xD8018001u);
    const std::vector<unsigned char> zeros(2056, 0);
    ComputeEDC(zeros.data(), 2056, &edc);
    EXPECT_EQ(edc, 0u);
}

TEST(EncodeReferenceTest, RandomSectorsMatchTheReferenceEncoder) {
    std::mt19937 rng(2);
    for (int n = 0; n < 24; ++n) {
        const Sector input = RandomSector(rng);
        const std::uint8_t* header = input.data();
        const std::uint8_t* sub = input.data() + 4;
        const std::uint8_t* data = input.data() + 100;

        Sector mode1;
        mode1.fill(0xCC);
        ASSERT_EQ(EncodeMode1Sector(data, header, mode1.data(), 0), 1);
        EXPECT_EQ(mode1, reference::EncodeMode1(header, data)) << "sector " << n;
        EXPECT_TRUE(ProductSyndromesZero(mode1, false)) << "sector " << n;

        Sector form1;
        form1.fill(0x33);
        ASSERT_EQ(EncodeMode2Form1Sector(data, header, sub, form1.data(), 0), 1);
        EXPECT_EQ(form1, reference::EncodeMode2Form1(header, sub, data)) << "sector " << n;
        EXPECT_TRUE(ProductSyndromesZero(form1, true)) << "sector " << n;
    }
}

TEST(EncodeReferenceTest, ComputeEccOnArbitraryContents) {
    std::mt19937 rng(3);
    for (int n = 0; n < 8; ++n) {
        for (const bool mode2 : {false, true}) {
            Sector s = RandomSector(rng);
            Sector expected = s;
            reference::ComputeParity(expected, mode2);
            ASSERT_EQ(ComputeECC(s.data(), mode2), 1);
            EXPECT_EQ(s, expected) << "sector " << n << " mode2 " << mode2;
            EXPECT_TRUE(ProductSyndromesZero(s, mode2));
        }
    }
}

TEST(SyndromeTest, EveryCodewordMatchesTheParityCheckMatrices) {
    std::mt19937 rng(4);
    for (int n = 0; n < 6; ++n) {
        const Sector s = RandomSector(rng);
        for (const bool mode2 : {false, true}) {
            for (int nq = 0; nq < 26; ++nq) {
                std::uint16_t s0 = 0;
                std::uint16_t s1 = 0;
                QParitySyndromes(nq, s.data(), &s0, &s1, mode2);
                const auto low = reference::Syndromes(s, reference::QVector(nq), 0, mode2);
                const auto high = reference::Syndromes(s, reference::QVector(nq), 1, mode2);
                EXPECT_EQ(s0, low[0] | high[0] << 8) << "Q " << nq;
                EXPECT_EQ(s1, low[1] | high[1] << 8) << "Q " << nq;
            }
            for (int np = 0; np < 43; ++np) {
                std::uint16_t s0 = 0;
                std::uint16_t s1 = 0;
                PParitySyndromes(np, s.data() + 12 + 2 * np, &s0, &s1, mode2);
                const auto low = reference::Syndromes(s, reference::PVector(np), 0, mode2);
                const auto high = reference::Syndromes(s, reference::PVector(np), 1, mode2);
                EXPECT_EQ(s0, low[0] | high[0] << 8) << "P " << np;
                EXPECT_EQ(s1, low[1] | high[1] << 8) << "P " << np;
            }
        }
    }
}

TEST(SyndromeTest, OutOfRangeCodewordsLeaveTheOutputsAlone) {
    Sector s{};
    std::uint16_t s0 = 0x1234;
    std::uint16_t s1 = 0x5678;
    QParitySyndromes(26, s.data(), &s0, &s1, 0);
    QParitySyndromes(-1, s.data(), &s0, &s1, 0);
    PParitySyndromes(43, s.data() + 12, &s0, &s1, 0);
    EXPECT_EQ(s0, 0x1234);
    EXPECT_EQ(s1, 0x5678);
}

TEST(ParitySymbolTest, SolvesTheLastTwoSymbols) {
    // For every pair of sums, p = ParitySymbol and q = sum0 ^ p make p + q = sum0 and
    // alpha p + q = sum1.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; b += 7) {
            const std::uint8_t p =
                ParitySymbol(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
            const std::uint8_t q = static_cast<std::uint8_t>(a ^ p);
            ASSERT_EQ(reference::GfMul(2, p) ^ q, b) << a << " " << b;
        }
    }
    EXPECT_EQ(ParityWord(0x1234, 0xABCD), ParitySymbol(0x12, 0xAB) << 8 | ParitySymbol(0x34, 0xCD));
}

TEST(LocateTest, Positions) {
    struct Case {
        const char* name;
        int isP;
        int position; // where a single error of value 0x37 sits, -1 for crafted syndromes
        std::uint8_t s0, s1;
        int result;
    };
    auto syndromesOf = [](int isP, int position, std::uint8_t value) {
        const int n = isP ? 26 : 45;
        return std::pair<std::uint8_t, std::uint8_t>{
            value, reference::GfMul(reference::GfPow(n - 1 - position), value)};
    };
    std::vector<Case> cases;
    for (int isP : {1, 0})
        for (int position : {0, 1, 13, isP ? 24 : 43, isP ? 25 : 44}) {
            const auto [s0, s1] = syndromesOf(isP, position, 0x37);
            cases.push_back({"single", isP, position, s0, s1, 1});
        }
    cases.push_back({"PastTheEndOfP", 1, -1, 0x01, reference::GfPow(26), 0});
    cases.push_back({"PastTheEndOfQ", 0, -1, 0x01, reference::GfPow(45), 0});
    cases.push_back({"ZeroPlainSum", 0, -1, 0x00, 0x12, 0});
    cases.push_back({"ZeroWeightedSum", 1, -1, 0x12, 0x00, 0});
    for (const Case& c : cases) {
        std::uint8_t value = 0;
        std::uint8_t position = 0xEE;
        EXPECT_EQ(LocateSymbolError(c.s0, c.s1, &value, &position, c.isP), c.result)
            << c.name << " " << c.position;
        if (c.result) {
            EXPECT_EQ(value, 0x37);
            EXPECT_EQ(position, c.position);
        } else {
            EXPECT_EQ(position, 0xEE);
        }
    }
}

TEST(CorrectTest, FixFlagAndDirectCorrection) {
    std::mt19937 rng(5);
    const Sector input = RandomSector(rng);
    Sector good;
    ASSERT_EQ(EncodeMode1Sector(input.data(), input.data() + 2048, good.data(), 0), 1);

    // One error in every P column (row = column mod 24, alternating planes).
    Sector damaged = good;
    for (int c = 0; c < 43; ++c)
        damaged[12 + 2 * reference::PVector(c)[c % 24] + c % 2] ^= static_cast<std::uint8_t>(c + 1);
    Sector s = damaged;
    EXPECT_EQ(CorrectPParity(s.data(), 0, 0), 0);
    EXPECT_EQ(s, damaged);
    EXPECT_EQ(CorrectPParity(s.data(), 0, 1), 1);
    EXPECT_EQ(s, good);
    EXPECT_EQ(CorrectQParity(s.data(), 0, 0), 1);
}

// A Q codeword whose two errors mimic a single error in the header word 0. In Mode 2 the header
// is outside the code, so the correction must not write there: it wrote the "error value" into
// the header and reported the codeword as failed with a damaged header.
TEST(CorrectFaultTest, Mode2ErrorLocatedInTheHeaderIsNotWritten) {
    std::mt19937 rng(6);
    const Sector input = RandomSector(rng);
    const std::uint8_t header[4] = {0x00, 0x02, 0x16, 0x02};
    Sector s;
    ASSERT_EQ(EncodeMode2Form1Sector(input.data(), header, input.data() + 8, s.data(), 0), 1);

    // Errors e1, e2 at positions 1 and 2 of diagonal 0 with alpha^43 e1 + alpha^42 e2 equal to
    // alpha^44 (e1 + e2): the syndromes of one error at position 0, the header word.
    using reference::GfMul;
    using reference::GfPow;
    const std::uint8_t e1 = 0x5B;
    const std::uint8_t e2 =
        GfMul(GfMul(e1, GfPow(43) ^ GfPow(44)), reference::GfInv(GfPow(42) ^ GfPow(44)));
    const std::vector<int> q0 = reference::QVector(0);
    ASSERT_EQ(q0[0], 0);
    s[12 + 2 * q0[1]] ^= e1;
    s[12 + 2 * q0[2]] ^= e2;
    const auto syn = reference::Syndromes(s, q0, 0, true);
    std::uint8_t value = 0;
    std::uint8_t position = 0;
    ASSERT_EQ(LocateSymbolError(syn[0], syn[1], &value, &position, 0), 1);
    ASSERT_EQ(position, 0);

    const Sector damaged = s;
    EXPECT_EQ(CorrectQParity(s.data(), 1, 1), 0);
    EXPECT_EQ(s, damaged);
    EXPECT_EQ(CheckMode2Form1Sector(s.data(), 1), 0);
    EXPECT_EQ(s, damaged);
}

} // namespace
