#include "base/TempPFile.h"

#include "errlist/KeloError.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(TempPFile, DeletedWhileOpenRemovesItsFile) {
    CKeloError::ClearErrors();
    kelotest::TempDir dir;
    const std::string path = (dir / "cache.tmp").string();
    PFile* f = new TempPFile(path.c_str(), 3);
    unsigned written = 0;
    ASSERT_EQ(f->Write("cached", 6, &written), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    delete f; // through the interface, as its owners do
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
}

TEST(TempPFile, ClosedFileIsRemovedToo) {
    kelotest::TempDir dir;
    const std::string path = (dir / "scratch.tmp").string();
    {
        TempPFile f(path.c_str(), 2);
        f.Close();
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    CKeloError::ClearErrors();
}

// A scratch file's folder never shows it, so a killed process leaves nothing there; it still
// takes data back and forth, also after a Close, and goes with its object without a record.
TEST(TempPFile, AScratchFileHasNoNameWhileItHoldsItsData) {
    CKeloError::ClearErrors();
    kelotest::TempDir dir;
    const std::string path = (dir / "iso1.tmp").string();
    kelotest::WriteFileText(path, ""); // as the unique name is made
    {
        CScratchPFile f(path.c_str());
        ASSERT_EQ(f.GetError(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        unsigned done = 0;
        ASSERT_EQ(f.Write("sectors", 7, &done), 0);
        EXPECT_EQ(f.Close(), 0);
        ASSERT_EQ(f.Seek(kPFileBegin, 0), 0);
        char back[8] = {};
        ASSERT_EQ(f.Read(back, 7, &done), 0);
        EXPECT_EQ(std::string(back, done), "sectors");
        EXPECT_EQ(f.Clone(), nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
}

// The cache file holds a copy of the user's data, often in the shared temporary folder.
TEST(TempPFile, IsTheOwnersAloneAndNeverOpenedThroughALink) {
    kelotest::TempDir dir;
    const std::string path = (dir / "cache.tmp").string();
    const mode_t savedMask = umask(0);
    {
        TempPFile f(path.c_str(), 3);
        umask(savedMask);
        ASSERT_EQ(f.GetError(), 0);
        EXPECT_EQ(std::filesystem::status(path).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    const std::string victim = (dir / "victim.txt").string();
    kelotest::WriteFileText(victim, "keep me");
    std::filesystem::create_symlink(victim, path);
    {
        TempPFile f(path.c_str(), 2);
        EXPECT_NE(f.GetError(), 0);
        unsigned written = 0;
        EXPECT_NE(f.Write("cached", 6, &written), 0);
    }
    EXPECT_EQ(kelotest::ReadFileText(victim), "keep me");
    CKeloError::ClearErrors();
}

} // namespace
