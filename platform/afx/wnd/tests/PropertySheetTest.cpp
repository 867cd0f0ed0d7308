// Property sheets with two pages: activation, refusal to leave a page, Apply, OK and Cancel; and a
// sheet of three pages worked with the mouse and the keyboard.
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

namespace {

// Sheets are worked from inside DoModal: a hook or a script acts on the live sheet, and the test
// body goes on once the sheet has closed. Each page logs the callbacks it gets, and the logs are
// compared afterwards, which fixes the order of creating, activating, leaving, applying and
// resetting. The page templates have to be registered before a page is shown, so the fixture does
// that first.
enum : UINT { IDD_PAGE_A = 9200, IDD_PAGE_B = 9201, IDD_PAGE_C = 9202, IDC_FIELD = 1100 };

void RegisterPages() {
    // SetUp calls this for each test in the fixture, and one test calls it again, so the flag
    // keeps the templates from being registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    const DWORD pageStyle = WS_CHILD | WS_CAPTION;
    wndtest::RegisterDialog(IDD_PAGE_A, "First", 180, 80,
                            {{"Edit", "", IDC_FIELD, WS_TABSTOP, 7, 7, 100, 12}}, pageStyle);
    wndtest::RegisterDialog(IDD_PAGE_B, "Second", 180, 100,
                            {{"Edit", "", IDC_FIELD, WS_TABSTOP, 7, 7, 100, 12}}, pageStyle);
    wndtest::RegisterDialog(IDD_PAGE_C, "Third", 180, 90,
                            {{"Edit", "", IDC_FIELD, WS_TABSTOP | WS_BORDER, 7, 30, 100, 12}},
                            pageStyle);
}

class CTestPage : public CPropertyPage {
public:
    explicit CTestPage(UINT id) : CPropertyPage(id) {}
    std::vector<std::string> log;
    BOOL allowLeave = TRUE;
    int value = 0;
    BOOL OnInitDialog() override {
        log.push_back("init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        log.push_back("setactive");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        // Logged before the decision, so a refused attempt to leave shows in the log as well.
        log.push_back("killactive");
        // With allowLeave FALSE the base class is not reached at all, and the refusal goes back to
        // the sheet.
        return allowLeave && CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override {
        log.push_back("apply");
        return CPropertyPage::OnApply();
    }
    void OnReset() override { log.push_back("reset"); }
    // Serves both directions: pDX decides whether value fills the field or the field is read into
    // value.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FIELD, value); }
};

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterPages(); }
    // The hook outlives the sheet it was set for. Left in place, it would run for the next test's
    // sheet with references to pages that are gone.
    void TearDown() override {
        AfxSetSheetHook(nullptr);
        AfxPumpPending();
    }
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndApplyReachesEveryShownPage) {
    CTestPage a(IDD_PAGE_A), b(IDD_PAGE_B);
    CPropertySheet sheet("Options");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    AfxSetSheetHook([&](CPropertySheet* s) {
        EXPECT_EQ(s->GetActiveIndex(), 0);
        EXPECT_EQ(s->GetActivePage(), &a);
        EXPECT_EQ(b.m_hWnd, nullptr); // not shown yet
        ASSERT_NE(s->GetTabControl(), nullptr);
        EXPECT_EQ(s->GetTabControl()->GetItemCount(), 2);
        EXPECT_EQ(reinterpret_cast<HWND>(s->SendMessage(PSM_GETTABCONTROL)),
                  s->GetTabControl()->m_hWnd);

        // Only the control changes here; a.value stays 0 until the page is left.
        a.SetDlgItemInt(IDC_FIELD, 11);
        EXPECT_TRUE(s->SetActivePage(1));
        EXPECT_EQ(s->GetActivePage(), &b);
        EXPECT_EQ(s->GetTabControl()->GetCurSel(), 1);
        EXPECT_EQ(a.value, 11); // read on leaving

        // Apply is off until a page says it changed.
        CWnd* apply = s->GetDlgItem(ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(apply->IsWindowEnabled());
        b.SetModified();
        EXPECT_TRUE(apply->IsWindowEnabled());
        s->PressButton(PSBTN_APPLYNOW);
        EXPECT_FALSE(apply->IsWindowEnabled());

        // A page that refuses to be left keeps the sheet where it is.
        b.allowLeave = FALSE;
        EXPECT_FALSE(s->SetActivePage(0));
        EXPECT_EQ(s->GetActiveIndex(), 1);
        // Leaving has to be allowed again before OK, because OK asks the active page through
        // OnKillActive too.
        b.allowLeave = TRUE;
        s->PressButton(PSBTN_OK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Page a is left once, when page 1 is activated, yet it is applied twice, by Apply and by OK,
    // because it had been shown.
    EXPECT_EQ(a.log,
              (std::vector<std::string>{"init", "setactive", "killactive", "apply", "apply"}));
    // The three killactive entries come from Apply, from the refused move to page 0 and from OK.
    // The refused move is the one with no apply after it.
    EXPECT_EQ(b.log, (std::vector<std::string>{"init", "setactive", "killactive", "apply",
                                               "killactive", "killactive", "apply"}));
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(PropertySheetTest, CancelResetsTheShownPagesOnly) {
    CTestPage a(IDD_PAGE_A), b(IDD_PAGE_B);
    // The last argument is the index of the page to open on, so page a is never shown and its log
    // stays empty.
    CPropertySheet sheet("Options", nullptr, 1);
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    AfxSetSheetHook([](CPropertySheet* s) {
        EXPECT_EQ(s->GetActiveIndex(), 1);
        // Posted rather than sent, so the hook returns before the sheet handles the Cancel.
        s->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(a.log.empty());
    // There is no killactive before reset: Cancel does not ask the page whether it may be left.
    EXPECT_EQ(b.log, (std::vector<std::string>{"init", "setactive", "reset"}));
}

// The tabs clicked as a person clicks them: each page comes up on its first click (the toolkit's
// tab strip is not rebuilt under its own page-changing signal), keeps its state when it comes back,
// and OK clicked takes what was typed into the last page.
TEST_F(PropertySheetTest, ClickingTheTabsShowsEachPageAndOkTakesWhatWasTyped) {
    using namespace kelotest::gui;
    RegisterPages();
    CTestPage a(IDD_PAGE_A), b(IDD_PAGE_B), c(IDD_PAGE_C);
    CPropertySheet sheet("Three pages");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.AddPage(&c);
    User user;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* s = static_cast<CPropertySheet*>(modal);
        // The first clicks on 1 and 2 create those pages; 0 and the second 2 go back to pages that
        // already have a window. Page 2 comes last so that its field is on screen for the typing
        // below.
        for (int page : {1, 2, 0, 2}) {
            ASSERT_TRUE(user.ClickTab(s->GetTabControl(), page));
            ASSERT_TRUE(WaitUntil([&] { return s->GetActiveIndex() == page; })) << "tab " << page;
            CPropertyPage* shown = s->GetPage(page);
            ASSERT_NE(shown->m_hWnd, nullptr);
            EXPECT_TRUE(WaitUntil([&] { return shown->GetWx()->IsShownOnScreen(); }))
                << "page " << page;
            if (page == 2)
                SaveScreenshot(s, "afxwnd-sheet-third-tab.png");
        }
        // The three templates share IDC_FIELD, so the field is looked up through page c and not
        // through the sheet.
        ASSERT_TRUE(user.ClickItem(&c, IDC_FIELD));
        user.Type("42");
        ASSERT_TRUE(user.ClickItem(s, IDOK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(c.value, 42);
    // Page a is left by the first click and again by the last one. The single init shows that
    // coming back reuses its window.
    EXPECT_EQ(a.log, (std::vector<std::string>{"init", "setactive", "killactive", "setactive",
                                               "killactive", "apply"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"init", "setactive", "killactive", "apply"}));
    EXPECT_EQ(c.log, (std::vector<std::string>{"init", "setactive", "killactive", "setactive",
                                               "killactive", "apply"}));
}

} // namespace
