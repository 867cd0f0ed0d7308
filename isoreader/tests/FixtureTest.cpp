// The reader library over discs that outside tools made: xorriso and genisoimage images with
// Joliet trees, a deep tree, a directory of several sectors and two sessions. Each tree read
// through the reader must list exactly what isoinfo lists of it (isoinfo -l for the primary
// tree, isoinfo -J -l for the Joliet tree), with one drive read per cached block. The discs are
// served by a drive double and by an emulated drive of the virtual bus through StdRec.
#include "isoreader/tests/IsoReaderTestSupport.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// A source folder: a few files, a tree nine levels deep, a folder of 120 files with long names
// (its directory runs over several sectors) and names that only Joliet keeps.
void MakeSourceTree(const fs::path& root, const std::string& tag) {
    fs::create_directories(root / "deep/l2/l3/l4/l5/l6/l7/l8/l9");
    kelotest::WriteFileText(root / "readme.txt", "first " + tag);
    kelotest::WriteFileText(root / "deep/l2/l3/l4/l5/l6/l7/l8/l9/bottom.dat", tag);
    kelotest::WriteFileText(root / "A file with a long name.text", "long");
    fs::create_directories(root / "many");
    for (int n = 0; n < 120; ++n)
        kelotest::WriteFileText(root / "many" / ("entry number " + std::to_string(n) + ".txt"),
                                std::string(std::size_t(n), 'x'));
}

// isoinfo's listing in the form of ListTree.
Listing IsoinfoListing(const std::string& output) {
    Listing listing;
    std::string directory;
    const std::regex header("^Directory listing of (.*)$");
    const std::regex entry(
        R"(^([d-])\S*\s+\S+\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\[\s*(\d+)\s+\d+\]\s\s(.*) $)");
    std::istringstream lines(output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, header)) {
            directory = m[1];
            listing[directory];
        } else if (std::regex_match(line, m, entry)) {
            const std::string name = m[4];
            if (name == "." || name == "..")
                continue;
            listing[directory].push_back(
                Entry(name, std::uint32_t(std::stoul(m[3])), std::stoull(m[2]), m[1] == "d"));
        }
    }
    return listing;
}

std::string Show(const Listing& listing) {
    std::string text;
    for (const auto& [path, entries] : listing) {
        text += path + "\n";
        for (const std::string& e : entries)
            text += "  " + e + "\n";
    }
    return text;
}

// The session starts of an image as xorriso reports them.
std::vector<int> SessionStarts(const std::string& image) {
    kelotest::ToolResult toc =
        kelotest::RunTool("xorriso -indev " + kelotest::Quote(image) + " -toc 2>&1");
    std::vector<int> starts;
    const std::regex session(R"(^ISO session\s*:\s*\d+\s*,\s*(\d+)\s*,)");
    std::istringstream lines(toc.output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, session))
            starts.push_back(std::stoi(m[1]));
    return starts;
}

struct Fixture {
    std::string image;
    std::vector<int> sessions;  // first blocks of the sessions; the reader opens the last
    std::string isoinfoSession; // the isoinfo options that select the last session
};

class FixtureTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(library.Loaded());
        KELO_REQUIRE_TOOL("isoinfo");
        KELO_REQUIRE_TOOL("xorriso");
        KELO_REQUIRE_TOOL("genisoimage");
        MakeSourceTree(temp / "one", "one");
        fs::create_directories(temp / "two/added");
        kelotest::WriteFileText(temp / "two/added/new.txt", "second session");
    }

    kelotest::ToolResult Run(const std::string& command) {
        kelotest::ToolResult result = kelotest::RunTool(command + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
        return result;
    }

    Fixture XorrisoSingle() {
        std::string image = (temp / "xorriso.iso").string();
        Run("xorriso -outdev " + kelotest::Quote(image) + " -joliet on -map " +
            kelotest::Quote((temp / "one").string()) + " / -commit");
        return {image, {0}, ""};
    }
    Fixture GenisoimageSingle() {
        std::string image = (temp / "genisoimage.iso").string();
        Run("genisoimage -quiet -J -o " + kelotest::Quote(image) + " " +
            kelotest::Quote((temp / "one").string()));
        return {image, {0}, ""};
    }
    // Two sessions appended to one image file: the second adds a folder and removes a file.
    Fixture XorrisoTwoSessions() {
        std::string image = (temp / "sessions.iso").string();
        Run("xorriso -dev " + kelotest::Quote(image) + " -joliet on -map " +
            kelotest::Quote((temp / "one").string()) + " / -commit");
        Run("xorriso -dev " + kelotest::Quote(image) + " -joliet on -map " +
            kelotest::Quote((temp / "two/added").string()) + " /added -rm /readme.txt -- -commit");
        std::vector<int> starts = SessionStarts(image);
        EXPECT_EQ(starts.size(), 2u);
        std::string select = starts.empty() ? "" : " -T " + std::to_string(starts.back());
        return {image, starts, select};
    }
    // genisoimage's second session: an image to be written at block next that refers to the
    // first, put behind it.
    Fixture GenisoimageTwoSessions() {
        std::string first = (temp / "g1.iso").string();
        Run("genisoimage -quiet -J -o " + kelotest::Quote(first) + " " +
            kelotest::Quote((temp / "one").string()));
        const int next = int((fs::file_size(first) + 2047) / 2048) + 16;
        std::string second = (temp / "g2.iso").string();
        Run("genisoimage -quiet -J -C 0," + std::to_string(next) + " -M " + kelotest::Quote(first) +
            " -o " + kelotest::Quote(second) + " " + kelotest::Quote((temp / "two").string()));
        std::vector<unsigned char> disc = kelotest::ReadFileBytes(first);
        disc.resize(std::size_t(next) * kSector, 0);
        std::vector<unsigned char> tail = kelotest::ReadFileBytes(second);
        disc.insert(disc.end(), tail.begin(), tail.end());
        std::string image = (temp / "gsessions.iso").string();
        kelotest::WriteFileBytes(image, disc.data(), disc.size());
        return {image, {0, next}, " -T " + std::to_string(next)};
    }

    // Every tree of the fixture's last session listed through the drive, against isoinfo.
    void ExpectListingsOfIsoinfo(CDRDriver* drive, const Fixture& fixture) {
        OpenedFileSystem opened(library, drive, std::uint32_t(fixture.sessions.back()));
        ASSERT_NE(opened.fs, nullptr);
        ASSERT_EQ(opened.fs->GetTreeCount(), 2) << "a primary and a Joliet tree";
        for (int t = 0; t < 2; ++t) {
            CFileSystemTree* tree = opened.fs->GetTree(t);
            const bool joliet = tree->IsJoliet() != 0;
            EXPECT_EQ(joliet, t == 1);
            EXPECT_EQ(tree->GetDescriptorSector(), std::uint32_t(fixture.sessions.back() + 16 + t));
            ASSERT_NE(tree->GetRoot(), nullptr);
            Listing ours = ListTree(tree->GetRoot(), joliet);
            Listing theirs =
                IsoinfoListing(Run("isoinfo -i " + kelotest::Quote(fixture.image) +
                                   fixture.isoinfoSession + (joliet ? " -J" : "") + " -l")
                                   .output);
            EXPECT_GE(theirs.size(), 9u) << "the deep tree and the folder of many files";
            EXPECT_EQ(ours, theirs) << (joliet ? "Joliet" : "primary") << " tree\nreader:\n"
                                    << Show(ours) << "isoinfo:\n"
                                    << Show(theirs);
        }
    }

    kelotest::TempDir temp;
    ReaderLibrary library;
};

// Reads of whole aligned blocks of eight, none twice while the cache holds everything.
void ExpectOneReadPerBlock(const std::vector<std::pair<int, int>>& reads) {
    std::set<int> blocks;
    for (const auto& [lba, count] : reads) {
        EXPECT_EQ(lba % 8, 0) << "read at " << lba;
        EXPECT_EQ(count, 8) << "read at " << lba;
        EXPECT_TRUE(blocks.insert(lba).second) << "block " << lba << " read twice";
    }
    EXPECT_FALSE(blocks.empty());
}

TEST_F(FixtureTest, ListsWhatIsoinfoListsOfEveryImage) {
    const std::pair<const char*, Fixture (FixtureTest::*)()> makers[] = {
        {"xorriso", &FixtureTest::XorrisoSingle},
        {"genisoimage", &FixtureTest::GenisoimageSingle},
        {"xorriso, two sessions", &FixtureTest::XorrisoTwoSessions},
        {"genisoimage, two sessions", &FixtureTest::GenisoimageTwoSessions},
    };
    for (const auto& [what, make] : makers) {
        SCOPED_TRACE(what);
        Fixture fixture = (this->*make)();
        ASSERT_FALSE(fixture.sessions.empty());
        MemoryDrive drive(kelotest::ReadFileBytes(fixture.image));
        ExpectListingsOfIsoinfo(&drive, fixture);
        ExpectOneReadPerBlock(drive.reads);
    }
}

// An image without padding whose last sectors hold directories (every file is empty, so nothing
// follows them), on a drive that refuses every sector past the track's end: the reader's 8-sector
// reads covered sectors past the end, and the directories there could not be read.
TEST_F(FixtureTest, ReadsDirectoriesInTheLastSectorsOfATrackThatEndsInsideABlock) {
    const fs::path dirs = temp / "dirs";
    MakeSourceTree(dirs, "dirs");
    for (const auto& entry : fs::recursive_directory_iterator(dirs))
        if (entry.is_regular_file())
            fs::resize_file(entry.path(), 0);
    const std::string image = (temp / "nopad.iso").string();
    std::uintmax_t sectors = 0;
    // The track must end inside a block: a further folder moves its end when it does not.
    for (int extra = 0; extra < 8; ++extra) {
        Run("genisoimage -quiet -J -no-pad -o " + kelotest::Quote(image) + " " +
            kelotest::Quote(dirs.string()));
        sectors = fs::file_size(image) / kSector;
        if (sectors % 8 != 0)
            break;
        fs::create_directories(dirs / ("extra folder " + std::to_string(extra)));
    }
    ASSERT_NE(sectors % 8, 0u) << "no image ends inside a block";
    MemoryDrive drive(kelotest::ReadFileBytes(image));
    for (std::uintmax_t s = sectors; s % 8 != 0; ++s)
        drive.unreadable.insert(int(s));
    ExpectListingsOfIsoinfo(&drive, {image, {0}, ""});
}

// A session whose roots carry 0xA5 in every date byte (the crafted input of the fuzz corpus,
// behind sixteen empty sectors): the reader lists both trees as isoinfo lists them, and the
// roots' dates read as unknown.
TEST(ImpossibleDateTest, ARootWithAnImpossibleDateIsListedAsIsoinfoListsIt) {
    KELO_REQUIRE_TOOL("isoinfo");
    ReaderLibrary library;
    ASSERT_TRUE(library.Loaded());
    std::vector<unsigned char> disc(16 * kSector, 0);
    const std::vector<unsigned char> input =
        kelotest::ReadFileBytes(fs::path(KELO_TEST_DATA) / "fuzz" / "impossible-root-date.bin");
    ASSERT_GT(input.size(), 2u * kSector);
    ASSERT_EQ(input[156 + 18], 0xA5) << "the root's date in the primary descriptor";
    disc.insert(disc.end(), input.begin(), input.end());
    kelotest::TempDir temp;
    const std::string image = (temp / "impossible-date.iso").string();
    kelotest::WriteFileBytes(image, disc.data(), disc.size());

    MemoryDrive drive(disc);
    OpenedFileSystem opened(library, &drive, 0);
    ASSERT_NE(opened.fs, nullptr);
    ASSERT_EQ(opened.fs->GetTreeCount(), 2);
    for (int t = 0; t < 2; ++t) {
        CFileSystemTree* tree = opened.fs->GetTree(t);
        const bool joliet = tree->IsJoliet() != 0;
        SCOPED_TRACE(joliet ? "Joliet tree" : "primary tree");
        CIsoItem* root = tree->GetRoot();
        ASSERT_NE(root, nullptr) << "the root was refused";
        ISOTM date{};
        date.tm_mon = 7;
        ASSERT_EQ(root->GetDate(&date), 0);
        EXPECT_EQ(date.tm_mon, -1) << "an impossible date reads as unknown";
        kelotest::ToolResult isoinfo = kelotest::RunTool("isoinfo -i " + kelotest::Quote(image) +
                                                         (joliet ? " -J" : "") + " -l 2>&1");
        ASSERT_EQ(isoinfo.exitCode, 0) << isoinfo.output;
        const Listing theirs = IsoinfoListing(isoinfo.output);
        const Listing ours = ListTree(root, joliet);
        EXPECT_FALSE(theirs.at("/").empty()) << isoinfo.output;
        EXPECT_EQ(ours, theirs) << "reader:\n" << Show(ours) << "isoinfo:\n" << Show(theirs);
    }
}

// The same through the program's road to a disc: an emulated drive of the virtual bus with the
// two-session disc, driven by StdRec, loaded by name.
class FixtureOnTheBusTest : public cdrtest::RecorderBusTest {
protected:
    kelotest::TempDir temp;
    ReaderLibrary library;
};

TEST_F(FixtureOnTheBusTest, ReadsTheLastSessionOfAnEmulatedDiscWithOneReadPerBlock) {
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("xorriso");
    ASSERT_TRUE(library.Loaded());
    MakeSourceTree(temp / "one", "one");
    fs::create_directories(temp / "added");
    kelotest::WriteFileText(temp / "added/new.txt", "second session");
    std::string image = (temp / "disc.iso").string();
    for (const std::string& step :
         {"-map " + kelotest::Quote((temp / "one").string()) + " /",
          "-map " + kelotest::Quote((temp / "added").string()) + " /added -rm /readme.txt --"}) {
        kelotest::ToolResult r = kelotest::RunTool("xorriso -dev " + kelotest::Quote(image) +
                                                   " -joliet on " + step + " -commit 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    std::vector<int> starts = SessionStarts(image);
    ASSERT_EQ(starts.size(), 2u);
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0, starts[1]}, &error);
    ASSERT_TRUE(disc) << error;
    AddRecorder(1, "RICOH", "MP6200S", "1.0", std::move(disc))->SetRealTime(false);
    cdrtest::CStdRecLibrary stdrec;
    ASSERT_TRUE(stdrec.Loaded());
    auto driver = stdrec.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    const std::size_t readsBefore = Commands(0x28).size();

    OpenedFileSystem opened(library, driver.get(), std::uint32_t(starts[1]));
    ASSERT_NE(opened.fs, nullptr);
    ASSERT_EQ(opened.fs->GetTreeCount(), 2);
    CFileSystemTree* joliet = opened.fs->GetTree(1);
    ASSERT_EQ(joliet->IsJoliet(), 1);
    Listing ours = ListTree(joliet->GetRoot(), true);
    kelotest::ToolResult isoinfo = kelotest::RunTool("isoinfo -i " + kelotest::Quote(image) +
                                                     " -T " + std::to_string(starts[1]) + " -J -l");
    EXPECT_EQ(ours, IsoinfoListing(isoinfo.output)) << Show(ours);
    EXPECT_TRUE(ours.count("/added/"));
    EXPECT_FALSE(ours.count("/many/") == 0);

    std::vector<std::pair<int, int>> reads;
    std::vector<aspi::CBusLogEntry> commands = Commands(0x28);
    for (std::size_t n = readsBefore; n < commands.size(); ++n) {
        std::uint32_t lba = 0;
        std::uint16_t count = 0;
        ASSERT_TRUE(ReadBE32(commands[n].cdb, 2, lba));
        ASSERT_TRUE(ReadBE16(commands[n].cdb, 7, count));
        reads.push_back({int(lba), int(count)});
    }
    ExpectOneReadPerBlock(reads);
}

TEST_F(FixtureOnTheBusTest, AnUnreadableSector16OfTheSessionFailsTheOpen) {
    KELO_REQUIRE_TOOL("xorriso");
    ASSERT_TRUE(library.Loaded());
    MakeSourceTree(temp / "one", "one");
    std::string image = (temp / "disc.iso").string();
    kelotest::ToolResult r =
        kelotest::RunTool("xorriso -outdev " + kelotest::Quote(image) + " -map " +
                          kelotest::Quote((temp / "one").string()) + " / -commit 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0}, &error);
    ASSERT_TRUE(disc) << error;
    disc->SetUnreadable(16);
    AddRecorder(1, "RICOH", "MP6200S", "1.0", std::move(disc))->SetRealTime(false);
    cdrtest::CStdRecLibrary stdrec;
    auto driver = stdrec.ConnectOwned(0, 1);
    ASSERT_TRUE(driver);
    try {
        CFileSystem* fs = library.open(driver.get(), 0);
        library.close(fs);
        FAIL() << "a session whose sector 16 cannot be read opened";
    } catch (ISO9660FS::Exception e) {
        EXPECT_EQ(e, ISO9660FS::kReadFailed);
    }
}

} // namespace
