// The compilation file-system items: folders owning their children, files opening their source.
#include "base/PFile.h"
#include "items/CompItem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// The write time is a fixed day long past, so the date check in the file item test would notice if
// it were taken for the item's own time.
WIN32_FIND_DATA FindData(unsigned size) {
    WIN32_FIND_DATA data{};
    data.nFileSizeLow = size;
    data.ftLastWriteTime = FileTimeFromUnixTime(86400); // 1970-01-02, not the item's date
    return data;
}

} // namespace

TEST(CompDirItem, ChildWalkEndsAndStaysEndedUntilRestarted) {
    CCompDirItem folder;
    // Neither child is deleted here: folder owns them and deletes them when it goes out of scope.
    auto* a = new CCompDirItem;
    auto* b = new CCompDirItem;
    folder.AddChild(a);
    folder.AddChild(b);
    EXPECT_EQ(folder.GetChildCount(), 2);
    EXPECT_EQ(folder.GetFirstChild(), static_cast<CIsoItem*>(a));
    EXPECT_EQ(folder.GetNextChild(a), static_cast<CIsoItem*>(b));
    EXPECT_EQ(folder.GetNextChild(b), nullptr);
    // Asked again past the end, the walk must stay ended: the call before set the cursor to -1.
    EXPECT_EQ(folder.GetNextChild(b), nullptr);
    EXPECT_EQ(folder.GetFirstChild(), static_cast<CIsoItem*>(a));
    CCompDirItem empty;
    EXPECT_EQ(empty.GetFirstChild(), nullptr);
    // GetFirstChild left the cursor at 0 even though the folder is empty; the step to 1 is past a
    // size of 0, so the walk ends here too.
    EXPECT_EQ(empty.GetNextChild(nullptr), nullptr);
    EXPECT_EQ(folder.IsKind(34), 1);
    EXPECT_EQ(folder.GetFileItem(), nullptr);
    EXPECT_EQ(folder.GetName(0), nullptr);
}

TEST(CompItem, AnswersAsAFileAndOpensItsSource) {
    kelotest::TempDir dir;
    kelotest::WriteFileText(dir / "data.bin", "0123456789");
    // Taken just before the item is stamped, so that year and month of both can be compared.
    std::time_t before = std::time(nullptr);
    CCompItem item((dir / "data.bin").c_str(), FindData(10), "data.bin");
    ASSERT_EQ(item.GetFileItem(), static_cast<CIsoFileItem*>(&item));
    EXPECT_EQ(item.GetSize(), 10);
    EXPECT_EQ(item.GetAssociatedSize(), -1);
    EXPECT_EQ(item.GetPlacement(), 0);
    // The same name holder for both kinds.
    EXPECT_EQ(item.GetName(0), item.GetName(1));
    EXPECT_EQ(std::string(item.GetName(0)->GetText(), item.GetName(0)->GetLength()), "data.bin");
    std::unique_ptr<PFile> file(item.OpenData());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetError(), 0);
    // Six bytes longer than the text and zeroed, so the ten characters read end in a zero for
    // EXPECT_STREQ.
    char buf[16] = {};
    unsigned got = 0;
    EXPECT_EQ(file->Read(buf, 10, &got), 0);
    EXPECT_STREQ(buf, "0123456789");
    // The date is when the item was made, in UTC, not the file's own time.
    ISOTM date{};
    int year = item.GetDate(&date);
    std::tm now{};
    gmtime_r(&before, &now);
    EXPECT_EQ(year, now.tm_year);
    EXPECT_EQ(date.tm_year, now.tm_year);
    EXPECT_EQ(date.tm_mon, now.tm_mon);
    EXPECT_EQ(item.SetNextItem(&item), 1);
    EXPECT_EQ(item.GetNextItem(), static_cast<CIsoFileItem*>(&item));
}

TEST(CompItem, ACloneIsAFolderItem) {
    CCompItem item("/nonexistent", FindData(10), "x");
    *item.GetDiscBlockWord() = 42;
    std::unique_ptr<CIsoItem> clone(item.Clone());
    ASSERT_NE(clone, nullptr);
    // The clone is made from the folder part alone: it has no file part, but keeps the disc block.
    EXPECT_EQ(clone->GetFileItem(), nullptr);
    EXPECT_EQ(clone->GetDiscBlock(), 42);
    // The folder's own GetSize answers 0; the 10 belonged to the file part.
    EXPECT_EQ(dynamic_cast<CIsoFileItem*>(clone.get())->GetSize(), 0);
}

TEST(CompDirItem, TreeSizeAddsEveryFileBelow) {
    auto root = std::make_unique<CCompDirItem>();
    // Starts at 5 to show that the walk adds to the value and does not reset it.
    int size = 5;
    EXPECT_EQ(CCompDirItem::GetTreeSize(root.get(), &size), 0);
    EXPECT_EQ(size, 5) << "an empty folder adds nothing";
    auto* sub = new CCompDirItem;
    root->AddChild(new CCompItem("/a", FindData(100), "a"));
    root->AddChild(sub);
    sub->AddChild(new CCompItem("/b", FindData(20), "b"));
    sub->AddChild(new CCompDirItem);
    size = 0;
    EXPECT_EQ(CCompDirItem::GetTreeSize(root.get(), &size), 0);
    // 100 from the file in root and 20 from the one in sub; the empty folder adds nothing.
    EXPECT_EQ(size, 120);
    EXPECT_EQ(CCompDirItem::GetTreeSize(nullptr, &size), -1);
}
