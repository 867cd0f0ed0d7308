// Editing an ISO compilation in its window as a person does: entries dragged between the panes
// with the mouse (plain, with Ctrl, with Shift), a folder dragged onto its own sub-folder, a
// folder deleted with the Del key and brought back with Ctrl+Z, a name edited in place after a
// slow second click (the delay on the program's millisecond counter, driven by the test), keys
// outside the name's set refused, and files dropped from the desktop through the toolkit's file
// drop target. Pictures of the window mid-edit go to the test artefacts.
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/pages/IsoNameEdit.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoPaneEdit.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DlgWaitForCD.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "platform/win32/Clock.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dnd.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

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
        m_sim.MouseDown();
        Deliver();
        for (int step = 1; step <= 4; ++step) {
            m_user.MoveTo(from + (to - from) * step / 4);
            if (step == 1 && key) {
                m_sim.KeyDown(key);
                Deliver();
            }
        }
        m_sim.MouseUp();
        Deliver();
        if (key)
            m_sim.KeyUp(key);
        Deliver();
    }
    static CIsoList* Root(CIsoFrame* frame) { return frame->GetIsoDoc()->GetRootList(); }
    std::string WriteAndReadJoliet(const std::string& name);
    void RenameInPlace(CIsoFileView* files, DWORD& now, const char* shown, const std::string& typed,
                       const std::string& taken, const std::string& status);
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
    const wxPoint deep = TreeName(tree, TreeRow(tree, "\\Docs\\Deep"));
    Drag(TreeName(tree, docs, 10), deep, 0);
    if (!WaitUntil([&] { return !AfxGetMessageBoxLog().empty(); })) {
        // Where the drop went: the row the tree has as its own, and the window the pointer
        // was over when the button came up.
        SaveScreenshot(Frame(), "iso-edit-no-refusal.png");
        const CWnd* under = CWnd::WindowFromPoint(CPoint(deep.x, deep.y));
        FAIL() << "no refusal: the tree's active row is " << tree->GetActiveRow() << " (Docs "
               << docs << ", Deep " << TreeRow(tree, "\\Docs\\Deep") << "), the window at the drop "
               << (under == tree ? "the tree"
                   : under       ? "another window"
                                 : "none")
               << ", the tree " << (CWnd::GetCapture() == tree ? "holds" : "does not hold")
               << " the mouse";
    }
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(),
              "A directory can't be moved on one of  its subdirectories!");
    EXPECT_TRUE(Has(root, "Docs"));
    EXPECT_TRUE(Has(Child(root, "Docs"), "Deep"));

    // Dropped onto its own row it stays where it is, without a word.
    AfxClearMessageBoxLog();
    Drag(TreeName(tree, TreeRow(tree, "\\Docs")),
         TreeName(tree, TreeRow(tree, "\\Docs"), 20) + wxPoint(0, 2), 0);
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
    ASSERT_TRUE(WaitActive(Frame()));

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
    Deliver();
    EXPECT_EQ(IsoDragMoves(treeB, docB), 0);
    m_sim.KeyUp(WXK_CONTROL);
    Deliver();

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
    Deliver(); // the posted drop has been handled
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
    int looks = 0; // how often the program has read the clock
    SetClockForTesting([&] {
        ++looks;
        return now;
    });
    // Waits until the rename timer (every 50 ms while a rename is pending) has read the clock
    // since it was set: twice, as one read may be another's.
    auto clockRead = [&] {
        const int from = looks;
        return WaitUntil([&] { return looks >= from + 2; });
    };
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);
    // ISO 9660 names: every entry may be renamed.
    m_user.ChooseMenuItem('V', 'I');
    ASSERT_TRUE(
        WaitUntil([&] { return frame->GetIsoDoc()->GetSettings().m_nNameView != kViewLongNames; }));
    ASSERT_TRUE(WaitUntil([&] { return FileRow(files, "README.TXT") >= 0; }));

    const int row = FileRow(files, "README.TXT");
    ASSERT_GE(row, 0) << files->CellText(2, 1).Str();
    ClickAt(FileName(files, row));
    EXPECT_FALSE(files->IsRenamePending()); // a first click only selects
    ClickAt(FileName(files, row, 15));
    EXPECT_TRUE(files->IsRenamePending());
    now += kRenameDelay - 1;
    EXPECT_TRUE(clockRead());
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
    EXPECT_TRUE(WaitText(edit, "NEW")) << TextOf(edit);
    EXPECT_EQ(bell.Rings(), 0);
    m_user.Type("-");
    EXPECT_TRUE(WaitUntil([&] { return bell.Rings() == 1; })) << bell.Rings();
    m_user.Type("x");
    EXPECT_TRUE(WaitText(edit, "NEWX")) << TextOf(edit);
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
    m_user.DoubleClickAt(FileName(files, docs, 12));
    EXPECT_TRUE(WaitUntil([&] { return files->GetCurrentPath() == "\\Docs"; }));
    now += 10 * kRenameDelay;
    if (files->IsRenamePending()) {
        EXPECT_TRUE(clockRead());
    }
    EXPECT_FALSE(files->IsRenamePending());
    EXPECT_EQ(files->GetRenameEdit(), nullptr);
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// Write CD from the tool bar to the image recorder; the Joliet tree of the disc as
// "isoinfo -J -l" lists it and the paths "xorriso -find" shows, in one text.
std::string IsoEditUserTest::WriteAndReadJoliet(const std::string& name) {
    CRecorder imageRecorder;
    imageRecorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
    SelectRecorder(imageRecorder, FALSE);
    EXPECT_NE(GetCurrentRecorder()->GetDriver(), nullptr);
    const fs::path image = m_dir.Path() / (name + ".kdg");
    m_nextFile = image.string();
    CBurnStatusDlg::SetFinishHook([](CBurnStatusDlg* dlg) {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATUS_DISCARD, BN_CLICKED), 0);
    });
    ModalScript script;
    script.Then([&](CWnd* sheet) { ASSERT_TRUE(m_user.ClickItem(sheet, IDOK)); });
    script.Then([](CWnd* modal) {
        auto* wait = dynamic_cast<CDlgWaitForCD*>(modal);
        ASSERT_NE(wait, nullptr);
        wait->PollNow();
    });
    EXPECT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_WRITE_CD));
    EXPECT_TRUE(script.WaitDone());
    const bool written = WaitUntil([&] { return fs::exists(image); });
    CBurnStatusDlg::SetFinishHook(nullptr);
    EXPECT_TRUE(written) << "nothing written";
    if (!written)
        return "";
    const std::string q = kelotest::Quote(image.string());
    const kelotest::ToolResult joliet = kelotest::RunTool("isoinfo -J -l -i " + q + " 2>&1");
    EXPECT_EQ(joliet.exitCode, 0) << joliet.output;
    const kelotest::ToolResult found = kelotest::RunTool("xorriso -indev " + q + " -find / 2>&1");
    EXPECT_EQ(found.exitCode, 0) << found.output;
    return joliet.output + found.output;
}

// Opens the rename edit on a file row with a slow second click, types and presses Enter; the
// edit must hold taken before Enter, and the status bar must say which name it edits.
void IsoEditUserTest::RenameInPlace(CIsoFileView* files, DWORD& now, const char* shown,
                                    const std::string& typed, const std::string& taken,
                                    const std::string& status) {
    const int row = FileRow(files, shown);
    ASSERT_GE(row, 0) << shown;
    ClickAt(FileName(files, row));
    ClickAt(FileName(files, row, 15));
    ASSERT_TRUE(files->IsRenamePending()) << "no rename of " << shown;
    now += kRenameDelay;
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    CInPlaceNameEdit* edit = files->GetRenameEdit();
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == edit; }));
    EXPECT_EQ(Frame()->GetStatusBar().GetPaneText(0).Str(), status);
    m_user.Type(typed);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(edit) == taken; })) << TextOf(edit);
    SaveScreenshot(Frame(), std::string("iso-edit-rename-") + shown + ".png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
}

// With Joliet on, the long name of a folder made in the compilation is written as typed: blanks
// and lower case stay, in the window and on the disc.
TEST_F(IsoEditUserTest, WithJolietAFolderNamedInPlaceKeepsBlanksAndLowerCase) {
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("xorriso");
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetIsoDoc()->GetSettings().m_bJoliet, 1);
    ASSERT_EQ(frame->GetIsoDoc()->GetSettings().m_nNameView, kViewLongNames);
    CIsoFileView* files = Files(frame);
    ClickAt(FileName(files, FileRow(files, "readme.txt")));
    Frame()->SendMessage(WM_COMMAND, kIsoCmdCreateFolder, 0);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == files->GetRenameEdit(); }));
    m_user.Type("Extra Stuff");
    ASSERT_TRUE(WaitUntil([&] { return TextOf(files->GetRenameEdit()) == "Extra Stuff"; }))
        << TextOf(files->GetRenameEdit());
    SaveScreenshot(Frame(), "iso-edit-joliet-folder.png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    EXPECT_TRUE(Has(Root(frame), "Extra Stuff")) << testing::PrintToString(Names(Root(frame)));
    EXPECT_TRUE(WaitUntil([&] { return FileRow(files, "Extra Stuff") >= 0; }));

    const std::string read = WriteAndReadJoliet("folder");
    EXPECT_NE(read.find("]  Extra Stuff \n"), std::string::npos) << read;
    EXPECT_NE(read.find("'/Extra Stuff'"), std::string::npos) << read;
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// A rename reaches the name the desktop shows: an entry from disk is renamed in the
// original-name view too (its source stays), and a rename in the ISO 9660 view changes the
// Joliet name as well; the written disc's Joliet tree carries both new names.
TEST_F(IsoEditUserTest, RenamesInEitherViewReachTheJolietTreeOfTheDisc) {
    KELO_REQUIRE_TOOL("isoinfo");
    KELO_REQUIRE_TOOL("xorriso");
    DWORD now = 1000;
    SetClockForTesting([&] { return now; });
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoDoc* doc = frame->GetIsoDoc();
    ASSERT_EQ(doc->GetSettings().m_bJoliet, 1);
    ASSERT_EQ(doc->GetSettings().m_nNameView, kViewLongNames);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);

    RenameInPlace(files, now, "readme.txt", "Read Me First.txt", "Read Me First.txt",
                  "Renaming the Joliet name that Windows and Linux show");
    CIsoListEntry* readme = root->GetEntry(root->IndexOfName("readme.txt"));
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->GetOverride(), "Read Me First.txt");
    EXPECT_TRUE(WaitUntil([&] { return FileRow(files, "Read Me First.txt") >= 0; }));
    EXPECT_TRUE(fs::exists(readme->GetSourcePath().Str())) << readme->GetSourcePath().Str();

    m_user.ChooseMenuItem('V', 'I');
    ASSERT_TRUE(WaitUntil([&] { return doc->GetSettings().m_nNameView != kViewLongNames; }));
    ASSERT_TRUE(WaitUntil([&] { return FileRow(files, "REPORT.TXT") >= 0; }));
    // The ISO 9660 set takes capitals only.
    RenameInPlace(files, now, "REPORT.TXT", "summary.txt", "SUMMARY.TXT",
                  "Renaming the ISO 9660 name and the Joliet name");
    EXPECT_TRUE(WaitUntil([&] { return FileRow(files, "SUMMARY.TXT") >= 0; }));
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());

    const std::string read = WriteAndReadJoliet("renamed");
    for (const char* name : {"]  Read Me First.txt;1 \n", "]  SUMMARY.TXT;1 \n",
                             "'/Read Me First.txt'", "'/SUMMARY.TXT'"})
        EXPECT_NE(read.find(name), std::string::npos) << name << "\n" << read;
    for (const char* gone : {"]  readme.txt;1 \n", "]  report.txt;1 \n"})
        EXPECT_EQ(read.find(gone), std::string::npos) << gone << "\n" << read;
}

// Inside the name editor the editing keys work on the name: Ctrl+A selects the whole name, not
// every row of the list (which a Del would then have removed from the compilation); Del takes
// the selected text and Ctrl+Z brings it back, and the compilation keeps every entry.
TEST_F(IsoEditUserTest, EditingKeysInTheNameEditorActOnTheName) {
    DWORD now = 1000;
    SetClockForTesting([&] { return now; });
    CIsoFrame* frame = OpenFixture();
    ASSERT_NE(frame, nullptr);
    CIsoFileView* files = Files(frame);
    CIsoList* root = Root(frame);
    m_user.ChooseMenuItem('V', 'I');
    ASSERT_TRUE(
        WaitUntil([&] { return frame->GetIsoDoc()->GetSettings().m_nNameView != kViewLongNames; }));
    const int entries = root->GetSize();

    const int row = FileRow(files, "README.TXT");
    ASSERT_GE(row, 0);
    ClickAt(FileName(files, row));
    ClickAt(FileName(files, row, 15));
    now += kRenameDelay;
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() != nullptr; }));
    CInPlaceNameEdit* edit = files->GetRenameEdit();
    ASSERT_TRUE(WaitUntil([&] { return CWnd::GetFocus() == edit; }));
    auto selection = [&] {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        return std::make_pair(start, end);
    };
    // Typed over the selected name: the caret stands after "AB", nothing selected.
    m_user.Type("ab");
    ASSERT_TRUE(WaitUntil([&] { return TextOf(edit) == "AB"; })) << TextOf(edit);
    ASSERT_EQ(selection(), std::make_pair(2, 2));

    m_user.Press('A', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return selection() == std::make_pair(0, 2); }));
    EXPECT_EQ(files->GetSelectedCount(), 1) << "Ctrl+A selected the rows";
    SaveScreenshot(Frame(), "iso-edit-select-all-in-name.png");
    m_user.Press(WXK_DELETE);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(edit).empty(); })) << TextOf(edit);
    EXPECT_EQ(root->GetSize(), entries);
    m_user.Press('Z', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(edit) == "AB"; })) << TextOf(edit);

    m_user.Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    EXPECT_EQ(root->GetSize(), entries);
    EXPECT_GE(FileRow(files, "README.TXT"), 0);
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
    EXPECT_TRUE(WaitText(edit, std::string(32, 'V'))) << TextOf(edit);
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
    EXPECT_EQ(Child(root, "Empty Folder")->GetSize(), before + 1);
    m_user.Type("fresh");
    EXPECT_TRUE(WaitUntil([&] {
        std::string text = TextOf(edit);
        std::transform(text.begin(), text.end(), text.begin(), ::toupper);
        return text == "FRESH";
    })) << TextOf(edit);
    SaveScreenshot(Frame(), "iso-edit-new-folder.png");
    m_user.Press(WXK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return files->GetRenameEdit() == nullptr; }));
    // With Joliet the name is taken as typed.
    EXPECT_TRUE(Has(Child(root, "Empty Folder"), "fresh"))
        << testing::PrintToString(Names(Child(root, "Empty Folder")));
    EXPECT_TRUE(WaitUntil([&] { return TreeRow(tree, "\\Empty Folder\\fresh") >= 0; }));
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
    ASSERT_TRUE(WaitShown(&name));
    ASSERT_TRUE(m_user.ClickToFocus(&name));
    ASSERT_EQ(CWnd::GetFocus(), &name);
    m_user.Type("my-disc");
    EXPECT_TRUE(WaitText(&name, "MYDISC")) << TextOf(&name);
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
    Deliver(); // what the drop posted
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
    Deliver();
    EXPECT_TRUE(Has(Child(Child(root, "Empty Folder"), "sub"), "inner.txt"))
        << testing::PrintToString(Names(Child(root, "Empty Folder")));
    EXPECT_EQ(tree->GetCurrentPath(), "\\Empty Folder");
    SaveScreenshot(Frame(), "iso-edit-desktop-drop.png");
}

} // namespace
