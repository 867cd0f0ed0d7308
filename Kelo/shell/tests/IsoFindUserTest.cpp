// Find and the information window in the ISO window as a person uses them: a saved compilation
// of a small tree opened with File > Open, Edit > Find... asked by name, size and state with
// the hit selected in the window, and Edit > Properties... on selected rows. Pictures go to the
// test artefacts.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/ui/IsoDialogsResource.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "platform/afx/wnd/CComboBox.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <functional>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class IsoFindUserTest : public IsoWindowUserFixture {
protected:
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
        ASSERT_TRUE(WaitFocus(combo)) << "the list " << id << " did not take the focus";
        while (combo->GetCurSel() != index) {
            const int before = combo->GetCurSel();
            m_user.Press(before < index ? WXK_DOWN : WXK_UP);
            if (!WaitFor("the choice of list " + std::to_string(id) + " to move from " +
                             std::to_string(before),
                         [&] {
                             combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
                             return combo->GetCurSel() != before;
                         }))
                break;
        }
    }
    // Types into an edit of the dialog, replacing what it held.
    void TypeInto(CWnd* dlg, int id, const std::string& text) {
        CWnd* field = dlg->GetDlgItem(id);
        m_user.Click(field);
        ASSERT_TRUE(WaitFocus(field)) << "the field " << id << " did not take the focus";
        m_user.Press(WXK_END);
        for (int i = 0; i < 12; ++i)
            m_user.Press(WXK_BACK);
        ASSERT_TRUE(WaitText(field, "")) << TextOf(field);
        m_user.TypeInto(field, text);
    }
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
                // Each press waits for the search's answer (a selection, or the message box that
                // the test's hook answers at once): a loaded machine may take the click in late.
                const Press& want = c.presses[i];
                const size_t boxesBefore = AfxGetMessageBoxLog().size();
                EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
                WaitUntil([&] {
                    if (want.folder.empty())
                        return AfxGetMessageBoxLog().size() > boxesBefore;
                    return files->GetCurrentPath().Str() == want.folder &&
                           Selected(files) == std::vector<std::string>{want.name};
                });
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
        m_user.ChooseMenuItem('E', 'F');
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
    ASSERT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<std::string>{"Docs"}; }));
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
    m_user.ChooseMenuItem('E', 'O');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(caption, "Folder Info");
    // Docs holds Notes.txt (6), notes.TXT1 (11), Deep and Deeper with leaf.bin (70000).
    EXPECT_EQ(contents, "3 Files and 2 Folders");
    EXPECT_EQ(size, std::string(FormatSizeKB((2048 + 2048 + 71680) / 1024, 70017).Str()));
}

// Edit > Properties... as each pane offers it: a folder chosen in the tree, one file of the list,
// and a file with a folder added by Ctrl+click; each selection gets its own form. The hide mark
// ticked in the file's form and confirmed with OK reaches the entry.
TEST_F(IsoFindUserTest, PropertiesOfEachKindOfSelectionShowTheirOwnForms) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    CIsoList* root = files->GetCurrentList();
    ASSERT_NE(root, nullptr);
    const int readme = root->IndexOfName("readme.txt");
    const int docs = root->IndexOfName("Docs");
    ASSERT_GE(readme, 0);
    ASSERT_GE(docs, 0);
    int docsInTree = -1;
    for (int row = 0; row < tree->Rows().GetCount(); ++row)
        if (tree->Rows().GetRowPath(row) == "\\Docs")
            docsInTree = row;
    ASSERT_GE(docsInTree, 0);

    struct Case {
        const char* how;
        std::function<void()> choose;
        const char* caption;
        const char* name;     // the name line; for several entries their counts
        const char* contents; // empty: not asked
        bool tickHide;
        const char* picture;
    };
    const Case cases[] = {
        {"a folder of the tree", [&] { ClickAt(TreeName(tree, docsInTree)); }, "Folder Info",
         "Docs", "3 Files and 2 Folders", false, "iso-properties-tree-folder.png"},
        {"a file of the list", [&] { ClickAt(FileName(files, readme)); }, "File - Info",
         "readme.txt", "", true, "iso-properties-file.png"},
        {"a file and a folder of the list",
         [&] {
             ClickAt(FileName(files, readme));
             m_user.MoveTo(FileName(files, docs));
             m_sim.KeyDown(WXK_CONTROL);
             m_sim.MouseClick();
             m_sim.KeyUp(WXK_CONTROL);
             Deliver();
         },
         "File/Folder Info", "4 Files and 3 Folders", "4 Files and 3 Folders", false,
         "iso-properties-file-and-folder.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The tree's folder leaves the list showing that folder: back to the top.
        if (files->GetCurrentPath() != "\\") {
            ClickAt(TreeName(tree, 0));
            ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\"; }));
        }
        c.choose();
        std::string caption, name, contents;
        ModalScript script;
        script.Then([&](CWnd* dlg) {
            caption = TextOf(dlg);
            CString text;
            dlg->GetDlgItemText(IDC_INFO_NAME, text);
            name = text.Str();
            dlg->GetDlgItemText(IDC_INFO_CONTENTS, text);
            contents = text.Str();
            SaveScreenshot(dlg, c.picture);
            if (c.tickHide) {
                EXPECT_TRUE(m_user.ClickItem(dlg, IDC_INFO_HIDE));
                EXPECT_TRUE(WaitUntil([&] { return dlg->IsDlgButtonChecked(IDC_INFO_HIDE) != 0; }));
                EXPECT_TRUE(m_user.ClickItem(dlg, IDOK));
            } else {
                EXPECT_TRUE(m_user.ClickItem(dlg, IDCANCEL));
            }
        });
        m_user.ChooseMenuItem('E', 'O');
        ASSERT_TRUE(script.WaitDone());
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(name, c.name);
        if (*c.contents) {
            EXPECT_EQ(contents, c.contents);
        }
    }
    EXPECT_TRUE(root->GetEntry(root->IndexOfName("readme.txt"))->GetAttributes() &
                FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(root->GetEntry(root->IndexOfName("Docs"))->GetAttributes() &
                 FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(frame->GetIsoDoc()->IsModified());
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

} // namespace
