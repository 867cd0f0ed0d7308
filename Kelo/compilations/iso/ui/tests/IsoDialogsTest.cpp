// The information window of entries, the path test before writing, "Replace Files" and
// "ISO-Conversion", reached through the operations that open them and answered with real
// clicks and keys. Screenshots go to the artefacts.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/tests/IsoSettingsEdit.h"
#include "Kelo/compilations/iso/ui/DlgEntryInfo.h"
#include "Kelo/compilations/iso/ui/IsoDialogsResource.h"
#include "Kelo/compilations/iso/ui/IsoDocDialogs.h"
#include "Kelo/compilations/iso/ui/IsoEntryProperties.h"
#include "Kelo/compilations/iso/ui/IsoOptionDialogs.h"
#include "Kelo/compilations/iso/ui/IsoQuestions.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CButton.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CListBox.h"
#include "platform/afx/wnd/CTreeCtrl.h"
#include "platform/win32/FileApi.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelotest::gui;

namespace {

std::string ControlText(CWnd* dialog, int id) {
    CString text;
    dialog->GetDlgItemText(id, text);
    return text.Str();
}

int Check(CWnd* dialog, int id) {
    return static_cast<CButton*>(dialog->GetDlgItem(id))->GetCheck();
}

// A small tree: two files at the top, a folder with two files and a sub-folder holding a file of
// 70000 bytes, and an empty folder.
class IsoDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        const fs::path root = m_dir / "tree";
        fs::create_directories(root / "Docs" / "Deep");
        fs::create_directories(root / "Empty");
        kelotest::WriteFileText(root / "readme.txt", std::string(15, 'r'));
        kelotest::WriteFileText(root / "zero.dat", "");
        kelotest::WriteFileText(root / "Docs" / "a.txt", std::string(6, 'a'));
        kelotest::WriteFileText(root / "Docs" / "b.txt", std::string(2049, 'b'));
        kelotest::WriteFileText(root / "Docs" / "Deep" / "leaf.bin", std::string(70000, 'l'));
        m_doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(m_doc.OnNewDocument());
        ASSERT_GT(m_doc.AddFolderContentsOf(root.c_str()), 0);
    }
    void TearDown() override {
        RemoveIsoQuestions();
        AfxSetMessageBoxHook(nullptr);
        CKeloError::ClearErrors();
        AfxPumpPending();
    }
    CIsoListEntry* Top(const char* name) {
        CIsoList* root = m_doc.GetRootList();
        const int at = root->IndexOfName(name);
        return at < 0 ? nullptr : root->GetEntry(at);
    }
    std::vector<CIsoListEntry*> Entries(std::initializer_list<const char*> names) {
        std::vector<CIsoListEntry*> out;
        for (const char* name : names)
            out.push_back(Top(name));
        return out;
    }

    kelotest::TempDir m_dir;
    CIsoDoc m_doc;
    User m_user;
};

TEST_F(IsoDialogsTest, TheInformationOfASelectionSumsItsEntriesAndFindsTheCommonMarks) {
    Top("readme.txt")->SetAttributes(Top("readme.txt")->GetAttributes() | FILE_ATTRIBUTE_HIDDEN);
    Top("Docs")->SetFlags(TRUE, kEntryMonitor);
    Top("Empty")->SetFlags(TRUE, kEntryMonitor);
    Top("zero.dat")->SetState(2);
    struct Case {
        std::vector<const char*> names;
        int kind, files, folders;
        std::uint64_t bytes, blockBytes;
        int hide, monitor, priority;
    };
    const Case cases[] = {
        {{"readme.txt"}, 0, 1, 0, 15, 2048, 1, 0, 0},
        // One folder shows what it holds, not itself.
        {{"Docs"}, 1, 3, 1, 72055, 2048 + 4096 + 71680, 0, 1, 0},
        {{"Empty"}, 1, 0, 0, 0, 0, 0, 1, 0},
        {{"Docs", "Empty"}, 1, 3, 3, 72055, 77824, 0, 1, 0},
        {{"Docs", "readme.txt"}, 2, 4, 2, 72070, 79872, 2, 2, 0},
        {{"readme.txt", "zero.dat"}, 0, 2, 0, 15, 2048, 2, 0, -2},
    };
    for (const Case& c : cases) {
        std::vector<CIsoListEntry*> entries;
        for (const char* name : c.names)
            entries.push_back(Top(name));
        SCOPED_TRACE(c.names.front());
        const CIsoEntryInfo info = GatherEntryInfo(m_doc, entries);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.files, c.files);
        EXPECT_EQ(info.folders, c.folders);
        EXPECT_EQ(info.bytes, c.bytes);
        EXPECT_EQ(info.blockBytes, c.blockBytes);
        EXPECT_EQ(info.hide, c.hide);
        EXPECT_EQ(info.monitor, c.monitor);
        EXPECT_EQ(info.priority, c.priority);
    }
}

TEST_F(IsoDialogsTest, TheInformationWindowShowsTheTotalsAndItsAnswersCanBeUndone) {
    // A folder and a file: "File/Folder Info"; the hidden marks differ, the monitor marks agree.
    Top("readme.txt")->SetAttributes(Top("readme.txt")->GetAttributes() | FILE_ATTRIBUTE_HIDDEN);
    const std::vector<CIsoListEntry*> entries = Entries({"Docs", "readme.txt"});
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        EXPECT_NE(dynamic_cast<CDlgEntryInfo*>(dlg), nullptr);
        CString caption;
        dlg->GetWindowText(caption);
        EXPECT_EQ(std::string(caption.Str()), "File/Folder Info");
        EXPECT_EQ(ControlText(dlg, IDC_INFO_CONTENTS), "4 Files and 2 Folders");
        EXPECT_EQ(ControlText(dlg, IDC_INFO_NAME), "4 Files and 2 Folders");
        EXPECT_STREQ(CString(ControlText(dlg, IDC_INFO_SIZE).c_str()), FormatSizeKB(78, 72070));
        EXPECT_EQ(Check(dlg, IDC_INFO_HIDE), BST_INDETERMINATE);
        EXPECT_EQ(Check(dlg, IDC_INFO_MONITOR), BST_UNCHECKED);
        auto* priority = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_INFO_PRIORITY));
        ASSERT_NE(priority, nullptr);
        EXPECT_EQ(priority->GetCount(), 3);
        SaveScreenshot(dlg, "iso-entry-info-both.png");
        // The monitor box began with one value for both: it only takes two states.
        std::vector<int> monitorStates;
        for (int i = 0; i < 3; ++i) {
            const int before = Check(dlg, IDC_INFO_MONITOR);
            EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_MONITOR));
            EXPECT_TRUE(WaitUntil([&] { return Check(dlg, IDC_INFO_MONITOR) != before; }));
            monitorStates.push_back(Check(dlg, IDC_INFO_MONITOR));
        }
        EXPECT_EQ(monitorStates, (std::vector<int>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
        // The hide box began mixed: a click gives it a value for all.
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_HIDE));
        EXPECT_TRUE(WaitUntil([&] { return Check(dlg, IDC_INFO_HIDE) != BST_INDETERMINATE; }));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
    });
    EXPECT_EQ(ShowEntryProperties(m_doc, entries, "\\", nullptr), IDOK);
    EXPECT_TRUE(script.WaitDone());
    for (CIsoListEntry* e : entries) {
        EXPECT_EQ(e->TestFlags(kEntryMonitor), 1) << e->GetLongName().Str();
        EXPECT_EQ(e->GetState(), 0) << "the common priority stays";
    }
    const bool docsHidden = Top("Docs")->GetAttributes() & FILE_ATTRIBUTE_HIDDEN;
    EXPECT_EQ(docsHidden, (Top("readme.txt")->GetAttributes() & FILE_ATTRIBUTE_HIDDEN) != 0);
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.Undo();
    EXPECT_EQ(Top("Docs")->TestFlags(kEntryMonitor), 0);
    EXPECT_EQ(Top("readme.txt")->TestFlags(kEntryMonitor), 0);
    EXPECT_TRUE(Top("readme.txt")->GetAttributes() & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(Top("Docs")->GetAttributes() & FILE_ATTRIBUTE_HIDDEN);
    // The folder kept its children through the undo.
    EXPECT_EQ(Top("Docs")->GetChildren()->GetSize(), 3);
}

TEST_F(IsoDialogsTest, OneFileShowsItsOwnFormWithPriorityAndCancelChangesNothing) {
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        CString caption;
        dlg->GetWindowText(caption);
        EXPECT_EQ(std::string(caption.Str()), "File - Info");
        EXPECT_EQ(ControlText(dlg, IDC_INFO_NAME), "readme.txt");
        EXPECT_NE(ControlText(dlg, IDC_INFO_SOURCE).find("readme.txt"), std::string::npos);
        EXPECT_EQ(ControlText(dlg, IDC_INFO_WRITTEN), "Never");
        EXPECT_FALSE(ControlText(dlg, IDC_INFO_CHANGED).empty());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_INFO_MONITOR)->IsWindowVisible());
        SaveScreenshot(dlg, "iso-entry-info-file.png");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_HIDE));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDCANCEL));
    });
    EXPECT_EQ(ShowEntryProperties(m_doc, Entries({"readme.txt"}), "\\", nullptr), IDCANCEL);
    EXPECT_TRUE(script.WaitDone());
    EXPECT_FALSE(Top("readme.txt")->GetAttributes() & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(IsoDialogsTest, TheFolderFormMarksAFolderToBeMonitored) {
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        CString caption;
        dlg->GetWindowText(caption);
        EXPECT_EQ(std::string(caption.Str()), "Folder Info");
        EXPECT_EQ(ControlText(dlg, IDC_INFO_CONTENTS), "3 Files and 1 Folder");
        EXPECT_FALSE(dlg->GetDlgItem(IDC_INFO_PRIORITY) &&
                     dlg->GetDlgItem(IDC_INFO_PRIORITY)->IsWindowVisible());
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_MONITOR));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_SUBFOLDERS));
        SaveScreenshot(dlg, "iso-entry-info-folder.png");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
    });
    EXPECT_EQ(ShowEntryProperties(m_doc, Entries({"Docs"}), "\\", nullptr), IDOK);
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(Top("Docs")->TestFlags(kEntryMonitor), 1);
    EXPECT_EQ(Top("Docs")->TestFlags(kEntrySubFolders), 1);
}

TEST_F(IsoDialogsTest, TooDeepFoldersAreShownBeforeWritingAndTheAnswerDecides) {
    fs::path deep = m_dir / "deep";
    for (int i = 0; i < 10; ++i)
        deep /= "L" + std::to_string(i);
    fs::create_directories(deep);
    kelotest::WriteFileText(deep / "f.txt", "f");
    ASSERT_GT(m_doc.AddFolderContentsOf((m_dir / "deep").c_str()), 0);
    InstallIsoQuestions(nullptr);
    struct Case {
        int button;
        BOOL result;
        int deepAfter;
    };
    for (const Case& c : {Case{IDCANCEL, FALSE, 0}, Case{IDOK, TRUE, 1}}) {
        isotest::Edit(m_doc)->m_bDeepPaths = 0;
        isotest::Edit(m_doc)->m_bJoliet = 0;
        ModalScript script;
        script.Then([&](CWnd* dlg) {
            auto* test = dynamic_cast<CDlgPathDepthTest*>(dlg);
            ASSERT_NE(test, nullptr);
            CTreeCtrl& tree = test->GetTree();
            HTREEITEM top = tree.GetRootItem();
            ASSERT_NE(top, nullptr);
            EXPECT_STREQ(tree.GetItemText(top), "L0");
            EXPECT_NE(ControlText(dlg, IDC_PATHTEST_TEXT).find("pathdepth of more than 8"),
                      std::string::npos);
            if (c.button == IDOK)
                SaveScreenshot(dlg, "iso-path-depth-test.png");
            EXPECT_TRUE(m_user.ClickItem(dlg, c.button));
        });
        EXPECT_EQ(m_doc.CheckPathLimits(), c.result);
        EXPECT_TRUE(script.WaitDone());
        EXPECT_EQ(m_doc.GetSettings().m_bDeepPaths, c.deepAfter);
    }
}

TEST_F(IsoDialogsTest, ReplaceFilesEnablesTheKindsWithTheBoxAndKeepsTheChosenKind) {
    CReplaceFilesOptions options;
    options.type = 1;
    options.replaceFiles = 0;
    options.replaceKind = 2;
    options.addNew = 1;
    std::vector<CReplaceFilesOptions> defaults;
    CDlgReplaceFilesOptions::SetDefaultsSink(
        [&](const CReplaceFilesOptions& o) { defaults.push_back(o); });
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        for (int id = IDC_REPLACE_KIND_ARCHIVE; id <= IDC_REPLACE_KIND_ALWAYS; ++id)
            EXPECT_FALSE(dlg->GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(Check(dlg, IDC_REPLACE_KIND_CONTENT), BST_CHECKED);
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_REPLACE_FILES));
        EXPECT_TRUE(
            WaitUntil([&] { return dlg->GetDlgItem(IDC_REPLACE_KIND_DATE)->IsWindowEnabled(); }));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_REPLACE_KIND_DATE));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_REPLACE_ALWAYS_ASK));
        SaveScreenshot(dlg, "iso-replace-files.png");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
    });
    CDlgReplaceFilesOptions dialog(options);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.WaitDone());
    CDlgReplaceFilesOptions::SetDefaultsSink(nullptr);
    EXPECT_EQ(options.type, 1);
    EXPECT_EQ(options.replaceFiles, 1);
    EXPECT_EQ(options.replaceKind, 1);
    EXPECT_EQ(options.addNew, 1);
    EXPECT_EQ(options.alwaysAsk, 1);
    EXPECT_EQ(options.removeDeleted, 0);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].replaceKind, 1);
}

// The refresh of a continued compilation with "always ask" raises Replace Files: Cancel leaves
// the document's options as they were, OK takes the ones the user changed.
TEST_F(IsoDialogsTest, ReplaceFilesIsAskedBeforeAContinuedCompilationIsRefreshed) {
    InstallIsoDocDialogs();
    CDlgReplaceFilesOptions::SetDefaultsSink([](const CReplaceFilesOptions&) {});
    isotest::Edit(m_doc)->m_bMultiSessionAsk = 1;
    isotest::Edit(m_doc)->m_bMultiSessionReplace = 0;
    for (const bool ok : {false, true}) {
        ModalScript script;
        script.Then([&](CWnd* dlg) {
            EXPECT_EQ(Check(dlg, IDC_REPLACE_ALWAYS_ASK), BST_CHECKED);
            EXPECT_TRUE(m_user.ClickItem(dlg, IDC_REPLACE_FILES));
            EXPECT_TRUE(m_user.ClickItem(dlg, ok ? IDOK : IDCANCEL));
        });
        const int result = m_doc.RefreshAgainstPreviousSession(TRUE);
        EXPECT_TRUE(script.WaitDone());
        if (!ok) {
            EXPECT_EQ(result, 0) << "a cancelled question refreshes nothing";
        }
        EXPECT_EQ(m_doc.GetSettings().m_bMultiSessionReplace, ok ? 1 : 0) << (ok ? "OK" : "Cancel");
    }
    CDlgReplaceFilesOptions::SetDefaultsSink(nullptr);
    CIsoDoc::SetReplaceOptionsQuestion(nullptr);
    CIsoDoc::SetRefreshProgressFactory(nullptr);
}

// Replaces the text of a dialog's edit by typing, as a person does.
void TypeInto(User& user, CWnd* dlg, int id, const std::string& text) {
    CWnd* field = dlg->GetDlgItem(id);
    user.Click(field);
    ASSERT_TRUE(WaitFocus(field)) << "the field " << id << " did not take the focus";
    user.Press(WXK_END);
    for (int i = 0; i < 20; ++i)
        user.Press(WXK_BACK);
    ASSERT_TRUE(WaitText(field, "")) << TextOf(field);
    user.TypeInto(field, text);
}

TEST_F(IsoDialogsTest, IsoConversionRefusesADuplicateInAnyCaseAndKeepsAChangedLineInPlace) {
    CStringArray texts, abbreviations;
    texts.Add("Program");
    abbreviations.Add("Prg");
    texts.Add("Directory");
    abbreviations.Add("Dir");
    int allowDos = 0;
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        auto* list = static_cast<CListBox*>(dlg->GetDlgItem(IDC_CONV_LIST));
        ASSERT_EQ(list->GetCount(), 2);
        CString line;
        list->GetText(0, line);
        EXPECT_STREQ(line, "Directory\tDir"); // sorted
        // A text that differs only in case is the same rule.
        TypeInto(m_user, dlg, IDC_CONV_TEXT, "PROGRAM");
        TypeInto(m_user, dlg, IDC_CONV_ABBREVIATION, "P");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_CONV_INSERT));
        ASSERT_TRUE(WaitUntil([] { return !AfxGetMessageBoxLog().empty(); }));
        ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
        EXPECT_STREQ(AfxGetMessageBoxLog()[0].text, "This rule already exists.");
        EXPECT_EQ(list->GetCount(), 2);
        // A new rule goes into the sorted list.
        TypeInto(m_user, dlg, IDC_CONV_TEXT, "Always");
        TypeInto(m_user, dlg, IDC_CONV_ABBREVIATION, "Alw");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_CONV_INSERT));
        ASSERT_TRUE(WaitUntil([&] { return list->GetCount() == 3; })) << list->GetCount();
        list->GetText(0, line);
        EXPECT_STREQ(line, "Always\tAlw");
        // Choosing the second line fills the edits; a change keeps its place.
        CRect row;
        list->GetItemRect(1, &row);
        CPoint at = row.CenterPoint();
        list->ClientToScreen(&at);
        m_user.ClickAt(wxPoint(at.x, at.y));
        EXPECT_TRUE(WaitUntil([&] { return ControlText(dlg, IDC_CONV_TEXT) == "Directory"; }));
        EXPECT_EQ(ControlText(dlg, IDC_CONV_ABBREVIATION), "Dir");
        TypeInto(m_user, dlg, IDC_CONV_TEXT, "Zebra");
        TypeInto(m_user, dlg, IDC_CONV_ABBREVIATION, "Z");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_CONV_CHANGE));
        EXPECT_TRUE(m_user.ClickItem(dlg, IDC_CONV_ALLOW_DOS));
        SaveScreenshot(dlg, "iso-conversion.png");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
    });
    CDlgIsoConversion dialog(texts, abbreviations, allowDos);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.WaitDone());
    std::vector<std::string> rules;
    for (int i = 0; i < texts.GetSize(); ++i)
        rules.push_back(std::string(texts[i].Str()) + "=" + abbreviations[i].Str());
    EXPECT_EQ(rules, (std::vector<std::string>{"Always=Alw", "Zebra=Z", "Program=Prg"}));
    EXPECT_EQ(allowDos, 1);
}

} // namespace
