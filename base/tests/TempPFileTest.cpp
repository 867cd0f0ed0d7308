#include "base/TempPFile.h"

#include "errlist/KeloError.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
