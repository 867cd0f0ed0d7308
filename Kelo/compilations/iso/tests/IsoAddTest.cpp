// Adding source paths and dragging entries: a fixture tree with nested folders, hidden files and
// names that collide under each conflict answer, the file filter, right-button drops, and the
// drops that must be refused. Every case builds its own tree in a temp folder.
#include "Kelo/compilations/iso/IsoAdd.h"
#include "Kelo/compilations/iso/FileFilter.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CWinApp.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// The tree below list as "path size" lines in list order, folders marked with a slash.
void Describe(CIsoList* list, const std::string& prefix, std::vector<std::string>& out) {
    for (int i = 0; i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        const std::string path = prefix + "\\" + e->GetLongName().Str();
        if (e->IsFolder()) {
            out.push_back(path + "/");
            Describe(e->GetChildren(), path, out);
        } else {
            out.push_back(path + " " + std::to_string(e->GetSize64()));
        }
    }
}

std::vector<std::string> Describe(CIsoDoc& doc) {
    std::vector<std::string> out;
    Describe(doc.GetRootList(), "", out);
    return out;
}

class IsoAddTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    }
    void TearDown() override {
        CIsoList::SetReplaceQuestion(nullptr);
        SetFilterQuestion(nullptr);
        AfxSetMessageBoxHook(nullptr);
        CKeloError::ClearErrors();
    }
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        kelotest::WriteFileText(path, text);
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            texts.push_back(box.text.Str());
        return texts;
    }

    kelotest::TempDir m_dir;
    isotest::FixedClock m_clock;
    CIsoDoc m_doc;
};

TEST_F(IsoAddTest, AFixtureTreeBecomesItsEntriesWithHiddenFilesAndSizes) {
    const fs::path src = m_dir / "src";
    Write(src / "a.txt", "abc");
    Write(src / ".hidden", "hidden");
    Write(src / "Sub" / "b.txt", "0123456789");
    Write(src / "Sub" / "c.bin", "1234567");
    Write(src / "Sub" / "Deep" / "d.txt", "d");
    fs::create_directories(src / "Empty");

    ASSERT_EQ(AddSourcePaths(m_doc, {src.string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(Describe(m_doc), (std::vector<std::string>{
                                   "\\src/", "\\src\\Empty/", "\\src\\Sub/", "\\src\\Sub\\Deep/",
                                   "\\src\\Sub\\Deep\\d.txt 1", "\\src\\Sub\\b.txt 10",
                                   "\\src\\Sub\\c.bin 7", "\\src\\.hidden 6", "\\src\\a.txt 3"}));
    CIsoList* folder = m_doc.GetRootList()->GetEntry(0)->GetChildren();
    CIsoListEntry* hidden = folder->GetEntry(folder->IndexOfName(".hidden"));
    EXPECT_EQ(hidden->GetFlags(), kIsoItemHidden);
    EXPECT_EQ(hidden->GetSourcePath().Str(), (src / ".hidden").string());
    EXPECT_TRUE(m_doc.IsModified());
    // One batch is one undo.
    m_doc.Undo();
    EXPECT_TRUE(Describe(m_doc).empty());
}

// Adding the folder "x" of B where the folder "x" of A is already in the compilation: the
// folder itself and then its files collide. Answers are given by name, since the file system
// lists names in no fixed order.
TEST_F(IsoAddTest, NameConflictsFollowEachAnswerAndCancelTakesBackTheWholeBatch) {
    Write(m_dir / "A" / "x" / "one.txt", "1");
    Write(m_dir / "A" / "x" / "two.txt", "22");
    Write(m_dir / "A" / "x" / "sub" / "three.txt", "333");
    Write(m_dir / "B" / "x" / "one.txt", "1111");
    Write(m_dir / "B" / "x" / "two.txt", "2222222");
    Write(m_dir / "B" / "x" / "new.txt", "new");
    const std::vector<std::string> before = {"\\x/", "\\x\\sub/", "\\x\\sub\\three.txt 3",
                                             "\\x\\one.txt 1", "\\x\\two.txt 2"};
    struct Case {
        const char* what;
        std::map<std::string, int> answers;
        int result;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"No to everything keeps the old entries and adds the new name",
         {{"x", kAnswerAsk}, {"one.txt", kAnswerAsk}, {"two.txt", kAnswerAsk}},
         1,
         {"\\x/", "\\x\\sub/", "\\x\\sub\\three.txt 3", "\\x\\new.txt 3", "\\x\\one.txt 1",
          "\\x\\two.txt 2"}},
        {"Replace all on the first file replaces the second without asking",
         {{"x", kAnswerAsk}, {"one.txt", kAnswerReplaceAll}, {"two.txt", kAnswerReplaceAll}},
         1,
         {"\\x/", "\\x\\sub/", "\\x\\sub\\three.txt 3", "\\x\\new.txt 3", "\\x\\one.txt 4",
          "\\x\\two.txt 7"}},
        {"Replacing the folder replaces its whole subtree",
         {{"x", kAnswerReplace}},
         1,
         {"\\x/", "\\x\\new.txt 3", "\\x\\one.txt 4", "\\x\\two.txt 7"}},
        {"Cancel after a replace brings the replaced entry back and adds nothing",
         {{"x", kAnswerAsk}, {"one.txt", kAnswerReplace}, {"two.txt", kAnswerCancel}},
         0,
         before},
        {"Cancel on the folder leaves no half-added folder", {{"x", kAnswerCancel}}, 0, before},
    };
    for (const Case& c : cases) {
        CIsoDoc doc;
        ASSERT_EQ(AddSourcePaths(doc, {(m_dir / "A" / "x").string()}, "\\", -1, nullptr), 1);
        ASSERT_EQ(Describe(doc), before);
        std::vector<std::string> asked;
        CIsoList::SetReplaceQuestion([&](CIsoListEntry* existing, CIsoListEntry* incoming) {
            EXPECT_EQ(existing->GetLongName(), incoming->GetLongName());
            asked.push_back(incoming->GetLongName().Str());
            const auto it = c.answers.find(incoming->GetLongName().Str());
            return it == c.answers.end() ? kAnswerCancel : it->second;
        });
        EXPECT_EQ(AddSourcePaths(doc, {(m_dir / "B" / "x").string()}, "\\", -1, nullptr), c.result)
            << c.what;
        EXPECT_EQ(Describe(doc), c.after) << c.what;
        EXPECT_FALSE(asked.empty()) << c.what;
        if (c.answers.size() == 3 && c.answers.at("one.txt") == kAnswerReplaceAll) {
            // One question for the folder, one for the first file; the second is not asked.
            EXPECT_EQ(asked.size(), 2u) << c.what;
        }
        CIsoList::SetReplaceQuestion(nullptr);
    }
}

// Names of one folder that differ only in case are two files (two folders), on every road a
// folder comes in by: both are kept, without a question, and the name rules number them where
// the disc's names make them one. One of each pair was taken as the other and lost. A name that
// differs only in case from one the compilation held before is still a conflict.
TEST_F(IsoAddTest, NamesThatDifferOnlyInCaseAreTwoFiles) {
    const fs::path src = m_dir / "src";
    Write(src / "a.txt", "lower");
    Write(src / "A.txt", "UPPER!");
    Write(src / "sub" / "x.txt", "x");
    Write(src / "Sub" / "y.txt", "yy");
    int asked = 0;
    CIsoList::SetReplaceQuestion([&](CIsoListEntry*, CIsoListEntry*) {
        ++asked;
        return kAnswerAsk;
    });
    const std::vector<std::string> both = {
        "\\src/",         "\\src\\A.txt 6", "\\src\\Sub/",        "\\src\\Sub\\y.txt 2",
        "\\src\\a.txt 5", "\\src\\sub/",    "\\src\\sub\\x.txt 1"};
    auto sorted = [](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // Dropped (the window's road) and read as a compilation's folder (the tool's road).
    ASSERT_EQ(AddSourcePaths(m_doc, {src.string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(sorted(Describe(m_doc)), both);
    CIsoDoc scanned;
    auto* folder = new CIsoListEntry(&scanned);
    folder->SetLongName("src");
    folder->SetAttributes(FILE_ATTRIBUTE_DIRECTORY);
    folder->MakeChildList();
    scanned.GetRootList()->CObArray::Add(folder);
    ASSERT_EQ(scanned.AddFolderContentsOf(src.c_str(), folder->GetChildren()), 1);
    EXPECT_EQ(sorted(Describe(scanned)), both);
    EXPECT_EQ(asked, 0);

    // Another folder's "A.TXT" meets the two as before: one question.
    Write(m_dir / "other" / "src" / "A.TXT", "other");
    ASSERT_EQ(AddSourcePaths(m_doc, {(m_dir / "other" / "src").string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(asked, 2) << "the folder src, then A.TXT";
    EXPECT_EQ(sorted(Describe(m_doc)), both);
}

// A backslash is a character of a name on Linux. A source folder whose path holds one is found
// again as it is, not as the folders that its backslashes would separate (which held a decoy).
// An entry's name with one cannot be kept by a compilation file: both roads of adding leave such
// a file or folder out with a record naming it, and what they made saves and loads again (it
// was saved, and then refused as a damaged file).
TEST_F(IsoAddTest, BackslashesInSourcePathsAreCharactersOfNames) {
    const fs::path src = m_dir / "photos\\2026" / "src";
    Write(src / "a.txt", "real");
    Write(src / "back\\slash.txt", "out");
    Write(src / "dir\\sub" / "inside.txt", "out");
    Write(m_dir / "photos" / "2026" / "src" / "a.txt", "fake");
    const std::vector<std::string> left = {(src / "back\\slash.txt").string(),
                                           (src / "dir\\sub").string()};
    auto recorded = [] {
        std::vector<std::string> paths;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (auto* record = dynamic_cast<CIsoDocError*>(e);
                record && record->GetError() == CIsoDocError::kNameNotKept)
                paths.push_back(record->GetDetail());
        std::sort(paths.begin(), paths.end());
        CKeloError::ClearErrors();
        return paths;
    };

    CIsoDoc scanned;
    ASSERT_EQ(scanned.AddFolderContentsOf(src.c_str()), 1);
    EXPECT_EQ(recorded(), left);
    ASSERT_EQ(AddSourcePaths(m_doc, {src.string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(recorded(), left);
    CIsoListEntry* dropped = m_doc.GetRootList()->GetEntry(0);
    ASSERT_NE(dropped->GetChildren(), nullptr);
    for (auto [doc, list] :
         {std::pair{&scanned, scanned.GetRootList()}, std::pair{&m_doc, dropped->GetChildren()}}) {
        ASSERT_EQ(list->GetSize(), 1);
        EXPECT_EQ(list->GetEntry(0)->GetSourcePath().Str(), (src / "a.txt").string());
        CIsoDoc loaded;
        EXPECT_EQ(isotest::Load(loaded, isotest::Save(*doc)), "");
        EXPECT_EQ(loaded.CountEntries(), doc->CountEntries());
    }
}

// A compilation file holds folders down to 1023 levels: a deeper tree dropped into the window
// was added whole, and the compilation could then not be saved. The folders below are left out
// with a record naming the first of them; what was added saves and loads.
TEST_F(IsoAddTest, FoldersDeeperThanACompilationHoldsAreLeftOut) {
    // One folder at a time: the library's create_directories gives up on such a path. "top"
    // itself is at level 1, so its folders reach level 1024.
    fs::path deepest = m_dir / "top";
    fs::create_directory(deepest);
    for (int level = 1; level <= 1023; ++level)
        fs::create_directory(deepest /= "d");
    kelotest::WriteFileText(deepest / "x.txt", "x");
    ASSERT_EQ(AddSourcePaths(m_doc, {(m_dir / "top").string()}, "\\", -1, nullptr), 1);
    std::vector<std::string> records;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        if (auto* record = dynamic_cast<CIsoDocError*>(e))
            records.push_back(std::to_string(record->GetError()) + " " + record->GetDetail());
    EXPECT_EQ(records, (std::vector<std::string>{std::to_string(CIsoDocError::kFolderTooDeep) +
                                                 " " + deepest.string()}));
    EXPECT_EQ(m_doc.CountFolders(), 1023);
    CIsoDoc loaded;
    EXPECT_EQ(isotest::Load(loaded, isotest::Save(m_doc)), "");
    EXPECT_EQ(loaded.CountFolders(), 1023);
}

// Entries that are no file or folder (a pipe, a link to nothing) and a link back to a folder
// above are left out by both roads of adding, each with a warning naming it: they were left out
// without a word, so a user could not tell why the disc lacked them.
TEST_F(IsoAddTest, EntriesThatAreNoFilesAndLinkLoopsAreLeftOutNamed) {
    const fs::path src = m_dir / "src";
    Write(src / "a.txt", "kept");
    Write(src / "d" / "b.txt", "kept too");
    kelotest::MakeFifo(src / "pipe");
    fs::create_symlink(src / "nowhere", src / "dangling");
    fs::create_directory_symlink("..", src / "d" / "up");
    const std::vector<std::string> expected = {
        std::to_string(CIsoDocError::kLinkLoop) + " " + (src / "d" / "up").string(),
        std::to_string(CIsoDocError::kNotAFile) + " " + (src / "dangling").string(),
        std::to_string(CIsoDocError::kNotAFile) + " " + (src / "pipe").string()};
    auto recorded = [] {
        std::vector<std::string> records;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (auto* record = dynamic_cast<CIsoDocError*>(e)) {
                EXPECT_EQ(record->Fatal(), 0) << record->GetDetail();
                records.push_back(std::to_string(record->GetError()) + " " + record->GetDetail());
            }
        std::sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(' ')) < b.substr(b.find(' '));
        });
        CKeloError::ClearErrors();
        return records;
    };

    CIsoDoc scanned;
    ASSERT_EQ(scanned.AddFolderContentsOf(src.c_str()), 1);
    EXPECT_EQ(recorded(), expected);
    EXPECT_EQ(scanned.CountEntries(), 3);
    ASSERT_EQ(AddSourcePaths(m_doc, {src.string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(recorded(), expected);
    EXPECT_EQ(m_doc.CountEntries(), 4); // src itself, a.txt, d and d/b.txt
}

TEST_F(IsoAddTest, TheFilterKeepsFoldersAndTheFilesItNames) {
    const fs::path src = m_dir / "src";
    Write(src / "keep.txt", "k");
    Write(src / "drop.doc", "dd");
    Write(src / "Inner" / "also.txt", "aa");
    Write(src / "Inner" / "img.png", "ppp");
    Write(src / "Inner" / "Only Docs" / "x.doc", "x");
    struct Case {
        const char* text;
        int include;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"*.txt",
         1,
         {"\\src/", "\\src\\Inner/", "\\src\\Inner\\Only Docs/", "\\src\\Inner\\also.txt 2",
          "\\src\\keep.txt 1"}},
        {"*.txt",
         0,
         {"\\src/", "\\src\\Inner/", "\\src\\Inner\\Only Docs/", "\\src\\Inner\\Only Docs\\x.doc 1",
          "\\src\\Inner\\img.png 3", "\\src\\drop.doc 2"}},
        // The blank after the semicolon is part of the second pattern, which matches nothing.
        {"*.doc; *.png",
         1,
         {"\\src/", "\\src\\Inner/", "\\src\\Inner\\Only Docs/", "\\src\\Inner\\Only Docs\\x.doc 1",
          "\\src\\drop.doc 2"}},
    };
    for (const Case& c : cases) {
        CIsoDoc doc;
        CFileFilter filter;
        filter.SetPatternText(c.text);
        filter.m_bInclude = c.include;
        ASSERT_EQ(AddSourcePaths(doc, {src.string()}, "\\", -1, &filter), 1);
        EXPECT_EQ(Describe(doc), c.after) << c.text << " include " << c.include;
    }
    CFileFilter split;
    split.SetPatternText("*.doc; a*.txt;;b;");
    ASSERT_EQ(split.m_patterns.GetSize(), 4);
    EXPECT_EQ(split.m_patterns[1].Str(), " a*.txt");
    EXPECT_EQ(split.m_patterns[2].Str(), "");
    EXPECT_EQ(split.m_patterns[3].Str(), "b");
}

TEST_F(IsoAddTest, ARightButtonDropAsksForAFilterFirst) {
    Write(m_dir / "a.txt", "a");
    Write(m_dir / "b.bin", "bb");
    const std::vector<std::string> dropped = {(m_dir / "a.txt").string(),
                                              (m_dir / "b.bin").string(), "\\\\?\\rbuttonup"};
    int asked = 0;
    SetFilterQuestion([&](CFileFilter&) { return ++asked, false; });
    EXPECT_EQ(AddDroppedFiles(m_doc, dropped, "\\", -1), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Describe(m_doc).empty());

    SetFilterQuestion([&](CFileFilter& filter) {
        filter.SetPatternText("*.txt");
        return true;
    });
    EXPECT_EQ(AddDroppedFiles(m_doc, dropped, "\\", -1), 1);
    EXPECT_EQ(Describe(m_doc), (std::vector<std::string>{"\\a.txt 1"}));
    // Without the marker nothing is filtered and no question comes.
    SetFilterQuestion(nullptr);
    EXPECT_EQ(AddDroppedFiles(m_doc, {(m_dir / "b.bin").string()}, "\\", -1), 1);
    EXPECT_EQ(Describe(m_doc), (std::vector<std::string>{"\\a.txt 1", "\\b.bin 2"}));
}

TEST_F(IsoAddTest, PathsInsideTheCompilation) {
    Write(m_dir / "Top" / "Mid" / "f.txt", "f");
    ASSERT_EQ(AddSourcePaths(m_doc, {(m_dir / "Top").string()}, "\\", -1, nullptr), 1);
    EXPECT_EQ(GetFolderList(m_doc, "\\top\\MID"),
              m_doc.GetRootList()->GetEntry(0)->GetChildren()->GetEntry(0)->GetChildren());
    // A component that names no folder is passed over.
    EXPECT_EQ(GetFolderList(m_doc, "\\nothing\\Top"),
              m_doc.GetRootList()->GetEntry(0)->GetChildren());
    EXPECT_EQ(GetExistingPath(m_doc, "\\Top\\Mid\\f.txt").Str(), "\\Top\\Mid");
    EXPECT_EQ(GetExistingPath(m_doc, "\\top").Str(), "\\");
    // Added into a folder of the compilation by its path.
    Write(m_dir / "g.txt", "gg");
    ASSERT_EQ(AddSourcePaths(m_doc, {(m_dir / "g.txt").string()}, "\\Top\\Mid", -1, nullptr), 1);
    EXPECT_EQ(Describe(m_doc),
              (std::vector<std::string>{"\\Top/", "\\Top\\Mid/", "\\Top\\Mid\\f.txt 1",
                                        "\\Top\\Mid\\g.txt 2"}));
}

class IsoDropTest : public IsoAddTest {
protected:
    void SetUp() override {
        IsoAddTest::SetUp();
        Write(m_dir / "T" / "A" / "B" / "f.txt", "f");
        Write(m_dir / "T" / "A" / "g.txt", "gg");
        Write(m_dir / "T" / "B" / "h.txt", "hhh");
        ASSERT_EQ(AddSourcePaths(m_doc, {(m_dir / "T").string()}, "\\", -1, nullptr), 1);
        m_doc.ClearUndo(); // the drags below are the actions under test
        m_t = m_doc.GetRootList()->GetEntry(0);
        m_a = Child(m_t, "A");
        m_ab = Child(m_a, "B");
        m_tb = Child(m_t, "B");
    }
    static CIsoListEntry* Child(CIsoListEntry* folder, const char* name) {
        CIsoList* list = folder->GetChildren();
        const int at = list->IndexOfName(name);
        return at < 0 ? nullptr : list->GetEntry(at);
    }
    CIsoListEntry* m_t = nullptr;
    CIsoListEntry* m_a = nullptr;
    CIsoListEntry* m_ab = nullptr;
    CIsoListEntry* m_tb = nullptr;
};

TEST_F(IsoDropTest, IllegalDropsShowTheirMessageAndChangeNothing) {
    const std::vector<std::string> before = Describe(m_doc);
    struct Case {
        const char* what;
        CIsoListEntry* dragged;
        CIsoList* target;
        const char* message;
    };
    const Case cases[] = {
        {"the root", m_doc.GetRoot(), m_t->GetChildren(), "Can't move the root directory!"},
        {"a folder onto its own subfolder", m_a, m_ab->GetChildren(),
         "A directory can't be moved on one of  its subdirectories!"},
        {"a folder into a folder above that holds its name", m_ab, m_t->GetChildren(),
         "Folder can't be moved because of name conflict.\nPlease rename or remove destination "
         "folder and try again."},
    };
    for (const Case& c : cases) {
        AfxClearMessageBoxLog();
        CIsoDropRecord drop{{c.dragged}, &m_doc, 1};
        EXPECT_EQ(DropEntries(m_doc, drop, c.target), 0) << c.what;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.what;
        ASSERT_FALSE(AfxGetMessageBoxLog().empty());
        EXPECT_EQ(AfxGetMessageBoxLog()[0].type & MB_ICONSTOP, MB_ICONSTOP) << c.what;
        EXPECT_EQ(Describe(m_doc), before) << c.what;
    }
    // An entry of the previous session only cannot go to a compilation without multisession.
    CIsoDoc other;
    Child(m_tb, "h.txt")->SetStatus(kStatusMissing);
    AfxClearMessageBoxLog();
    CIsoDropRecord drop{{m_tb}, &m_doc, 1};
    EXPECT_EQ(DropEntries(other, drop, other.GetRootList()), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sorry. This drag&drop operation is illegal!"});
    EXPECT_EQ(Describe(m_doc), before);
}

TEST_F(IsoDropTest, AMovedEntryIsInExactlyOneListWhateverTheAnswer) {
    CIsoDoc other;
    Write(m_dir / "O" / "B" / "z.txt", "zzzz");
    ASSERT_EQ(AddSourcePaths(other, {(m_dir / "O" / "B").string()}, "\\", -1, nullptr), 1);
    // Another document: the copy takes the source folder into that document's tree.
    auto count = [](CIsoDoc& doc, CIsoListEntry* e) {
        return doc.GetRootList()->FindParentList(e) ? 1 : 0;
    };
    struct Case {
        int answer;
        int moved;
        std::vector<std::string> target;
    };
    const Case cases[] = {
        {kAnswerCancel, 0, {"\\B/", "\\B\\z.txt 4"}},
        {kAnswerAsk, 0, {"\\B/", "\\B\\z.txt 4"}},
        {kAnswerReplace, 1, {"\\B/", "\\B\\h.txt 3"}},
    };
    for (const Case& c : cases) {
        CIsoList::SetReplaceQuestion([&](CIsoListEntry*, CIsoListEntry*) { return c.answer; });
        CIsoDropRecord drop{{m_tb}, &m_doc, 1};
        EXPECT_EQ(DropEntries(other, drop, other.GetRootList()), c.moved) << c.answer;
        EXPECT_EQ(Describe(other), c.target) << c.answer;
        // Exactly one list holds the dragged folder or its copy.
        EXPECT_EQ(count(m_doc, m_tb) + (c.moved ? 1 : 0), 1) << c.answer;
    }
    const CIsoListEntry* copy = other.GetRootList()->GetEntry(0);
    EXPECT_EQ(copy->GetChildren()->GetEntry(0)->GetSourcePath().Str(),
              (m_dir / "T" / "B" / "h.txt").string());
    // Undo in the source brings the moved folder back.
    m_doc.Undo();
    EXPECT_EQ(count(m_doc, m_tb), 1);
}

TEST_F(IsoDropTest, MovingInsideOneCompilationAndUndo) {
    const std::vector<std::string> before = Describe(m_doc);
    CIsoDropRecord drop{{m_ab}, &m_doc, 1};
    ASSERT_EQ(DropEntries(m_doc, drop, m_tb->GetChildren()), 1);
    EXPECT_EQ(Describe(m_doc),
              (std::vector<std::string>{"\\T/", "\\T\\A/", "\\T\\A\\g.txt 2", "\\T\\B/",
                                        "\\T\\B\\B/", "\\T\\B\\B\\f.txt 1", "\\T\\B\\h.txt 3"}));
    m_doc.Undo();
    EXPECT_EQ(Describe(m_doc), before);
    // Dropped into the list it lies in: nothing happens.
    CIsoDropRecord same{{m_ab}, &m_doc, 1};
    EXPECT_EQ(DropEntries(m_doc, same, m_a->GetChildren()), 0);
    EXPECT_EQ(Describe(m_doc), before);
}

} // namespace
