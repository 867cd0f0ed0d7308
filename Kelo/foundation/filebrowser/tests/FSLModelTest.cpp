// The file browser without a window: the sort orders of the entry list, the names it hides, the
// folder rows (finding a path expands the folders above it, collapsing, dragging a folder with
// its own sub-folder) and the drop block a drag posts.
#include "Kelo/foundation/filebrowser/FSLModel.h"
#include "Kelo/foundation/filebrowser/BrowserDrag.h"
#include "platform/afx/wnd/Clipboard.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kFolder = 0x10;

CFSLListEntry Entry(const char* name, DWORD attributes, std::uint64_t size, DWORD time) {
    CFSLListEntry e;
    e.m_strName = name;
    e.m_dwAttributes = attributes;
    e.m_nSize = size;
    e.m_ftLastWrite.dwLowDateTime = time;
    return e;
}

std::vector<std::string> Names(const CFSLList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i)
        names.push_back(list[i].m_strName.Str());
    return names;
}

void Touch(const fs::path& file, std::uintmax_t size = 1) {
    std::ofstream(file) << "x";
    fs::resize_file(file, size);
}

} // namespace

// One folder read in directory order, sorted by each of the five modes. Equal sizes and equal
// times keep the reading order; a file of 4 GiB + 1 byte ranks by its whole size.
TEST(FileBrowserList, EachSortModeOrdersTheEntries) {
    const std::vector<CFSLListEntry> read = {
        Entry("b.txt", 0x20, 10, 200),
        Entry("Docs", kFolder, 0, 100),
        Entry("A.iso", 0x20, (4ull << 30) + 1, 300),
        Entry("c.TXT", 0x20, 10, 200),
        Entry("z.bin", 0x20, 3, 300),
        Entry("zeta", kFolder, 0, 400),
    };
    const struct {
        int mode;
        std::vector<std::string> order;
    } cases[] = {
        {kSortByPosition, {"b.txt", "Docs", "A.iso", "c.TXT", "z.bin", "zeta"}},
        {kSortByName, {"Docs", "zeta", "A.iso", "b.txt", "c.TXT", "z.bin"}},
        {kSortByType, {"Docs", "zeta", "z.bin", "A.iso", "b.txt", "c.TXT"}},
        {kSortByDate, {"zeta", "Docs", "A.iso", "z.bin", "b.txt", "c.TXT"}},
        {kSortBySize, {"Docs", "zeta", "A.iso", "b.txt", "c.TXT", "z.bin"}},
    };
    for (const auto& c : cases) {
        CFSLList list;
        list.m_nSortMode = c.mode;
        for (const CFSLListEntry& e : read)
            list.AddSorted(e);
        EXPECT_EQ(Names(list), c.order) << "mode " << c.mode;
    }
}

TEST(FileBrowserList, NamesStartingWithADotAreNeverListed) {
    const struct {
        const char* name;
        bool listed;
    } cases[] = {{"file", true},     {"a.b", true},          {".", false}, {"..", false},
                 {".bashrc", false}, {".Trash-1000", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsListedName(c.name), c.listed) << c.name;

    kelotest::TempDir dir;
    Touch(dir / "visible.txt");
    Touch(dir / ".hidden.txt");
    fs::create_directory(dir / ".config");
    fs::create_directory(dir / "Folder");
    // Sparse: a size past 32 bits without the disc space.
    Touch(dir / "big.img", (5ull << 30) + 7);
    CFSLList list;
    ASSERT_TRUE(ReadFolder(dir.Str(), list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Folder", "big.img", "visible.txt"}));
    EXPECT_TRUE(list[0].IsFolder());
    EXPECT_EQ(list[0].AttributeLetters(), CString("D"));
    EXPECT_EQ(list[1].m_nSize, (5ull << 30) + 7);

    EXPECT_FALSE(ReadFolder((dir / "gone").string(), list));
    EXPECT_EQ(list.GetSize(), 0);
}

// The single item Properties describes: its own entry (a name with a wildcard in it is that
// name, not a pattern) and the folder that holds it.
TEST(FileBrowserList, OnePathGivesItsOwnEntryAndItsFolder) {
    kelotest::TempDir dir;
    Touch(dir / "a*b?.img", (5ull << 30) + 3);
    Touch(dir / "ab.img");
    fs::create_directory(dir / "Folder");
    CFSLListEntry e;
    ASSERT_TRUE(ReadEntry((dir / "a*b?.img").string(), &e));
    EXPECT_EQ(e.m_strName, CString("a*b?.img"));
    EXPECT_EQ(e.m_nSize, (5ull << 30) + 3);
    ASSERT_TRUE(ReadEntry((dir / "Folder").string() + "/", &e));
    EXPECT_EQ(e.m_strName, CString("Folder"));
    EXPECT_TRUE(e.IsFolder());
    EXPECT_FALSE(ReadEntry((dir / "gone").string(), &e));

    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"}};
    for (const auto& c : cases)
        EXPECT_EQ(ContainingFolder(c.path), c.folder) << c.path;
}

class FileBrowserTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"alpha/one/deep", "alpha/Two", "beta", "gamma/x"})
            fs::create_directories(m_dir / f);
        Touch(m_dir / "alpha" / "file.txt");
        CFSLTreeListEntry root;
        root.m_strName = "/";
        root.m_bHasSubfolders = TRUE;
        m_list.Add(root);
        root.m_strName = m_dir.Str().c_str();
        m_list.Add(root);
    }
    std::string Path(int row) const { return m_list.GetEntryPath(row).Str(); }
    int RowOf(const std::string& path) const {
        for (int r = 0; r < m_list.GetSize(); ++r)
            if (Path(r) == path)
                return r;
        return -1;
    }

    kelotest::TempDir m_dir;
    CFSLTreeList m_list;
};

// A folder whose parents are not open yet: the parents open on the way, under the root that
// holds the path most closely, and the rows keep the tree's order.
TEST_F(FileBrowserTree, FindingAFolderOpensTheFoldersAboveIt) {
    bool complete = false;
    const std::string deep = (m_dir / "alpha" / "one" / "deep").string();
    const int row = FindTreePath(m_list, (deep + "/").c_str(), &complete);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(complete);
    EXPECT_EQ(Path(row), deep);
    EXPECT_EQ(m_list[row].m_nDepth, 3);
    std::vector<std::string> shown;
    for (int r = 2; r < m_list.GetSize(); ++r)
        shown.push_back(std::string(m_list[r].m_nDepth, ' ') + m_list[r].m_strName.Str());
    EXPECT_EQ(shown,
              (std::vector<std::string>{" alpha", "  one", "   deep", "  Two", " beta", " gamma"}));
    // Only folders holding a folder show the marker.
    const struct {
        const char* folder;
        BOOL marker;
    } markers[] = {{"alpha", TRUE},
                   {"alpha/one", TRUE},
                   {"alpha/Two", FALSE},
                   {"beta", FALSE},
                   {"gamma", TRUE}};
    for (const auto& m : markers)
        EXPECT_EQ(m_list[RowOf((m_dir / m.folder).string())].m_bHasSubfolders, m.marker)
            << m.folder;

    // A path whose end does not exist finds what is left of it; case counts on this system.
    const int partial = FindTreePath(m_list, (m_dir / "alpha" / "two" / "x").c_str(), &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(Path(partial), (m_dir / "alpha").string());
    EXPECT_EQ(FindTreePath(m_list, "relative/path", &complete), -1);
}

TEST_F(FileBrowserTree, CollapsingAndDraggingAFolderWithItsOwnSubfolder) {
    ASSERT_GE(FindTreePath(m_list, (m_dir / "alpha" / "one").c_str()), 0);
    const int alpha = RowOf((m_dir / "alpha").string());
    const int one = RowOf((m_dir / "alpha" / "one").string());
    const int beta = RowOf((m_dir / "beta").string());
    m_list[alpha].m_bSelected = TRUE;
    m_list[one].m_bSelected = TRUE;
    m_list[beta].m_bSelected = TRUE;
    EXPECT_EQ(OuterSelectedPaths(m_list),
              (std::vector<std::string>{(m_dir / "alpha").string(), (m_dir / "beta").string()}));

    EXPECT_TRUE(m_list.Collapse(alpha));
    EXPECT_FALSE(m_list.IsExpanded(alpha));
    EXPECT_EQ(Path(alpha + 1), (m_dir / "beta").string());
    EXPECT_FALSE(m_list.Collapse(alpha));
    // Opening an unreadable folder fails and inserts nothing.
    CFSLTreeListEntry gone;
    gone.m_strName = (m_dir / "gone").c_str();
    m_list.Add(gone);
    const int size = m_list.GetSize();
    EXPECT_FALSE(ExpandTreeRow(m_list, size - 1));
    EXPECT_EQ(m_list.GetSize(), size);
}

// The block a drop posts: the paths in order, the right button's marker after them, the point.
TEST(FileBrowserDrop, TheBlockHoldsThePathsAndTheRightButtonMarker) {
    const std::vector<std::string> paths = {"/tmp/a b/c.txt", "/home/u/Folder"};
    for (const BOOL right : {FALSE, TRUE}) {
        HGLOBAL block = BuildDropBlock(paths, POINT{12, 34}, FALSE, right);
        ASSERT_NE(block, nullptr);
        auto drop = static_cast<HDROP>(block);
        std::vector<std::string> names;
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            char name[300] = {};
            DragQueryFile(drop, i, name, sizeof name);
            names.push_back(name);
        }
        std::vector<std::string> expected = paths;
        if (right)
            expected.push_back("\\\\?\\RBUTTONUP");
        EXPECT_EQ(names, expected);
        POINT p{};
        DragQueryPoint(drop, &p);
        EXPECT_EQ(p.x, 12);
        EXPECT_EQ(p.y, 34);
        DragFinish(drop);
    }
}
