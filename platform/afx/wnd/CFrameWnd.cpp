// Frame windows: single frames, the MDI main frame and MDI document frames.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/aui/tabmdi.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_COMMAND(ID_HELP, OnHelp)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTile)
ON_COMMAND(ID_NEXT_PANE, OnWindowNext)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

using namespace afxwnd;

namespace {

// The arrangements of MDITile (the values of MDITILE_VERTICAL and MDITILE_HORIZONTAL).
constexpr int kTileVertical = 0;
constexpr int kTileHorizontal = 1;

// The keys of an MDI frame go to the window with the focus, and the toolkit looks for the frame's
// accelerators (F1, Ctrl+O, ...) from there. The document area is a notebook drawn by the
// toolkit itself: with no page it takes no focus unless told to, so the empty frame's keys went
// nowhere, and with pages it hands the focus to its tab strips, where the keys meant for the
// document window's view were lost. Whenever the frame is active and the focus is nowhere, on
// the frame, or on the area outside its pages, it goes to the active document window's view, or,
// with no document window open, to the area itself, as the MDI client holds it on Windows. The
// frame is activated before the toolkit settles its focus, and the last document window may
// close while the frame stays active, so the focus is looked at after activation and at idle
// time.
// The frame whose status bar shows a prompt: a document window has none of its own, and the
// toolkit's document area hands the main frame's menu and tool-bar events to it first.
CFrameWnd* StatusFrameOf(wxWindow* f) {
    auto* frame = dynamic_cast<CFrameWnd*>(Permanent(f));
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
        if (CMDIFrameWnd* main = child->GetMDIFrame(); main && main->m_hWnd)
            return main;
    return frame;
}

bool InDocumentWindow(wxWindow* w) {
    for (; w != nullptr && !w->IsTopLevel(); w = w->GetParent())
        if (dynamic_cast<wxAuiMDIChildFrame*>(w))
            return true;
    return false;
}

void KeepKeysInFrame(wxAuiMDIParentFrame* frame) {
    const auto keysHome = [frame] {
        wxAuiMDIClientWindow* client = frame->GetClientWindow();
        if (client == nullptr || !frame->IsActive())
            return;
        // The frame itself counts as no focus: the toolkit names it when none of its windows
        // has the focus. The tool bar and status bar keep a focus they have.
        wxWindow* focus = wxWindow::FindFocus();
        if (focus != nullptr && focus != frame) {
            if (wxGetTopLevelParent(focus) != frame || InDocumentWindow(focus))
                return;
            if (focus != client && !client->IsDescendant(focus))
                return;
        }
        if (wxAuiMDIChildFrame* child = frame->GetActiveChild()) {
            // The window object's own focus handling passes it on to its active view.
            child->SetFocus();
            return;
        }
        client->SetCanFocus(true);
        client->SetFocus();
    };
    frame->Bind(wxEVT_ACTIVATE, [frame, keysHome](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive())
            frame->CallAfter(keysHome);
    });
    frame->Bind(wxEVT_IDLE, [keysHome](wxIdleEvent& e) {
        e.Skip();
        keysHome();
    });
}

// A check state from the command maps goes to a menu item or tool that can show one. A plain menu
// item that is to be checked becomes a check item once the menu has finished updating (the
// toolkit cannot check a plain item, nor may the item be replaced while the menu walks its items).
void CheckUpdatedItem(wxUpdateUIEvent& e, wxObject* source, bool bChecked) {
    if (auto* menu = dynamic_cast<wxMenu*>(source)) {
        wxMenuItem* item = menu->FindChildItem(e.GetId());
        if (!item)
            return;
        if (item->IsCheckable()) {
            e.Check(bChecked);
            return;
        }
        if (!bChecked)
            return;
        const int id = e.GetId();
        wxTheApp->CallAfter([menu, id] {
            wxMenuItem* plain = menu->FindChildItem(id);
            if (!plain || plain->IsCheckable())
                return;
            size_t pos = 0;
            while (pos < menu->GetMenuItemCount() && menu->FindItemByPosition(pos) != plain)
                ++pos;
            const wxString label = plain->GetItemLabel();
            const bool enabled = plain->IsEnabled();
            menu->Destroy(plain);
            wxMenuItem* check = menu->Insert(pos, id, label, wxEmptyString, wxITEM_CHECK);
            check->Enable(enabled);
            check->Check(true);
        });
        return;
    }
    if (auto* bar = dynamic_cast<wxToolBar*>(source)) {
        const wxToolBarToolBase* tool = bar->FindById(e.GetId());
        if (tool && tool->CanBeToggled())
            e.Check(bChecked);
    }
}

} // namespace

wxAcceleratorTable AfxAcceleratorsToWx(HACCEL hAccel);

const CRect CFrameWnd::rectDefault(static_cast<int>(0x80000000), static_cast<int>(0x80000000), 0,
                                   0);

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    // The menus went with the window (WindowMenusGone).
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CWnd::PreCreateWindow(cs);
}

static CString TitleOfResource(UINT nID) {
    CString s;
    if (!s.LoadString(nID))
        return CString();
    const int nl = static_cast<int>(s.Str().find('\n'));
    return nl >= 0 ? s.Left(nl) : s;
}

namespace afxwnd {

// The toolkit realizes a top-level window before its first show with a stand-in layout size of
// 2x1 pixels (so that realizing lays nothing out), and shows it once the window manager has told
// the size of its frame. GTK then lays the window out at the size it has at that moment: the
// tool bar and the menu bar of a frame cannot be fitted into two pixels, and GTK said so with a
// critical and a warning at every start of the program. A window not realized yet, and still
// without a layout size, gets the size it will ask the window manager for; the first layout is
// then the real one.
void SizeBeforeFirstShow(wxTopLevelWindow* window) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget == nullptr || !GTK_IS_WINDOW(widget) || gtk_widget_get_realized(widget))
        return;
    GtkAllocation layout;
    gtk_widget_get_allocation(widget, &layout);
    // GTK's mark of a window never laid out.
    if (layout.width != 1 || layout.height != 1)
        return;
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (width <= 1 || height <= 1)
        return;
    layout = {0, 0, width, height};
    gtk_widget_set_allocation(widget, &layout);
}

} // namespace afxwnd

namespace {

// The main window of the program: the document windows are pages of its notebook.
class KMainFrame : public wxAuiMDIParentFrame {
public:
    using wxAuiMDIParentFrame::wxAuiMDIParentFrame;
    bool Show(bool show = true) override {
        if (show)
            SizeBeforeFirstShow(this);
        return wxAuiMDIParentFrame::Show(show);
    }
};

// A document window: a page of the main window's notebook. The toolkit makes it a frame class,
// but its widget is a plain child widget, not a GTK window: when it is realized only what a
// child widget needs is done (the frame's own handling would ask GTK window questions of it,
// which GTK answers with criticals on the terminal).
// The window is made by Create from this class's own constructor: made by the base class's
// constructor, the base's handling would run, since the object is not yet one of this class.
class KDocumentPage : public wxAuiMDIChildFrame {
public:
    KDocumentPage(wxAuiMDIParentFrame* parent, wxWindowID id, const wxString& title) {
        Create(parent, id, title);
    }
    void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
};

} // namespace

BOOL CFrameWnd::CreateFrameWindow(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                  CWnd* pParentWnd, HMENU hMenu, CCreateContext* pContext,
                                  int nKind) {
    if (m_hWnd) {
        DestroyMenuHandle(hMenu);
        return FALSE;
    }
    EnsureApp();
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.hMenu = hMenu;
    cs.lpCreateParams = pContext;
    // rectDefault leaves the place and size to the window system.
    const bool dflt = rect.left == static_cast<LONG>(0x80000000);
    cs.x = dflt ? 0 : rect.left;
    cs.y = dflt ? 0 : rect.top;
    cs.cx = dflt ? 0 : rect.right - rect.left;
    cs.cy = dflt ? 0 : rect.bottom - rect.top;
    if (!PreCreateWindow(cs)) {
        DestroyMenuHandle(hMenu);
        return FALSE;
    }
    hMenu = cs.hMenu;
    const wxPoint pos = dflt ? wxDefaultPosition : wxPoint(cs.x, cs.y);
    const wxSize size = dflt ? wxSize(800, 600) : wxSize(cs.cx, cs.cy);
    const wxString title = ToWx(cs.lpszName);
    wxFrame* f = nullptr;
    if (nKind == 1) {
        // The document windows are pages of a notebook that can be split, so that two of
        // them are seen at once (Window > Vertical); the program has its own Window menu.
        f = new KMainFrame(pParentWnd ? pParentWnd->GetWx() : nullptr, wxID_ANY, title, pos, size,
                           wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU);
    } else if (nKind == 2) {
        auto* parent =
            pParentWnd ? dynamic_cast<wxAuiMDIParentFrame*>(pParentWnd->GetWx()) : nullptr;
        if (!parent) {
            DestroyMenuHandle(hMenu);
            return FALSE;
        }
        // The document area gives its pages their place and size.
        f = new KDocumentPage(parent, wxID_ANY, title);
    } else {
        long style = wxDEFAULT_FRAME_STYLE;
        if (!(cs.style & WS_THICKFRAME) && !(cs.style & WS_CAPTION))
            style = wxBORDER_SIMPLE;
        f = new KFrame(pParentWnd ? pParentWnd->GetWx() : nullptr, wxID_ANY, title, pos, size,
                       style);
    }
    SetInitialStyle(f, static_cast<DWORD>(cs.style), cs.dwExStyle);
    BindWindow(f);
    RegisterWindow(this, f);
    m_strTitle = lpszWindowName;
    // The frame shows the menu it is made with and keeps it as its default menu.
    if (hMenu && PutMenuBar(this, hMenu)) {
        m_hMenuDefault = hMenu;
        RecordDefaultMenu(this, hMenu);
    } else {
        DestroyMenuHandle(hMenu);
    }
    if (m_hAccelTable)
        f->SetAcceleratorTable(AfxAcceleratorsToWx(m_hAccelTable));
    if (auto* mdi = dynamic_cast<wxAuiMDIParentFrame*>(f))
        KeepKeysInFrame(mdi);
    // Menu state comes from the command maps.
    f->Bind(wxEVT_UPDATE_UI, [this, f](wxUpdateUIEvent& e) {
        // Menu items and tool buttons only: windows ask about their own ids too.
        wxObject* source = e.GetEventObject();
        // A document window answers through the main frame, which asks the active document
        // window first and then itself: a command only the main frame handles (Window > ...)
        // is not greyed by a document window that lacks it.
        // The toolkit's document area hands the main frame's menu and tool-bar updates to the
        // active document window first; they are answered here, through the main frame, and not
        // passed back up to it.
        CFrameWnd* target = this;
        if (dynamic_cast<wxAuiMDIChildFrame*>(f)) {
            auto* child = dynamic_cast<CMDIChildWnd*>(this);
            CMDIFrameWnd* main = child ? child->GetMDIFrame() : nullptr;
            if (main == nullptr || !main->m_hWnd) {
                e.Skip();
                return;
            }
            target = main;
        }
        if (!m_hWnd || e.GetId() == 0 || e.GetId() == wxID_ANY ||
            (dynamic_cast<wxWindow*>(source) && !dynamic_cast<wxToolBar*>(source))) {
            e.Skip();
            return;
        }
        CCmdUI ui;
        ui.m_nID = MenuIdFromWx(e.GetId());
        if (ui.m_nID == 0) {
            e.Skip();
            return;
        }
        ui.DoUpdate(target, target->m_bAutoMenuEnable);
        e.Enable(ui.m_bEnabled != FALSE);
        if (ui.m_nCheck >= 0)
            CheckUpdatedItem(e, source, ui.m_nCheck != 0);
        if (ui.m_bTextSet)
            e.SetText(ToWx(ui.m_strText));
    });
    // The status bar shows the prompt of the menu item or tool button under the pointer (the
    // first line of the command's string) and the idle message again when the menu closes or the
    // pointer leaves the tool bar. The toolkit would show the items' own help texts, which are
    // empty.
    // The frame object may be gone before the toolkit's window (and a menu still open on it).
    f->Bind(wxEVT_MENU_HIGHLIGHT, [f](wxMenuEvent& e) {
        CFrameWnd* frame = StatusFrameOf(f);
        if (!frame)
            return;
        // Commands above the toolkit's id range have negative stand-in ids.
        const int wxId = e.GetMenuId();
        frame->m_nIDTracking = wxId != wxID_ANY && wxId != wxID_NONE ? MenuIdFromWx(wxId) : 0;
        if (frame->m_nIDTracking != 0)
            frame->SetMessageText(frame->m_nIDTracking);
        else
            frame->SetMessageText("");
    });
    f->Bind(wxEVT_MENU_CLOSE, [f](wxMenuEvent&) {
        if (CFrameWnd* frame = StatusFrameOf(f)) {
            frame->m_nIDTracking = 0;
            frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
        }
    });
    f->Bind(wxEVT_TOOL_ENTER, [f](wxCommandEvent& e) {
        CFrameWnd* frame = StatusFrameOf(f);
        if (!frame)
            return;
        const int tool = e.GetSelection();
        const UINT id = tool != wxID_ANY ? MenuIdFromWx(tool) : 0;
        frame->SetMessageText(id != 0 ? id : static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    });
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (!m_hWnd)
        return FALSE;
    if (!OnCreateClient(&cs, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    RecalcLayout();
    if (cs.style & WS_VISIBLE)
        f->Show();
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    (void)lpszClassName;
    (void)dwExStyle;
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        CMenu menu;
        if (menu.LoadMenu(lpszMenuName))
            hMenu = menu.Detach();
    }
    return CreateFrameWindow(lpszWindowName, dwStyle, rect, pParentWnd, hMenu, pContext, 0);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CMenu menu;
    HMENU hMenu = menu.LoadMenu(nIDResource) ? menu.Detach() : nullptr;
    m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    const CString title = TitleOfResource(nIDResource);
    if (!CreateFrameWindow(title, dwDefaultStyle, rectDefault, pParentWnd, hMenu, pContext, 0))
        return FALSE;
    if (HICON icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(nIDResource)))
        SetIcon(icon, TRUE);
    return TRUE;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    (void)lpcs;
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* obj = pContext->m_pNewViewClass->CreateObject();
    auto* pView = dynamic_cast<CWnd*>(obj);
    if (!pView) {
        delete obj;
        return nullptr;
    }
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                       nID, pContext)) {
        // A view that failed to create deletes itself only when it had a window.
        if (!pView->m_hWnd)
            delete pView;
        return nullptr;
    }
    RecalcLayout();
    return pView;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* pView = GetActiveView();
    if (!pView) {
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST))
            pView = dynamic_cast<CView*>(pane);
        if (pView)
            SetActiveView(pView, FALSE);
    }
    // Every view below the frame gets its first update.
    std::vector<wxWindow*> stack(GetWx()->GetChildren().begin(), GetWx()->GetChildren().end());
    while (!stack.empty()) {
        wxWindow* w = stack.back();
        stack.pop_back();
        if (auto* v = dynamic_cast<CView*>(FromHandlePermanent(HwndOf(w))))
            v->OnInitialUpdate();
        for (wxWindow* c : w->GetChildren())
            stack.push_back(c);
    }
    (void)pDoc;
    if (bMakeVisible) {
        ActivateFrame();
        OnUpdateFrameTitle(TRUE);
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!m_hWnd)
        return;
    CString title = m_strTitle;
    CDocument* pDoc = GetActiveDocument();
    if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && pDoc)
        title = pDoc->GetTitle() + " - " + m_strTitle;
    SetText(GetWx(), title);
}

void CFrameWnd::RecalcLayout(BOOL bNotify) {
    (void)bNotify;
    if (!m_hWnd)
        return;
    auto* f = dynamic_cast<wxFrame*>(GetWx());
    if (!f || dynamic_cast<wxAuiMDIParentFrame*>(f))
        return;
    // Dialog bars take their heights at the top and the bottom edge; the view gets the rest.
    const wxSize s = f->GetClientSize();
    int top = 0;
    int bottom = s.y;
    for (CControlBar* bar : m_bars) {
        if (!bar->m_hWnd || !bar->IsWindowVisible())
            continue;
        const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
        if (size.cy <= 0)
            continue;
        if ((bar->GetBarStyle() & CBRS_ALIGN_ANY) == CBRS_ALIGN_BOTTOM) {
            bottom -= size.cy;
            bar->GetWx()->SetSize(0, bottom, s.x, size.cy);
        } else {
            bar->GetWx()->SetSize(0, top, s.x, size.cy);
            top += size.cy;
        }
    }
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST))
        pane->GetWx()->SetSize(0, top, s.x, std::max(0, bottom - top));
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (!m_hWnd)
        return;
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    GetWx()->Raise();
}

CFrameWnd* CFrameWnd::GetActiveFrame() {
    return this;
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

CView* CFrameWnd::GetActiveView() const {
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew) {
            pViewNew->OnActivateView(TRUE, pViewNew, old);
            if (pViewNew->m_hWnd)
                pViewNew->SetFocus();
        }
    }
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    auto* f = m_hWnd ? dynamic_cast<wxFrame*>(GetWx()) : nullptr;
    if (f && f->GetStatusBar())
        f->GetStatusBar()->SetStatusText(ToWx(lpszText), 0);
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString s;
    s.LoadString(nID);
    const int nl = static_cast<int>(s.Str().find('\n'));
    SetMessageText(nl >= 0 ? s.Left(nl) : s);
    m_nIDLastMessage = nID;
}

CWnd* CFrameWnd::GetMessageBar() {
    auto* f = m_hWnd ? dynamic_cast<wxFrame*>(GetWx()) : nullptr;
    return f && f->GetStatusBar() ? FromHandle(HwndOf(f->GetStatusBar())) : nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    (void)bDelay;
    if (!pBar || !pBar->m_hWnd)
        return;
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    if (auto* f = dynamic_cast<wxFrame*>(GetWx())) {
        f->SendSizeEvent();
        f->Layout();
    }
    RecalcLayout();
}

void CFrameWnd::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
}
CString CFrameWnd::GetTitle() const {
    return m_strTitle;
}

void CFrameWnd::BeginModalState() {
    if (m_hWnd)
        GetWx()->Disable();
}

void CFrameWnd::EndModalState() {
    if (m_hWnd)
        GetWx()->Enable();
}

BOOL CFrameWnd::InModalState() const {
    return m_hWnd && !GetWx()->IsEnabled();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active view (and through it its document) first, then the frame, then the application.
    if (CView* pView = GetActiveView(); pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CWnd::OnCommand(wParam, lParam);
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CFrameWnd::DestroyWindow() {
    // The document windows of a main frame go first, each as when it is closed: the toolkit's
    // document area, destroyed with open pages, reaches back into the half-destroyed frame.
    if (auto* mdi = m_hWnd ? dynamic_cast<wxAuiMDIParentFrame*>(GetWx()) : nullptr)
        if (wxAuiMDIClientWindow* client = mdi->GetClientWindow())
            for (size_t left = client->GetPageCount(); left > 0; --left) {
                CWnd* child = FromHandlePermanent(HwndOf(client->GetPage(left - 1)));
                if (child == nullptr || !child->DestroyWindow())
                    break;
            }
    return CWnd::DestroyWindow();
}

void CFrameWnd::OnUpdateCmdUI() {
    for (CControlBar* bar : m_bars)
        if (bar->m_hWnd)
            bar->OnUpdateCmdUI(this, TRUE);
    // The bars of the document windows (a dialog bar) are kept up to date with the main window's
    // own, each by its own window's commands: a window beside the active one shows its own
    // state too, and its buttons work there.
    if (auto* mdi = m_hWnd ? dynamic_cast<wxAuiMDIParentFrame*>(GetWx()) : nullptr)
        if (wxAuiMDIClientWindow* client = mdi->GetClientWindow())
            for (size_t i = 0; i < client->GetPageCount(); ++i) {
                auto* child =
                    dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(HwndOf(client->GetPage(i))));
                if (child && child != this && child->m_hWnd)
                    child->OnUpdateCmdUI();
            }
}

void CFrameWnd::OnClose() {
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && !pDoc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        if (app->m_pDocManager)
            app->m_pDocManager->CloseAllDocuments(FALSE);
        if (m_hWnd)
            DestroyWindow();
        return;
    }
    if (pDoc) {
        // The document goes with its last frame.
        int frames = 0;
        POSITION pos = pDoc->GetFirstViewPosition();
        std::vector<CFrameWnd*> seen;
        while (pos) {
            CView* v = pDoc->GetNextView(pos);
            CFrameWnd* f = v ? v->GetParentFrame() : nullptr;
            if (f && std::find(seen.begin(), seen.end(), f) == seen.end()) {
                seen.push_back(f);
                ++frames;
            }
        }
        if (frames <= 1 && pDoc->m_bAutoDelete) {
            pDoc->OnCloseDocument();
            return;
        }
        pDoc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    m_pViewActive = nullptr;
    Default();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    if (lParam)
        SetMessageText(reinterpret_cast<LPCSTR>(lParam));
    else
        SetMessageText(static_cast<UINT>(wParam));
    return 0;
}

LRESULT CFrameWnd::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    if (lParam == 0)
        lParam = m_nIDTracking ? 0x10000 + m_nIDTracking : (m_nIDHelp ? 0x20000 + m_nIDHelp : 0);
    if (lParam) {
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(static_cast<DWORD_PTR>(lParam), HELP_CONTEXT);
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnHelp() {
    // F1: the window with the focus and the windows around it inside this frame first (a view
    // that knows its topic answers WM_COMMANDHELP), then the active window's help, else the
    // frame's own topic.
    for (CWnd* w = CWnd::GetFocus(); w && w->m_hWnd && w != this; w = w->GetParent())
        if (IsChild(w) && w->SendMessage(WM_COMMANDHELP, 0, 0))
            return;
    CWnd* target = CWnd::GetActiveWindow();
    if (target && target != this && target->SendMessage(WM_COMMANDHELP, 0, 0))
        return;
    CFrameWnd* frame = GetActiveFrame();
    if (frame && frame != this && frame->SendMessage(WM_COMMANDHELP, 0, 0))
        return;
    SendMessage(WM_COMMANDHELP, 0, 0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    for (CControlBar* bar : m_bars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == pCmdUI->m_nID) {
            pCmdUI->SetCheck(bar->IsWindowVisible());
            return;
        }
    pCmdUI->m_bContinueRouting = TRUE;
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    for (CControlBar* bar : m_bars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == nID) {
            ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
            return TRUE;
        }
    return FALSE;
}

// ---- MDI ----

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CMenu menu;
    HMENU hMenu = menu.LoadMenu(nIDResource) ? menu.Detach() : nullptr;
    m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    if (!CreateFrameWindow(TitleOfResource(nIDResource), dwDefaultStyle, rectDefault, pParentWnd,
                           hMenu, pContext, 1))
        return FALSE;
    if (HICON icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(nIDResource)))
        SetIcon(icon, TRUE);
    return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (pbMaximized)
        *pbMaximized = FALSE;
    auto* f = m_hWnd ? dynamic_cast<wxAuiMDIParentFrame*>(GetWx()) : nullptr;
    wxAuiMDIChildFrame* c = f ? f->GetActiveChild() : nullptr;
    return c ? dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(HwndOf(c))) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    if (auto* c = pWndActivate && pWndActivate->m_hWnd
                      ? dynamic_cast<wxAuiMDIChildFrame*>(pWndActivate->GetWx())
                      : nullptr)
        c->Activate();
}

void CMDIFrameWnd::MDINext() {
    if (auto* f = dynamic_cast<wxAuiMDIParentFrame*>(GetWx()))
        f->ActivateNext();
}

void CMDIFrameWnd::MDICascade() {
    // The document area has no free-floating windows: overlapping puts every document window
    // back into one stack, the active one on top and the others a tab away. A page taken out of
    // the area and added again joins the stack of the active page.
    auto* f = m_hWnd ? dynamic_cast<wxAuiMDIParentFrame*>(GetWx()) : nullptr;
    wxAuiMDIClientWindow* area = f ? f->GetClientWindow() : nullptr;
    if (area == nullptr || area->GetPageCount() < 2 || area->GetSelection() == wxNOT_FOUND)
        return;
    wxWindow* active = area->GetPage(static_cast<size_t>(area->GetSelection()));
    std::vector<wxWindow*> others;
    for (size_t i = 0; i < area->GetPageCount(); ++i)
        if (area->GetPage(i) != active)
            others.push_back(area->GetPage(i));
    for (wxWindow* page : others) {
        const int index = area->GetPageIndex(page);
        if (index == wxNOT_FOUND)
            continue;
        const wxString title = area->GetPageText(static_cast<size_t>(index));
        const wxBitmap bitmap = area->GetPageBitmap(static_cast<size_t>(index));
        area->RemovePage(static_cast<size_t>(index));
        area->AddPage(page, title, false, bitmap);
    }
    const int index = area->GetPageIndex(active);
    if (index != wxNOT_FOUND)
        area->SetSelection(static_cast<size_t>(index));
}

void CMDIFrameWnd::MDITile(int nType) {
    if (auto* f = dynamic_cast<wxAuiMDIParentFrame*>(GetWx()))
        f->Tile(nType == kTileHorizontal ? wxHORIZONTAL : wxVERTICAL);
}

void CMDIFrameWnd::MDIIconArrange() {
    if (auto* f = dynamic_cast<wxAuiMDIParentFrame*>(GetWx()))
        f->ArrangeIcons();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? static_cast<CFrameWnd*>(c) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CMDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Both tile commands share one handler in the map (which enables them); the horizontal one
    // puts the windows one above the other rather than side by side.
    if (nID == ID_WINDOW_TILE_HORZ && nCode == CN_COMMAND && pHandlerInfo == nullptr && m_hWnd) {
        MDITile(kTileHorizontal);
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    (void)bAddToTitle;
    if (m_hWnd)
        SetText(GetWx(), m_strTitle);
}

void CMDIFrameWnd::OnWindowCascade() {
    MDICascade();
}
void CMDIFrameWnd::OnWindowTile() {
    MDITile(kTileVertical);
}
void CMDIFrameWnd::OnWindowNext() {
    MDINext();
}

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    (void)lpszClassName;
    CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
    return CreateFrameWindow(lpszWindowName, dwStyle, rect, parent, nullptr, pContext, 2);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CWnd* parent = pParentWnd ? pParentWnd : AfxGetMainWnd();
    CMenu menu;
    HMENU hMenu = menu.LoadMenu(nIDResource) ? menu.Detach() : nullptr;
    m_hMenuShared = hMenu;
    if (!CreateFrameWindow(TitleOfResource(nIDResource), dwDefaultStyle | WS_CHILD, rectDefault,
                           parent, hMenu, pContext, 2))
        return FALSE;
    // The toolkit may still activate or deactivate the window while it is being destroyed,
    // after this object is gone: the handle finds the object while it lives.
    const HWND self = m_hWnd;
    GetWx()->Bind(wxEVT_ACTIVATE, [self](wxActivateEvent& e) {
        if (CWnd* child = CWnd::FromHandlePermanent(self); child && child->m_hWnd) {
            if (e.GetActive())
                child->SendMessage(WM_MDIACTIVATE, 0, reinterpret_cast<WPARAM>(self));
            else
                child->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(self), 0);
        }
        e.Skip();
    });
    return TRUE;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CFrameWnd::PreCreateWindow(cs);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    if (!m_hWnd || !GetWx()->GetParent())
        return nullptr;
    for (wxWindow* w = GetWx()->GetParent(); w; w = w->GetParent())
        if (auto* f = dynamic_cast<CMDIFrameWnd*>(FromHandlePermanent(HwndOf(w))))
            return f;
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

void CMDIChildWnd::MDIActivate() {
    if (auto* c = m_hWnd ? dynamic_cast<wxAuiMDIChildFrame*>(GetWx()) : nullptr)
        c->Activate();
}

void CMDIChildWnd::MDIDestroy() {
    DestroyWindow();
}

void CMDIChildWnd::MDIMaximize() {
    if (auto* c = m_hWnd ? dynamic_cast<wxAuiMDIChildFrame*>(GetWx()) : nullptr)
        c->Maximize(true);
}

void CMDIChildWnd::MDIRestore() {
    if (auto* c = m_hWnd ? dynamic_cast<wxAuiMDIChildFrame*>(GetWx()) : nullptr)
        c->Restore();
}

void CMDIChildWnd::MoveToPlace(const RECT& rect) {
    auto* page = m_hWnd ? dynamic_cast<wxAuiMDIChildFrame*>(GetWx()) : nullptr;
    if (page == nullptr) {
        MoveWindow(&rect, FALSE);
        return;
    }
    wxAuiMDIParentFrame* main = page->GetMDIParentFrame();
    wxAuiMDIClientWindow* area = main ? main->GetClientWindow() : nullptr;
    if (area == nullptr || area->GetPageCount() < 2)
        return;
    CRect place(rect);
    if (CWnd* parent = GetParent())
        parent->ClientToScreen(&place);
    const wxPoint centre((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    wxAuiTabCtrl* own = nullptr;
    int index = 0;
    if (!area->FindTab(page, &own, &index))
        return;
    for (size_t i = 0; i < area->GetPageCount(); ++i) {
        wxWindow* shown = area->GetPage(i);
        if (!shown->IsShownOnScreen() || !shown->GetScreenRect().Contains(centre))
            continue;
        wxAuiTabCtrl* stack = nullptr;
        if (shown == page || !area->FindTab(shown, &stack, &index) || stack == own)
            return;
        // The page joins that stack as a page taken out of the area and added again joins the
        // stack of the selected page.
        const int at = area->GetPageIndex(page);
        if (at == wxNOT_FOUND)
            return;
        const wxString title = area->GetPageText(static_cast<size_t>(at));
        const wxBitmap bitmap = area->GetPageBitmap(static_cast<size_t>(at));
        // The page its stack shows once it is gone; the area marks it so but leaves it hidden.
        wxWindow* behind = nullptr;
        for (size_t k = 0; k < own->GetPageCount() && behind == nullptr; ++k)
            if (own->GetWindowFromIdx(k) != page)
                behind = own->GetWindowFromIdx(k);
        area->SetSelection(i);
        area->RemovePage(static_cast<size_t>(area->GetPageIndex(page)));
        area->AddPage(page, title, true, bitmap);
        if (behind != nullptr && area->GetPageIndex(behind) != wxNOT_FOUND) {
            area->SetSelection(static_cast<size_t>(area->GetPageIndex(behind)));
            area->SetSelection(static_cast<size_t>(area->GetPageIndex(page)));
        }
        return;
    }
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    (void)nCmdShow;
    if (!m_hWnd)
        return;
    GetWx()->Show();
    MDIActivate();
}

BOOL CMDIChildWnd::DestroyWindow() {
    return CFrameWnd::DestroyWindow();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!m_hWnd)
        return;
    CDocument* pDoc = GetActiveDocument();
    // A window made without FWS_ADDTOTITLE keeps its own title (a document without a name
    // would leave its tab blank).
    CString title =
        bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && pDoc ? pDoc->GetTitle() : m_strTitle;
    if (m_nWindow > 0) {
        CString n;
        n.Format(":%d", m_nWindow);
        title += n;
    }
    SetText(GetWx(), title);
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    (void)pActivateWnd;
    (void)pDeactivateWnd;
    if (CView* v = GetActiveView())
        v->OnActivateView(bActivate, v, v);
}
