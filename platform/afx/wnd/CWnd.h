// CWnd: a window of the class library over a wx window. The handle (HWND) names the wx window;
// every message reaches the object through WindowProc, from a wx event (paint, size, mouse, keys,
// focus, timers, close, destroy, help, context menu, scrolling, control notifications) or from
// SendMessage/PostMessage, and goes through the message maps to the handlers. A message that no
// map takes goes to DefWindowProc, which lets the wx window do its own default.
//
// Windows that no C++ object owns (controls of a dialog template) get a wrapper on demand from
// FromHandle; the layer deletes it when the window goes.
#pragma once

#include "platform/afx/wnd/CCmdTarget.h"
#include "platform/afx/wnd/CDC.h"

class wxWindow;
class CDataExchange;
class CFrameWnd;
class CScrollBar;

// Window classes that Create accepts; any other class name makes a plain child window.
#define AFX_WND_CLASS "AfxWnd"
#define WC_BUTTON "Button"
#define WC_EDIT "Edit"
#define WC_STATIC "Static"
#define WC_LISTBOX "ListBox"
#define WC_COMBOBOX "ComboBox"
#define WC_SCROLLBAR "ScrollBar"
#define WC_LISTVIEW "SysListView32"
#define WC_TREEVIEW "SysTreeView32"
#define WC_PROGRESS "msctls_progress32"
#define WC_TABCONTROL "SysTabControl32"

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
    BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

    // The object of a handle: its owner, or a wrapper that the layer keeps (null for null).
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Makes this object the owner of an existing window (a control of a dialog template).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // A child or pop-up window of one of the classes above (AFX_WND_CLASS or null: a plain window
    // that paints itself).
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                  LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PreSubclassWindow();

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    LRESULT Default();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A control's chance to take its parent's notification (owner draw, reflected messages).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    // The message being handled (for Default and for handlers that want the raw values).
    static const MSG* GetCurrentMessage();

    // Text, font, state.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    void DragAcceptFiles(BOOL bAccept = TRUE);
    void SetRedraw(BOOL bRedraw = TRUE);

    // Geometry (pixels; client coordinates of the parent for children).
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    // The window rectangle for a client rectangle (lpClientRect in, window rectangle out).
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr, UINT flags = 0);
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    CDC* BeginPaint(PAINTSTRUCT* lpPaint);
    void EndPaint(PAINTSTRUCT* lpPaint);

    // Relations.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return GetWindow(nFlag); }
    CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* ChildWindowFromPoint(POINT point) const;
    static CWnd* WindowFromPoint(POINT point);

    // Dialog items.
    CWnd* GetDlgItem(int nID) const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // The next control of the same group (controls from one WS_GROUP to the next), wrapping
    // around inside the group.
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // Focus and activation.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    static CWnd* GetDesktopWindow();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // Timers: WM_TIMER with nIDEvent every nElapse ms until KillTimer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                      void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD) = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Menus of top-level windows.
    class CMenu* GetMenu() const;
    BOOL SetMenu(class CMenu* pMenu);
    void DrawMenuBar();

    // Scroll bars of the window itself.
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr,
                      LPCRECT lpClipRect = nullptr);

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Data exchange with the controls of the window.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // The wx window behind the handle.
    wxWindow* GetWx() const { return reinterpret_cast<wxWindow*>(m_hWnd); }
    static HWND HandleOf(const wxWindow* pWindow) {
        return reinterpret_cast<HWND>(const_cast<wxWindow*>(pWindow));
    }

    // The handlers of the base; each lets the window do its default.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
    afx_msg void OnSysColorChange();
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg void OnInitMenuPopup(class CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnSetFont(CFont* pFont, BOOL bRedraw);
    afx_msg void OnEnable(BOOL bEnable);

    DECLARE_MESSAGE_MAP()

public:
    // For the layer: the object was created by FromHandle and is deleted with its window.
    BOOL m_bTemporary = FALSE;
    // The window layer's record of the window (timers, styles, the owner); private to it.
    struct State;
    State* m_pState = nullptr;
};

// Draws a window's client area into pDC the way its WM_PAINT draws it on screen (what the system's
// PrintWindow does): the window's own OnPaint, or the layer's drawing of its controls (owner-drawn
// list entries included). Children are not drawn. FALSE for a window the layer cannot redirect
// (native controls).
BOOL AFXAPI AfxRenderWindow(CWnd* pWnd, CDC* pDC);

// Functions of the window manager on handles.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
HWND GetParent(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
HWND GetFocus();
HWND SetFocus(HWND hWnd);
BOOL DestroyWindow(HWND hWnd);
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ReleaseCapture();
UINT RegisterWindowMessage(LPCSTR lpString);
// The next message for the calling thread: wx events are dispatched first (as the system dispatches
// sent messages), then posted messages are taken. PM_REMOVE takes the message out of the queue.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
BOOL MessageBeep(UINT uType);
short GetKeyState(int nVirtKey);
short GetAsyncKeyState(int vKey);

// Cursors.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Icons: a resource icon of the module (IDI_ names give the stock ones).
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
BOOL DestroyIcon(HICON hIcon);
HICON CopyIcon(HICON hIcon);

// The window-message handler macros; each thunk unpacks the message for the handler.
namespace afxmsg {
template <auto F> BOOL Create(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* r) {
    *r = (Self<F>(p)->*F)(reinterpret_cast<LPCREATESTRUCT>(l));
    return TRUE;
}
template <auto F> BOOL UintArg(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* r) {
    (Self<F>(p)->*F)(w);
    *r = 0;
    return TRUE;
}
template <auto F> BOOL Size(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<UINT>(w), static_cast<short>(LOWORD(l)),
                     static_cast<short>(HIWORD(l)));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL Move(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL ShowWindow(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<BOOL>(w), static_cast<UINT>(l));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL EraseBkgnd(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* r) {
    *r = (Self<F>(p)->*F)(CDC::FromHandle(reinterpret_cast<HDC>(w)));
    return TRUE;
}
template <auto F> BOOL HelpInfo(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* r) {
    *r = (Self<F>(p)->*F)(reinterpret_cast<HELPINFO*>(l));
    return TRUE;
}
template <auto F> BOOL ContextMenu(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(w)), CPoint(l));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL FocusWnd(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* r) {
    (Self<F>(p)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL SetCursor(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    *r = (Self<F>(p)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(w)),
                          static_cast<short>(LOWORD(l)), HIWORD(l));
    return TRUE;
}
template <auto F> BOOL Mouse(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<UINT>(w), CPoint(l));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL Key(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL Scroll(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<short>(LOWORD(w)), static_cast<short>(HIWORD(w)),
                     reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l))));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL DrawItem(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l));
    *r = TRUE;
    return TRUE;
}
template <auto F> BOOL MeasureItem(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<int>(w), reinterpret_cast<LPMEASUREITEMSTRUCT>(l));
    *r = TRUE;
    return TRUE;
}
template <auto F> BOOL CompareItem(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    *r = (Self<F>(p)->*F)(static_cast<int>(w), reinterpret_cast<LPCOMPAREITEMSTRUCT>(l));
    return TRUE;
}
template <auto F> BOOL DeleteItem(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<int>(w), reinterpret_cast<LPDELETEITEMSTRUCT>(l));
    *r = TRUE;
    return TRUE;
}
template <auto F> BOOL DropFiles(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* r) {
    (Self<F>(p)->*F)(reinterpret_cast<HDROP>(w));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL NcHitTest(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* r) {
    *r = static_cast<LRESULT>((Self<F>(p)->*F)(CPoint(l)));
    return TRUE;
}
template <auto F> BOOL MDIActivate(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    CWnd* pDeact = CWnd::FromHandle(reinterpret_cast<HWND>(w));
    CWnd* pAct = CWnd::FromHandle(reinterpret_cast<HWND>(l));
    CWnd* pSelf = static_cast<CWnd*>(p);
    (Self<F>(p)->*F)(pAct != nullptr && pAct->m_hWnd == pSelf->m_hWnd, pAct, pDeact);
    *r = 0;
    return TRUE;
}
template <auto F> BOOL DeviceChange(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    *r = (Self<F>(p)->*F)(static_cast<UINT>(w), static_cast<DWORD_PTR>(l));
    return TRUE;
}
template <auto F> BOOL SetFont(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT* r) {
    (Self<F>(p)->*F)(CFont::FromHandle(reinterpret_cast<HFONT>(w)), static_cast<BOOL>(l));
    *r = 0;
    return TRUE;
}
template <auto F> BOOL Enable(CCmdTarget* p, WPARAM w, LPARAM, LRESULT* r) {
    (Self<F>(p)->*F)(static_cast<BOOL>(w));
    *r = 0;
    return TRUE;
}
} // namespace afxmsg

#define _AFX_WM(msg, thunk, fn) _AFX_ENTRY(msg, 0, 0, 0, &afxmsg::thunk<&ThisClass::fn>)
#define ON_WM_CREATE() _AFX_WM(WM_CREATE, Create, OnCreate)
#define ON_WM_DESTROY() _AFX_WM(WM_DESTROY, Void, OnDestroy)
#define ON_WM_NCDESTROY() _AFX_WM(0x0082, Void, OnNcDestroy)
#define ON_WM_PAINT() _AFX_WM(WM_PAINT, Void, OnPaint)
#define ON_WM_CLOSE() _AFX_WM(WM_CLOSE, Void, OnClose)
#define ON_WM_TIMER() _AFX_WM(WM_TIMER, UintArg, OnTimer)
#define ON_WM_SIZE() _AFX_WM(WM_SIZE, Size, OnSize)
#define ON_WM_MOVE() _AFX_WM(WM_MOVE, Move, OnMove)
#define ON_WM_SHOWWINDOW() _AFX_WM(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_ERASEBKGND() _AFX_WM(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_HELPINFO() _AFX_WM(WM_HELP, HelpInfo, OnHelpInfo)
#define ON_WM_CONTEXTMENU() _AFX_WM(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_SETFOCUS() _AFX_WM(WM_SETFOCUS, FocusWnd, OnSetFocus)
#define ON_WM_KILLFOCUS() _AFX_WM(WM_KILLFOCUS, FocusWnd, OnKillFocus)
#define ON_WM_SETCURSOR() _AFX_WM(WM_SETCURSOR, SetCursor, OnSetCursor)
#define ON_WM_MOUSEMOVE() _AFX_WM(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() _AFX_WM(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() _AFX_WM(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() _AFX_WM(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() _AFX_WM(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() _AFX_WM(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() _AFX_WM(WM_RBUTTONDBLCLK, Mouse, OnRButtonDblClk)
#define ON_WM_KEYDOWN() _AFX_WM(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_KEYUP() _AFX_WM(WM_KEYUP, Key, OnKeyUp)
#define ON_WM_CHAR() _AFX_WM(WM_CHAR, Key, OnChar)
#define ON_WM_HSCROLL() _AFX_WM(WM_HSCROLL, Scroll, OnHScroll)
#define ON_WM_VSCROLL() _AFX_WM(WM_VSCROLL, Scroll, OnVScroll)
#define ON_WM_DRAWITEM() _AFX_WM(WM_DRAWITEM, DrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() _AFX_WM(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
#define ON_WM_COMPAREITEM() _AFX_WM(WM_COMPAREITEM, CompareItem, OnCompareItem)
#define ON_WM_DELETEITEM() _AFX_WM(WM_DELETEITEM, DeleteItem, OnDeleteItem)
#define ON_WM_SYSCOLORCHANGE() _AFX_WM(WM_SYSCOLORCHANGE, Void, OnSysColorChange)
#define ON_WM_DROPFILES() _AFX_WM(WM_DROPFILES, DropFiles, OnDropFiles)
#define ON_WM_NCHITTEST() _AFX_WM(WM_NCHITTEST, NcHitTest, OnNcHitTest)
#define ON_WM_MDIACTIVATE() _AFX_WM(WM_MDIACTIVATE, MDIActivate, OnMDIActivate)
#define ON_WM_DEVICECHANGE() _AFX_WM(WM_DEVICECHANGE, DeviceChange, OnDeviceChange)
#define ON_WM_SETFONT() _AFX_WM(WM_SETFONT, SetFont, OnSetFont)
#define ON_WM_ENABLE() _AFX_WM(WM_ENABLE, Enable, OnEnable)
