// The small parts of the shell: the stored window placement, the help-map lookup, the
// character-conversion file and the document manager's filters.
#include "Kelo/shell/ConversionTable.h"
#include "Kelo/shell/HelpMap.h"
#include "Kelo/shell/KeloDocManager.h"
#include "Kelo/shell/KeloMultiDocTemplate.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/WindowPlacement.h"
#include "testing/KillAtMoments.h"
#include "testing/SmallFileSystem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(WindowPos, ReadsTenFieldsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0,1,-1,-1,-1,-1,10,20,810,620", true},
        {"2,3,-1,-1,-1,-1,0,0,1024,768", true},
        {"0,1,-1,-1,-1,-1,10,20,810", false}, // nine fields
        {"", false},
        {"garbage", false},
        {"0,1,-1,-1,-1,-1,810,20,10,620", false}, // turned inside out
        {"0,1,-1,-1,-1,-1,10,20,10,620", false},  // no width
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT wp{};
        EXPECT_EQ(ParseWindowPos(c.text, wp) != FALSE, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatWindowPos(wp), c.text);
        }
    }
}

TEST(HelpMap, FindsTheNameBeforeTheNumber) {
    kelotest::TempDir dir;
    const auto map = dir / "Kelo.hm";
    kelotest::WriteFileText(
        map, "HIDD_ABOUT 0x20064\n#define IDC_TYPE   1468\nHID_X=0x10001;HID_Y:12\n");
    EXPECT_EQ(LookUpHelpSymbol(map.c_str(), 0x20064), "HIDD_ABOUT");
    EXPECT_EQ(LookUpHelpSymbol(map.c_str(), 1468), "IDC_TYPE");
    EXPECT_EQ(LookUpHelpSymbol(map.c_str(), 12), "HID_Y");
    EXPECT_EQ(LookUpHelpSymbol(map.c_str(), 99), "");
    EXPECT_EQ(LookUpHelpSymbol((dir / "missing.hm").c_str(), 1), "");
}

TEST(ConversionTable, KeepsTheUsersRulesAndRebuildsTheBuiltInOnes) {
    kelotest::TempDir dir;
    const std::string path = (dir / "Kelo.CNV").string();
    CConversionTable table;
    EXPECT_FALSE(table.Load(path.c_str())); // no file yet
    ASSERT_EQ(table.m_builtInTexts.GetSize(), 7);
    EXPECT_EQ(table.m_builtInTexts[6], "ß");
    EXPECT_EQ(table.m_builtInAbbreviations[6], "ss");
    table.m_texts.Add("Program Files");
    table.m_abbreviations.Add("PROGRA~1");
    table.m_bAllowDosCharacters = 1;
    ASSERT_TRUE(table.Save(path.c_str()));

    CConversionTable loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(loaded.m_texts.GetSize(), 1);
    EXPECT_EQ(loaded.m_abbreviations[0], "PROGRA~1");
    EXPECT_EQ(loaded.m_bAllowDosCharacters, 1);
    EXPECT_EQ(loaded.m_builtInTexts.GetSize(), 7);
}

TEST(ConversionTable, ADamagedFileLeavesTheListsAsTheyWere) {
    kelotest::TempDir dir;
    const auto path = dir / "Kelo.CNV";
    // A count far beyond the file, a list cut short, and lists of different lengths.
    const std::vector<std::vector<unsigned char>> files = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
        {0x02, 0x00, 0x03, 'a', 'b'},
        {0x01, 0x00, 0x01, 'a', 0x00, 0x00, 0x01},
    };
    for (const auto& bytes : files) {
        kelotest::WriteFileBytes(path, bytes.data(), bytes.size());
        CConversionTable table;
        table.m_texts.Add("keep");
        table.m_abbreviations.Add("KEEP");
        EXPECT_FALSE(table.Load(path.c_str()));
        ASSERT_EQ(table.m_texts.GetSize(), 1);
        EXPECT_EQ(table.m_texts[0], "keep");
        EXPECT_EQ(table.m_builtInTexts.GetSize(), 7);
    }
}

// The table used to be written in place: killed while it saved, or on a full disk, the program
// left the user's rules empty or cut short, and the failure was not said. Now the older table
// stays byte for byte unless the new one is whole, and a failed save names the file.
class ConversionTableSave : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_folder);
        m_newer.m_texts.Add("Program Files");
        m_newer.m_abbreviations.Add("PROGRA~1");
        for (int i = 0; i < 200; ++i) {
            m_newer.m_texts.Add(("a long name of the user's " + std::to_string(i)).c_str());
            m_newer.m_abbreviations.Add(("ALONG" + std::to_string(i)).c_str());
        }
        CConversionTable older;
        older.m_texts.Add("Program Files");
        older.m_abbreviations.Add("PROGRA~1");
        ASSERT_TRUE(older.Save(m_path.c_str()));
        m_older = kelotest::ReadFileBytes(m_path);
    }
    void PutOlderBack() {
        fs::remove(m_path);
        kelotest::WriteFileBytes(m_path, m_older.data(), m_older.size());
    }
    int SaveNewer() { return m_newer.Save(m_path.c_str()) ? 0 : 1; }
    // The rules the file at the path holds, or -1 when it does not load.
    int LoadedRules() {
        CConversionTable loaded;
        return loaded.Load(m_path.c_str()) ? loaded.m_texts.GetSize() : -1;
    }

    kelotest::TempDir m_dir;
    fs::path m_folder = m_dir / "program";
    std::string m_path = (m_folder / "Kelo.CNV").string();
    CConversionTable m_newer;
    std::vector<unsigned char> m_older;
};

TEST_F(ConversionTableSave, AKilledSaveLeavesTheOlderTableOrTheNewOneWhole) {
    const kelotest::ChildRun whole =
        kelotest::RunKilledAt([this] { return SaveNewer(); }, m_folder, {});
    ASSERT_TRUE(whole.problem.empty()) << whole.problem;
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(LoadedRules(), 201);
    const std::vector<kelotest::FileMoment> moments = kelotest::SpreadMoments(whole.moments, 8);
    ASSERT_GE(moments.size(), 4u) << "writes, a flush, the rename and after it";
    int older = 0, newer = 0;
    for (const kelotest::FileMoment& moment : moments) {
        SCOPED_TRACE(kelotest::Describe(moment));
        PutOlderBack();
        const kelotest::ChildRun run =
            kelotest::RunKilledAt([this] { return SaveNewer(); }, m_folder, moment);
        ASSERT_TRUE(run.problem.empty()) << run.problem;
        EXPECT_TRUE(run.killed);
        if (kelotest::ReadFileBytes(m_path) == m_older) {
            ++older;
        } else {
            EXPECT_EQ(LoadedRules(), 201) << "neither the older table nor the new one";
            ++newer;
        }
        for (const fs::path& entry : kelotest::FolderEntries(m_folder))
            if (entry != m_path)
                fs::remove(entry); // what the killed save left beside the table
    }
    EXPECT_GE(older, 3) << "killed before the rename, the older table stays";
    EXPECT_GE(newer, 1) << "killed after the rename, the new table is there";
}

TEST_F(ConversionTableSave, AFullDiskLeavesTheOlderTableAndSaysWhichFile) {
    // A file size limit below the new table's size: its writes fail as on a full disk.
    const kelotest::ChildRun limited = kelotest::RunKilledAt(
        [this] {
            kelotest::LimitFileSize(m_older.size() + 64);
            return SaveNewer();
        },
        m_folder, {});
    ASSERT_TRUE(limited.problem.empty()) << limited.problem;
    EXPECT_EQ(limited.exitCode, 1) << "the save said it was done";
    EXPECT_EQ(kelotest::ReadFileBytes(m_path), m_older);
    EXPECT_EQ(kelotest::FolderEntries(m_folder).size(), 1u);

    // A small file system of its own, filled; in this process, so that the message is seen.
    kelotest::SmallFileSystem small(m_dir / "small", 256 << 10);
    ASSERT_TRUE(small.Mounted()) << small.Problem();
    const std::string path = (small.Path() / "Kelo.CNV").string();
    kelotest::WriteFileBytes(path, m_older.data(), m_older.size());
    small.FillLeaving(0);
    CString problem;
    EXPECT_FALSE(m_newer.Save(path.c_str(), &problem));
    EXPECT_EQ(kelotest::ReadFileBytes(path), m_older);
    EXPECT_EQ(kelotest::FolderEntries(small.Path()).size(), 2u) << "the table and the filler";
    EXPECT_NE(problem.Find("disk is full"), -1) << problem.Str();
    EXPECT_NE(problem.Find(path.c_str()), -1) << problem.Str();
}

class DocManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (UINT id = IDR_TEMPLATE_ISO; id <= IDR_TEMPLATE_HFS; ++id)
            m_manager.AddDocTemplate(new CKeloMultiDocTemplate(id, nullptr, nullptr, nullptr, 0));
    }
    CDocTemplate* Template(UINT id) { return m_manager.m_templateList[id - IDR_TEMPLATE_ISO]; }
    CKeloDocManager m_manager;
};

TEST_F(DocManagerTest, FiltersFollowTheFileBasedTemplatesInOrder) {
    const CString filter = m_manager.BuildFilter(nullptr);
    EXPECT_EQ(filter,
              "CD-ROM (ISO) Compilation (*.kdi)|*.kdi|CD-ROM (Boot) Compilation (*.kdb)|*.kdb|"
              "CD-ROM (Hybrid) Compilation (*.kdh)|*.kdh|Audio-CD Compilation (*.kda)|*.kda|"
              "CD-Image (*.kdg)|*.kdg|Mixed-Mode-CD Compilation (*.kdm)|*.kdm|"
              "Video-CD Compilation (*.kdv)|*.kdv|HFS-CD Compilation (*.khf)|*.khf|"
              "All Files (*.*)|*.*||");
    CString ext;
    EXPECT_EQ(m_manager.BuildFilter(Template(IDR_TEMPLATE_ISO), &ext),
              "CD-ROM (ISO) Compilation (*.kdi)|*.kdi|All Files (*.*)|*.*||");
    EXPECT_EQ(ext, "kdi");

    struct Case {
        UINT id;
        int index;
    };
    const Case templates[] = {{IDR_TEMPLATE_ISO, 1},     {IDR_TEMPLATE_AUDIO, 4},
                              {IDR_TEMPLATE_IMAGE, 5},   {IDR_TEMPLATE_COPY, 0},
                              {IDR_TEMPLATE_BROWSER, 0}, {IDR_TEMPLATE_REPORT, 0},
                              {IDR_TEMPLATE_HFS, 8}};
    for (const Case& c : templates)
        EXPECT_EQ(m_manager.GetFilterIndexOfTemplate(Template(c.id)), c.index) << c.id;

    struct FileCase {
        const char* name;
        int index;
    };
    const FileCase files[] = {{"/home/a/SONGS.KDA", 4}, {"x.kdi", 1}, {"image.Kdg", 5},
                              {"noextension", 0},       {"a.iso", 0}, {"/dir.kdi/file", 0}};
    for (const FileCase& c : files)
        EXPECT_EQ(m_manager.GetFilterIndexOfFile(c.name), c.index) << c.name;
}

} // namespace
