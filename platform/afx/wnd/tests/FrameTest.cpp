// A main frame with menu, tool bar and status bar, a document template making document windows,
// command routing through view and document, and a screenshot of the whole with a dialog on top.
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include "platform/afx/wnd/WndImpl.h"

#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>

namespace {

constexpr UINT IDD_SCRIPTED = 400, IDR_SCRIPTED = 401, ID_DO_THIS = 32771, ID_DO_THAT = 32772;
constexpr COLORREF kViewColour = RGB(40, 120, 200);

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    int done = 0;
    afx_msg void OnDoThis() { ++done; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(ID_DO_THIS, OnDoThis)
END_MESSAGE_MAP()

class CColourView : public CView {
    DECLARE_DYNCREATE(CColourView)
public:
    int initialUpdates = 0;
    int that = 0;
    void OnInitialUpdate() override {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }
    void OnDraw(CDC* pDC) override {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, kViewColour);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->TextOut(10, 10, GetDocument() ? GetDocument()->GetTitle() : CString("no document"));
    }
    afx_msg void OnDoThat() { ++that; }
    afx_msg void OnUpdateDoThat(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CColourView, CView)
BEGIN_MESSAGE_MAP(CColourView, CView)
ON_COMMAND(ID_DO_THAT, OnDoThat)
ON_UPDATE_COMMAND_UI(ID_DO_THAT, OnUpdateDoThat)
END_MESSAGE_MAP()

class CMainFrame : public CMDIFrameWnd {
public:
    CStatusBar m_status;
    CToolBar m_tools;
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        if (!m_status.Create(this) || !m_status.SetIndicators(indicators, 2))
            return -1;
        if (!m_tools.Create(this) || !m_tools.LoadToolBar(IDR_SCRIPTED))
            return -1;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A frame that counts the commands of a menu it is given later.
constexpr UINT IDR_SWAPPED = 402, ID_DO_OTHER = 32773, ID_NOBODY = 32774;

class CSwapFrame : public CFrameWnd {
public:
    int other = 0;
    afx_msg void OnDoOther() { ++other; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSwapFrame, CFrameWnd)
ON_COMMAND(ID_DO_OTHER, OnDoOther)
END_MESSAGE_MAP()

void RegisterSwappedMenu() {
    AfxMenuItem popup{MF_POPUP, 0, "&Other", {}};
    popup.children.push_back(AfxMenuItem{0, ID_DO_OTHER, "Other", {}});
    popup.children.push_back(AfxMenuItem{0, ID_NOBODY, "Nobody's", {}});
    AfxMenuTemplate t;
    t.items.push_back(popup);
    AfxRegisterMenuTemplate(nullptr, MAKEINTRESOURCE(IDR_SWAPPED), t);
}

void DrainQuit() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

TEST(Frame, DocumentWindowsRouteCommandsAndTheScreenShowsThem) {
    CWinApp* app = AfxGetApp();
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_SCRIPTED));
    app->m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->MoveWindow(20, 20, 640, 420);
    EXPECT_EQ(frame->m_tools.GetCount(), 3);
    EXPECT_EQ(frame->m_tools.GetItemID(2), ID_DO_THAT);
    EXPECT_TRUE(frame->m_status.SetPaneText(0, "Ready"));
    EXPECT_EQ(frame->m_status.GetPaneText(0), "Ready");

    auto* tmpl = new CMultiDocTemplate(IDR_SCRIPTED, RUNTIME_CLASS(CTestDoc),
                                       RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CColourView));
    app->AddDocTemplate(tmpl);
    app->OnFileNew();
    ASSERT_EQ(app->m_pDocManager->GetOpenDocumentCount(), 1);
    POSITION pos = tmpl->GetFirstDocPosition();
    auto* doc = dynamic_cast<CTestDoc*>(tmpl->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Untitled1");
    POSITION vpos = doc->GetFirstViewPosition();
    auto* view = dynamic_cast<CColourView*>(doc->GetNextView(vpos));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->initialUpdates, 1);
    CFrameWnd* child = view->GetParentFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetActiveView(), view);
    AfxPumpPending(100);

    // A menu command on the main frame reaches the document through the active view.
    EXPECT_EQ(frame->MDIGetActive(), child);
    frame->SendMessage(WM_COMMAND, ID_DO_THIS);
    EXPECT_EQ(doc->done, 1);
    CCmdUI ui;
    ui.m_nID = ID_DO_THAT;
    ui.DoUpdate(frame, TRUE);
    EXPECT_FALSE(ui.m_bEnabled);

    // A dialog over the frame, then the picture of the screen.
    CDialog dlg(IDD_SCRIPTED, frame);
    ASSERT_TRUE(dlg.Create(IDD_SCRIPTED, frame));
    dlg.SetDlgItemText(1000, "Kelo");
    dlg.ShowWindow(SW_SHOW);
    AfxPumpPending(300);
    CRect rc;
    frame->GetWindowRect(&rc);
    ASSERT_GT(rc.Width(), 100);
    wxBitmap shot(rc.Width(), rc.Height(), 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        mem.Blit(0, 0, rc.Width(), rc.Height(), &screen, rc.left, rc.top);
    }
    const auto png = kelotest::ArtifactsDir() / "afxwnd-frame.png";
    EXPECT_TRUE(shot.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
    const wxImage img = shot.ConvertToImage();
    int viewPixels = 0;
    for (int y = 0; y < img.GetHeight(); y += 2)
        for (int x = 0; x < img.GetWidth(); x += 2)
            viewPixels +=
                RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)) == kViewColour;
    EXPECT_GT(viewPixels, 200) << "the view's colour is not on the screen";

    dlg.DestroyWindow();
    // Closing the main window closes the documents and ends the application's loop.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(app->m_pDocManager->GetOpenDocumentCount(), 0);
    MSG quit;
    EXPECT_TRUE(PeekMessage(&quit, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    DrainQuit();
    AfxPumpPending();
}

// SetMenu puts another bar on a frame and leaves the menu it replaces to the caller, who may
// destroy it through GetMenu's wrapper. The frame's own menus go with the frame, a menu a CMenu
// holds stays that CMenu's; the sanitizers see to it that nothing leaks or is freed twice.
TEST(Frame, SetMenuSwapsTheBarAndLeavesTheOldMenuToTheCaller) {
    RegisterSwappedMenu();
    CMenu held; // outlives its frame
    for (const bool holdNewMenu : {true, false}) {
        SCOPED_TRACE(holdNewMenu ? "new menu held by a CMenu" : "new menu handed to the frame");
        auto* frame = new CSwapFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_SCRIPTED));
        auto* wxf = dynamic_cast<wxFrame*>(frame->GetWx());
        ASSERT_NE(wxf, nullptr);
        CMenu* pOld = frame->GetMenu();
        ASSERT_NE(pOld, nullptr);
        EXPECT_EQ(pOld->GetSafeHmenu(), frame->m_hMenuDefault);
        EXPECT_EQ(wxf->GetMenuBar(), pOld->GetWxMenuBar());
        // The wx bars that went, seen from the bars themselves.
        int barsGone = 0;
        auto watch = [&barsGone](wxMenuBar* bar) {
            bar->Bind(wxEVT_DESTROY, [&barsGone, bar](wxWindowDestroyEvent& e) {
                barsGone += e.GetEventObject() == bar;
                e.Skip();
            });
        };
        watch(pOld->GetWxMenuBar());

        CMenu local;
        CMenu& menu = holdNewMenu ? held : local;
        ASSERT_TRUE(menu.LoadMenu(IDR_SWAPPED));
        ASSERT_TRUE(frame->SetMenu(&menu));
        frame->DrawMenuBar();
        EXPECT_EQ(barsGone, 0);
        EXPECT_EQ(frame->GetMenu(), &menu);
        ASSERT_NE(menu.GetWxMenuBar(), nullptr);
        EXPECT_EQ(wxf->GetMenuBar(), menu.GetWxMenuBar());
        watch(menu.GetWxMenuBar());
        CString title;
        frame->GetMenu()->GetMenuString(0, title, MF_BYPOSITION);
        EXPECT_EQ(title, "&Other");

        // A click on the new bar reaches the frame's command map, and the bar's states come
        // from it: an item nobody handles is greyed.
        wxMenu* popup = menu.GetWxMenuBar()->GetMenu(0);
        ASSERT_EQ(popup->GetMenuItemCount(), 2u);
        wxMenuItem* pOther = popup->FindItemByPosition(0);
        wxMenuItem* pNobody = popup->FindItemByPosition(1);
        EXPECT_TRUE(popup->SendEvent(pOther->GetId()));
        EXPECT_EQ(frame->other, 1);
        popup->UpdateUI(wxf);
        EXPECT_TRUE(pOther->IsEnabled());
        EXPECT_FALSE(pNobody->IsEnabled());

        // The old menu is intact until its caller destroys it; that leaves the frame's bar be.
        EXPECT_EQ(pOld->GetMenuItemCount(), 1u);
        if (holdNewMenu) {
            EXPECT_TRUE(pOld->DestroyMenu());
            EXPECT_EQ(barsGone, 1);
            EXPECT_EQ(pOld->GetSafeHmenu(), nullptr);
            EXPECT_EQ(frame->GetMenu(), &menu);
            EXPECT_EQ(wxf->GetMenuBar(), menu.GetWxMenuBar());
            EXPECT_EQ(frame->m_hMenuDefault, nullptr);
        } else {
            menu.Detach(); // the frame's menu from now on; the old one goes with the frame
        }
        AfxPumpPending();
        frame->DestroyWindow();
        AfxPumpPending();
        EXPECT_EQ(barsGone, 2) << "the frame's bars did not both go";
    }
    // The held menu lost its bar with the frame; destroying it now frees its handle alone.
    EXPECT_EQ(held.GetMenuItemCount(), 0u);
    EXPECT_TRUE(held.DestroyMenu());

    // A child window has no menu of its own; a frame may also drop its menu.
    auto* frame = new CSwapFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_SCRIPTED));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_SWAPPED));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD, CRect(0, 0, 10, 10), frame, 1));
    EXPECT_FALSE(child.SetMenu(&menu));
    EXPECT_EQ(child.GetMenu(), nullptr);
    CMenu* pMade = frame->GetMenu();
    EXPECT_TRUE(frame->SetMenu(nullptr));
    EXPECT_EQ(frame->GetMenu(), nullptr);
    EXPECT_EQ(dynamic_cast<wxFrame*>(frame->GetWx())->GetMenuBar(), nullptr);
    EXPECT_TRUE(frame->SetMenu(pMade));
    EXPECT_EQ(frame->GetMenu(), pMade);
    // Destroying the menu a frame shows leaves the frame without one; the menu it was made
    // with, put aside, still goes with the frame.
    {
        CMenu shown;
        ASSERT_TRUE(shown.LoadMenu(IDR_SWAPPED));
        EXPECT_TRUE(frame->SetMenu(&shown));
    }
    EXPECT_EQ(frame->GetMenu(), nullptr);
    EXPECT_EQ(dynamic_cast<wxFrame*>(frame->GetWx())->GetMenuBar(), nullptr);
    frame->DestroyWindow();
    AfxPumpPending();
}

// Under an MDI child the menu bar is still the main frame's: its items are enabled by, and
// command, the main frame's map as well as the child's, chosen from the keyboard as a user does.
constexpr UINT IDR_MDI_MENU = 403, ID_MAIN_RUN = 32775, ID_CHILD_RUN = 32776;

class CCountingMain : public CMDIFrameWnd {
public:
    int runs = 0;
    afx_msg void OnRun() { ++runs; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountingMain, CMDIFrameWnd)
ON_COMMAND(ID_MAIN_RUN, OnRun)
END_MESSAGE_MAP()

class CCountingChild : public CMDIChildWnd {
public:
    int runs = 0;
    afx_msg void OnRun() { ++runs; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountingChild, CMDIChildWnd)
ON_COMMAND(ID_CHILD_RUN, OnRun)
END_MESSAGE_MAP()

TEST(Frame, TheMainFramesMenuCommandsWorkUnderAnMdiChild) {
    AfxMenuItem popup{MF_POPUP, 0, "&Menu", {}};
    popup.children.push_back(AfxMenuItem{0, ID_MAIN_RUN, "&Main", {}});
    popup.children.push_back(AfxMenuItem{0, ID_CHILD_RUN, "&Child", {}});
    AfxMenuTemplate t;
    t.items.push_back(popup);
    AfxRegisterMenuTemplate(nullptr, MAKEINTRESOURCE(IDR_MDI_MENU), t);

    auto* frame = new CCountingMain;
    ASSERT_TRUE(frame->LoadFrame(IDR_MDI_MENU));
    frame->MoveWindow(30, 30, 500, 360);
    frame->ShowWindow(SW_SHOW);
    auto* child = new CCountingChild;
    ASSERT_TRUE(child->Create(nullptr, "Child", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, frame));
    child->MDIActivate();
    ASSERT_TRUE(kelotest::gui::WaitActive(frame));
    ASSERT_TRUE(kelotest::gui::WaitUntil([&] { return frame->MDIGetActive() == child; }));

    kelotest::gui::User user;
    for (const char key : {'M', 'C'})
        user.ChooseMenuItem('M', key);
    EXPECT_EQ(frame->runs, 1) << "the main frame's item did not reach it under a child";
    EXPECT_EQ(child->runs, 1);
    frame->DestroyWindow();
    AfxPumpPending();
}

// File > recent files shows each file by its name, whatever bytes the name holds: bytes that
// are no UTF-8 made the whole label empty, and a tab made the rest of the name the item's
// shortcut. Each such byte shows as the replacement character; the list keeps the name itself.
TEST(Frame, TheRecentFileItemsShowNamesWithOddBytes) {
    constexpr UINT IDR_RECENT = 403;
    AfxMenuItem popup{MF_POPUP, 0, "&File", {}};
    popup.children.push_back(AfxMenuItem{0, ID_FILE_MRU_FILE1, "Previous File", {}});
    AfxMenuTemplate t;
    t.items.push_back(popup);
    AfxRegisterMenuTemplate(nullptr, MAKEINTRESOURCE(IDR_RECENT), t);
    auto* frame = new CSwapFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_SCRIPTED));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_RECENT));
    ASSERT_TRUE(frame->SetMenu(&menu));
    CWinApp* app = AfxGetApp();
    app->LoadStdProfileSettings(4);
    const std::string names[] = {"/tmp/caf\xE9.kdi", "/tmp/a\tb&c\n.kdi",
                                 "/tmp/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5.kdi"};
    for (const std::string& name : names)
        app->AddToRecentFileList(name.c_str());
    const std::string shown[] = {"&1 /tmp/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5.kdi",
                                 "&2 /tmp/a\xEF\xBF\xBD"
                                 "b&&c\xEF\xBF\xBD.kdi",
                                 "&3 /tmp/caf\xEF\xBF\xBD.kdi"};
    wxMenuBar* bar = dynamic_cast<wxFrame*>(frame->GetWx())->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (UINT i = 0; i < std::size(shown); ++i) {
        wxMenuItem* item = bar->FindItem(afxwnd::MenuIdToWx(ID_FILE_MRU_FILE1 + i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(std::string(item->GetItemLabel().utf8_str()), shown[i]);
    }
    EXPECT_EQ(app->GetRecentFiles().at(1), names[1]);
    app->LoadStdProfileSettings(0); // no list for the tests after this one
    frame->SetMenu(nullptr);
    AfxPumpPending();
    frame->DestroyWindow();
    AfxPumpPending();
}

} // namespace
