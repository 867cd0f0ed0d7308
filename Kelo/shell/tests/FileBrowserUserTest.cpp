// The file browser worked as a person works it: opened from the View menu, walked down the
// folder tree to a fixture folder with clicks and keys, its list sorted by each of the View
// menu's orders, the information of its files and folders shown from the Edit menu and the
// panes' menus, and a network drive added. Pictures of every step go to the test artefacts.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/compilations/iso/IsoAdd.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/tests/IsoTestSupport.h"
#include "Kelo/compilations/iso/ui/DlgFilterFiles.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/compilations/iso/ui/IsoUiResource.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/tests/VcdTestSupport.h"
#include "Kelo/compilations/vcd/ui/VcdFrame.h"
#include "Kelo/compilations/vcd/ui/VcdView.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/filebrowser/BrowserCommands.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/foundation/filebrowser/FSLTreeView.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"
#include "Kelo/foundation/filebrowser/FileInfoDialogs.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/IsoWindowUserSupport.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CFontDialog.h"
#include "platform/afx/wnd/WinHelp.h"
#include "platform/afx/wnd/WndResources.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "platform/win32/Volume.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

namespace {

// A file of size bytes written at a fixed time (seconds after the epoch).
void MakeFile(const fs::path& file, size_t size, long seconds) {
    std::ofstream(file, std::ios::binary) << std::string(size, 'k');
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                  std::chrono::sys_seconds{std::chrono::seconds{seconds}}));
}

std::vector<std::string> Names(CFSLFileView* files) {
    std::vector<std::string> names;
    for (int i = 0; i < files->GetList().GetSize(); ++i)
        names.push_back(files->GetList()[i].m_strName.Str());
    return names;
}

class FileBrowserUserTest : public ProgramUserFixture {
protected:
    void SetUp() override {
        // The folder the browser is walked to: four files of distinct size, type and time, a
        // sub-folder and a hidden file.
        m_fixture = m_dir.Path() / "browse";
        fs::create_directories(m_fixture / "sub");
        MakeFile(m_fixture / "alpha.txt", 300, 1'300'000'000);
        MakeFile(m_fixture / "Beta.iso", 20000, 1'100'000'000);
        MakeFile(m_fixture / "gamma.bin", 10, 1'200'000'000);
        MakeFile(m_fixture / ".hidden", 1, 1'000'000'000);
        MakeFile(m_fixture / "sub" / "inner.txt", 5, 1'000'000'000);
        MakeFile(m_fixture / "sub" / "other.bin", 7, 1'000'000'000);
        isotest::MakeFixtureTree(m_dir.Path() / "tree");
        ASSERT_NO_FATAL_FAILURE(SaveCompilation(m_dir.Path() / "tree", m_dir.Path() / "tree.kdi"));
        m_defaultFont = GetBrowserFont();
        ASSERT_NO_FATAL_FAILURE(ProgramUserFixture::SetUp());
    }
    void TearDown() override {
        ProgramUserFixture::TearDown();
        // The font is class-wide: the tests that follow start with the browser's own.
        SetBrowserFont(m_defaultFont);
    }
    CWnd* ActiveChild() { return Frame()->MDIGetActive(); }
    static wxPoint OnScreen(CWnd* view, int x, int y) {
        CPoint p(x, y);
        view->ClientToScreen(&p);
        return wxPoint(p.x, p.y);
    }
    static wxPoint TreeName(CFSLTreeView* tree, int row) {
        const int depth = tree->GetList()[row].m_nDepth;
        return OnScreen(tree, (depth + 2) * 16 + 8,
                        tree->RowToYPos(row) + tree->GetRowHeight() / 2);
    }
    static wxPoint ListName(CFSLFileView* files, int row) {
        return OnScreen(files, files->GetColumnEdges()[0] + 16 + 14,
                        files->RowToYPos(row) + files->GetRowHeight() / 2);
    }
    static int ListRow(CFSLFileView* files, const std::string& name) {
        for (int i = 0; i < files->GetList().GetSize(); ++i)
            if (files->GetList()[i].m_strName.Str() == name)
                return i;
        return -1;
    }
    // The keyboard's way to a row: Down or Up until it is the active one.
    bool KeyToRow(CFSLTreeView* tree, int row) {
        for (int guard = 0; guard < 400 && tree->GetActiveRow() != row; ++guard) {
            const int from = tree->GetActiveRow();
            m_user.Press(from < row ? WXK_DOWN : WXK_UP);
            if (!WaitFor("the active row to move from " + std::to_string(from),
                         [&] { return tree->GetActiveRow() != from; }))
                return false;
        }
        return tree->GetActiveRow() == row;
    }
    // A right click at a point whose menu is answered with key (the item's letter): the key goes
    // once the menu is on screen.
    void RightClickMenu(const wxPoint& at, int key) {
        wxWindow* owner = Frame()->GetWx();
        bool sent = false;
        auto answer = [&](wxMenuEvent& e) {
            e.Skip();
            if (!e.IsPopup() || sent)
                return;
            sent = true;
            owner->CallAfter([this, key] {
                WaitFor("the menu on the screen", MenuShown);
                m_sim.Char(key);
            });
        };
        owner->Bind(wxEVT_MENU_OPEN, answer);
        m_user.MoveTo(at);
        m_sim.MouseDown(wxMOUSE_BTN_RIGHT);
        Deliver();
        m_sim.MouseUp(wxMOUSE_BTN_RIGHT);
        Deliver();
        WaitUntil([&] { return sent && !MenuShown(); });
        owner->Unbind(wxEVT_MENU_OPEN, answer);
        EXPECT_TRUE(sent) << "no menu opened";
    }
    // The labels of the menu a right click at a point opens (closed again with Escape).
    std::vector<std::string> MenuLabels(const wxPoint& at) {
        wxWindow* owner = Frame()->GetWx();
        std::vector<std::string> labels;
        bool seen = false;
        auto read = [&](wxMenuEvent& e) {
            e.Skip();
            if (!e.IsPopup() || seen || !e.GetMenu())
                return;
            seen = true;
            for (const wxMenuItem* item : e.GetMenu()->GetMenuItems())
                labels.push_back(item->GetItemLabel().utf8_string());
            owner->CallAfter([this] {
                WaitFor("the menu on the screen", MenuShown);
                m_sim.Char(WXK_ESCAPE);
            });
        };
        owner->Bind(wxEVT_MENU_OPEN, read);
        m_user.MoveTo(at);
        m_sim.MouseDown(wxMOUSE_BTN_RIGHT);
        Deliver();
        m_sim.MouseUp(wxMOUSE_BTN_RIGHT);
        Deliver();
        WaitUntil([&] { return seen && !MenuShown(); });
        owner->Unbind(wxEVT_MENU_OPEN, read);
        EXPECT_TRUE(seen) << "no menu opened";
        return labels;
    }
    static std::string ItemText(CWnd* dialog, int id) {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text.Str();
    }
    // View > New File Browser, then the tree walked to the fixture folder.
    void OpenAndWalk(CFSLFrame** out) {
        *out = nullptr;
        Menu('V', 'F');
        ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<CFSLFrame*>(ActiveChild()) != nullptr; }));
        auto* browser = dynamic_cast<CFSLFrame*>(ActiveChild());
        *out = browser;
        CFSLTreeView* tree = browser->GetTreeView();
        CFSLFileView* files = browser->GetFileView();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(files, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return tree->IsWindowVisible() && files->IsWindowVisible(); }));
        SaveScreen("browser-opened.png");
        EXPECT_EQ(tree->GetList()[0].m_strName, "/");

        // Walk to the fixture: the root that holds it, then each folder on the way opened with the
        // numeric-pad plus and reached with the arrow keys.
        const std::string target = m_fixture.string();
        int root = -1;
        for (int r = 0; r < tree->GetList().GetSize(); ++r) {
            const std::string name = tree->GetList()[r].m_strName.Str();
            if (tree->GetList()[r].m_nDepth == 0 &&
                (name == "/" || target.compare(0, name.size() + 1, name + "/") == 0) &&
                (root < 0 || name.size() > tree->GetList()[root].m_strName.Str().size()))
                root = r;
        }
        ASSERT_GE(root, 0);
        m_user.ClickAt(TreeName(tree, tree->GetActiveRow()));
        ASSERT_TRUE(WaitFocus(tree));
        m_user.Press(WXK_HOME);
        ASSERT_TRUE(WaitUntil([&] { return tree->GetActiveRow() == 0; }));
        ASSERT_TRUE(KeyToRow(tree, root));
        std::string walked = tree->GetList()[root].m_strName.Str();
        while (walked != target) {
            const size_t from = walked == "/" ? 1 : walked.size() + 1;
            const std::string component = target.substr(from, target.find('/', from) - from);
            m_user.Press(WXK_NUMPAD_ADD);
            const int parent = tree->GetActiveRow();
            ASSERT_TRUE(WaitUntil([&] { return tree->GetList().IsExpanded(parent); })) << walked;
            walked = walked == "/" ? "/" + component : walked + "/" + component;
            int row = -1;
            for (int r = parent + 1; r < tree->GetList().SubtreeEnd(parent); ++r)
                if (tree->GetEntryPath(r).Str() == walked)
                    row = r;
            ASSERT_GE(row, 0) << walked;
            ASSERT_TRUE(KeyToRow(tree, row)) << walked;
        }
        // A click on the name shows the folder; the hidden file is not listed.
        m_user.ClickAt(TreeName(tree, tree->GetActiveRow()));
        ASSERT_TRUE(WaitUntil([&] { return files->GetCurrentFolder().Str() == target; }))
            << files->GetCurrentFolder().Str();
        EXPECT_EQ(CFSLTreeView::GetBrowserDir().Str(), target);
    }

    // View > New File Browser (the letters are those of the menu and its item); the new browser
    // window once both its panes are on screen.
    CFSLFrame* OpenBrowser(char viewMenu = 'V', char newBrowser = 'F') {
        Menu(viewMenu, newBrowser);
        CFSLFrame* browser = nullptr;
        WaitUntil([&] {
            browser = dynamic_cast<CFSLFrame*>(ActiveChild());
            return browser && browser->GetTreeView() && browser->GetFileView() &&
                   browser->GetTreeView()->IsWindowVisible() &&
                   browser->GetFileView()->IsWindowVisible();
        });
        return browser;
    }

    LOGFONT m_defaultFont{};
    fs::path m_fixture;
};

TEST_F(FileBrowserUserTest, WalkToAFolderAndSortItByEachOrder) {
    CFSLFrame* browser = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndWalk(&browser));
    CFSLFileView* files = browser->GetFileView();
    SaveScreen("browser-walked.png");

    // Each of the View menu's orders.
    const struct {
        char key;
        int mode;
        std::vector<std::string> order;
        const char* picture;
    } sorts[] = {
        {'N', kSortByName, {"sub", "alpha.txt", "Beta.iso", "gamma.bin"}, "browser-by-name.png"},
        {'Y', kSortByType, {"sub", "gamma.bin", "Beta.iso", "alpha.txt"}, "browser-by-type.png"},
        {'S', kSortBySize, {"sub", "Beta.iso", "alpha.txt", "gamma.bin"}, "browser-by-size.png"},
        {'D', kSortByDate, {"sub", "alpha.txt", "gamma.bin", "Beta.iso"}, "browser-by-date.png"},
        {'P', kSortByPosition, {}, "browser-by-position.png"},
    };
    for (const auto& s : sorts) {
        Menu('V', s.key);
        EXPECT_TRUE(WaitUntil([&] { return files->GetList().m_nSortMode == s.mode; })) << s.key;
        const std::vector<std::string> names = Names(files);
        if (!s.order.empty()) {
            EXPECT_EQ(names, s.order) << s.key;
        } else {
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                      (std::set<std::string>{"sub", "alpha.txt", "Beta.iso", "gamma.bin"}));
        }
        SaveScreen(s.picture);
    }
}

// Edit > Properties on the list: one file gives its File-Info (its data, the attribute boxes
// only shown), two give the File/Folder Info totals.
TEST_F(FileBrowserUserTest, PropertiesOfTheListShowTheFileAndTheTotals) {
    CFSLFrame* browser = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndWalk(&browser));
    CFSLFileView* files = browser->GetFileView();
    const int alpha = ListRow(files, "alpha.txt");
    ASSERT_GE(alpha, 0);
    m_user.ClickAt(ListName(files, alpha));
    ASSERT_TRUE(WaitUntil([&] { return files->IsRowSelected(alpha) && files->HasFocus(); }));

    ModalScript one;
    one.Then([&](CWnd* dialog) {
        auto* info = dynamic_cast<CDlgFileInfo*>(dialog);
        EXPECT_NE(info, nullptr);
        CString caption;
        dialog->GetWindowText(caption);
        EXPECT_EQ(caption, "File-Info");
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_NAME), "alpha.txt");
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_PATH), m_fixture.string());
        // 300 bytes take one 2048-byte block.
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_SIZE), FormatSizeKB(2, 300).Str());
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_CONTENTS), FormatFileFolderCount(1, 0).Str());
        EXPECT_FALSE(ItemText(dialog, IDC_FSL_INFO_CHANGED).empty());
        for (int box : {IDC_FSL_INFO_READ_ONLY, IDC_FSL_INFO_ARCHIVE, IDC_FSL_INFO_HIDDEN,
                        IDC_FSL_INFO_SYSTEM})
            EXPECT_FALSE(dialog->GetDlgItem(box)->IsWindowEnabled()) << box;
        SaveScreenshot(dialog, "browser-file-info.png");
        m_user.ClickItem(dialog, IDOK);
    });
    Menu('E', 'O');
    EXPECT_TRUE(one.WaitDone());

    // Shift+Down takes Beta.iso (20000 bytes, ten blocks) into the selection.
    m_user.ClickAt(ListName(files, alpha));
    ASSERT_TRUE(WaitUntil([&] { return files->HasFocus(); }));
    m_user.Press(WXK_DOWN, wxMOD_SHIFT);
    ASSERT_TRUE(WaitUntil([&] { return files->IsRowSelected(alpha + 1); }));
    ASSERT_TRUE(files->IsRowSelected(alpha));
    ModalScript two;
    two.Then([&](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CDlgFileFolderInfo*>(dialog), nullptr);
        CString caption;
        dialog->GetWindowText(caption);
        EXPECT_EQ(caption, "File/Folder Info");
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_PATH), m_fixture.string());
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_SIZE), FormatSizeKB(22, 20300).Str());
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_CONTENTS), FormatFileFolderCount(2, 0).Str());
        SaveScreenshot(dialog, "browser-file-folder-info.png");
        m_user.ClickItem(dialog, IDOK);
    });
    Menu('E', 'O');
    EXPECT_TRUE(two.WaitDone());
}

// The tree's own menu (a right click without a drag): Properties of a folder, and Add Network
// Drive, which takes a mounted folder as a new root and refuses a path that is not a full one.
TEST_F(FileBrowserUserTest, TheTreesMenuShowsAFolderAndAddsANetworkDrive) {
    CFSLFrame* browser = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndWalk(&browser));
    CFSLTreeView* tree = browser->GetTreeView();
    const int folder = tree->GetActiveRow();

    ModalScript info;
    info.Then([&](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CDlgFileInfo*>(dialog), nullptr);
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_NAME), "browse");
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_PATH), m_dir.Path().string());
        // Everything below it but the hidden file: five files, in it and in its sub-folder.
        EXPECT_EQ(ItemText(dialog, IDC_FSL_INFO_CONTENTS), FormatFileFolderCount(5, 1).Str());
        SaveScreenshot(dialog, "browser-folder-info.png");
        m_user.ClickItem(dialog, IDOK);
    });
    RightClickMenu(TreeName(tree, folder), 'o');
    EXPECT_TRUE(info.WaitDone());

    const std::string share = (m_fixture / "sub").string();
    ModalScript add;
    add.Then([&](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CDlgAddNetworkDrive*>(dialog), nullptr);
        m_user.ClickItem(dialog, IDC_FSL_INFO_PATH);
        m_user.TypeInto(dialog->GetDlgItem(IDC_FSL_INFO_PATH), share + "/");
        SaveScreenshot(dialog, "browser-add-network-drive.png");
        m_user.ClickItem(dialog, IDOK);
    });
    const int before = tree->GetList().GetSize();
    RightClickMenu(TreeName(tree, folder), 'n');
    EXPECT_TRUE(add.WaitDone());
    ASSERT_EQ(tree->GetList().GetSize(), before + 1);
    const CFSLTreeListEntry& added = tree->GetList()[before];
    EXPECT_EQ(added.m_strName.Str(), share);
    EXPECT_EQ(added.m_nDepth, 0);
    EXPECT_EQ(added.m_nDriveType, DRIVE_REMOTE);
    EXPECT_TRUE(added.m_bHasSubfolders);
    SaveScreen("browser-network-drive-added.png");

    // A path that does not start at the root names no mounted folder: it is refused.
    AfxClearMessageBoxLog();
    ModalScript relative;
    relative.Then([&](CWnd* dialog) {
        m_user.ClickItem(dialog, IDC_FSL_INFO_PATH);
        m_user.Type("server/share");
        m_user.ClickItem(dialog, IDOK);
    });
    RightClickMenu(TreeName(tree, folder), 'n');
    EXPECT_TRUE(relative.WaitDone());
    EXPECT_EQ(tree->GetList().GetSize(), before + 1);
    ASSERT_TRUE(WaitUntil([] { return !AfxGetMessageBoxLog().empty(); }));
    EXPECT_NE(AfxGetMessageBoxLog()[0].text.Find("server/share"), -1)
        << AfxGetMessageBoxLog()[0].text.Str();
}

// Files dragged with the mouse from the browser's list onto the file pane of an ISO window that
// stands beside it: the left button adds the file at once, the right button asks the filter
// dialog first and adds what it lets through.
TEST_F(FileBrowserUserTest, DragsFromTheListAddToAnIsoWindowBesideIt) {
    CFSLFrame* browser = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndWalk(&browser));
    CFSLFileView* files = browser->GetFileView();
    m_nextFile = (m_dir.Path() / "tree.kdi").string();
    Menu('F', 'O');
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<CIsoFrame*>(ActiveChild()) != nullptr; }));
    auto* iso = dynamic_cast<CIsoFrame*>(ActiveChild());
    auto* isoFiles = dynamic_cast<CIsoFileView*>(iso->GetSplitter().GetPane(0, 1));
    ASSERT_NE(isoFiles, nullptr);
    CIsoDoc* doc = iso->GetIsoDoc();
    // Window > Vertical: the windows side by side, none over another.
    Menu('W', 'V');
    ASSERT_TRUE(WaitUntil([&] {
        return isoFiles->IsWindowVisible() && files->IsWindowVisible() &&
               !ScreenRect(iso).Intersects(ScreenRect(browser));
    }));
    ASSERT_TRUE(WaitActive(Frame()));
    SaveScreen("browser-drag-side-by-side.png");

    auto hasRoot = [&](const std::string& name) {
        CIsoList* root = doc->GetRootList();
        for (int i = 0; i < root->GetSize(); ++i)
            if (root->GetEntry(i)->GetName() == name)
                return true;
        return false;
    };
    // Into the ISO file pane, below its rows: its current folder, the root.
    auto target = [&] {
        CRect client;
        isoFiles->GetClientRect(&client);
        return OnScreen(isoFiles, client.Width() / 2, client.bottom - 2 * isoFiles->GetRowHeight());
    };
    auto drag = [&](const std::string& name, wxMouseButton button) {
        const int row = ListRow(files, name);
        ASSERT_GE(row, 0) << name;
        const wxPoint from = ListName(files, row);
        const wxPoint to = target();
        m_user.MoveTo(from);
        m_sim.MouseDown(button);
        Deliver();
        for (int step = 1; step <= 4; ++step)
            m_user.MoveTo(from + (to - from) * step / 4);
        m_sim.MouseUp(button);
        Deliver();
    };

    ASSERT_FALSE(hasRoot("gamma.bin"));
    ASSERT_NO_FATAL_FAILURE(drag("gamma.bin", wxMOUSE_BTN_LEFT));
    EXPECT_TRUE(WaitUntil([&] { return hasRoot("gamma.bin"); }));
    SaveScreen("browser-drag-left-added.png");

    bool filterShown = false;
    ModalScript filter;
    filter.Then([&](CWnd* dialog) {
        filterShown = dynamic_cast<CDlgFilterFiles*>(dialog) != nullptr;
        SaveScreenshot(dialog, "browser-drag-right-filter.png");
        m_user.ClickItem(dialog, IDOK);
    });
    ASSERT_FALSE(hasRoot("alpha.txt"));
    ASSERT_NO_FATAL_FAILURE(drag("alpha.txt", wxMOUSE_BTN_RIGHT));
    EXPECT_TRUE(filter.WaitDone());
    EXPECT_TRUE(filterShown);
    EXPECT_TRUE(WaitUntil([&] { return hasRoot("alpha.txt"); }));
    SaveScreen("browser-drag-right-added.png");
}

// The font command from the tree's own menu: the toolkit's font dialog opens, a size typed into
// its size field and confirmed changes the font of both panes (their rows grow with it), a
// browser opened afterwards has it, and the settings keep it for the next run.
TEST_F(FileBrowserUserTest, AFontChosenFromTheTreesMenuChangesBothPanesAndIsKept) {
    CFSLFrame* browser = OpenBrowser();
    ASSERT_NE(browser, nullptr);
    CFSLTreeView* tree = browser->GetTreeView();
    CFSLFileView* files = browser->GetFileView();
    EXPECT_EQ(tree->GetPaneFont().lfHeight, -12);
    EXPECT_EQ(files->GetPaneFont().lfHeight, -12);
    const int treeRow = tree->GetRowHeight(), listRow = files->GetRowHeight();
    SaveScreen("browser-font-before.png");

    // The size field is the fourth stop of the Tab key from the search field, where the dialog
    // opens; the typed size is taken when the field is left, and Alt+S is the Select button.
    NativeDialogScript font;
    font.Then(AFX_FONT_DIALOG_TITLE, [this](const ScreenWindow& dialog) {
        for (int i = 0; i < 4; ++i)
            m_user.Press(WXK_TAB);
        m_user.Type("30");
        m_user.Press(WXK_TAB);
        SaveScreenshot(dialog, "browser-font-dialog.png");
        m_user.Press('S', wxMOD_ALT);
    });
    RightClickMenu(TreeName(tree, tree->GetActiveRow()), 'f');
    ASSERT_TRUE(font.WaitDone()) << "no font dialog came up";
    ASSERT_TRUE(WaitUntil([&] { return GetBrowserFont().lfHeight != -12; }))
        << "the chosen font did not reach the browser";
    const LOGFONT chosen = GetBrowserFont();
    // 30 points, whatever the screen's pixels to the inch, are far more than 12 pixels.
    EXPECT_LT(chosen.lfHeight, -24);
    for (CBrowserPane* pane : {static_cast<CBrowserPane*>(tree), static_cast<CBrowserPane*>(files)})
        EXPECT_EQ(pane->GetPaneFont().lfHeight, chosen.lfHeight);
    EXPECT_GT(tree->GetRowHeight(), treeRow);
    EXPECT_GT(files->GetRowHeight(), listRow);
    SaveScreen("browser-font-chosen.png");

    // Closed and opened again, the browser has the font.
    Menu('F', 'C');
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<CFSLFrame*>(ActiveChild()) != browser; }));
    CFSLFrame* again = OpenBrowser();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTreeView()->GetPaneFont().lfHeight, chosen.lfHeight);
    EXPECT_EQ(again->GetFileView()->GetPaneFont().lfHeight, chosen.lfHeight);

    // The settings keep it; the next run reads it back.
    m_session.Stop();
    EXPECT_EQ(CProfileStore("Software\\Zarvel\\Kelo - Caldra")
                  .GetString("Settings", "BrowserFont", "")
                  .Str(),
              FormatBrowserFont(chosen).Str());
    SetBrowserFont(m_defaultFont);
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    EXPECT_EQ(GetBrowserFont().lfHeight, chosen.lfHeight);
    CFSLFrame* next = OpenBrowser();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetFileView()->GetPaneFont().lfHeight, chosen.lfHeight);
    SaveScreen("browser-font-next-run.png");
}

// Help in the browser, the three ways a user asks for it: Help in the tree's menu, Help in the
// list's menu, and F1 in a pane. Each opens the browser's topic, and with no help book beside the
// program says that help is not installed.
TEST_F(FileBrowserUserTest, HelpFromThePanesMenusAndF1OpensTheBrowsersTopic) {
    CFSLFrame* browser = OpenBrowser();
    ASSERT_NE(browser, nullptr);
    CFSLTreeView* tree = browser->GetTreeView();
    CFSLFileView* files = browser->GetFileView();
    auto belowTheRows = [&] {
        CRect client;
        files->GetClientRect(&client);
        return OnScreen(files, client.Width() / 2, client.bottom - 10);
    };
    const struct {
        const char* way;
        std::function<void()> ask;
    } ways[] = {
        {"the tree's menu", [&] { RightClickMenu(TreeName(tree, tree->GetActiveRow()), 'h'); }},
        {"the list's menu", [&] { RightClickMenu(belowTheRows(), 'h'); }},
        {"F1 in the list",
         [&] {
             ASSERT_TRUE(WaitUntil([&] { return files->HasFocus(); }));
             m_user.Press(WXK_F1);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        AfxClearHelpLog();
        AfxClearMessageBoxLog();
        way.ask();
        ASSERT_TRUE(WaitUntil([] { return !AfxGetHelpLog().empty(); })) << "no help was asked for";
        EXPECT_EQ(AfxGetHelpLog().back().data, kBrowserHelpContext);
        CString notInstalled;
        notInstalled.LoadString(IDS_HELP_NOT_INSTALLED);
        EXPECT_TRUE(WaitUntil([&] {
            for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
                if (box.text == notInstalled)
                    return true;
            return false;
        })) << "the missing help book went unsaid";
    }
}

// With the German language module the browser speaks German: the list's column titles, the
// panes' menus, Add Network Drive reached with the German menus' letters, and the templates of
// File-Info and File/Folder Info.
TEST_F(FileBrowserUserTest, InGermanTheBrowsersColumnsMenusAndDialogsAreGerman) {
    m_session.Stop();
    CProfileStore("Software\\Zarvel\\Kelo - Caldra").WriteString("Language", "Current", "German");
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    struct ProgramTexts {
        ~ProgramTexts() { AfxSetResourceHandle(nullptr); }
    } programTextsAfterwards;
    CFSLFrame* browser = OpenBrowser('A', 'D');
    ASSERT_NE(browser, nullptr);
    CFSLTreeView* tree = browser->GetTreeView();
    CFSLFileView* files = browser->GetFileView();
    EXPECT_EQ(files->ColumnTitle(1), "Name");
    EXPECT_EQ(files->ColumnTitle(2), "Größe");
    EXPECT_EQ(files->ColumnTitle(3), "Zuletzt geändert");
    EXPECT_EQ(files->ColumnTitle(4), "Attribut");
    SaveScreen("browser-german.png");

    EXPECT_EQ(
        MenuLabels(TreeName(tree, tree->GetActiveRow())),
        (std::vector<std::string>{"Alles &markieren", "Markierung &umkehren", "Ei&genschaften...",
                                  "&Schriftart...", "&Hilfe", "&Netzlaufwerk hinzufügen..."}));
    CRect client;
    files->GetClientRect(&client);
    EXPECT_EQ(
        MenuLabels(OnScreen(files, client.Width() / 2, client.bottom - 10)),
        (std::vector<std::string>{"Alles &markieren", "Nach &Name", "Nach &Typ", "Nach &Größe",
                                  "Nach D&atum", "Nach &Position", "&Schriftart...", "&Hilfe"}));

    // The information dialogs as the language module has them. (They are opened on screen in
    // English above; opened here, the pictures they load are reported lost at exit.)
    const struct {
        UINT id;
        const char* caption;
        std::vector<std::string> labels;
    } dialogs[] = {
        {IDD_FSL_FILE_INFO,
         "Datei-Info",
         {"Pfad:", "Größe:", "Inhalt:", "Erstellt:", "Geändert:", "Dateiattribute",
          "&Schreibgeschützt", "&Archiv", "&Versteckt"}},
        {IDD_FSL_FILE_FOLDER_INFO, "Datei-/Ordner-Info", {"Pfad:", "Größe:"}},
    };
    for (const auto& d : dialogs) {
        const AfxDialogTemplate* dialog =
            AfxFindDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(d.id));
        ASSERT_NE(dialog, nullptr) << d.id;
        EXPECT_EQ(dialog->caption, d.caption);
        std::set<std::string> texts;
        for (const AfxDialogItem& item : dialog->items)
            texts.insert(item.text);
        for (const std::string& label : d.labels)
            EXPECT_EQ(texts.count(label), 1u) << d.caption << ": " << label;
    }

    ModalScript network;
    network.Then([&](CWnd* dialog) {
        EXPECT_EQ(TextOf(dialog), "Netzlaufwerk hinzufügen");
        EXPECT_EQ(TextOf(dialog->GetDlgItem(IDCANCEL)), "Abbrechen");
        SaveScreenshot(dialog, "browser-german-network-drive.png");
        m_user.ClickItem(dialog, IDCANCEL);
    });
    RightClickMenu(TreeName(tree, tree->GetActiveRow()), 'n');
    EXPECT_TRUE(network.WaitDone());
}

// A Video-CD as a user makes it: File > New with the Video-CD type chosen in the sheet, two
// MPEG files dragged in from the browser beside it, each behind the last, and File > Write CD
// with the sheet's defaults (speed measured, simulation, write) onto a blank CD-R in the bus's
// emulated recorder: every pass ends well, and vcd-info reads the disc as a Video-CD 2.0 with
// both MPEG tracks and their entries. The test runs on two buses: a recorder whose driver writes
// disc-at-once through the vendor cue layout (raw sectors), and one it writes with the standard
// cue sheet (2336-byte blocks).
TEST_F(FileBrowserUserTest, AVideoCdIsMadeFromFilesDroppedFromTheBrowser) {
    // What the program's start installs before its application object runs: the type flags the
    // new-compilation sheet lists by, and the write-status dialog of every burn.
    InstallShellCompilationUi();
    m_fixture = m_dir.Path() / "videos";
    fs::create_directories(m_fixture);
    ASSERT_TRUE(kelotest::HaveTool("ffmpeg") && kelotest::HaveTool("vcd-info"));
    ASSERT_FALSE(vcdtest::MakeVcdStream(m_dir, "videos/first.mpg", "pal-vcd", 2, 440).empty());
    ASSERT_FALSE(vcdtest::MakeVcdStream(m_dir, "videos/second.mpg", "ntsc-vcd", 2, 660).empty());
    CFSLFrame* browser = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndWalk(&browser));
    CFSLFileView* files = browser->GetFileView();

    // File > New: the Video-CD row of the sheet's list, then New.
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            CCompilationTypeList* types = sheet->GetTypeList();
            ASSERT_TRUE(WaitUntil([&] {
                return types->IsWindowVisible() && types->FindType(IDR_TEMPLATE_VIDEO) >= 0;
            }));
            // The Video-CD is the list's last row, below its fold: a click on the first row,
            // then End.
            CRect item;
            types->GetItemRect(0, &item, 0);
            types->ClientToScreen(&item);
            m_user.ClickAt(wxPoint(item.CenterPoint().x, item.CenterPoint().y));
            ASSERT_TRUE(WaitFocus(types));
            m_user.Press(WXK_END);
            EXPECT_TRUE(WaitUntil([&] { return sheet->GetType() == IDR_TEMPLATE_VIDEO; }));
            SaveScreenshot(sheet, "vcd-new-sheet.png");
            m_user.ClickItem(sheet, IDOK);
        });
        Menu('F', 'N');
        EXPECT_TRUE(script.WaitDone());
    }
    CVCDFrame* frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        frame = dynamic_cast<CVCDFrame*>(ActiveChild());
        return frame && frame->GetVcdView() && frame->GetVcdView()->IsWindowVisible();
    }));
    CVCDView* view = frame->GetVcdView();
    CVCDDoc* doc = frame->GetVcdDoc();
    ASSERT_NE(doc, nullptr);
    // A new Video-CD shows its ISO track alone.
    EXPECT_EQ(view->LastIndex(), 0);
    EXPECT_EQ(view->CellText(0, 0), "1");
    EXPECT_EQ(view->CellText(0, 1), "ISO 9660 Track");

    // Window > Vertical: the browser and the Video-CD side by side.
    Menu('W', 'V');
    ASSERT_TRUE(WaitUntil([&] {
        return view->IsWindowVisible() && files->IsWindowVisible() &&
               !ScreenRect(frame).Intersects(ScreenRect(browser));
    }));
    ASSERT_TRUE(WaitActive(Frame()));
    auto drag = [&](const std::string& name) {
        const int row = ListRow(files, name);
        ASSERT_GE(row, 0) << name;
        const wxPoint from = ListName(files, row);
        CRect client;
        view->GetClientRect(&client);
        const wxPoint to =
            OnScreen(view, client.Width() / 2, client.bottom - 2 * view->GetRowHeight());
        m_user.MoveTo(from);
        m_sim.MouseDown(wxMOUSE_BTN_LEFT);
        Deliver();
        for (int step = 1; step <= 4; ++step)
            m_user.MoveTo(from + (to - from) * step / 4);
        m_sim.MouseUp(wxMOUSE_BTN_LEFT);
        Deliver();
    };
    ASSERT_NO_FATAL_FAILURE(drag("first.mpg"));
    ASSERT_TRUE(WaitUntil([&] { return doc->GetMPEGPart()->GetTrackCount() == 1; }));
    ASSERT_NO_FATAL_FAILURE(drag("second.mpg"));
    ASSERT_TRUE(WaitUntil([&] { return doc->GetMPEGPart()->GetTrackCount() == 2; }));
    // Dropped below the rows, each goes behind the last.
    EXPECT_EQ(view->CellText(1, 1), "first.mpg");
    EXPECT_EQ(view->CellText(2, 0), "3");
    EXPECT_EQ(view->CellText(2, 1), "second.mpg");
    ASSERT_TRUE(WaitUntil([&] { return view->IsWindowVisible(); }));
    SaveScreen("vcd-files-dropped.png");

    // File > Write CD: the write sheet of the Video-CD, then Write, to a blank CD-R in the
    // emulated recorder.
    auto bus = std::dynamic_pointer_cast<aspi::CVirtualBus>(aspi::ActiveBackend());
    ASSERT_NE(bus, nullptr);
    auto* mmc = dynamic_cast<aspi::CMmcRecorder*>(bus->Device(0, 1, 0));
    ASSERT_NE(mmc, nullptr);
    mmc->SetRealTime(false);
    // The pictures of the write name the recorder's model: the test runs on two buses.
    const std::string model = mmc->Product();
    mmc->RemoveDisc();
    mmc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    ASSERT_NE(GetCurrentRecorder(), nullptr);
    bool finished = false;
    int passes = 3; // the speed test, the simulation and the write
    CBurnStatusDlg::SetFinishHook([&](CBurnStatusDlg* status) {
        EXPECT_TRUE(WaitActive(status));
        finished = true;
        SaveScreenshot(status, "vcd-write-status-" + model + ".png");
        // The run's records are its phases (each pass begun and done), no failure.
        int phases = 0;
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
            char line[300] = {};
            e->GetDescriptionLine(0, line, sizeof line);
            if (std::string(e->GetTypeName()) == "Phase")
                ++phases;
            else
                ADD_FAILURE() << e->GetTypeName() << ": " << line;
        }
        EXPECT_EQ(phases, 2 * passes);
        m_user.ClickItem(status, IDC_STATUS_DISCARD);
    });
    struct HookReset {
        ~HookReset() { CBurnStatusDlg::SetFinishHook(nullptr); }
    } hookReset;
    {
        ModalScript script;
        script.Then([&](CWnd* modal) {
            auto* sheet = dynamic_cast<CNewDlog*>(modal);
            ASSERT_NE(sheet, nullptr) << TextOf(modal);
            EXPECT_EQ(sheet->GetType(), IDR_TEMPLATE_VIDEO);
            CBurnCDGeneral* page = sheet->GetBurnPage();
            ASSERT_NE(page, nullptr);
            sheet->SetActivePage(page);
            ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible(); }));
            // The sheet's defaults: the speed measured, a simulation, then the write.
            for (int id : {IDC_BURN_DETERMINE_SPEED, IDC_BURN_SIMULATE})
                EXPECT_TRUE(page->IsDlgButtonChecked(id)) << id;
            // A Video-CD is written disc-at-once alone: the sheet shows that mode as the one
            // used, with no other to choose.
            CWnd* dao = page->GetDlgItem(IDC_BURN_DAO);
            ASSERT_NE(dao, nullptr);
            EXPECT_TRUE(dao->IsWindowVisible());
            EXPECT_TRUE(page->IsDlgButtonChecked(IDC_BURN_DAO));
            EXPECT_FALSE(dao->IsWindowEnabled());
            if (!page->IsDlgButtonChecked(IDC_BURN_WRITE)) {
                m_user.ClickItem(page, IDC_BURN_WRITE);
                EXPECT_TRUE(WaitUntil([&] { return page->IsDlgButtonChecked(IDC_BURN_WRITE); }));
            }
            SaveScreenshot(sheet, "vcd-write-sheet-" + model + ".png");
            m_user.ClickItem(sheet, IDOK);
        });
        // The disc before the simulation, and again between the simulation and the write (the
        // recorder is one that is given its disc again).
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        m_user.ChooseMenuItem('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("the write to end", [&] { return finished; }));
    // The ISO track and the two MPEG tracks, each a Mode 2 track, on a finalized disc.
    ASSERT_TRUE(WaitFor("three tracks on the disc", [&] {
        return mmc->Disc() && mmc->Disc()->Tracks().size() == 3 && mmc->Disc()->Finalized();
    }));
    SaveScreen("vcd-written-" + model + ".png");
    // The disc as raw sectors with a cue sheet, which the Video-CD tools read: what vcd-info says
    // of it and the MPEG streams vcdxrip takes back out of it.
    struct Judged {
        std::string info;
        std::vector<std::vector<unsigned char>> streams;
    };
    auto judge = [&](const kelotest::TempDir& into) {
        Judged judged;
        const aspi::CCdDisc& disc = *mmc->Disc();
        for (const aspi::CCdTrack& track : disc.Tracks()) {
            SCOPED_TRACE(track.number);
            EXPECT_EQ(track.dataMode, 2);
            EXPECT_GT(track.length, 0);
        }
        EXPECT_FALSE(vcdtest::DiscToBinCue(disc, into, "written").empty());
        const kelotest::ToolResult info = kelotest::RunTool(
            "cd " + kelotest::Quote(into.Str()) + " && vcd-info --no-banner -c written.cue 2>&1");
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(info.output.find("VCD 2.0"), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("CD-ROM TRACKS (1 - 3)"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("entries: 2"), std::string::npos) << info.output;
        judged.info = info.output;
        const kelotest::ToolResult rip = kelotest::RunTool(
            "cd " + kelotest::Quote(into.Str()) + " && vcdxrip --cue-file=written.cue -p 2>&1");
        EXPECT_EQ(rip.exitCode, 0) << rip.output;
        for (const char* name : {"avseq01.mpg", "avseq02.mpg"}) {
            judged.streams.push_back(kelotest::ReadFileBytes(into / name));
            EXPECT_FALSE(judged.streams.back().empty()) << name << ": " << rip.output;
        }
        return judged;
    };
    kelotest::TempDir firstDisc;
    const Judged first = judge(firstDisc);

    // ---- File > Save As, File > Close, then File > 1 (the recent file) opens it again: the
    // same tracks, and no question about changes on the way.
    const fs::path saved = m_dir.Path() / "videos.kdv";
    m_nextFile = saved.string();
    ASSERT_TRUE(WaitActive(Frame()));
    m_user.Click(view);
    ASSERT_TRUE(WaitFocus(view));
    Menu('F', 'A');
    ASSERT_TRUE(WaitFor("the file saved", [&] { return fs::exists(saved) && !doc->IsModified(); }));
    EXPECT_GT(fs::file_size(saved), 0u);
    Menu('F', 'C');
    ASSERT_TRUE(WaitFor("the window closed",
                        [&] { return dynamic_cast<CVCDFrame*>(ActiveChild()) != frame; }));
    m_user.ChooseMenuItem('F', '1');
    ASSERT_TRUE(WaitFor("the compilation again", [&] {
        frame = dynamic_cast<CVCDFrame*>(ActiveChild());
        return frame && frame->GetVcdView() && frame->GetVcdView()->IsWindowVisible();
    }));
    view = frame->GetVcdView();
    doc = frame->GetVcdDoc();
    EXPECT_EQ(doc->GetPathName().Str(), saved.string());
    EXPECT_EQ(view->LastIndex(), 2);
    EXPECT_EQ(view->CellText(0, 1), "ISO 9660 Track");
    EXPECT_EQ(view->CellText(1, 1), "first.mpg");
    EXPECT_EQ(view->CellText(2, 1), "second.mpg");
    SaveScreen("vcd-reopened.png");

    // ---- File > Write CD from the reopened compilation, writing alone, onto a new blank CD-R:
    // the disc is the one written before it was saved.
    mmc->RemoveDisc();
    mmc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    finished = false;
    passes = 1;
    {
        ModalScript script;
        script.Then([&](CWnd* modal) { ConfirmWriteOnly(m_user, modal); });
        script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
        m_user.ChooseMenuItem('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitFor("the second write to end", [&] { return finished; }));
    ASSERT_TRUE(WaitFor("three tracks on the second disc", [&] {
        return mmc->Disc() && mmc->Disc()->Tracks().size() == 3 && mmc->Disc()->Finalized();
    }));
    kelotest::TempDir secondDisc;
    const Judged second = judge(secondDisc);
    EXPECT_EQ(second.info, first.info);
    ASSERT_EQ(second.streams.size(), first.streams.size());
    for (std::size_t i = 0; i < first.streams.size(); ++i)
        EXPECT_TRUE(second.streams[i] == first.streams[i]) << "stream " << i + 1;

    // ---- an MPEG file moved away: Write CD names it and writes nothing
    const fs::path gone = m_dir.Path() / "videos" / "second.mpg";
    fs::rename(gone, m_dir.Path() / "second.mpg.away");
    mmc->RemoveDisc();
    mmc->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
    finished = false;
    AfxClearMessageBoxLog();
    {
        ModalScript script;
        script.Then([&](CWnd* modal) { ConfirmWriteOnly(m_user, modal); });
        m_user.ChooseMenuItem('F', 'W');
        EXPECT_TRUE(script.WaitDone());
    }
    ASSERT_TRUE(WaitUntil([] { return !AfxGetMessageBoxLog().empty(); }));
    const std::string said = AfxGetMessageBoxLog().back().text.Str();
    EXPECT_NE(said.find(gone.string()), std::string::npos) << said;
    EXPECT_EQ(said.find("MPEG ITEM"), std::string::npos) << said;
    SaveScreen("vcd-file-missing.png");
    EXPECT_FALSE(finished) << "a write was started";
    ASSERT_NE(mmc->Disc(), nullptr);
    EXPECT_TRUE(mmc->Disc()->Tracks().empty());
}

} // namespace
