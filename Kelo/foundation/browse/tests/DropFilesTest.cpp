#include "Kelo/foundation/browse/DropFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Bytes(HGLOBAL h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string out(p, GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

TEST(DropFilesTest, BuildsTheListBehindTheHeader) {
    HGLOBAL h = CreateDropFiles(POINT{10, -2}, TRUE);
    ASSERT_NE(h, nullptr);
    // clang-format off
    const std::string header("\x14\0\0\0" "\x0a\0\0\0" "\xfe\xff\xff\xff" "\x01\0\0\0" "\0\0\0\0", 20);
    // clang-format on
    EXPECT_EQ(Bytes(h), header + std::string(1, '\0'));

    h = AppendDropFile(h, "/tmp/a.iso");
    ASSERT_NE(h, nullptr);
    h = AppendDropFile(h, "C:\\b.kdg");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), header + std::string("/tmp/a.iso\0C:\\b.kdg\0\0", 21));
    GlobalFree(h);
}

TEST(DropFilesTest, RefusesAListWithoutItsEnd) {
    // The list offset points at a name that runs to the end of the block.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 24);
    ASSERT_NE(h, nullptr);
    char* p = static_cast<char*>(GlobalLock(h));
    std::memset(p, 0, 20);
    p[0] = 20;
    std::memcpy(p + 20, "abcd", 4);
    GlobalUnlock(h);
    EXPECT_EQ(AppendDropFile(h, "x"), nullptr);
    EXPECT_EQ(Bytes(h).substr(20), "abcd"); // the block is still there, unchanged
    GlobalFree(h);

    EXPECT_EQ(AppendDropFile(nullptr, "x"), nullptr);
}

// Blocks from other programs: what the list holds after an append, or nothing when the append
// must be refused.
TEST(DropFilesTest, AppendsOnlyBehindTheListItself) {
    struct Case {
        const char* what;
        std::string block;
        std::string listAfter; // the bytes from offset 20, empty when refused
    } cases[] = {
        {"old bytes after the list's end",
         std::string("\x14\0\0\0", 4) + std::string(16, '\0') + std::string("/a\0\0/old\0\0", 10),
         std::string("/a\0x\0\0", 6)},
        {"list offset inside the header", std::string(20, '\0') + std::string("/a\0\0", 4), ""},
    };
    for (const Case& c : cases) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.block.size());
        ASSERT_NE(h, nullptr);
        std::memcpy(GlobalLock(h), c.block.data(), c.block.size());
        GlobalUnlock(h);
        HGLOBAL grown = AppendDropFile(h, "x");
        if (c.listAfter.empty()) {
            EXPECT_EQ(grown, nullptr) << c.what;
            EXPECT_EQ(Bytes(h), c.block) << c.what;
        } else {
            ASSERT_NE(grown, nullptr) << c.what;
            h = grown;
            EXPECT_EQ(Bytes(h).substr(20, c.listAfter.size()), c.listAfter) << c.what;
        }
        GlobalFree(h);
    }
}

} // namespace
