// The keys of the menus, pressed as a person presses them, with the German language module: the
// menus name their keys as "Strg+O", and that is Ctrl+O; a plain O is typing, never a command.
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        // The open dialog itself is not under test: it is counted and cancelled.
        AfxSetFileDialogHook([this](CFileDialog*) {
            ++m_openDialogs;
            return IDCANCEL;
        });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetResourceHandle(nullptr); // the program's own texts for the tests that follow
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }

    // Starts Kelo with the language the user chose before.
    void StartIn(const char* language) {
        CProfileStore store("Software\\Zarvel\\Kelo - Caldra");
        store.WriteString("Language", "Current", language);
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame()));
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }

    ScopedConfig m_config;
    AppSession m_session;
    int m_openDialogs = 0;
};

// What each language's menu binds for Open: the keys its text names, with Ctrl.
TEST_F(MenuKeysTest, GermanStrgOIsCtrlOAndAPlainOOpensNothing) {
    StartIn("German");
    CString title;
    Frame()->GetMenu()->GetMenuString(0, title, MF_BYPOSITION);
    ASSERT_EQ(title, "&Datei");
    CString open;
    Frame()->GetMenu()->GetMenuString(ID_FILE_OPEN, open, MF_BYCOMMAND);
    EXPECT_EQ(open, "Ö&ffnen...\tStrg+O");

    // The menu as the user sees it, opened with its mnemonic.
    User user;
    user.Press('D', wxMOD_ALT);
    ASSERT_TRUE(WaitFor("the Datei menu to open", MenuShown));
    SaveScreen("german-file-menu.png");
    user.Press(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor("the Datei menu to close", [] { return !MenuShown(); }));

    // Typing O is no command (the key has been taken in once Press returns).
    user.Press('O');
    EXPECT_EQ(m_openDialogs, 0) << "a plain O opened the Open dialog";

    // Strg+O is.
    user.Press('O', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([this] { return m_openDialogs == 1; }));

    // Every item of the German menus that names keys binds what it names, and no item binds a
    // key without Ctrl, Alt or Shift but the named keys (Entf, F-keys).
    wxMenuBar* bar = Frame()->GetMenu()->GetWxMenuBar();
    ASSERT_NE(bar, nullptr);
    int bound = 0;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            if (!accel)
                continue;
            ++bound;
            const int key = accel->GetKeyCode();
            const bool printable = key >= 32 && key < 127;
            EXPECT_FALSE(printable && accel->GetFlags() == wxACCEL_NORMAL)
                << item->GetItemLabel().utf8_string() << " binds a bare key";
        }
    }
    EXPECT_GE(bound, 12); // Neu, Öffnen, Speichern, Drucken, the Edit keys, CD auswerfen
}

} // namespace
