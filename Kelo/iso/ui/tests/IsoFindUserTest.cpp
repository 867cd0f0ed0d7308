// Find and the information window in the ISO window as a person uses them: a saved compilation
// of a small tree opened with File > Open, Edit > Find... asked by name, size and state with
// the hit selected in the window, and Edit > Properties... on selected rows. Pictures go to the
// test artefacts.
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/tests/IsoTestSupport.h"
#include "Kelo/iso/ui/IsoDialogsResource.h"
#include "Kelo/iso/views/IsoFileView.h"
#include "Kelo/iso/views/IsoFrame.h"
#include "Kelo/iso/views/IsoTreeView.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/afx/wnd/CComboBox.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class IsoFindUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxSetFileDialogHook([this](CFileDialog* dialog) {
            if (m_nextFile.empty())
                return IDCANCEL;
            dialog->m_paths = {CString(m_nextFile.c_str())};
            m_nextFile.clear();
            return IDOK;
        });
        isotest::MakeFixtureTree(m_dir.Path() / "tree");
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_TRUE(WaitActive(theApp.GetMainFrame()));
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }
    CIsoFrame* ActiveIsoFrame() {
        return dynamic_cast<CIsoFrame*>(theApp.GetMainFrame()->MDIGetActive());
    }
    // Saves a compilation of the fixture tree and opens it with File > Open.
    CIsoFrame* OpenFixture() {
        const auto file = m_dir.Path() / "tree.kdi";
        {
            CIsoDoc doc;
            doc.m_bAutoDelete = FALSE;
            if (!doc.OnNewDocument() ||
                doc.AddFolderContentsOf((m_dir.Path() / "tree").c_str()) <= 0)
                return nullptr;
            const std::vector<BYTE> bytes = isotest::Save(doc);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        m_nextFile = file.string();
        m_user.Press('F', wxMOD_ALT);
        Settle(20);
        m_user.Press('O');
        if (!WaitUntil([&] { return ActiveIsoFrame() != nullptr; }))
            return nullptr;
        CIsoFrame* frame = ActiveIsoFrame();
        WaitUntil([&] { return Tree(frame) && Tree(frame)->IsWindowVisible(); });
        Settle(20);
        return frame;
    }
    static CIsoTreeView* Tree(CIsoFrame* f) {
        return dynamic_cast<CIsoTreeView*>(f->GetSplitter().GetPane(0, 0));
    }
    static CIsoFileView* Files(CIsoFrame* f) {
        return dynamic_cast<CIsoFileView*>(f->GetSplitter().GetPane(0, 1));
    }
    // The names of the file list's selected rows.
    static std::vector<std::string> Selected(CIsoFileView* files) {
        std::vector<std::string> names;
        CIsoList* list = files->GetCurrentList();
        for (int i = 0; list && i < list->GetSize(); ++i)
            if (list->GetEntry(i)->GetCopyMark())
                names.push_back(list->GetEntry(i)->GetLongName().Str());
        return names;
    }
    // Chooses an entry of a drop-down list the way the keyboard does: focus, then the arrows.
    void Choose(CWnd* dlg, int id, int index) {
        auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
        combo->SetFocus();
        Settle();
        while (combo->GetCurSel() < index) {
            const int before = combo->GetCurSel();
            m_user.Press(WXK_DOWN);
            Settle();
            combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
            if (combo->GetCurSel() == before)
                break;
        }
        while (combo->GetCurSel() > index) {
            const int before = combo->GetCurSel();
            m_user.Press(WXK_UP);
            Settle();
            combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
            if (combo->GetCurSel() == before)
                break;
        }
    }
    // Types into an edit of the dialog, replacing what it held.
    void TypeInto(CWnd* dlg, int id, const std::string& text) {
        m_user.Click(dlg->GetDlgItem(id));
        Settle();
        m_user.Press(WXK_END);
        for (int i = 0; i < 12; ++i)
            m_user.Press(WXK_BACK);
        m_user.Type(text);
        Settle();
    }

    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    AppSession m_session;
    User m_user;
    std::string m_nextFile;
};

TEST_F(IsoFindUserTest, FindFindsByNameSizeAndStateSelectsTheHitAndStartsAgainAfterTheLast) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr) << "File > Open made no ISO window";
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    struct Press {
        std::string folder; // where the hit is shown; empty: no hit (message 4006)
        std::string name;
    };
    struct Case {
        int criterion, relation;
        const char* text; // for Name; the KB value for Size
        bool matchCase;
        std::vector<Press> presses;
    };
    const Case cases[] = {
        // Name equals, case ignored: the one hit, then none, then the hit again from the top.
        {0, 1, "NOTES.TXT", false, {{"\\Docs", "Notes.txt"}, {"", ""}, {"\\Docs", "Notes.txt"}}},
        // Wildcards are plain characters.
        {0, 0, "*.txt", false, {{"", ""}}},
        // Size at most 0 KB: the empty folder and the empty file.
        {1, 0, "0", false, {{"\\", "Empty Folder"}, {"\\", "empty.dat"}, {"", ""}}},
        // Not on the disc yet: everything, the first entry of the top folder first.
        {2, 1, "", false, {{"\\", "Docs"}}},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AfxClearMessageBoxLog();
        std::vector<std::string> shownFolders, shownNames;
        std::vector<size_t> boxes;
        ModalScript script;
        script.Then([&](CWnd* dlg) {
            CString caption;
            dlg->GetWindowText(caption);
            EXPECT_EQ(std::string(caption.Str()), "Find");
            Choose(dlg, IDC_FIND_CRITERION, c.criterion);
            Choose(dlg, IDC_FIND_RELATION, c.relation);
            if (c.criterion == 0)
                TypeInto(dlg, IDC_FIND_TEXT, c.text);
            else if (c.criterion == 1)
                TypeInto(dlg, IDC_FIND_SIZE, c.text);
            EXPECT_EQ(dlg->GetDlgItem(IDC_FIND_TEXT)->IsWindowVisible(), c.criterion == 0);
            EXPECT_EQ(dlg->GetDlgItem(IDC_FIND_SIZE)->IsWindowVisible(), c.criterion == 1);
            for (size_t i = 0; i < c.presses.size(); ++i) {
                EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
                Settle(10);
                boxes.push_back(AfxGetMessageBoxLog().size());
                shownFolders.push_back(files->GetCurrentPath().Str());
                const std::vector<std::string> selected = Selected(files);
                shownNames.push_back(selected.size() == 1 ? selected[0] : "");
                if (i == 0)
                    SaveScreen("iso-find-" + std::to_string(shot++) + ".png");
            }
            CString button;
            dlg->GetDlgItemText(IDOK, button);
            EXPECT_EQ(std::string(button.Str()),
                      c.presses.back().folder.empty() ? "&Find" : "Find &Next");
            EXPECT_TRUE(m_user.ClickItem(dlg, IDCANCEL));
        });
        m_user.Press('E', wxMOD_ALT);
        Settle(20);
        m_user.Press('F');
        ASSERT_TRUE(script.WaitDone());
        size_t expectedBoxes = 0;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.presses[i].folder.empty()) {
                ++expectedBoxes;
                EXPECT_EQ(boxes[i], expectedBoxes);
                EXPECT_EQ(AfxGetMessageBoxLog().back().text.Str(),
                          std::string("Cannot find matching file or folder."));
                continue;
            }
            EXPECT_EQ(boxes[i], expectedBoxes);
            EXPECT_EQ(shownFolders[i], c.presses[i].folder);
            EXPECT_EQ(shownNames[i], c.presses[i].name);
            EXPECT_EQ(std::string(tree->GetCurrentPath().Str()), shownFolders[i]);
        }
    }
}

TEST_F(IsoFindUserTest, PropertiesOfSelectedRowsShowTheirCountsAndSizes) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoFileView* files = Files(frame);
    CIsoList* root = files->GetCurrentList();
    ASSERT_NE(root, nullptr);
    // The folder Docs, chosen with a click on its row.
    const int docs = root->IndexOfName("Docs");
    CPoint at(30, files->RowToYPos(docs) + files->GetRowHeight() / 2);
    files->ClientToScreen(&at);
    m_user.ClickAt(wxPoint(at.x, at.y));
    Settle(10);
    ASSERT_EQ(Selected(files), std::vector<std::string>{"Docs"});
    std::string contents, size, caption;
    ModalScript script;
    script.Then([&](CWnd* dlg) {
        CString text;
        dlg->GetWindowText(text);
        caption = text.Str();
        dlg->GetDlgItemText(IDC_INFO_CONTENTS, text);
        contents = text.Str();
        dlg->GetDlgItemText(IDC_INFO_SIZE, text);
        size = text.Str();
        SaveScreenshot(dlg, "iso-properties-folder.png");
        EXPECT_TRUE(m_user.ClickItem(dlg, IDCANCEL));
    });
    m_user.Press('E', wxMOD_ALT);
    Settle(20);
    m_user.Press('O');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(caption, "Folder Info");
    // Docs holds Notes.txt (6), notes.TXT1 (11), Deep and Deeper with leaf.bin (70000).
    EXPECT_EQ(contents, "3 Files and 2 Folders");
    EXPECT_EQ(size, std::string(FormatSizeKB((2048 + 2048 + 71680) / 1024, 70017).Str()));
}

} // namespace
