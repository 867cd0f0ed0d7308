#include "Kelo/foundation/ui/PathTree.h"

#include "platform/afx/CArchive.h"
#include "platform/afx/CMemFile.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes StoreTree(const CPathTree& tree) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        tree.Store(ar);
        ar.Close();
    }
    const BYTE* data = file.GetBufferPtr();
    return Bytes(data, data + file.GetLength());
}

// Loads bytes into tree; returns the archive exception's cause, or -1 when none was thrown.
int LoadTree(CPathTree& tree, Bytes bytes) {
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        tree.Load(ar);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        ar.Abort();
        return cause;
    }
    return -1;
}

std::string HexDump(const Bytes& bytes) {
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
        out += cell;
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return out;
}

void ExpectGolden(const char* name, const Bytes& bytes) {
    std::string diff =
        kelotest::CompareGolden(std::string(KELO_TEST_DATA) + "/" + name, HexDump(bytes));
    EXPECT_TRUE(diff.empty()) << name << ": " << diff;
}

// Every node as "path=uses#id", in the order of the compilation file (fine for small trees).
void DescribeList(CPathTree& tree, const CPathTreeNode* first, std::string& out) {
    for (const CPathTreeNode* n = first; n != nullptr; n = n->GetNext())
        out += std::string(tree.GetNodePath(n)) + "=" + std::to_string(n->GetUseCount()) + "#" +
               std::to_string(n->GetId()) + " ";
    for (const CPathTreeNode* n = first; n != nullptr; n = n->GetNext())
        DescribeList(tree, n->GetFirstChild(), out);
}

std::string Describe(CPathTree& tree) {
    std::string out;
    DescribeList(tree, tree.GetRoot(), out);
    return out;
}

void BuildSample(CPathTree& tree, bool withCapitalA) {
    tree.AddPath("C:\\a\\b\\", 1);
    tree.AddPath("C:\\a\\c\\", 2);
    if (withCapitalA)
        tree.AddPath("C:\\A\\", 1);
}

TEST(PathTreeTest, AddPathSharesComponentsAndKeepsOrder) {
    CPathTree tree;
    CPathTreeNode* b = tree.AddPath("C:\\a\\b\\", 1);
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("b", b->GetName());
    CPathTreeNode* c = tree.AddPath("C:\\a\\c\\", 2);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(c->GetPrevious(), b);
    EXPECT_EQ(b->GetParent(), c->GetParent());
    EXPECT_EQ("C:\\=3#0 C:\\a\\=3#0 C:\\a\\b\\=1#0 C:\\a\\c\\=2#0 ", Describe(tree));

    // Names are compared exactly: A is a folder of its own beside a.
    CPathTreeNode* upper = tree.AddPath("C:\\A\\", 1);
    EXPECT_EQ(upper->GetPrevious(), b->GetParent());
    EXPECT_EQ("C:\\=4#0 C:\\a\\=3#0 C:\\A\\=1#0 C:\\a\\b\\=1#0 C:\\a\\c\\=2#0 ", Describe(tree));

    // Without the trailing backslash the last component is still a folder of the tree.
    EXPECT_EQ(c, tree.AddPath("C:\\a\\c", 0));
    EXPECT_STREQ("C:\\a\\c\\", tree.GetNodePath(c));

    char small[7];
    EXPECT_FALSE(tree.GetNodePath(c, small, sizeof small));
    EXPECT_STREQ("", small);
    char fits[8];
    EXPECT_TRUE(tree.GetNodePath(c, fits, sizeof fits));
    EXPECT_STREQ("C:\\a\\c\\", fits);
    EXPECT_STREQ("", tree.GetNodePath(nullptr));
}

TEST(PathTreeTest, NumbersFindsAndClearsIds) {
    CPathTree tree;
    BuildSample(tree, false);
    tree.NumberNodes();
    EXPECT_EQ("C:\\=3#1 C:\\a\\=3#2 C:\\a\\b\\=1#3 C:\\a\\c\\=2#4 ", Describe(tree));

    tree.AddPath("C:\\A\\", 1);
    tree.NumberNodes();
    EXPECT_EQ("C:\\=4#1 C:\\a\\=3#2 C:\\A\\=1#3 C:\\a\\b\\=1#4 C:\\a\\c\\=2#5 ", Describe(tree));
    for (int id = 1; id <= 5; ++id) {
        CPathTreeNode* node = tree.FindNode(id);
        ASSERT_NE(nullptr, node) << id;
        EXPECT_EQ(id, node->GetId());
        EXPECT_EQ(node, tree.FindNode(id)); // from the cache
    }
    EXPECT_STREQ("C:\\a\\c\\", tree.GetNodePath(tree.FindNode(5)));
    EXPECT_EQ(nullptr, tree.FindNode(9));
    EXPECT_EQ(nullptr, tree.FindNode(0));

    // Clearing a subtree leaves the rest, and the cache does not answer for a cleared node.
    ASSERT_NE(nullptr, tree.FindNode(4));
    tree.ClearNodeIds(tree.FindNode(2));
    EXPECT_EQ(nullptr, tree.FindNode(4));
    EXPECT_EQ("C:\\=4#1 C:\\a\\=3#0 C:\\A\\=1#3 C:\\a\\b\\=1#0 C:\\a\\c\\=2#0 ", Describe(tree));
    tree.ClearNodeIds(nullptr);
    EXPECT_EQ(nullptr, tree.FindNode(1));
}

// A compilation file's folders looked up once for each of its entries: every lookup searched the
// whole tree (a 9.8 MB file took 40 s). Ids found through the index, which follows every change
// of the ids.
TEST(PathTreeTest, EveryIdOfALargeTreeIsFoundAndTheIndexFollowsChanges) {
    CPathTree tree;
    constexpr int kFolders = 20000;
    for (int n = 0; n < kFolders; ++n)
        tree.AddPath(("C:\\f" + std::to_string(n % 100) + "\\s" + std::to_string(n) + "\\").c_str(),
                     1);
    tree.NumberNodes();
    const int nodes = kFolders + 100 + 1;
    for (int id = 1; id <= nodes; ++id) {
        CPathTreeNode* node = tree.FindNode(id);
        ASSERT_NE(nullptr, node) << id;
        ASSERT_EQ(id, node->GetId());
    }
    EXPECT_EQ(nullptr, tree.FindNode(nodes + 1));
    // A new folder has no id until the tree is numbered again; then the index knows it.
    CPathTreeNode* added = tree.AddPath("D:\\new\\", 1);
    EXPECT_EQ(0, added->GetId());
    EXPECT_EQ(nullptr, tree.FindNode(nodes + 2));
    tree.NumberNodes();
    EXPECT_EQ(added, tree.FindNode(added->GetId()));
    tree.RemoveAll();
    EXPECT_EQ(nullptr, tree.FindNode(1));
}

TEST(PathTreeTest, PathListListsChildrenBeforeParents) {
    CPathTree tree;
    EXPECT_STREQ("", tree.GetPathList());
    BuildSample(tree, false);
    EXPECT_STREQ("C:\\a\\b\\, C:\\a\\c\\, C:\\a\\, C:\\", tree.GetPathList());
    tree.AddPath("D:\\x\\", 1);
    EXPECT_STREQ("C:\\a\\b\\, C:\\a\\c\\, C:\\a\\, D:\\x\\, C:\\, D:\\", tree.GetPathList());
}

TEST(PathTreeTest, StoresCompilationFileFormat) {
    CPathTree empty;
    EXPECT_EQ(Bytes{4}, StoreTree(empty));
    CPathTree loaded;
    loaded.AddPath("X:\\", 1);
    EXPECT_EQ(-1, LoadTree(loaded, Bytes{4}));
    EXPECT_EQ(nullptr, loaded.GetRoot());

    CPathTree tree;
    BuildSample(tree, true);
    tree.AddPath("D:\\", 7);
    Bytes bytes = StoreTree(tree);
    ExpectGolden("pathtree_store.hex", bytes);

    // Loading gives the same tree; ids come from numbering, not from the file.
    CPathTree back;
    ASSERT_EQ(-1, LoadTree(back, bytes));
    EXPECT_EQ(Describe(tree), Describe(back));
    back.NumberNodes();
    EXPECT_EQ("C:\\=4#1 D:\\=7#2 C:\\a\\=3#3 C:\\A\\=1#4 C:\\a\\b\\=1#5 C:\\a\\c\\=2#6 ",
              Describe(back));
    EXPECT_EQ(bytes, StoreTree(back));

    // Paths added to a loaded tree meet its nodes and go after the last of their list; a name
    // that begins with another's is a node of its own.
    back.AddPath("C:\\a\\c\\", 1);
    back.AddPath("C:\\a\\d\\", 1);
    back.AddPath("C:\\a\\bb\\", 1);
    EXPECT_EQ("C:\\=7#1 D:\\=7#2 C:\\a\\=6#3 C:\\A\\=1#4 C:\\a\\b\\=1#5 C:\\a\\c\\=3#6 "
              "C:\\a\\d\\=1#0 C:\\a\\bb\\=1#0 ",
              Describe(back));

    // Any marker other than 4 starts a tree.
    Bytes marked = bytes;
    marked[0] = 0x77;
    CPathTree other;
    ASSERT_EQ(-1, LoadTree(other, marked));
    EXPECT_EQ(Describe(tree), Describe(other));
}

TEST(PathTreeTest, DamagedArchiveThrowsAndLeavesTreeEmpty) {
    CPathTree tree;
    BuildSample(tree, true);
    Bytes bytes = StoreTree(tree);
    // Every cut of the file ends in an archive error with nothing half-loaded (the sanitizer
    // sees any node that was left behind).
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CPathTree back;
        back.AddPath("old\\", 1);
        Bytes shortBytes(bytes.begin(), bytes.begin() + cut);
        EXPECT_EQ(CArchiveException::endOfFile, LoadTree(back, shortBytes)) << cut;
        EXPECT_EQ(nullptr, back.GetRoot()) << cut;
    }
}

// A name length of 4 GB once made the loader ask for length + 1 bytes, which wrapped to 0.
TEST(PathTreeTest, HugeNameLengthIsEndOfFileNotAnAllocation) {
    Bytes bytes{0, 0xff, 0xff, 0xff, 0xff, 'a', 'b'};
    CPathTree tree;
    EXPECT_EQ(CArchiveException::endOfFile, LoadTree(tree, bytes));
    EXPECT_EQ(nullptr, tree.GetRoot());
}

// Trees of many siblings or many levels came from crafted files; every walk of the tree keeps
// its own stack, so none of them runs out of call stack.
TEST(PathTreeTest, WideAndDeepTreesNeedNoRecursion) {
    const int count = 100000;
    Bytes wide{0};
    Bytes deep{0};
    for (int i = 0; i < count; ++i) {
        Bytes record{1, 0, 0, 0, 'n', 1, 0, 0, 0, 0};
        record[9] = i + 1 < count ? 2 : 0;
        wide.insert(wide.end(), record.begin(), record.end());
        record[9] = i + 1 < count ? 1 : 0;
        deep.insert(deep.end(), record.begin(), record.end());
    }
    for (Bytes* bytes : {&wide, &deep}) {
        CPathTree tree;
        ASSERT_EQ(-1, LoadTree(tree, *bytes));
        tree.NumberNodes();
        CPathTreeNode* last = tree.FindNode(count);
        ASSERT_NE(nullptr, last);
        EXPECT_EQ(count * 9, tree.GetCopySize(nullptr));
        Bytes image(tree.GetCopySize(nullptr));
        BYTE* cursor = image.data();
        ASSERT_TRUE(tree.CopyTo(nullptr, cursor));
        EXPECT_EQ(image.data() + image.size(), cursor);
        EXPECT_EQ(*bytes, StoreTree(tree));
        tree.ClearNodeIds(nullptr);
    }
}

Bytes CopyImage(const CPathTree& tree, const CPathTreeNode* node) {
    Bytes image(tree.GetCopySize(node));
    BYTE* cursor = image.data();
    EXPECT_TRUE(tree.CopyTo(node, cursor));
    EXPECT_EQ(image.data() + image.size(), cursor);
    return image;
}

TEST(PathTreeTest, ClipboardImageAndPaste) {
    CPathTree tree;
    BuildSample(tree, false);
    tree.NumberNodes();
    EXPECT_EQ(37, tree.GetCopySize(nullptr));
    Bytes image = CopyImage(tree, nullptr);
    ExpectGolden("pathtree_clip.hex", image);

    // The whole image below an empty base gives the same paths, each with its stored id, the
    // first level included.
    CPathTree pasted;
    const BYTE* cursor = image.data();
    ASSERT_TRUE(pasted.PasteFrom("", cursor, image.data() + image.size()));
    EXPECT_EQ(image.data() + image.size(), cursor);
    for (int id = 1; id <= 4; ++id)
        EXPECT_STREQ(tree.GetNodePath(tree.FindNode(id)), pasted.GetNodePath(pasted.FindNode(id)))
            << id;

    // A first-level folder without subfolders is entered too, so its entries find it again.
    CPathTree flat;
    flat.AddPath("E:\\", 1);
    flat.NumberNodes();
    Bytes flatImage = CopyImage(flat, nullptr);
    CPathTree target;
    target.AddPath("Z:\\", 1);
    cursor = flatImage.data();
    ASSERT_TRUE(target.PasteFrom("base\\", cursor, flatImage.data() + flatImage.size()));
    ASSERT_NE(nullptr, target.FindNode(1));
    EXPECT_STREQ("base\\E:\\", target.GetNodePath(target.FindNode(1)));

    // A subtree image starts at a node and runs through its following siblings.
    CPathTreeNode* b = tree.FindNode(3);
    EXPECT_EQ(9 + 9, tree.GetCopySize(b));
    Bytes sub = CopyImage(tree, b);
    CPathTree subTree;
    cursor = sub.data();
    ASSERT_TRUE(subTree.PasteLevel("C:\\a\\", cursor, sub.data() + sub.size()));
    EXPECT_STREQ("C:\\a\\b\\, C:\\a\\c\\, C:\\a\\, C:\\", subTree.GetPathList());
    EXPECT_STREQ("C:\\a\\c\\", subTree.GetNodePath(subTree.FindNode(4)));
}

TEST(PathTreeTest, DamagedClipboardImageAddsNothing) {
    CPathTree tree;
    BuildSample(tree, true);
    tree.NumberNodes();
    Bytes image = CopyImage(tree, nullptr);

    for (size_t cut = 0; cut < image.size(); ++cut) {
        CPathTree target;
        target.AddPath("keep\\", 1);
        std::string before = target.GetPathList().Str();
        Bytes shortImage(image.begin(), image.begin() + cut);
        const BYTE* cursor = shortImage.data();
        EXPECT_FALSE(target.PasteFrom("", cursor, shortImage.data() + shortImage.size())) << cut;
        EXPECT_EQ(shortImage.data(), cursor) << cut;
        EXPECT_EQ(before, target.GetPathList().Str()) << cut;
    }

    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"name without terminator", {2, 0, 'a', 'b', 1, 0, 0, 0, 0}},
        {"zero name length", {0, 0, 1, 0, 0, 0, 0}},
        {"name length past the end", {0xff, 0xff, 'a', 0, 1, 0, 0, 0, 0}},
        {"sibling promised but missing", {2, 0, 'a', 0, 1, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        CPathTree target;
        const BYTE* cursor = c.bytes.data();
        EXPECT_FALSE(target.PasteFrom("", cursor, c.bytes.data() + c.bytes.size())) << c.what;
        EXPECT_EQ(nullptr, target.GetRoot()) << c.what;
    }
}

// A name longer than the 16-bit length of a clipboard record used to be written with its length
// cut to 16 bits and the whole name behind it, an image no paste reads back; no image is made
// now.
TEST(PathTreeTest, NameTooLongForItsRecordMakesNoClipboardImage) {
    CPathTree tree;
    const std::string name(70000, 'n');
    tree.AddPath(("C:\\" + name + "\\").c_str(), 1);
    tree.NumberNodes();
    Bytes image(tree.GetCopySize(nullptr), 0xEE);
    BYTE* cursor = image.data();
    EXPECT_FALSE(tree.CopyTo(nullptr, cursor));
    EXPECT_EQ(image.data(), cursor);
}

} // namespace

// A source folder on Linux is split at '/' alone: a backslash is a character of its name there.
// Split at backslashes too, "/tmp/photos\2026" was the folder /tmp/photos/2026, whose files were
// read in place of the real ones. Without a backslash a POSIX path makes the nodes AddPath makes
// of its backslash form; a name with one stays one node through the file and the clipboard.
TEST(PathTreeTest, PosixPathsKeepBackslashesInNames) {
    CPathTree tree;
    CPathTreeNode* plain = tree.AddPosixPath("/tmp/photos/", 1);
    EXPECT_EQ(plain, tree.AddPath("\\tmp\\photos", 1));
    EXPECT_EQ("/tmp/photos/", tree.GetNodePosixPath(plain));
    EXPECT_EQ("/", tree.GetNodePosixPath(tree.AddPosixPath("/", 1)));
    EXPECT_EQ("", tree.GetNodePosixPath(nullptr));

    CPathTreeNode* odd = tree.AddPosixPath("/tmp/photos\\2026/trip", 1);
    EXPECT_EQ("/tmp/photos\\2026/trip/", tree.GetNodePosixPath(odd));
    ASSERT_NE(nullptr, odd->GetParent());
    EXPECT_STREQ("photos\\2026", odd->GetParent()->GetName());
    EXPECT_EQ(odd->GetParent()->GetParent(), plain->GetParent());

    tree.NumberNodes();
    const int id = odd->GetId();
    CPathTree loaded;
    EXPECT_EQ(-1, LoadTree(loaded, StoreTree(tree)));
    loaded.NumberNodes(); // as a compilation's load numbers them
    EXPECT_EQ("/tmp/photos\\2026/trip/", loaded.GetNodePosixPath(loaded.FindNode(id)));

    Bytes image = CopyImage(tree, nullptr);
    CPathTree pasted;
    const BYTE* cursor = image.data();
    ASSERT_TRUE(pasted.PasteFrom("", cursor, image.data() + image.size()));
    EXPECT_EQ("/tmp/photos\\2026/trip/", pasted.GetNodePosixPath(pasted.FindNode(id)));
}
