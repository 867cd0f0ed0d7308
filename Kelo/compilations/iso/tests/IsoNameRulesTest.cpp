// The name rules of the ISO document as tables of cases: ISO 9660 names at Level 1 and Level 2
// in the three character sets, numbering of collisions in a folder, Joliet names and their
// check, descriptor texts, new folders and renames.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoText.h"
#include "Kelo/compilations/iso/MakeJolietNamesError.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "errlist/KeloError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct NameCase {
    int level;
    int charSet;
    bool folder;
    int number;
    const char* longName;
    const char* expected;
};

// clang-format off
const NameCase kNameCases[] = {
    // Level 1, ISO 9660 set.
    {kIsoLevel1, kCharSetIso, false, 1, "readme",                   "README"},
    {kIsoLevel1, kCharSetIso, false, 1, "a.b.c.txt",                "ABC.TXT"},
    {kIsoLevel1, kCharSetIso, true,  1, "my.dir",                   "MYDIR"},
    {kIsoLevel1, kCharSetIso, false, 1, "Verylongname.text",        "VERYNAME.TEX"},
    {kIsoLevel1, kCharSetIso, false, 1, "Very long file name.html", "VERYNAME.HTM"},
    {kIsoLevel1, kCharSetIso, false, 2, "Very long file name.html", "VERNAME1.HTM"},
    {kIsoLevel1, kCharSetIso, false, 11, "report.txt",              "REPORT10.TXT"},
    {kIsoLevel1, kCharSetIso, false, 1, "ABC.TXT",                  "ABC.TXT"},
    {kIsoLevel1, kCharSetIso, true,  1, "a folder with a long name", "A_FONAME"},
    // Level 2 keeps up to 31 characters with the extension whole when it fits.
    {kIsoLevel2, kCharSetIso, false, 1, "Very long file name.html", "VERY_LONG_FILE_NAME.HTML"},
    {kIsoLevel2, kCharSetIso, false, 1, "This is a rather long file name for a test.txt",
                                                                    "THIS_IS_A_RATAME_FOR_A_TEST.TXT"},
    {kIsoLevel2, kCharSetIso, false, 3, "This is a rather long file name for a test.txt",
                                                                    "THIS_IS_A_RATME_FOR_A_TEST2.TXT"},
    {kIsoLevel2, kCharSetIso, true,  1, "release.notes",            "RELEASENOTES"},
    // The built-in pairs turn umlauts into two letters in the ISO 9660 and DOS sets.
    {kIsoLevel2, kCharSetIso, false, 1, "Größe.txt",                "GROESSE.TXT"},
    // DOS set: lower case and "@" stay, "*" is replaced.
    {kIsoLevel2, kCharSetDos, false, 1, "my@file*.txt",             "my@file_.txt"},
    {kIsoLevel1, kCharSetDos, false, 1, "a.b.c.txt",                "a.b.c.txt"},
    // ASCII set: the accented letters of the code page stay.
    {kIsoLevel2, kCharSetAscii, false, 1, "café.txt",               "café.txt"},
    {kIsoLevel2, kCharSetAscii, false, 1, "a*b€.txt",               "a_b_.txt"},
    // Dots alone made "." for a file and an empty folder name.
    {kIsoLevel2, kCharSetIso, false, 1, "...",                      "_"},
    {kIsoLevel1, kCharSetIso, true,  1, "....",                     "_"},
    {kIsoLevel2, kCharSetDos, true,  2, "...",                      "_1"},
    // "NAME." is "NAME" to readers: an empty extension loses its dot.
    {kIsoLevel2, kCharSetIso, false, 1, "readme.",                  "README"},
    {kIsoLevel1, kCharSetDos, false, 2, "a.",                       "a1"},
};
// clang-format on

class IsoNameRulesTest : public ::testing::Test {
protected:
    void SetUp() override { CKeloError::ClearErrors(); }
    void TearDown() override { CKeloError::ClearErrors(); }

    // A file (or folder) entry of the root list, named as given.
    CIsoListEntry* Add(const char* longName, bool folder = false, const char* override = "") {
        auto* e = new CIsoListEntry(&m_doc);
        e->SetLongName(longName);
        e->SetOverride(override);
        if (folder)
            e->MakeChildList();
        int answer = kAnswerReplaceAll;
        EXPECT_EQ(m_doc.GetRootList()->Add(-1, e, kSortNone, &answer, TRUE), 1);
        return e;
    }
    std::vector<std::string> DiscNames() {
        m_doc.GenerateIsoNames(nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < m_doc.GetRootList()->GetSize(); ++i)
            names.push_back(m_doc.GetRootList()->GetEntry(i)->IsoName().Bytes());
        return names;
    }

    CIsoDoc m_doc;
};

TEST_F(IsoNameRulesTest, IsoNamesFollowTheLevelAndTheCharacterSet) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(std::string(c.longName) + " level " + std::to_string(c.level) + " set " +
                     std::to_string(c.charSet) + " number " + std::to_string(c.number));
        isotest::Edit(m_doc)->m_nIsoLevel = c.level;
        isotest::Edit(m_doc)->m_nCharSet = c.charSet;
        CString name = c.longName;
        m_doc.MakeIsoName(name, static_cast<short>(c.number), c.folder);
        EXPECT_EQ(name.Str(), c.expected);
        const size_t limit = c.level == kIsoLevel1 ? (c.folder ? 8 : 12) : 31;
        EXPECT_LE(Utf8ToAnsi(name.Str()).size(), limit);
    }
}

TEST_F(IsoNameRulesTest, CollidingNamesOfAFolderAreNumberedAndStayUnique) {
    struct Case {
        int level;
        std::vector<const char*> longNames;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {kIsoLevel1,
         {"report.txt", "report.txt1", "report.txt2"},
         {"REPORT.TXT", "REPORT1.TXT", "REPORT2.TXT"}},
        // A long base loses one more character before the digit.
        {kIsoLevel1, {"longname.txt", "longname.txt1"}, {"LONGNAME.TXT", "LONNAME1.TXT"}},
        // A base name equal to a numbered name made before it is numbered too.
        {kIsoLevel1,
         {"report.txt", "report.txt1", "report1.txt"},
         {"REPORT.TXT", "REPORT1.TXT", "REPORT11.TXT"}},
        // A numbered candidate equal to an earlier base name is passed over.
        {kIsoLevel1,
         {"report1.txt", "report.txt", "report.txt1"},
         {"REPORT1.TXT", "REPORT.TXT", "REPORT2.TXT"}},
        {kIsoLevel2, {"a b", "a+b", "a=b"}, {"A_B", "A_B1", "A_B2"}},
        // "A." is "A" to readers.
        {kIsoLevel2, {"a", "a."}, {"A", "A1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longNames.front());
        m_doc.DeleteEntryList(m_doc.GetRootList(), FALSE);
        isotest::Edit(m_doc)->m_nIsoLevel = c.level;
        for (const char* name : c.longNames)
            Add(name);
        EXPECT_EQ(DiscNames(), c.expected);
    }
}

TEST_F(IsoNameRulesTest, ElevenDuplicatesAtLevelOneKeepEightCharacters) {
    isotest::Edit(m_doc)->m_nIsoLevel = kIsoLevel1;
    for (int i = 0; i < 12; ++i)
        Add(("Longername.txt" + std::to_string(i)).c_str());
    const std::vector<std::string> names = DiscNames();
    EXPECT_EQ(names[0], "LONGNAME.TXT");
    EXPECT_EQ(names[1], "LONNAME1.TXT");
    EXPECT_EQ(names[10], "LONAME10.TXT");
    EXPECT_EQ(names[11], "LONAME11.TXT");
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
}

TEST_F(IsoNameRulesTest, TheAsciiSetWritesTheOemCodePage) {
    isotest::Edit(m_doc)->m_nCharSet = kCharSetAscii;
    Add("café.txt");
    EXPECT_EQ(DiscNames(), std::vector<std::string>{"caf\x82.txt"});
}

TEST_F(IsoNameRulesTest, JolietNamesAreBigEndianAndCutTo64Characters) {
    const std::string seventy(70, 'x');
    Add(seventy.c_str());
    CIsoListEntry* e = Add("Ä€𝄞.txt");
    ASSERT_TRUE(m_doc.CheckJolietNames());
    CIsoListEntry* first = m_doc.GetRootList()->GetEntry(0);
    EXPECT_EQ(first->JolietName().GetLength(), 128);
    EXPECT_EQ(first->JolietName().GetType(), kIsoNameJoliet);
    // A character beyond the basic plane is a pair of units.
    EXPECT_EQ(e->JolietName().Bytes(),
              std::string("\x00\xC4\x20\xAC\xD8\x34\xDD\x1E\x00.\x00t\x00x\x00t", 16));
    EXPECT_EQ(JolietToUtf8(e->JolietName().Bytes()), "Ä€𝄞.txt");
}

// Names over 64 characters are shortened as ISO names are: the extension stays, the base keeps
// its head and tail, nothing ends in a blank or a dot, and a name a sibling already has is
// numbered (Latin letters compare without case, as the desktop compares them).
TEST_F(IsoNameRulesTest, LongJolietNamesAreShortenedNumberedAndListedAsAWarning) {
    const std::string x35(35, 'X');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> names; // long name, folder
        std::vector<std::string> expected;               // Joliet names in list order
    };
    const Case cases[] = {
        {"a 75-character name whose 64th character is a blank",
         {{"Minutes of the yearly general meeting of the Kelo users' circle in Lund.txt", false}},
         {"Minutes of the yearly general the Kelo users' circle in Lund.txt"}},
        {"the extension stays",
         {{std::string(60, 'a') + " " + std::string(10, 'b') + ".txt", false}},
         {std::string(49, 'a') + " " + std::string(10, 'b') + ".txt"}},
        {"a folder's dot is no extension; a trailing blank goes",
         {{std::string(40, 'f') + "." + std::string(28, 'g') + " ", true}},
         {std::string(34, 'f') + "." + std::string(28, 'g')}},
        {"siblings that agree once shortened are numbered",
         {{x35 + "a" + x35 + ".txt", false},
          {x35 + "b" + x35 + ".txt", false},
          {std::string(35, 'x') + "c" + std::string(35, 'x') + ".txt", false}},
         {std::string(60, 'X') + ".txt", std::string(59, 'X') + "1.txt",
          std::string(59, 'x') + "2.txt"}},
        {"a whole name is never numbered; the shortened one moves",
         {{x35 + "a" + x35 + ".txt", false}, {std::string(60, 'X') + ".txt", false}},
         {std::string(59, 'X') + "1.txt", std::string(60, 'X') + ".txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKeloError::ClearErrors();
        m_doc.DeleteEntryList(m_doc.GetRootList(), FALSE);
        CIsoListEntry* folder = Add("Docs", true);
        for (const auto& [name, isFolder] : c.names) {
            int answer = kAnswerReplaceAll;
            auto* e = new CIsoListEntry(&m_doc);
            e->SetLongName(name.c_str());
            if (isFolder)
                e->MakeChildList();
            ASSERT_EQ(folder->GetChildren()->Add(-1, e, kSortNone, &answer, TRUE), 1);
        }
        EXPECT_TRUE(m_doc.CheckJolietNames());
        std::vector<std::string> joliet;
        std::vector<std::string> listed;
        for (int i = 0; i < folder->GetChildren()->GetSize(); ++i) {
            CIsoListEntry* e = folder->GetChildren()->GetEntry(i);
            joliet.push_back(JolietToUtf8(e->JolietName().Bytes()));
            EXPECT_LE(e->JolietName().GetLength(), 128);
            if (e->JolietName().GetLength() < e->GetLongName().GetLength() * 2)
                listed.push_back("\\Docs\\" + std::string(e->GetLongName().Str()) + " -> " +
                                 joliet.back());
        }
        EXPECT_EQ(joliet, c.expected);
        // One warning lists every shortened name; the write goes on.
        const bool shortened = !listed.empty();
        ASSERT_EQ(CKeloError::GetErrorCount(), shortened ? 1u : 0u);
        if (!shortened)
            continue;
        auto* warning = dynamic_cast<CMakeJolietNamesError*>(CKeloError::GetFirst());
        ASSERT_NE(warning, nullptr);
        EXPECT_EQ(warning->Fatal(), 0);
        EXPECT_EQ(warning->GetErrorIcon(), kIconWarning);
        EXPECT_EQ(warning->GetLines(), listed);
        char line[300];
        warning->GetDescriptionLine(0, line, sizeof line);
        EXPECT_EQ(std::string(line), "Joliet names longer than 64 characters were shortened, and "
                                     "characters that Joliet does not allow in names became "
                                     "\"_\":");
    }
}

// A name from disk may hold characters that Joliet keeps out of names; they were written as
// they stood (a reader took "a:b.txt" for the file b.txt on drive a:). Each becomes "_", and a
// name that then meets a sibling's is numbered as a shortened one is; the warning lists them.
// Names of bytes that are no UTF-8 (U+FFFD in Joliet) were two entries of one Joliet name, and
// the generator refused the compilation.
TEST_F(IsoNameRulesTest, CharactersJolietForbidsBecomeUnderscoresAndNumbers) {
    CKeloError::ClearErrors();
    CIsoListEntry* folder = Add("Docs", true);
    for (const char* name : {"a_b.txt", "a:b.txt", "a?b.txt", "new\nline", "semi;colon.txt",
                             "bad\xFF.txt", "bad\xFE.txt"}) {
        int answer = kAnswerReplaceAll;
        auto* e = new CIsoListEntry(&m_doc);
        e->SetLongName(name);
        ASSERT_EQ(folder->GetChildren()->Add(-1, e, kSortNone, &answer, TRUE), 1);
    }
    EXPECT_TRUE(m_doc.CheckJolietNames());
    std::vector<std::string> joliet;
    for (int i = 0; i < folder->GetChildren()->GetSize(); ++i)
        joliet.push_back(JolietToUtf8(folder->GetChildren()->GetEntry(i)->JolietName().Bytes()));
    EXPECT_EQ(joliet,
              (std::vector<std::string>{"a_b.txt", "a_b1.txt", "a_b2.txt", "new_line",
                                        "semi_colon.txt", "bad\uFFFD.txt", "bad\uFFFD1.txt"}));
    auto* warning = dynamic_cast<CMakeJolietNamesError*>(CKeloError::GetFirst());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(
        warning->GetLines(),
        (std::vector<std::string>{
            "\\Docs\\a:b.txt -> a_b1.txt", "\\Docs\\a?b.txt -> a_b2.txt",
            "\\Docs\\new\nline -> new_line", "\\Docs\\semi;colon.txt -> semi_colon.txt",
            "\\Docs\\bad\xFF.txt -> bad\uFFFD.txt", "\\Docs\\bad\xFE.txt -> bad\uFFFD1.txt"}));
    CKeloError::ClearErrors();
}

// The eleventh numbered sibling takes two digits and still keeps to 64 characters.
// Mended: an entry from disk renamed to "b.txt" and a file "b.txt" added beside it later both
// kept the Joliet name "b.txt" (adding compares the source names, and only shortened or changed
// Joliet names were numbered), so the write stopped at two entries of one name. The second is
// numbered; names that differ only in case stay two names as they are.
TEST_F(IsoNameRulesTest, AnEntryRenamedToTheNameOfAFileAddedLaterKeepsANameOfItsOwn) {
    CKeloError::ClearErrors();
    Add("a.txt", false, "b.txt");
    Add("b.txt");
    Add("README.txt");
    auto* twin = new CIsoListEntry(&m_doc);
    twin->SetLongName("readme.txt");
    ASSERT_EQ(m_doc.GetRootList()->AddCaseTwin(-1, twin, kSortNone), 1);
    EXPECT_TRUE(m_doc.CheckJolietNames());
    std::vector<std::string> joliet;
    for (int i = 0; i < m_doc.GetRootList()->GetSize(); ++i)
        joliet.push_back(JolietToUtf8(m_doc.GetRootList()->GetEntry(i)->JolietName().Bytes()));
    EXPECT_EQ(joliet, (std::vector<std::string>{"b.txt", "b1.txt", "README.txt", "readme.txt"}));
    EXPECT_EQ(DiscNames(),
              (std::vector<std::string>{"B.TXT", "B1.TXT", "README.TXT", "README1.TXT"}));
    CKeloError::ClearErrors();
}

TEST_F(IsoNameRulesTest, ManyShortenedSiblingsAreNumberedWithin64Characters) {
    const std::string x35(35, 'X');
    for (char c = 'a'; c < 'a' + 12; ++c)
        Add((x35 + c + x35 + ".txt").c_str());
    EXPECT_TRUE(m_doc.CheckJolietNames());
    std::vector<std::string> names;
    for (int i = 0; i < m_doc.GetRootList()->GetSize(); ++i)
        names.push_back(JolietToUtf8(m_doc.GetRootList()->GetEntry(i)->JolietName().Bytes()));
    EXPECT_EQ(names.front(), std::string(60, 'X') + ".txt");
    EXPECT_EQ(names[9], std::string(59, 'X') + "9.txt");
    EXPECT_EQ(names.back(), std::string(58, 'X') + "11.txt");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// A pair of units is never parted by a shortening.
TEST_F(IsoNameRulesTest, AShortenedJolietNameKeepsPairsWhole) {
    // 31 characters, then a character beyond the basic plane across the head's end.
    CIsoListEntry* e = Add((std::string(31, 'a') + "𝄞" + std::string(40, 'b')).c_str(), true);
    EXPECT_TRUE(m_doc.CheckJolietNames());
    const std::string name = JolietToUtf8(e->JolietName().Bytes());
    EXPECT_EQ(name, std::string(31, 'a') + "_" + std::string(32, 'b'));
}

TEST_F(IsoNameRulesTest, DescriptorTextsFollowTheirFieldAndSet) {
    struct Case {
        int charSet;
        const char* text;
        int width;
        BOOL d, dot, semicolon;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {kCharSetIso, "an application text, forty (40) chars...", 128, FALSE, FALSE, FALSE,
                      "AN APPLICATION TEXT, FORTY (40) CHARS..."},
        {kCharSetIso, "copyright.of.the.compilation;1.and.mor", 37, TRUE, TRUE, TRUE,
                      "COPYRIGHT.OF.THE.CO" "PILATION;1.AND.MOR"},
        {kCharSetIso, "my volume", 32, TRUE, FALSE, FALSE, "MY_VOLUME"},
        {kCharSetDos, "Kelo {beta}", 128, FALSE, FALSE, FALSE, "Kelo {beta}"},
        {kCharSetDos, "Kelo {beta}*", 32, TRUE, FALSE, FALSE, "Kelo {beta}_"},
        {kCharSetAscii, "Équipe", 32, FALSE, FALSE, FALSE, "\x90quipe"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        isotest::Edit(m_doc)->m_nCharSet = c.charSet;
        CString text = c.text;
        m_doc.SanitizeDescriptorField(text, c.width, c.d, c.dot, c.semicolon, TRUE);
        EXPECT_EQ(text.Str(), c.expected);
    }
    // A text longer than its field keeps its head and its tail.
    isotest::Edit(m_doc)->m_nCharSet = kCharSetIso;
    CString longCopyright = "copyright.of.the.compilation.file.txt;1";
    ASSERT_EQ(longCopyright.GetLength(), 39);
    m_doc.SanitizeDescriptorField(longCopyright, 37, TRUE, TRUE, TRUE, TRUE);
    EXPECT_EQ(longCopyright.Str(),
              "COPYRIGHT.OF.THE.CO" + std::string("PILATION.FILE.TXT;1").substr(1));
}

TEST_F(IsoNameRulesTest, VolumeLabelsKeepThirtyTwoCharacters) {
    CString label = "my compilation of the year 2026, part two";
    m_doc.MakeVolumeLabel(label);
    EXPECT_EQ(label.Str(), "MY_COMPILATION_O"
                           "R_2026__PART_TWO");
}

TEST_F(IsoNameRulesTest, NewFoldersAndRenames) {
    Add("NEW", true);
    Add("new1", true);
    CIsoListEntry* folder = m_doc.CreateNewFolder(m_doc.GetRootList(), 0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetLongName().Str(), "NEW2");
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(m_doc.GetRootList()->GetEntry(0), folder);

    CIsoListEntry* file = Add("file.txt");
    CIsoList* root = m_doc.GetRootList();
    struct Case {
        const char* name;
        int view;
        bool accepted;
        const char* stored;
    };
    const Case cases[] = {
        {"  name.  ", kViewLongNames, true, "name"},
        {".hidden", kViewLongNames, false, nullptr},
        {"   ", kViewLongNames, false, nullptr},
        {"longername", kViewLevel1, false, nullptr},
        {"longer.name", kViewLevel1, true, "longer.name"},
        {"New1", kViewLongNames, false, nullptr}, // a sibling's name, whatever its case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        isotest::Edit(m_doc)->m_nNameView = c.view;
        const CString before = file->GetOverride();
        EXPECT_EQ(m_doc.RenameEntry(file, root, c.name), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(file->GetOverride().Str(), c.accepted ? c.stored : before.Str());
    }
    // An entry renamed in an ISO view: the Joliet name and the original-name view follow the
    // new name, the root's label does not.
    CIsoListEntry* renamed = Add("report.txt", false, "SUMMARY.TXT");
    ASSERT_TRUE(m_doc.CheckJolietNames());
    EXPECT_EQ(JolietToUtf8(renamed->JolietName().Bytes()), "SUMMARY.TXT");
    CString shown;
    m_doc.GetIsoName(renamed, shown, kViewLongNames);
    EXPECT_EQ(shown, "SUMMARY.TXT");
    m_doc.GetRoot()->SetOverride("LABEL");
    m_doc.GetIsoName(m_doc.GetRoot(), shown, kViewLongNames);
    EXPECT_EQ(shown, m_doc.GetRoot()->GetLongName());

    // The root takes a long name in the Level-1 view; a rename is undone in one step.
    isotest::Edit(m_doc)->m_nNameView = kViewLevel1;
    EXPECT_TRUE(m_doc.RenameEntry(m_doc.GetRoot(), nullptr, "longername"));
    EXPECT_EQ(m_doc.GetRoot()->GetLongName().Str(), "longername");
    m_doc.Undo();
    EXPECT_EQ(m_doc.GetRoot()->GetLongName().Str(), "NEW");
}

} // namespace
