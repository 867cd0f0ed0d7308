#include "GuiTestSupport.h"

#include "platform/win32/Environment.h"
#include "testing/DialogTestSupport.h"

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdlib>
#include <ctime>

namespace {

using kelotest::DialogItem;
using kelotest::ModalDialogTemplate;

CTestApp theApp;

void RegisterTemplates() {
    HINSTANCE inst = AfxGetInstanceHandle();

    AfxDialogTemplate help = ModalDialogTemplate("Help dialog", 200, 100, WS_SYSMENU);
    help.items.push_back(DialogItem("Edit", "", kTimeEdit, WS_BORDER | WS_TABSTOP, 7, 7, 80, 12));
    help.items.push_back(DialogItem("Edit", "", kDateEdit, WS_BORDER | WS_TABSTOP, 7, 23, 80, 12));
    help.items.push_back(
        DialogItem("Edit", "", kNoHelpEdit, WS_BORDER | WS_TABSTOP, 7, 39, 80, 12));
    help.items.push_back(
        DialogItem("Edit", "", kAfterStopEdit, WS_BORDER | WS_TABSTOP, 7, 55, 80, 12));
    help.items.push_back(
        DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 7, 50, 14));
    help.items.push_back(DialogItem("Button", "Cancel", IDCANCEL, WS_TABSTOP, 140, 24, 50, 14));
    AfxRegisterDialogTemplate(inst, MAKEINTRESOURCE(kHelpDialogId), help);

    AfxDialogTemplate plain = help;
    plain.caption = "Plain dialog";
    AfxRegisterDialogTemplate(inst, MAKEINTRESOURCE(kPlainDialogId), plain);

    AfxDialogTemplate page;
    page.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    page.cx = 200;
    page.cy = 80;
    page.caption = "Help page";
    page.items.push_back(DialogItem("Edit", "", kPageEdit, WS_BORDER | WS_TABSTOP, 7, 7, 80, 12));
    AfxRegisterDialogTemplate(inst, MAKEINTRESOURCE(kHelpPageId), page);
    page.caption = "Plain page";
    page.items[0].id = kPlainPageEdit;
    AfxRegisterDialogTemplate(inst, MAKEINTRESOURCE(kPlainPageId), page);

    // Three column headings over an owner-drawn list box; the middle heading clips nothing.
    AfxDialogTemplate list = ModalDialogTemplate("Tabbed list", 220, 120, WS_SYSMENU);
    list.items.push_back(DialogItem("Static", "Name", kHeading1, SS_LEFT | WS_GROUP, 10, 7, 60, 8));
    list.items.push_back(
        DialogItem("Static", "Size", kHeading2, SS_RIGHT | SS_NOPREFIX, 75, 7, 40, 8));
    list.items.push_back(DialogItem("Static", "Date", kHeading3, SS_CENTER, 120, 7, 60, 8));
    list.items.push_back(DialogItem("ListBox", "", kList,
                                    LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT | WS_BORDER |
                                        WS_VSCROLL | WS_GROUP | WS_TABSTOP,
                                    7, 17, 200, 60));
    list.items.push_back(DialogItem(
        "ComboBox", "", kCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | WS_VSCROLL | WS_TABSTOP,
        7, 82, 200, 60));
    list.items.push_back(
        DialogItem("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 100, 50, 14));
    AfxRegisterDialogTemplate(inst, MAKEINTRESOURCE(kListDialogId), list);
}

} // namespace

CTestApp::CTestApp() : CWinApp("FoundationUiTests") {}

void CTestApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    m_calls.push_back({dwData, nCmd});
    // The application shows context help as popups and opens nothing for a control without an
    // id of its own.
    if ((dwData & kNoHelpIdFlag) != 0)
        return;
    CWinApp::WinHelp(dwData, nCmd == HELP_CONTEXT ? HELP_CONTEXTPOPUP : nCmd);
}

CTestApp& TestApp() {
    return theApp;
}

void GuiTest::SetUpTestSuite() {
    static bool started = false;
    if (started)
        return;
    started = true;
    SetEnvironmentVariable("TZ", "UTC");
    tzset();
    ASSERT_TRUE(AfxWinInit());
    // A failed check inside the toolkit fails the test instead of waiting for someone to close
    // its message box.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " in " << func.utf8_string()
                      << " (" << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
    });
    AfxEnableHelpViewer(FALSE);
    theApp.SetHelpFilePath("/nonexistent/FoundationUiTests.hlp");
    RegisterTemplates();
}

void GuiTest::SetUp() {
    theApp.m_calls.clear();
    theApp.m_hHelpOwner = nullptr;
    AfxClearHelpLog();
    AfxClearMessageBoxLog();
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
}

void GuiTest::TearDown() {
    AfxSetDialogHook(nullptr);
    AfxSetMessageBoxHook(nullptr);
    AfxPumpPending();
}
