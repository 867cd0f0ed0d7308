// A second session written behind the first at a given start: the readers of multisession
// discs show both sessions' files, and the disc marker of each session finds its information
// file.
#include "IsoSource/mkiso/MkIsoCompilation.h"
#include "apps/KeloMkIso/tests/ToolListing.h"
#include "formats/IsoFormat.h"
#include "formats/MultiSessionMarker.h"
#include "testing/TestCompilation.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace isotest;
namespace fs = std::filesystem;

namespace {

// Checks sector 15 of a session with the test's own CRC and answers the file it points at.
void ExpectMarker(const fs::path& disc, long session, const std::string& name, long* start,
                  long* size) {
    auto sector = ReadSector(disc, session + 15);
    ASSERT_EQ(sector.size(), 2048u);
    ASSERT_EQ(sector[0], name.size());
    EXPECT_EQ(std::string(sector.begin() + 1, sector.begin() + 1 + name.size()), name);
    unsigned char record[32];
    std::memcpy(record, sector.data(), 32);
    ASSERT_TRUE(PutLE32(record, 24, kMarkerSeed));
    EXPECT_EQ(LE32At(sector, 24), Crc32CdromEdc(record, 32));
    EXPECT_EQ(BE32At(sector, 28), 32u);
    *start = LE32At(sector, 13);
    *size = LE32At(sector, 17);
}

} // namespace

TEST(MkIsoMultisession, SecondSessionShowsBothSessionsFiles) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("isoinfo");
    kelotest::TempDir dir;
    fs::create_directories(dir / "one/docs");
    kelotest::WriteFileText(dir / "one/docs/first.txt", "written in session one\n");
    kelotest::WriteFileText(dir / "one/keep.txt", "kept\n");
    kelotest::WriteFileText(dir / "one/replace.txt", "old contents\n");
    fs::create_directories(dir / "two/docs");
    kelotest::WriteFileText(dir / "two/docs/second.txt", "written in session two\n");
    kelotest::WriteFileText(dir / "two/replace.txt", "new contents, longer\n");
    fs::path disc = dir / "disc.iso";

    std::string output;
    ASSERT_EQ(RunMkIso("--msinfo --msinfo-number 4660 -o " + kelotest::Quote(disc.string()) + " " +
                           kelotest::Quote((dir / "one").string()),
                       &output),
              0)
        << output;
    const long second = static_cast<long>(fs::file_size(disc) / 2048) + 1000;
    ASSERT_EQ(
        RunMkIso("--msinfo --msinfo-number 4661 --previous " + kelotest::Quote(disc.string()) +
                     " --previous-start 0 --start " + std::to_string(second) + " --absolute -o " +
                     kelotest::Quote(disc.string()) + " " + kelotest::Quote((dir / "two").string()),
                 &output),
        0)
        << output;

    // Each session's marker finds its information file; neither file is listed.
    long start = 0, size = 0;
    ExpectMarker(disc, 0, "_MSI4321.KDI", &start, &size);
    EXPECT_LT(start, 300);
    ExpectMarker(disc, second, "_MSI5321.KDI", &start, &size);
    EXPECT_GT(start, second + 16);
    std::string info = kelotest::ReadFileText(disc).substr(static_cast<size_t>(start) * 2048,
                                                           static_cast<size_t>(size));
    EXPECT_NE(info.find("session at sector " + std::to_string(second)), std::string::npos);

    const std::map<std::string, std::string> expected = {
        {"docs/first.txt", "written in session one\n"},
        {"docs/second.txt", "written in session two\n"},
        {"keep.txt", "kept\n"},
        {"replace.txt", "new contents, longer\n"},
    };
    // A later session's volume covers the disc up to the session's end; its extents are
    // absolute disc sectors.
    auto pvd = ReadSector(disc, second + 16);
    EXPECT_EQ(LE32At(pvd, 80), static_cast<std::uint32_t>(fs::file_size(disc) / 2048));
    EXPECT_GT(LE32At(pvd, 156 + 2), static_cast<std::uint32_t>(second));

    // isoinfo reads the session alone at its disc address.
    fs::path session = dir / "session2.iso";
    auto r = kelotest::RunTool("dd if=" + kelotest::Quote(disc.string()) +
                               " of=" + kelotest::Quote(session.string()) +
                               " bs=2048 skip=" + std::to_string(second) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string error;
    const std::string offset = "-N " + std::to_string(second);
    for (const char* joliet : {"", "-J"}) {
        Listing listing = IsoinfoListing(session.string(), offset + " " + joliet, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(listing.size(), 5u) << joliet; // the four files and their folder
        for (const auto& [path, contents] : expected) {
            std::string name = *joliet ? path : CTestCompilation::Upper(path);
            ASSERT_TRUE(listing.count(name)) << joliet << " " << name;
            EXPECT_EQ(listing[name].size, contents.size()) << name;
        }
    }
    r = kelotest::RunTool(ToolEnv() + "isoinfo -J " + offset + " -x '/docs/second.txt;1' -i " +
                          kelotest::Quote(session.string()));
    EXPECT_EQ(r.output, "written in session two\n");

    // xorriso loads the second session from the whole disc and extracts both sessions' files.
    Listing listing =
        XorrisoListing(disc.string(), "-load sbsector " + std::to_string(second), &error);
    ASSERT_EQ(error, "");
    for (const auto& [path, contents] : expected)
        EXPECT_TRUE(listing.count(path)) << path;
    fs::path out = dir / "out";
    r = kelotest::RunTool(ToolEnv() + "xorriso -osirrox on -load sbsector " +
                          std::to_string(second) + " -indev " + kelotest::Quote(disc.string()) +
                          " -extract / " + kelotest::Quote(out.string()) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const auto& [path, contents] : expected)
        EXPECT_EQ(kelotest::ReadFileText(out / path), contents) << path;
    // The first session on its own still shows only its own files.
    listing = XorrisoListing(disc.string(), "", &error);
    EXPECT_TRUE(listing.count("docs/first.txt"));
    EXPECT_FALSE(listing.count("docs/second.txt"));
    EXPECT_EQ(listing["replace.txt"].size, 13u);
}

// Mended: a file of the new session replaced the one of its name in the session before only
// where that session showed the name as it stands. A name its Joliet name cuts or changes (a
// long one, "a:b.txt"), or any name of a session without Joliet names (read from its ISO 9660
// names, "PLAIN.TXT"), stayed with the old contents while the new file was numbered beside it
// ("a_b1.txt", "PLAIN1.TXT"), and a folder of the old session came twice. Each is now found in
// the form the session shows it, and the new session holds each name once, with the new bytes.
TEST(MkIsoMultisession, ANewFileReplacesTheOldOneWhateverFormTheSessionShowsItsName) {
    KELO_REQUIRE_TOOL("xorriso");
    const std::string longName = std::string(70, 'L') + ".txt";
    const std::vector<std::string> names = {longName, "a:b.txt", "plain.txt", "docs/in.txt"};
    for (const bool joliet : {true, false}) {
        SCOPED_TRACE(joliet ? "Joliet" : "ISO 9660 names alone");
        kelotest::TempDir dir;
        for (const std::string& name : names) {
            fs::create_directories((dir / "one" / name).parent_path());
            fs::create_directories((dir / "two" / name).parent_path());
            kelotest::WriteFileText(dir / "one" / name, "old " + name + "\n");
            kelotest::WriteFileText(dir / "two" / name, "new " + name + "\n");
        }
        const std::string options = joliet ? "" : "--no-joliet ";
        const fs::path disc = dir / "disc.iso";
        std::string output;
        ASSERT_EQ(RunMkIso(options + "-o " + kelotest::Quote(disc.string()) + " " +
                               kelotest::Quote((dir / "one").string()),
                           &output),
                  0)
            << output;
        const long second = static_cast<long>(fs::file_size(disc) / 2048) + 100;
        ASSERT_EQ(RunMkIso(options + "--previous " + kelotest::Quote(disc.string()) +
                               " --previous-start 0 --start " + std::to_string(second) +
                               " --absolute -o " + kelotest::Quote(disc.string()) + " " +
                               kelotest::Quote((dir / "two").string()),
                           &output),
                  0)
            << output;

        const fs::path out = dir / "out";
        auto r =
            kelotest::RunTool(ToolEnv() + "xorriso -osirrox on -load sbsector " +
                              std::to_string(second) + " -indev " + kelotest::Quote(disc.string()) +
                              " -extract / " + kelotest::Quote(out.string()) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::multiset<std::string> contents;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                contents.insert(kelotest::ReadFileText(entry.path()));
        std::multiset<std::string> expected;
        for (const std::string& name : names)
            expected.insert("new " + name + "\n");
        EXPECT_EQ(contents, expected);
    }
}

// Mended: the reader of a continued disc cut every name at its first ";" ("semi;colon.txt"
// became "semi"). Names are read by their recorded length; only a file's ";" and version
// digits at the end are taken off. Long names come from the Joliet tree whole, even where
// another writer recorded more than 64 characters; this session's Joliet names are made from
// them again, cut with a message.
TEST(MkIsoMultisession, ImportedNamesKeepEverythingButTheVersion) {
    const std::string longName = std::string(96, 'L') + ".txt";
    struct Entry {
        const char* iso;
        std::string joliet; // as another writer recorded it
        bool folder;
    };
    const Entry entries[] = {
        {"SEMI.TXT", "semi;colon.txt", false}, {"V.TXT", "v;2.txt", false}, {"DIR", "dir;1", true},
        {"LONG.TXT", longName, false},         {"PLAIN", "plain", false},
    };
    for (bool joliet : {true, false}) {
        SCOPED_TRACE(joliet ? "from the Joliet tree" : "from the ISO 9660 tree");
        kelotest::TempDir dir;
        CTestCompilation previous;
        previous.joliet = joliet;
        for (const Entry& e : entries) {
            mkiso::CNames* item = e.folder ? static_cast<mkiso::CNames*>(previous.AddFolder("x"))
                                           : previous.AddFile(e.iso, "data");
            item->SetNames(e.iso, mkiso::ToJolietName(e.joliet, 254)); // uncut, as recorded
        }
        const fs::path disc = dir / "disc.iso";
        ASSERT_EQ(GenerateImage(previous, disc).generate, 0);

        mkiso::MkIsoOptions options;
        options.previousImage = disc.string();
        options.date = 981173106;
        mkiso::CMkIsoCompilation next(options);
        std::string error;
        ASSERT_TRUE(next.Build(&error)) << error;
        std::set<std::string> names;
        for (int i = 0; i < next.GetRoot()->GetChildCount(); ++i)
            names.insert(next.GetRoot()->GetAt(i)->GetItemName());
        const std::set<std::string> expected =
            joliet ? std::set<std::string>{"semi;colon.txt", "v;2.txt", "dir;1", longName, "plain"}
                   : std::set<std::string>{"SEMI.TXT", "V.TXT", "DIR", "LONG.TXT", "PLAIN"};
        EXPECT_EQ(names, expected);
        if (!joliet)
            continue;
        // The names of this session obey the Joliet rules, and the cut is reported.
        for (int i = 0; i < next.GetRoot()->GetChildCount(); ++i) {
            auto* names = dynamic_cast<mkiso::CNames*>(next.GetRoot()->GetAt(i));
            ASSERT_NE(names, nullptr);
            const std::string name = mkiso::FromJolietName(names->JolietName());
            EXPECT_EQ(name.find(';'), std::string::npos) << name;
            EXPECT_LE(names->JolietName().size(), 128u) << name;
        }
        ASSERT_EQ(next.GetWarnings().size(), 1u);
        EXPECT_NE(next.GetWarnings()[0].find(std::string(60, 'L') + ".txt"), std::string::npos)
            << next.GetWarnings()[0];
    }
}

// Folders whose extents overlap one area of records would each list it again: 64 folders over
// 1 MB made 1.9 million entries (over 64 MB, 27 GB). The directories read in all may not claim
// more than the image holds.
TEST(MkIsoMultisession, FoldersOverlappingOneAreaAreRefusedBeforeTheyAreRead) {
    std::vector<unsigned char> input =
        kelotest::ReadFileBytes(fs::path(KELO_SOURCE_DIR) / "IsoSource" / "tests" / "data" /
                                "previous-sessions" / "folders-overlapping-one-area.bin");
    ASSERT_GT(input.size(), 4u);
    kelotest::TempDir dir;
    kelotest::WriteFileBytes(dir / "disc.iso", input.data() + 4, input.size() - 4);
    mkiso::MkIsoOptions options;
    options.previousImage = (dir / "disc.iso").string();
    options.date = 981173106;
    mkiso::CMkIsoCompilation next(options);
    std::string error;
    EXPECT_FALSE(next.Build(&error));
    EXPECT_EQ(error, "the previous session's directories claim more than its image holds");
}

// A tree this tool writes with --deep-paths is continued: a session 70 folders deep was refused
// as "the previous session's directory tree is damaged" (the walk stopped at 64 levels).
TEST(MkIsoMultisession, ASessionThisToolWroteSeventyFoldersDeepIsContinued) {
    constexpr int kLevels = 70;
    kelotest::TempDir dir;
    fs::path leaf = dir / "one";
    for (int level = 0; level < kLevels; ++level)
        leaf /= "d";
    fs::create_directories(leaf);
    kelotest::WriteFileText(leaf / "leaf.txt", "at the bottom\n");
    const fs::path disc = dir / "disc.iso";
    std::string output;
    ASSERT_EQ(RunMkIso("--deep-paths -o " + kelotest::Quote(disc.string()) + " " +
                           kelotest::Quote((dir / "one").string()),
                       &output),
              0)
        << output;

    mkiso::MkIsoOptions options;
    options.previousImage = disc.string();
    options.deepPaths = true;
    options.date = 981173106;
    mkiso::CMkIsoCompilation next(options);
    std::string error;
    ASSERT_TRUE(next.Build(&error)) << error;
    CCompDirItem* folder = next.GetRoot();
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(folder->CCompItemList::GetSize(), 1) << level;
        folder = folder->GetAt(0);
    }
    ASSERT_EQ(folder->CCompItemList::GetSize(), 1);
    EXPECT_EQ(folder->GetAt(0)->GetItemName(), "leaf.txt");
}

// A session whose folders nest deeper than a compilation holds (1023 levels) is refused with a
// message that says so and names the folder, and the walk's recursion stays bounded. The disc is
// made here: 1,030 folders "D", one inside the other, each in a sector of its own.
TEST(MkIsoMultisession, ASessionDeeperThanACompilationHoldsIsRefusedByName) {
    constexpr int kLevels = 1030;
    constexpr std::uint32_t kRoot = 20;
    std::vector<unsigned char> bytes(size_t(kRoot + kLevels + 1) * 2048, 0);
    auto record = [&](size_t at, std::uint32_t extent, char id) {
        bytes[at] = 34;
        for (int k = 0; k < 4; ++k) {
            bytes[at + 2 + k] = bytes[at + 9 - k] = static_cast<unsigned char>(extent >> (8 * k));
            bytes[at + 10 + k] = bytes[at + 17 - k] = static_cast<unsigned char>(2048 >> (8 * k));
        }
        bytes[at + 25] = 2; // a folder
        bytes[at + 32] = 1;
        bytes[at + 33] = static_cast<unsigned char>(id);
        return at + 34;
    };
    for (int s : {16, 17}) {
        bytes[size_t(s) * 2048] = s == 16 ? 1 : 255;
        std::memcpy(&bytes[size_t(s) * 2048 + 1], "CD001", 5);
        bytes[size_t(s) * 2048 + 6] = 1;
    }
    record(16 * 2048 + 156, kRoot, '\0');
    for (int level = 0; level <= kLevels; ++level) {
        const std::uint32_t self = kRoot + std::uint32_t(level);
        size_t at = record(size_t(self) * 2048, self, '\0');
        at = record(at, level == 0 ? self : self - 1, '\1');
        if (level < kLevels)
            record(at, self + 1, 'D');
    }
    kelotest::TempDir dir;
    kelotest::WriteFileBytes(dir / "deep.iso", bytes.data(), bytes.size());

    mkiso::MkIsoOptions options;
    options.previousImage = (dir / "deep.iso").string();
    options.deepPaths = true;
    options.date = 981173106;
    mkiso::CMkIsoCompilation next(options);
    std::string error;
    EXPECT_FALSE(next.Build(&error));
    std::string folder = "D";
    for (int level = 1; level < 1024; ++level)
        folder += "/D";
    EXPECT_EQ(error, "the previous session's folder " + folder + " lies deeper than 1023 levels");
}

// Hostile previous sessions: Joliet files named "." and ".." were taken over as they stood, and
// the next session listed ".;1" and "..;1" beside the special records of its root (isoinfo
// showed them; a reader that follows them finds the folder itself). They are taken over as "_"
// and "_1" with a warning each. A folder that lists itself, or lies past the image, is named in
// the message.
TEST(MkIsoMultisession, NamesNoFolderCanHoldAreRenamedAndALoopIsNamed) {
    KELO_REQUIRE_TOOL("isoinfo");
    const fs::path corpus = fs::path(KELO_SOURCE_DIR) / "isoreader" / "tests" / "data" / "fuzz";
    auto disc = [&](const kelotest::TempDir& dir, const char* name) {
        std::vector<unsigned char> bytes = kelotest::ReadFileBytes(corpus / name);
        bytes.insert(bytes.begin(), 16 * 2048, 0);
        bytes.resize(std::max<size_t>(bytes.size(), 300 * 2048), 0);
        const fs::path path = dir / "disc.iso";
        kelotest::WriteFileBytes(path, bytes.data(), bytes.size());
        return path;
    };
    kelotest::TempDir dir;
    fs::create_directories(dir / "new");
    kelotest::WriteFileText(dir / "new" / "new.txt", "the second session\n");
    const fs::path names = disc(dir, "names-a-compilation-cannot-take.bin");
    const fs::path session = dir / "session2.iso";
    std::string output;
    ASSERT_EQ(RunMkIso("--previous " + kelotest::Quote(names.string()) + " --start 300 -o " +
                           kelotest::Quote(session.string()) + " " +
                           kelotest::Quote((dir / "new").string()),
                       &output),
              0)
        << output;
    EXPECT_NE(output.find("the previous session's entry \".\" in / cannot be a name"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("the previous session's entry \"..\" in / cannot be a name"),
              std::string::npos)
        << output;
    std::string error;
    for (const char* joliet : {"", "-J"}) {
        SCOPED_TRACE(joliet);
        const Listing listing =
            IsoinfoListing(session.string(), std::string("-N 300 ") + joliet, &error);
        ASSERT_EQ(error, "");
        for (const auto& [path, entry] : listing)
            EXPECT_TRUE(path != "." && path != ".." && !path.empty()) << path;
        EXPECT_EQ(listing.count("_"), 1u);
        EXPECT_EQ(listing.count("_1"), 1u);
        EXPECT_EQ(listing.count(*joliet ? "new.txt" : "NEW.TXT"), 1u);
    }

    // Folders the walk refuses are named: one that lists itself, one that lies past the image.
    struct Refused {
        const char* disc;
        const char* error;
    };
    const Refused refused[] = {
        {"directory-lists-itself.bin", "the previous session's directory tree is damaged: the "
                                       "folder A/SELF is listed twice, lists a folder above it, "
                                       "or claims more than 64 MB"},
        {"sound-primary-and-joliet.bin",
         "cannot read the previous session's folder SUB at sector 5000"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.disc);
        const fs::path image = disc(dir, r.disc);
        if (std::string(r.disc) == "sound-primary-and-joliet.bin") {
            // The primary tree alone (no Joliet descriptor), its folder SUB moved past the image.
            std::vector<unsigned char> bytes = kelotest::ReadFileBytes(image);
            bytes[17 * 2048] = 255;
            const size_t sub = 20 * 2048 + 34 + 34 + 46; // behind ".", ".." and "README.TXT;1"
            ASSERT_EQ(std::string(bytes.begin() + long(sub) + 33, bytes.begin() + long(sub) + 36),
                      "SUB");
            for (int k = 0; k < 4; ++k)
                bytes[sub + 2 + size_t(k)] = bytes[sub + 9 - size_t(k)] =
                    static_cast<unsigned char>(5000u >> (8 * k));
            kelotest::WriteFileBytes(image, bytes.data(), bytes.size());
        }
        mkiso::MkIsoOptions options;
        options.previousImage = image.string();
        options.date = 981173106;
        mkiso::CMkIsoCompilation next(options);
        EXPECT_FALSE(next.Build(&error));
        EXPECT_EQ(error, r.error);
    }
}

// A FIFO named as the previous session's image is refused: the import opened it and waited for
// a writer for ever.
TEST(MkIsoMultisession, APreviousImageThatIsAFifoIsRefusedWithoutWaiting) {
    kelotest::TempDir dir;
    const fs::path fifo = dir / "disc.fifo";
    ASSERT_EQ(kelotest::RunTool("mkfifo " + kelotest::Quote(fifo.string())).exitCode, 0);
    mkiso::MkIsoOptions options;
    options.previousImage = fifo.string();
    mkiso::CMkIsoCompilation next(options);
    std::string error;
    EXPECT_FALSE(next.Build(&error));
    EXPECT_EQ(error, "the previous session's image " + fifo.string() + " is not a file or a disc");
}
