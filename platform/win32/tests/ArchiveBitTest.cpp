// The archive bit kept as a user extended attribute: set for a new file, clear after a clear
// until the file is written again, and set again on request. The temp folder lies on a file
// system with user extended attributes (the build machines' ext4 and tmpfs).
#include "platform/win32/ArchiveBit.h"
#include "platform/win32/Errors.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

TEST(ArchiveBitTest, AClearHoldsUntilTheFileIsWrittenAgain) {
    kelotest::TempDir dir;
    const fs::path file = dir / "f.txt";
    kelotest::WriteFileText(file, "one");
    const auto time = fs::last_write_time(file);
    EXPECT_TRUE(IsArchiveBitSet(file.c_str()));
    ASSERT_TRUE(ClearArchiveBit(file.c_str()));
    EXPECT_FALSE(IsArchiveBitSet(file.c_str()));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(fs::last_write_time(file), time); // the times stay as they were
    // A write of the same size at the same time still tells: the size or the time changes.
    kelotest::WriteFileText(file, "two!");
    fs::last_write_time(file, time);
    EXPECT_TRUE(IsArchiveBitSet(file.c_str()));
    ASSERT_TRUE(ClearArchiveBit(file.c_str()));
    kelotest::WriteFileText(file, "abcd");
    fs::last_write_time(file, time + std::chrono::seconds(1));
    EXPECT_TRUE(IsArchiveBitSet(file.c_str()));
    ASSERT_TRUE(ClearArchiveBit(file.c_str()));
    ASSERT_TRUE(SetArchiveBit(file.c_str()));
    EXPECT_TRUE(IsArchiveBitSet(file.c_str()));
    EXPECT_TRUE(SetArchiveBit(file.c_str())); // set already
    // No such file.
    const fs::path none = dir / "none";
    EXPECT_FALSE(IsArchiveBitSet(none.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(ClearArchiveBit(none.c_str()));
}
