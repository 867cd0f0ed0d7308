// The files the boot image item is assembled from: composed file, patch file, null file.
#include "IsoSource/ComposedFile.h"
#include "IsoSource/NullFile.h"
#include "IsoSource/Patch.h"
#include "base/MemPFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// A memory file of n bytes whose byte i is (i + seed) mod 251.
std::unique_ptr<MemPFile> Pattern(unsigned n, int seed) {
    std::vector<unsigned char> data(n);
    for (unsigned i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>((i + static_cast<unsigned>(seed)) % 251);
    return std::make_unique<MemPFile>(data.data(), n);
}

unsigned char PatternByte(unsigned i, int seed) {
    return static_cast<unsigned char>((i + static_cast<unsigned>(seed)) % 251);
}

std::vector<unsigned char> ReadComposedAt(PFile& f, int position, unsigned length, unsigned* got) {
    std::vector<unsigned char> buf(length, 0xEE);
    f.Seek(kPFileBegin, position);
    EXPECT_EQ(f.Read(buf.data(), length, got), 0);
    buf.resize(*got);
    return buf;
}

struct Span {
    int start, end;
};

std::vector<Span> Spans(const CComposedFile& f) {
    std::vector<Span> spans;
    for (const auto& s : f.GetSegments())
        spans.push_back({s.start, s.end});
    return spans;
}

bool operator==(const Span& a, const Span& b) {
    return a.start == b.start && a.end == b.end;
}

} // namespace

TEST(ComposedFile, AppendedFilesFollowEachOther) {
    auto a = Pattern(512, 1), b = Pattern(15872, 2), c = Pattern(1474560, 3);
    CComposedFile f;
    ASSERT_EQ(f.Append(a.get(), 0), 0);
    ASSERT_EQ(f.Append(b.get(), 0), 0);
    ASSERT_EQ(f.Append(c.get(), 0), 0);
    EXPECT_EQ(Spans(f), (std::vector<Span>{{0, 512}, {512, 16384}, {16384, 1490944}}));
    int size = 0;
    ASSERT_EQ(f.GetSize(&size), 0);
    EXPECT_EQ(size, 1490944);
    unsigned got = 0;
    auto data = ReadComposedAt(f, 0, 1024, &got);
    ASSERT_EQ(got, 1024u);
    EXPECT_EQ(data[511], PatternByte(511, 1));
    EXPECT_EQ(data[512], PatternByte(0, 2));
    EXPECT_EQ(data[1023], PatternByte(511, 2));
    char name[260];
    EXPECT_STREQ(f.GetName(name), "COMPOSEDFILE");
}

// Mended: a segment serves its file from its own offset, so a cut remainder keeps its data in
// place and two appends of one file read it twice.
TEST(ComposedFile, CutRemaindersReadTheirOwnBytes) {
    auto base = Pattern(1000, 5), other = Pattern(100, 9);
    CComposedFile f;
    f.Append(base.get(), 0);
    ASSERT_EQ(f.Insert(other.get(), 300, 100), 0);
    EXPECT_EQ(Spans(f), (std::vector<Span>{{0, 300}, {300, 400}, {400, 1000}}));
    unsigned got = 0;
    auto data = ReadComposedAt(f, 0, 1000, &got);
    ASSERT_EQ(got, 1000u);
    for (unsigned i = 0; i < 1000; ++i) {
        unsigned char expected =
            (i >= 300 && i < 400) ? PatternByte(i - 300, 9) : PatternByte(i, 5);
        ASSERT_EQ(data[i], expected) << "position " << i;
    }
    // An insert whose end falls inside the last segment keeps the part behind it.
    f.Insert(other.get(), 950, 100);
    EXPECT_EQ(Spans(f), (std::vector<Span>{{0, 300}, {300, 400}, {400, 950}, {950, 1050}}));

    CComposedFile twice;
    twice.Append(other.get(), 0);
    twice.Append(other.get(), 0);
    data = ReadComposedAt(twice, 0, 200, &got);
    ASSERT_EQ(got, 200u);
    EXPECT_EQ(data[0], data[100]);
    EXPECT_EQ(data[99], data[199]);
}

// Mended: positions no segment covers read as zeros, so the data behind a gap stays at its
// position.
TEST(ComposedFile, GapsReadAsZeros) {
    auto a = Pattern(100, 1), b = Pattern(100, 2);
    CComposedFile f;
    f.Insert(a.get(), 0, 100);
    f.Insert(b.get(), 300, 100);
    unsigned got = 0;
    auto data = ReadComposedAt(f, 50, 400, &got);
    ASSERT_EQ(got, 350u); // up to the end at 400
    EXPECT_EQ(data[0], PatternByte(50, 1));
    EXPECT_EQ(data[50], 0);
    EXPECT_EQ(data[249], 0);
    EXPECT_EQ(data[250], PatternByte(0, 2));
    int position = 0;
    f.GetPosition(&position);
    EXPECT_EQ(position, 400);
}

// Mended: a file that ended before its segment (a boot image cut after the layout took its
// size) read as zeros, and the read and the size as whole, so the disc got zeros for the lost
// data without a word. The read and the size now end where the data does.
TEST(ComposedFile, AFileEndingBeforeItsSegmentEndsTheReadAndTheSize) {
    auto a = Pattern(100, 1), b = Pattern(100, 2), tail = Pattern(100, 3);
    CComposedFile f;
    f.Append(a.get(), 100);
    int size = 0;
    ASSERT_EQ(f.GetSize(&size), 0);
    EXPECT_EQ(size, 100);
    f.Append(b.get(), 300); // b holds 100 of them
    f.Append(tail.get(), 100);
    ASSERT_EQ(f.GetSize(&size), 0);
    EXPECT_EQ(size, 200);
    unsigned got = 0;
    auto data = ReadComposedAt(f, 50, 400, &got);
    ASSERT_EQ(got, 150u);
    EXPECT_EQ(data[49], PatternByte(99, 1));
    EXPECT_EQ(data[149], PatternByte(99, 2));
    int position = 0;
    f.GetPosition(&position);
    EXPECT_EQ(position, 200);
    // Before the cut and behind the cut segment, reads are whole.
    EXPECT_EQ(ReadComposedAt(f, 0, 200, &got).size(), 200u);
    data = ReadComposedAt(f, 400, 100, &got);
    ASSERT_EQ(got, 100u);
    EXPECT_EQ(data[0], PatternByte(0, 3));
}

// The name readers give in their records: the one set, kept by a clone, cut to what a name
// buffer holds.
TEST(ComposedFile, NameIsTheOneSetAndFitsANameBuffer) {
    auto a = Pattern(100, 1);
    CComposedFile f;
    f.Append(a.get(), 100);
    char name[260];
    EXPECT_STREQ(f.GetName(name), "COMPOSEDFILE");
    f.SetName("/images/boot.img");
    std::unique_ptr<PFile> copy(f.Clone());
    EXPECT_STREQ(copy->GetName(name), "/images/boot.img");
    f.SetName(std::string(400, 'n').c_str());
    EXPECT_EQ(std::string(f.GetName(name)), std::string(259, 'n'));
}

TEST(ComposedFile, SegmentsOfOneFileMergeOnlyWhereTheyContinue) {
    auto a = Pattern(1000, 1), b = Pattern(100, 2);
    CComposedFile f;
    f.Insert(a.get(), 0, 100);
    f.Insert(a.get(), 200, 100); // a gap in front: both stay
    EXPECT_EQ(Spans(f).size(), 2u);
    // Byte 50 of the file cannot continue at position 50 a segment that serves byte 0 there:
    // the later segment replaces the overlap.
    CComposedFile g;
    g.Insert(a.get(), 0, 100);
    g.Insert(a.get(), 50, 100);
    EXPECT_EQ(Spans(g), (std::vector<Span>{{0, 50}, {50, 150}}));
    // Pieces that still serve the file in place join again.
    CComposedFile h;
    h.Insert(a.get(), 0, 1000);
    h.Insert(b.get(), 300, 100);
    h.Insert(a.get(), 0, 1000);
    EXPECT_EQ(Spans(h), (std::vector<Span>{{0, 1000}}));
}

TEST(ComposedFile, SeekSizeAndEndOfFile) {
    auto a = Pattern(50, 1), b = Pattern(250, 2);
    CComposedFile f;
    int size = 0;
    EXPECT_EQ(f.GetSize(&size), -1);
    EXPECT_EQ(f.Seek(kPFileEnd, 0), -1);
    EXPECT_EQ(f.SetEndOfFile(), -1);
    f.Append(a.get(), 0);
    f.Append(b.get(), 0);
    EXPECT_EQ(f.Seek(kPFileEnd, 10), 0);
    int position = 0;
    f.GetPosition(&position);
    EXPECT_EQ(position, 290);
    EXPECT_EQ(f.Seek(7, 0), -1);
    f.Seek(kPFileBegin, 100);
    EXPECT_EQ(f.SetEndOfFile(), 0);
    EXPECT_EQ(Spans(f), (std::vector<Span>{{0, 50}, {50, 100}}));
    f.Seek(kPFileBegin, 500);
    EXPECT_EQ(f.SetEndOfFile(), 0);
    EXPECT_EQ(Spans(f).size(), 2u);
    EXPECT_EQ(f.Delete(), -1);
    std::unique_ptr<PFile> clone(f.Clone());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetSize(&size), 0);
    EXPECT_EQ(size, 100);
}

TEST(PatchFile, PatchesShowWhereTheReadCoversThem) {
    auto source = Pattern(512, 0);
    CPatch patch(source.get());
    const unsigned char bytes[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    ASSERT_EQ(patch.AddPatch(24, bytes, 8), 1);
    unsigned got = 0;
    auto data = ReadComposedAt(patch, 0, 512, &got);
    ASSERT_EQ(got, 512u);
    EXPECT_EQ(data[23], PatternByte(23, 0));
    EXPECT_EQ(data[24], 0xA0);
    EXPECT_EQ(data[31], 0xA7);
    EXPECT_EQ(data[32], PatternByte(32, 0));
    data = ReadComposedAt(patch, 28, 100, &got);
    EXPECT_EQ(data[0], 0xA4);
    EXPECT_EQ(data[3], 0xA7);
    EXPECT_EQ(data[4], PatternByte(32, 0));
    data = ReadComposedAt(patch, 32, 10, &got);
    EXPECT_EQ(data[0], PatternByte(32, 0));
    // A later patch wins; clones carry their own copies.
    const unsigned char later[2] = {0xB0, 0xB1};
    patch.AddPatch(30, later, 2);
    std::unique_ptr<PFile> clone(patch.Clone());
    ASSERT_NE(clone, nullptr);
    data = ReadComposedAt(*clone, 24, 8, &got);
    EXPECT_EQ(data[6], 0xB0);
    EXPECT_EQ(data[7], 0xB1);
    unsigned written = 99;
    EXPECT_EQ(patch.Write(bytes, 8, &written), -1);
    EXPECT_EQ(written, 0u);
}

TEST(NullFile, ReadsZerosAndTakesItsPositionAsSize) {
    CNullFile f(0);
    std::vector<unsigned char> buf(2048, 0xFF);
    unsigned got = 0;
    ASSERT_EQ(f.Read(buf.data(), 2048, &got), 0);
    EXPECT_EQ(got, 2048u);
    EXPECT_EQ(buf, std::vector<unsigned char>(2048, 0));
    f.Seek(kPFileBegin, 100);
    f.SetEndOfFile();
    int size = 0;
    f.GetSize(&size);
    EXPECT_EQ(size, 100);
    f.Seek(kPFileEnd, 10);
    int position = 0;
    f.GetPosition(&position);
    EXPECT_EQ(position, 90);
    char name[260];
    EXPECT_STREQ(f.GetName(name), "NULLFILE");
}
