// The window layer's own machinery, shared by its sources and by nothing else: the handle maps,
// the event bridge from wx events to window messages, the posted-message queue, dialog units and
// the wx window classes that stand for the system's window classes.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

#include <wx/odcombo.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>
#include <wx/wx.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the layer keeps for each window that has a CWnd.
struct CWnd::State {
    DWORD style = 0;
    DWORD exStyle = 0;
    CWnd* pOwner = nullptr;
    HMENU hMenu = nullptr;
    HFONT hFont = nullptr;
    std::map<UINT_PTR, std::unique_ptr<wxTimer>> timers;
    wxDC* pPaintRedirect = nullptr; // set while the window paints into another DC
    BOOL bInDestroy = FALSE;
    BOOL bRedrawOff = FALSE;
    std::map<int, CImageList*> imageLists; // of list and tree views
};

namespace afxwnd {

inline wxString ToWx(LPCSTR s) {
    return s ? wxString::FromUTF8(s) : wxString();
}
inline wxString ToWx(const CString& s) {
    return wxString::FromUTF8(s.Str().c_str());
}
inline CString FromWx(const wxString& s) {
    return CString(std::string(s.utf8_str()));
}
inline wxColour ToColour(COLORREF c) {
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromColour(const wxColour& c) {
    return RGB(c.Red(), c.Green(), c.Blue());
}
inline wxRect ToRect(const RECT& r) {
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline CRect FromRect(const wxRect& r) {
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}
inline wxWindow* WxOf(HWND h) {
    return reinterpret_cast<wxWindow*>(h);
}
inline HWND HwndOf(const wxWindow* w) {
    return CWnd::HandleOf(w);
}

// The layer's wx application; created by AfxWinInit when no wxApp exists. False when there is no
// display to open: then the layer makes no window, and its message functions serve the posted
// messages alone.
bool EnsureApp();
BOOL IsLiveWindow(const wxWindow* w);

// Handle map.
void RegisterWindow(CWnd* pWnd, wxWindow* w);
void UnregisterWindow(CWnd* pWnd);
CWnd* Permanent(wxWindow* w);
void SetWin32Id(wxWindow* w, int id);
int Win32IdOf(const wxWindow* w);
void SetQuit(int code);
void ClearQuit();
UINT VirtualKeyOf(int wxKey);
// Called when a wx window goes: WM_DESTROY, detach, PostNcDestroy.
void WindowGone(wxWindow* w);
// The windows whose modal loops run, innermost last; RunModalLoop keeps the list.
void PushModal(wxWindow* w);
void PopModal(wxWindow* w);
// The window a new message box or modal window is to be owned by, given the window that raises
// it (null: the main window): its top-level window, or, when a modal window has disabled that
// one, the innermost modal window. Owned by it, the new window stays above the window the user
// is working in and cannot end up behind it.
wxWindow* SafeOwner(wxWindow* w);
// Wrappers of handles replaced by owning objects, freed at the next idle time.
void RetireWrapper(CWnd* pWnd);
void FreeRetiredWrappers();

// Menu bars of frames (CMenu.cpp). PutMenuBar shows a bar menu (null: none) on a frame, which
// owns the wx bar from then on; the bar shown before belongs to its menu handle again.
// RecordDefaultMenu notes the menu a frame was made with, WindowMenusGone frees the menus of a
// window that goes, DestroyMenuHandle destroys a menu no CMenu holds.
bool PutMenuBar(CWnd* pWnd, HMENU hMenu);
void RecordDefaultMenu(CFrameWnd* pFrame, HMENU hMenu);
void WindowMenusGone(CWnd* pWnd);
void DestroyMenuHandle(HMENU hMenu);
void FreeRetiredMenuWrappers();

// Binds the wx events of a window to the message bridge (once per window).
void BindWindow(wxWindow* w);

// Files dropped on a window that takes them (the toolkit's file drop target): a drop handle of
// the names with the drop point in client coordinates, handed to the window as WM_DROPFILES and
// freed afterwards (a handler's DragFinish leaves it to this).
HDROP MakeDropHandle(const std::vector<std::string>& names, POINT pt);
void DispatchDrop(HWND hWnd, HDROP hDrop);

// The position a program gives a top-level window (called after the move) is where it means the
// window to appear.
// A window manager may place a newly mapped window by its own rule instead (and tell the
// toolkit so); ShowTopLevel shows the window and answers such a placement once with the position
// that was asked for.
void NoteAskedPosition(wxWindow* w);
// Gives a window its size with frame. A top-level window of fixed size takes only a new client
// size from the toolkit, so it is sized by its client area less the frame.
void SetOuterSize(wxWindow* w, const wxSize& size);
void ShowTopLevel(wxWindow* w);
// While a shown top-level window is not yet where it was asked to go: the asked rectangle.
bool PlacingRect(const wxWindow* w, wxRect* rect);

// The message being dispatched from a wx event, so that DefWindowProc can hand it back to wx.
struct Dispatch {
    HWND hWnd;
    UINT message;
    bool skip = false;
    // The modifier keys held when the input event of the message happened (wxMOD_* bits), -1
    // for a message that is no key or mouse event: GetKeyState answers from them, as the
    // system answers with the state at the time the message was made, not the state now.
    int modifiers = -1;
};
Dispatch* CurrentDispatch();
void PushDispatchForRender(Dispatch* d);
void PopDispatchForRender();
void FreeDeadTimers();
LRESULT DispatchFromWx(wxWindow* w, UINT message, WPARAM wParam, LPARAM lParam, wxEvent* pEvent);

// Control behaviour of the system's window classes on the wx controls (LB_, CB_, BM_, EM_,
// PBM_, WM_SETTEXT, WM_GETTEXT ...). handled is false for a message the control does not know.
LRESULT ControlMessage(wxWindow* w, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

// Text of any window.
CString GetText(const wxWindow* w);
void SetText(wxWindow* w, const CString& text);

// Command ids of menus, accelerators and tool bars: wx takes ids below 0x7FFF only, so the
// higher ones of the system (0x8000..0xFFFF) stand in as reserved wx ids.
int MenuIdToWx(UINT id);
// Puts the recent files into every menu that holds the item ID_FILE_MRU_FILE1: that item and the
// ones after it name the files ("&1 path", ...); with no file it reads as it was made, greyed.
void ShowRecentFiles(const std::vector<std::string>& files);
UINT MenuIdFromWx(int wxId);

// Win32 ids on wx windows: wx ids are the control ids; IDC_STATIC and friends get wx's own.
int ToWxId(int nID);
int FromWxId(int wxId);

// Owner-draw messages go to the control's parent only while a CWnd owns the parent.
LRESULT SendToOwner(wxWindow* ctl, UINT message, WPARAM wParam, LPARAM lParam);
// The notification code and the parent for control notifications.
void NotifyParent(wxWindow* ctl, UINT code);
LRESULT SendNotify(wxWindow* ctl, UINT code, NMHDR* pHdr);

// Posted messages.
void PostToQueue(const MSG& msg);
bool TakePosted(MSG& msg, bool remove);
bool QuitPosted(int* pCode);

// Runs wx until there is work: dispatches pending wx events; with bBlock waits for one.
void RunWxEvents(bool bBlock);

// Creating wx windows for the system classes; nKind selects the control.
wxWindow* CreateControl(const CString& className, const CString& text, DWORD style, DWORD exStyle,
                        const wxRect& rect, wxWindow* parent, int nID);
// The system class name of a wx window ("Button", "ListBox", ...).
CString ClassNameOf(const wxWindow* w);
// A new CWnd of the matching library class for a wx window (used by FromHandle).
CWnd* NewWrapperFor(wxWindow* w);

// Dialog units: the base units of the layer's dialog font.
wxSize DialogBaseUnits();
wxRect DluToPixels(short x, short y, short cx, short cy);
// A rectangle of a template in pixels: dialog units, widened where the template's labels need it.
double TemplateWidthScale(const AfxDialogTemplate& tmpl);
wxRect TemplateToPixels(const AfxDialogTemplate& tmpl, short x, short y, short cx, short cy);
// Builds the controls of a template into w (a dialog or page); returns false when one failed.
bool BuildTemplateControls(const AfxDialogTemplate& tmpl, wxWindow* w);
const AfxDialogTemplate* FindTemplate(LPCSTR lpszName);

// Style bits of the Win32 style word to keep for a window created by the layer.
void SetInitialStyle(wxWindow* w, DWORD style, DWORD exStyle);
DWORD StyleOf(const wxWindow* w);
// Styles of wx windows without a CWnd (controls of templates) live here.
std::map<const wxWindow*, std::pair<DWORD, DWORD>>& StyleTable();

// Base of the layer's own windows: keeps a text and paints through WM_PAINT.
class KWindowBase {
public:
    virtual ~KWindowBase() = default;
    wxString m_text;
    // Draws the window's default look (what DefWindowProc does for WM_PAINT).
    virtual void PaintDefault(wxDC& dc) { (void)dc; }
};

// A plain window of the library (views, custom controls, pages, dialogs-as-children).
class KPanel : public wxWindow, public KWindowBase {
public:
    KPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style);
    void PaintDefault(wxDC& dc) override;
    bool AcceptsFocus() const override;
};

// The system's static control.
class KStatic : public wxWindow, public KWindowBase {
public:
    KStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos, const wxSize& size,
            DWORD style);
    void PaintDefault(wxDC& dc) override;
    bool AcceptsFocus() const override { return false; }
    wxSize DoGetBestSize() const override;
    HICON m_hIcon = nullptr;
    HBITMAP m_hBitmap = nullptr;
    DWORD m_style;
};

// The system's list box (plain and owner drawn).
class KListBox : public wxVListBox, public KWindowBase {
public:
    KListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, DWORD style);
    ~KListBox() override;
    struct Item {
        std::string text;
        DWORD_PTR data = 0;
        int height = 0;
    };
    std::vector<Item> m_items;
    DWORD m_style;
    int m_fixedHeight = 0; // 0 until measured
    bool m_enabledFlag = true;
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    int Insert(int index, const std::string& text, DWORD_PTR data);
    void Delete(int index);
    void Reset();
    bool OwnerDraw() const { return (m_style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool HasStrings() const { return !OwnerDraw() || (m_style & LBS_HASSTRINGS) != 0; }
    int ItemHeight(int n) const;
    int CaretIndex() const;
    int MeasureOne(int n);
    // Draws item n into dc at rect, owner drawn or plain.
    void DrawOne(wxDC& dc, const wxRect& rect, size_t n, UINT action) const;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void PaintDefault(wxDC& dc) override;
};

// The system's combo box over the owner-drawn wx combo.
class KComboBox : public wxOwnerDrawnComboBox, public KWindowBase {
public:
    KComboBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, DWORD style);
    ~KComboBox() override;
    std::vector<DWORD_PTR> m_data;
    std::vector<int> m_heights;
    DWORD m_style;
    int m_limit = 0;
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    int Insert(int index, const std::string& text, DWORD_PTR data);
    bool OwnerDraw() const { return (m_style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
};

// Before a frame's first show: the window gets the size it will ask the window manager for as
// its layout size, so that the toolkit's first layout of its tool bar and menu bar is the real
// one (see CFrameWnd.cpp).
void SizeBeforeFirstShow(wxTopLevelWindow* window);

// Top-level windows of the library.
class KFrame : public wxFrame, public KWindowBase {
public:
    using wxFrame::wxFrame;
    bool Show(bool show = true) override {
        if (show)
            SizeBeforeFirstShow(this);
        return wxFrame::Show(show);
    }
};
class KDialog : public wxDialog, public KWindowBase {
public:
    using wxDialog::wxDialog;
};

// The owner-drawn push button (BS_OWNERDRAW): drawn by its parent, clicks become BN_CLICKED.
class KOwnerButton : public wxWindow, public KWindowBase {
public:
    KOwnerButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    void PaintDefault(wxDC& dc) override;
    bool m_pressed = false;
};

// Owner-draw record for a wx DC: fills the HDC and removes it again.
class OwnerDC {
public:
    explicit OwnerDC(wxDC& dc) : m_hDC(afxgdi::WrapWxDC(&dc)) {}
    ~OwnerDC() { afxgdi::ReleaseWxDC(m_hDC); }
    HDC Get() const { return m_hDC; }

private:
    HDC m_hDC;
};

// Item data of tree items.
class KTreeData : public wxTreeItemData {
public:
    explicit KTreeData(LPARAM data) : m_data(data) {}
    LPARAM m_data;
};

// The application's help sink hook for CWinApp::WinHelp.
CString& HelpFilePath();

} // namespace afxwnd
