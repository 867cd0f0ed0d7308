// The window of an ISO compilation worked as a person works it: a saved compilation of a small
// tree opened with File > Open, folders opened in the tree, rows selected in the file list with
// clicks, Shift, Ctrl, the keyboard and a rubber band, a folder entered by a double click, the
// open folders kept through Save and opening again; two compilations side by side; the file list
// printed into a PDF. Pictures of the window go to the test artefacts.
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "platform/afx/wnd/WndImpl.h"
#include "platform/win32/Clock.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class IsoWindowUserTest : public IsoWindowUserFixture {
protected:
    // A point right of the names (the attribute column), where a press starts a rubber band.
    static wxPoint FileBlank(CIsoFileView* files, int row) {
        return OnScreen(files, files->GetColumnEdges()[3] + 30,
                        files->RowToYPos(row) + files->GetRowHeight() / 2);
    }
    void ClickWith(const wxPoint& at, int key) {
        m_user.MoveTo(at);
        if (key)
            m_sim.KeyDown(key);
        m_sim.MouseClick();
        if (key)
            m_sim.KeyUp(key);
        Deliver();
    }
    static std::vector<int> Selected(CIsoFileView* files) {
        std::vector<int> rows;
        for (int i = 0; i <= files->GetLastRow(); ++i)
            if (files->IsRowSelected(i))
                rows.push_back(i);
        return rows;
    }
};

TEST_F(IsoWindowUserTest, FoldersOpenRowsSelectAndTheOpenFoldersAreSaved) {
    const auto file = m_dir.Path() / "tree.kdi";
    SaveCompilation(m_dir.Path() / "tree", file);
    CIsoFrame* frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr) << "File > Open made no ISO window";
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(tree->Rows().GetCount(), 3); // the root, Docs and Empty Folder
    EXPECT_EQ(files->GetCurrentPath(), "\\");
    ASSERT_EQ(files->GetLastRow(), 8); // nine entries in the root
    EXPECT_EQ(files->CellText(0, 1), "Docs");
    EXPECT_EQ(files->CellText(0, 4), "D");
    SaveScreenshot(Frame(), "iso-window-opened.png");

    // The expander box of Docs opens it; a click on Deep makes it the current folder, and the
    // numeric-pad plus opens it too.
    ClickWith(TreeExpander(tree, 1), 0);
    ASSERT_TRUE(WaitUntil([&] { return tree->Rows().GetCount() == 4; }));
    EXPECT_EQ(tree->Rows().GetRowPath(2), "\\Docs\\Deep");
    ClickWith(TreeName(tree, 2), 0);
    EXPECT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\Docs\\Deep"; }))
        << files->GetCurrentPath().Str();
    EXPECT_EQ(tree->GetCurrentPath(), "\\Docs\\Deep");
    m_user.Press(WXK_NUMPAD_ADD);
    EXPECT_TRUE(WaitUntil([&] { return tree->Rows().GetCount() == 5; }));
    SaveScreenshot(Frame(), "iso-window-tree-open.png");

    // Back to the root: its files in the right pane.
    ClickWith(TreeName(tree, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\"; }));
    ASSERT_EQ(files->GetLastRow(), 8);

    // Click, Shift+click, Ctrl+click. Each waits for its selection: the window manager may hold
    // the pointer's events back a moment after a press on a window, while it decides whether the
    // press is for it.
    ClickWith(FileName(files, 2), 0);
    EXPECT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<int>{2}; }))
        << testing::PrintToString(Selected(files));
    ClickWith(FileName(files, 5), WXK_SHIFT);
    EXPECT_TRUE(WaitUntil([&] {
        return Selected(files) == std::vector<int>{2, 3, 4, 5};
    })) << testing::PrintToString(Selected(files));
    ClickWith(FileName(files, 3), WXK_CONTROL);
    EXPECT_TRUE(WaitUntil([&] {
        return Selected(files) == std::vector<int>{2, 4, 5};
    })) << testing::PrintToString(Selected(files));
    EXPECT_EQ(files->GetActiveRow(), 3);
    SaveScreenshot(Frame(), "iso-window-selection.png");

    // The keyboard: Down selects the next row alone, Shift+Down adds, End takes the last.
    EXPECT_EQ(CWnd::GetFocus(), files);
    m_user.Press(WXK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<int>{4}; }))
        << testing::PrintToString(Selected(files)) << " active " << files->GetActiveRow();
    m_user.Press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_TRUE(WaitUntil([&] {
        return Selected(files) == std::vector<int>{4, 5};
    })) << testing::PrintToString(Selected(files))
        << " active " << files->GetActiveRow();
    m_user.Press(WXK_END);
    EXPECT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<int>{8}; }));
    m_user.Press(WXK_HOME);
    EXPECT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<int>{0}; }));

    // A rubber band from row 3 to row 6, started right of the names. The click before it goes to
    // a row that is not selected: a second click on the selected row 0 would arm its rename,
    // which a slow machine then started in the middle of the band.
    ClickWith(FileName(files, 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return Selected(files) == std::vector<int>{1}; }));
    m_user.MoveTo(FileBlank(files, 3));
    m_sim.MouseDown();
    Deliver();
    m_user.MoveTo(FileBlank(files, 5));
    Deliver();
    m_user.MoveTo(FileBlank(files, 6));
    Deliver();
    // A last step inside row 6, should the move onto it have been merged with the one before.
    m_user.MoveTo(FileBlank(files, 6) + wxPoint(4, 2));
    // The band selects as it goes: the move has arrived once row 6 is in it.
    EXPECT_TRUE(WaitUntil([&] {
        return Selected(files) == std::vector<int>{3, 4, 5, 6};
    })) << "the band "
        << (files->IsTrackingBand() ? "still tracking" : "ended") << ", the view "
        << (CWnd::GetCapture() == files ? "holding" : "not holding") << " the mouse";
    SaveScreenshot(Frame(), "iso-window-rubber-band.png");
    m_sim.MouseUp();
    Deliver();
    EXPECT_EQ(Selected(files), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_FALSE(files->IsTrackingBand());

    // A press on a name and a move starts a drag; letting go ends it.
    m_user.MoveTo(FileName(files, 4));
    m_sim.MouseDown();
    Deliver();
    EXPECT_TRUE(WaitUntil([&] { return files->GetDragState() == 1; }))
        << "the press on a name arms no drag: state " << files->GetDragState();
    m_user.MoveTo(FileName(files, 4) + wxPoint(30, 30));
    EXPECT_TRUE(WaitUntil([&] { return files->GetDragState() == 2; }))
        << "the move with the button down starts no drag: state " << files->GetDragState();
    m_sim.MouseUp();
    Deliver();
    EXPECT_TRUE(WaitUntil([&] { return files->GetDragState() == 0; }));

    // A double click on Docs enters it; the tree follows.
    m_user.DoubleClickAt(FileName(files, 0));
    EXPECT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\Docs"; }))
        << files->GetCurrentPath().Str();
    EXPECT_EQ(tree->GetCurrentPath(), "\\Docs");
    SaveScreenshot(Frame(), "iso-window-entered-docs.png");

    // File > Save, File > Close, File > Open: Docs and Deep are still open.
    m_user.ChooseMenuItem('F', 'S');
    ASSERT_TRUE(WaitUntil([&] { return !frame->GetIsoDoc()->IsModified(); }));
    m_user.ChooseMenuItem('F', 'C');
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() == nullptr; }));
    frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr);
    tree = Tree(frame);
    ASSERT_EQ(tree->Rows().GetCount(), 5);
    EXPECT_EQ(tree->Rows().GetRowPath(3), "\\Docs\\Deep\\Deeper");
    SaveScreenshot(Frame(), "iso-window-reopened.png");
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// File > New with the new-compilation sheet answered with OK makes an empty ISO window; a
// compilation opened next makes a second window beside it. The toolkit's MDI area shows its
// children as tabs, so the two share the area rather than its halves.
TEST_F(IsoWindowUserTest, FileNewMakesAnIsoWindowAndASecondCompilationOpensBesideIt) {
    ModalScript script;
    script.Then([&](CWnd* sheet) { m_user.ClickItem(sheet, IDOK); });
    ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_NEW));
    EXPECT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() != nullptr; }))
        << "File > New made no ISO window";
    CIsoFrame* first = ActiveIsoFrame();
    ASSERT_NE(Tree(first), nullptr);
    EXPECT_EQ(Tree(first)->Rows().GetCount(), 1); // the root alone
    EXPECT_EQ(Files(first)->GetLastRow(), -1);
    SaveScreenshot(Frame(), "iso-window-new.png");

    const auto b = m_dir.Path() / "b.kdi";
    SaveCompilation(m_dir.Path() / "tree" / "Docs", b);
    CIsoFrame* second = OpenWithTheMenu(b);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Frame()->MDIGetActive(), second);
    EXPECT_EQ(Files(second)->GetLastRow(), 2); // Deep, Notes.txt, notes.TXT1
    SaveScreenshot(Frame(), "iso-window-two-compilations.png");
}

// The label of the File menu's first recent-file item on the menu bar shown now.
std::string PreviousFileLabel(CMainFrame* frame) {
    auto* wxFrameOfMain = dynamic_cast<wxFrame*>(frame->GetWx());
    wxMenuBar* bar = wxFrameOfMain ? wxFrameOfMain->GetMenuBar() : nullptr;
    wxMenuItem* item = bar ? bar->FindItem(afxwnd::MenuIdToWx(ID_FILE_MRU_FILE1)) : nullptr;
    return item ? std::string(item->GetItemLabel().utf8_str()) : std::string();
}

// File > Previous File lists the compilation opened last: chosen with its number it opens the
// compilation again, and the next run of the program still lists it.
TEST_F(IsoWindowUserTest, ThePreviousFileItemOpensTheCompilationOpenedLast) {
    const std::string file = (m_dir.Path() / "tree.kdi").string();
    EXPECT_EQ(PreviousFileLabel(Frame()), "Previous File") << "nothing opened yet";
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return PreviousFileLabel(Frame()) == "&1 " + file; }))
        << PreviousFileLabel(Frame());
    frame->SendMessage(WM_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() == nullptr; }));

    m_user.ChooseMenuItem('F', '1');
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() != nullptr; }))
        << "the recent file did not open";
    SaveScreenshot(Frame(), "previous-file-opened.png");
    EXPECT_EQ(std::string(ActiveIsoFrame()->GetIsoDoc()->GetPathName().Str()), file);

    m_session.Stop();
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    EXPECT_EQ(PreviousFileLabel(Frame()), "&1 " + file);
}

TEST_F(IsoWindowUserTest, APrintedListOf100EntriesHas40OnAPage) {
    KELO_REQUIRE_TOOL("pdftotext");
    // A folder of 100 files named by their number.
    const auto folder = m_dir.Path() / "hundred";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "entry-%03d.txt", i);
        std::ofstream(folder / name) << i;
    }
    const auto file = m_dir.Path() / "hundred.kdi";
    SaveCompilation(folder, file);
    CIsoFrame* frame = OpenWithTheMenu(file);
    ASSERT_NE(frame, nullptr);
    CIsoFileView* files = Files(frame);
    ASSERT_EQ(files->GetLastRow(), 99);
    files->SetPrintedRowsPerPage(40);
    const std::string pdf = (m_dir.Path() / "list.pdf").string();
    AfxSetPrintToFile(pdf.c_str());
    EXPECT_TRUE(AfxPrintView(files));
    AfxSetPrintToFile("");
    std::filesystem::copy_file(pdf, kelotest::ArtifactsDir() / "iso-file-list.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const kelotest::ToolResult page2 =
        kelotest::RunTool("pdftotext -f 2 -l 2 " + kelotest::Quote(pdf) + " -");
    ASSERT_EQ(page2.exitCode, 0) << page2.output;
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "entry-%03d.txt", i);
        const bool onPage = page2.output.find(name) != std::string::npos;
        EXPECT_EQ(onPage, i >= 40 && i <= 79) << name << "\n" << page2.output;
    }
    const kelotest::ToolResult all = kelotest::RunTool("pdfinfo " + kelotest::Quote(pdf));
    EXPECT_NE(all.output.find("Pages:           3"), std::string::npos) << all.output;
}

} // namespace
