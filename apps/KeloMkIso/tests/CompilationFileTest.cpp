// The folder tool saves the compilation of a folder as each kind of compilation file and writes a
// saved file through the program's ISO document and burn routine, to a plain ISO image and to a
// disc image; both read as the folder. Every run is without a display, as on a machine that has
// none: the road through the document must not need one.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CFile.h"
#include "platform/win32/Module.h"
#include "testing/HfsVolumes.h"
#include "testing/SmallFileSystem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The files below a folder, as relative paths with their contents.
Files FilesBelow(const fs::path& root) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = kelotest::ReadFileText(entry.path());
    return files;
}

class CompilationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        KELO_REQUIRE_TOOL("bsdtar");
        KELO_REQUIRE_TOOL("isoinfo");
        KELO_REQUIRE_TOOL("hformat");
        const fs::path tree = m_dir / "tree";
        fs::create_directories(tree / "Docs" / "Deep");
        fs::create_directories(tree / "Empty Folder");
        kelotest::WriteFileText(tree / "readme.txt", "Kelo compilation file\n");
        kelotest::WriteFileText(tree / "empty.dat", "");
        kelotest::WriteFileText(tree / "Docs" / "Notes.txt", "notes\n");
        kelotest::WriteFileText(tree / "Größe.txt", "umlauts\n");
        // Names that differ only in case are two files, and two folders: the compilation road
        // kept one of each pair.
        kelotest::WriteFileText(tree / "README.txt", "the other readme\n");
        fs::create_directories(tree / "docs");
        kelotest::WriteFileText(tree / "docs" / "lower.txt", "the other docs\n");
        std::string leaf(70000, '\0');
        for (size_t i = 0; i < leaf.size(); ++i)
            leaf[i] = static_cast<char>(i * 7 + 3);
        kelotest::WriteFileText(tree / "Docs" / "Deep" / "leaf.bin", leaf);
        fs::create_directories(m_dir / "out");
    }

    // Runs the folder tool with no display named, in folder (the test's own by default);
    // expects it to succeed and answers what it said.
    std::string Run(const std::string& arguments, const fs::path& folder = {}) {
        const std::string command =
            (folder.empty() ? "" : "cd " + kelotest::Quote(folder.string()) + " && ") +
            "env -u DISPLAY -u WAYLAND_DISPLAY " +
            kelotest::Quote(GetProgramFolder() + "/KeloMkIso") + " " + arguments + " 2>&1";
        kelotest::ToolResult r = kelotest::RunTool(command);
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
        return r.output;
    }

    // The image's files as an outside tool extracts them.
    Files Extracted(const std::string& tool, const fs::path& image, const fs::path& to) {
        fs::create_directories(to);
        const std::string command =
            tool == "bsdtar" ? "bsdtar -xf " + kelotest::Quote(image.string()) + " -C " +
                                   kelotest::Quote(to.string())
                             : "xorriso -osirrox on -indev " + kelotest::Quote(image.string()) +
                                   " -extract / " + kelotest::Quote(to.string());
        kelotest::ToolResult r = kelotest::RunTool(command + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
        return FilesBelow(to);
    }

    kelotest::TempDir m_dir;
};

TEST_F(CompilationFileTest, SavedCompilationsWriteIntoImagesOfTheFolderWithoutADisplay) {
    const std::string tree = kelotest::Quote((m_dir / "tree").string());
    const fs::path hfs = kelotest::MakeHfsVolume(m_dir.Path(), 800 * 1024, "ToolMac");
    ASSERT_FALSE(hfs.empty());
    std::vector<unsigned char> boot(1474560, 0);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    kelotest::WriteFileBytes(m_dir / "floppy.img", boot.data(), boot.size());

    struct Case {
        const char* file;
        std::string options;
        int boot, hybrid;
    };
    const Case cases[] = {
        {"plain.kdi", "--volume-id TOOLDISC --level 1", 0, 0},
        {"boot.kdb", "--boot " + kelotest::Quote((m_dir / "floppy.img").string()), 1, 0},
        {"hybrid.kdh", "--hfs " + kelotest::Quote(hfs.string()), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path saved = m_dir / "out" / c.file;
        Run(c.options + " --save-compilation " + kelotest::Quote(saved.string()) + " " + tree);
        CIsoDoc doc;
        try {
            CFile file(saved.c_str(), CFile::modeRead);
            CArchive ar(&file, CArchive::load);
            doc.Serialize(ar);
            ar.Close();
        } catch (CException* e) {
            e->Delete();
            ADD_FAILURE() << "the saved compilation does not load";
            continue;
        }
        EXPECT_EQ(doc.CountEntries(), 11); // seven files and four folders, the root not counted
        EXPECT_EQ(doc.GetSettings().m_bBoot, c.boot);
        EXPECT_EQ(doc.GetSettings().m_bHybrid, c.hybrid);

        const fs::path iso = m_dir / "out" / (std::string(c.file) + ".iso");
        Run("--hfs " + kelotest::Quote(hfs.string()) + " --from-compilation " +
            kelotest::Quote(saved.string()) + " -o " + kelotest::Quote(iso.string()));
        EXPECT_EQ(Extracted("bsdtar", iso, m_dir / "x" / c.file), FilesBelow(m_dir / "tree"));
    }

    const std::string plain = kelotest::Quote((m_dir / "out" / "plain.kdi.iso").string());
    EXPECT_NE(kelotest::RunTool("isoinfo -d -i " + plain).output.find("Volume id: TOOLDISC"),
              std::string::npos);

    const fs::path kdg = m_dir / "out" / "plain.kdg";
    Run("--kdg --from-compilation " + kelotest::Quote((m_dir / "out" / "plain.kdi").string()) +
        " -o " + kelotest::Quote(kdg.string()));
    const std::vector<unsigned char> bytes = kelotest::ReadFileBytes(kdg);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "KELO");
    EXPECT_EQ(Extracted("xorriso", kdg, m_dir / "x" / "kdg"), FilesBelow(m_dir / "tree"));
}

// The run writes into files of its own and gives the image its name once it is whole: a user's
// file named like the image with ".kdg" added stays, after a run that succeeds and after one
// that fails (a hybrid compilation without its HFS volume), and a failed run leaves no file.
TEST_F(CompilationFileTest, AFileOfTheUsersBesideTheImageIsNeverRemoved) {
    const std::string tree = kelotest::Quote((m_dir / "tree").string());
    const fs::path hfs = kelotest::MakeHfsVolume(m_dir.Path(), 800 * 1024, "ToolMac");
    ASSERT_FALSE(hfs.empty());
    const fs::path plain = m_dir / "plain.kdi";
    const fs::path hybrid = m_dir / "hybrid.kdh";
    Run("--save-compilation " + kelotest::Quote(plain.string()) + " " + tree);
    Run("--hfs " + kelotest::Quote(hfs.string()) + " --save-compilation " +
        kelotest::Quote(hybrid.string()) + " " + tree);
    const fs::path out = m_dir / "out";
    kelotest::WriteFileText(out / "disc.iso.kdg", "the user's own file\n");
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    const std::string failing = "env -u DISPLAY " +
                                kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
                                " --from-compilation " + kelotest::Quote(hybrid.string()) + " -o " +
                                kelotest::Quote((out / "disc.iso").string()) + " 2>&1";
    const kelotest::ToolResult failed = kelotest::RunTool(failing);
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_EQ(files(), (std::vector<std::string>{"disc.iso.kdg"}));
    EXPECT_EQ(kelotest::ReadFileText(out / "disc.iso.kdg"), "the user's own file\n");

    Run("--from-compilation " + kelotest::Quote(plain.string()) + " -o " +
        kelotest::Quote((out / "disc.iso").string()));
    EXPECT_EQ(files(), (std::vector<std::string>{"disc.iso", "disc.iso.kdg"}));
    EXPECT_EQ(kelotest::ReadFileText(out / "disc.iso.kdg"), "the user's own file\n");
    EXPECT_EQ(Extracted("bsdtar", out / "disc.iso", m_dir / "x"), FilesBelow(m_dir / "tree"));
}

// The HFS volume of a hybrid compilation is checked before anything is saved or written: a file
// that holds no HFS volume, or a volume cut short, was copied as it was into the Apple_HFS
// partition, and the run reported a whole disc whose Mac side hmount refused ("not a Macintosh
// HFS volume", "volume is smaller than 800K"). A whole HFS Plus volume is taken as it stands.
// A name that is no file (a FIFO, a folder) is refused as such or named in the record, and the
// folder road, which makes no hybrid disc, refuses --hfs.
TEST_F(CompilationFileTest, AnHfsVolumeThatIsNotWholeIsRefusedBeforeADiscIsMade) {
    const std::string tree = kelotest::Quote((m_dir / "tree").string());
    const fs::path hfs = kelotest::MakeHfsVolume(m_dir.Path(), 800 * 1024, "ToolMac");
    ASSERT_FALSE(hfs.empty());
    const fs::path hybrid = m_dir / "hybrid.kdh";
    Run("--hfs " + kelotest::Quote(hfs.string()) + " --save-compilation " +
        kelotest::Quote(hybrid.string()) + " " + tree);

    const std::vector<unsigned char> whole = kelotest::ReadFileBytes(hfs);
    // An HFS Plus header: 200 blocks of 4096 bytes, 819200 bytes.
    std::vector<unsigned char> plus(819200, 0);
    const unsigned char plusHeader[] = {'H', '+', 0, 4};
    std::copy(std::begin(plusHeader), std::end(plusHeader), plus.begin() + 1024);
    plus[1024 + 40 + 2] = 0x10; // block size 0x1000
    plus[1024 + 44 + 3] = 200;  // total blocks
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* said; // empty: the volume is whole and the disc is made
    };
    const Case cases[] = {
        {"zeros.hfs", std::vector<unsigned char>(819200, 0), "has no HFS volume header"},
        {"cut.hfs", std::vector<unsigned char>(whole.begin(), whole.begin() + 409600),
         "is cut short: its header names 819200 bytes, the file holds 409600"},
        {"short-tail.hfs", std::vector<unsigned char>(whole.begin(), whole.end() - 512),
         "is cut short"},
        {"plus.hfs", plus, ""},
        {"plus-cut.hfs", std::vector<unsigned char>(plus.begin(), plus.begin() + 409600),
         "is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path volume = m_dir / c.name;
        kelotest::WriteFileBytes(volume, c.bytes.data(), c.bytes.size());
        const fs::path saved = m_dir / "out" / (std::string(c.name) + ".kdh");
        const fs::path image = m_dir / "out" / (std::string(c.name) + ".iso");
        const std::string tool = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                 kelotest::Quote(GetProgramFolder() + "/KeloMkIso") + " --hfs " +
                                 kelotest::Quote(volume.string());
        const kelotest::ToolResult save = kelotest::RunTool(
            tool + " --save-compilation " + kelotest::Quote(saved.string()) + " " + tree + " 2>&1");
        const kelotest::ToolResult write =
            kelotest::RunTool(tool + " --from-compilation " + kelotest::Quote(hybrid.string()) +
                              " -o " + kelotest::Quote(image.string()) + " 2>&1");
        if (std::string(c.said).empty()) {
            EXPECT_EQ(save.exitCode, 0) << save.output;
            EXPECT_EQ(write.exitCode, 0) << write.output;
            EXPECT_TRUE(fs::exists(image));
            continue;
        }
        EXPECT_EQ(save.exitCode, 1) << save.output;
        EXPECT_NE(save.output.find(volume.string() + " " + c.said), std::string::npos)
            << save.output;
        EXPECT_FALSE(fs::exists(saved));
        // The write's record names the partition and what is wrong with it.
        EXPECT_EQ(write.exitCode, 1) << write.output;
        EXPECT_NE(write.output.find("ISODOC -17"), std::string::npos) << write.output;
        EXPECT_NE(write.output.find(volume.string() + ": "), std::string::npos) << write.output;
        EXPECT_FALSE(fs::exists(image));
    }

    // A volume larger than the writer's file interface reads (sparse here) was said to have no
    // volume header, and an empty one was taken for no --hfs at all; the refusal says what is
    // wrong with the volume.
    const fs::path huge = m_dir / "huge.hfs";
    kelotest::WriteFileBytes(huge, whole.data(), whole.size());
    fs::resize_file(huge, std::uintmax_t{5} << 29);
    const fs::path empty = m_dir / "empty.hfs";
    kelotest::WriteFileText(empty, "");
    for (const auto& [volume, said] :
         {std::pair{huge, std::string(" cannot be read: it holds 2684354560 bytes")},
          std::pair{empty, std::string(" is empty")}}) {
        const fs::path saved = m_dir / "out" / (volume.stem().string() + ".kdh");
        const kelotest::ToolResult refused = kelotest::RunTool(
            "env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") + " --hfs " +
            kelotest::Quote(volume.string()) + " --save-compilation " +
            kelotest::Quote(saved.string()) + " " + tree + " 2>&1");
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("the HFS volume " + volume.string() + said),
                  std::string::npos)
            << refused.output;
        EXPECT_FALSE(fs::exists(saved));
    }

    // A volume that cannot be opened (a folder) is named in the record.
    const kelotest::ToolResult folderVolume =
        kelotest::RunTool("env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
                          " --hfs " + kelotest::Quote(m_dir.Path().string()) +
                          " --from-compilation " + kelotest::Quote(hybrid.string()) + " -o " +
                          kelotest::Quote((m_dir / "out" / "folder.iso").string()) + " 2>&1");
    EXPECT_EQ(folderVolume.exitCode, 1) << folderVolume.output;
    EXPECT_NE(folderVolume.output.find("ISODOC -4"), std::string::npos) << folderVolume.output;
    EXPECT_NE(folderVolume.output.find("| " + m_dir.Path().string()), std::string::npos)
        << folderVolume.output;

    // The folder road makes no hybrid disc: it wrote a plain image and said nothing of --hfs.
    const fs::path plainImage = m_dir / "out" / "folder-road.iso";
    const kelotest::ToolResult folderRoad =
        kelotest::RunTool("env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
                          " --hfs " + kelotest::Quote(hfs.string()) + " -o " +
                          kelotest::Quote(plainImage.string()) + " " + tree + " 2>&1");
    EXPECT_EQ(folderRoad.exitCode, 2) << folderRoad.output;
    EXPECT_NE(folderRoad.output.find("--hfs makes a hybrid disc only through a compilation file"),
              std::string::npos)
        << folderRoad.output;
    EXPECT_FALSE(fs::exists(plainImage));

    // Mended: another compilation file than a hybrid one was saved without the HFS volume, and
    // without a word.
    for (const char* other : {"plain.kdi", "boot.kdb"}) {
        const fs::path saved = m_dir / "out" / other;
        const kelotest::ToolResult refused = kelotest::RunTool(
            "env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") + " --hfs " +
            kelotest::Quote(hfs.string()) + " --save-compilation " +
            kelotest::Quote(saved.string()) + " " + tree + " 2>&1");
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("--hfs makes a hybrid disc only in a hybrid compilation"),
                  std::string::npos)
            << refused.output;
        EXPECT_FALSE(fs::exists(saved)) << other;
    }

    // A FIFO named as the volume is refused: saving opened it and waited for a writer for ever.
    const fs::path fifo = m_dir / "volume.fifo";
    ASSERT_EQ(kelotest::RunTool("mkfifo " + kelotest::Quote(fifo.string())).exitCode, 0);
    const kelotest::ToolResult save = kelotest::RunTool(
        "timeout 120 env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
        " --hfs " + kelotest::Quote(fifo.string()) + " --save-compilation " +
        kelotest::Quote((m_dir / "out" / "fifo.kdh").string()) + " " + tree + " 2>&1");
    EXPECT_EQ(save.exitCode, 1) << save.output;
    EXPECT_NE(save.output.find(fifo.string() + " is not a file"), std::string::npos) << save.output;
}

// A folder named by a relative path is kept in the compilation where it lies: the compilation
// saved from the folder above the tree is written from another folder (the source's path was
// kept relative, and the files were looked for below the folder of the writing run).
TEST_F(CompilationFileTest, ARelativeFolderIsKeptWhereItLies) {
    const fs::path saved = m_dir / "out" / "relative.kdi";
    Run("--save-compilation " + kelotest::Quote(saved.string()) + " ./tree", m_dir.Path());
    const fs::path iso = m_dir / "out" / "relative.iso";
    Run("--from-compilation " + kelotest::Quote(saved.string()) + " -o " +
            kelotest::Quote(iso.string()),
        m_dir / "out");
    EXPECT_EQ(Extracted("bsdtar", iso, m_dir / "x"), FilesBelow(m_dir / "tree"));
}

// On Linux a backslash is a character of a name. A source folder whose path holds one
// ("photos\2026/trip") was kept as the folders photos/2026/trip, so the image took a decoy of
// the same size there for the real file. A name that holds one inside the folder cannot be kept
// by a compilation file (its paths inside the compilation are written with backslashes): the
// save stored it, and the file then did not load; such a file or folder is now left out, named.
TEST_F(CompilationFileTest, BackslashesInSourcePathsAreCharactersOfNames) {
    const fs::path source = m_dir / "photos\\2026" / "trip";
    fs::create_directories(source / "dir\\sub");
    kelotest::WriteFileText(source / "a.txt", "the real file\n");
    kelotest::WriteFileText(source / "back\\slash.txt", "left out\n");
    kelotest::WriteFileText(source / "dir\\sub" / "inside.txt", "left out with its folder\n");
    kelotest::WriteFileText(m_dir / "photos" / "2026" / "trip" / "a.txt", "a decoy file!\n");

    const fs::path saved = m_dir / "out" / "backslash.kdi";
    const std::string said = Run("--save-compilation " + kelotest::Quote(saved.string()) + " " +
                                 kelotest::Quote(source.string()));
    for (const char* name : {"/back\\slash.txt", "/dir\\sub"})
        EXPECT_NE(said.find("cannot keep; it is left out: | " + source.string() + name),
                  std::string::npos)
            << said;

    const fs::path iso = m_dir / "out" / "backslash.iso";
    Run("--from-compilation " + kelotest::Quote(saved.string()) + " -o " +
        kelotest::Quote(iso.string()));
    EXPECT_EQ(Extracted("bsdtar", iso, m_dir / "x"), (Files{{"a.txt", "the real file\n"}}));
}

// Names on disk may hold characters that Joliet keeps out of names. The compilation road wrote
// them as they stood, so that bsdtar took "a:b.txt" for b.txt on a drive a:, and other readers
// refuse them. They are written with "_", numbered where two names of a folder meet. Two names
// of bytes that are no UTF-8 made one Joliet name (U+FFFD for each), and no image was written.
TEST_F(CompilationFileTest, CharactersJolietForbidsAreWrittenAsUnderscores) {
    const fs::path source = m_dir / "odd";
    const Files files = {{"a_b.txt", "plain\n"},         {"a:b.txt", "colon\n"},
                         {"a?b.txt", "question\n"},      {"star*.txt", "star\n"},
                         {"new\nline.txt", "newline\n"}, {"semi;colon", "semicolon\n"},
                         {"bad\xFF.txt", "ff\n"},        {"bad\xFE.txt", "fe\n"}};
    fs::create_directories(source);
    for (const auto& [name, contents] : files)
        kelotest::WriteFileText(source / name, contents);
    const fs::path saved = m_dir / "out" / "odd.kdi";
    Run("--save-compilation " + kelotest::Quote(saved.string()) + " " +
        kelotest::Quote(source.string()));
    const fs::path iso = m_dir / "out" / "odd.iso";
    Run("--from-compilation " + kelotest::Quote(saved.string()) + " -o " +
        kelotest::Quote(iso.string()));
    const Files written = {{"a_b.txt", "plain\n"},        {"a_b1.txt", "colon\n"},
                           {"a_b2.txt", "question\n"},    {"star_.txt", "star\n"},
                           {"new_line.txt", "newline\n"}, {"semi_colon", "semicolon\n"},
                           {"bad\uFFFD.txt", "fe\n"},     {"bad\uFFFD1.txt", "ff\n"}};
    EXPECT_EQ(Extracted("bsdtar", iso, m_dir / "x" / "bsdtar"), written);
    EXPECT_EQ(Extracted("xorriso", iso, m_dir / "x" / "xorriso"), written);
}

// Names readers would take for no name or for another: names of dots alone ("..." a file,
// "...." a folder) had the ISO names "." (which readers show as the folder itself, so the file
// was lost) and an empty identifier (a broken record and path table), and the Joliet name "..."
// stopped xorriso's walk; "a." had the ISO name "A.", which is "A" to readers, so beside "a"
// one of the two was lost. Names of dots are now "_" in ISO names and "_" for each dot in Joliet
// names, "a." is "A", and each is numbered where it meets a name of the folder; every road
// writes an image whose files the outside tools extract.
TEST_F(CompilationFileTest, NamesReadersWouldTakeForAnotherKeepTheirFiles) {
    const fs::path source = m_dir / "dots";
    fs::create_directories(source / "....");
    fs::create_directories(source / "_");
    const Files files = {{"...", "three dots\n"},
                         {"..../in.txt", "in the dotted folder\n"},
                         {"_/under.txt", "in the underscore folder\n"},
                         {"___", "a name the dots meet\n"},
                         {"a", "without a dot\n"},
                         {"a.", "with a dot\n"}};
    std::multiset<std::string> contents;
    for (const auto& [name, bytes] : files) {
        kelotest::WriteFileText(source / name, bytes);
        contents.insert(bytes);
    }
    const std::string tree = kelotest::Quote(source.string());
    struct Road {
        std::string name, saveOptions, arguments;
        bool joliet;
    };
    const Road roads[] = {
        {"folder", "", tree, true},
        {"folder without Joliet", "", "--no-joliet " + tree, false},
        {"compilation", "", "", true},
        {"compilation without Joliet", "--no-joliet ", "", false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        std::string arguments = road.arguments;
        if (arguments.empty()) {
            const fs::path saved = m_dir / "out" / (road.name + ".kdi");
            Run(road.saveOptions + "--save-compilation " + kelotest::Quote(saved.string()) + " " +
                tree);
            arguments = "--from-compilation " + kelotest::Quote(saved.string());
        }
        const fs::path image = m_dir / "out" / (road.name + ".iso");
        Run("-o " + kelotest::Quote(image.string()) + " " + arguments);
        // Every identifier of both trees holds more than dots; no ISO name ends in a dot.
        for (const std::string options : {"", " -J"}) {
            if (options == " -J" && !road.joliet)
                continue;
            const kelotest::ToolResult listed = kelotest::RunTool("isoinfo -f" + options + " -i " +
                                                                  kelotest::Quote(image.string()));
            ASSERT_EQ(listed.exitCode, 0) << listed.output;
            std::istringstream lines(listed.output);
            for (std::string line; std::getline(lines, line);) {
                const std::string leaf = line.substr(line.rfind('/') + 1);
                const std::string name = leaf.substr(0, leaf.find(';'));
                EXPECT_NE(name.find_first_not_of('.'), std::string::npos)
                    << "isoinfo -f" << options << ": " << line;
                EXPECT_TRUE(!options.empty() || name.back() != '.') << "isoinfo -f: " << line;
            }
        }
        for (const char* tool : {"bsdtar", "xorriso"}) {
            std::multiset<std::string> extracted;
            for (const auto& [path, bytes] :
                 Extracted(tool, image, m_dir / "x" / (road.name + " " + tool)))
                extracted.insert(bytes);
            EXPECT_EQ(extracted, contents) << tool;
        }
    }
}

// A folder of the tree that cannot be read fails the save, which said only "cannot read the
// folder" of the folder given: the message names the folder that failed. Root reads every
// folder, so the run is then made as nobody.
TEST_F(CompilationFileTest, AFolderThatCannotBeReadIsNamed) {
    const bool root = geteuid() == 0;
    if (root)
        KELO_REQUIRE_TOOL("setpriv");
    const fs::path tree = m_dir / "tree";
    fs::create_directories(tree / "locked" / "inside");
    fs::permissions(tree / "locked", fs::perms::none);
    for (const fs::path& open : {m_dir.Path(), m_dir / "out"})
        fs::permissions(open, fs::perms::all);
    const std::string command =
        std::string(root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
        "env -u DISPLAY " + kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
        " --save-compilation " + kelotest::Quote((m_dir / "out" / "locked.kdi").string()) + " " +
        kelotest::Quote(tree.string()) + " 2>&1";
    const kelotest::ToolResult r = kelotest::RunTool(command);
    fs::permissions(tree / "locked", fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("The folder cannot be read; what it holds is left out: | " +
                            (tree / "locked").string()),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(m_dir / "out" / "locked.kdi"));
}

// A compilation file holds folders down to 1023 levels. A deeper tree was added whole, and the
// save then failed with "An unknown error occurred"; the folders below that level are now left
// out with a record naming the first of them, and the rest saves and writes.
TEST_F(CompilationFileTest, FoldersDeeperThanACompilationHoldsAreLeftOutNamed) {
    // One folder at a time: the library's create_directories gives up on such a path.
    fs::path kept = m_dir / "deep";
    fs::create_directory(kept);
    for (int level = 1; level <= 1025; ++level)
        fs::create_directory(kept /= "d");
    kept = kept.parent_path().parent_path();
    kelotest::WriteFileText(kept / "kept.txt", "at level 1023\n");
    kelotest::WriteFileText(kept / "d" / "d" / "lost.txt", "below it\n");
    const fs::path saved = m_dir / "out" / "deep.kdi";
    const std::string said = Run("--save-compilation " + kelotest::Quote(saved.string()) + " " +
                                 kelotest::Quote((m_dir / "deep").string()));
    EXPECT_NE(said.find("it is left out: | " + (kept / "d").string() + "\n"), std::string::npos)
        << said.substr(0, 300);
    const fs::path iso = m_dir / "out" / "deep.iso";
    Run("--from-compilation " + kelotest::Quote(saved.string()) + " -o " +
        kelotest::Quote(iso.string()));
    const Files expected = {
        {fs::relative(kept / "kept.txt", m_dir / "deep").string(), "at level 1023\n"}};
    EXPECT_EQ(Extracted("xorriso", iso, m_dir / "x"), expected);
}

// The road through the compilation file and the folder's direct road write the same tree: many
// small files in several folders, of sizes around the sector's (empty, one byte, a sector less
// one, a sector, a sector and one) and a few larger ones, each with bytes of its own. Both images
// are extracted by two outside tools; the trees they give are the folder's, file for file and
// byte for byte.
TEST_F(CompilationFileTest, TheCompilationRoadAndTheFolderRoadWriteTheSameTree) {
    const fs::path tree = m_dir / "many";
    const size_t sizes[] = {0, 1, 100, 2047, 2048, 2049, 4096, 6000, 70000, 300000};
    int n = 0;
    for (int folder = 0; folder < 12; ++folder) {
        const fs::path dir = tree / ("folder" + std::to_string(folder));
        fs::create_directories(dir);
        for (int i = 0; i < 40; ++i, ++n) {
            std::string bytes(sizes[static_cast<size_t>(n) % std::size(sizes)], '\0');
            for (size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(n) * 7 + 1) & 0xFF);
            kelotest::WriteFileText(dir / ("file" + std::to_string(n) + ".dat"), bytes);
        }
    }
    const fs::path saved = m_dir / "out" / "many.kdi";
    const fs::path compiled = m_dir / "out" / "compiled.iso";
    const fs::path direct = m_dir / "out" / "direct.iso";
    Run("--save-compilation " + kelotest::Quote(saved.string()) + " " +
        kelotest::Quote(tree.string()));
    Run("--from-compilation " + kelotest::Quote(saved.string()) + " -o " +
        kelotest::Quote(compiled.string()));
    Run("-o " + kelotest::Quote(direct.string()) + " " + kelotest::Quote(tree.string()));
    const Files expected = FilesBelow(tree);
    ASSERT_EQ(expected.size(), 480u);
    for (const char* tool : {"bsdtar", "xorriso"}) {
        SCOPED_TRACE(tool);
        const Files fromCompilation =
            Extracted(tool, compiled, m_dir / "x" / (std::string(tool) + "-compiled"));
        const Files fromFolder =
            Extracted(tool, direct, m_dir / "x" / (std::string(tool) + "-direct"));
        EXPECT_TRUE(fromCompilation == expected);
        EXPECT_TRUE(fromFolder == expected);
        EXPECT_TRUE(fromCompilation == fromFolder);
    }
}

// A disc image that does not fit where it is to go: a disk that fills up during the write (a file
// size limit), and one whose free space is too small from the start, which the burn routine sees
// before it writes. Each run fails, says why in the burn routine's own words (they used to come
// out as a message number and empty lines), names the image, and leaves nothing of its own.
TEST_F(CompilationFileTest, AnImageThatDoesNotFitIsSaidAndLeavesNothing) {
    const fs::path saved = m_dir / "out" / "tree.kdi";
    Run("--save-compilation " + kelotest::Quote(saved.string()) + " " +
        kelotest::Quote((m_dir / "tree").string()));
    const auto writeTo = [&](const fs::path& image, const std::string& limit) {
        const std::string script = limit + "exec env -u DISPLAY -u WAYLAND_DISPLAY " +
                                   kelotest::Quote(GetProgramFolder() + "/KeloMkIso") +
                                   " --from-compilation " + kelotest::Quote(saved.string()) +
                                   " -o " + kelotest::Quote(image.string());
        return kelotest::RunTool("bash -c " + kelotest::Quote(script) + " 2>&1");
    };

    const fs::path image = m_dir / "out" / "full.iso";
    const kelotest::ToolResult full = writeTo(image, "ulimit -f 64; trap '' XFSZ; ");
    EXPECT_EQ(full.exitCode, 1) << full.output;
    for (const std::string& said : std::vector<std::string>{
             "There is not enough space on the disk.", "could not be written to " + image.string(),
             "Burnprocess failed at 4x (600 KB/s)"})
        EXPECT_NE(full.output.find(said), std::string::npos) << said << "\n" << full.output;
    // The run's speed is the image recorder's fastest, as its write sheet offers it, not the
    // settings' "as fast as it can" read as a rate.
    EXPECT_EQ(full.output.find("2147483647"), std::string::npos) << full.output;
    EXPECT_EQ(kelotest::FolderEntries(m_dir / "out").size(), 1u) << full.output;

    kelotest::SmallFileSystem small(m_dir / "small", 64 << 10);
    if (!small.Mounted())
        return; // mounting takes root, as the tests run in CI; the file size limit stands in

    const fs::path tooLarge = small.Path() / "small.iso";
    const kelotest::ToolResult early = writeTo(tooLarge, "");
    EXPECT_EQ(early.exitCode, 1) << early.output;
    EXPECT_NE(early.output.find("There is not enough space available to burn the image."),
              std::string::npos)
        << early.output;
    EXPECT_EQ(early.output.find("Message "), std::string::npos) << early.output;
    EXPECT_TRUE(kelotest::FolderEntries(small.Path()).empty()) << early.output;
}

} // namespace
