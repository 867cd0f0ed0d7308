// A folder tree through KeloMkIso and the ISO generator plug-in, judged by the outside tools:
// every tool lists the tree as it is on disk, and every file comes back out unchanged.
#include "IsoSource/mkiso/IsoNames.h"
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <utime.h>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

constexpr std::time_t kFileTime = 981173106;    // 2001-02-03 04:05:06 UTC
// Differs from the file time, so an image that stamps a folder with a file's date fails the
// comparison in ExpectSameTree.
constexpr std::time_t kFolderTime = 1015218367; // 2002-03-04 05:06:07 UTC
constexpr std::uint64_t kSparseSize = 300ull << 20;

// One regular file of the fixture. The path is UTF-8, relative to the tree's root and uses '/',
// because MakeFixture also takes it unchanged as the key in the expected listing.
struct FixtureFile {
    const char* path;
    std::string contents;
};

// Nested folders, long, mixed-case and non-ASCII names, names that collide once mapped to ISO
// names, empty files and folders, sizes around a sector; and a sparse file of 300 MB.
std::vector<FixtureFile> Files() {
    std::string pattern(9000, 0);
    // The cast keeps the low byte. As 13 is odd, the values run through all 256 bytes before they
    // repeat: 5, 18, 31 and so on, with 265 becoming 9 at i = 20.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i * 13 + 5);
    return {
        {"Documents/Reports 2001/Annual Report (final).pdf", pattern.substr(0, 5000)},
        {"Documents/readme.TXT", "read me\n"},
        {"Documents/empty2", ""},
        {"Mixed Case Folder/SubDir/deep/deeper/file.dat", pattern},
        {"This is a rather long file name exceeding the ISO limit.txt", "long"},
        {"collide/report.txt", "report A"},
        {"collide/Report.txt", "report B"},
        {"collide/REPORT.TXT", "report C"},
        {"collide/a b.txt", "ab 1"},
        {"collide/a_b.txt", "ab 2"},
        {"collide/a+b.txt", "ab 3"},
        {"collide/dotted.name.tar.gz", "tgz"},
        {"empty.bin", ""},
        {"Grüße.txt", "umlaut"},
        {"sizes/exact2048", std::string(2048, 'e')},
        {"sizes/plus1", std::string(2049, 'p')},
    };
}

// Sets access and modification time alike. A failed assertion leaves this helper but not its
// caller, so MakeFixture carries on with the remaining paths.
void SetTime(const fs::path& path, std::time_t t) {
    struct utimbuf times {
        t, t
    };
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Writes the fixture below root and answers the listing every tool should show.
Listing MakeFixture(const fs::path& root) {
    // Maps each relative path to folder flag, size and date. The date stays empty because the
    // tools print it in different forms; ExpectSameTree takes the texts as arguments instead.
    Listing expected;
    // A set, because files share parent folders and each folder needs its time set and its entry
    // made once.
    std::set<fs::path> folders;
    for (const FixtureFile& f : Files()) {
        fs::path path = root / fs::u8path(f.path);
        fs::create_directories(path.parent_path());
        kelotest::WriteFileBytes(path, f.contents.data(), f.contents.size());
        expected[f.path] = {false, f.contents.size(), ""};
        // Climbs the relative path, so "Mixed Case Folder/SubDir/deep/deeper/file.dat" adds four
        // folders. The parent of a single name is the empty path, which ends the loop; "empty.bin"
        // adds none.
        for (fs::path p = fs::path(f.path).parent_path(); !p.empty(); p = p.parent_path())
            folders.insert(p);
    }
    // No entry of Files() lies in this folder or in "big", so the loop above can't find them and
    // both are added by hand.
    fs::create_directories(root / "Empty Folder");
    folders.insert("Empty Folder");
    fs::create_directories(root / "big");
    folders.insert("big");
    {
        // The inner block closes the stream before the file is resized and its time set; a later
        // flush would change the modification time again.
        std::ofstream big(root / "big/sparse.img", std::ios::binary);
        // The last mark starts at 314572790 and "MARK314572790" has 13 bytes, so it runs 3 bytes
        // past the intended end of 314572800. The newline then replaces its tenth byte, and
        // resize_file cuts off the excess.
        for (std::uint64_t at :
             {std::uint64_t{0}, (std::uint64_t{100} << 20) + 123, kSparseSize - 10}) {
            big.seekp(static_cast<std::streamoff>(at));
            big << "MARK" << at;
        }
        big.seekp(static_cast<std::streamoff>(kSparseSize - 1));
        big.put('\n');
    }
    fs::resize_file(root / "big/sparse.img", kSparseSize);
    expected["big/sparse.img"] = {false, kSparseSize, ""};

    // Times come after all the writing, since creating an entry changes its folder's modification
    // time. At this point expected holds files alone; the next loop adds the folders, so running
    // it first would give them the file time here.
    for (auto& [path, entry] : expected)
        SetTime(root / fs::u8path(path), kFileTime);
    for (const fs::path& folder : folders) {
        SetTime(root / folder, kFolderTime);
        expected[folder.string()] = {true, 0, ""};
    }
    return expected;
}

// Compares paths, kinds, file sizes and dates.
void ExpectSameTree(const Listing& actual, const Listing& expected, const std::string& tool,
                    const std::string& fileDate, const std::string& folderDate) {
    // Differences are gathered in both directions first, so that one failure message names all the
    // missing and extra paths.
    std::vector<std::string> missing, extra;
    for (const auto& [path, e] : expected)
        if (!actual.count(path))
            missing.push_back(path);
    for (const auto& [path, e] : actual)
        if (!expected.count(path))
            extra.push_back(path);
    EXPECT_TRUE(missing.empty() && extra.empty())
        << tool << ": missing " << ::testing::PrintToString(missing) << ", extra "
        << ::testing::PrintToString(extra);
    for (const auto& [path, e] : expected) {
        auto it = actual.find(path);
        // A missing path has been reported above; skipping it keeps the end iterator from being
        // dereferenced.
        if (it == actual.end())
            continue;
        EXPECT_EQ(it->second.folder, e.folder) << tool << " " << path;
        // The size of a folder isn't compared: the 0 in its expected entry is a filler.
        if (!e.folder) {
            EXPECT_EQ(it->second.size, e.size) << tool << " " << path;
        }
        // Dates are compared as text, so the caller must pass them exactly as the listing of that
        // tool spells them.
        EXPECT_EQ(it->second.date, e.folder ? folderDate : fileDate) << tool << " " << path;
    }
}

// The tree and its image are made once and shared by the tests of this suite, which must therefore
// leave both as they are.
class MkIsoTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new kelotest::TempDir;
        s_expected = new Listing(MakeFixture(s_dir->Path() / "tree"));
        // The image lies beside the source folder, not in it, so it can't become part of its own
        // contents.
        s_image = (s_dir->Path() / "tree.iso").string();
        // The exit code is kept rather than checked here. The fixed date is what
        // DescriptorTextsAndDates later expects as creation and modification date.
        s_result = RunMkIso("--volume-id 'Kelo Tree' --publisher 'Kelo Publisher' --preparer "
                            "'The Tests' --system-id LINUX --copyright COPYING.TXT --date " +
                                std::to_string(kFileTime) + " -o " + kelotest::Quote(s_image) +
                                " " + kelotest::Quote((s_dir->Path() / "tree").string()),
                            &s_output);
    }
    static void TearDownTestSuite() {
        delete s_expected;
        delete s_dir;
    }
    // A fatal failure in SetUp keeps the test body from running, so after a failed generation each
    // test reports the tool's output instead of reading a bad image.
    void SetUp() override { ASSERT_EQ(s_result, 0) << s_output; }

    static kelotest::TempDir* s_dir;
    static Listing* s_expected;
    static std::string s_image;
    static int s_result;
    static std::string s_output;
};

kelotest::TempDir* MkIsoTreeTest::s_dir;
Listing* MkIsoTreeTest::s_expected;
std::string MkIsoTreeTest::s_image;
int MkIsoTreeTest::s_result;
std::string MkIsoTreeTest::s_output;

} // namespace

TEST_F(MkIsoTreeTest, EveryToolListsTheTree) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    KELO_REQUIRE_TOOL("7zz");
    KELO_REQUIRE_TOOL("isoinfo");
    std::string error;
    ExpectSameTree(XorrisoListing(s_image, "", &error), *s_expected, "xorriso", "Feb 3 2001",
                   "Mar 4 2002");
    ExpectSameTree(BsdtarListing(s_image, &error), *s_expected, "bsdtar", "Feb 3 2001",
                   "Mar 4 2002");
    ExpectSameTree(SevenZipListing(s_image, &error), *s_expected, "7zz", "2001-02-03 04:05:06",
                   "2002-03-04 05:06:07");
    // With -J isoinfo reads the Joliet tree, which keeps the names as they are on disk. Without
    // it, as in the next test, it shows the mapped ISO 9660 names.
    ExpectSameTree(IsoinfoListing(s_image, "-J -j iso8859-1", &error), *s_expected, "isoinfo -J",
                   "Feb 3 2001", "Mar 4 2002");
    EXPECT_EQ(error, "");
}

// The ISO 9660 tree carries the names made by the ISO rules: each folder holds the same number
// of entries, under names that are unique and valid d-characters of Level 2.
TEST_F(MkIsoTreeTest, IsoNamesAreMappedAndUniquePerFolder) {
    KELO_REQUIRE_TOOL("isoinfo");
    std::string error;
    Listing iso = IsoinfoListing(s_image, "", &error);
    ASSERT_EQ(error, "");
    // Two equal names in one folder would share one key in the listing, so equal counts also show
    // that no names have merged.
    EXPECT_EQ(iso.size(), s_expected->size());
    std::set<std::string> collide;
    for (const auto& [path, e] : iso) {
        // For an entry in the root rfind gives npos, and npos + 1 wraps to 0, which takes the
        // whole path.
        std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_LE(name.size(), 31u) << path;
        for (char c : name)
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')
                << path;
        // The slash in the prefix leaves out the entry of the folder itself.
        if (path.rfind("COLLIDE/", 0) == 0)
            collide.insert(name);
    }
    // Seven files give seven names. Blank and '+' become '_', so three files compete for A_B.TXT,
    // and later ones get a number before the extension. Of several dots the last one stays. Which
    // source file got which number isn't checked.
    EXPECT_EQ(collide, (std::set<std::string>{"REPORT.TXT", "REPORT1.TXT", "REPORT2.TXT", "A_B.TXT",
                                              "A_B1.TXT", "A_B2.TXT", "DOTTEDNAMETAR.GZ"}));
    EXPECT_EQ(iso.at("BIG/SPARSE.IMG").size, kSparseSize);
    // The long name keeps its first 13 and last 14 characters; with ".TXT" that makes 13 + 14 + 4
    // = 31, the limit checked above.
    EXPECT_EQ(iso.at("THIS_IS_A_RAT_THE_ISO_LIMIT.TXT").size, 4u);
}

TEST_F(MkIsoTreeTest, EveryFileComesOutUnchanged) {
    KELO_REQUIRE_TOOL("bsdtar");
    fs::path out = s_dir->Path() / "out";
    fs::create_directories(out);
    auto r = kelotest::RunTool(ToolEnv() + "bsdtar -xf " + kelotest::Quote(s_image) + " -C " +
                               kelotest::Quote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = kelotest::RunTool("diff -r " + kelotest::Quote((s_dir->Path() / "tree").string()) + " " +
                          kelotest::Quote(out.string()));
    // diff -r returns 0 only if both trees hold the same names and bytes, so files missing on
    // either side fail too.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The extracted copy includes the 300 MB file; it is removed here rather than kept until the
    // suite ends.
    fs::remove_all(out);
}

TEST_F(MkIsoTreeTest, DescriptorTextsAndDates) {
    KELO_REQUIRE_TOOL("isoinfo");
    auto r = kelotest::RunTool(ToolEnv() + "isoinfo -d -debug -i " + kelotest::Quote(s_image));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Each text is looked up on its own, so their order doesn't matter. The volume identifier was
    // given as "Kelo Tree" and is expected in capitals with '_' for the blank, while publisher and
    // preparer keep their spelling.
    for (const char* line :
         {"System id: LINUX", "Volume id: KELO_TREE", "Publisher id: Kelo Publisher",
          "Data preparer id: The Tests", "Application id: KELOMKISO",
          "Copyright File id: COPYING.TXT", "Creation Date:     2001 02 03 04:05:06.00",
          "Modification Date: 2001 02 03 04:05:06.00", "Expiration Date:   0000 00 00 00:00:00.00",
          "Joliet with UCS level 3 found"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

TEST(MkIsoXa, XaImageCarriesItsMarkAndReadsLikeAnyOther) {
    KELO_REQUIRE_TOOL("xorriso");
    kelotest::TempDir dir;
    fs::create_directories(dir / "src/sub");
    kelotest::WriteFileText(dir / "src/sub/a.txt", "xa data");
    std::string image = (dir / "xa.iso").string();
    std::string output;
    ASSERT_EQ(RunMkIso("--xa -o " + kelotest::Quote(image) + " " +
                           kelotest::Quote((dir / "src").string()),
                       &output),
              0)
        << output;
    // The primary volume descriptor is in sector 16, behind the 16 sectors of the system area.
    auto pvd = ReadSector(image, 16);
    EXPECT_EQ(std::string(pvd.begin() + 1024, pvd.begin() + 1032), "CD-XA001");
    std::string error;
    Listing listing = XorrisoListing(image, "", &error);
    ASSERT_EQ(error, "");
    // Checked before the lookup below, because operator[] would insert an empty entry for a
    // missing path.
    ASSERT_TRUE(listing.count("sub/a.txt"));
    EXPECT_EQ(listing["sub/a.txt"].size, 7u);
    // The ISO path carries the version ";1"; the quotes keep the shell from ending the command at
    // the semicolon.
    auto r =
        kelotest::RunTool(ToolEnv() + "isoinfo -J -x '/sub/a.txt;1' -i " + kelotest::Quote(image));
    EXPECT_EQ(r.output, "xa data");
}

// Small files are opened and read ahead by threads of their own into blocks of 1 MiB that go
// out in turn, large ones are copied between them, and folders are listed ahead: a tree of many
// folders and files of every size around a sector, with large files among them, fills many
// blocks, and every file still comes out with its own bytes.
TEST(MkIsoManyFiles, EveryFileComesOutUnchanged) {
    KELO_REQUIRE_TOOL("bsdtar");
    kelotest::TempDir dir;
    const fs::path tree = dir / "tree";
    for (int folder = 0; folder < 30; ++folder) {
        const fs::path path = tree / ("folder" + std::to_string(folder));
        fs::create_directories(path);
        for (int file = 0; file < 60; ++file) {
            // 977 and 6200 have no common factor and there are just 1800 files, so no two sizes
            // are equal: 0, 977, 1954 and so on, with file 7 wrapping to 6839 - 6200 = 639. The
            // largest possible size, 6199, takes four sectors.
            const size_t size = static_cast<size_t>((folder * 60 + file) * 977 % 6200);
            std::string bytes(size, 0);
            // The start value varies with file and folder, so swapped contents show. Files with
            // the same sum, such as folder0/file1 and folder1/file0, still differ in size: 977 and
            // 2820 bytes.
            for (size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(i * 7 + static_cast<size_t>(file + folder));
            kelotest::WriteFileBytes(path / ("file" + std::to_string(file)), bytes.data(),
                                     bytes.size());
        }
    }
    // Large files between the small ones: one to be copied whole and one a sector short of
    // 1 MiB, the largest read ahead.
    kelotest::WriteFileText(tree / "folder7" / "file30", std::string((3u << 19) + 5, 'L'));
    // 1046527 bytes fill 511 sectors but for one byte, against 512 sectors in 1 MiB. The loop has
    // already made a file of this name, so the number of files stays 1800.
    kelotest::WriteFileText(tree / "folder12" / "file2", std::string((1u << 20) - 2049, 'M'));
    const std::string image = (dir / "tree.iso").string();
    std::string output;
    ASSERT_EQ(
        RunMkIso("-o " + kelotest::Quote(image) + " " + kelotest::Quote(tree.string()), &output), 0)
        << output;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    auto r = kelotest::RunTool(ToolEnv() + "bsdtar -xf " + kelotest::Quote(image) + " -C " +
                               kelotest::Quote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = kelotest::RunTool("diff -r " + kelotest::Quote(tree.string()) + " " +
                          kelotest::Quote(out.string()));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
