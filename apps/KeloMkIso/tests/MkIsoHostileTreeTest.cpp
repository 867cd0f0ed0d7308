// A folder tree built to break a folder-to-image tool, through KeloMkIso and the ISO generator:
// names with backslashes (and the files those names would mean with the backslash read as a
// separator), a FIFO, a socket, links that lead back up the tree, a large file on an absolute
// path longer than 259 bytes with a decoy where that path cut at 259 bytes points, names that
// ISO 9660 must order by byte value, characters Joliet forbids, 200-byte names and folders ten
// levels deep. The outside tools judge the image against the tree; an order checker written
// from ECMA-119 judges its directories and path table.
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "platform/win32/Module.h"
#include "testing/Ecma119Order.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

constexpr size_t kLargeBytes = (1u << 20) + 4321; // from 1 MB on the kernel copies the file

std::string Pattern(size_t size, int seed) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7) >> 2);
    return bytes;
}

// What the image must show through its Joliet names: files with their contents, and folders.
struct Expected {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::vector<std::string> warnings; // parts of the tool's warnings, one for each
};

class HostileTree {
public:
    explicit HostileTree(const fs::path& root) : m_root(root) { fs::create_directories(root); }

    void File(const std::string& disk, const std::string& joliet, const std::string& contents) {
        fs::create_directories((m_root / disk).parent_path());
        kelotest::WriteFileText(m_root / disk, contents);
        expected.files[joliet] = contents;
        for (fs::path p = fs::path(joliet).parent_path(); !p.empty(); p = p.parent_path())
            expected.folders.insert(p.string());
    }
    void Folder(const std::string& disk) { fs::create_directories(m_root / disk); }
    fs::path operator/(const std::string& name) const { return m_root / name; }

    Expected expected;

private:
    fs::path m_root;
};

// The hostile tree below root; answers what the image must hold.
Expected MakeHostileTree(const fs::path& root) {
    HostileTree t(root);
    // A backslash is a character of a name: these must not become back/slash.txt.
    t.Folder("back");
    t.File("back/slash.txt", "back/slash.txt", "the decoy at back/slash.txt\n");
    t.File("back\\slash.txt", "back_slash.txt", "the file named back\\slash.txt\n");
    t.Folder("dir\\with\\backslashes");
    t.File("dir\\with\\backslashes/inside.txt", "dir_with_backslashes/inside.txt", "inside\n");

    // Nothing to copy and nothing to wait for.
    kelotest::MakeFifo(t / "a fifo");
    kelotest::MakeSocket(t / "a socket");
    t.expected.warnings.push_back("a fifo is not a file or folder");
    t.expected.warnings.push_back("a socket is not a file or folder");

    // Links: back up the tree (skipped), to a file (followed).
    t.Folder("loops");
    t.File("loops/file.txt", "loops/file.txt", "in the folder of the loops\n");
    fs::create_symlink("..", t / "loops/up");
    fs::create_symlink(".", t / "loops/self");
    fs::create_symlink("../loops/file.txt", t / "loops/to-file");
    t.expected.files["loops/to-file"] = "in the folder of the loops\n";
    t.expected.warnings.push_back("loops/up leads back to a folder above it");
    t.expected.warnings.push_back("loops/self leads back to a folder above it");

    // ISO 9660 orders by byte value: "A" (0x41) before "_" (0x5F).
    for (const char* name : {"A_B.TXT", "AAB.TXT", "A.TXT", "AB.TXT", "A_.TXT", "A0.TXT"})
        t.File(std::string("order/") + name, std::string("order/") + name, name);
    t.File("order/A_DIR/x.txt", "order/A_DIR/x.txt", "x");
    t.File("order/AADIR/y.txt", "order/AADIR/y.txt", "y");
    t.File("order/A_DIR/B_/z.txt", "order/A_DIR/B_/z.txt", "z");
    t.File("order/A_DIR/BB/w.txt", "order/A_DIR/BB/w.txt", "w");

    // Characters Joliet forbids in names.
    t.Folder("forbidden");
    t.File("forbidden/semi;colon.txt", "forbidden/semi_colon.txt", "semicolon");
    t.File("forbidden/what?.txt", "forbidden/what_.txt", "question");
    t.File("forbidden/star*.txt", "forbidden/star_.txt", "star");
    t.File("forbidden/colon:name.txt", "forbidden/colon_name.txt", "colon");

    // 200-byte names, cut in their stems for Joliet.
    const std::string name200 = std::string(196, 'n') + ".txt";
    t.File(name200, std::string(60, 'n') + ".txt", "a long name\n");
    t.expected.warnings.push_back("is cut to 64 characters: " + std::string(60, 'n') + ".txt");

    // A large file on a path longer than 259 bytes; the path cut at 259 bytes names a decoy.
    const std::string prefix = (root / "").string();
    const size_t folderLength = std::min<size_t>(200, 259 - prefix.size() - 30);
    const std::string folder(folderLength, 'F');
    const std::string file = std::string(200, 'R') + ".bin";
    const std::string folderJoliet = folder.substr(0, 64);
    t.Folder(folder);
    t.File(folder + "/" + file, folderJoliet + "/" + std::string(60, 'R') + ".bin",
           Pattern(kLargeBytes, 1));
    const std::string cut = (root / folder / file).string().substr(0, 259);
    const std::string decoy = fs::path(cut).filename().string();
    t.File(folder + "/" + decoy, folderJoliet + "/" + decoy, Pattern(kLargeBytes, 2));
    t.expected.warnings.push_back("is cut to 64 characters: " + std::string(60, 'R') + ".bin");
    if (folder.size() > 64)
        t.expected.warnings.push_back("is cut to 64 characters: " + folderJoliet);

    // Ten folder levels below the root (ISO 9660 allows eight levels, the root being one).
    std::string deep;
    for (int level = 1; level <= 10; ++level)
        deep += "d" + std::to_string(level) + "/";
    t.File(deep + "deep.txt", deep + "deep.txt", "ten levels down\n");
    t.expected.warnings.push_back("d1/d2/d3/d4/d5/d6/d7/d8 is at folder level 9 (down to level 11");
    return t.expected;
}

// Every file below folder with its contents, and every folder, by path relative to it.
Expected ReadTree(const fs::path& folder) {
    Expected tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string path = fs::relative(it->path(), folder).string();
        if (it->is_directory())
            tree.folders.insert(path);
        else
            tree.files[path] = kelotest::ReadFileText(it->path());
    }
    return tree;
}

void ExpectListingShows(const Listing& listing, const Expected& expected, const std::string& tool) {
    std::set<std::string> listed, wanted;
    for (const auto& [path, entry] : listing)
        listed.insert(path + (entry.folder ? "/" : ""));
    for (const auto& [path, contents] : expected.files)
        wanted.insert(path);
    for (const std::string& path : expected.folders)
        wanted.insert(path + "/");
    EXPECT_EQ(listed, wanted) << tool;
    for (const auto& [path, contents] : expected.files) {
        if (listing.count(path)) {
            EXPECT_EQ(listing.at(path).size, contents.size()) << tool << " " << path;
        }
    }
}

class MkIsoHostileTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new kelotest::TempDir;
        s_expected = new Expected(MakeHostileTree(s_dir->Path() / "tree"));
        s_image = (s_dir->Path() / "hostile.iso").string();
        s_run = Run("", s_image);
    }
    static void TearDownTestSuite() {
        delete s_expected;
        delete s_dir;
    }
    // A run that waits on a FIFO is stopped after a while and fails.
    static kelotest::ToolResult Run(const std::string& options, const std::string& image) {
        return kelotest::RunTool("timeout 300 " +
                                 kelotest::Quote(GetProgramFolder() + "/KeloMkIso") + " " +
                                 options + " --date 981173106 -o " + kelotest::Quote(image) + " " +
                                 kelotest::Quote((s_dir->Path() / "tree").string()));
    }

    static kelotest::TempDir* s_dir;
    static Expected* s_expected;
    static std::string s_image;
    static kelotest::ToolResult s_run;
};

kelotest::TempDir* MkIsoHostileTreeTest::s_dir;
Expected* MkIsoHostileTreeTest::s_expected;
std::string MkIsoHostileTreeTest::s_image;
kelotest::ToolResult MkIsoHostileTreeTest::s_run;

} // namespace

TEST_F(MkIsoHostileTreeTest, TheRunEndsAndNamesWhatItSkippedOrChanged) {
    EXPECT_EQ(s_run.exitCode, 0) << s_run.output;
    for (const std::string& part : s_expected->warnings)
        EXPECT_NE(s_run.output.find(part), std::string::npos) << part << "\n" << s_run.output;
    const auto lines = std::count(s_run.output.begin(), s_run.output.end(), '\n');
    EXPECT_EQ(static_cast<size_t>(lines), s_expected->warnings.size()) << s_run.output;
    EXPECT_EQ(s_run.output.find("could not be opened"), std::string::npos) << s_run.output;

    // The user who allows deep paths hears nothing about them.
    kelotest::ToolResult deep = Run("--deep-paths", (s_dir->Path() / "deep.iso").string());
    EXPECT_EQ(deep.exitCode, 0) << deep.output;
    EXPECT_EQ(deep.output.find("folder level"), std::string::npos) << deep.output;
}

TEST_F(MkIsoHostileTreeTest, XorrisoAndIsoinfoListTheTree) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    std::string error;
    ExpectListingShows(XorrisoListing(s_image, "", &error), *s_expected, "xorriso -find");
    ExpectListingShows(IsoinfoListing(s_image, "-J -j iso8859-1", &error), *s_expected,
                       "isoinfo -l -J");
    EXPECT_EQ(error, "");
}

TEST_F(MkIsoHostileTreeTest, BsdtarExtractsEveryFileWithItsOwnBytes) {
    KELO_REQUIRE_TOOL("bsdtar");
    const fs::path out = s_dir->Path() / "out";
    fs::create_directories(out);
    auto r = kelotest::RunTool(ToolEnv() + "bsdtar -xf " + kelotest::Quote(s_image) + " -C " +
                               kelotest::Quote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Expected extracted = ReadTree(out);
    EXPECT_EQ(extracted.folders, s_expected->folders);
    std::set<std::string> names, wanted;
    for (const auto& [path, contents] : extracted.files)
        names.insert(path);
    for (const auto& [path, contents] : s_expected->files)
        wanted.insert(path);
    EXPECT_EQ(names, wanted);
    for (const auto& [path, contents] : s_expected->files) {
        auto it = extracted.files.find(path);
        if (it != extracted.files.end()) {
            EXPECT_TRUE(it->second == contents) << path << " holds other bytes";
        }
    }
    fs::remove_all(out);
}

TEST_F(MkIsoHostileTreeTest, DirectoriesAndPathTableFollowTheStandardsOrder) {
    const IsoOrderReport report = CheckEcma119Order(s_image);
    EXPECT_EQ(report.faults, std::vector<std::string>{});
    EXPECT_EQ(static_cast<size_t>(report.directories), s_expected->folders.size() + 1);
    EXPECT_EQ(report.pathTableRecords, report.directories);
    // Every record carries a date, "." and ".." included.
    for (const IsoDirRecord& record : report.records)
        EXPECT_NE(record.date[1], 0) << "/" << record.path << " " << record.id;
}

// More than 1000 names of one folder that the name rules make alike: the numbers from 1000 on
// have four digits, and the stem makes room for them as for three (a level 1 name had nine
// characters before its dot, a level 2 name 32). Every ISO 9660 name stays within its level's
// length and apart from the others, and every file keeps its own bytes.
TEST(MkIsoManyNamesAlike, NumberedNamesKeepTheirLevelsLengths) {
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("bsdtar");
    kelotest::TempDir dir;
    struct Case {
        int level;
        std::string head, tail; // the names differ only between head and tail
        size_t stem, whole;     // the longest stem and name the level allows
    };
    const Case cases[] = {
        {1, "abcd", "wxyz.txt", 8, 12},
        {2, "a long name that every one shares ", " with its tail.txt", 27, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const fs::path tree = dir.Path() / ("level" + std::to_string(c.level));
        fs::create_directories(tree);
        constexpr int kFiles = 1105;
        for (int i = 0; i < kFiles; ++i)
            kelotest::WriteFileText(tree / (c.head + std::to_string(100000 + i) + c.tail),
                                    std::to_string(i));
        const std::string image =
            (dir.Path() / ("level" + std::to_string(c.level) + ".iso")).string();
        std::string output;
        ASSERT_EQ(RunMkIso("--level " + std::to_string(c.level) + " -o " + kelotest::Quote(image) +
                               " " + kelotest::Quote(tree.string()),
                           &output),
                  0)
            << output;

        std::string error;
        const Listing iso = IsoinfoListing(image, "", &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(iso.size(), static_cast<size_t>(kFiles)); // a map: names alike would be one
        for (const auto& [name, entry] : iso) {
            const size_t dot = name.find('.');
            EXPECT_LE(name.size(), c.whole) << name;
            EXPECT_LE(std::min(dot, name.size()), c.stem) << name;
        }

        const fs::path out = dir.Path() / ("out" + std::to_string(c.level));
        fs::create_directories(out);
        auto r = kelotest::RunTool(ToolEnv() + "bsdtar -xf " + kelotest::Quote(image) + " -C " +
                                   kelotest::Quote(out.string()));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ReadTree(out).files, ReadTree(tree).files);
    }
}

// Names of one folder that their Joliet form makes one: characters Joliet forbids ("a:b.txt",
// "a?b.txt" beside "a_b.txt" and "a_b1.txt"), bytes that are no UTF-8 (read as Latin-1, which
// meets the UTF-8 "café.txt"), and long names alike in their first 64 characters (files and
// folders). The run refused the whole folder; now each such name is numbered, with a warning,
// and every file is found under a name of its own with its own bytes.
TEST(MkIsoJolietNamesAlike, EveryFileKeepsANameOfItsOwn) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    kelotest::TempDir dir;
    const fs::path tree = dir.Path() / "tree";
    const std::string longFile(70, 'L'), longFolder(70, 'D');
    const std::vector<std::string> names = {
        "a:b.txt",          "a?b.txt",         "a_b.txt",          "a_b1.txt",
        "caf\xE9.txt",      "caf\xC3\xA9.txt", longFile + "x.txt", longFile + "y.txt",
        longFolder + "1/f", longFolder + "2/f"};
    std::multiset<std::string> contents;
    for (size_t i = 0; i < names.size(); ++i) {
        fs::create_directories((tree / names[i]).parent_path());
        kelotest::WriteFileText(tree / names[i], "file " + std::to_string(i) + "\n");
        contents.insert("file " + std::to_string(i) + "\n");
    }
    const std::string image = (dir.Path() / "alike.iso").string();
    std::string output;
    ASSERT_EQ(
        RunMkIso("-o " + kelotest::Quote(image) + " " + kelotest::Quote(tree.string()), &output), 0)
        << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 9) << output; // 5 numbered, 4 cut

    std::string error;
    const Listing listing = XorrisoListing(image, "", &error);
    EXPECT_EQ(error, "");
    size_t files = 0;
    for (const auto& [path, entry] : listing) {
        EXPECT_LE(fs::path(path).filename().string().size(), 64u) << path;
        files += entry.folder ? 0 : 1;
    }
    EXPECT_EQ(files, names.size()); // a map: names alike would be one

    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    auto r = kelotest::RunTool(ToolEnv() + "bsdtar -xf " + kelotest::Quote(image) + " -C " +
                               kelotest::Quote(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::multiset<std::string> extracted;
    for (const auto& [path, bytes] : ReadTree(out).files)
        extracted.insert(bytes);
    EXPECT_EQ(extracted, contents);
}

// Names whose bytes look like UTF-8 but make no character: an encoded surrogate (as names copied
// from other systems carry), a value past U+10FFFF and a longer form of "/". Their Joliet names
// held halves of surrogate pairs that no reader could turn into a name: bsdtar skipped the files
// and xorriso listed them under made-up names. Each such byte is now a Latin-1 character, and
// every file comes out with its own bytes.
TEST(MkIsoBytesThatAreNoCharacters, EveryFileComesOutUnderAName) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    kelotest::TempDir dir;
    const fs::path tree = dir.Path() / "tree";
    fs::create_directories(tree);
    const std::vector<std::string> names = {"y\xED\xA0\x80.txt", "x\xF7\xBF\xBF\xBF.txt",
                                            "z\xC0\xAF.txt", "\xED\xB0\x80"};
    std::multiset<std::string> contents;
    for (size_t i = 0; i < names.size(); ++i) {
        kelotest::WriteFileText(tree / names[i], "file " + std::to_string(i) + "\n");
        contents.insert("file " + std::to_string(i) + "\n");
    }
    const std::string image = (dir.Path() / "bytes.iso").string();
    std::string output;
    ASSERT_EQ(
        RunMkIso("-o " + kelotest::Quote(image) + " " + kelotest::Quote(tree.string()), &output), 0)
        << output;
    for (const char* tool : {"bsdtar", "xorriso"}) {
        SCOPED_TRACE(tool);
        const fs::path out = dir.Path() / tool;
        fs::create_directories(out);
        const std::string command =
            std::string(tool) == "bsdtar"
                ? "bsdtar -xf " + kelotest::Quote(image) + " -C " + kelotest::Quote(out.string())
                : "xorriso -osirrox on -indev " + kelotest::Quote(image) + " -extract / " +
                      kelotest::Quote(out.string());
        auto r = kelotest::RunTool(ToolEnv() + command + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("onver"), std::string::npos) << r.output; // "cannot convert"
        std::multiset<std::string> extracted;
        for (const auto& [path, bytes] : ReadTree(out).files)
            extracted.insert(bytes);
        EXPECT_EQ(extracted, contents);
    }
}
