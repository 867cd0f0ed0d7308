#include "GuiTestSupport.h"

#include "Kelo/foundation/ui/HelpMDIChildWnd.h"
#include "Kelo/foundation/ui/HelpPropertyPage.h"
#include "Kelo/foundation/ui/HelpPropertySheet.h"
#include "testing/GuiDriver.h"

#include <string>

namespace {

const DWORD kPageIds[] = {kHelpPageId, 0x20000 + kHelpPageId, kPageEdit, kPageEdit + 256, 0, 0};
const DWORD kSheetIds[] = {IDOK, 426, IDCANCEL, 427, 12321, 428, 0, 0};

class CTestPage : public CHelpPropertyPage {
public:
    CTestPage() : CHelpPropertyPage(kHelpPageId) {}
    const DWORD* GetHelpIDs() override { return kPageIds; }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kPageEdit, m_text); }
    CString m_text = "first";
};

class CTestSheet : public CHelpPropertySheet {
public:
    explicit CTestSheet(const DWORD* ids) : CHelpPropertySheet("Sheet"), m_ids(ids) {}
    const DWORD* GetHelpIDs() override { return m_ids; }
    const DWORD* m_ids;
};

// The screen point in the middle of a tab, once the tab strip has placed it: before that the
// tab has no place, and a point read then is the strip's corner, where the first tab lies.
POINT TabCentre(CTabCtrl* tab, int index) {
    CRect rect;
    EXPECT_TRUE(kelotest::gui::WaitFor("tab " + std::to_string(index) + " placed on its strip",
                                       [&] { return tab->GetItemRect(index, &rect) != FALSE; }));
    POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    tab->ClientToScreen(&point);
    return point;
}

LRESULT SendTabHelp(CWnd* sheet, CTabCtrl* tab, POINT point) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = tab->GetDlgCtrlID();
    info.hItemHandle = tab->GetSafeHwnd();
    info.MousePos = point;
    return sheet->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

using HelpPropertySheetTest = GuiTest;

TEST_F(HelpPropertySheetTest, TabHelpShowsThePageTopic) {
    CTestApp& app = TestApp();
    CTestPage helpPage;
    CPropertyPage plainPage(kPlainPageId);
    CTestSheet sheet(kSheetIds);
    sheet.AddPage(&helpPage);
    sheet.AddPage(&plainPage);
    ASSERT_TRUE(sheet.Create());
    AfxPumpPending();
    // The points below are read on the screen: the window manager places the sheet first.
    ASSERT_TRUE(kelotest::gui::WaitShown(&sheet));
    EXPECT_NE(0u, sheet.GetExStyle() & WS_EX_CONTEXTHELP);
    EXPECT_EQ(nullptr, app.GetHelpOwner()) << "sheets leave the help owner alone";

    CTabCtrl* tab = sheet.GetTabControl();
    ASSERT_NE(nullptr, tab);
    // F1 over the first tab: the popup topic of its page (the application turns the context
    // request into a popup).
    EXPECT_EQ(TRUE, SendTabHelp(&sheet, tab, TabCentre(tab, 0)));
    ASSERT_FALSE(app.m_calls.empty());
    EXPECT_EQ((AppHelpCall{0x20000 + kHelpPageId, HELP_CONTEXT}), app.m_calls.back());
    EXPECT_EQ(UINT(HELP_CONTEXTPOPUP), AfxGetHelpLog().back().command);

    // Over the tab of a page without help: the sheet's own lookup of the tab strip, which is
    // not in its list.
    app.m_calls.clear();
    EXPECT_EQ(TRUE, SendTabHelp(&sheet, tab, TabCentre(tab, 1)));
    ASSERT_EQ(1u, app.m_calls.size());
    EXPECT_EQ(DWORD_PTR(tab->GetDlgCtrlID()) | kNoHelpIdFlag, app.m_calls.back().data);

    // A right click on the first tab shows its page topic too.
    app.m_calls.clear();
    POINT point = TabCentre(tab, 0);
    sheet.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tab->GetSafeHwnd()),
                      MAKELPARAM(point.x, point.y));
    ASSERT_EQ(1u, app.m_calls.size());
    EXPECT_EQ((AppHelpCall{0x20000 + kHelpPageId, HELP_CONTEXT}), app.m_calls.back());

    // F1 on the page's own control: its popup.
    app.m_calls.clear();
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = kPageEdit;
    helpPage.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_EQ(1u, app.m_calls.size());
    EXPECT_EQ((AppHelpCall{kPageEdit + 256, HELP_CONTEXTPOPUP}), app.m_calls.back());

    // A right click on a page control: the page's list.
    const size_t sinkCalls = AfxGetHelpLog().size();
    CWnd* edit = helpPage.GetDlgItem(kPageEdit);
    helpPage.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), 0);
    ASSERT_EQ(sinkCalls + 1, AfxGetHelpLog().size());
    EXPECT_EQ(UINT(HELP_CONTEXTMENU), AfxGetHelpLog().back().command);
    EXPECT_EQ(2u, AfxGetHelpLog().back().helpIds.size());

    // The page exchanges its data when the sheet is applied.
    helpPage.SetDlgItemText(kPageEdit, "changed");
    sheet.PressButton(PSBTN_OK);
    AfxPumpPending();
    EXPECT_STREQ("changed", helpPage.m_text);
    if (sheet.GetSafeHwnd() != nullptr)
        sheet.DestroyWindow();
}

TEST_F(HelpPropertySheetTest, SheetWithoutListGivesNoHelp) {
    CTestApp& app = TestApp();
    CTestPage helpPage;
    CTestSheet sheet(nullptr);
    sheet.AddPage(&helpPage);
    ASSERT_TRUE(sheet.Create());
    AfxPumpPending();
    EXPECT_EQ(0u, sheet.GetExStyle() & WS_EX_CONTEXTHELP);
    CTabCtrl* tab = sheet.GetTabControl();
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(TRUE, SendTabHelp(&sheet, tab, TabCentre(tab, 0)));
    EXPECT_EQ(0, sheet.SendMessage(WM_COMMANDHELP));
    EXPECT_TRUE(app.m_calls.empty());
    sheet.DestroyWindow();
}

// The help command of a compilation frame, without a window: explicit context, tracked menu
// command, then the frame's own topic.
TEST_F(HelpPropertySheetTest, CompilationFrameRoutesTheHelpCommand) {
    CTestApp& app = TestApp();
    CHelpMDIChildWnd frame;
    EXPECT_EQ(TRUE, frame.OnCommandHelp(0, 0x1234));
    EXPECT_EQ((AppHelpCall{0x1234, HELP_CONTEXT}), app.m_calls.back());

    frame.m_nIDTracking = 0xE002;
    EXPECT_EQ(TRUE, frame.OnCommandHelp(0, 0));
    EXPECT_EQ((AppHelpCall{0x1E002, HELP_CONTEXT}), app.m_calls.back());

    // 0xE001 and below are no menu command of their own: with no view, the frame's topic.
    frame.m_nIDTracking = 0xE001;
    EXPECT_EQ(TRUE, frame.OnCommandHelp(0, 0));
    EXPECT_EQ((AppHelpCall{0x20002, HELP_CONTEXT}), app.m_calls.back());
    frame.m_nIDTracking = 0;
    EXPECT_EQ(TRUE, frame.OnCommandHelp(0, 0));
    EXPECT_EQ((AppHelpCall{0x20002, HELP_CONTEXT}), app.m_calls.back());
    EXPECT_EQ(4u, app.m_calls.size());
    EXPECT_TRUE(frame.IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));
    CObject* made = RUNTIME_CLASS(CHelpMDIChildWnd)->CreateObject();
    EXPECT_NE(nullptr, made);
    delete made;
}

} // namespace
