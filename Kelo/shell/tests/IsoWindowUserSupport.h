// The steps the GUI tests of the ISO window share: the program started in the test process, a
// compilation of a small tree saved as an earlier session would have left it, File > Open of it
// from the keyboard with the file chosen in the dialog, and the places on screen of the rows the
// tests click. A test fixture derives from IsoWindowUserFixture and keeps only its own steps.
#pragma once

#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <filesystem>
#include <string>

class CIsoFileView;
class CIsoFrame;
class CIsoTreeView;
class CMainFrame;

namespace shelltest {

// Writes a compilation file of the folder's contents.
void SaveCompilation(const std::filesystem::path& folder, const std::filesystem::path& file);

class IsoWindowUserFixture : public ::testing::Test {
protected:
    // The small tree of isotest::MakeFixtureTree is made as m_dir/tree; the program starts with
    // its main window active. File dialogs answer with m_nextFile (Cancel when it is empty).
    void SetUp() override;
    void TearDown() override;
    // The answer to a message box; every box is logged whatever the answer.
    virtual int AnswerMessageBox(const AfxMessageBoxRecord& box);

    CMainFrame* Frame();
    CIsoFrame* ActiveIsoFrame();
    // File > Open with the file chosen in the dialog; the new ISO window once both panes show,
    // null when no new one came up.
    CIsoFrame* OpenWithTheMenu(const std::filesystem::path& file);
    // The compilation of the fixture tree saved as m_dir/tree.kdi and opened with File > Open.
    CIsoFrame* OpenFixture();

    static CIsoTreeView* Tree(CIsoFrame* frame);
    static CIsoFileView* Files(CIsoFrame* frame);
    // A point of a view's client area on the screen.
    static wxPoint OnScreen(CWnd* view, int x, int y);
    // The middle of a tree row's name (dx moves along it) and of its expander box; the middle of
    // a file row's name. Two clicks in a row that are to be no double click land more than the
    // toolkit's double-click distance apart.
    static wxPoint TreeName(CIsoTreeView* tree, int row, int dx = 0);
    static wxPoint TreeExpander(CIsoTreeView* tree, int row);
    static wxPoint FileName(CIsoFileView* files, int row, int dx = 0);
    // Moves the pointer there and clicks, letting the toolkit take each in.
    void ClickAt(const wxPoint& at);

    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    AppSession m_session;
    kelotest::gui::User m_user;
    wxUIActionSimulator m_sim;
    std::string m_nextFile;
};

} // namespace shelltest
