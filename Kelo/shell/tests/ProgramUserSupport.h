// The program as the GUI tests of its windows meet it: started in the test process with its
// settings in a folder of the test's own, the main window up and active, the message boxes
// answered and logged, the file dialogs answered with the file the test names next. A test
// fixture derives from ProgramUserFixture and adds only its own steps.
#pragma once

#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <string>

class CMainFrame;

namespace shelltest {

class ProgramUserFixture : public ::testing::Test {
protected:
    // Starts the program; the file browser it opens at start stays open.
    void SetUp() override;
    void TearDown() override;
    // The answer to a message box; every box is logged whatever the answer.
    virtual int AnswerMessageBox(const AfxMessageBoxRecord& box);

    CMainFrame* Frame();
    // A menu command from the keyboard: Alt with the menu's letter, then the item's letter.
    void Menu(char menu, char item);

    ScopedConfig m_config;
    kelotest::TempDir m_dir;
    AppSession m_session;
    kelotest::gui::User m_user;
    wxUIActionSimulator m_sim;
    // The file the next file dialog answers with; the dialog is cancelled when it is empty.
    std::string m_nextFile;
    // How many file dialogs were asked for.
    int m_fileDialogs = 0;
};

} // namespace shelltest
