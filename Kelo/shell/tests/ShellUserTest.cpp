// The main window worked as a person works it: the pointer on the tool bar, clicks, keys and the
// menus opened from the keyboard, under the window manager of tools/with-display, with the
// emulated recorder of tests/data/emulated.bus.
#include "Kelo/shell/DlgAbout.h"
#include "Kelo/shell/DlgForeignImageSettings.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/WindowPlacement.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

std::string ResourceText(UINT id) {
    CString s;
    s.LoadString(id);
    return s.Str();
}

// The status bar's prompt of a command: the first line of its string.
std::string Prompt(UINT id) {
    const std::string s = ResourceText(id);
    return s.substr(0, s.find('\n'));
}

// The toolkit's consistency checks during a test, collected instead of printed.
std::vector<std::string>& ToolkitChecks() {
    static std::vector<std::string> checks;
    return checks;
}

class ShellUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        ToolkitChecks().clear();
        m_previousAssert = wxSetAssertHandler([](const wxString& file, int line, const wxString&,
                                                 const wxString& cond, const wxString& msg) {
            ToolkitChecks().push_back(
                std::string(msg.utf8_str()) + " (" + std::string(cond.utf8_str()) + ", " +
                std::string(file.utf8_str()) + ":" + std::to_string(line) + ")");
        });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
        AfxSetDialogHook(nullptr);
        wxSetAssertHandler(m_previousAssert);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    std::string Pane0() { return Frame()->GetStatusBar().GetPaneText(0).Str(); }
    bool BoxShown(UINT id) {
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            if (box.text.Str() == ResourceText(id))
                return true;
        return false;
    }
    // Starts Kelo and waits until its main window is up and has the focus.
    void StartKelo(std::initializer_list<std::string> args = {"Kelo", "-nosplash"}) {
        ASSERT_TRUE(m_session.Start(args));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
    }

    ScopedConfig m_config;
    AppSession m_session;
    wxAssertHandler_t m_previousAssert = nullptr;
};

// Start-up prints no complaint of the toolkit, and the View menu opened from the keyboard shows
// its check items without one either.
TEST_F(ShellUserTest, StartingAndOpeningTheMenusRaisesNoToolkitComplaint) {
    StartKelo();
    User user;
    user.Press('V', wxMOD_ALT);
    EXPECT_TRUE(WaitFor("the View menu to open", MenuShown));
    user.Press(WXK_ESCAPE);
    user.Press(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor("the View menu to close", [] { return !MenuShown(); }));
    EXPECT_TRUE(ToolkitChecks().empty()) << ToolkitChecks().front();
}

// The View menu's ticks show whether the tool bar and the status bar are shown: both are ticked
// at the start; Status Bar chosen hides the bar and takes its tick away, chosen again brings both
// back.
TEST_F(ShellUserTest, TheViewMenuTicksFollowTheBarsShown) {
    StartKelo();
    User user;
    auto ticked = [&](UINT id) {
        CMenu* menu = Frame()->GetMenu();
        return menu && (menu->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    // The ticks of the View menu once it is open, as the user sees them.
    auto ticksShown = [&](bool toolbar, bool status, const std::string& picture) {
        user.Press('V', wxMOD_ALT);
        bool shown = WaitUntil([&] {
            return ticked(ID_VIEW_TOOLBAR) == toolbar && ticked(ID_VIEW_STATUS_BAR) == status;
        });
        SaveScreen(picture);
        user.Press(WXK_ESCAPE);
        user.Press(WXK_ESCAPE);
        return shown;
    };
    CStatusBar& status = Frame()->GetStatusBar();
    EXPECT_TRUE(Frame()->GetToolBar().IsWindowVisible());
    EXPECT_TRUE(status.IsWindowVisible());
    EXPECT_TRUE(ticksShown(true, true, "view-menu-ticks.png"));

    user.ChooseMenuItem('V', 'B');
    ASSERT_TRUE(WaitUntil([&] { return !status.IsWindowVisible(); }));
    EXPECT_TRUE(ticksShown(true, false, "view-menu-no-status-bar.png"));
    user.ChooseMenuItem('V', 'B');
    ASSERT_TRUE(WaitUntil([&] { return status.IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(ticksShown(true, true, "view-menu-status-bar-back.png"));
}

// Hovering a tool button shows its prompt; leaving the tool bar brings the idle text back. A menu
// item highlighted from the keyboard shows its prompt; closing the menu brings the idle text back.
TEST_F(ShellUserTest, TheStatusBarShowsThePromptOfTheToolOrMenuItemUnderThePointer) {
    StartKelo();
    User user;
    const std::string idle = Prompt(AFX_IDS_IDLEMESSAGE);
    ASSERT_EQ(Pane0(), idle);
    for (UINT tool : {ID_FILE_OPEN, ID_RECORDER_EJECT, ID_APP_ABOUT}) {
        ASSERT_TRUE(user.HoverTool(Frame()->GetToolBar(), tool));
        EXPECT_TRUE(WaitUntil([&] { return Pane0() == Prompt(tool); }))
            << "tool " << tool << " shows \"" << Pane0() << "\"";
    }
    CRect client;
    Frame()->GetClientRect(&client);
    Frame()->ClientToScreen(&client);
    user.MoveTo(wxPoint(client.CenterPoint().x, client.CenterPoint().y));
    EXPECT_TRUE(WaitUntil([&] { return Pane0() == idle; })) << Pane0();

    // The File menu from the keyboard, one item down.
    user.Press('F', wxMOD_ALT);
    user.Press(WXK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return !Pane0().empty() && Pane0() != idle; }))
        << "a highlighted menu item leaves the status bar \"" << Pane0() << "\"";
    user.Press(WXK_ESCAPE);
    user.Press(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return Pane0() == idle; })) << Pane0();
}

// About from the tool bar, as from the menu (the tool bar's commands reach the frame); Escape
// closes it.
TEST_F(ShellUserTest, TheAboutToolButtonOpensTheAboutWindow) {
    StartKelo();
    User user;
    ASSERT_TRUE(user.ClickTool(Frame()->GetToolBar(), ID_APP_ABOUT));
    ASSERT_TRUE(WaitUntil([&] { return Frame()->GetAboutWindow() != nullptr; }))
        << "clicking the About button did nothing";
    CDlgAbout* about = Frame()->GetAboutWindow();
    ASSERT_TRUE(WaitActive(about));
    // The window is the picture's size, with no blank area beside or under it.
    CRect client;
    about->GetClientRect(&client);
    EXPECT_EQ(CSize(client.Width(), client.Height()), about->GetPictureSize());
    // A dialog of fixed size is moved and closed: the program asks the window manager for no
    // more, and the window manager offers no maximising. (Some window managers keep their own
    // minimise button on every window whatever the program asks.)
    const ScreenWindow screen = ActiveScreenWindow();
    const std::vector<long> hints = MotifHints(screen);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_EQ(hints[0] & 1, 1) << "the functions are given";
    EXPECT_EQ(hints[1] & (0x2 | 0x8 | 0x10), 0) << "resize, minimise or maximise asked";
    const std::vector<std::string> actions = AllowedActions(screen);
    EXPECT_FALSE(actions.empty()) << "the window manager announced nothing";
    for (const char* action :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), action), 0) << action;
    SaveScreenshot(about, "kelo-about.png");
    user.Press(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return Frame()->GetAboutWindow() == nullptr; }));
}

// Eject from the tool bar tells how it went in the status bar; the emulated tray opens.
TEST_F(ShellUserTest, EjectFromTheToolBarSaysThatTheDiscWasEjected) {
    StartKelo();
    User user;
    ASSERT_TRUE(user.ClickTool(Frame()->GetToolBar(), ID_RECORDER_EJECT));
    EXPECT_TRUE(WaitUntil([&] { return Pane0() == ResourceText(IDS_EJECTED); })) << Pane0();
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

// Help asked from the menu with the keyboard and from the context-help tool button says that help
// is not installed when no help book lies beside the program.
TEST_F(ShellUserTest, HelpFromTheMenuAndTheToolBarSaysThatHelpIsNotInstalled) {
    StartKelo();
    User user;
    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"Help Topics",
         [&] {
             // The File menu, then Left wraps round to the last menu, whose first item it is.
             user.Press('F', wxMOD_ALT);
             user.Press(WXK_LEFT);
             user.Press(WXK_RETURN);
         }},
        {"context-help tool",
         [&] { ASSERT_TRUE(user.ClickTool(Frame()->GetToolBar(), ID_CONTEXT_HELP)); }},
    };
    for (const Way& way : ways) {
        AfxClearMessageBoxLog();
        ASSERT_TRUE(WaitActive(Frame()));
        way.ask();
        EXPECT_TRUE(WaitUntil([&] { return BoxShown(IDS_HELP_NOT_INSTALLED); }))
            << way.name << " said nothing";
    }
}

// F1 reaches the help handler wherever the keys are: on a field of a dialog (the field's own
// topic), and in the main window with no document open, where Shift+F1 asks for context help too.
// With no help book beside the program each request says that help is not installed.
TEST_F(ShellUserTest, F1AsksForHelpInADialogAndInTheEmptyMainWindow) {
    kelotest::TempDir dir;
    const std::filesystem::path iso = dir / "foreign.iso";
    const std::vector<unsigned char> bytes(20 * 2048, 0);
    kelotest::WriteFileBytes(iso, bytes.data(), bytes.size());
    User user;
    ModalScript script;
    script.Then([&](CWnd*) { user.Press(WXK_RETURN); });
    script.Then([&](CWnd* settings) {
        ASSERT_TRUE(user.ClickItem(settings, IDC_FOREIGN_HEADER));
        AfxClearMessageBoxLog();
        AfxClearHelpLog();
        user.Press(WXK_F1);
        EXPECT_TRUE(WaitUntil([&] { return BoxShown(IDS_HELP_NOT_INSTALLED); }))
            << "F1 on a field said nothing";
        bool topic = false;
        for (const AfxHelpCall& call : AfxGetHelpLog())
            topic = topic || call.data == IDC_FOREIGN_HEADER + 256u;
        EXPECT_TRUE(topic) << "F1 did not ask for the field's topic";
        user.Press(WXK_ESCAPE);
    });
    StartKelo({"Kelo", "-nosplash", iso.string()});
    ASSERT_TRUE(script.WaitDone());

    const struct {
        const char* name;
        int modifiers;
    } keys[] = {{"F1", 0}, {"Shift+F1", wxMOD_SHIFT}};
    for (const auto& key : keys) {
        ASSERT_TRUE(WaitActive(Frame()));
        AfxClearMessageBoxLog();
        user.Press(WXK_F1, key.modifiers);
        EXPECT_TRUE(WaitUntil([&] { return BoxShown(IDS_HELP_NOT_INSTALLED); }))
            << key.name << " in the main window said nothing";
    }
}

// `Kelo image.iso`: the question about the foreign image comes up in front of the main window,
// which is on screen beneath it, and is answered from the keyboard; the settings dialog follows.
TEST_F(ShellUserTest, AForeignImageOnTheCommandLineAsksInFrontOfTheMainWindow) {
    kelotest::TempDir dir;
    const std::filesystem::path iso = dir / "foreign.iso";
    const std::vector<unsigned char> bytes(20 * 2048, 0);
    kelotest::WriteFileBytes(iso, bytes.data(), bytes.size());
    User user;
    ModalScript script;
    script.Then([&](CWnd* question) {
        EXPECT_NE(dynamic_cast<CDlgForeignImageFile*>(question), nullptr);
        EXPECT_TRUE(Frame() != nullptr && Frame()->IsWindowVisible())
            << "the question came before the main window";
        // The main window's own start may raise it once more while the question comes up: the
        // question must end in front of it, and keys go to it only once it has the focus.
        EXPECT_TRUE(WaitUntil([&] { return IsOnTop(question); }))
            << "the question is hidden beneath another window";
        EXPECT_TRUE(WaitActive(question)) << "the question never got the focus";
        SaveScreen("kelo-foreign-question.png");
        user.Press(WXK_RETURN);
    });
    script.Then([&](CWnd* settings) {
        EXPECT_NE(dynamic_cast<CDlgForeignImageSettings*>(settings), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return IsOnTop(settings); }));
        EXPECT_TRUE(WaitActive(settings));
        SaveScreenshot(settings, "kelo-foreign-image-settings.png");
        user.Press(WXK_ESCAPE);
    });
    StartKelo({"Kelo", "-nosplash", iso.string()});
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
}

// The window placement at exit comes back at the next start under the window manager.
TEST_F(ShellUserTest, TheWindowComesBackWhereItWasLeft) {
    StartKelo();
    Frame()->MoveWindow(60, 70, 700, 500);
    ASSERT_TRUE(WaitUntil([&] {
        CRect r;
        Frame()->GetWindowRect(&r);
        return r.left == 60 && r.top == 70;
    })) << "the window manager did not move the window";
    CRect before;
    Frame()->GetWindowRect(&before);
    m_session.Stop();

    StartKelo();
    CRect after;
    EXPECT_TRUE(WaitUntil([&] {
        Frame()->GetWindowRect(&after);
        return after == before;
    })) << "at "
        << after.left << "," << after.top << " " << after.Width() << "x" << after.Height()
        << " instead of " << before.left << "," << before.top << " " << before.Width() << "x"
        << before.Height();
}

} // namespace
