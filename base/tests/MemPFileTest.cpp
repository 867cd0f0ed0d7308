/*
 * Pins down how MemPFile, a PFile over a block of memory, answers seeks, reads, refused calls, new
 * data and cloning. Each test builds its own objects and checks results through the PFile
 * operations and SetData.
 */
#include "base/MemPFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The array has an eleventh byte, the terminator, so the tests pass the length 10 themselves.
const char kTen[] = "0123456789";

TEST(MemPFile, SeekTable) {
    struct Case {
        int startPosition;
        int origin;
        int offset;
        int result;
        int position;
    };
    // A refused seek leaves the position at 4. From the start or the current position, 9 is the
    // last place reached and 10 is refused, while offset 0 from the end gives 10. The last two
    // rows would overflow an int if simply added.
    const Case cases[] = {
        {4, 0, 99, 0, 4},
        {4, 1, 0, 0, 0},
        {4, 1, 9, 0, 9},
        {4, 1, 10, -1, 4},
        {4, 1, -1, -1, 4},
        {4, 2, 0, 0, 10},
        {4, 2, -10, 0, 0},
        {4, 2, -11, -1, 4},
        {4, 2, 1, -1, 4},
        {4, 3, 0, 0, 4},
        {4, 3, -4, 0, 0},
        {4, 3, -5, -1, 4},
        {4, 3, 5, 0, 9},
        {4, 3, 6, -1, 4},
        {4, 4, 0, -1, 4},
        {4, 3, 0x7fffffff, -1, 4},
        {4, 2, static_cast<int>(0x80000000), -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " offset " << c.offset);
        // A new file for each row, so no row depends on where the one before stopped.
        MemPFile f(kTen, 10);
        ASSERT_EQ(f.Seek(1, c.startPosition), 0);
        EXPECT_EQ(f.Seek(c.origin, c.offset), c.result);
        int position = -1;
        EXPECT_EQ(f.GetPosition(&position), 0);
        EXPECT_EQ(position, c.position);
    }
}

// From position 4, six bytes are left of the 100 asked for, yet the position moves to 4 + 100 =
// 104. The next read then succeeds with a count of 0.
TEST(MemPFile, ReadPastTheEndZeroFillsAndAdvancesByTheRequest) {
    MemPFile f(kTen, 10);
    ASSERT_EQ(f.Seek(1, 4), 0);
    char buf[100];
    memset(buf, 'x', sizeof buf);
    unsigned read = 99;
    EXPECT_EQ(f.Read(buf, 100, &read), 0);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(std::string(buf + 6, 94), std::string(94, '\0'));
    int position = 0;
    f.GetPosition(&position);
    EXPECT_EQ(position, 104);
    EXPECT_EQ(f.Read(buf, 10, &read), 0);
    EXPECT_EQ(read, 0u);
}

TEST(MemPFile, UnsupportedAndInvalidCalls) {
    MemPFile empty;
    char buf[16];
    // Starts at 7 so that the 0 after the refused Write is seen to be written by it.
    unsigned count = 7;
    EXPECT_EQ(empty.Read(buf, sizeof buf, &count), -1); // no data
    EXPECT_EQ(empty.GetError(), 0);

    MemPFile f(kTen, 10);
    EXPECT_EQ(f.Write(kTen, 10, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(f.Read(nullptr, 1, &count), -1);
    EXPECT_EQ(f.Read(buf, 1, nullptr), -1);
    EXPECT_EQ(f.GetPosition(nullptr), -1);
    EXPECT_EQ(f.GetSize(nullptr), -1);
    EXPECT_EQ(f.SetEndOfFile(), -1);
    EXPECT_EQ(f.Delete(), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.GetName(nullptr), nullptr);
    EXPECT_EQ(f.GetName(buf), buf);
    EXPECT_STREQ(buf, "MemPFile");
    int size = 0;
    EXPECT_EQ(f.GetSize(&size), 0);
    EXPECT_EQ(size, 10);
}

TEST(MemPFile, SetDataReplacesTheContentsAndKeepsThePosition) {
    MemPFile f;
    // Null data or a length of 0 is accepted and returns 0.
    EXPECT_EQ(f.SetData(nullptr, 5), 0);
    EXPECT_EQ(f.SetData("abc", 0), 0);
    EXPECT_EQ(f.SetData("abc", 3), 0);
    // Position 2 outlives the next SetData, so the read of three bytes yields "234" and not "012".
    ASSERT_EQ(f.Seek(1, 2), 0);
    EXPECT_EQ(f.SetData(kTen, 10), 0); // grows
    char buf[4] = {};
    unsigned read = 0;
    EXPECT_EQ(f.Read(buf, 3, &read), 0);
    EXPECT_EQ(std::string(buf, read), "234");
    EXPECT_EQ(f.SetData("xy", 2), 0); // shrinks the size, keeps the block
    int size = 0;
    f.GetSize(&size);
    EXPECT_EQ(size, 2);
}

TEST(MemPFile, CloneCopiesTheDataFromPositionZero) {
    MemPFile f(kTen, 10);
    // The original stands at 5, so reading all ten digits from the clone shows that it starts at
    // 0.
    f.Seek(1, 5);
    std::unique_ptr<PFile> copy(f.Clone());
    ASSERT_NE(copy, nullptr);
    f.SetData("zzzzzzzzzz", 10); // the clone has its own copy
    char buf[10];
    unsigned read = 0;
    EXPECT_EQ(copy->Read(buf, 10, &read), 0);
    EXPECT_EQ(std::string(buf, read), kTen);

    MemPFile empty;
    std::unique_ptr<PFile> emptyCopy(empty.Clone());
    ASSERT_NE(emptyCopy, nullptr);
    // Starts at -1 so that a GetSize that stores nothing would show.
    int size = -1;
    emptyCopy->GetSize(&size);
    EXPECT_EQ(size, 0);
}

} // namespace
