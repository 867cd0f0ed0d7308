// The event bridge, the handle maps, the posted-message queue and the system's window classes on
// wx windows.
#include "platform/afx/wnd/WndImpl.h"
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/afx/wnd/ThemeMarks.h"

#include <wx/aui/tabmdi.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>

namespace afxwnd {

namespace {

// What the layer stores on every wx window it makes or meets: the Win32 style and id.
class StyleData : public wxClientData {
public:
    // The style of a window as the program gave it; RegisterWindow copies it into the wrapper's
    // state, so it has to be recorded before a wrapper is attached.
    DWORD style = 0;
    DWORD exStyle = 0;
    // Kept beside the toolkit's own id because ToWxId turns ids such as 40000 or -1 into wxID_ANY.
    // Win32IdOf reads it only while hasId is set, so an id of 0 set on purpose differs from no id
    // at all.
    int id = 0;
    bool hasId = false;
    // Set by BindWindow on its first call, so that a window registered again does not get a second
    // set of handlers and send each message twice.
    bool bound = false;
    int lower = 0;              // a progress bar's lower bound (the wx gauge counts from 0)
    int step = 10;              // a progress bar's step
    long textLimit = 0;         // an edit field's limit on typing (0: none)
    bool positionAsked = false; // a hidden top-level window was moved by the program
    // Shown, and the window manager has not yet put it where it was asked to go.
    bool placing = false;
    // The one correction of a placement has been sent. From then on, reaching askedRect ends the
    // placing.
    bool moveAnswered = false;
    bool placementBound = false; // the move and size handlers below are bound
    // Moves and sizes counted since the window was shown; past kPlacingEvents the placing ends
    // wherever the window stands.
    int placingEvents = 0;
    // What PlacingRect reports in place of the real rectangle while placing is set.
    wxRect askedRect;
};

// Finds the record through the window's client object. The cast takes whatever hangs there to be a
// StyleData, so nothing else may call SetClientObject on a window of this layer. Without create
// the result can be null, and callers have to test it.
StyleData* StyleDataOf(const wxWindow* w, bool create) {
    auto* d = static_cast<StyleData*>(const_cast<wxWindow*>(w)->GetClientObject());
    if (!d && create) {
        d = new StyleData;
        // The window takes ownership of its client object and deletes it with itself, so nobody
        // else frees the record.
        const_cast<wxWindow*>(w)->SetClientObject(d);
    }
    return d;
}

// One wrapper at most for a wx window; CWnd::m_hWnd is the way back. RegisterWindow and
// UnregisterWindow keep the two in step. As a local static the map is built on first use, whatever
// the order in which the program's globals are set up.
std::unordered_map<wxWindow*, CWnd*>& HandleMap() {
    static std::unordered_map<wxWindow*, CWnd*> map;
    return map;
}

// Wrappers whose window is gone but which callers further up the stack may still hold; they wait
// here until FreeRetiredWrappers deletes them.
std::vector<CWnd*>& Retired() {
    static std::vector<CWnd*> list;
    return list;
}

// The messages being handled right now, innermost last. The entries point to records on the
// callers' stacks, so each push needs its pop before the pushing function returns.
std::vector<Dispatch*>& DispatchStack() {
    static std::vector<Dispatch*> stack;
    return stack;
}

std::deque<MSG>& PostQueue() {
    static std::deque<MSG> queue;
    return queue;
}

// The way back from a made-up toolkit id to the Win32 menu id. Filled by MenuIdToWx alone and read
// by MenuIdFromWx.
std::map<int, UINT>& ReverseMenuIds() {
    static std::map<int, UINT> ids;
    return ids;
}

// The quit request is a flag beside the queue and not an entry in it, so it takes no place among
// the posted messages and stays up until ClearQuit.
bool g_quit = false;
int g_quitCode = 0;

// Walks the tree depth first and compares addresses only. The window looked for is not
// dereferenced, so a handle whose window has been deleted can be asked about too.
bool SearchWindow(const wxWindow* root, const wxWindow* w) {
    if (root == w)
        return true;
    for (const wxWindow* c : root->GetChildren())
        if (SearchWindow(c, w))
            return true;
    return false;
}

// Builds the key and button mask that Win32 passes in wParam of a mouse message. With the left
// button and Shift down the result is MK_LBUTTON | MK_SHIFT.
UINT MouseFlags(const wxMouseEvent& e) {
    UINT f = 0;
    if (e.LeftIsDown())
        f |= MK_LBUTTON;
    if (e.RightIsDown())
        f |= MK_RBUTTON;
    if (e.MiddleIsDown())
        f |= MK_MBUTTON;
    if (e.ShiftDown())
        f |= MK_SHIFT;
    if (e.ControlDown())
        f |= MK_CONTROL;
    return f;
}

} // namespace

// ---- application ----------------------------------------------------------------------------

class KApp : public wxApp {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

namespace {
// Set once the display could not be opened: the toolkit is not tried again.
bool g_noDisplay = false;

// A variable that is set but empty counts as absent. One of the two is enough, since the toolkit
// may run on X11 or on Wayland.
bool DisplayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}
} // namespace

// Starts the toolkit on the first call that needs it; later calls return at once through wxTheApp.
// A failure is remembered in g_noDisplay, so a headless process tries once and then gets false
// cheaply. Callers such as RunWxEvents have to cope with false.
bool EnsureApp() {
    if (wxTheApp)
        return true;
    if (g_noDisplay)
        return false;
    // Without a display the toolkit cannot start (and would leave no application behind).
    if (!DisplayNamed()) {
        g_noDisplay = true;
        return false;
    }
    // The instance has to be in place before wxEntryStart, which otherwise looks for an
    // application object of its own making.
    wxApp::SetInstance(new KApp);
    // The toolkit keeps hold of the argument count and vector after the call, so they are static
    // and not locals.
    static int argc = 1;
    static char arg0[] = "kelo";
    static char* argv[] = {arg0, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp) {
        g_noDisplay = true;
        return false;
    }
    // The toolkit's own main loop is not entered here. Events are pumped by RunWxEvents, so the
    // application is only initialised.
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    UseBitmapMarksUnderBuiltInTheme();
    return true;
}

// The toolkit's own consistency checks go to the error stream; a dialog would stop a headless
// run.
static void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
    std::fprintf(
        stderr, "%s(%d): %s: check \"%s\" failed: %s\n", static_cast<const char*>(file.utf8_str()),
        line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
        static_cast<const char*>(msg.utf8_str()));
}

// The comma expression installs the handler while the program's globals are set up, ahead of main,
// so checks that fail during the toolkit's start are reported as well. The variable exists only to
// carry that call.
static const bool g_assertHandler = (wxSetAssertHandler(ReportAssert), true);

// The handle map answers first because it is a quick lookup and also knows windows that hang under
// no top-level window. The walk over all trees is for windows without a wrapper.
BOOL IsLiveWindow(const wxWindow* w) {
    if (!w)
        return FALSE;
    if (HandleMap().count(const_cast<wxWindow*>(w)))
        return TRUE;
    for (const wxWindow* top : wxTopLevelWindows)
        if (SearchWindow(top, w))
            return TRUE;
    return FALSE;
}

// ---- handle map ------------------------------------------------------------------------------

void RegisterWindow(CWnd* pWnd, wxWindow* w) {
    // An earlier wrapper of the same window is replaced in the map without being told.
    // UnregisterWindow allows for that by erasing an entry only if it still names the wrapper
    // being removed.
    HandleMap()[w] = pWnd;
    pWnd->m_hWnd = HwndOf(w);
    if (!pWnd->m_pState)
        pWnd->m_pState = new CWnd::State;
    // Takes over the style recorded at creation, so SetInitialStyle has to run before this.
    // Without a record the state keeps the values it had.
    if (StyleData* d = StyleDataOf(w, false)) {
        pWnd->m_pState->style = d->style;
        pWnd->m_pState->exStyle = d->exStyle;
    }
    BindWindow(w);
}

// Cuts the link between wrapper and window without destroying either. A wrapper that has no window
// is left alone, so a second call does nothing.
void UnregisterWindow(CWnd* pWnd) {
    if (!pWnd->m_hWnd)
        return;
    wxWindow* w = WxOf(pWnd->m_hWnd);
    auto it = HandleMap().find(w);
    // If another wrapper has been registered for the window meanwhile, the entry belongs to that
    // one and stays.
    if (it != HandleMap().end() && it->second == pWnd)
        HandleMap().erase(it);
    if (pWnd->m_pState) {
        // A timer left running would fire for a wrapper that no longer has a window, so each is
        // stopped before the list lets go of it.
        for (auto& t : pWnd->m_pState->timers)
            t.second->Stop();
        pWnd->m_pState->timers.clear();
    }
    pWnd->m_hWnd = nullptr;
}

// Looks up and never creates: null means that no wrapper is attached, which the event handlers use
// to let the toolkit handle an event by itself.
CWnd* Permanent(wxWindow* w) {
    auto it = HandleMap().find(w);
    return it == HandleMap().end() ? nullptr : it->second;
}

// Detaches now and deletes later, because the wrapper may be in use by a function that is still
// running.
void RetireWrapper(CWnd* pWnd) {
    UnregisterWindow(pWnd);
    Retired().push_back(pWnd);
}

void FreeRetiredWrappers() {
    std::vector<CWnd*> list;
    // The list is emptied into a local first. A destructor that retires another wrapper then adds
    // to the fresh list and does not disturb the loop; that one is deleted on the next call.
    list.swap(Retired());
    for (CWnd* p : list)
        delete p;
    FreeRetiredMenuWrappers();
}

// Reaches only parents that have a wrapper. The result is 0 both when there is nobody to ask and
// when the owner answers 0, so callers cannot tell the two apart.
LRESULT SendToOwner(wxWindow* ctl, UINT message, WPARAM wParam, LPARAM lParam) {
    wxWindow* parent = ctl->GetParent();
    if (!parent || !Permanent(parent))
        return 0;
    return ::SendMessage(HwndOf(parent), message, wParam, lParam);
}

// Plays the end of a window as Win32 orders it: WM_DESTROY goes to the parent first, then to its
// children, and on the way back up each wrapper is detached and gets PostNcDestroy. A child's own
// destroy event may bring the walk here again; its wrapper is out of the map by then, so
// WM_DESTROY is not repeated for it.
static void DestroyTree(wxWindow* w) {
    CWnd* p = Permanent(w);
    if (p) {
        // Set before WM_DESTROY so that code run by the handler can see the window is already on
        // its way out.
        p->m_pState->bInDestroy = TRUE;
        p->SendMessage(WM_DESTROY);
    }
    // Entries of lists go while their owners can still hear WM_DELETEITEM.
    if (auto* lb = dynamic_cast<KListBox*>(w))
        lb->Reset();
    else if (auto* cb = dynamic_cast<KComboBox*>(w)) {
        bool handled = false;
        cb->Message(CB_RESETCONTENT, 0, 0, handled);
    }
    // Works on a copy of the list, since a handler called further down may remove children while
    // the loop runs.
    wxWindowList children = w->GetChildren();
    for (wxWindow* c : children)
        DestroyTree(c);
    p = Permanent(w); // the handler may have detached it
    if (p) {
        // Detached before PostNcDestroy, so that the wrapper has no window handle any more when
        // its last method runs.
        UnregisterWindow(p);
        // The main window's end ends the application's loop.
        if (CWinThread* app = AfxGetThread(); app && app->m_pMainWnd == p) {
            // Cleared before the quit request, so nothing that runs afterwards finds a main window
            // that is gone.
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        WindowMenusGone(p);
        // Read before PostNcDestroy, because a class may delete itself there and the member could
        // not be read afterwards.
        const BOOL bTemp = p->m_bTemporary;
        p->PostNcDestroy();
        if (bTemp)
            Retired().push_back(p);
    }
}

void WindowGone(wxWindow* w) {
    DestroyTree(w);
}

// ---- owners of new top-level windows ---------------------------------------------------------

namespace {
// The windows now running modally, innermost last. Weak references turn null when their window is
// destroyed, so an entry never points at freed memory.
std::vector<wxWeakRef<wxWindow>>& ModalStack() {
    static std::vector<wxWeakRef<wxWindow>> stack;
    return stack;
}
} // namespace

void PushModal(wxWindow* w) {
    ModalStack().emplace_back(w);
}

// Searches from the top because the innermost modal window is normally the one that ends, and
// removes only one entry, so a window pushed twice stays listed once.
void PopModal(wxWindow* w) {
    auto& stack = ModalStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->get() == w) {
            // A reverse iterator's base() is the element after the one it names; stepping on by
            // one first makes base() name the same element, which erase needs.
            stack.erase(std::next(it).base());
            break;
        }
    // Windows gone meanwhile leave no stale entries behind.
    stack.erase(std::remove_if(stack.begin(), stack.end(), [](const auto& ref) { return !ref; }),
                stack.end());
}

// Chooses the parent of a new top-level window: the top-level window around w, or the main window
// if there is none. If that is missing, hidden or disabled while a modal window is up, the modal
// one is taken, since a window owned by a disabled one could end up behind the dialog that holds
// the input. Null is possible when neither exists.
wxWindow* SafeOwner(wxWindow* w) {
    wxWindow* top = w ? wxGetTopLevelParent(w) : nullptr;
    if (!top)
        if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
            top = main->GetWx();
    // Looks from the innermost entry outwards for one that is still alive and shown; a hidden
    // modal window is passed over.
    wxWindow* modal = nullptr;
    for (auto it = ModalStack().rbegin(); it != ModalStack().rend() && !modal; ++it)
        if (wxWindow* each = it->get(); each && each->IsShown())
            modal = each;
    if (modal && (!top || !top->IsShown() || !top->IsEnabled()))
        return modal;
    return top;
}

// ---- dispatch --------------------------------------------------------------------------------

Dispatch* CurrentDispatch() {
    // Null outside any message, so callers have to test it.
    return DispatchStack().empty() ? nullptr : DispatchStack().back();
}
// Lets code that draws or handles something outside DispatchFromWx put its own record on the
// stack. The record has to live until the matching PopDispatchForRender, which removes the top
// without checking whose it is.
void PushDispatchForRender(Dispatch* d) {
    DispatchStack().push_back(d);
}
void PopDispatchForRender() {
    DispatchStack().pop_back();
}

// Carries a toolkit event into the wrapper's WindowProc. A window without a wrapper passes its
// event on to the toolkit. Otherwise the event ends here unless the handling sets skip on the
// record; then the toolkit's own behaviour follows. Callers that give no event decide about
// skipping themselves.
LRESULT DispatchFromWx(wxWindow* w, UINT message, WPARAM wParam, LPARAM lParam, wxEvent* pEvent) {
    CWnd* p = Permanent(w);
    if (!p) {
        if (pEvent)
            pEvent->Skip();
        return 0;
    }
    Dispatch d{HwndOf(w), message};
    // Key and mouse events carry the modifier keys. A message sent from inside another one has no
    // such event and inherits the outer record's, so a command raised by Ctrl+click still reads
    // Ctrl as down.
    if (auto* keys = dynamic_cast<wxKeyboardState*>(pEvent))
        d.modifiers = keys->GetModifiers();
    else if (Dispatch* outer = CurrentDispatch())
        d.modifiers = outer->modifiers;
    DispatchStack().push_back(&d);
    LRESULT r = 0;
    try {
        r = p->WindowProc(message, wParam, lParam);
    } catch (...) {
        // The record is a local, so it has to leave the stack even when the handler throws;
        // otherwise CurrentDispatch would return a dangling pointer.
        DispatchStack().pop_back();
        throw;
    }
    DispatchStack().pop_back();
    if (pEvent && d.skip)
        pEvent->Skip();
    return r;
}

// Maps a toolkit key to a Win32 virtual key; 0 means there is no counterpart. Named keys go first,
// then the function keys as one run (F5 is VK_F1 + 4), then letters, then the rest of ASCII as it
// stands.
UINT VirtualKeyOf(int wxKey) {
    switch (wxKey) {
    case WXK_BACK:
        return VK_BACK;
    case WXK_TAB:
        return VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return VK_RETURN;
    case WXK_ESCAPE:
        return VK_ESCAPE;
    case WXK_SPACE:
        return VK_SPACE;
    case WXK_PAGEUP:
        return VK_PRIOR;
    case WXK_PAGEDOWN:
        return VK_NEXT;
    case WXK_END:
        return VK_END;
    case WXK_HOME:
        return VK_HOME;
    case WXK_LEFT:
        return VK_LEFT;
    case WXK_UP:
        return VK_UP;
    case WXK_RIGHT:
        return VK_RIGHT;
    case WXK_DOWN:
        return VK_DOWN;
    case WXK_INSERT:
        return VK_INSERT;
    case WXK_DELETE:
        return VK_DELETE;
    case WXK_SHIFT:
        return VK_SHIFT;
    case WXK_CONTROL:
        return VK_CONTROL;
    case WXK_ALT:
        return VK_MENU;
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        return VK_ADD;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        return VK_SUBTRACT;
    default:
        break;
    }
    if (wxKey >= WXK_F1 && wxKey <= WXK_F24)
        return VK_F1 + (wxKey - WXK_F1);
    // Virtual keys of letters are their capitals: 'q' is 113, and 113 - 97 + 65 gives 81, which is
    // 'Q'.
    if (wxKey >= 'a' && wxKey <= 'z')
        return static_cast<UINT>(wxKey - 'a' + 'A');
    if (wxKey >= 0 && wxKey < 128)
        return static_cast<UINT>(wxKey);
    return 0;
}

// Keyboard handling of the system's dialog manager and the application's message filter:
// every key press is offered to PreTranslateMessage of the window chain first.
class KeyFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        // Key releases and characters go straight to their windows; only presses can be shortcuts
        // or dialog navigation.
        if (event.GetEventType() != wxEVT_KEY_DOWN)
            return Event_Skip;
        auto& ke = static_cast<wxKeyEvent&>(event);
        // The focused window is asked for first because the event may name another object as its
        // source; that object serves only when nothing has the focus.
        wxWindow* focus = wxWindow::FindFocus();
        if (!focus)
            focus = dynamic_cast<wxWindow*>(ke.GetEventObject());
        if (!focus)
            return Event_Skip;
        // A message in the form the application's filter expects: the key in wParam, and a repeat
        // count of 1 in lParam. It is never queued, only shown to PreTranslateMessage.
        MSG msg{HwndOf(focus),
                WM_KEYDOWN,
                VirtualKeyOf(ke.GetKeyCode()),
                1,
                static_cast<DWORD>(GetTickCount()),
                {0, 0}};
        if (CWinThread* app = AfxGetThread())
            if (app->PreTranslateMessage(&msg))
                return Event_Processed;
        // F1 is turned into a help event on the focused window, which wx hands up through the
        // parents until one handles it. The press itself is consumed, so no WM_KEYDOWN for F1
        // follows.
        if (msg.wParam == VK_F1) {
            wxHelpEvent help(wxEVT_HELP, focus->GetId(), wxGetMousePosition(),
                             wxHelpEvent::Origin_Keyboard);
            help.SetEventObject(focus);
            focus->GetEventHandler()->ProcessEvent(help);
            return Event_Processed;
        }
        return Event_Skip;
    }
};

static void OnKeyMessage(wxWindow* w, wxKeyEvent& e, UINT message) {
    // WM_CHAR carries a character and the other key messages a virtual key. The key code stands in
    // where the event has no Unicode character.
    const UINT vk =
        message == WM_CHAR
            ? static_cast<UINT>(e.GetUnicodeKey() != WXK_NONE ? e.GetUnicodeKey() : e.GetKeyCode())
            : VirtualKeyOf(e.GetKeyCode());
    DispatchFromWx(w, message, vk, 1, &e);
}

static void OnMouseMessage(wxWindow* w, wxMouseEvent& e, UINT message) {
    const wxPoint pt = e.GetPosition();
    // The position is relative to the window's client area, as Win32 mouse messages have it, and
    // is packed into two 16-bit halves.
    DispatchFromWx(w, message, MouseFlags(e), MAKELPARAM(pt.x, pt.y), &e);
}

static void OnScrollWin(wxWindow* w, wxScrollWinEvent& e) {
    const wxEventType t = e.GetEventType();
    // The code for a scroll event that none of the comparisons below knows.
    UINT code = SB_ENDSCROLL;
    if (t == wxEVT_SCROLLWIN_TOP)
        code = SB_TOP;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        code = SB_BOTTOM;
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        code = SB_LINEUP;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        code = SB_LINEDOWN;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        code = SB_PAGEUP;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        code = SB_PAGEDOWN;
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK)
        code = SB_THUMBTRACK;
    else if (t == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = SB_THUMBPOSITION;
    const UINT message = e.GetOrientation() == wxHORIZONTAL ? WM_HSCROLL : WM_VSCROLL;
    // A lParam of 0 says that the window's own scroll bar moved; OnScrollCtl sends the control's
    // handle there instead. The position shares wParam with the code, so only its low 16 bits
    // survive.
    DispatchFromWx(w, message, MAKEWPARAM(code, e.GetPosition()), 0, &e);
}

// A scroll bar control reports to its parent, not to itself, so the message goes by SendMessage
// and not through DispatchFromWx. The event is not skipped after that, which keeps it from
// travelling up and being sent again by a parent's binding.
static void OnScrollCtl(wxScrollEvent& e) {
    auto* bar = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (!bar || !bar->GetParent()) {
        e.Skip();
        return;
    }
    const wxEventType t = e.GetEventType();
    // wxEVT_SCROLL_CHANGED has no branch below and so arrives as SB_ENDSCROLL, the sign that a
    // movement is over.
    UINT code = SB_ENDSCROLL;
    if (t == wxEVT_SCROLL_TOP)
        code = SB_TOP;
    else if (t == wxEVT_SCROLL_BOTTOM)
        code = SB_BOTTOM;
    else if (t == wxEVT_SCROLL_LINEUP)
        code = SB_LINEUP;
    else if (t == wxEVT_SCROLL_LINEDOWN)
        code = SB_LINEDOWN;
    else if (t == wxEVT_SCROLL_PAGEUP)
        code = SB_PAGEUP;
    else if (t == wxEVT_SCROLL_PAGEDOWN)
        code = SB_PAGEDOWN;
    else if (t == wxEVT_SCROLL_THUMBTRACK)
        code = SB_THUMBTRACK;
    else if (t == wxEVT_SCROLL_THUMBRELEASE)
        code = SB_THUMBPOSITION;
    const UINT message = e.GetOrientation() == wxHORIZONTAL ? WM_HSCROLL : WM_VSCROLL;
    ::SendMessage(HwndOf(bar->GetParent()), message, MAKEWPARAM(code, e.GetPosition()),
                  reinterpret_cast<LPARAM>(HwndOf(bar)));
}

// Sends WM_COMMAND with the control's id in the low word, the notification code in the high word
// and the handle in lParam. The send is synchronous: the parent's handler has run when this
// returns, and it may have changed or destroyed the control.
void NotifyParent(wxWindow* ctl, UINT code) {
    wxWindow* parent = ctl->GetParent();
    if (!parent)
        return;
    const int id = FromWxId(ctl->GetId());
    CWnd* pCtl = CWnd::FromHandle(HwndOf(ctl));
    ::SendMessage(HwndOf(parent), WM_COMMAND,
                  MAKEWPARAM(static_cast<WORD>(pCtl ? pCtl->GetDlgCtrlID() : id), code),
                  reinterpret_cast<LPARAM>(HwndOf(ctl)));
}

// Fills in the common header and sends WM_NOTIFY. The caller owns the structure behind pHdr and
// keeps it for the length of the call; since the send is synchronous, a local will do. The
// parent's answer is returned, which the tree events use as a veto.
LRESULT SendNotify(wxWindow* ctl, UINT code, NMHDR* pHdr) {
    wxWindow* parent = ctl->GetParent();
    if (!parent)
        return 0;
    CWnd* pCtl = CWnd::FromHandle(HwndOf(ctl));
    pHdr->hwndFrom = HwndOf(ctl);
    pHdr->idFrom = static_cast<UINT_PTR>(pCtl->GetDlgCtrlID());
    pHdr->code = code;
    return ::SendMessage(HwndOf(parent), WM_NOTIFY, pHdr->idFrom, reinterpret_cast<LPARAM>(pHdr));
}

// Turns a toolkit command event into WM_COMMAND from the control that raised it. That control
// comes from the event and not from the window the handler is bound to, because command events
// travel up to parents. Not skipping ends the journey, so one click gives one message.
static void OnControlCommand(wxCommandEvent& e, UINT code) {
    auto* src = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (!src) {
        e.Skip();
        return;
    }
    // A list box without LBS_NOTIFY stays silent towards its parent, and the event is dropped
    // here.
    if (auto* lb = dynamic_cast<KListBox*>(src))
        if ((lb->m_style & LBS_NOTIFY) == 0)
            return;
    NotifyParent(src, code);
    // The system follows a choice in a combo box with two notifications. The class has to be
    // tested as well, because LBN_SELCHANGE has the same value as CBN_SELCHANGE and a list box
    // must not send the second one.
    if (code == CBN_SELCHANGE && dynamic_cast<KComboBox*>(src))
        NotifyParent(src, CBN_SELENDOK);
}

// Bound on every window, not only on controls: an event that a child without these handlers raises
// is caught when it reaches an ancestor that has them.
static void BindControlEvents(wxWindow* w) {
    w->Bind(wxEVT_BUTTON, [](wxCommandEvent& e) { OnControlCommand(e, BN_CLICKED); });
    w->Bind(wxEVT_CHECKBOX, [](wxCommandEvent& e) { OnControlCommand(e, BN_CLICKED); });
    w->Bind(wxEVT_RADIOBUTTON, [](wxCommandEvent& e) { OnControlCommand(e, BN_CLICKED); });
    w->Bind(wxEVT_TEXT, [](wxCommandEvent& e) {
        auto* src = dynamic_cast<wxWindow*>(e.GetEventObject());
        // The toolkit has one text event for both controls, while Win32 has a code for each, so
        // the source's class decides.
        if (src && dynamic_cast<KComboBox*>(src))
            OnControlCommand(e, CBN_EDITCHANGE);
        else
            OnControlCommand(e, EN_CHANGE);
    });
    w->Bind(wxEVT_TEXT_MAXLEN, [](wxCommandEvent& e) { OnControlCommand(e, EN_MAXTEXT); });
    w->Bind(wxEVT_LISTBOX, [](wxCommandEvent& e) { OnControlCommand(e, LBN_SELCHANGE); });
    w->Bind(wxEVT_LISTBOX_DCLICK, [](wxCommandEvent& e) { OnControlCommand(e, LBN_DBLCLK); });
    w->Bind(wxEVT_COMBOBOX, [](wxCommandEvent& e) { OnControlCommand(e, CBN_SELCHANGE); });
    w->Bind(wxEVT_COMBOBOX_DROPDOWN, [](wxCommandEvent& e) { OnControlCommand(e, CBN_DROPDOWN); });
    w->Bind(wxEVT_COMBOBOX_CLOSEUP, [](wxCommandEvent& e) { OnControlCommand(e, CBN_CLOSEUP); });
    for (const auto& t : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                          wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                          wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        w->Bind(t, [](wxScrollEvent& e) { OnScrollCtl(e); });

    // List views.
    auto listNotify = [](wxListEvent& e, UINT code, UINT newState, UINT oldState) {
        auto* src = dynamic_cast<wxWindow*>(e.GetEventObject());
        if (!src) {
            e.Skip();
            return;
        }
        NMLISTVIEW nm{};
        nm.iItem = static_cast<int>(e.GetIndex());
        // The toolkit gives -1 where no column applies, which becomes column 0.
        nm.iSubItem = e.GetColumn() < 0 ? 0 : e.GetColumn();
        nm.uNewState = newState;
        nm.uOldState = oldState;
        // Only the selection events pass states; for clicks, drags and deletions both are 0 and
        // nothing is marked as changed.
        nm.uChanged = (newState || oldState) ? LVIF_STATE : 0;
        nm.ptAction = {e.GetPoint().x, e.GetPoint().y};
        // The item's data is read only for an index that exists. A click on a column header comes
        // without an item, and lParam stays 0.
        if (auto* lc = dynamic_cast<wxListCtrl*>(src);
            lc && nm.iItem >= 0 && nm.iItem < lc->GetItemCount())
            nm.lParam = static_cast<LPARAM>(lc->GetItemData(nm.iItem));
        SendNotify(src, code, &nm.hdr);
    };
    w->Bind(wxEVT_LIST_ITEM_SELECTED, [listNotify](wxListEvent& e) {
        listNotify(e, LVN_ITEMCHANGED, LVIS_SELECTED | LVIS_FOCUSED, 0);
    });
    w->Bind(wxEVT_LIST_ITEM_DESELECTED,
            [listNotify](wxListEvent& e) { listNotify(e, LVN_ITEMCHANGED, 0, LVIS_SELECTED); });
    w->Bind(wxEVT_LIST_ITEM_ACTIVATED,
            [listNotify](wxListEvent& e) { listNotify(e, NM_DBLCLK, 0, 0); });
    w->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK,
            [listNotify](wxListEvent& e) { listNotify(e, NM_RCLICK, 0, 0); });
    w->Bind(wxEVT_LIST_COL_CLICK,
            [listNotify](wxListEvent& e) { listNotify(e, LVN_COLUMNCLICK, 0, 0); });
    w->Bind(wxEVT_LIST_BEGIN_DRAG,
            [listNotify](wxListEvent& e) { listNotify(e, LVN_BEGINDRAG, 0, 0); });
    w->Bind(wxEVT_LIST_DELETE_ITEM,
            [listNotify](wxListEvent& e) { listNotify(e, LVN_DELETEITEM, 0, 0); });

    // Tree views.
    auto treeNotify = [](wxTreeEvent& e, UINT code, UINT action) -> LRESULT {
        auto* src = dynamic_cast<wxTreeCtrl*>(e.GetEventObject());
        if (!src) {
            e.Skip();
            return 0;
        }
        NMTREEVIEW nm{};
        nm.action = action;
        // Describes one item for the notification. With an invalid id, such as the old item when
        // nothing was selected before, the structure stays all zero, so its mask says that no
        // field counts.
        auto fill = [src](TVITEM& it, const wxTreeItemId& id) {
            if (!id.IsOk())
                return;
            it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
            it.hItem = reinterpret_cast<HTREEITEM>(id.GetID());
            // The program's value lies inside the KTreeData object attached to the item; an item
            // without one reports 0.
            if (auto* data = dynamic_cast<KTreeData*>(src->GetItemData(id)))
                it.lParam = data->m_data;
            it.state = (src->IsExpanded(id) ? TVIS_EXPANDED : 0) |
                       (src->IsSelected(id) ? TVIS_SELECTED : 0);
        };
        fill(nm.itemNew, e.GetItem());
        fill(nm.itemOld, e.GetOldItem());
        nm.ptDrag = {e.GetPoint().x, e.GetPoint().y};
        return SendNotify(src, code, &nm.hdr);
    };
    w->Bind(wxEVT_TREE_SEL_CHANGED,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, TVN_SELCHANGED, 0); });
    w->Bind(wxEVT_TREE_SEL_CHANGING, [treeNotify](wxTreeEvent& e) {
        // A nonzero answer from the parent means no, as for Win32's TVN_SELCHANGING, and the veto
        // keeps the old selection. Expanding and collapsing below work the same way.
        if (treeNotify(e, TVN_SELCHANGING, 0))
            e.Veto();
    });
    w->Bind(wxEVT_TREE_ITEM_EXPANDING, [treeNotify](wxTreeEvent& e) {
        if (treeNotify(e, TVN_ITEMEXPANDING, TVE_EXPAND))
            e.Veto();
    });
    w->Bind(wxEVT_TREE_ITEM_COLLAPSING, [treeNotify](wxTreeEvent& e) {
        if (treeNotify(e, TVN_ITEMEXPANDING, TVE_COLLAPSE))
            e.Veto();
    });
    w->Bind(wxEVT_TREE_ITEM_EXPANDED,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, TVN_ITEMEXPANDED, TVE_EXPAND); });
    w->Bind(wxEVT_TREE_ITEM_COLLAPSED,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, TVN_ITEMEXPANDED, TVE_COLLAPSE); });
    w->Bind(wxEVT_TREE_ITEM_ACTIVATED,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, NM_DBLCLK, 0); });
    w->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, NM_RCLICK, 0); });
    w->Bind(wxEVT_TREE_BEGIN_DRAG,
            [treeNotify](wxTreeEvent& e) { treeNotify(e, TVN_BEGINDRAG, 0); });
}

// Sets the size with the frame included. A top-level window without a resizable border is sized
// through its client area instead, by taking off the frame it has now: 400 x 300 with a frame of 8
// x 30 asks for a client area of 392 x 270. The result is held at 0 or more.
void SetOuterSize(wxWindow* w, const wxSize& size) {
    if (!w->IsTopLevel() || w->HasFlag(wxRESIZE_BORDER)) {
        w->SetSize(size);
        return;
    }
    const wxSize frame = w->GetSize() - w->GetClientSize();
    w->SetClientSize(wxSize(std::max(0, size.x - frame.x), std::max(0, size.y - frame.y)));
}

// Records that the program, and not the toolkit, chose the place of a top-level window. For a
// hidden window that is a flag for ShowTopLevel; for one shown and already placed nothing is kept.
void NoteAskedPosition(wxWindow* w) {
    if (!w->IsTopLevel())
        return;
    if (!w->IsShown()) {
        StyleDataOf(w, true)->positionAsked = true;
    } else if (StyleData* d = StyleDataOf(w, false); d != nullptr && d->placing) {
        // The program moved it again before the window manager had placed it: that is the asked
        // place now.
        d->askedRect = w->GetRect();
        // The new position gets a correction of its own if the window manager puts the window
        // elsewhere.
        d->moveAnswered = false;
    }
}

// Shows a window and, if the program had positioned it while hidden, watches the first moves and
// sizes to bring it to that place. Windows that are no top-level ones, already shown or never
// positioned are simply shown.
void ShowTopLevel(wxWindow* w) {
    StyleData* d = StyleDataOf(w, false);
    if (w->IsShown() || !w->IsTopLevel() || d == nullptr || !d->positionAsked) {
        w->Show();
        return;
    }
    // Used up by this showing. Hiding and showing again starts a new round only if the program
    // moves the window in between.
    d->positionAsked = false;
    d->placing = true;
    d->moveAnswered = false;
    d->placingEvents = 0;
    d->askedRect = w->GetRect();
    // The window manager tells where it put the window, and the toolkit may pass through sizes
    // of its own while it lays the window out, in the first moves and sizes after mapping. Until
    // the window manager has had its say, its rectangle reads as the asked one (a program that
    // remembers its placement must not keep a transient one); a placement away from the asked
    // position is answered once. A window manager that keeps refusing wins after a few rounds.
    constexpr int kPlacingEvents = 24;
    auto onChange = [w](wxEvent& e) {
        // Skipped first, so that the handlers in BindWindow still turn the event into WM_MOVE or
        // WM_SIZE.
        e.Skip();
        StyleData* d = StyleDataOf(w, false);
        if (d == nullptr || !d->placing)
            return;
        const wxRect now = w->GetRect();
        // The asked rectangle before the window manager has said anything proves nothing: the
        // toolkit reports it too. Once the placement has been answered, it is the end.
        if ((now == d->askedRect && d->moveAnswered) || ++d->placingEvents > kPlacingEvents) {
            d->placing = false;
            return;
        }
        // Only the position is corrected, not the size, and only once in a placing.
        if (now.GetPosition() != d->askedRect.GetPosition() && !d->moveAnswered) {
            d->moveAnswered = true;
            const wxPoint asked = d->askedRect.GetPosition();
            // The move waits until the current event is done, because moving a window inside its
            // own move handler would call the handler again. The call is queued on the window
            // itself and goes with it if the window is destroyed first.
            w->CallAfter([w, asked] { w->Move(asked); });
        }
    };
    // The handlers stay for the window's life and do nothing while placing is off, so they are
    // bound once even if the window is shown many times.
    if (!d->placementBound) {
        d->placementBound = true;
        w->Bind(wxEVT_MOVE, onChange);
        w->Bind(wxEVT_SIZE, onChange);
    }
    // All the state above has to be set before this, since showing may already deliver the first
    // move and size events.
    w->Show();
}

// Tells callers to read the asked rectangle in place of the real one. A false result leaves rect
// untouched.
bool PlacingRect(const wxWindow* w, wxRect* rect) {
    const StyleData* d = StyleDataOf(w, false);
    if (d == nullptr || !d->placing)
        return false;
    *rect = d->askedRect;
    return true;
}

// Connects a window's events to the message dispatch, once for each window. The handlers look the
// wrapper up at every event and keep no pointer to it, so a wrapper may be attached, detached or
// replaced later without binding again.
void BindWindow(wxWindow* w) {
    static bool filterAdded = false;
    if (!filterAdded) {
        filterAdded = true;
        // Lives as long as the process: wx keeps filters until it ends.
        wxEvtHandler::AddFilter(new KeyFilter);
    }
    StyleData* sd = StyleDataOf(w, true);
    if (sd->bound)
        return;
    sd->bound = true;
    w->Bind(wxEVT_PAINT, [w](wxPaintEvent& e) {
        CWnd* p = Permanent(w);
        // Panels and the like have no native drawing and need PaintDefault. The list and combo
        // classes are KWindowBase too in part, but the toolkit paints them, so they are left to
        // its handler.
        auto* kb = dynamic_cast<KWindowBase*>(w);
        const bool drawsItself =
            kb && !dynamic_cast<wxVListBox*>(w) && !dynamic_cast<wxComboCtrl*>(w);
        if (!p) {
            if (drawsItself) {
                wxPaintDC dc(w);
                kb->PaintDefault(dc);
            } else {
                e.Skip();
            }
            return;
        }
        // Done by hand and not through DispatchFromWx, because a skipped paint has to lead to
        // PaintDefault for some windows and to the toolkit for others.
        Dispatch d{HwndOf(w), WM_PAINT};
        DispatchStack().push_back(&d);
        p->WindowProc(WM_PAINT, 0, 0);
        DispatchStack().pop_back();
        // Skip set means that the program did not paint, so the default drawing runs. Otherwise
        // the wrapper has painted and the event ends here.
        if (d.skip) {
            if (drawsItself) {
                wxPaintDC dc(w);
                kb->PaintDefault(dc);
            } else {
                e.Skip();
            }
        }
    });
    w->Bind(wxEVT_SIZE, [w](wxSizeEvent& e) {
        // WM_SIZE carries the client area, while the event carries the outer size. No event is
        // passed to the dispatch; it is skipped in any case so that the toolkit's own layout runs
        // whatever the program answers.
        const wxSize s = w->GetClientSize();
        DispatchFromWx(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(s.x, s.y), nullptr);
        e.Skip();
    });
    w->Bind(wxEVT_MOVE, [w](wxMoveEvent& e) {
        const wxPoint p = w->GetPosition();
        DispatchFromWx(w, WM_MOVE, 0, MAKELPARAM(p.x, p.y), nullptr);
        e.Skip();
    });
    w->Bind(wxEVT_LEFT_DOWN, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_LBUTTONDOWN); });
    w->Bind(wxEVT_LEFT_UP, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_LBUTTONUP); });
    w->Bind(wxEVT_LEFT_DCLICK, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_LBUTTONDBLCLK); });
    w->Bind(wxEVT_RIGHT_DOWN, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_RBUTTONDOWN); });
    w->Bind(wxEVT_RIGHT_UP, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_RBUTTONUP); });
    w->Bind(wxEVT_RIGHT_DCLICK, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_RBUTTONDBLCLK); });
    w->Bind(wxEVT_MOTION, [w](wxMouseEvent& e) { OnMouseMessage(w, e, WM_MOUSEMOVE); });
    w->Bind(wxEVT_KEY_DOWN, [w](wxKeyEvent& e) { OnKeyMessage(w, e, WM_KEYDOWN); });
    w->Bind(wxEVT_KEY_UP, [w](wxKeyEvent& e) { OnKeyMessage(w, e, WM_KEYUP); });
    w->Bind(wxEVT_CHAR, [w](wxKeyEvent& e) { OnKeyMessage(w, e, WM_CHAR); });
    w->Bind(wxEVT_SET_FOCUS, [w](wxFocusEvent& e) {
        // The event's window is the one that loses the focus, as in wParam of WM_SETFOCUS; it may
        // be null when the focus comes from another program. For WM_KILLFOCUS it is the one that
        // receives it.
        DispatchFromWx(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(HwndOf(e.GetWindow())), 0, nullptr);
        e.Skip();
    });
    w->Bind(wxEVT_KILL_FOCUS, [w](wxFocusEvent& e) {
        DispatchFromWx(w, WM_KILLFOCUS, reinterpret_cast<WPARAM>(HwndOf(e.GetWindow())), 0,
                       nullptr);
        e.Skip();
    });
    w->Bind(wxEVT_DROP_FILES, [w](wxDropFilesEvent& e) {
        if (!Permanent(w)) {
            e.Skip();
            return;
        }
        std::vector<std::string> names;
        for (int i = 0; i < e.GetNumberOfFiles(); ++i)
            names.emplace_back(e.GetFiles()[i].utf8_str());
        const POINT pt{e.GetPosition().x, e.GetPosition().y};
        DispatchDrop(HwndOf(w), MakeDropHandle(names, pt));
    });
    w->Bind(wxEVT_CLOSE_WINDOW, [w](wxCloseEvent& e) {
        // A close that cannot be refused goes straight on to the toolkit, which destroys the
        // window without asking the program.
        if (!Permanent(w) || !e.CanVeto()) {
            e.Skip();
            return;
        }
        // The toolkit must not close the window by itself: the veto stops it, and the program's
        // answer to WM_CLOSE decides whether the window is destroyed.
        e.Veto();
        ::SendMessage(HwndOf(w), WM_CLOSE, 0, 0);
    });
    w->Bind(wxEVT_DESTROY, [w](wxWindowDestroyEvent& e) {
        // Destroy events of children travel up to their parents, so the source is compared;
        // without that, the end of a button would tear down the dialog's wrapper.
        if (e.GetEventObject() == w)
            WindowGone(w);
        e.Skip();
    });
    w->Bind(wxEVT_HELP, [w](wxHelpEvent& e) {
        // The window the help was asked for, which can be a child of w, since help events travel
        // upwards. Its id and handle go into the structure, while the message goes to w.
        auto* origin = dynamic_cast<wxWindow*>(e.GetEventObject());
        if (!origin)
            origin = w;
        HELPINFO hi{};
        hi.cbSize = sizeof(hi);
        hi.iContextType = HELPINFO_WINDOW;
        CWnd* pOrigin = CWnd::FromHandle(HwndOf(origin));
        hi.iCtrlId = pOrigin ? pOrigin->GetDlgCtrlID() : 0;
        hi.hItemHandle = HwndOf(origin);
        hi.MousePos = {e.GetPosition().x, e.GetPosition().y};
        DispatchFromWx(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi), &e);
    });
    w->Bind(wxEVT_CONTEXT_MENU, [w](wxContextMenuEvent& e) {
        auto* origin = dynamic_cast<wxWindow*>(e.GetEventObject());
        if (!origin)
            origin = w;
        wxPoint pt = e.GetPosition();
        if (pt == wxDefaultPosition)
            pt = wxPoint(-1, -1);
        DispatchFromWx(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(HwndOf(origin)),
                       MAKELPARAM(pt.x, pt.y), &e);
    });
    for (const auto& t :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        w->Bind(t, [w](wxScrollWinEvent& e) { OnScrollWin(w, e); });
    w->Bind(wxEVT_MENU, [w](wxCommandEvent& e) {
        CWnd* target = Permanent(w);
        // A document window's commands go to the main frame, which routes them to the active
        // document window first and then to its own map (Window > ...). They pass the document
        // area on their way up, which is no command target even where it has a window object.
        if (!target || dynamic_cast<wxAuiMDIChildFrame*>(w) ||
            dynamic_cast<wxAuiMDIClientWindow*>(w)) {
            e.Skip();
            return;
        }
        // A tool bar's buttons command the frame it sits in, as its menu does.
        if (dynamic_cast<CControlBar*>(target))
            if (CWnd* frame = target->GetParent(); frame && frame->m_hWnd)
                target = frame;
        ::SendMessage(target->m_hWnd, WM_COMMAND,
                      MAKEWPARAM(static_cast<WORD>(MenuIdFromWx(e.GetId())), 0), 0);
    });
    BindControlEvents(w);
}

// ---- posted messages -------------------------------------------------------------------------

void PostToQueue(const MSG& msg) {
    // The message loops (CWinThread::Run, modal dialogs, AfxPumpPending) take it from the queue;
    // the toolkit's loop is only woken so that a waiting loop looks again.
    PostQueue().push_back(msg);
    if (wxTheApp)
        wxWakeUpIdle();
}

// Hands out the oldest message. With remove false it stays at the front and the next call returns
// it again. The quit request is not reported here but by QuitPosted.
bool TakePosted(MSG& msg, bool remove) {
    if (PostQueue().empty())
        return false;
    msg = PostQueue().front();
    if (remove)
        PostQueue().pop_front();
    return true;
}

// The code is filled in whether or not a quit is posted, so it counts only when the result is
// true.
bool QuitPosted(int* pCode) {
    if (pCode)
        *pCode = g_quitCode;
    return g_quit;
}

void SetQuit(int code) {
    g_quit = true;
    g_quitCode = code;
}

// Takes back the request and leaves the code, so a nested loop can end on a quit without ending
// the loop around it.
void ClearQuit() {
    g_quit = false;
}

// One round of the toolkit's events: first the calls queued by CallAfter and the like, then the
// native events that are waiting, then, if asked to block, a short wait. It returns after at most
// one wait, so the caller loops and looks at the posted queue between rounds.
void RunWxEvents(bool bBlock) {
    if (!EnsureApp()) {
        // No display: only posted messages can come; a blocking wait must not spin.
        if (bBlock && PostQueue().empty() && !g_quit)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    // Inside a running toolkit loop, such as that of a native dialog, that loop is used. Otherwise
    // one of our own is made active, kept for the process and used again.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    static wxGUIEventLoop* ownLoop = nullptr;
    if (!loop) {
        if (!ownLoop)
            ownLoop = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(ownLoop);
        loop = ownLoop;
    }
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    // Handlers can make new events as fast as they are taken, so one round stops after 1000 and
    // gives the caller's queue a turn.
    int guard = 0;
    while (loop->Pending() && guard++ < 1000)
        loop->Dispatch();
    // No wait if a handler above has posted a message or a quit: the caller has work already. The
    // timeout of 50 ms bounds the delay for anything that does not wake the loop.
    if (bBlock && PostQueue().empty() && !g_quit) {
        // Wait for something to happen, without spinning: timers and input wake the loop.
        loop->DispatchTimeout(50);
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
    }
}

// ---- ids and styles --------------------------------------------------------------------------

int MenuIdToWx(UINT id) {
    if (id < 0x7FFF)
        return static_cast<int>(id);
    static std::map<UINT, int> ids;
    auto it = ids.find(id);
    if (it != ids.end())
        return it->second;
    // Ids from NewControlId are negative, and MenuIdFromWx relies on that to tell them from ids
    // passed through unchanged.
    const int wxId = wxWindow::NewControlId();
    ids[id] = wxId;
    ReverseMenuIds()[wxId] = id;
    return wxId;
}

UINT MenuIdFromWx(int wxId) {
    if (wxId >= 0)
        return static_cast<UINT>(wxId);
    // A negative id that MenuIdToWx did not hand out, such as one the toolkit chose for itself,
    // gives 0.
    auto it = ReverseMenuIds().find(wxId);
    return it == ReverseMenuIds().end() ? 0 : it->second;
}

// A control that gets wxID_ANY here needs SetWin32Id as well, or its real id is lost;
// CreateControl does both.
int ToWxId(int nID) {
    // wx takes window ids below 0x7FFF; the others keep their Win32 id in the window's record.
    if (nID <= 0 || nID >= 0x7FFF)
        return wxID_ANY;
    return nID;
}

// Ids that the toolkit made up are negative and mean nothing to the program, so all of them read
// as -1.
int FromWxId(int wxId) {
    return wxId < 0 ? -1 : wxId;
}

// Records the styles only. Nothing about the window changes, so the caller has to apply them
// itself, as CreateControl does.
void SetInitialStyle(wxWindow* w, DWORD style, DWORD exStyle) {
    StyleData* d = StyleDataOf(w, true);
    d->style = style;
    d->exStyle = exStyle;
}

DWORD StyleOf(const wxWindow* w) {
    StyleData* d = StyleDataOf(w, false);
    return d ? d->style : 0;
}

void SetWin32Id(wxWindow* w, int id) {
    StyleData* d = StyleDataOf(w, true);
    d->id = id;
    d->hasId = true;
}

int Win32IdOf(const wxWindow* w) {
    StyleData* d = StyleDataOf(w, false);
    if (d && d->hasId)
        return d->id;
    return FromWxId(w->GetId());
}

// ---- text ------------------------------------------------------------------------------------

static CString StripNothing(const wxString& s) {
    return FromWx(s);
}

// The order of the tests matters: controls that hold a value come first, then titles, then the
// text kept in KWindowBase. A top-level window can also be a KWindowBase, and its title is the one
// that counts.
CString GetText(const wxWindow* w) {
    if (auto* t = dynamic_cast<const wxTextCtrl*>(w))
        return StripNothing(t->GetValue());
    if (auto* c = dynamic_cast<const wxComboCtrl*>(w))
        return StripNothing(c->GetValue());
    if (auto* tl = dynamic_cast<const wxTopLevelWindow*>(w))
        return StripNothing(tl->GetTitle());
    if (auto* k = dynamic_cast<const KWindowBase*>(w))
        return StripNothing(k->m_text);
    return StripNothing(w->GetLabel());
}

void SetText(wxWindow* w, const CString& text) {
    const wxString s = ToWx(text);
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
        t->SetValue(s); // sends EN_CHANGE as the system does
        return;
    }
    if (auto* c = dynamic_cast<wxComboCtrl*>(w)) {
        c->SetValue(s);
        return;
    }
    if (auto* tl = dynamic_cast<wxTopLevelWindow*>(w)) {
        tl->SetTitle(s);
        // Keeps the stored text equal to the title for frames and dialogs that have both.
        if (auto* k = dynamic_cast<KWindowBase*>(w))
            k->m_text = s;
        return;
    }
    if (auto* k = dynamic_cast<KWindowBase*>(w)) {
        k->m_text = s;
        // The stored text is drawn by the window's own paint code, so it shows only after a
        // repaint.
        w->Refresh();
        return;
    }
    w->SetLabel(s);
}

// ---- dialog units ----------------------------------------------------------------------------

wxSize DialogBaseUnits() {
    static wxSize base;
    if (base.x == 0) {
        EnsureApp();
        wxMemoryDC dc;
        wxBitmap bmp(8, 8);
        dc.SelectObject(bmp);
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h);
        // The text holds 52 letters. Dividing by 26 and then, rounded up, by 2 gives the average
        // as Win32 reckons it: a width of 364 gives 14, and (14 + 1) / 2 is 7. The lower bounds of
        // 4 and 8 keep a dialog unit from falling below a pixel.
        base = wxSize(std::max(4, (w / 26 + 1) / 2), std::max(8, h));
        dc.SelectObject(wxNullBitmap);
    }
    return base;
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 7 x 16, x = 10 becomes 17 (17.5 cut off) and a height of 14 becomes 28.
wxRect DluToPixels(short x, short y, short cx, short cy) {
    const wxSize b = DialogBaseUnits();
    return wxRect(x * b.x / 4, y * b.y / 8, cx * b.x / 4, cy * b.y / 8);
}

const AfxDialogTemplate* FindTemplate(LPCSTR lpszName) {
    return AfxFindDialogTemplate(nullptr, lpszName);
}

namespace {

// The text a label shows: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
wxString ShownLabel(const std::string& text, bool bPrefix) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Stepping over the "&" takes the next character as it is, so "&File" gives "File" and "A
        // && B" gives "A & B". An "&" at the very end marks nothing and is kept.
        if (bPrefix && text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return ToWx(shown.c_str());
}

// The width a one-line label of a template needs in pixels, 0 for a control that is no such label:
// static texts of one line, check boxes and radio buttons (with their mark), push buttons (with
// their border and padding).
int LabelWidthNeeded(const AfxDialogItem& item, wxDC& dc) {
    if (item.text.empty() || item.cy >= 16) // two lines of text or more wrap in their rectangle
        return 0;
    const CString cls(item.className);
    int extra = 0;
    if (cls.CompareNoCase(WC_STATIC) == 0) {
        switch (item.style & 0x1F) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP:
            break;
        default:
            return 0; // pictures, frames, owner drawn
        }
    } else if (cls.CompareNoCase(WC_BUTTON) == 0) {
        switch (item.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            extra = std::max(dc.GetCharHeight() + 8, CheckButtonLabelRoom()); // the mark, its gap
            break;
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // A button of marks alone, such as a browse button's "...", is drawn as narrow as its
            // template has it: its label gives way, and the form keeps its width.
            if (IsLabelOfMarks(item.text))
                return 0;
            extra = PushButtonLabelRoom();
            break;
        default:
            return 0;
        }
    } else {
        return 0;
    }
    // Buttons always read "&" as a mnemonic. A static text with SS_NOPREFIX shows it, and so it
    // has to be measured.
    const bool prefix = cls.CompareNoCase(WC_STATIC) != 0 || !(item.style & SS_NOPREFIX);
    return dc.GetTextExtent(ShownLabel(item.text, prefix)).x + extra;
}

} // namespace

// Dialog units come from the font's average character, but a label's own text may be wider than
// the rectangle its template gives it (the template was drawn for another font). Then the whole
// template is laid out wider by the factor the tightest label needs, so that every label fits and
// no control runs into its neighbour.
double TemplateWidthScale(const AfxDialogTemplate& tmpl) {
    // Measured once a template: the dialog's size and each of its controls ask for it.
    if (tmpl.widthScale > 0)
        return tmpl.widthScale;
    EnsureApp();
    wxMemoryDC dc;
    wxBitmap bmp(8, 8);
    dc.SelectObject(bmp);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxSize b = DialogBaseUnits();
    // Starting at 1 means that a template is only ever widened, never narrowed.
    double scale = 1.0;
    for (const AfxDialogItem& item : tmpl.items) {
        const int need = LabelWidthNeeded(item, dc);
        const int have = item.cx * b.x / 4;
        // A label that needs 90 pixels and has 60 asks for 1.5, and another that asks for 1.2 then
        // changes nothing. Controls without a width are left out, which also avoids a division by
        // zero.
        if (need > 0 && have > 0 && need > have)
            scale = std::max(scale, static_cast<double>(need) / have);
    }
    dc.SelectObject(wxNullBitmap);
    // Held at twice the width, so that one very long label cannot blow up the whole dialog; such a
    // label may then still be cut. The stored value is at least 1, which is how the test at the
    // top knows that the template has been measured.
    tmpl.widthScale = std::min(scale, 2.0);
    return tmpl.widthScale;
}

// Used for the dialog and for its controls alike, so that both grow by the same factor. Only x and
// width are scaled. Adding 0.5 rounds to the nearest pixel: a width of 50 at 1.25 is 62.5 and
// becomes 63.
wxRect TemplateToPixels(const AfxDialogTemplate& tmpl, short x, short y, short cx, short cy) {
    const double scale = TemplateWidthScale(tmpl);
    const wxRect r = DluToPixels(x, y, cx, cy);
    return wxRect(static_cast<int>(r.x * scale + 0.5), r.y, static_cast<int>(r.width * scale + 0.5),
                  r.height);
}

// Creates the controls in the template's order, which CreateControl needs to group radio buttons.
// A failure does not stop the loop: the rest is still made, and the result says that something is
// missing.
bool BuildTemplateControls(const AfxDialogTemplate& tmpl, wxWindow* w) {
    bool ok = true;
    for (const AfxDialogItem& item : tmpl.items) {
        wxRect r = TemplateToPixels(tmpl, item.x, item.y, item.cx, item.cy);
        // A drop-down combo box's height in a template is that of its opened list; the box itself
        // takes the toolkit's own height.
        if (CString(item.className).CompareNoCase(WC_COMBOBOX) == 0 &&
            (item.style & 0x3) != CBS_SIMPLE)
            r.height = wxDefaultCoord;
        DWORD style = item.style | WS_CHILD;
        if (!CreateControl(CString(item.className), CString(item.text), style, item.exStyle, r, w,
                           item.id))
            ok = false;
    }
    return ok;
}

// ---- the system's classes ----------------------------------------------------------------------

// A check box or radio button whose whole label the toolkit lays out wider than its rectangle
// (the template's widening reckons with the font's text extent, the toolkit with its own mark and
// spacing) takes the width its label needs, as far as its parent reaches.
static void WidenToLabel(wxWindow* w, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
    if (size.x <= 0)
        return;
    const int natural = w->GetBestSize().x;
    // With x = 10 in a parent 100 wide the room is 90. A box of 80 whose label needs 100 then
    // becomes 90, and one that needs 85 becomes 85. A box that already reaches past its parent
    // keeps its width.
    const int room = parent->GetClientSize().x - std::max(0, pos.x);
    const int width = std::min(natural, std::max(size.x, room));
    if (width > size.x)
        w->SetSize(width, size.y);
}

// The extended styles win over WS_BORDER, and dflt applies when no border is asked for, since the
// toolkit's default differs between the classes.
static long BorderOf(DWORD style, DWORD exStyle, long dflt) {
    if (exStyle & WS_EX_CLIENTEDGE)
        return wxBORDER_SUNKEN;
    if (exStyle & WS_EX_STATICEDGE)
        return wxBORDER_SIMPLE;
    if (style & WS_BORDER)
        return wxBORDER_SIMPLE;
    return dflt;
}

// Makes the toolkit control for a Win32 class name, compared without regard to case; an unknown
// class becomes a KPanel. The class's branch translates the styles the toolkit takes at creation,
// and the common end records style and id, applies visibility and enabling, and binds the events.
// No wrapper is attached here.
wxWindow* CreateControl(const CString& className, const CString& text, DWORD style, DWORD exStyle,
                        const wxRect& rect, wxWindow* parent, int nID) {
    const wxString label = ToWx(text);
    const int id = ToWxId(nID);
    const wxPoint pos = rect.GetPosition();
    const wxSize size = rect.GetSize();
    wxWindow* w = nullptr;
    const CString cls = className;
    if (cls.CompareNoCase(WC_BUTTON) == 0) {
        // The button kinds are numbers in the low bits and not separate flags, so they are masked
        // out and compared whole.
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
            type == BS_AUTO3STATE) {
            long s = (type == BS_3STATE || type == BS_AUTO3STATE)
                         ? (wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER)
                         : wxCHK_2STATE;
            if (style & BS_LEFTTEXT)
                s |= wxALIGN_RIGHT;
            w = new wxCheckBox(parent, id, label, pos, size, s);
            WidenToLabel(w, parent, pos, size);
            LetButtonLabelShrink(w);
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            long s = 0;
            const wxWindowList& sib = parent->GetChildren();
            // Looks at the control made last, so it has to be read before the new button joins the
            // list.
            const bool prevIsRadio =
                !sib.empty() && dynamic_cast<wxRadioButton*>(sib.GetLast()->GetData());
            // Radio buttons that follow one another form one group in the toolkit. A new one
            // starts at WS_GROUP or after any other kind of control: in the order radio, radio,
            // edit, radio, the first and the last each start a group.
            if ((style & WS_GROUP) || !prevIsRadio)
                s |= wxRB_GROUP;
            w = new wxRadioButton(parent, id, label, pos, size, s);
            WidenToLabel(w, parent, pos, size);
            LetButtonLabelShrink(w);
        } else if (type == BS_GROUPBOX) {
            w = new wxStaticBox(parent, id, label, pos, size);
        } else if (type == BS_OWNERDRAW) {
            w = new KOwnerButton(parent, id, pos, size);
            static_cast<KOwnerButton*>(w)->m_text = label;
        } else {
            auto* b = new wxButton(parent, id, label, pos, size, BorderOf(style, exStyle, 0));
            LetButtonLabelShrink(b);
            if (type == BS_DEFPUSHBUTTON)
                b->SetDefault();
            w = b;
        }
    } else if (cls.CompareNoCase(WC_EDIT) == 0) {
        long s = wxTE_NOHIDESEL;
        if (style & ES_MULTILINE) {
            s |= wxTE_MULTILINE;
            // A multi-line field without a horizontal scroll bar wraps at words; with one, lines
            // stay whole and scroll.
            if (!(style & WS_HSCROLL))
                s |= wxTE_WORDWRAP;
            else
                s |= wxHSCROLL | wxTE_DONTWRAP;
        }
        if (style & ES_READONLY)
            s |= wxTE_READONLY;
        if (style & ES_PASSWORD)
            s |= wxTE_PASSWORD;
        if (style & ES_RIGHT)
            s |= wxTE_RIGHT;
        else if (style & ES_CENTER)
            s |= wxTE_CENTRE;
        s |= BorderOf(style, exStyle, 0);
        auto* t = new wxTextCtrl(parent, id, wxEmptyString, pos, size, s);
        // ChangeValue raises no text event, so the parent gets no EN_CHANGE for the text a field
        // is created with.
        t->ChangeValue(label);
        // Bound before BindWindow adds its own character handler. The toolkit calls the handler
        // bound last first, so the program sees WM_CHAR before this does, and the limit is checked
        // only if that handler skips the event.
        t->Bind(wxEVT_CHAR, [t](wxKeyEvent& e) {
            const StyleData* d = StyleDataOf(t, false);
            const long limit = d ? d->textLimit : 0;
            const int key = e.GetKeyCode();
            const bool typing = key >= 32 && key != WXK_DELETE && !e.ControlDown() && !e.AltDown();
            if (limit > 0 && typing) {
                long from = 0, to = 0;
                t->GetSelection(&from, &to);
                // Typing replaces the selection, so selected characters do not count: with a limit
                // of 5, a full field with 2 selected counts as 3 and the key goes through. At the
                // limit the parent gets EN_MAXTEXT, and the key is dropped because the event is
                // not skipped.
                if (t->GetLastPosition() - (to - from) >= limit) {
                    NotifyParent(t, EN_MAXTEXT);
                    return;
                }
            }
            e.Skip();
        });
        w = t;
    } else if (cls.CompareNoCase(WC_STATIC) == 0) {
        w = new KStatic(parent, id, label, pos, size, style);
        w->SetWindowStyleFlag(w->GetWindowStyleFlag() | BorderOf(style, exStyle, wxBORDER_NONE));
    } else if (cls.CompareNoCase(WC_LISTBOX) == 0) {
        w = new KListBox(parent, id, pos, size, style);
    } else if (cls.CompareNoCase(WC_COMBOBOX) == 0) {
        w = new KComboBox(parent, id, pos, size, style);
    } else if (cls.CompareNoCase(WC_SCROLLBAR) == 0) {
        w = new wxScrollBar(parent, id, pos, size,
                            (style & SBS_VERT) ? wxSB_VERTICAL : wxSB_HORIZONTAL);
        // Position 0, a thumb of 1, a range of 101 and a page of 10. The last position is range
        // minus thumb, so the bar runs from 0 to 100.
        static_cast<wxScrollBar*>(w)->SetScrollbar(0, 1, 101, 10);
    } else if (cls.CompareNoCase(WC_LISTVIEW) == 0) {
        long s = wxLC_REPORT;
        switch (style & LVS_TYPEMASK) {
        case LVS_ICON:
            s = wxLC_ICON;
            break;
        case LVS_SMALLICON:
            s = wxLC_SMALL_ICON;
            break;
        case LVS_LIST:
            s = wxLC_LIST;
            break;
        default:
            break;
        }
        // An icon view aligned at the top fills rows across its width and scrolls down; the
        // toolkit's flowed layout fills columns and scrolls sideways (that is the view aligned
        // left). The toolkit has no rows that wrap: the top-aligned view is one column (the
        // toolkit's "aligned at the top" stacks the items downwards), which is what the rows of
        // a view one icon wide are.
        if ((s & (wxLC_ICON | wxLC_SMALL_ICON)) && !(style & LVS_ALIGNLEFT))
            s |= wxLC_ALIGN_TOP;
        if (style & LVS_SINGLESEL)
            s |= wxLC_SINGLE_SEL;
        if ((style & LVS_NOCOLUMNHEADER) && (s & wxLC_REPORT))
            s |= wxLC_NO_HEADER;
        if (style & LVS_EDITLABELS)
            s |= wxLC_EDIT_LABELS;
        s |= BorderOf(style, exStyle, wxBORDER_THEME);
        w = new wxListCtrl(parent, id, pos, size, s);
    } else if (cls.CompareNoCase(WC_TREEVIEW) == 0) {
        // A Win32 tree can have several top-level items, while the toolkit's has one root. The
        // root made below is hidden, and the items at the top hang under it.
        long s = wxTR_HIDE_ROOT | wxTR_SINGLE;
        if (style & TVS_HASBUTTONS)
            s |= wxTR_HAS_BUTTONS;
        else
            s |= wxTR_NO_BUTTONS;
        if (!(style & TVS_HASLINES))
            s |= wxTR_NO_LINES;
        if (style & TVS_LINESATROOT)
            s |= wxTR_LINES_AT_ROOT;
        if (style & TVS_EDITLABELS)
            s |= wxTR_EDIT_LABELS;
        s |= BorderOf(style, exStyle, wxBORDER_THEME);
        auto* t = new wxTreeCtrl(parent, id, pos, size, s);
        t->AddRoot("");
        w = t;
    } else if (cls.CompareNoCase(WC_PROGRESS) == 0) {
        // The range is 100 until PBM_SETRANGE changes it; the lower bound is kept in StyleData,
        // because a gauge starts at 0.
        w = new wxGauge(parent, id, 100, pos, size, wxGA_HORIZONTAL | wxGA_SMOOTH);
    } else if (cls.CompareNoCase(WC_TABCONTROL) == 0) {
        w = new wxNotebook(parent, id, pos, size);
    } else {
        long s = BorderOf(style, exStyle, wxBORDER_NONE);
        if (style & WS_VSCROLL)
            s |= wxVSCROLL;
        if (style & WS_HSCROLL)
            s |= wxHSCROLL;
        w = new KPanel(parent, id, pos, size, s);
        static_cast<KPanel*>(w)->m_text = label;
    }
    if (!w)
        return nullptr;
    // Recorded before anything attaches a wrapper, since RegisterWindow copies the styles from
    // here. The original id is kept next to the one the toolkit was given.
    SetInitialStyle(w, style, exStyle);
    SetWin32Id(w, nID);
    // The toolkit creates child windows shown, so a control without WS_VISIBLE has to be hidden
    // afterwards.
    if (!(style & WS_VISIBLE))
        w->Hide();
    if (style & WS_DISABLED)
        w->Disable();
    BindWindow(w);
    return w;
}

// The reverse of CreateControl, told from the toolkit class. Check boxes, radio buttons and group
// boxes are all of class WC_BUTTON, and only the style tells them apart.
CString ClassNameOf(const wxWindow* w) {
    if (dynamic_cast<const wxButton*>(w) || dynamic_cast<const wxCheckBox*>(w) ||
        dynamic_cast<const wxRadioButton*>(w) || dynamic_cast<const wxStaticBox*>(w) ||
        dynamic_cast<const KOwnerButton*>(w))
        return WC_BUTTON;
    if (dynamic_cast<const wxTextCtrl*>(w))
        return WC_EDIT;
    if (dynamic_cast<const KStatic*>(w))
        return WC_STATIC;
    if (dynamic_cast<const KListBox*>(w))
        return WC_LISTBOX;
    if (dynamic_cast<const KComboBox*>(w))
        return WC_COMBOBOX;
    if (dynamic_cast<const wxScrollBar*>(w))
        return WC_SCROLLBAR;
    if (dynamic_cast<const wxListCtrl*>(w))
        return WC_LISTVIEW;
    if (dynamic_cast<const wxTreeCtrl*>(w))
        return WC_TREEVIEW;
    if (dynamic_cast<const wxGauge*>(w))
        return WC_PROGRESS;
    if (dynamic_cast<const wxNotebook*>(w))
        return WC_TABCONTROL;
    return AFX_WND_CLASS;
}

// Gives a window that the program has not wrapped a wrapper of the class that fits its kind, so
// that a cast to CEdit or CListBox works on it.
CWnd* NewWrapperFor(wxWindow* w) {
    const CString cls = ClassNameOf(w);
    CWnd* p = nullptr;
    if (cls == WC_BUTTON)
        p = new CButton;
    else if (cls == WC_EDIT)
        p = new CEdit;
    else if (cls == WC_STATIC)
        p = new CStatic;
    else if (cls == WC_LISTBOX)
        p = new CListBox;
    else if (cls == WC_COMBOBOX)
        p = new CComboBox;
    else if (cls == WC_SCROLLBAR)
        p = new CScrollBar;
    else if (cls == WC_LISTVIEW)
        p = new CListCtrl;
    else if (cls == WC_TREEVIEW)
        p = new CTreeCtrl;
    else if (cls == WC_PROGRESS)
        p = new CProgressCtrl;
    else if (cls == WC_TABCONTROL)
        p = new CTabCtrl;
    else
        p = new CWnd;
    // Marks the wrapper as the layer's own. DestroyTree puts such wrappers on the retired list
    // when their window goes, so the program must not delete them.
    p->m_bTemporary = TRUE;
    RegisterWindow(p, w);
    return p;
}

// ---- control messages ------------------------------------------------------------------------

static LRESULT CopyOut(const CString& s, WPARAM cch, LPARAM buf) {
    if (!buf || cch == 0)
        return 0;
    const size_t n = std::min<size_t>(s.GetLength(), cch - 1);
    std::memcpy(reinterpret_cast<char*>(buf), s.Str().data(), n);
    reinterpret_cast<char*>(buf)[n] = 0;
    return static_cast<LRESULT>(n);
}

// Answers the messages that the system's own control classes would handle. The general text and
// font messages come first, then those of the control's class. With handled false on return the 0
// means nothing, and the caller goes on with its default.
LRESULT ControlMessage(wxWindow* w, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case WM_SETTEXT:
        SetText(w, CString(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT:
        return CopyOut(GetText(w), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return GetText(w).GetLength();
    case WM_SETFONT:
        if (wxFont* f = afxgdi::FontOf(reinterpret_cast<HGDIOBJ>(wParam))) {
            w->SetFont(*f);
            if (lParam)
                w->Refresh();
        }
        return 0;
    default:
        break;
    }
    if (auto* lb = dynamic_cast<KListBox*>(w))
        return lb->Message(message, wParam, lParam, handled);
    if (auto* cb = dynamic_cast<KComboBox*>(w))
        return cb->Message(message, wParam, lParam, handled);
    if (auto* chk = dynamic_cast<wxCheckBox*>(w)) {
        switch (message) {
        case BM_GETCHECK:
            // The toolkit numbers its three states 0, 1 and 2 like BST_UNCHECKED, BST_CHECKED and
            // BST_INDETERMINATE, so the value passes through as it is. Setting caps wParam at 2
            // for the same reason.
            return chk->Is3State() ? static_cast<int>(chk->Get3StateValue())
                                   : (chk->GetValue() ? BST_CHECKED : BST_UNCHECKED);
        case BM_SETCHECK:
            if (chk->Is3State())
                chk->Set3StateValue(static_cast<wxCheckBoxState>(std::min<WPARAM>(wParam, 2)));
            else
                chk->SetValue(wParam != 0);
            return 0;
        case BM_CLICK:
            // Setting the value from code raises no toolkit event, so the parent is told by hand,
            // as a real click would do.
            chk->SetValue(!chk->GetValue());
            NotifyParent(chk, BN_CLICKED);
            return 0;
        default:
            break;
        }
    }
    if (auto* rb = dynamic_cast<wxRadioButton*>(w)) {
        switch (message) {
        case BM_GETCHECK:
            return rb->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            rb->SetValue(wParam != 0);
            return 0;
        case BM_CLICK:
            rb->SetValue(true);
            NotifyParent(rb, BN_CLICKED);
            return 0;
        default:
            break;
        }
    }
    if (dynamic_cast<wxButton*>(w) || dynamic_cast<KOwnerButton*>(w) ||
        dynamic_cast<wxStaticBox*>(w)) {
        switch (message) {
        case BM_GETCHECK:
            return BST_UNCHECKED;
        case BM_SETCHECK:
            return 0;
        case BM_CLICK:
            NotifyParent(w, BN_CLICKED);
            return 0;
        case BM_SETSTYLE:
            if (auto* b = dynamic_cast<wxButton*>(w);
                b && (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                b->SetDefault();
            return 0;
        default:
            break;
        }
    }
    if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
        switch (message) {
        case EM_LIMITTEXT:
            // The limit holds for typing only; text set by the program is kept whole, as the
            // system does (the toolkit's own limit would cut it).
            StyleDataOf(t, true)->textLimit = static_cast<long>(wParam);
            return 0;
        case EM_SETSEL: {
            // Cast through int first, so that a -1 passed as an unsigned 32-bit value comes out as
            // -1 and not as 4294967295.
            long from = static_cast<long>(static_cast<int>(wParam));
            long to = static_cast<long>(static_cast<int>(lParam));
            // A start of -1 removes the selection in Win32; here the caret goes to the end of the
            // text.
            if (from == -1) {
                t->SetInsertionPointEnd();
                return 0;
            }
            if (to < 0)
                to = -1;
            t->SetSelection(from, to);
            return 0;
        }
        case EM_GETSEL: {
            long from = 0, to = 0;
            t->GetSelection(&from, &to);
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
            return MAKELONG(from, to);
        }
        case EM_REPLACESEL:
            t->WriteText(ToWx(reinterpret_cast<LPCSTR>(lParam)));
            return 0;
        case EM_GETMODIFY:
            return t->IsModified();
        case EM_SETMODIFY:
            if (wParam)
                t->MarkDirty();
            else
                t->DiscardEdits();
            return 0;
        case EM_SETREADONLY:
            t->SetEditable(wParam == 0);
            return TRUE;
        case EM_GETLINECOUNT:
            return t->GetNumberOfLines();
        case WM_CUT:
            t->Cut();
            return 0;
        case WM_COPY:
            t->Copy();
            return 0;
        case WM_PASTE:
            t->Paste();
            return 0;
        case WM_CLEAR:
            t->RemoveSelection();
            return 0;
        default:
            break;
        }
    }
    if (auto* g = dynamic_cast<wxGauge*>(w)) {
        StyleData* d = StyleDataOf(g, true);
        // Names for the two values in the window's record. They are references, so assigning to
        // them changes the record, and the values last between messages.
        struct {
            int& first;
            int& second;
        } e{d->lower, d->step};
        // The program's position, counted from its own lower bound. It is taken before the switch,
        // so the messages that move the bar can return the position from before.
        const int pos = g->GetValue() + e.first;
        switch (message) {
        case PBM_SETRANGE:
            e.first = LOWORD(lParam);
            // The gauge holds only the distance: bounds of 50 and 150 give lower 50 and range 100.
            // At least 1 is kept, so that equal or reversed bounds do not give an empty range.
            g->SetRange(std::max(1, HIWORD(lParam) - e.first));
            return MAKELONG(e.first, e.first + g->GetRange());
        case WM_USER + 6: // PBM_SETRANGE32
            e.first = static_cast<int>(wParam);
            g->SetRange(std::max(1, static_cast<int>(lParam) - e.first));
            return 0;
        case WM_USER + 7: // PBM_GETRANGE
            return wParam ? e.first : e.first + g->GetRange();
        case WM_USER + 8: // PBM_GETPOS
            return pos;
        case PBM_SETPOS:
            // With a lower bound of 50 and a range of 100, position 80 sets the gauge to 30 and
            // 500 is held at 100.
            g->SetValue(std::clamp(static_cast<int>(wParam) - e.first, 0, g->GetRange()));
            return pos;
        case PBM_DELTAPOS:
            g->SetValue(std::clamp(pos + static_cast<int>(wParam) - e.first, 0, g->GetRange()));
            return pos;
        case PBM_SETSTEP: {
            const int old = e.second;
            e.second = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Counted from 0 like the gauge. At 95 of 100 with a step of 10 it is 105, past the
            // range, and the bar starts again at 0. A negative step stops at 0.
            int next = pos + e.second - e.first;
            if (next > g->GetRange())
                next = 0; // the system's bar wraps around
            g->SetValue(std::max(0, next));
            return pos;
        }
        default:
            break;
        }
    }
    if (auto* sb = dynamic_cast<wxScrollBar*>(w)) {
        switch (message) {
        case 0xE0: { // SBM_SETPOS
            const int old = sb->GetThumbPosition();
            sb->SetThumbPosition(static_cast<int>(wParam));
            return old;
        }
        case 0xE1:
            return sb->GetThumbPosition(); // SBM_GETPOS
        case 0xE2:                         // SBM_SETRANGE
            // The toolkit's range is one more than the highest position while the thumb is 1: a
            // maximum of 100 is set as 101, and SBM_GETRANGE takes the 1 off again.
            sb->SetScrollbar(sb->GetThumbPosition(), 1, static_cast<int>(lParam) + 1,
                             std::max(1, sb->GetPageSize()));
            return 0;
        case 0xE3: // SBM_GETRANGE
            if (wParam)
                *reinterpret_cast<int*>(wParam) = 0;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = sb->GetRange() - 1;
            return 0;
        default:
            break;
        }
    }
    if (auto* nb = dynamic_cast<wxNotebook*>(w)) {
        switch (message) {
        case TCM_GETCURSEL:
            return nb->GetSelection();
        case TCM_SETCURSEL:
            // ChangeSelection switches the page without raising page events, as a change made by
            // the program sends no notification in Win32. It returns the page that was selected
            // before.
            return nb->ChangeSelection(static_cast<size_t>(wParam));
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(nb->GetPageCount());
        case TCM_HITTEST: {
            auto* hti = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!hti)
                return -1;
            long flags = 0;
            const int n = nb->HitTest(wxPoint(hti->pt.x, hti->pt.y), &flags);
            hti->flags = n == wxNOT_FOUND ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return n == wxNOT_FOUND ? -1 : n;
        }
        default:
            break;
        }
    }
    // Reached by windows of no class above and by messages that a class's switch leaves through
    // its default.
    handled = false;
    return 0;
}

} // namespace afxwnd
