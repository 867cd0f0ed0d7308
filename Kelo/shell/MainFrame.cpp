#include "Kelo/shell/MainFrame.h"

#include "Kelo/disctools/DlgCDInfo.h"
#include "Kelo/disctools/DlgSaveTrack.h"
#include "Kelo/disctools/DlgSelectTrack.h"
#include "Kelo/disctools/EraseCDRW.h"

#include "Kelo/compilation/CompilationFrame.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/RecorderDlg.h"
#include "Kelo/devices/ui/AutodetectDialogs.h"
#include "Kelo/shell/BurnImage.h"
#include "Kelo/shell/DlgAbout.h"
#include "Kelo/shell/IsoConversionCommand.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/KeloMultiDocTemplate.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/SplashWnd.h"
#include "Kelo/shell/WindowPlacement.h"
#include "Kelo/shell/prefs/OptionsSheet.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CView.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

namespace {

// The file browsers are told that the drives may have changed.
constexpr LPARAM kHintDrivesChanged = 66;
// Device changes closer together than this are taken as one.
constexpr DWORD kDeviceChangeQuietMs = 10000;
constexpr int kRecorderPaneWidth = 180;
constexpr UINT_PTR kExitTimer = 0x4B45;

const auto kProgramStart = std::chrono::steady_clock::now();

// The frames of the open documents' windows, each once.
std::vector<CFrameWnd*> ChildFrames() {
    std::vector<CFrameWnd*> frames;
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return frames;
    POSITION tpos = app->GetFirstDocTemplatePosition();
    while (tpos) {
        CDocTemplate* t = app->GetNextDocTemplate(tpos);
        POSITION dpos = t ? t->GetFirstDocPosition() : nullptr;
        while (dpos) {
            CDocument* d = t->GetNextDoc(dpos);
            POSITION vpos = d ? d->GetFirstViewPosition() : nullptr;
            while (vpos) {
                CView* v = d->GetNextView(vpos);
                CFrameWnd* f = v ? v->GetParentFrame() : nullptr;
                if (f && dynamic_cast<CMDIChildWnd*>(f) &&
                    std::find(frames.begin(), frames.end(), f) == frames.end())
                    frames.push_back(f);
            }
        }
    }
    return frames;
}

CMainFrame* MainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// Shows a pane's text at once, so that it is seen while the program works on.
void ShowPaneNow(int pane, LPCSTR text) {
    CMainFrame* frame = MainFrame();
    if (frame == nullptr || frame->GetStatusBar().GetSafeHwnd() == nullptr)
        return;
    CStatusBar& bar = frame->GetStatusBar();
    bar.SetPaneText(pane, text ? text : "", TRUE);
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    bar.UpdateWindow();
}

} // namespace

const UINT kMainToolBarButtons[18] = {
    ID_FILE_NEW,       ID_FILE_OPEN,       ID_FILE_SAVE,
    ID_SEPARATOR,      ID_EDIT_CUT,        ID_EDIT_COPY,
    ID_EDIT_PASTE,     ID_SEPARATOR,       ID_FILE_WRITE_CD,
    ID_FILE_CD_COPY,   ID_RECORDER_CHOOSE, ID_RECORDER_CD_INFO,
    ID_RECORDER_EJECT, ID_SEPARATOR,       ID_VIEW_NEW_FILE_BROWSER,
    ID_SEPARATOR,      ID_APP_ABOUT,       ID_CONTEXT_HELP,
};

DWORD GetProgramClock() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - kProgramStart)
                                  .count());
}

void SetStatusText(LPCSTR text) {
    ShowPaneNow(0, text);
}

void SetStatusTextId(UINT nID) {
    CString text;
    text.LoadString(nID);
    SetStatusText(text);
}

void SetRecorderStatusText(LPCSTR text) {
    ShowPaneNow(1, text);
}

void RememberChildPlacement(CWnd* pChild) {
    CKeloApp* app = GetKeloApp();
    if (app == nullptr)
        return;
    if (pChild == nullptr || pChild->GetSafeHwnd() == nullptr) {
        app->m_rcNextChild.SetRectEmpty();
        return;
    }
    CRect rc;
    pChild->GetWindowRect(&rc);
    if (CWnd* parent = pChild->GetParent())
        parent->ScreenToClient(&rc);
    app->m_childPlacement.length = sizeof(WINDOWPLACEMENT);
    app->m_childPlacement.flags = 0;
    app->m_childPlacement.showCmd = pChild->IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    app->m_childPlacement.rcNormalPosition = rc;
    app->m_rcNextChild = rc;
}

void PlaceChildFrame(CWnd* pChild) {
    if (CMainFrame* frame = MainFrame())
        frame->PlaceChildFrame(pChild);
}

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SYSCOLORCHANGE()
ON_WM_DEVICECHANGE()
ON_WM_TIMER()
ON_MESSAGE(WM_ABOUT_CLOSED, OnAboutClosed)
ON_MESSAGE(WM_KELO_INSTANCE_QUERY, OnInstanceQuery)
ON_COMMAND(ID_VIEW_NEW_FILE_BROWSER, OnNewFileBrowser)
ON_UPDATE_COMMAND_UI(ID_VIEW_NEW_FILE_BROWSER, OnUpdateNewFileBrowser)
ON_COMMAND(ID_APP_ABOUT, OnAbout)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAbout)
ON_COMMAND(ID_RECORDER_CHOOSE, OnChooseRecorder)
ON_UPDATE_COMMAND_UI(ID_RECORDER_CHOOSE, OnUpdateChooseRecorder)
ON_COMMAND(ID_RECORDER_EJECT, OnEject)
ON_UPDATE_COMMAND_UI(ID_RECORDER_EJECT, OnUpdateEject)
ON_COMMAND(ID_RECORDER_CD_INFO, OnCDInfo)
ON_UPDATE_COMMAND_UI(ID_RECORDER_CD_INFO, OnUpdateCDInfo)
ON_COMMAND(ID_RECORDER_SAVE_TRACK, OnSaveTrack)
ON_UPDATE_COMMAND_UI(ID_RECORDER_SAVE_TRACK, OnUpdateTrackTools)
ON_COMMAND(ID_RECORDER_VIEW_TRACK, OnViewTrack)
ON_UPDATE_COMMAND_UI(ID_RECORDER_VIEW_TRACK, OnUpdateTrackTools)
ON_COMMAND(ID_RECORDER_ERASE_CDRW, OnEraseCDRW)
ON_UPDATE_COMMAND_UI(ID_RECORDER_ERASE_CDRW, OnUpdateEraseCDRW)
ON_COMMAND(ID_FILE_PREFERENCES, OnPreferences)
ON_COMMAND(ID_ISO_CONVERSION, OnIsoConversion)
ON_COMMAND(ID_RECORDER_AUTODETECT, OnAutodetectCDRom)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_pMenu(new CMenu) {
    m_clock = GetProgramClock;
}

CMainFrame::~CMainFrame() {
    delete m_pMenu;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (nID != ID_COMPILATION_WRITE_CD && nID != ID_COMPILATION_INFO)
        return FALSE;
    CCompilationFrame* last = CCompilationFrame::GetLastActive();
    return last != nullptr && last != MDIGetActive() &&
           last->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) ||
        !m_wndToolBar.SetButtons(kMainToolBarButtons, 18))
        return -1;
    const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR};
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2))
        return -1;
    m_wndStatusBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, kRecorderPaneWidth);
    CSplashWnd::ShowSplashScreen(this);
    return 0;
}

void CMainFrame::OnDestroy() {
    CSplashWnd::HideSplashScreen();
    if (m_pAbout != nullptr && m_pAbout->GetSafeHwnd() != nullptr)
        m_pAbout->DestroyWindow();
    m_pAbout = nullptr;
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::RememberNormalRect() {
    if (GetSafeHwnd() == nullptr || IsZoomed() || IsIconic())
        return;
    GetWindowRect(&m_rcNormal);
}

WINDOWPLACEMENT CMainFrame::GetPlacement() const {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    const BOOL zoomed = IsZoomed();
    const BOOL iconic = IsIconic();
    wp.flags = zoomed ? kPlacementRestoreToMaximized : 0;
    wp.showCmd = iconic ? SW_SHOWMINIMIZED : zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    wp.ptMinPosition = POINT{-1, -1};
    wp.ptMaxPosition = POINT{-1, -1};
    CRect normal = m_rcNormal;
    if (normal.IsRectEmpty())
        GetWindowRect(&normal);
    wp.rcNormalPosition = normal;
    return wp;
}

void CMainFrame::SavePlacement() {
    CKeloApp* app = GetKeloApp();
    if (app == nullptr || GetSafeHwnd() == nullptr)
        return;
    RememberNormalRect();
    app->GetProfileStore().WriteString("Settings", "WindowPos", FormatWindowPos(GetPlacement()));
}

void CMainFrame::ShowWithPlacement(int nCmdShow) {
    CKeloApp* app = GetKeloApp();
    WINDOWPLACEMENT wp{};
    if (app != nullptr &&
        ParseWindowPos(app->GetProfileStore().GetString("Settings", "WindowPos", ""), wp)) {
        const CRect& rc = reinterpret_cast<const CRect&>(wp.rcNormalPosition);
        MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), FALSE);
        m_rcNormal = rc;
        int show = static_cast<int>(wp.showCmd);
        if (nCmdShow != SW_SHOWNORMAL)
            show = nCmdShow;
        // A stored minimized state comes back as the normal window.
        if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE)
            show =
                nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE ? nCmdShow : SW_SHOWNORMAL;
        ShowWindow(show);
    } else {
        // The first start: in the middle of the screen, with room for the title bar, and no
        // bigger than the screen (the window system would put it where it likes, partly off
        // a small screen).
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        if (screenWidth > 0 && screenHeight > 0) {
            CRect rc;
            GetWindowRect(&rc);
            const int caption = std::max(GetSystemMetrics(SM_CYCAPTION), 0);
            const int width = std::min<int>(rc.Width(), screenWidth * 9 / 10);
            const int height = std::min<int>(rc.Height(), (screenHeight - caption) * 9 / 10);
            MoveWindow((screenWidth - width) / 2, (screenHeight - height + caption) / 2, width,
                       height, FALSE);
        }
        ShowWindow(nCmdShow);
    }
    RememberNormalRect();
}

void CMainFrame::OnClose() {
    SavePlacement();
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    CMDIFrameWnd::OnSize(nType, cx, cy);
    RememberNormalRect();
    RememberChildPlacement(nullptr);
}

void CMainFrame::OnMove(int x, int y) {
    CMDIFrameWnd::OnMove(x, y);
    RememberNormalRect();
}

void CMainFrame::OnSysColorChange() {
    CMDIFrameWnd::OnSysColorChange();
    if (CWinApp* app = AfxGetApp())
        app->SetDialogBkColor(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT));
}

BOOL CMainFrame::TakeDeviceChange(DWORD now) {
    // The first change counts from the program's start.
    if ((now - m_nLastDeviceChange) / 1000 < kDeviceChangeQuietMs / 1000)
        return FALSE;
    m_nLastDeviceChange = now;
    return TRUE;
}

BOOL CMainFrame::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
    (void)nEventType;
    (void)dwData;
    if (!TakeDeviceChange(m_clock ? m_clock() : GetProgramClock()))
        return TRUE;
    Default();
    if (CKeloApp* app = GetKeloApp()) {
        if (CKeloMultiDocTemplate* browsers = app->GetTemplate(IDR_TEMPLATE_BROWSER)) {
            POSITION pos = browsers->GetFirstDocPosition();
            while (pos)
                if (CDocument* doc = browsers->GetNextDoc(pos))
                    doc->UpdateAllViews(nullptr, kHintDrivesChanged);
        }
    }
    return TRUE;
}

LRESULT CMainFrame::OnAboutClosed(WPARAM, LPARAM) {
    // The About item follows m_pAbout through its update handler.
    m_pAbout = nullptr;
    return 0;
}

LRESULT CMainFrame::OnInstanceQuery(WPARAM, LPARAM) {
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    BringWindowToTop();
    return kKeloInstanceAnswer;
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kExitTimer) {
        KillTimer(kExitTimer);
        PostMessage(WM_CLOSE);
        return;
    }
    CMDIFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::ReloadMenu() {
    CMenu menu;
    if (!menu.LoadMenu(IDR_MAINFRAME)) // from the active resource module
        return;
    // The menu shown so far is the one the frame was made with or the last reload's. It goes
    // once the new one is up, so that the bar is never empty in between.
    CMenu* pOld = GetMenu();
    SetMenu(&menu);
    if (pOld != nullptr)
        pOld->DestroyMenu();
    m_pMenu->DestroyMenu(); // nothing left when it was the one shown
    m_pMenu->Attach(menu.Detach());
    m_hMenuDefault = m_pMenu->GetSafeHmenu();
    DrawMenuBar();
    SetStatusTextId(AFX_IDS_IDLEMESSAGE);
}

void CMainFrame::CloseAfter(UINT milliseconds) {
    if (milliseconds == 0)
        PostMessage(WM_CLOSE);
    else
        SetTimer(kExitTimer, milliseconds);
}

void CMainFrame::PlaceChildFrame(CWnd* pChild) {
    CKeloApp* app = GetKeloApp();
    if (pChild == nullptr || pChild->GetSafeHwnd() == nullptr || app == nullptr)
        return;
    std::vector<CFrameWnd*> children = ChildFrames();
    if (std::find(children.begin(), children.end(), pChild) == children.end())
        children.push_back(static_cast<CFrameWnd*>(pChild));
    if (children.size() == 2) {
        CWnd* other = children[0] == pChild ? children[1] : children[0];
        CRect window, client, bar;
        GetWindowRect(&window);
        GetClientRect(&client);
        const int b = (window.Width() - client.Width()) / 2;
        int toolbar = 0, status = 0;
        if (m_wndToolBar.GetSafeHwnd()) {
            m_wndToolBar.GetWindowRect(&bar);
            toolbar = bar.Height();
        }
        if (m_wndStatusBar.GetSafeHwnd()) {
            m_wndStatusBar.GetWindowRect(&bar);
            status = bar.Height();
        }
        const int u = client.Width() - b;
        const int h = client.Height() - toolbar - status - b;
        other->MoveWindow(u / 2, 0, u - u / 2, h, TRUE);
        pChild->MoveWindow(0, 0, u / 2, h, TRUE);
        // Where the document area shows its windows as pages, the new one goes beside the
        // first, at the left, once it is the active page.
        PostMessage(WM_COMMAND, ID_WINDOW_TILE_VERT);
    } else if (!app->m_rcNextChild.IsRectEmpty()) {
        // The new window goes where the last one closed was.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(pChild))
            child->MoveToPlace(app->m_rcNextChild);
        else
            pChild->MoveWindow(&app->m_rcNextChild, FALSE);
    }
    app->m_rcNextChild.SetRectEmpty();
}

void CMainFrame::OnNewFileBrowser() {
    CKeloApp* app = GetKeloApp();
    CKeloMultiDocTemplate* t = app ? app->GetTemplate(IDR_TEMPLATE_BROWSER) : nullptr;
    if (t == nullptr || !t->CanCreateDocuments())
        return;
    CDocument* doc = t->CreateNewDocument();
    if (doc == nullptr)
        return;
    CFrameWnd* frame = t->CreateNewFrame(doc, nullptr);
    if (frame == nullptr) {
        delete doc;
        return;
    }
    t->InitialUpdateFrame(frame, doc, TRUE);
}

void CMainFrame::OnUpdateNewFileBrowser(CCmdUI* pCmdUI) {
    CKeloApp* app = GetKeloApp();
    CKeloMultiDocTemplate* t = app ? app->GetTemplate(IDR_TEMPLATE_BROWSER) : nullptr;
    pCmdUI->Enable(t != nullptr && t->CanCreateDocuments());
}

void CMainFrame::OnAbout() {
    if (m_pAbout != nullptr)
        return;
    m_pAbout = CDlgAbout::Open(this);
}

void CMainFrame::OnUpdateAbout(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pAbout == nullptr);
}

void CMainFrame::OnChooseRecorder() {
    if (const ChooseRecorderRunner run = GetChooseRecorderRunner())
        run(this);
}

void CMainFrame::OnUpdateChooseRecorder(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetChooseRecorderRunner() != nullptr);
}

void CMainFrame::OnEject() {
    CKeloApp* app = GetKeloApp();
    if (app == nullptr || app->GetRecorder().GetDriver() == nullptr)
        return;
    // The tray takes a moment: the status bar says what is going on, and how it ended.
    BeginWaitCursor();
    SetStatusTextId(IDS_EJECTING);
    const int result = app->GetRecorder().Eject();
    EndWaitCursor();
    if (result == 0) {
        SetStatusTextId(IDS_EJECTED);
        return;
    }
    SetStatusTextId(AFX_IDS_IDLEMESSAGE);
    AfxMessageBox(IDS_EJECT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::OnUpdateEject(CCmdUI* pCmdUI) {
    CKeloApp* app = GetKeloApp();
    pCmdUI->Enable(app != nullptr && app->GetRecorder().GetDriver() != nullptr &&
                   app->GetRecorder().CanEject());
}

void CMainFrame::OnCDInfo() {
    CDlgCDInfo dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnUpdateCDInfo(CCmdUI* pCmdUI) {
    CKeloApp* app = GetKeloApp();
    pCmdUI->Enable(app != nullptr && app->GetRecorder().GetDriver() != nullptr);
}

void CMainFrame::OnEraseCDRW() {
    EraseCDRW(this, [](UINT id) { SetStatusTextId(id); });
}

void CMainFrame::OnUpdateEraseCDRW(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanEraseCDRW());
}

// The drive Save Track and View Track read: with several readers the user chooses it first.
// Null when the choice was cancelled or the drive does not connect.
static CCDRomReader* ChooseTrackSource(CWnd* parent) {
    CDeviceApp* app = GetDeviceApp();
    if (app && app->GetReaderCount() > 1 && !RunChooseSourceDrive(parent))
        return nullptr;
    CCDRomReader* source = GetCurrentSourceDrive();
    if (source && !source->GetDriver()) {
        CKeloError* mark = CKeloError::GetLast();
        if (!source->Connect())
            CKeloError::RollbackTo(mark);
    }
    return source && source->GetDriver() ? source : nullptr;
}

void CMainFrame::OnSaveTrack() {
    if (CCDRomReader* source = ChooseTrackSource(this)) {
        CDlgSaveTrack dialog(source, this);
        dialog.DoModal();
    }
}

void CMainFrame::OnViewTrack() {
    if (CCDRomReader* source = ChooseTrackSource(this)) {
        CDlgViewTrack dialog(source, this);
        dialog.DoModal();
    }
}

void CMainFrame::OnUpdateTrackTools(CCmdUI* pCmdUI) {
    CDeviceApp* app = GetDeviceApp();
    pCmdUI->Enable(app != nullptr && app->GetReaderCount() > 0);
}

void CMainFrame::OnPreferences() {
    RunPreferences(this);
}

void CMainFrame::OnIsoConversion() {
    RunIsoConversion(this);
}

void CMainFrame::OnAutodetectCDRom() {
    RunAutodetectCDRom(this, [](std::unique_ptr<CCDRomReader> reader) {
        if (CKeloApp* app = GetKeloApp())
            app->AddReader(std::move(reader));
    });
}
