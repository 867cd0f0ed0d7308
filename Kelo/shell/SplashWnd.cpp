#include "Kelo/shell/SplashWnd.h"

#include "Kelo/shell/ShellResource.h"
#include "platform/afx/wnd/WndResources.h"
#include "platform/win32/Clock.h"

// Mouse clicks on a window's frame, which the class library does not name.
#ifndef WM_NCLBUTTONDOWN
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCMBUTTONDOWN 0x00A7
#endif

namespace {
BOOL g_bShowSplashWnd = FALSE;
CSplashWnd* g_pSplashWnd = nullptr;
constexpr UINT_PTR kSplashTimer = 1;
// The splash's stay is measured on the millisecond counter, looked at this often, so that the
// test clock can decide when it goes.
constexpr UINT kSplashPollMilliseconds = 50;
// The texts of the splash: light grey on black.
constexpr COLORREF kSplashTextColour = RGB(230, 230, 230);
} // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd() : m_texts(kSplashTextColour) {}

CSplashWnd::~CSplashWnd() {
    if (g_pSplashWnd == this)
        g_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(BOOL bEnable) {
    g_bShowSplashWnd = bEnable;
}
BOOL CSplashWnd::IsSplashScreenEnabled() {
    return g_bShowSplashWnd;
}
CSplashWnd* CSplashWnd::GetSplashWindow() {
    return g_pSplashWnd;
}

void CSplashWnd::ShowSplashScreen(CWnd* pParentWnd) {
    if (!g_bShowSplashWnd || g_pSplashWnd != nullptr)
        return;
    g_pSplashWnd = new CSplashWnd;
    if (!g_pSplashWnd->Create(pParentWnd)) {
        delete g_pSplashWnd;
        g_pSplashWnd = nullptr;
        return;
    }
    g_pSplashWnd->UpdateWindow();
}

void CSplashWnd::HideSplashScreen() {
    if (g_pSplashWnd != nullptr)
        g_pSplashWnd->Hide();
}

BOOL CSplashWnd::PreTranslateAppMessage(MSG* pMsg) {
    if (g_pSplashWnd == nullptr)
        return FALSE;
    switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        g_pSplashWnd->Hide();
        break;
    default:
        break;
    }
    return FALSE;
}

BOOL CSplashWnd::Create(CWnd* pParentWnd) {
    // The picture is the program's own, whatever language module is active.
    HBITMAP h = ::LoadBitmap(AfxGetInstanceHandle(), IDB_KELOSPLASH);
    if (h == nullptr || !m_bitmap.Attach(h))
        return FALSE;
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    m_size = CSize(bm.bmWidth, bm.bmHeight);
    m_pOwner = pParentWnd;
    // A window that fails while it is made is destroyed at once; the caller deletes the object.
    m_bCreating = TRUE;
    const BOOL created =
        CreateEx(0, AFX_WND_CLASS, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, bm.bmWidth, bm.bmHeight,
                 pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
    m_bCreating = FALSE;
    return created;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_texts.Create(this, m_size.cx, m_size.cy))
        return -1;
    CenterWindow(m_pOwner);
    m_dwShownAt = GetTickCount();
    SetTimer(kSplashTimer, kSplashPollMilliseconds);
    return 0;
}

void CSplashWnd::Hide() {
    CWnd* owner = m_pOwner;
    DestroyWindow();
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        owner->UpdateWindow();
}

void CSplashWnd::PostNcDestroy() {
    if (!m_bCreating)
        delete this;
}

void CSplashWnd::OnPaint() {
    CPaintDC dc(this);
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, m_size.cx, m_size.cy, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CSplashWnd::OnTimer(UINT_PTR nIDEvent) {
    // The difference of two counter values is right across the counter's wrap.
    if (nIDEvent == kSplashTimer && GetTickCount() - m_dwShownAt >= kShowMilliseconds)
        Hide();
}
