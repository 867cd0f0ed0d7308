// CWnd: message routing and the window operations over wx windows.
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/afx/wnd/GdiImpl.h"
#include "platform/afx/wnd/GrabCursor.h"

#include <wx/artprov.h>
#include <wx/aui/tabmdi.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <chrono>
#include <cstring>

// Carries Win32-style messages to CWnd objects and performs their window operations on the wx
// windows behind the handles. A sent message passes through ::SendMessage, WindowProc and
// OnWndMsg, and reaches DefWindowProc when no handler or control takes it; a control's commands
// and notifications are offered to the control before the command routing. Two stacks give the
// context: the message stack, which Default() reads, and the dispatch stack, which tells a wx
// event under way from a message merely sent. Posted messages wait in a queue that PeekMessage
// reads after letting wx run its events. Window operations need a handle, from Create or Attach,
// and without one they mostly do nothing and return zero.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

using namespace afxwnd;

namespace {

// The messages being handled, innermost last. WindowProc pushes on entry and pops on exit, so
// nested sends stack up and Default() finds the message of the handler that called it.
std::vector<MSG>& MessageStack() {
    static std::vector<MSG> stack;
    return stack;
}

// A timer of a window: WM_TIMER with its id at every tick.
class KTimer : public wxTimer {
public:
    // Keeps the handle, not the CWnd pointer. The object is looked up again at every tick, so a
    // tick that finds no object for the window sends nothing.
    KTimer(HWND hWnd, UINT_PTR id) : m_hWnd(hWnd), m_id(id) {}
    void Notify() override {
        if (CWnd* p = CWnd::FromHandlePermanent(m_hWnd))
            p->SendMessage(WM_TIMER, m_id, 0);
    }

private:
    HWND m_hWnd;
    UINT_PTR m_id;
};

// Timers already stopped but not yet deleted. KillTimer and SetTimer may run inside the Notify of
// the very timer they remove, and deleting it there would destroy an object whose method is still
// running.
std::vector<std::unique_ptr<wxTimer>>& DeadTimers() {
    static std::vector<std::unique_ptr<wxTimer>> timers;
    return timers;
}

// DCs created by GetDC, GetWindowDC and BeginPaint and still owed a ReleaseDC or EndPaint. The
// list owns them: a pointer that is not in it is not deleted by ReleaseDC.
std::vector<CDC*>& HandedOutDCs() {
    static std::vector<CDC*> dcs;
    return dcs;
}

} // namespace

namespace afxwnd {
// Deletes the parked timers for good. It must not be called from within a timer's tick, since that
// timer may be among them.
void FreeDeadTimers() {
    DeadTimers().clear();
}
} // namespace afxwnd

CWnd::CWnd() = default;

// A temporary wrapper only lets go of its window, which lives on, while an ordinary object takes
// its window down with it. The state is deleted last because DestroyWindow still reads it. Virtual
// calls no longer reach a derived class here, hence the explicit CWnd::DestroyWindow.
CWnd::~CWnd() {
    if (m_hWnd) {
        if (m_bTemporary)
            UnregisterWindow(this);
        else
            CWnd::DestroyWindow();
    }
    delete m_pState;
}

// Gives the object registered for the window, or makes a wrapper when there is none, so a non-null
// handle can be worked on as a CWnd even if the program never made an object for it. Use
// FromHandlePermanent where no wrapper should come into being.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (CWnd* p = Permanent(WxOf(hWnd)))
        return p;
    return NewWrapperFor(WxOf(hWnd));
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd ? Permanent(WxOf(hWnd)) : nullptr;
}

// Ties this object to an existing window. Fails for a null handle, for an object that already has
// a window, and for a window that belongs to a lasting object. A temporary wrapper gives way: it
// is retired first, so that one object at a time stands for the window.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew || m_hWnd)
        return FALSE;
    if (CWnd* old = Permanent(WxOf(hWndNew))) {
        if (!old->m_bTemporary)
            return FALSE; // someone owns it already
        RetireWrapper(old);
    }
    RegisterWindow(this, WxOf(hWndNew));
    return TRUE;
}

// Unties the object without destroying the window, and hands the window back to the caller. The
// handle is read first because unregistering ends the object's hold on it.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    UnregisterWindow(this);
    return h;
}

// Attach redirects the messages: they find their object through the registration, so no window
// procedure is swapped. PreSubclassWindow runs after it and can therefore already use m_hWnd.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!pParent)
        return FALSE;
    // GetDlgItem may have to make a temporary wrapper for the control. That is no obstacle, since
    // Attach retires such a wrapper; a control with a lasting object of its own makes the call
    // fail.
    CWnd* pCtl = pParent->GetDlgItem(static_cast<int>(nID));
    return pCtl ? SubclassWindow(pCtl->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    return Detach();
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    (void)cs;
    return TRUE;
}

// Turns the rectangle's edges into a place and a size, and forces WS_CHILD. A rect of (10, 20,
// 110, 50) becomes x 10, y 20, width 100, height 30. The control id travels in the menu argument,
// as in Win32.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// The creation all the other overloads end in. PreCreateWindow may rewrite the CREATESTRUCT, then
// either a control or a frame is made, the object is registered, and WM_CREATE is sent. Fails when
// the object already has a window, when the application cannot be started, when PreCreateWindow
// refuses, or when WM_CREATE answers -1.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam) {
    if (m_hWnd || !EnsureApp())
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    // From here on the class, name, style, place, parent and id are read from cs, so that what an
    // override of PreCreateWindow changed takes effect.
    if (!PreCreateWindow(cs))
        return FALSE;
    const DWORD style = static_cast<DWORD>(cs.style);
    wxWindow* parent = cs.hwndParent ? WxOf(cs.hwndParent) : nullptr;
    wxWindow* w = nullptr;
    // wx reads -1 as its default size, so a width or height of zero or less leaves that measure to
    // the toolkit.
    const wxSize size(cs.cx > 0 ? cs.cx : -1, cs.cy > 0 ? cs.cy : -1);
    // Only a child style together with a real parent makes a control. WS_CHILD without a parent
    // falls to the other branch and becomes a top-level frame.
    if ((style & WS_CHILD) && parent) {
        const int id = static_cast<int>(reinterpret_cast<UINT_PTR>(cs.hMenu));
        w = CreateControl(CString(cs.lpszClass ? cs.lpszClass : AFX_WND_CLASS),
                          CString(cs.lpszName), style, cs.dwExStyle,
                          wxRect(wxPoint(cs.x, cs.y), size), parent, id);
    } else {
        long s = wxFRAME_NO_TASKBAR;
        if (style & WS_CAPTION)
            s |= wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU;
        else
            s |= wxBORDER_NONE;
        if (style & WS_THICKFRAME)
            s |= wxRESIZE_BORDER;
        if (dwExStyle & WS_EX_TOPMOST)
            s |= wxSTAY_ON_TOP;
        if (parent)
            s |= wxFRAME_FLOAT_ON_PARENT;
        auto* f = new KFrame(parent, wxID_ANY, ToWx(cs.lpszName), wxPoint(cs.x, cs.y), size, s);
        f->m_text = ToWx(cs.lpszName);
        SetInitialStyle(f, style, cs.dwExStyle);
        BindWindow(f);
        w = f;
    }
    if (!w)
        return FALSE;
    // Registration must come before WM_CREATE: the message finds its object through the handle,
    // and the handler may already create children in m_hWnd.
    RegisterWindow(this, w);
    if (style & WS_CLIPCHILDREN) {
    }
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The WM_CREATE handler may have destroyed the window, so m_hWnd is checked before the frame
    // is shown and again for the result. Showing waits until now so that the handler can fill the
    // frame first.
    if (m_hWnd && w->IsTopLevel() && (style & WS_VISIBLE))
        w->Show();
    return m_hWnd != nullptr;
}

// Ends the window: the object is told first through WindowGone, then the wx window is hidden and
// destroyed. FALSE when there is no window or its destruction is already under way, which stops a
// handler that calls DestroyWindow again from running the sequence twice.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    if (m_pState && m_pState->bInDestroy)
        return FALSE;
    // Everything after WindowGone works on this local pointer, because the object and its members
    // may be gone by then.
    wxWindow* w = GetWx();
    WindowGone(w); // may delete this
    // A closing top-level window gives the focus to its owner before it is hidden. An owner that
    // is disabled, for instance under another modal dialog, is passed over.
    if (wxWindow* parent = w->GetParent(); parent && w->IsTopLevel() && parent->IsEnabled())
        parent->SetFocus();
    w->Hide();
    w->Destroy();
    return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
    (void)pMsg;
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Sends to each child and, with bDeep, on down the tree. With bOnlyPerm a child without an object
// gets no wrapper and is skipped, and so is everything below it.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    if (!m_hWnd)
        return;
    // A copy of the list, since a handler may add or remove children and so change the original
    // while the loop runs.
    wxWindowList children = GetWx()->GetChildren();
    for (wxWindow* c : children) {
        CWnd* p = bOnlyPerm ? FromHandlePermanent(HwndOf(c)) : FromHandle(HwndOf(c));
        if (p)
            p->SendMessage(message, wParam, lParam);
        if (bDeep && p && p->m_hWnd)
            p->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

// The message being handled, null outside of any. The pointer leads into a vector, so it holds
// only until the next message is pushed or popped: copy what is needed before sending anything.
const MSG* CWnd::GetCurrentMessage() {
    return MessageStack().empty() ? nullptr : &MessageStack().back();
}

// Passes on the message as it arrived, with its original parameters. A handler that changes its
// arguments before it calls the base class does not change what the default handling sees.
LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    MessageStack().push_back(MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}});
    struct Pop {
        // Popping in a destructor keeps the stack right when a handler throws, since UpdateData
        // and others rely on exceptions passing through.
        ~Pop() { MessageStack().pop_back(); }
    } pop;
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Owner-draw and scroll messages of a control go back to the control when the parent does not
// take them.
static BOOL ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult,
                           CWnd* pParent) {
    HWND hChild = nullptr;
    switch (message) {
    case WM_DRAWITEM:
        hChild = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        hChild = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_COMPAREITEM:
        hChild = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
        break;
    // WM_MEASUREITEM carries a control id and no window handle, so the control is looked up among
    // the parent's children.
    case WM_MEASUREITEM: {
        CWnd* c = pParent->GetDlgItem(
            static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
        hChild = c ? c->m_hWnd : nullptr;
        break;
    }
    // lParam holds the scroll bar control. It is null for a window's own scroll bar, in which case
    // no child is found and the message stays with the parent.
    case WM_HSCROLL:
    case WM_VSCROLL:
        hChild = reinterpret_cast<HWND>(lParam);
        break;
    default:
        return FALSE;
    }
    CWnd* pChild = CWnd::FromHandlePermanent(hChild);
    return pChild && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

// Finds a taker for the message. Commands and notifications have routes of their own; the rest are
// looked up in the message map and then offered to the control they concern. FALSE sends the
// caller on to DefWindowProc, and *pResult is written only when TRUE is returned.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &r))
            return FALSE;
        *pResult = r;
        return TRUE;
    }
    if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0)) {
        // An entry whose function returns FALSE has declined the message, which then goes on to
        // the control and the default handling as if there were no entry.
        if (e->pfn(this, wParam, lParam, &r)) {
            *pResult = r;
            return TRUE;
        }
    }
    if (ReflectToChild(message, wParam, lParam, &r, this)) {
        *pResult = r;
        return TRUE;
    }
    return FALSE;
}

// The default handling. For a wx event under way it only marks that the toolkit should do its own
// work; for a sent message it asks the control's implementation, and then the few defaults below
// apply.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Dispatch* d = CurrentDispatch();
    // The message is the wx event now being dispatched to this window: skip tells the dispatcher
    // to let the toolkit's own handling run, so doing the work here too would do it twice.
    // WM_CLOSE is left out because its default is the DestroyWindow below.
    if (d && d->hWnd == m_hWnd && d->message == message && message != WM_CLOSE) {
        d->skip = true;
        return 0;
    }
    if (!m_hWnd)
        return 0;
    bool handled = false;
    const LRESULT r = ControlMessage(GetWx(), message, wParam, lParam, handled);
    if (handled)
        return r;
    wxWindow* w = GetWx();
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
        // A child passes the request to its parent, as the system does.
        if (!w->IsTopLevel() && w->GetParent())
            return ::SendMessage(HwndOf(w->GetParent()), message, wParam, lParam);
        return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    // Reached when a handler of the parent calls Default(): the control still gets its chance to
    // draw, measure or compare.
    case WM_DELETEITEM: {
        LRESULT rr = 0;
        return ReflectToChild(message, wParam, lParam, &rr, this) ? rr : 0;
    }
    default:
        return 0;
    }
}

// Splits wParam into the id (low word) and the notification code (high word): 0x00010064 is code 1
// from control 100. A control's own object is asked first, and if it takes the command the
// parent's handlers do not see it. Without a control the command is from a menu or an accelerator.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    const HWND hCtl = reinterpret_cast<HWND>(lParam);
    if (hCtl) {
        if (CWnd* pChild = FromHandlePermanent(hCtl); pChild && pChild != this) {
            LRESULT r = 0;
            if (pChild->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
                return TRUE;
        }
    } else {
        // Menu commands are routed under the one code CN_COMMAND, so whatever the high word holds
        // must not pick the handler.
        nCode = CN_COMMAND;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// The control that sent the notification is asked first; if it declines, id and code go through
// the command routing with the result pointer packed into AFX_NOTIFY. The check against this keeps
// a window from reflecting its own notification to itself.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    (void)wParam;
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    if (CWnd* pChild = FromHandlePermanent(pHdr->hwndFrom); pChild && pChild != this)
        if (pChild->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
            return TRUE;
    AFX_NOTIFY notify{pResult, pHdr};
    return OnCmdMsg(static_cast<UINT>(pHdr->idFrom), CN_NOTIFY_CODE(pHdr->code), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks in the control's own map for the reflected form of the message, numbered WM_REFLECT_BASE
// higher so that it cannot be taken for the same message sent to the control itself. Commands and
// notifications are also matched by their code.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    const AFX_MSGMAP_ENTRY* e = nullptr;
    if (message == WM_COMMAND)
        e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY)
        e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_NOTIFY,
                                reinterpret_cast<NMHDR*>(lParam)->code, 0);
    else
        e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message, 0, 0);
    if (!e)
        return FALSE;
    const BOOL handled = e->pfn(this, wParam, lParam, &r);
    // Callers may pass no result pointer, so the handler writes to a local. The value is handed on
    // even when the handler declines.
    if (pResult)
        *pResult = r;
    return handled;
}

// Gives the message now being handled to a child's reflected handlers. Of use only inside a
// handler; with no current message, or a child without an object, it returns FALSE.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pChild = FromHandlePermanent(hWndChild);
    const MSG* m = GetCurrentMessage();
    if (!pChild || !m)
        return FALSE;
    return pChild->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

// ---- text, state ----

void CWnd::SetWindowText(LPCTSTR lpszString) {
    if (m_hWnd)
        SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

// Asks through WM_GETTEXT, so a window that handles this message decides what comes back. The
// CString overload and GetWindowTextLength read the text directly. Returns 0 and leaves the buffer
// alone when there is no window or no room.
int CWnd::GetWindowText(LPTSTR buf, int nMax) const {
    if (!m_hWnd || !buf || nMax <= 0)
        return 0;
    return static_cast<int>(::SendMessage(m_hWnd, WM_GETTEXT, static_cast<WPARAM>(nMax),
                                          reinterpret_cast<LPARAM>(buf)));
}

void CWnd::GetWindowText(CString& rString) const {
    rString = m_hWnd ? GetText(GetWx()) : CString();
}

int CWnd::GetWindowTextLength() const {
    return m_hWnd ? GetText(GetWx()).GetLength() : 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    if (!m_hWnd || !pFont)
        return;
    // The window remembers the handle, not a copy of the font, and GetFont gives the same handle
    // back. The font object must live as long as the window uses it.
    if (m_pState)
        m_pState->hFont = pFont->m_hObject;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), bRedraw);
}

CFont* CWnd::GetFont() const {
    if (!m_hWnd)
        return nullptr;
    if (m_pState && m_pState->hFont)
        return CFont::FromHandle(m_pState->hFont);
    static std::map<wxWindow*, HFONT> fonts;
    HFONT& h = fonts[GetWx()];
    if (!h)
        h = afxgdi::NewFont(GetWx()->GetFont());
    return CFont::FromHandle(h);
}

// Returns whether the window was shown before the call, not whether the call worked. Maximizing,
// minimizing and restoring concern top-level windows alone; for a control SW_SHOWMAXIMIZED and
// SW_RESTORE only show it.
BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_hWnd)
        return FALSE;
    wxWindow* w = GetWx();
    const BOOL was = w->IsShown();
    switch (nCmdShow) {
    case SW_HIDE:
        w->Hide();
        break;
    case SW_SHOWMAXIMIZED:
        if (auto* tl = dynamic_cast<wxTopLevelWindow*>(w))
            tl->Maximize();
        w->Show();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        if (auto* tl = dynamic_cast<wxTopLevelWindow*>(w))
            tl->Iconize();
        break;
    case SW_RESTORE:
        if (auto* tl = dynamic_cast<wxTopLevelWindow*>(w)) {
            tl->Iconize(false);
            tl->Maximize(false);
        }
        w->Show();
        break;
    default:
        afxwnd::ShowTopLevel(w);
        break;
    }
    return was;
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd && GetWx()->IsShown();
}

// Returns TRUE when the window was disabled before. IsThisEnabled is asked because it tells the
// window's own state, regardless of a disabled parent.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_hWnd)
        return FALSE;
    const BOOL wasDisabled = !GetWx()->IsThisEnabled();
    GetWx()->Enable(bEnable != FALSE);
    // True exactly when the state changes: disabled before and enabled now, or enabled before and
    // disabled now. Enabling an enabled window compares false with true and sends no WM_ENABLE.
    if (wasDisabled == (bEnable != FALSE))
        ::SendMessage(m_hWnd, WM_ENABLE, bEnable, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd && GetWx()->IsThisEnabled();
}

BOOL CWnd::IsIconic() const {
    auto* tl = m_hWnd ? dynamic_cast<wxTopLevelWindow*>(GetWx()) : nullptr;
    return tl && tl->IsIconized();
}

BOOL CWnd::IsZoomed() const {
    auto* tl = m_hWnd ? dynamic_cast<wxTopLevelWindow*>(GetWx()) : nullptr;
    return tl && tl->IsMaximized();
}

// The visible and disabled bits of the stored style grow stale as the window is shown and enabled
// by other ways, so they are cleared and set anew from the wx window.
DWORD CWnd::GetStyle() const {
    if (!m_hWnd)
        return 0;
    DWORD s = m_pState ? m_pState->style : StyleOf(GetWx());
    s &= ~(WS_VISIBLE | WS_DISABLED);
    if (GetWx()->IsShown())
        s |= WS_VISIBLE;
    if (!GetWx()->IsThisEnabled())
        s |= WS_DISABLED;
    return s;
}

DWORD CWnd::GetExStyle() const {
    return m_hWnd && m_pState ? m_pState->exStyle : 0;
}

// Removes first and adds second, so a bit named in both ends up set. Only the visible and disabled
// bits that changed are acted on: with 0x50000000 (child, visible) and 0x10000000 removed, the
// style becomes 0x40000000 and the window is hidden. TRUE when the style changed.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    (void)nFlags;
    if (!m_hWnd || !m_pState)
        return FALSE;
    const DWORD old = GetStyle();
    const DWORD now = (old & ~dwRemove) | dwAdd;
    m_pState->style = now;
    SetInitialStyle(GetWx(), now, m_pState->exStyle);
    if ((now ^ old) & WS_VISIBLE)
        GetWx()->Show((now & WS_VISIBLE) != 0);
    if ((now ^ old) & WS_DISABLED)
        GetWx()->Enable((now & WS_DISABLED) == 0);
    // Statics and list boxes draw by a copy of the style of their own, which has to follow.
    if (auto* st = dynamic_cast<KStatic*>(GetWx())) {
        st->m_style = now;
        st->Refresh();
    }
    if (auto* lb = dynamic_cast<KListBox*>(GetWx()))
        lb->m_style = now;
    return old != now;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    (void)nFlags;
    if (!m_hWnd || !m_pState)
        return FALSE;
    const DWORD old = m_pState->exStyle;
    m_pState->exStyle = (old & ~dwRemove) | dwAdd;
    SetInitialStyle(GetWx(), m_pState->style, m_pState->exStyle);
    if (((old ^ m_pState->exStyle) & WS_EX_CONTEXTHELP) && GetWx()->IsTopLevel()) {
        if (m_pState->exStyle & WS_EX_CONTEXTHELP)
            GetWx()->SetExtraStyle(GetWx()->GetExtraStyle() | wxWS_EX_CONTEXTHELP);
        else
            GetWx()->SetExtraStyle(GetWx()->GetExtraStyle() & ~wxWS_EX_CONTEXTHELP);
    }
    return old != m_pState->exStyle;
}

int CWnd::GetDlgCtrlID() const {
    return m_hWnd ? Win32IdOf(GetWx()) : 0;
}

int CWnd::SetDlgCtrlID(int nID) {
    if (!m_hWnd)
        return 0;
    // A control has two ids, the Win32 one that programs see and the wx one that events carry.
    // Both are changed together, or lookups by one would disagree with the other.
    const int old = GetDlgCtrlID();
    SetWin32Id(GetWx(), nID);
    GetWx()->SetId(ToWxId(nID));
    return old;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    (void)bBigIcon;
    if (auto* tl = m_hWnd ? dynamic_cast<wxTopLevelWindow*>(GetWx()) : nullptr; tl && hIcon)
        if (afxgdi::Icon(hIcon)->icon.IsOk())
            tl->SetIcon(afxgdi::Icon(hIcon)->icon);
    return nullptr;
}

void CWnd::DragAcceptFiles(BOOL bAccept) {
    if (!m_hWnd)
        return;
    // The toolkit's file drop target (XDND) turns a drop into WM_DROPFILES (WndImpl.cpp). The
    // toolkit takes one such target a window: asking twice changes nothing.
    const bool accepting = (GetExStyle() & WS_EX_ACCEPTFILES) != 0;
    // Nothing to do only if the style bit agrees with the request and with the presence of a drop
    // target. A window that has WS_EX_ACCEPTFILES in its style but no target yet therefore still
    // gets one.
    if (accepting == (bAccept != FALSE) && (accepting == (GetWx()->GetDropTarget() != nullptr)))
        return;
    GetWx()->DragAcceptFiles(bAccept != FALSE);
    if (m_pState)
        m_pState->exStyle = bAccept ? (m_pState->exStyle | WS_EX_ACCEPTFILES)
                                    : (m_pState->exStyle & ~static_cast<DWORD>(WS_EX_ACCEPTFILES));
}

// wx counts Freeze and Thaw, whereas the redraw setting is a plain on or off. Looking at IsFrozen
// first keeps repeated calls from piling up: FALSE twice and then TRUE leaves the window drawing
// again.
void CWnd::SetRedraw(BOOL bRedraw) {
    if (!m_hWnd)
        return;
    if (bRedraw) {
        if (GetWx()->IsFrozen())
            GetWx()->Thaw();
    } else if (!GetWx()->IsFrozen()) {
        GetWx()->Freeze();
    }
}

// ---- geometry ----

namespace {

// A document window is a page of the main window's document area: the area gives it its place
// and size, and a page moved on its own stands beside the area's layout (half of it off the
// page, the rest of the page left blank).
bool PlacedByItsArea(const wxWindow* w) {
    return dynamic_cast<const wxAuiMDIChildFrame*>(w) != nullptr;
}

} // namespace

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (!m_hWnd || PlacedByItsArea(GetWx()))
        return;
    // Without this flag wx would read a coordinate of -1 as "leave as it is" and not as a place.
    GetWx()->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
    afxwnd::SetOuterSize(GetWx(), wxSize(std::max(0, nWidth), std::max(0, nHeight)));
    afxwnd::NoteAskedPosition(GetWx());
    if (bRepaint)
        GetWx()->Refresh();
}

void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    if (r)
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    if (!m_hWnd)
        return FALSE;
    wxWindow* w = GetWx();
    // The area owns the place and size of a document page, so those two parts are dropped while
    // showing, hiding and the rest still apply.
    if (PlacedByItsArea(w))
        nFlags |= SWP_NOMOVE | SWP_NOSIZE;
    if (!(nFlags & SWP_NOMOVE))
        w->Move(x, y);
    if (!(nFlags & SWP_NOSIZE))
        afxwnd::SetOuterSize(w, wxSize(std::max(0, cx), std::max(0, cy)));
    if (!(nFlags & SWP_NOMOVE) || !(nFlags & SWP_NOSIZE))
        afxwnd::NoteAskedPosition(w);
    // A null insert-after window means the top of the order, as HWND_TOP does. Only top-level
    // windows are raised.
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == nullptr && w->IsTopLevel())
        w->Raise();
    if (nFlags & SWP_SHOWWINDOW)
        w->Show();
    if (nFlags & SWP_HIDEWINDOW)
        w->Hide();
    return TRUE;
}

namespace afxwnd {

// Where a point of a window's client area lies on the screen. Before the window's top-level
// window is shown the toolkit cannot tell (it answers with a debug line and the point as it was);
// then the place is summed from the windows' places within their parents and the top-level
// window's place, which is where the window will be shown.
wxPoint ClientPointToScreen(const wxWindow* w, wxPoint p) {
    if (KnowsScreenPlace(w))
        return w->ClientToScreen(p);
    // Adds up the way to the top-level window. Point (5, 5) in a control at (10, 20), inside a
    // frame at (100, 50) whose client area begins at (0, 30), gives (15, 25) and then (115, 105).
    // The walk stops after the top-level window, whose position is already one on the screen.
    for (const wxWindow* c = w; c; c = c->GetParent()) {
        p += c->GetClientAreaOrigin();
        p += c->GetPosition();
        if (c->IsTopLevel())
            break;
    }
    return p;
}

wxPoint ScreenPointToClient(const wxWindow* w, const wxPoint& p) {
    if (KnowsScreenPlace(w))
        return w->ScreenToClient(p);
    // Between client and screen there is only a shift, so subtracting the screen place of the
    // client origin undoes it.
    return p - ClientPointToScreen(w, wxPoint(0, 0));
}

// A window's rectangle on the screen, asked the same way.
wxRect WindowScreenRect(const wxWindow* w) {
    if (w->IsTopLevel() || !w->GetParent() || KnowsScreenPlace(w->GetParent()))
        return w->GetScreenRect();
    // A child's position counts from its parent's client area, so it is the parent that converts
    // it; the size needs no conversion.
    return wxRect(ClientPointToScreen(w->GetParent(), w->GetPosition()), w->GetSize());
}

} // namespace afxwnd

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (!lpRect)
        return;
    if (!m_hWnd) {
        *lpRect = CRect();
        return;
    }
    wxRect placing;
    *lpRect = FromRect(afxwnd::PlacingRect(GetWx(), &placing) ? placing
                                                              : afxwnd::WindowScreenRect(GetWx()));
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!lpRect)
        return;
    if (!m_hWnd) {
        *lpRect = CRect();
        return;
    }
    const wxSize s = GetWx()->GetClientSize();
    *lpRect = CRect(0, 0, s.x, s.y);
}

void CWnd::ClientToScreen(LPPOINT p) const {
    if (m_hWnd && p) {
        const wxPoint q = afxwnd::ClientPointToScreen(GetWx(), wxPoint(p->x, p->y));
        *p = {q.x, q.y};
    }
}

// Handles the two corners as points. This relies on RECT holding left, top, right, bottom in that
// order as four values of POINT's coordinate type. The overloads for rectangles below lean on the
// same layout.
void CWnd::ClientToScreen(LPRECT r) const {
    if (r) {
        ClientToScreen(reinterpret_cast<LPPOINT>(&r->left));
        ClientToScreen(reinterpret_cast<LPPOINT>(&r->right));
    }
}

void CWnd::ScreenToClient(LPPOINT p) const {
    if (m_hWnd && p) {
        const wxPoint q = afxwnd::ScreenPointToClient(GetWx(), wxPoint(p->x, p->y));
        *p = {q.x, q.y};
    }
}

void CWnd::ScreenToClient(LPRECT r) const {
    if (r) {
        ScreenToClient(reinterpret_cast<LPPOINT>(&r->left));
        ScreenToClient(reinterpret_cast<LPPOINT>(&r->right));
    }
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    MapWindowPoints(pwndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Goes by way of the screen: from this window's client area to the screen and from there into
// pwndTo. A null pwndTo leaves the points in screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT pts, UINT n) const {
    for (UINT i = 0; i < n; ++i) {
        ClientToScreen(&pts[i]);
        if (pwndTo)
            pwndTo->ScreenToClient(&pts[i]);
    }
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    if (!m_hWnd)
        return;
    wxWindow* w = GetWx();
    if (auto* tl = dynamic_cast<wxTopLevelWindow*>(w)) {
        wxWindow* owner =
            pAlternateOwner && pAlternateOwner->m_hWnd ? pAlternateOwner->GetWx() : w->GetParent();
        // Centres over an owner that is on show, otherwise on the screen. A 300 by 200 window over
        // an owner at (100, 100) of 800 by 600 goes to x = 100 + 250 = 350 and y = 100 + 200 =
        // 300.
        if (owner && owner->IsShown()) {
            const wxRect o = owner->GetScreenRect();
            const wxSize s = w->GetSize();
            w->Move(o.x + (o.width - s.x) / 2, o.y + (o.height - s.y) / 2);
        } else {
            tl->CentreOnScreen();
        }
        afxwnd::NoteAskedPosition(w);
    } else {
        w->CentreOnParent();
    }
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
    (void)nAdjustType;
    if (!m_hWnd || !lpClientRect)
        return;
    const wxSize outer = GetWx()->GetSize();
    const wxSize inner = GetWx()->GetClientSize();
    // Half of what the window is larger than its client area goes to each side. Outer 320 by 240
    // and inner 310 by 220 give 5 and 10, so (0, 0, 100, 50) grows to (-5, -10, 105, 60).
    const int bx = (outer.x - inner.x) / 2;
    const int by = (outer.y - inner.y) / 2;
    lpClientRect->left -= bx;
    lpClientRect->right += bx;
    lpClientRect->top -= by;
    lpClientRect->bottom += by;
}

// ---- painting ----

void CWnd::Invalidate(BOOL bErase) {
    if (m_hWnd)
        GetWx()->Refresh(bErase != FALSE);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    if (!m_hWnd)
        return;
    if (lpRect)
        GetWx()->RefreshRect(ToRect(*lpRect), bErase != FALSE);
    else
        GetWx()->Refresh(bErase != FALSE);
}

void CWnd::ValidateRect(LPCRECT lpRect) {
    (void)lpRect;
}

void CWnd::UpdateWindow() {
    if (m_hWnd)
        GetWx()->Update();
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    (void)prgnUpdate;
    (void)flags;
    InvalidateRect(lpRectUpdate, TRUE);
    UpdateWindow();
    return TRUE;
}

// The DC belongs to the list of handed-out DCs and must be returned with ReleaseDC, which deletes
// it. The caller must not delete it.
CDC* CWnd::GetDC() {
    auto* dc = new CClientDC(this);
    HandedOutDCs().push_back(dc);
    return dc;
}

CDC* CWnd::GetWindowDC() {
    auto* dc = new CWindowDC(this);
    HandedOutDCs().push_back(dc);
    return dc;
}

// Deletes only a DC that this file handed out and that has not been returned yet; for another
// pointer it returns 0 and touches nothing. A second release of the same DC is therefore harmless
// as long as its address has not been used again.
int CWnd::ReleaseDC(CDC* pDC) {
    auto& v = HandedOutDCs();
    auto it = std::find(v.begin(), v.end(), pDC);
    if (it == v.end())
        return 0;
    v.erase(it);
    delete pDC;
    return 1;
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* lpPaint) {
    auto* dc = new CPaintDC(this);
    if (lpPaint)
        *lpPaint = dc->m_ps;
    HandedOutDCs().push_back(dc);
    return dc;
}

// The DC is found again by the handle that BeginPaint copied into the PAINTSTRUCT, so the caller
// must pass the same structure with hdc unchanged.
void CWnd::EndPaint(PAINTSTRUCT* lpPaint) {
    auto& v = HandedOutDCs();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (lpPaint && (*it)->m_hDC == lpPaint->hdc) {
            delete *it;
            v.erase(it);
            return;
        }
    }
}

// ---- relations ----

CWnd* CWnd::GetParent() const {
    if (!m_hWnd || !GetWx()->GetParent())
        return nullptr;
    return FromHandle(HwndOf(GetWx()->GetParent()));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    if (!m_hWnd || !pWndNewParent || !pWndNewParent->m_hWnd)
        return nullptr;
    CWnd* old = GetParent();
    GetWx()->Reparent(pWndNewParent->GetWx());
    return old;
}

// An owner set with SetOwner comes first, otherwise the parent is the owner.
CWnd* CWnd::GetOwner() const {
    if (m_pState && m_pState->pOwner)
        return m_pState->pOwner;
    return GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
    // The state is made here when needed, so an owner can be set before the window exists.
    if (!m_pState)
        m_pState = new State;
    m_pState->pOwner = pOwnerWnd;
}

CFrameWnd* CWnd::GetParentFrame() const {
    if (!m_hWnd)
        return nullptr;
    // Starts at the parent, so a frame does not report itself. Windows without an object are
    // passed over without making wrappers for them.
    for (wxWindow* w = GetWx()->GetParent(); w; w = w->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(HwndOf(w))))
            return f;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
    if (!m_hWnd)
        return nullptr;
    wxWindow* w = GetWx();
    while (!w->IsTopLevel() && w->GetParent())
        w = w->GetParent();
    return FromHandle(HwndOf(w));
}

// Siblings are taken in the order of the wx child list. GW_OWNER answers only for a top-level
// window, whose wx parent plays the part of the owner; for a control use GetParent.
CWnd* CWnd::GetWindow(UINT nCmd) const {
    if (!m_hWnd)
        return nullptr;
    wxWindow* w = GetWx();
    switch (nCmd) {
    case GW_CHILD:
        return w->GetChildren().empty()
                   ? nullptr
                   : FromHandle(HwndOf(w->GetChildren().GetFirst()->GetData()));
    case GW_HWNDNEXT:
        return w->GetNextSibling() ? FromHandle(HwndOf(w->GetNextSibling())) : nullptr;
    case GW_HWNDPREV:
        return w->GetPrevSibling() ? FromHandle(HwndOf(w->GetPrevSibling())) : nullptr;
    case GW_HWNDFIRST:
        if (w->GetParent() && !w->GetParent()->GetChildren().empty())
            return FromHandle(HwndOf(w->GetParent()->GetChildren().GetFirst()->GetData()));
        return nullptr;
    case GW_HWNDLAST:
        if (w->GetParent() && !w->GetParent()->GetChildren().empty())
            return FromHandle(HwndOf(w->GetParent()->GetChildren().GetLast()->GetData()));
        return nullptr;
    case GW_OWNER:
        return w->IsTopLevel() && w->GetParent() ? FromHandle(HwndOf(w->GetParent())) : nullptr;
    default:
        return nullptr;
    }
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    if (!m_hWnd || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    for (wxWindow* w = pWnd->GetWx()->GetParent(); w; w = w->GetParent()) {
        if (w == GetWx())
            return TRUE;
        // Stops at the first top-level ancestor, after comparing it. A control in a dialog is thus
        // a child of the dialog, but not of the frame that owns the dialog.
        if (w->IsTopLevel())
            break;
    }
    return FALSE;
}

// Looks at direct children only, skips hidden ones and takes the first match in list order. When
// no child lies under the point the window itself is the answer.
CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    if (!m_hWnd)
        return nullptr;
    for (wxWindow* c : GetWx()->GetChildren())
        if (c->IsShown() && c->GetRect().Contains(point.x, point.y))
            return FromHandle(HwndOf(c));
    return const_cast<CWnd*>(this);
}

// The deepest shown window under a point of the screen, the later of two siblings first. Each
// window is judged by where it is on the screen: its position within its parent would put a
// frame's tool bar, which lies outside the frame's client area, over the top of the document
// area. Of a notebook only the page on show counts (the others claim to be shown too).
static wxWindow* ShownWindowAt(wxWindow* w, const wxPoint& pt) {
    if (!w->IsShown())
        return nullptr;
    const wxRect area = w->IsTopLevel()
                            ? w->GetRect()
                            : wxRect(afxwnd::ClientPointToScreen(w, wxPoint(0, 0)), w->GetSize());
    if (!area.Contains(pt))
        return nullptr;
    // The notebook's page on show is searched first. The loop below then passes over all its
    // children, so a point on the tabs yields the notebook itself.
    if (auto* book = dynamic_cast<wxNotebook*>(w)) {
        if (wxWindow* page = book->GetCurrentPage())
            if (wxWindow* found = ShownWindowAt(page, pt))
                return found;
    }
    const wxWindowList& children = w->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        wxWindow* child = *it;
        if (child->IsTopLevel() || dynamic_cast<wxNotebook*>(w))
            continue;
        if (wxWindow* found = ShownWindowAt(child, pt))
            return found;
    }
    return w;
}

CWnd* CWnd::WindowFromPoint(POINT point) {
    const wxPoint pt(point.x, point.y);
    wxWindow* w = nullptr;
    // Goes through the top-level windows from the last one made to the first and stops at the
    // first hit.
    for (auto it = wxTopLevelWindows.rbegin(); w == nullptr && it != wxTopLevelWindows.rend(); ++it)
        w = ShownWindowAt(*it, pt);
    return w ? FromHandle(HwndOf(w)) : nullptr;
}

// ---- dialog items ----

CWnd* CWnd::GetDlgItem(int nID) const {
    if (!m_hWnd)
        return nullptr;
    // Searches the direct children only and takes the first one with the id. A control inside
    // another control is not found from here.
    HWND h = ::GetDlgItem(m_hWnd, nID);
    return h ? FromHandle(h) : nullptr;
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    if (CWnd* p = GetDlgItem(nID))
        p->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    CWnd* p = GetDlgItem(nID);
    if (!p) {
        // A missing control still leaves the caller an empty string and not whatever the buffer
        // held before.
        if (lpStr && nMaxCount > 0)
            *lpStr = 0;
        return 0;
    }
    return p->GetWindowText(lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    CWnd* p = GetDlgItem(nID);
    rString.Empty();
    if (p)
        p->GetWindowText(rString);
    return rString.GetLength();
}

// The flag decides how the same bits are written: 0xFFFFFFFF is "-1" when signed and "4294967295"
// when not.
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    char buf[32];
    if (bSigned)
        std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(nValue));
    else
        std::snprintf(buf, sizeof(buf), "%u", nValue);
    SetDlgItemText(nID, buf);
}

// Reads the control's whole text as a decimal number, blanks around it allowed: " 42 " gives 42,
// "4x" and an empty text fail. Failure returns 0, so only *lpTrans tells it from a real zero. A
// negative number comes back as its bit pattern, to be cast to int.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString s;
    GetDlgItemText(nID, s);
    const char* p = s;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    long long v =
        bSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // strtoull accepts a minus sign and wraps the value round, so the sign is refused separately
    // for unsigned numbers. Values above the signed 64-bit range turn negative in the cast and
    // fail the v >= 0 test; anything else past 32 bits fails the upper bound.
    const bool ok = end != p && end && *end == 0 && errno == 0 &&
                    (bSigned ? (v >= INT32_MIN && v <= INT32_MAX)
                             : (v >= 0 && v <= static_cast<long long>(UINT32_MAX)) && *p != '-');
    if (lpTrans)
        *lpTrans = ok;
    return ok ? static_cast<UINT>(v) : 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    CWnd* p = GetDlgItem(nIDButton);
    return p ? static_cast<UINT>(p->SendMessage(BM_GETCHECK)) : 0;
}

// Sets every id of the range, both ends included, so the buttons of a group need consecutive ids.
// Ids without a control are passed over, since SendDlgItemMessage does nothing for them.
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        SendDlgItemMessage(id, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* p = GetDlgItem(nID);
    return p ? p->SendMessage(message, wParam, lParam) : 0;
}

// Prefers the style kept with the object, which still has bits such as WS_GROUP as they were given
// or modified; StyleOf serves windows without that state.
static DWORD StyleOfWindow(wxWindow* w) {
    CWnd* p = CWnd::FromHandlePermanent(HwndOf(w));
    if (p && p->m_pState)
        return p->m_pState->style;
    return StyleOf(w);
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    if (!m_hWnd)
        return nullptr;
    std::vector<wxWindow*> kids(GetWx()->GetChildren().begin(), GetWx()->GetChildren().end());
    if (kids.empty())
        return nullptr;
    size_t at = 0;
    if (pWndCtl && pWndCtl->m_hWnd) {
        auto it = std::find(kids.begin(), kids.end(), pWndCtl->GetWx());
        if (it == kids.end())
            return nullptr;
        at = static_cast<size_t>(it - kids.begin());
    }
    // The group: from the nearest control with WS_GROUP at or before the control up to the
    // control before the next WS_GROUP.
    size_t first = at;
    // With five controls and WS_GROUP on numbers 1 and 4, starting at 3 gives first 1 and last 3.
    // Next wraps from 3 to 1, previous gives 2. Without a WS_GROUP before it the group begins at
    // control 0.
    while (first > 0 && !(StyleOfWindow(kids[first]) & WS_GROUP))
        --first;
    size_t last = at;
    while (last + 1 < kids.size() && !(StyleOfWindow(kids[last + 1]) & WS_GROUP))
        ++last;
    size_t next;
    if (bPrevious)
        next = at == first ? last : at - 1;
    else
        next = at == last ? first : at + 1;
    return FromHandle(HwndOf(kids[next]));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    if (!m_hWnd)
        return nullptr;
    std::vector<wxWindow*> kids;
    for (wxWindow* c : GetWx()->GetChildren())
        if (c->IsShown() && c->IsEnabled() && c->AcceptsFocus())
            kids.push_back(c);
    if (kids.empty())
        return nullptr;
    auto it = pWndCtl && pWndCtl->m_hWnd ? std::find(kids.begin(), kids.end(), pWndCtl->GetWx())
                                         : kids.end();
    // A start that is not among the candidates is placed so that the step below lands on an end.
    // With three candidates, next begins at 2 and wraps to 0, previous begins at 0 and wraps to 2.
    size_t at = it == kids.end() ? (bPrevious ? 0 : kids.size() - 1)
                                 : static_cast<size_t>(it - kids.begin());
    const size_t next = bPrevious ? (at == 0 ? kids.size() - 1 : at - 1) : (at + 1) % kids.size();
    return FromHandle(HwndOf(kids[next]));
}

// Lets the target update each control as it would a menu item. Ids 0 and -1 mark controls without
// a command of their own and are skipped. Greying for want of a handler is applied to buttons
// only, so other controls stay usable.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!m_hWnd || !pTarget)
        return;
    for (wxWindow* c : GetWx()->GetChildren()) {
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(Win32IdOf(c));
        if (ui.m_nID == 0 || ui.m_nID == static_cast<UINT>(-1))
            continue;
        ui.m_pOther = FromHandle(HwndOf(c));
        ui.DoUpdate(pTarget, bDisableIfNoHndler && dynamic_cast<wxButton*>(c));
    }
}

// ---- focus ----

CWnd* CWnd::SetFocus() {
    // The old focus has to be read before it moves, as the return value is the window that had it.
    CWnd* old = GetFocus();
    if (m_hWnd)
        GetWx()->SetFocus();
    return old;
}

CWnd* CWnd::GetFocus() {
    wxWindow* w = wxWindow::FindFocus();
    return w ? FromHandle(HwndOf(w)) : nullptr;
}

CWnd* CWnd::GetActiveWindow() {
    wxWindow* w = wxGetActiveWindow();
    if (!w) {
        // wx may not name an active window; then a shown top-level window that says it is active
        // is taken.
        for (wxWindow* tl : wxTopLevelWindows)
            if (tl->IsShown() && static_cast<wxTopLevelWindow*>(tl)->IsActive())
                return FromHandle(HwndOf(tl));
        return nullptr;
    }
    while (!w->IsTopLevel() && w->GetParent())
        w = w->GetParent();
    return FromHandle(HwndOf(w));
}

CWnd* CWnd::SetActiveWindow() {
    CWnd* old = GetActiveWindow();
    if (m_hWnd)
        GetWx()->Raise();
    return old;
}

BOOL CWnd::SetForegroundWindow() {
    if (!m_hWnd)
        return FALSE;
    GetWx()->Raise();
    return TRUE;
}

void CWnd::BringWindowToTop() {
    if (m_hWnd)
        GetWx()->Raise();
}

// One static object without a window of its own, shared by all callers. They must not delete it.
CWnd* CWnd::GetDesktopWindow() {
    static CWnd desktop;
    return &desktop;
}

// The toolkit takes the mouse back from a window (another window grabbed it, the window's dialog
// went): the window hears of it as WM_CAPTURECHANGED, and a drag it was tracking ends there.
static void OnCaptureLost(wxMouseCaptureLostEvent& e) {
    if (auto* w = dynamic_cast<wxWindow*>(e.GetEventObject()))
        ::SendMessage(CWnd::HandleOf(w), WM_CAPTURECHANGED, 0, 0);
}

// The toolkit's cursor of a cursor handle; the empty cursor for none.
static const wxCursor& CursorOf(HCURSOR hCursor) {
    return hCursor && afxgdi::Icon(hCursor)->cursor.IsOk() ? afxgdi::Icon(hCursor)->cursor
                                                           : wxNullCursor;
}

// Takes the mouse once: wx stacks its captures, so a second CaptureMouse would need a second
// release, which HasCapture prevents. Returns the window that had the mouse before.
CWnd* CWnd::SetCapture() {
    CWnd* old = GetCapture();
    if (m_hWnd && !GetWx()->HasCapture()) {
        // Unbinding first leaves one handler however often the window captures; otherwise each
        // loss would send WM_CAPTURECHANGED several times. wx requires a window that captures the
        // mouse to handle this event.
        GetWx()->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &OnCaptureLost);
        GetWx()->Bind(wxEVT_MOUSE_CAPTURE_LOST, &OnCaptureLost);
        GetWx()->CaptureMouse();
        // Whatever cursor the toolkit took the pointer with, the one the program set shows; the
        // grab is taken again in any case, for every move of the mouse.
        afxwnd::ShowCursorWhileCaptured(GetWx(), CursorOf(::GetCursor()));
    }
    return old;
}

CWnd* CWnd::GetCapture() {
    wxWindow* w = wxWindow::GetCapture();
    return w ? FromHandle(HwndOf(w)) : nullptr;
}

// ---- timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                        void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
    (void)lpfnTimer;
    if (!m_hWnd || !m_pState)
        return 0;
    auto& timers = m_pState->timers;
    // Setting a timer with an id in use replaces it. The old one is parked and not deleted, since
    // this may be running in its own tick.
    if (auto it = timers.find(nIDEvent); it != timers.end()) {
        it->second->Stop();
        DeadTimers().push_back(std::move(it->second));
        timers.erase(it);
    }
    auto t = std::make_unique<KTimer>(m_hWnd, nIDEvent);
    // Starts a repeating timer. An interval of 0 is raised to 1 millisecond.
    t->Start(static_cast<int>(std::max<UINT>(1, nElapse)));
    timers[nIDEvent] = std::move(t);
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    if (!m_pState)
        return FALSE;
    auto it = m_pState->timers.find(nIDEvent);
    if (it == m_pState->timers.end())
        return FALSE;
    it->second->Stop();
    // A timer may be killed from its own tick: it is deleted later.
    DeadTimers().push_back(std::move(it->second));
    m_pState->timers.erase(it);
    return TRUE;
}

// ---- scroll bars ----

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    if (!m_hWnd)
        return 0;
    const int orient = nBar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL;
    const int old = GetWx()->GetScrollPos(orient);
    GetWx()->SetScrollPos(orient, nPos, bRedraw != FALSE);
    return old;
}

int CWnd::GetScrollPos(int nBar) const {
    return m_hWnd ? GetWx()->GetScrollPos(nBar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL) : 0;
}

// The toolkit counts positions from 0 with a thumb of 1, so limits 0 and 99 give a range of 100
// and positions 0 to 99. The present position is clamped into the new range. A range of one
// position or fewer is passed as 0, which leaves nothing to scroll.
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    if (!m_hWnd)
        return;
    const int orient = nBar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL;
    const int range = std::max(0, nMaxPos - nMinPos + 1);
    GetWx()->SetScrollbar(orient,
                          std::clamp(GetWx()->GetScrollPos(orient), 0, std::max(0, range - 1)),
                          range > 1 ? 1 : 0, range > 1 ? range : 0, bRedraw != FALSE);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
    const int range =
        m_hWnd ? GetWx()->GetScrollRange(nBar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL) : 0;
    if (lpMinPos)
        *lpMinPos = 0;
    // Undoes the + 1 of SetScrollRange: a toolkit range of 100 is a last position of 99. No window
    // or no range gives 0.
    if (lpMaxPos)
        *lpMaxPos = std::max(0, range - 1);
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
    if (!m_hWnd)
        return;
    if (!bShow)
        GetWx()->SetScrollbar(nBar == SB_HORZ ? wxHORIZONTAL : wxVERTICAL, 0, 0, 0);
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
    (void)lpClipRect;
    if (!m_hWnd)
        return;
    if (lpRect) {
        const wxRect r = ToRect(*lpRect);
        GetWx()->ScrollWindow(xAmount, yAmount, &r);
    } else {
        GetWx()->ScrollWindow(xAmount, yAmount);
    }
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(dwData, nCmd);
}

// Runs DoDataExchange in the direction of the flag. A check that fails there throws, which is how
// the exchange stops at the first bad field; the exception is freed here and becomes FALSE.
// Exceptions of types other than CException pass on to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* pDX) {
    (void)pDX;
}

// ---- the default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) {
    // These base handlers end in Default(), which uses the message on the stack; that is why most
    // of their parameters have no names. They are meant to be called while their message is being
    // handled.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
BOOL CWnd::OnHelpInfo(HELPINFO*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDIS) {
    LRESULT r = 0;
    // Takes the structure it was given straight to the control, so unlike Default() it passes on
    // what an overriding handler changed. The measure, compare and delete handlers work the same
    // way.
    ReflectToChild(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(lpDIS), &r, this);
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMIS) {
    LRESULT r = 0;
    ReflectToChild(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(lpMIS), &r, this);
}
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCIS) {
    LRESULT r = 0;
    ReflectToChild(WM_COMPAREITEM, 0, reinterpret_cast<LPARAM>(lpCIS), &r, this);
    return static_cast<int>(r);
}
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDIS) {
    LRESULT r = 0;
    ReflectToChild(WM_DELETEITEM, 0, reinterpret_cast<LPARAM>(lpDIS), &r, this);
}
void CWnd::OnSysColorChange() {
    Default();
}
void CWnd::OnDropFiles(HDROP) {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return HTCLIENT;
}
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) {
    Default();
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) {
    return TRUE;
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
void CWnd::OnSetFont(CFont*, BOOL) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}

// ---- rendering for tests and print-window ----

BOOL AFXAPI AfxRenderWindow(CWnd* pWnd, CDC* pDC) {
    if (!pWnd || !pWnd->m_hWnd || !pDC || !pDC->GetWxDC())
        return FALSE;
    wxWindow* w = pWnd->GetWx();
    auto* kb = dynamic_cast<KWindowBase*>(w);
    if (!kb || dynamic_cast<wxComboCtrl*>(w))
        return FALSE;
    wxDC* dc = pDC->GetWxDC();
    if (dynamic_cast<KListBox*>(w)) {
        kb->PaintDefault(*dc);
        return TRUE;
    }
    // The redirect must be set before the handler makes its CPaintDC and cleared afterwards, or
    // later real painting would go into a DC that may be gone.
    pWnd->m_pState->pPaintRedirect = dc;
    Dispatch d{pWnd->m_hWnd, WM_PAINT};
    // The same path as a paint event: the handler's CPaintDC draws into dc.
    PushDispatchForRender(&d);
    // Calls WindowProc and not SendMessage, which would push a blank dispatch over d. A handler
    // that calls Default() could then not set d.skip, and the default drawing below would be left
    // out.
    pWnd->WindowProc(WM_PAINT, 0, 0);
    PopDispatchForRender();
    pWnd->m_pState->pPaintRedirect = nullptr;
    if (d.skip)
        kb->PaintDefault(*dc);
    return TRUE;
}

// ---- functions on handles ----

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    CWnd* p = CWnd::FromHandle(hWnd);
    if (!p)
        return 0;
    // A sent message is never the wx event being dispatched.
    Dispatch blank{nullptr, 0};
    PushDispatchForRender(&blank);
    LRESULT r = 0;
    try {
        r = p->WindowProc(Msg, wParam, lParam);
    } catch (...) {
        // The dispatch stack refers to a local of this function, so it must be popped before the
        // exception leaves.
        PopDispatchForRender();
        throw;
    }
    PopDispatchForRender();
    return r;
}

// Only queues the message; it is taken out by PeekMessage and delivered by DispatchMessage.
// Whatever lParam points to must still exist at that later time.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    PostToQueue(MSG{hWnd, Msg, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    // Checks the handle against the windows alive without going through a CWnd, so it can be asked
    // about a handle whose window has gone.
    return hWnd && IsLiveWindow(WxOf(hWnd));
}
BOOL IsWindowVisible(HWND hWnd) {
    return IsWindow(hWnd) && WxOf(hWnd)->IsShown();
}
BOOL IsWindowEnabled(HWND hWnd) {
    return IsWindow(hWnd) && WxOf(hWnd)->IsThisEnabled();
}
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    // Goes through the object and not straight to wx, so that WM_ENABLE is sent here too.
    CWnd* p = CWnd::FromHandle(hWnd);
    return p ? p->EnableWindow(bEnable) : FALSE;
}
HWND GetParent(HWND hWnd) {
    return hWnd && WxOf(hWnd)->GetParent() ? HwndOf(WxOf(hWnd)->GetParent()) : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (!hDlg)
        return nullptr;
    for (wxWindow* c : WxOf(hDlg)->GetChildren())
        if (Win32IdOf(c) == nIDDlgItem)
            return HwndOf(c);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    return hWnd ? Win32IdOf(WxOf(hWnd)) : 0;
}
HWND GetFocus() {
    wxWindow* w = wxWindow::FindFocus();
    return w ? HwndOf(w) : nullptr;
}
HWND SetFocus(HWND hWnd) {
    HWND old = GetFocus();
    if (hWnd)
        WxOf(hWnd)->SetFocus();
    return old;
}
BOOL DestroyWindow(HWND hWnd) {
    CWnd* p = CWnd::FromHandle(hWnd);
    return p ? p->DestroyWindow() : FALSE;
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
    CWnd* p = CWnd::FromHandle(hWnd);
    if (!p)
        return 0;
    switch (nIndex) {
    case GWL_STYLE:
        return static_cast<LONG>(p->GetStyle());
    case GWL_EXSTYLE:
        return static_cast<LONG>(p->GetExStyle());
    case GWL_ID:
        return p->GetDlgCtrlID();
    default:
        return 0;
    }
}

// Replaces the whole value: removing 0xFFFFFFFF clears all bits before the new ones are added.
// ModifyStyle then shows, hides, enables or disables the window as the bits require. Returns the
// former value, 0 for an index it does not know.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    CWnd* p = CWnd::FromHandle(hWnd);
    if (!p)
        return 0;
    const LONG old = GetWindowLong(hWnd, nIndex);
    switch (nIndex) {
    case GWL_STYLE:
        p->ModifyStyle(0xFFFFFFFF, static_cast<DWORD>(dwNewLong));
        break;
    case GWL_EXSTYLE:
        p->ModifyStyleEx(0xFFFFFFFF, static_cast<DWORD>(dwNewLong));
        break;
    case GWL_ID:
        p->SetDlgCtrlID(dwNewLong);
        break;
    default:
        break;
    }
    return old;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint)
        return FALSE;
    const wxPoint p = wxGetMousePosition();
    *lpPoint = {p.x, p.y};
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!hWnd || !p)
        return FALSE;
    const wxPoint q = afxwnd::ScreenPointToClient(WxOf(hWnd), wxPoint(p->x, p->y));
    *p = {q.x, q.y};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT p) {
    if (!hWnd || !p)
        return FALSE;
    const wxPoint q = afxwnd::ClientPointToScreen(WxOf(hWnd), wxPoint(p->x, p->y));
    *p = {q.x, q.y};
    return TRUE;
}

BOOL ReleaseCapture() {
    if (wxWindow* w = wxWindow::GetCapture())
        w->ReleaseMouse();
    return TRUE;
}

// Gives the same number for the same name, upper and lower case alike, from 0xC000 up: the first
// name gets 0xC000, the second 0xC001. The table belongs to this process, so the numbers mean
// nothing to another one.
UINT RegisterWindowMessage(LPCSTR lpString) {
    static std::map<std::string, UINT> names;
    if (!lpString)
        return 0;
    std::string key(lpString);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = names.find(key);
    if (it != names.end())
        return it->second;
    const UINT id = 0xC000 + static_cast<UINT>(names.size());
    names[key] = id;
    return id;
}

// Lets wx handle its events first, then reports a pending quit, and only then a posted message. So
// a quit overtakes messages still in the queue. Without PM_REMOVE both stay where they are and are
// found again by the next call.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    (void)hWnd;
    (void)wMsgFilterMin;
    (void)wMsgFilterMax;
    RunWxEvents(false);
    int code = 0;
    if (QuitPosted(&code)) {
        // The exit code given to PostQuitMessage travels in wParam.
        if (lpMsg)
            *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(code), 0, 0, {0, 0}};
        if (wRemoveMsg & PM_REMOVE)
            ClearQuit();
        return TRUE;
    }
    MSG m;
    if (!TakePosted(m, (wRemoveMsg & PM_REMOVE) != 0))
        return FALSE;
    if (lpMsg)
        *lpMsg = m;
    return TRUE;
}

// Loops until there is something to return, giving wx a turn in between. FALSE means WM_QUIT, so
// the usual loop of GetMessage and DispatchMessage ends on it. lpMsg must not be null.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    for (;;) {
        if (PeekMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
            return lpMsg->message != WM_QUIT;
        RunWxEvents(true);
    }
}

BOOL TranslateMessage(const MSG* lpMsg) {
    (void)lpMsg;
    return FALSE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd || lpMsg->message == WM_NULL)
        return 0;
    // The window may have been destroyed after the message was posted; such a message is dropped.
    if (!IsWindow(lpMsg->hwnd))
        return 0;
    return ::SendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// Only records the quit; the next PeekMessage reports it. The wake-up makes a loop that is waiting
// for events come round and see it. Before the wx application exists there is no loop to wake.
void PostQuitMessage(int nExitCode) {
    SetQuit(nExitCode);
    if (wxTheApp)
        wxWakeUpIdle();
}

BOOL MessageBeep(UINT uType) {
    (void)uType;
    wxBell();
    return TRUE;
}

short GetKeyState(int nVirtKey) {
    wxKeyCode k = WXK_NONE;
    switch (nVirtKey) {
    case VK_SHIFT:
        k = WXK_SHIFT;
        break;
    case VK_CONTROL:
        k = WXK_CONTROL;
        break;
    case VK_MENU:
        k = WXK_ALT;
        break;
    default:
        // Letters and digits have the same codes in both systems and need no table. Keys not
        // listed here answer 0.
        if ((nVirtKey >= 'A' && nVirtKey <= 'Z') || (nVirtKey >= '0' && nVirtKey <= '9'))
            k = static_cast<wxKeyCode>(nVirtKey);
        break;
    }
    if (k == WXK_NONE)
        return 0;
    // While an event is being handled, Shift, Ctrl and Alt are answered from the event itself, so
    // a key let go since then still counts. Negative modifiers mean that the event brought none,
    // and the keyboard is asked instead.
    if (const Dispatch* d = CurrentDispatch();
        d && d->modifiers >= 0 && (k == WXK_SHIFT || k == WXK_CONTROL || k == WXK_ALT)) {
        const int bit = k == WXK_SHIFT ? wxMOD_SHIFT : k == WXK_CONTROL ? wxMOD_CONTROL : wxMOD_ALT;
        return (d->modifiers & bit) ? static_cast<short>(0x8000) : 0;
    }
    // The high bit means pressed. As a short it makes the result negative, so both a test for < 0
    // and one for 0x8000 work. The low toggle bit is not set.
    return wxGetKeyState(k) ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int vKey) {
    return GetKeyState(vKey);
}

// ---- cursors and icons ----

// A cursor of the resources (a .cur file of the script, hot spot included); null when there is
// none or it cannot be read.
static HCURSOR LoadCursorResource(HINSTANCE hInstance, LPCSTR lpCursorName) {
    // Loaded cursors are shared for the whole run, as the system's are.
    static auto& cache = *new std::map<std::string, HCURSOR>;
    // The instance is part of the key, so equal ids in two modules do not get each other's cursor.
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(hInstance)) + "/" +
                            AfxResourceKey(lpCursorName);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const std::vector<BYTE>* bytes = AfxFindIconResource(hInstance, lpCursorName);
    if (!bytes || bytes->empty())
        return nullptr;
    wxImage img;
    {
        wxLogNull quiet;
        wxMemoryInputStream in(bytes->data(), bytes->size());
        if (!img.LoadFile(in, wxBITMAP_TYPE_CUR)) {
            // The first attempt has used up its stream, so the second format needs a new one over
            // the same bytes. wxLogNull keeps the failed attempt from showing as an error.
            wxMemoryInputStream again(bytes->data(), bytes->size());
            if (!img.LoadFile(again, wxBITMAP_TYPE_ANY))
                return nullptr;
        }
    }
    wxCursor cursor(img);
    if (!cursor.IsOk())
        return nullptr;
    HCURSOR h = afxgdi::NewCursor(cursor);
    cache[key] = h;
    return h;
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
    EnsureApp();
    // The system's cursors have ids from 32512 up; anything else is the program's own.
    const bool system =
        IS_INTRESOURCE(lpCursorName) && reinterpret_cast<std::uintptr_t>(lpCursorName) >= 32512;
    if (!system)
        if (HCURSOR own = LoadCursorResource(hInstance, lpCursorName))
            return own;
    // An id without a case below stays an arrow, and so does a named cursor whose resource was not
    // found. LoadCursor therefore gives a cursor even when the asked one does not exist.
    wxStockCursor id = wxCURSOR_ARROW;
    if (IS_INTRESOURCE(lpCursorName)) {
        switch (static_cast<int>(reinterpret_cast<std::uintptr_t>(lpCursorName))) {
        case 32513:
            id = wxCURSOR_IBEAM;
            break;
        case 32514:
            id = wxCURSOR_WAIT;
            break;
        case 32515:
            id = wxCURSOR_CROSS;
            break;
        case 32646:
            id = wxCURSOR_SIZING;
            break;
        case 32645:
            id = wxCURSOR_SIZENS;
            break;
        case 32644:
            id = wxCURSOR_SIZEWE;
            break;
        case 32648:
            id = wxCURSOR_NO_ENTRY;
            break;
        case 32649:
            id = wxCURSOR_HAND;
            break;
        case 32650:
            id = wxCURSOR_ARROWWAIT;
            break;
        default:
            break;
        }
    }
    // Kept for the run, reachable to the end (a library that loaded one may be gone by then).
    static auto* const cursors = new std::map<int, HCURSOR>;
    // Keyed by the stock cursor and not by the requested id, so all requests that end in the arrow
    // share one handle.
    HCURSOR& h = (*cursors)[id];
    if (!h)
        h = afxgdi::NewCursor(wxCursor(id));
    return h;
}

static HCURSOR g_currentCursor = nullptr;

// Sets the cursor for the program and returns the former one so that the caller can put it back. A
// null handle gives the toolkit's empty cursor.
HCURSOR SetCursor(HCURSOR hCursor) {
    HCURSOR old = g_currentCursor;
    g_currentCursor = hCursor;
    const wxCursor& shown = CursorOf(hCursor);
    wxSetCursor(shown);
    // Off the window that holds the mouse the screen shows the grab's own cursor, which must change
    // too (once per change: a drag sets its cursor on every move).
    if (hCursor != old)
        afxwnd::ShowCursorWhileCaptured(wxWindow::GetCapture(), shown);
    return old;
}

HCURSOR GetCursor() {
    return g_currentCursor;
}

// Tries the standard icons by number, then the resources, which also serve when the art provider
// has no picture. Null when neither yields an image; a failure is not cached, so the next call
// looks again.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) {
    EnsureApp();
    // Loaded icons are shared for the whole run, as the cursors are.
    static auto& cache = *new std::map<std::string, HICON>;
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(hInstance)) + "/" +
                            AfxResourceKey(lpIconName);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    wxBitmap bmp;
    if (IS_INTRESOURCE(lpIconName)) {
        const int n = static_cast<int>(reinterpret_cast<std::uintptr_t>(lpIconName));
        wxArtID art;
        switch (n) {
        case 32512:
            art = wxART_EXECUTABLE_FILE;
            break;
        case 32513:
            art = wxART_ERROR;
            break;
        case 32514:
            art = wxART_QUESTION;
            break;
        case 32515:
            art = wxART_WARNING;
            break;
        case 32516:
            art = wxART_INFORMATION;
            break;
        default:
            break;
        }
        if (!art.empty())
            bmp = wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, wxSize(32, 32));
    }
    if (!bmp.IsOk()) {
        const std::vector<BYTE>* bytes = AfxFindIconResource(hInstance, lpIconName);
        if (!bytes)
            return nullptr;
        wxMemoryInputStream in(bytes->data(), bytes->size());
        wxImage img;
        if (!img.LoadFile(in, wxBITMAP_TYPE_ANY))
            return nullptr;
        bmp = wxBitmap(img);
    }
    // Marked as shared, because the cache hands the same handle to every caller: DestroyIcon must
    // leave it alone.
    HICON h = afxgdi::NewIcon(bmp, true);
    cache[key] = h;
    return h;
}

// Returns TRUE for a shared icon as well but deletes only the unshared ones, such as those from
// CopyIcon.
BOOL DestroyIcon(HICON hIcon) {
    if (!hIcon)
        return FALSE;
    if (!afxgdi::Icon(hIcon)->shared)
        delete afxgdi::Icon(hIcon);
    return TRUE;
}

// Makes an unshared icon that the caller owns and ends with DestroyIcon, even when the original is
// shared. A record without a bitmap has one made from its icon.
HICON CopyIcon(HICON hIcon) {
    if (!hIcon)
        return nullptr;
    afxgdi::IconRec* r = afxgdi::Icon(hIcon);
    return afxgdi::NewIcon(r->bitmap.IsOk() ? r->bitmap : wxBitmap(r->icon), false);
}
