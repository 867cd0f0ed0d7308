// Editing an ISO compilation in its window as a person does: entries dragged between the panes
// with the mouse (plain, with Ctrl, with Shift), a folder dragged onto its own sub-folder, a
// folder deleted with the Del key and brought back with Ctrl+Z, a name edited in place after a
// slow second click (the delay on the program's millisecond counter, driven by the test), keys
// outside the name's set refused, and files dropped from the desktop through the toolkit's file
// drop target. Pictures of the window mid-edit go to the test artefacts.
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/IsoList.h"
#include "Kelo/iso/IsoListEntry.h"
#include "Kelo/iso/pages/IsoNameEdit.h"
#include "Kelo/iso/views/IsoFileView.h"
#include "Kelo/iso/views/IsoFrame.h"
#include "Kelo/iso/views/IsoPaneEdit.h"
#include "Kelo/iso/views/IsoTreeView.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "platform/win32/Clock.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dnd.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class IsoEditUserTest : public IsoWindowUserFixture {
protected:
    // A compilation closed after a change is not saved.
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override {
        return (box.type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
    }
    void TearDown() override {
        SetClockForTesting({});
        IsoWindowUserFixture::TearDown();
    }
    // Presses at from, moves in steps to to and lets go there; a key is pressed once the drag
    // is under way (a press with Ctrl would toggle the row's selection) and held to the end.
    void Drag(const wxPoint& from, const wxPoint& to, int key) {
        m_user.MoveTo(from);
        Settle();
        m_sim.MouseDown();
        Settle();
        for (int step = 1; step <= 4; ++step) {
            m_user.MoveTo(from + (to - from) * step / 4);
            Settle();
            if (step == 1 && key) {
                m_sim.KeyDown(key);
                Settle();
            }
        }
        m_sim.MouseUp();
        Settle();
        if (key)
            m_sim.KeyUp(key);
        Settle();
    }
    static CIsoList* Root(CIsoFrame* frame) { return frame->GetIsoDoc()->GetRootList(); }
};

TEST_F(IsoEditUserTest, DragMovesCtrlDragCopiesAndAFolderCannotGoIntoItsOwnSubfolder) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);
    const int empty = TreeRow(tree, "\\Empty Folder");
    ASSERT_GE(empty, 0);

    // A file dragged from the list onto a folder of the tree moves there.
    int row = FileRow(files, "readme.txt");
    ASSERT_GE(row, 0);
    ClickAt(FileName(files, row));
    Drag(FileName(files, row, 12), TreeName(tree, empty), 0);
    EXPECT_TRUE(WaitUntil([&] { return Has(Child(root, "Empty Folder"), "readme.txt"); }))
        << testing::PrintToString(Names(Child(root, "Empty Folder")));
    EXPECT_FALSE(Has(root, "readme.txt"));
    SaveScreenshot(Frame(), "iso-edit-dragged-into-folder.png");

    // With Ctrl held it is copied.
    ClickAt(TreeName(tree, 0));
    ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\"; }));
    row = FileRow(files, "report.txt");
    ASSERT_GE(row, 0);
    ClickAt(FileName(files, row));
    Drag(FileName(files, row, 12), TreeName(tree, TreeRow(tree, "\\Empty Folder")), WXK_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return Has(Child(root, "Empty Folder"), "report.txt"); }));
    EXPECT_TRUE(Has(root, "report.txt"));

    // Docs dragged in the tree onto its own sub-folder Deep: message 4026, nothing moves.
    const int docs = TreeRow(tree, "\\Docs");
    ClickAt(TreeExpander(tree, docs));
    ASSERT_TRUE(WaitUntil([&] { return TreeRow(tree, "\\Docs\\Deep") >= 0; }));
    ClickAt(TreeName(tree, docs));
    AfxClearMessageBoxLog();
    Drag(TreeName(tree, docs, 10), TreeName(tree, TreeRow(tree, "\\Docs\\Deep")), 0);
    ASSERT_TRUE(WaitUntil([&] { return !AfxGetMessageBoxLog().empty(); }));
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(),
              "A directory can't be moved on one of  its subdirectories!");
    EXPECT_TRUE(Has(root, "Docs"));
    EXPECT_TRUE(Has(Child(root, "Docs"), "Deep"));

    // Dropped onto its own row it stays where it is, without a word.
    AfxClearMessageBoxLog();
    Drag(TreeName(tree, TreeRow(tree, "\\Docs")),
         TreeName(tree, TreeRow(tree, "\\Docs"), 20) + wxPoint(0, 2), 0);
    Settle(20);
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
    EXPECT_TRUE(Has(root, "Docs"));
}

// Two compilations side by side: a file dragged with the mouse from one window's file list and
// let go over the other's copies it there; with Shift held it moves.
TEST_F(IsoEditUserTest, BetweenCompilationsADragCopiesAndShiftMoves) {
    CIsoFrame* a = OpenFixture();
    ASSERT_NE(a, nullptr);
    const auto bFile = m_dir.Path() / "b.kdi";
    SaveCompilation(m_dir.Path() / "tree" / "Docs", bFile);
    CIsoFrame* b = OpenWithTheMenu(bFile);
    ASSERT_NE(b, nullptr);
    CIsoDoc* docA = a->GetIsoDoc();
    CIsoDoc* docB = b->GetIsoDoc();
    CIsoTreeView* treeB = Tree(b);
    CIsoFileView* filesA = Files(a);
    CIsoFileView* filesB = Files(b);
    // The second window opened is at the left, the first at the right.
    ASSERT_TRUE(WaitUntil([&] {
        return a->IsWindowVisible() && b->IsWindowVisible() &&
               ScreenRect(b).GetRight() < ScreenRect(a).GetLeft();
    }));
    Settle(20);

    // Below b's last row: its current folder, the root.
    auto belowTheRows = [&] {
        CRect client;
        filesB->GetClientRect(&client);
        const int y = filesB->RowToYPos(filesB->GetLastRow()) + 2 * filesB->GetRowHeight();
        EXPECT_LT(y, client.bottom) << "b's file list has no room below its rows";
        return OnScreen(filesB, 60, y);
    };
    const struct {
        const char* name;
        int key;
        bool staysInA;
    } drags[] = {{"report.txt", 0, true}, {"readme.txt", WXK_SHIFT, false}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        const int row = FileRow(filesA, d.name);
        ASSERT_GE(row, 0);
        ClickAt(FileName(filesA, row));
        Drag(FileName(filesA, row, 12), belowTheRows(), d.key);
        EXPECT_TRUE(WaitUntil([&] { return Has(docB->GetRootList(), d.name); }))
            << testing::PrintToString(Names(docB->GetRootList()));
        EXPECT_EQ(Has(docA->GetRootList(), d.name), d.staysInA);
        EXPECT_TRUE(WaitUntil([&] { return FileRow(filesB, d.name) >= 0; }))
            << "b's list does not show it";
        EXPECT_EQ(FileRow(filesA, d.name) >= 0, d.staysInA) << "a's list is out of step";
    }
    SaveScreenshot(Frame(), "iso-edit-dropped-from-another.png");
    // The keys decide it, not the window: within b nothing held moves, from a it copies.
    EXPECT_EQ(IsoDragMoves(treeB, docA), 0);
    EXPECT_EQ(IsoDragMoves(treeB, docB), 1);
    // Ctrl held within one compilation: copied.
    m_sim.KeyDown(WXK_CONTROL);
    Settle();
    EXPECT_EQ(IsoDragMoves(treeB, docB), 0);
    m_sim.KeyUp(WXK_CONTROL);
    Settle();

    // A drop whose source closed before it arrived does nothing: b, made the active window with
    // a click, is closed with File > Close, and a drop of its entry reaches a's tree afterwards.
    CIsoListEntry* gone = docB->GetRootList()->GetEntry(0);
    ClickAt(belowTheRows());
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() == b; }));
    m_user.ChooseMenuItem('F', 'C');
    ASSERT_TRUE(WaitUntil([&] { return !IsOpenDocument(docB); }));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIsoFrame() == a; }));
    const std::vector<std::string> before = Names(docA->GetRootList());
    auto stale = std::make_unique<CIsoDropMessage>();
    stale->entries = {gone};
    stale->source = docB;
    stale->move = 1;
    stale->point = CPoint(30, 4);
    PostIsoDrop(Tree(a), std::move(stale));
    Settle(20);
    EXPECT_EQ(Names(docA->GetRootList()), before);
}

TEST_F(IsoEditUserTest, DeleteTakesAFolderWithItsContentsAndUndoBringsThemBack) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    CIsoList* root = Root(frame);
    ClickAt(TreeName(tree, TreeRow(tree, "\\Docs")));
    m_user.Press(WXK_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return !Has(root, "Docs"); }));
    EXPECT_EQ(TreeRow(tree, "\\Docs"), -1);
    EXPECT_EQ(tree->GetCurrentPath(), "\\");
    SaveScreenshot(Frame(), "iso-edit-folder-deleted.png");
    m_user.Press('Z', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return Has(root, "Docs"); }));
    CIsoList* docs = Child(root, "Docs");
    EXPECT_EQ(Names(docs), (std::vector<std::string>{"Deep", "Notes.txt", "notes.TXT1"}));
    EXPECT_TRUE(Has(Child(Child(docs, "Deep"), "Deeper"), "leaf.bin"));
    EXPECT_TRUE(WaitUntil([&] { return TreeRow(tree, "\\Docs") >= 0; }));
    SaveScreenshot(Frame(), "iso-edit-folder-undone.png");
}

TEST_F(IsoEditUserTest, ASlowSecondClickRenamesAndADoubleClickOpensInstead) {
    DWORD now = 1000;
    SetClockForTesting([&] { return now; });
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);
    // ISO 9660 names: every entry may be renamed.
    m_user.ChooseMenuItem('V', 'I');
    ASSERT_TRUE(WaitUntil([&] { return frame->GetIsoDoc()->m_nNameView != kViewLongNames; }));
    Settle();

    const int row = FileRow(files, "README.TXT");
    ASSERT_GE(row, 0) << files->CellText(2, 1).Str();
    ClickAt(FileName(files, row));
    EXPECT_FALSE(files->IsRenamePending()); // a first click only selects
    ClickAt(FileName(files, row, 15));
    EXPECT_TRUE(files->IsRenamePending());
    now += kRenameDelay - 1;
    Settle(10);
    EXPECT_EQ(files->GetRenameEdit(), nullptr);
    now += 1;
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    CInPlaceNameEdit* edit = files->GetRenameEdit();
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == edit; }));
    EXPECT_EQ(TextOf(edit), "README.TXT");

    // The whole name is selected: typing replaces it. Lower case comes out in capitals; a
    // hyphen is no ISO 9660 name character: it beeps and is not taken. The beep is the one the
    // X server rings.
    BellWatch bell;
    ASSERT_TRUE(bell.Listening());
    m_user.Type("new");
    Settle();
    EXPECT_EQ(bell.Rings(), 0);
    m_user.Type("-");
    EXPECT_TRUE(WaitUntil([&] { return bell.Rings() == 1; })) << bell.Rings();
    m_user.Type("x");
    Settle();
    EXPECT_EQ(TextOf(edit), "NEWX");
    EXPECT_EQ(edit->Refusals(), 1);
    EXPECT_EQ(bell.Rings(), 1);
    SaveScreenshot(Frame(), "iso-edit-renaming.png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return FileRow(files, "NEWX") >= 0; }));
    EXPECT_EQ(root->GetEntry(root->IndexOfName("readme.txt"))->GetOverride(), "NEWX");

    // Escape gives a rename up.
    const int renamed = FileRow(files, "NEWX");
    ClickAt(FileName(files, renamed));
    now += kRenameDelay;
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    m_user.Type("zzz");
    m_user.Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    EXPECT_GE(FileRow(files, "NEWX"), 0);

    // A double click on the selected folder Docs opens it and renames nothing.
    const int docs = FileRow(files, "DOCS");
    ASSERT_GE(docs, 0);
    ClickAt(FileName(files, docs));
    m_user.MoveTo(FileName(files, docs, 12));
    Settle();
    m_sim.MouseDblClick();
    EXPECT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\Docs"; }));
    now += 10 * kRenameDelay;
    Settle(20);
    EXPECT_FALSE(files->IsRenamePending());
    EXPECT_EQ(files->GetRenameEdit(), nullptr);
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// The root row of the tree is the volume: a click on it while it is the current folder renames
// the volume after the delay, limited to 32 characters.
TEST_F(IsoEditUserTest, TheRootRowRenamesTheVolumeUpTo32Characters) {
    DWORD now = 5000;
    SetClockForTesting([&] { return now; });
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    ASSERT_TRUE(tree->IsRowSelected(0));
    ClickAt(TreeName(tree, 0));
    ASSERT_TRUE(tree->IsRenamePending());
    now += kRenameDelay;
    ASSERT_TRUE(WaitUntil([&] { return tree->GetRenameEdit() != nullptr; }));
    CInPlaceNameEdit* edit = tree->GetRenameEdit();
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == edit; }));
    m_user.Type(std::string(36, 'v'));
    Settle();
    EXPECT_EQ(TextOf(edit), std::string(32, 'V'));
    SaveScreenshot(Frame(), "iso-edit-volume-name.png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return tree->GetRenameEdit() == nullptr; }));
    EXPECT_EQ(frame->GetIsoDoc()->GetRoot()->GetOverride(), CString(std::string(32, 'V').c_str()));
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

TEST_F(IsoEditUserTest, CopyCutPasteAndANewFolderNamedInPlace) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);

    // Ctrl+C in the list, Ctrl+V on a folder of the tree: a copy there.
    ClickAt(FileName(files, FileRow(files, "readme.txt")));
    m_user.Press('C', wxMOD_CONTROL);
    Settle();
    ClickAt(TreeName(tree, TreeRow(tree, "\\Empty Folder")));
    m_user.Press('V', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return Has(Child(root, "Empty Folder"), "readme.txt"); }));
    EXPECT_TRUE(Has(root, "readme.txt"));

    // Ctrl+X takes the entry away; Ctrl+V in the list puts it into the folder shown.
    ClickAt(TreeName(tree, 0));
    ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\"; }));
    ClickAt(FileName(files, FileRow(files, "report.txt")));
    m_user.Press('X', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !Has(root, "report.txt"); }));
    ClickAt(TreeName(tree, TreeRow(tree, "\\Empty Folder"), 10));
    ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\Empty Folder"; }));
    ClickAt(FileName(files, 0));
    m_user.Press('V', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return Has(Child(root, "Empty Folder"), "report.txt"); }));
    EXPECT_GE(FileRow(files, "report.txt"), 0);

    // Edit > Create Folder with the list active: a folder "NEW" whose name is edited at once.
    // Del clears the edit's selected text (not the entries), Ctrl+X cuts no entry meanwhile.
    ClickAt(FileName(files, 0, 10));
    const int before = Child(root, "Empty Folder")->GetSize();
    Frame()->SendMessage(WM_COMMAND, kIsoCmdCreateFolder, 0);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    CInPlaceNameEdit* edit = files->GetRenameEdit();
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == edit; }));
    EXPECT_EQ(TextOf(edit), "NEW");
    m_user.Press(WXK_DELETE);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(edit).empty(); }));
    m_user.Press('X', wxMOD_CONTROL);
    Settle();
    EXPECT_EQ(Child(root, "Empty Folder")->GetSize(), before + 1);
    m_user.Type("fresh");
    Settle();
    SaveScreenshot(Frame(), "iso-edit-new-folder.png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    EXPECT_TRUE(Has(Child(root, "Empty Folder"), "FRESH"))
        << testing::PrintToString(Names(Child(root, "Empty Folder")));
    EXPECT_TRUE(WaitUntil([&] { return TreeRow(tree, "\\Empty Folder\\FRESH") >= 0; }));
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// An identifier edit of a dialog page on the ISO 9660 set: typed lower case comes out in
// capitals, a hyphen beeps and is dropped; a change of set rewrites the text.
TEST_F(IsoEditUserTest, AnIdentifierEditKeepsToItsSet) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    constexpr UINT kId = 34100;
    {
        // The control as a dialog has it: a plain edit with an id, taken over by Setup.
        CEdit plain;
        ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 260, 34),
                                 Files(frame), kId));
        plain.Detach();
    }
    CIsoNameEdit name;
    ASSERT_TRUE(name.Setup(kId, Files(frame), 32, 0, TRUE, FALSE, FALSE));
    ClickAt(OnScreen(&name, 20, 10));
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == &name; }));
    m_user.Type("my-disc");
    Settle();
    EXPECT_EQ(TextOf(&name), "MYDISC");
    EXPECT_EQ(name.Refusals(), 1);
    EXPECT_TRUE(name.IsModified());
    SaveScreenshot(Frame(), "iso-edit-identifier.png");

    // From ASCII to ISO 9660: capitals, the blank made "_".
    name.SetCharset("unused", 2);
    name.SetCharset("my disc", 0);
    EXPECT_EQ(TextOf(&name), "MY_DISC");
    name.DestroyWindow();
}

TEST_F(IsoEditUserTest, FilesDroppedFromTheDesktopAreAdded) {
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoTreeView* tree = Tree(frame);
    CIsoFileView* files = Files(frame);
    const auto outside = m_dir.Path() / "outside";
    std::filesystem::create_directories(outside / "sub");
    std::ofstream(outside / "dropped.txt") << "dropped";
    std::ofstream(outside / "sub" / "inner.txt") << "inner";

    // Onto the file list: into the folder it shows.
    auto* target = dynamic_cast<wxFileDropTarget*>(files->GetWx()->GetDropTarget());
    ASSERT_NE(target, nullptr) << "the file list takes no dropped files";
    wxArrayString names;
    names.Add(wxString::FromUTF8((outside / "dropped.txt").string()));
    EXPECT_TRUE(target->OnDropFiles(20, 40, names));
    Settle();
    CIsoList* root = Root(frame);
    EXPECT_TRUE(Has(root, "dropped.txt"));
    EXPECT_GE(FileRow(files, "dropped.txt"), 0);

    // Onto a folder of the tree: into that folder, a folder with its contents.
    auto* treeTarget = dynamic_cast<wxFileDropTarget*>(tree->GetWx()->GetDropTarget());
    ASSERT_NE(treeTarget, nullptr);
    const int empty = TreeRow(tree, "\\Empty Folder");
    wxArrayString folder;
    folder.Add(wxString::FromUTF8((outside / "sub").string()));
    EXPECT_TRUE(treeTarget->OnDropFiles(30, tree->RowToYPos(empty) + 4, folder));
    Settle();
    EXPECT_TRUE(Has(Child(Child(root, "Empty Folder"), "sub"), "inner.txt"))
        << testing::PrintToString(Names(Child(root, "Empty Folder")));
    EXPECT_EQ(tree->GetCurrentPath(), "\\Empty Folder");
    SaveScreenshot(Frame(), "iso-edit-desktop-drop.png");
}

} // namespace
