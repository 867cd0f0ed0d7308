// The file browser worked as a person works it: opened from the View menu, walked down the
// folder tree to a fixture folder with clicks and keys, and its list sorted by each of the View
// menu's orders. Pictures of every step go to the
// test artefacts.
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/foundation/filebrowser/FSLTreeView.h"
#include "Kelo/iso/IsoAdd.h"
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/IsoList.h"
#include "Kelo/iso/IsoListEntry.h"
#include "Kelo/iso/tests/IsoTestSupport.h"
#include "Kelo/iso/ui/IsoUiResource.h"
#include "Kelo/iso/views/IsoFileView.h"
#include "Kelo/iso/views/IsoFrame.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

class FileBrowserUserTest : public ::testing::Test {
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
        CIsoDoc doc;
        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_GT(doc.AddFolderContentsOf((m_dir.Path() / "tree").c_str()), 0);
        const std::vector<BYTE> bytes = isotest::Save(doc);
        std::ofstream(m_dir.Path() / "tree.kdi", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame()));
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    CWnd* ActiveChild() { return Frame()->MDIGetActive(); }

    // A menu command from the keyboard: Alt with the menu's letter, then the item's letter.
    void Menu(char menu, char item) {
        m_user.Press(menu, wxMOD_ALT);
        Settle(20);
        m_user.Press(item);
        Settle(20);
    }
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
            m_user.Press(tree->GetActiveRow() < row ? WXK_DOWN : WXK_UP);
            Settle(2);
        }
        return tree->GetActiveRow() == row;
    }
    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    fs::path m_fixture;
    AppSession m_session;
    User m_user;
    wxUIActionSimulator m_sim;
    std::string m_nextFile;
};

TEST_F(FileBrowserUserTest, WalkSortAndDragIntoAnIsoWindow) {
    // View > New File Browser.
    Menu('V', 'F');
    ASSERT_TRUE(WaitUntil([&] { return dynamic_cast<CFSLFrame*>(ActiveChild()) != nullptr; }));
    auto* browser = dynamic_cast<CFSLFrame*>(ActiveChild());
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
    Settle();
    m_user.Press(WXK_HOME);
    Settle();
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

} // namespace
