// Encoding, checking and repairing, mode detection, empty raw sectors and the scrambler.
#include "codec/SectorCodec.h"
#include "codec/tests/ReferenceCodec.h"
#include "formats/Bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace {

using Sector = std::array<unsigned char, 2352>;

constexpr unsigned char kHeader[4] = {0x00, 0x02, 0x17, 0x01};
constexpr unsigned char kMode2Header[4] = {0x12, 0x34, 0x56, 0x02};
constexpr unsigned char kSubHeader[8] = {0x01, 0x02, 0x08, 0x00, 0x01, 0x02, 0x08, 0x00};

std::vector<unsigned char> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

Sector Mode1Sector(unsigned seed) {
    const auto data = RandomBytes(2048, seed);
    Sector s{};
    EXPECT_EQ(EncodeMode1Sector(data.data(), kHeader, s.data(), 0), 1);
    return s;
}

Sector Form1Sector(unsigned seed) {
    const auto data = RandomBytes(2048, seed);
    Sector s{};
    EXPECT_EQ(EncodeMode2Form1Sector(data.data(), kMode2Header, kSubHeader, s.data(), 0), 1);
    return s;
}

// Byte offset in the raw sector of one byte plane of word i of Q codeword d.
int QByte(int d, int i, int plane) {
    return 12 + 2 * reference::QVector(d)[i] + plane;
}

// ---- Round trips and repairs ---------------------------------------------------------------

enum class Shape { Mode1, Form1, Form1Block };

struct Flip {
    int offset; // in the raw sector
    unsigned char mask;
};

struct RepairCase {
    const char* name;
    Shape shape;
    std::vector<Flip> flips;
    int withoutFix;
    int withFix;
};

int Check(Shape shape, unsigned char* sector, int fix) {
    switch (shape) {
    case Shape::Mode1:
        return CheckMode1Sector(sector, fix);
    case Shape::Form1:
        return CheckMode2Form1Sector(sector, fix);
    case Shape::Form1Block:
        return CheckMode2Form1Block(sector + 16, fix);
    }
    return -1;
}

std::vector<Flip> OneErrorInEveryQCodeword() {
    // Diagonal d, word d: one error per Q codeword, each in a different P column.
    std::vector<Flip> flips;
    for (int d = 0; d < 26; ++d)
        flips.push_back({QByte(d, d + 2, d % 2), static_cast<unsigned char>(0x11 + d)});
    return flips;
}

const std::vector<RepairCase>& RepairCases() {
    static const std::vector<RepairCase> cases = {
        {"Mode1Clean", Shape::Mode1, {}, 1, 1},
        {"Form1Clean", Shape::Form1, {}, 1, 1},
        {"Form1BlockClean", Shape::Form1Block, {}, 1, 1},
        {"Mode1UserDataByte", Shape::Mode1, {{1000, 0x5A}}, 0, 1},
        {"Form1UserDataByte", Shape::Form1, {{1000, 0x5A}}, 0, 1},
        {"Form1BlockUserDataByte", Shape::Form1Block, {{1000, 0x5A}}, 0, 1},
        {"Mode1HeaderByteIsCoded", Shape::Mode1, {{13, 0x01}}, 0, 1},
        {"Form1SubHeaderByte", Shape::Form1, {{18, 0x20}}, 0, 1},
        {"Form1BlockSubHeaderByte", Shape::Form1Block, {{22, 0x08}}, 0, 1},
        {"Mode1EdcByte", Shape::Mode1, {{2066, 0xFF}}, 0, 1},
        {"Form1EdcByte", Shape::Form1, {{2075, 0x80}}, 0, 1},
        {"Mode1BothPlanesOfOneWord", Shape::Mode1, {{500, 0x0F}, {501, 0xF0}}, 0, 1},
        {"Mode1FirstAndLastDataByte", Shape::Mode1, {{16, 0x01}, {2063, 0x80}}, 0, 1},
        {"Mode1OneErrorInEveryQCodeword", Shape::Mode1, OneErrorInEveryQCodeword(), 0, 1},
        {"Form1BlockOneErrorInEveryQCodeword", Shape::Form1Block, OneErrorInEveryQCodeword(), 0, 1},
        // Outside the code in Mode 2: the EDC does not cover the header either.
        {"Form1HeaderIsNotCoded", Shape::Form1, {{12, 0x40}, {15, 0x01}}, 1, 1},
        // Two errors in one Q codeword and byte plane: equal values cancel in the plain syndrome,
        // and 0x01 / 0x02 at positions 5 and 20 point outside the codeword.
        {"Mode1TwoEqualErrorsInOneQPlane",
         Shape::Mode1,
         {{QByte(7, 3, 0), 0x44}, {QByte(7, 30, 0), 0x44}},
         0,
         0},
        {"Mode1TwoErrorsInOneQPlane",
         Shape::Mode1,
         {{QByte(3, 5, 0), 0x01}, {QByte(3, 20, 0), 0x02}},
         0,
         0},
        {"Form1TwoErrorsInOneQPlane",
         Shape::Form1,
         {{QByte(3, 5, 1), 0x01}, {QByte(3, 20, 1), 0x02}},
         0,
         0},
        {"Form1BlockTwoErrorsInOneQPlane",
         Shape::Form1Block,
         {{QByte(3, 5, 0), 0x01}, {QByte(3, 20, 0), 0x02}},
         0,
         0},
    };
    return cases;
}

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.name;
}

class RepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTest, ChecksAndRepairs) {
    const RepairCase& c = GetParam();
    const Sector good = c.shape == Shape::Mode1 ? Mode1Sector(11) : Form1Sector(12);
    Sector damaged = good;
    for (const Flip& f : c.flips)
        damaged[f.offset] ^= f.mask;

    Sector s = damaged;
    EXPECT_EQ(Check(c.shape, s.data(), 0), c.withoutFix);
    EXPECT_EQ(s, damaged) << "a check without fix changed the sector";

    s = damaged;
    EXPECT_EQ(Check(c.shape, s.data(), 1), c.withFix);
    if (c.withFix == 0) {
        EXPECT_EQ(s, damaged) << "a failed repair must leave the sector as it was";
    } else if (c.withoutFix == 0) {
        EXPECT_EQ(s, good) << "the repair did not restore the encoded sector";
        EXPECT_EQ(Check(c.shape, s.data(), 0), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairTest, ::testing::ValuesIn(RepairCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeTest, RandomSectorsCheckCleanAndRepairAnyOneByte) {
    std::mt19937 rng(7);
    for (unsigned seed = 0; seed < 40; ++seed) {
        const bool form1 = seed % 2;
        const Sector good = form1 ? Form1Sector(seed) : Mode1Sector(seed);
        Sector s = good;
        ASSERT_EQ(form1 ? CheckMode2Form1Sector(s.data(), 0) : CheckMode1Sector(s.data(), 0), 1);
        // Any coded byte: user data, EDC, zero field, P or Q parity (and the header in Mode 1).
        const int from = form1 ? 16 : 12;
        const int offset = from + static_cast<int>(rng() % (2352 - from));
        s[offset] ^= static_cast<unsigned char>(1 + rng() % 255);
        const int fixed =
            form1 ? CheckMode2Form1Sector(s.data(), 1) : CheckMode1Sector(s.data(), 1);
        EXPECT_EQ(fixed, 1) << "seed " << seed << " offset " << offset;
        // A flip outside what the EDC covers (the Mode 1 zero field, the parity) leaves the EDC
        // intact: the sector checks good and nothing is repaired.
        if (offset < (form1 ? 2076 : 2068)) {
            EXPECT_EQ(s, good) << "seed " << seed << " offset " << offset;
        }
    }
}

TEST(EncodeTest, HeaderKindOneLowersTheMinuteByte) {
    const auto data = RandomBytes(2048, 3);
    const unsigned char header[4] = {0x62, 0x29, 0x74, 0x01};
    struct Case {
        int kind;
        unsigned char minute;
    };
    for (const Case c : {Case{0, 0x62}, Case{1, 0x02}, Case{2, 0x62}, Case{3, 0x62}}) {
        Sector m1{};
        Sector m2{};
        ASSERT_EQ(EncodeMode1Sector(data.data(), header, m1.data(), c.kind), 1);
        ASSERT_EQ(EncodeMode2Form1Sector(data.data(), header, kSubHeader, m2.data(), c.kind), 1);
        EXPECT_EQ(m1[12], c.minute) << "kind " << c.kind;
        EXPECT_EQ(m2[12], c.minute) << "kind " << c.kind;
        EXPECT_EQ(CheckMode1Sector(m1.data(), 0), 1);
        EXPECT_EQ(CheckMode2Form1Sector(m2.data(), 0), 1);
    }
}

TEST(EncodeTest, InPlaceDataGivesTheSameSector) {
    const auto data = RandomBytes(2048, 4);
    Sector apart{};
    Sector inPlace{};
    ASSERT_EQ(EncodeMode1Sector(data.data(), kHeader, apart.data(), 0), 1);
    std::memcpy(inPlace.data() + 16, data.data(), 2048);
    ASSERT_EQ(EncodeMode1Sector(inPlace.data() + 16, kHeader, inPlace.data(), 0), 1);
    EXPECT_EQ(inPlace, apart);

    ASSERT_EQ(EncodeMode2Form1Sector(data.data(), kMode2Header, kSubHeader, apart.data(), 0), 1);
    inPlace.fill(0xEE);
    std::memcpy(inPlace.data() + 24, data.data(), 2048);
    std::memcpy(inPlace.data() + 16, kSubHeader, 8);
    ASSERT_EQ(EncodeMode2Form1Sector(inPlace.data() + 24, kMode2Header, inPlace.data() + 16,
                                     inPlace.data(), 0),
              1);
    EXPECT_EQ(inPlace, apart);
}

TEST(EncodeTest, LayoutOfTheFixedFields) {
    const Sector m1 = Mode1Sector(5);
    const unsigned char sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(m1.data(), sync, 12), 0);
    EXPECT_EQ(std::memcmp(m1.data() + 12, kHeader, 4), 0);
    for (int i = 2068; i < 2076; ++i)
        EXPECT_EQ(m1[i], 0) << i;
    unsigned long edc = 0;
    std::uint32_t stored = 0;
    ComputeEDC(m1.data(), 2064, &edc);
    ASSERT_TRUE(ReadLE32(m1, 2064, stored));
    EXPECT_EQ(edc, stored);

    const Sector m2 = Form1Sector(5);
    EXPECT_EQ(std::memcmp(m2.data() + 12, kMode2Header, 4), 0);
    EXPECT_EQ(std::memcmp(m2.data() + 16, kSubHeader, 8), 0);
    ComputeEDC(m2.data() + 16, 2056, &edc);
    ASSERT_TRUE(ReadLE32(m2, 2072, stored));
    EXPECT_EQ(edc, stored);
}

// The codec recomputed and stored the EDC once Q and P reported no error left, whether or not
// anything had been corrected: a sector whose parity is intact but whose EDC disagrees (more
// errors than the parity sees, or a miscorrection) came back as repaired, with a forged EDC
// that no longer matched its own parity.
TEST(CheckFaultTest, StaleEdcUnderIntactParityIsNotForged) {
    for (const bool form1 : {false, true}) {
        Sector s = form1 ? Form1Sector(21) : Mode1Sector(21);
        s[1500] ^= 0x10;
        ComputeECC(s.data(), form1);
        const Sector before = s;
        EXPECT_EQ(CorrectQParity(s.data(), form1, 0), 1);
        EXPECT_EQ(CorrectPParity(s.data(), form1, 0), 1);
        for (const int fix : {0, 1}) {
            const int result =
                form1 ? CheckMode2Form1Sector(s.data(), fix) : CheckMode1Sector(s.data(), fix);
            EXPECT_EQ(result, 0) << "form1 " << form1 << " fix " << fix;
            EXPECT_EQ(s, before);
        }
    }
}

// ---- Form 2 --------------------------------------------------------------------------------

struct Form2Case {
    const char* name;
    bool zeroEdc; // store 0 as the EDC (no EDC)
    bool damage;  // change a data byte after the EDC was stored
    int fix;
    int result;
    bool edcRewritten;
};

void PrintTo(const Form2Case& c, std::ostream* os) {
    *os << c.name;
}

class Form2Test : public ::testing::TestWithParam<Form2Case> {};

TEST_P(Form2Test, EdcRules) {
    const Form2Case& c = GetParam();
    Sector s{};
    const auto data = RandomBytes(2324, 9);
    s[15] = 2;
    const unsigned char sub[8] = {1, 1, 0x64, 0x7F, 1, 1, 0x64, 0x7F};
    std::memcpy(s.data() + 16, sub, 8);
    std::memcpy(s.data() + 24, data.data(), data.size());
    unsigned long edc = 0;
    ComputeEDC(s.data() + 16, 2332, &edc);
    const std::uint32_t good = c.zeroEdc ? 0 : static_cast<std::uint32_t>(edc);
    ASSERT_TRUE(PutLE32(s, 2348, good));
    if (c.damage)
        s[700] ^= 0x01;

    for (const bool block : {false, true}) {
        Sector t = s;
        const int r = block ? CheckMode2Form2Block(t.data() + 16, c.fix)
                            : CheckMode2Form2Sector(t.data(), c.fix);
        EXPECT_EQ(r, c.result) << (block ? "block" : "sector");
        Sector expected = s;
        if (c.edcRewritten) {
            ComputeEDC(s.data() + 16, 2332, &edc);
            ASSERT_TRUE(PutLE32(expected, 2348, static_cast<std::uint32_t>(edc)));
        }
        EXPECT_EQ(t, expected) << (block ? "block" : "sector");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form2Test,
    ::testing::Values(Form2Case{"NoEdc", true, false, 0, 1, false},
                      Form2Case{"NoEdcDamagedIsNotLookedAt", true, true, 0, 1, false},
                      Form2Case{"Matching", false, false, 0, 1, false},
                      Form2Case{"MatchingWithFix", false, false, 1, 1, false},
                      Form2Case{"Mismatch", false, true, 0, 0, false},
                      Form2Case{"MismatchWithFixStoresTheEdc", false, true, 1, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Mode detection ------------------------------------------------------------------------

TEST(DetectTest, SectorModes) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, unsigned char>> bytes; // set on a zeroed sector
        int mode;
    };
    const std::vector<Case> cases = {
        {"Zeroed", {}, 3},
        {"Mode1", {{15, 1}}, 0},
        {"Mode1WithBlockIndicatorBits", {{15, 0xE1}}, 0},
        {"Mode2Form1", {{15, 2}, {18, 0x08}}, 1},
        {"Mode2ZeroSubMode", {{15, 2}}, 1},
        {"Mode2Form2", {{15, 2}, {18, 0x20}}, 2},
        {"Mode2Form2Video", {{15, 2}, {18, 0x62}}, 2},
        {"Mode0WithSubModeByte", {{18, 0x20}}, 4},
        {"Mode3", {{15, 3}}, 4},
        {"Mode0WithSync", {{1, 0xFF}, {10, 0xFF}}, 4},
        {"Mode0WithEdcField", {{2350, 1}}, 4},
        {"Mode0DataIsNotLookedAt", {{1000, 0xAA}, {2347, 1}}, 3},
    };
    for (const Case& c : cases) {
        Sector s{};
        for (const auto& [offset, value] : c.bytes)
            s[offset] = value;
        EXPECT_EQ(DetectSectorMode(s.data()), c.mode) << c.name;
    }
    EXPECT_EQ(DetectSectorMode(nullptr), 4);
    EXPECT_EQ(DetectSectorMode(Mode1Sector(1).data()), 0);
    EXPECT_EQ(DetectSectorMode(Form1Sector(1).data()), 1);

    const unsigned char form1[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
    const unsigned char form2[8] = {1, 1, 0x64, 0x7F, 1, 1, 0x64, 0x7F};
    EXPECT_EQ(DetectMode2Form(form1), 1);
    EXPECT_EQ(DetectMode2Form(form2), 2);
    EXPECT_EQ(DetectMode2Form(nullptr), 4);
}

// ---- Empty raw sectors ---------------------------------------------------------------------

TEST(BuildRawSectorTest, HeadersAndContents) {
    struct Case {
        int trackMode;
        unsigned long address;
        int absolute;
        int result;
        std::array<unsigned char, 4> header; // when built
    };
    const std::vector<Case> cases = {
        {5, 0, 0, 1, {0x00, 0x02, 0x00, 0x01}},
        {6, 0, 0, 1, {0x00, 0x02, 0x00, 0x02}},
        {5, 0, 1, 1, {0x00, 0x00, 0x00, 0x01}},
        {5, 149, 1, 1, {0x00, 0x01, 0x74, 0x01}},
        {6, 4350, 0, 1, {0x01, 0x00, 0x00, 0x02}},
        {5, 16, 0, 1, {0x00, 0x02, 0x16, 0x01}},
        {5, 449849, 0, 1, {0x99, 0x59, 0x74, 0x01}},
        {6, 449999, 1, 1, {0x99, 0x59, 0x74, 0x02}},
        {5, 449850, 0, 0, {}}, // past 99:59:74: no BCD minute for it
        {6, 450000, 1, 0, {}},
    };
    for (const Case& c : cases) {
        Sector s;
        s.fill(0xA5);
        EXPECT_EQ(BuildRawSector(s.data(), c.trackMode, c.address, c.absolute), c.result)
            << c.trackMode << " " << c.address;
        if (c.result == 0) {
            Sector untouched;
            untouched.fill(0xA5);
            EXPECT_EQ(s, untouched);
            continue;
        }
        EXPECT_TRUE(std::equal(c.header.begin(), c.header.end(), s.begin() + 12))
            << c.trackMode << " " << c.address;
        const bool mode1 = c.trackMode == 5;
        EXPECT_EQ(DetectSectorMode(s.data()), mode1 ? 0 : 1);
        EXPECT_EQ(mode1 ? CheckMode1Sector(s.data(), 0) : CheckMode2Form1Sector(s.data(), 0), 1);
        // User data, and in Mode 2 the sub-header before it, are zero.
        for (int i = 16; i < (mode1 ? 2064 : 2072); ++i)
            ASSERT_EQ(s[i], 0) << i;
    }
}

TEST(BuildRawSectorTest, OtherTrackModesLeaveTheBufferAlone) {
    for (const int mode : {0, 1, 2, 3, 4, 7, 8, 9, 10, 14}) {
        Sector s;
        s.fill(0x5C);
        EXPECT_EQ(BuildRawSector(s.data(), mode, 0, 0), 1) << mode;
        for (unsigned char b : s)
            ASSERT_EQ(b, 0x5C) << mode;
    }
}

// ---- Scrambler -----------------------------------------------------------------------------

TEST(ScrambleTest, TwiceRestoresAndSyncIsNeverTouched) {
    Sector s = Mode1Sector(8);
    const Sector original = s;
    EXPECT_EQ(ScrambleSector(s.data()), 0);
    EXPECT_NE(s, original);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 12, original.begin()));
    ScrambleSector(s.data());
    EXPECT_EQ(s, original);
}

TEST(ScrambleTest, SequenceOfTheStandard) {
    Sector s{};
    ScrambleSector(s.data());
    // The opening bytes as the standard tabulates them, then the whole sequence from the
    // shift-register recurrence.
    const unsigned char opening[16] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E,
                                       0x80, 0x08, 0x60, 0x06, 0xA8, 0x02, 0xFE, 0x81};
    EXPECT_EQ(std::memcmp(s.data() + 12, opening, sizeof opening), 0);
    const std::vector<std::uint8_t> sequence = reference::ScramblerSequence();
    EXPECT_TRUE(std::equal(sequence.begin(), sequence.end(), s.begin() + 12));
}

// ---- Bad arguments -------------------------------------------------------------------------

TEST(ArgumentsTest, NullBuffersAreRefused) {
    Sector s{};
    unsigned long edc = 123;
    EXPECT_EQ(ComputeEDC(nullptr, 10, &edc), 1);
    EXPECT_EQ(edc, 0u);
    edc = 123;
    EXPECT_EQ(ComputeEDC(s.data(), -5, &edc), 1);
    EXPECT_EQ(edc, 0u);
    EXPECT_EQ(ComputeEDC(s.data(), 10, nullptr), 1);
    EXPECT_EQ(ScrambleSector(nullptr), 0);
    EXPECT_EQ(EncodeMode1Sector(nullptr, kHeader, s.data(), 0), 0);
    EXPECT_EQ(EncodeMode1Sector(s.data(), nullptr, s.data(), 0), 0);
    EXPECT_EQ(EncodeMode2Form1Sector(s.data(), kHeader, nullptr, s.data(), 0), 0);
    EXPECT_EQ(ComputeECC(nullptr, 0), 0);
    EXPECT_EQ(CheckMode1Sector(nullptr, 1), 0);
    EXPECT_EQ(CheckMode2Form1Sector(nullptr, 1), 0);
    EXPECT_EQ(CheckMode2Form2Sector(nullptr, 1), 0);
    EXPECT_EQ(CheckMode2Form1Block(nullptr, 1), 0);
    EXPECT_EQ(CheckMode2Form2Block(nullptr, 1), 0);
    EXPECT_EQ(CorrectQParity(nullptr, 0, 1), 0);
    EXPECT_EQ(CorrectPParity(nullptr, 0, 1), 0);
    EXPECT_EQ(BuildRawSector(nullptr, 5, 0, 0), 0);
    EXPECT_EQ(BuildRawSector(nullptr, 7, 0, 0), 1);
}

} // namespace
