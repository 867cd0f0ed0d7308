#include "testing/GuiDriver.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/combo.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/vlbox.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelotest::gui {

namespace {

// X errors of the driver's own connection while it is alive are ignored: a window it asks about
// may go between the question and the answer.
class IgnoreXErrors {
public:
    explicit IgnoreXErrors(Display* display)
        : m_display(display),
          m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~IgnoreXErrors() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoreXErrors(const IgnoreXErrors&) = delete;
    IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

private:
    Display* m_display;
    XErrorHandler m_previous;
};

bool HasInputFocus(const ScreenWindow& window);
std::vector<long> LongProperty(Display* display, Window window, const char* name, Atom type);

wxWindow* WxOf(const CWnd* window) {
    return window != nullptr && window->GetSafeHwnd() != nullptr ? window->GetWx() : nullptr;
}

wxPoint Middle(const wxRect& r) {
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

// The bounds of the points of `area` (in the window's own coordinates) for which `hit` holds,
// probed on a grid fine enough for tabs and tool buttons.
wxRect ProbeBounds(const wxSize& area, const std::function<bool(const wxPoint&)>& hit) {
    wxRect found;
    for (int y = 1; y < area.y; y += 2)
        for (int x = 1; x < area.x; x += 3)
            if (hit(wxPoint(x, y)))
                found = found.IsEmpty() ? wxRect(x, y, 1, 1) : found.Union(wxRect(x, y, 1, 1));
    return found;
}

// What the X server shows in a rectangle of the screen, read from the root window at this moment
// (the toolkit's screen DC keeps the picture of its first use), as an image.
wxImage GrabScreen(const wxRect& rect) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    wxImage image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                             AllPlanes, ZPixmap);
    if (shot != nullptr) {
        image.Create(rect.width, rect.height);
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                             channel(pixel, shot->blue_mask));
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

// The title of the top-level window the X server shows at a point of the screen: the deepest
// window there, and up from it the first that carries a name (the client window inside the
// window manager's frame). Empty when there is none.
// A window's title as the program set it: its UTF-8 name, else its plain one; nothing when it has
// neither.
std::optional<std::string> WindowTitle(Display* display, Window window) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        std::optional<std::string> title;
        if (format == 8)
            title = std::string(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (title)
            return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        std::string title = name;
        XFree(name);
        return title;
    }
    return std::nullopt;
}

struct Shown {
    std::string title;
    long pid = 0; // of the program that owns the window
};

// The top-level window the X server shows at a point of the screen: the deepest window there,
// and up from it the first that a program owns (the client window inside the window manager's
// frame). Empty when there is none.
Shown ShownAt(const wxPoint& screen) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    Shown shown;
    {
        const IgnoreXErrors ignore(display);
        const Window root = DefaultRootWindow(display);
        std::vector<Window> path;
        Window at = root;
        for (int depth = 0; depth < 32; ++depth) {
            int x = 0;
            int y = 0;
            Window child = None;
            if (!XTranslateCoordinates(display, root, at, screen.x, screen.y, &x, &y, &child) ||
                child == None)
                break;
            path.push_back(child);
            at = child;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const std::vector<long> pid = LongProperty(display, *it, "_NET_WM_PID", XA_CARDINAL);
            const std::optional<std::string> title = WindowTitle(display, *it);
            if (title)
                shown.title = *title;
            if (!pid.empty() || title) {
                shown.pid = pid.empty() ? 0 : pid[0];
                break;
            }
        }
    }
    XCloseDisplay(display);
    return shown;
}

// True when the server shows this program's top-level window `title` at the point.
bool ShowsOwnWindowAt(const wxPoint& screen, const std::string& title) {
    const Shown shown = ShownAt(screen);
    return shown.pid == static_cast<long>(::getpid()) && shown.title == title;
}

std::filesystem::path SaveRect(wxRect rect, const std::string& name) {
    rect.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    if (rect.IsEmpty())
        return {};
    const wxImage shot = GrabScreen(rect);
    const std::filesystem::path path = ArtifactsDir() / name;
    if (!shot.IsOk() || !shot.SaveFile(path.string(), wxBITMAP_TYPE_PNG))
        return {};
    return path;
}

} // namespace

std::chrono::milliseconds GiveUpAfter() {
    static const std::chrono::milliseconds bound = [] {
        const char* text = std::getenv("KELO_GUI_GIVE_UP");
        const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
        return std::chrono::milliseconds(seconds > 0 ? seconds * 1000 : 120000);
    }();
    return bound;
}

namespace {

using Clock = std::chrono::steady_clock;

// One round of the loop; `block` waits a short moment for the X server when nothing is pending.
void Round(bool block) {
    // The program's own loop runs its idle work only when no command is under way: a round that
    // runs inside another (a modal window's step, or the end of a write that a click began)
    // leaves it out, as the modal loops do. Idle work clears the error list, for one.
    static int depth = 0;
    ++depth;
    AfxPumpPending(block ? 1 : 0);
    if (CWinApp* app = AfxGetApp(); app && depth == 1) {
        app->OnIdle(0);
        app->OnIdle(1);
    }
    --depth;
}

// Asks the frame clock of every top-level window on screen for its next frame's flush of events,
// handing each clock to `each` first. The toolkit holds the last move of the mouse back until
// such a frame; it asks for the frame itself only when the move came alone, and a move read
// together with another event waits for whatever comes next.
template <typename Each> void AskForFrames(Each each) {
    GList* tops = gdk_screen_get_toplevel_windows(gdk_screen_get_default());
    for (GList* t = tops; t != nullptr; t = t->next) {
        auto* window = static_cast<GdkWindow*>(t->data);
        GdkFrameClock* clock =
            gdk_window_is_viewable(window) ? gdk_window_get_frame_clock(window) : nullptr;
        if (clock == nullptr)
            continue;
        each(clock);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    }
    g_list_free(tops);
}

// True while the toolkit or the program's queue holds something to dispatch.
bool Pending() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr && loop->Pending())
        return true;
    if (wxTheApp != nullptr && wxTheApp->HasPendingEvents())
        return true;
    MSG m;
    return ::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

} // namespace

void PumpOnce() {
    Round(true);
}

bool WaitUntil(const std::function<bool()>& done, int /*rounds*/) {
    const Clock::time_point until = Clock::now() + GiveUpAfter();
    while (!done()) {
        if (Clock::now() >= until)
            return done();
        // A person's hand keeps sending moves, and each brings the toolkit's next frame; a test
        // sends one, and a wait would otherwise outlast a move held back for a frame that no
        // other event asks for (no animation runs on the test display).
        AskForFrames([](GdkFrameClock*) {});
        Round(true);
    }
    return true;
}

bool WaitFor(const std::string& what, const std::function<bool()>& done) {
    const bool held = WaitUntil(done);
    if (!held)
        ADD_FAILURE() << "gave up waiting after " << GiveUpAfter().count() / 1000
                      << " s for: " << what;
    return held;
}

void Deliver() {
    // The simulator has had the server take the input (it waits for the server's answer); one
    // round trip on the program's own connection brings every event the input made into its
    // queue, behind which the answer comes.
    if (_XDisplay* display = wxGetX11Display())
        XSync(display, False);
    // Then everything queued is dispatched, and what the handlers posted. A program that never
    // runs dry (a timer due on every round) is left to the waits that follow.
    const Clock::time_point until = Clock::now() + GiveUpAfter();
    do
        Round(false);
    while (Pending() && Clock::now() < until);
}

bool IsActive(const CWnd* window) {
    wxWindow* w = WxOf(window);
    auto* top = w != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w)) : nullptr;
    return top != nullptr && top->IsShown() && top->IsActive();
}

bool WaitActive(const CWnd* window, int /*rounds*/) {
    const HWND handle = window != nullptr ? window->GetSafeHwnd() : nullptr;
    // The window may go meanwhile: ask by its handle each round. Active, and shown by the server
    // where the toolkit has it: the window manager has placed it and the toolkit knows the place.
    return WaitUntil([handle] {
        if (handle == nullptr || !::IsWindow(handle))
            return false;
        const CWnd* wnd = CWnd::FromHandle(handle);
        return IsActive(wnd) && IsOnTop(wnd);
    });
}

bool HasFocus(const wxWindow* window) {
    if (window == nullptr)
        return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<wxWindow*>(window)));
    if (top == nullptr || !top->IsShown() || !top->IsActive())
        return false;
    for (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr; focus = focus->GetParent()) {
        if (focus == window)
            return true;
        if (focus->IsTopLevel())
            break;
    }
    return false;
}

bool WaitFocus(const wxWindow* window) {
    return WaitUntil([window] { return HasFocus(window); });
}

bool WaitFocus(const CWnd* window) {
    const HWND handle = window != nullptr ? window->GetSafeHwnd() : nullptr;
    return WaitUntil([handle] {
        return handle != nullptr && ::IsWindow(handle) && HasFocus(WxOf(CWnd::FromHandle(handle)));
    });
}

bool WaitText(const CWnd* window, const std::string& text) {
    const HWND handle = window != nullptr ? window->GetSafeHwnd() : nullptr;
    return WaitUntil([handle, &text] {
        return handle != nullptr && ::IsWindow(handle) && TextOf(CWnd::FromHandle(handle)) == text;
    });
}

bool WaitGone(const CWnd* window) {
    const HWND handle = window != nullptr ? window->GetSafeHwnd() : nullptr;
    return WaitUntil([handle] {
        if (handle == nullptr || !::IsWindow(handle))
            return true;
        const wxWindow* w = WxOf(CWnd::FromHandle(handle));
        return w == nullptr || !w->IsShown();
    });
}

wxRect ScreenRect(const wxWindow* window) {
    return window != nullptr ? window->GetScreenRect() : wxRect();
}

wxRect ScreenRect(const CWnd* window) {
    return ScreenRect(WxOf(window));
}

// ---- User ----

User::User() : m_sim(std::make_unique<wxUIActionSimulator>()) {
    // A key held down while the machine is busy must not repeat: a press and its release are two
    // requests to the server, and a loaded machine can part them by more than the repeat delay.
    if (Display* display = XOpenDisplay(nullptr)) {
        XAutoRepeatOff(display);
        XCloseDisplay(display);
    }
}
User::~User() = default;

namespace {

void CountSignal(GdkFrameClock* /*clock*/, gpointer count) {
    ++*static_cast<int*>(count);
}

// Has every top-level window on screen run its next frame: the events the toolkit held back
// until then go out, and the toolkit takes events again when the frame ends.
void RunFrames() {
    std::vector<std::pair<GdkFrameClock*, gulong>> asked;
    int ended = 0;
    AskForFrames([&](GdkFrameClock* clock) {
        g_object_ref(clock); // a window may go meanwhile
        asked.emplace_back(
            clock, g_signal_connect(clock, "resume-events", G_CALLBACK(CountSignal), &ended));
    });
    WaitFor("the windows' next frames", [&] { return ended >= static_cast<int>(asked.size()); });
    for (const auto& [clock, id] : asked) {
        g_signal_handler_disconnect(clock, id);
        g_object_unref(clock);
    }
}

// Where the X server has the pointer.
wxPoint PointerAt() {
    wxPoint at(-1, -1);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return at;
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask))
        at = wxPoint(x, y);
    XCloseDisplay(display);
    return at;
}

} // namespace

void User::MoveTo(const wxPoint& screen) {
    m_sim->MouseMove(screen);
    EXPECT_TRUE(WaitUntil([&] { return PointerAt() == screen; }))
        << "the pointer did not reach " << screen.x << "," << screen.y;
    // The toolkit hands the last move on at its next frame, and asks for that frame only when the
    // move came alone: one that came in with another event (a busy machine reads several at once)
    // waits for whatever comes next. A person's hand sends more moves; a test sends one, so it
    // asks for the frame itself.
    Deliver();
    RunFrames();
    Deliver();
}

void User::MoveOnto(const wxWindow* window) {
    EXPECT_NE(window, nullptr);
    if (window != nullptr)
        MoveTo(Middle(ScreenRect(window)));
}

void User::MoveOnto(const CWnd* window) {
    MoveOnto(WxOf(window));
}

void User::ClickAt(const wxPoint& screen) {
    MoveTo(screen);
    m_sim->MouseClick();
    Deliver();
}

void User::DoubleClickAt(const wxPoint& screen) {
    MoveTo(screen);
    // The toolkit makes two clicks a double click when the second comes within its double-click
    // time of the first by the X server's clock, which stamps each button event as it takes it
    // from the simulator: on a loaded machine the four can be further apart than a hand's. The
    // time is stretched for this double click alone.
    gint usual = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &usual, nullptr);
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_set_double_click_time(display, 10000);
    m_sim->MouseDblClick();
    Deliver();
    gdk_display_set_double_click_time(display, static_cast<guint>(usual));
}

bool IsShown(const wxWindow* window) {
    if (window == nullptr || !window->IsShownOnScreen())
        return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<wxWindow*>(window)));
    const std::string title = top != nullptr ? std::string(top->GetTitle().utf8_str()) : "";
    // The toolkit routes a click by the controls it has mapped: one shown but not mapped yet
    // (a busy machine) lets the click through to what lies under it.
    auto* widget = static_cast<GtkWidget*>(const_cast<wxWindow*>(window)->GetHandle());
    return (widget == nullptr || gtk_widget_get_mapped(widget)) &&
           ShowsOwnWindowAt(Middle(ScreenRect(window)), title);
}

// A frame without a menu bar has nothing to wait for.
static bool MenuBarMapped(wxFrame* frame) {
    wxMenuBar* bar = frame->GetMenuBar();
    if (bar == nullptr)
        return true;
    auto* widget = static_cast<GtkWidget*>(bar->GetHandle());
    if (widget == nullptr)
        return true;
    if (!gtk_widget_get_visible(widget))
        return true;
    if (!gtk_widget_get_realized(widget) || !gtk_widget_get_mapped(widget))
        return false;
    if (!GTK_IS_CONTAINER(widget))
        return true;
    bool all = true;
    GList* items = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = items; item != nullptr; item = item->next) {
        auto* child = static_cast<GtkWidget*>(item->data);
        if (gtk_widget_get_visible(child) && !gtk_widget_get_mapped(child))
            all = false;
    }
    g_list_free(items);
    return all;
}

bool WaitShown(const CWnd* window) {
    const wxWindow* w = WxOf(window);
    return WaitFor("the window on screen", [&] { return IsShown(w); });
}

void User::Click(const wxWindow* window) {
    EXPECT_NE(window, nullptr);
    if (window == nullptr)
        return;
    // A click goes where the server shows a window: once the window is on screen and its
    // top-level window is the one the server shows at the point (placed, and not covered).
    EXPECT_TRUE(WaitUntil([&] { return IsShown(window); }))
        << "clicking a window that is not on screen";
    ClickAt(Middle(ScreenRect(window)));
}

void User::Click(const CWnd* window) {
    Click(WxOf(window));
}

namespace {

// True when GTK's focus widget of the window's top-level window is the window or one inside it:
// the focus is the window's once its top-level window is active.
bool ToolkitFocusIn(wxWindow* w) {
    auto* widget = static_cast<GtkWidget*>(w->GetHandle());
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    if (top == nullptr || !GTK_IS_WINDOW(top))
        return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

// Counts the presses of the left button that reach a window or a window of it (the entry of a
// combo box), for as long as it lives.
class PressCounter {
public:
    explicit PressCounter(wxWindow* window) {
        m_parts.emplace_back(window);
        for (wxWindow* child : window->GetChildren())
            m_parts.emplace_back(child);
        for (wxWindow* part : m_parts)
            part->Bind(wxEVT_LEFT_DOWN, &PressCounter::Note, this);
    }
    ~PressCounter() {
        for (const wxWeakRef<wxWindow>& part : m_parts)
            if (part)
                part->Unbind(wxEVT_LEFT_DOWN, &PressCounter::Note, this);
    }
    PressCounter(const PressCounter&) = delete;
    PressCounter& operator=(const PressCounter&) = delete;
    // The presses since the last call.
    int Take() { return std::exchange(m_pressed, 0); }

private:
    void Note(wxMouseEvent& e) {
        ++m_pressed;
        e.Skip();
    }
    std::vector<wxWeakRef<wxWindow>> m_parts;
    int m_pressed = 0;
};

std::string FocusName() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr
               ? std::string(wxString(focus->GetClassInfo()->GetClassName()).utf8_str())
               : "nothing";
}

// The clicks a step sent, and how many of them reached the window.
struct ClickTally {
    int clicks = 0;
    int reached = 0;
};

// Clicks the window, each time once it is on screen, until `done` holds or the wait gives up.
// Deliver has let the program dispatch every event a click made: a press that has not come by now
// went to another window (the window not yet where the server routes the click), and one that
// came has done its work unless the toolkit dropped it or let it pass. Either way the click is
// sent again; one that reached the window and after which `took` holds is the last.
ClickTally ClickUntil(User& user, HWND handle, wxWindow* w, const std::function<bool()>& done,
                      const std::function<bool()>& took) {
    PressCounter presses(w);
    ClickTally tally;
    const Clock::time_point until = Clock::now() + GiveUpAfter();
    while (!done() && Clock::now() < until) {
        if (!WaitUntil([&] { return ::IsWindow(handle) && IsShown(w); }))
            break;
        presses.Take();
        ++tally.clicks;
        user.Click(w);
        if (presses.Take() == 0)
            continue;
        ++tally.reached;
        if (took())
            break;
    }
    return tally;
}

} // namespace

bool User::ClickToFocus(const CWnd* field) {
    const HWND handle = field != nullptr ? field->GetSafeHwnd() : nullptr;
    wxWindow* w = WxOf(field);
    EXPECT_NE(w, nullptr);
    if (w == nullptr)
        return false;
    // A press that reached the field has had the toolkit move its focus there, unless the
    // toolkit dropped it (the field not yet mapped where the toolkit looked).
    const auto [clicks, reached] = ClickUntil(
        *this, handle, w, [w] { return HasFocus(w); }, [w] { return ToolkitFocusIn(w); });
    if (reached == 0 && !HasFocus(w)) {
        ADD_FAILURE() << "gave up after " << clicks << " clicks that did not reach the field";
        return false;
    }
    const bool focused = WaitUntil(
        [handle] { return ::IsWindow(handle) && HasFocus(WxOf(CWnd::FromHandle(handle))); });
    if (!focused)
        ADD_FAILURE() << "gave up waiting for the focus in the field after " << clicks
                      << " clicks, " << reached << " of them reaching it; the toolkit's focus is "
                      << (ToolkitFocusIn(w) ? "in" : "not in") << " the field, the program's on "
                      << FocusName();
    return focused;
}

bool User::ChooseInList(const CWnd* box, int key) {
    const HWND handle = box != nullptr ? box->GetSafeHwnd() : nullptr;
    auto* combo = dynamic_cast<wxComboCtrl*>(WxOf(box));
    EXPECT_NE(combo, nullptr) << "no drop-down list box";
    if (combo == nullptr)
        return false;
    auto alive = [handle] { return ::IsWindow(handle) != FALSE; };
    auto open = [&] { return alive() && combo->IsPopupShown() && MenuShown(); };
    // A press that reached the box has opened the list, unless the toolkit let it pass (it takes
    // no click on the box for a moment after its list closed).
    const auto [clicks, reached] = ClickUntil(
        *this, handle, combo, [&] { return !alive() || combo->IsPopupShown(); },
        [combo] { return combo->IsPopupShown(); });
    if (!WaitUntil(open)) {
        ADD_FAILURE() << "gave up waiting for the list of the drop-down box to open after "
                      << clicks << " clicks, " << reached
                      << " of them reaching it; the focus is on " << FocusName();
        return false;
    }
    // The list has the keys while it is open: its mark moves with them.
    auto* rows = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
    const int before = rows != nullptr ? rows->GetSelection() : wxNOT_FOUND;
    Press(key);
    if (rows != nullptr && !WaitUntil([&] { return !open() || rows->GetSelection() != before; })) {
        ADD_FAILURE() << "gave up waiting for the mark of the open list to move from row " << before
                      << "; the focus is on " << FocusName();
        return false;
    }
    if (!open()) {
        ADD_FAILURE() << "the list of the drop-down box closed before its choice was taken";
        return false;
    }
    Press(WXK_RETURN);
    if (!WaitUntil([&] { return !alive() || (!combo->IsPopupShown() && !MenuShown()); })) {
        ADD_FAILURE() << "gave up waiting for the list of the drop-down box to close on Return";
        return false;
    }
    return true;
}

bool User::ClickItem(const CWnd* dialog, int id) {
    CWnd* item = dialog != nullptr ? dialog->GetDlgItem(id) : nullptr;
    EXPECT_NE(item, nullptr) << "no control " << id;
    if (item == nullptr)
        return false;
    Click(item);
    return true;
}

bool User::ClickTab(const CTabCtrl* tabs, int index) {
    auto* book = dynamic_cast<wxNotebook*>(WxOf(tabs));
    EXPECT_NE(book, nullptr) << "not a tab strip";
    if (book == nullptr)
        return false;
    // Only the strip of tabs answers a hit test; the page below it does not.
    const wxRect tab = ProbeBounds(book->GetSize(), [book, index](const wxPoint& p) {
        long flags = 0;
        return book->HitTest(p, &flags) == index;
    });
    EXPECT_FALSE(tab.IsEmpty()) << "no tab " << index << " on screen";
    if (tab.IsEmpty())
        return false;
    ClickAt(book->ClientToScreen(Middle(tab)));
    return true;
}

// The toolkit tells no tool button's place; the pointer finds it as a person's eye does, by
// passing along the tool bar and noting which button it is over (the tool bar reports the button
// the pointer enters).
static wxRect ToolRect(User& user, const CToolBar& bar, UINT command) {
    auto* tools = dynamic_cast<wxToolBar*>(WxOf(&bar));
    const int index = bar.CommandToIndex(command);
    wxToolBarToolBase* tool = tools != nullptr && index >= 0 ? tools->GetToolByPos(index) : nullptr;
    if (tool == nullptr)
        return {};
    const int id = tool->GetId();
    int under = wxID_ANY;
    auto track = [&under](wxCommandEvent& e) {
        under = e.GetSelection();
        e.Skip();
    };
    tools->Bind(wxEVT_TOOL_ENTER, track);
    const wxSize size = tools->GetClientSize();
    wxRect found;
    for (int x = 1; x < size.x; x += 3) {
        const wxPoint at = tools->ClientToScreen(wxPoint(x, size.y / 2));
        user.MoveQuickly(at);
        if (under == id)
            found = found.IsEmpty() ? wxRect(at.x, at.y - size.y / 2, 1, size.y)
                                    : found.Union(wxRect(at.x, at.y - size.y / 2, 1, size.y));
        else if (!found.IsEmpty())
            break;
    }
    tools->Unbind(wxEVT_TOOL_ENTER, track);
    return found;
}

void User::MoveQuickly(const wxPoint& screen) {
    m_sim->MouseMove(screen);
    AfxPumpPending(0);
}

bool User::HoverTool(const CToolBar& bar, UINT command) {
    const wxRect tool = ToolRect(*this, bar, command);
    EXPECT_FALSE(tool.IsEmpty()) << "no tool button for command " << command;
    if (tool.IsEmpty())
        return false;
    MoveTo(Middle(tool));
    return true;
}

bool User::ClickTool(const CToolBar& bar, UINT command) {
    const wxRect tool = ToolRect(*this, bar, command);
    EXPECT_FALSE(tool.IsEmpty()) << "no tool button for command " << command;
    if (tool.IsEmpty())
        return false;
    ClickAt(Middle(tool));
    return true;
}

static bool FocusRealized() {
    wxWindow* active = wxGetActiveWindow();
    if (active == nullptr)
        return true;
    auto* top = static_cast<GtkWidget*>(wxGetTopLevelParent(active)->GetHandle());
    if (top == nullptr || !GTK_IS_WINDOW(top))
        return true;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    return focus == nullptr || gtk_widget_get_realized(focus);
}

// Before a key: what the program has queued is done (a start-up that posted the windows it opens,
// a menu bar being put in place), and the window manager has given the server's focus to the
// window it made active (it says which one is active before it moves the focus).
static void ReadyForKeys() {
    Deliver();
    EXPECT_TRUE(WaitUntil([] { return HasInputFocus(ActiveScreenWindow()); }))
        << "the keys do not go to the active window \"" << ActiveScreenWindow().title << "\"";
    // The window's focus may be given to a control before the toolkit has realized it (a page
    // about to be shown); the toolkit then takes every key as handled by that control and drops
    // it, menu keys too.
    WaitFor("the focused control realized", [] { return FocusRealized(); });
}

void User::Press(int key, int modifiers) {
    ReadyForKeys();
    m_sim->Char(key, modifiers);
    Deliver();
}

void User::Type(const std::string& text) {
    // A window of the program with the focus, or a dialog of the toolkit's own that the server
    // sends keys to.
    EXPECT_TRUE(WaitUntil([] {
        return HasFocus(wxWindow::FindFocus()) || HasInputFocus(ActiveScreenWindow());
    })) << "no window has the focus to type \""
        << text << "\" into";
    ReadyForKeys();
    m_sim->Text(text.c_str());
    Deliver();
}

bool User::TypeInto(const CWnd* field, const std::string& text, const std::string& expected) {
    if (!WaitFor("the focus in the field to type \"" + text + "\" into",
                 [&] { return HasFocus(WxOf(field)); }))
        return false;
    ReadyForKeys();
    m_sim->Text(text.c_str());
    Deliver();
    const std::string wanted = expected.empty() ? text : expected;
    if (WaitUntil([&] { return TextOf(field) == wanted; }))
        return true;
    ADD_FAILURE() << "gave up waiting for the field to hold \"" << wanted << "\" after typing \""
                  << text << "\": it holds \"" << TextOf(field) << "\"";
    return false;
}

void User::ChooseMenuItem(int menuLetter, int itemLetter) {
    // What the program saw of its menus, for the message when the menu does not come.
    int opened = 0;
    int closed = 0;
    wxWeakRef<wxWindow> top = wxGetActiveWindow();
    auto open = [&opened](wxMenuEvent& e) {
        ++opened;
        e.Skip();
    };
    auto close = [&closed](wxMenuEvent& e) {
        ++closed;
        e.Skip();
    };
    if (top != nullptr) {
        top->Bind(wxEVT_MENU_OPEN, open);
        top->Bind(wxEVT_MENU_CLOSE, close);
    }
    // The toolkit drops a menu key that reaches a menu bar it has not realized yet (a frame just
    // shown on a busy machine): the bar and its titles must be on screen first.
    if (auto* frame = dynamic_cast<wxFrame*>(top.get()); frame != nullptr)
        WaitFor("the menu bar on screen", [frame] { return MenuBarMapped(frame); });
    Press(menuLetter, wxMOD_ALT);
    const bool shown = WaitUntil([] { return MenuShown(); });
    if (top) {
        top->Unbind(wxEVT_MENU_OPEN, open);
        top->Unbind(wxEVT_MENU_CLOSE, close);
    }
    if (!shown) {
        const ScreenWindow active = ActiveScreenWindow();
        ADD_FAILURE() << "gave up waiting for the menu of Alt+" << static_cast<char>(menuLetter)
                      << " to open; the active window is \"" << active.title << "\" (keys "
                      << (HasInputFocus(active) ? "go" : "do not go") << " to it); the program "
                      << "opened " << opened << " menus and closed " << closed;
        return;
    }
    Press(itemLetter);
    WaitFor(std::string("the menu to close after its item ") + static_cast<char>(itemLetter),
            [] { return !MenuShown(); });
}

// ---- ModalScript ----

namespace {

// The number of failures the running test has recorded.
int FailuresSoFar() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr)
        return 0;
    int failures = 0;
    const ::testing::TestResult* result = test->result();
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed())
            ++failures;
    return failures;
}

// Ends a modal window the test no longer drives.
void EndModal(const HWND handle) {
    if (handle == nullptr || !::IsWindow(handle))
        return;
    CWnd* modal = CWnd::FromHandle(handle);
    if (auto* dialog = dynamic_cast<CDialog*>(modal))
        dialog->EndDialog(IDCANCEL);
    else
        modal->SendMessage(WM_CLOSE);
}

} // namespace

// Watches the modal windows of a script from the loops that run them: a window still open once
// nothing has happened for the give-up bound (no step taken, no modal window come) is ended, and
// the test fails naming it and what should have ended it.
class ModalScript::Watchdog : public wxTimer {
public:
    struct Watched {
        HWND handle;
        std::string title;
        std::string what;
        int failures; // the test's failures when the watch began
    };
    void Add(CWnd* modal, std::string what) {
        m_watched.push_back(
            {modal->GetSafeHwnd(), TextOf(modal), std::move(what), FailuresSoFar()});
        Progress();
        if (!IsRunning())
            Start(250);
    }
    void Progress() { m_last = Clock::now(); }
    void Notify() override {
        std::erase_if(m_watched, [](const Watched& w) { return !::IsWindow(w.handle); });
        if (m_watched.empty() || m_stepping)
            return;
        // The innermost window first: an outer one waits for it.
        const Watched last = m_watched.back();
        if (FailuresSoFar() > last.failures) {
            // The test failed meanwhile: what should end the window will not come.
            ADD_FAILURE() << "the test failed while \"" << last.title << "\" waited for "
                          << last.what << "; closing it";
        } else if (Clock::now() - m_last >= GiveUpAfter()) {
            ADD_FAILURE() << "gave up after " << GiveUpAfter().count() / 1000 << " s waiting for "
                          << last.what << ": \"" << last.title << "\" is still open; closing it";
        } else {
            return;
        }
        m_watched.pop_back();
        Progress();
        EndModal(last.handle);
    }
    std::vector<Watched> m_watched;
    Clock::time_point m_last = Clock::now();
    bool m_stepping = false;
};

ModalScript::ModalScript() : m_watchdog(std::make_unique<Watchdog>()) {
    AfxSetModalHook([this](CWnd* modal) {
        if (m_steps.empty()) {
            ++m_unexpected;
            ADD_FAILURE() << "an unexpected modal window: \"" << TextOf(modal) << "\"";
            modal->SendMessage(WM_CLOSE);
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        const HWND handle = modal->GetSafeHwnd();
        const std::string title = TextOf(modal);
        const int failures = FailuresSoFar();
        m_watchdog->m_stepping = true;
        m_watchdog->Progress();
        EXPECT_TRUE(WaitActive(modal)) << "\"" << title << "\" did not come up active";
        Deliver(); // what the window posted to itself as it came up
        step(modal);
        m_watchdog->m_stepping = false;
        if (!::IsWindow(handle))
            return;
        if (FailuresSoFar() > failures) {
            // The step failed: what it should have done to the window will not come.
            ADD_FAILURE() << "the step of \"" << title << "\" failed; closing it";
            EndModal(handle);
            return;
        }
        m_watchdog->Add(modal, "the input of its step to end it");
    });
}

ModalScript::~ModalScript() {
    m_watchdog->Stop();
    AfxSetModalHook(nullptr);
}

ModalScript& ModalScript::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

bool ModalScript::WaitDone(int /*rounds*/) {
    const bool done = WaitUntil([this] { return m_steps.empty(); });
    if (!done)
        ADD_FAILURE() << "gave up waiting for the modal window of step " << m_steps.size()
                      << " from the end of the script";
    return done;
}

void ModalScript::Watch(CWnd* modal, const std::string& what) {
    m_watchdog->Add(modal, what);
}

// ---- windows that are not the program's ----

namespace {

// A property of 32-bit items of a window; empty when the window has none.
std::vector<long> LongProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                           &actual, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return values;
}

} // namespace

namespace {

// The column of a tree model that holds files (a file dialog's list), or -1.
int FileColumn(GtkTreeModel* model) {
    for (int c = 0; model != nullptr && c < gtk_tree_model_get_n_columns(model); ++c)
        if (gtk_tree_model_get_column_type(model, c) == G_TYPE_FILE)
            return c;
    return -1;
}

// The first tree view on screen below `widget`, in the toolkit's order, that `accept` takes.
GtkTreeView* ShownTreeView(GtkWidget* widget, bool (*accept)(GtkTreeView*)) {
    if (widget == nullptr || !gtk_widget_get_mapped(widget))
        return nullptr;
    if (GTK_IS_TREE_VIEW(widget) && accept(GTK_TREE_VIEW(widget)))
        return GTK_TREE_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    struct Search {
        bool (*accept)(GtkTreeView*);
        GtkTreeView* found;
    } search{accept, nullptr};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (s->found == nullptr)
                s->found = ShownTreeView(child, s->accept);
        },
        &search);
    return search.found;
}

// The first of the toolkit's own top-level windows on screen that `is` takes, else null.
GtkWidget* ShownToplevel(bool (*is)(GtkWidget*)) {
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr && found == nullptr; l = l->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) && is(GTK_WIDGET(l->data)))
            found = GTK_WIDGET(l->data);
    g_list_free(tops);
    return found;
}

// The print dialog on screen, else null.
GtkWidget* ShownPrintDialog() {
    return ShownToplevel(
        [](GtkWidget* w) { return g_strcmp0(G_OBJECT_TYPE_NAME(w), "GtkPrintUnixDialog") == 0; });
}

// The print dialog's printer list (the first tree view of its page on screen) while the dialog
// is on screen, else null.
GtkTreeView* ShownPrinterList() {
    return ShownTreeView(ShownPrintDialog(), [](GtkTreeView*) { return true; });
}

} // namespace

void User::PrintToFile() {
    // The print system fills the list after the dialog shows: keys sent before it has a printer
    // reach an empty list, and Enter then has nothing to print with.
    EXPECT_TRUE(WaitUntil([] {
        GtkTreeView* list = ShownPrinterList();
        return list != nullptr &&
               gtk_tree_model_iter_n_children(gtk_tree_view_get_model(list), nullptr) > 0;
    })) << "the print dialog listed no printer";
    Press(WXK_TAB);
    EXPECT_TRUE(WaitUntil([] {
        GtkTreeView* list = ShownPrinterList();
        return list == nullptr || gtk_widget_has_focus(GTK_WIDGET(list));
    })) << "Tab did not reach the printer list";
    Press(WXK_SPACE);
    EXPECT_TRUE(WaitUntil([] {
        GtkTreeView* list = ShownPrinterList();
        return list == nullptr ||
               gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(list)) > 0;
    })) << "Space chose no printer";
    // The dialog's loop ends once it has answered: it is closed only after this step returns.
    GtkWidget* dialog = ShownPrintDialog();
    bool answered = dialog == nullptr;
    const gulong handler =
        dialog == nullptr
            ? 0
            : g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer flag) {
                                   *static_cast<bool*>(flag) = true;
                               }),
                               &answered);
    Press(WXK_RETURN);
    if (!WaitUntil([&] { return answered; })) {
        ADD_FAILURE() << "the print dialog did not answer Enter; cancelling it";
        Press(WXK_ESCAPE);
        // The test has failed already: a dialog deaf to keys is ended from inside.
        if (!WaitUntil([&] { return answered; }) && dialog != nullptr)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
    if (handler != 0)
        g_signal_handler_disconnect(dialog, handler);
}

FileDialogView ShownFileDialog() {
    FileDialogView view;
    GtkWidget* chooser =
        ShownToplevel([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER(w) != FALSE; });
    if (chooser == nullptr)
        return view;
    if (gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
        view.folder = folder;
        g_free(folder);
    }
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    for (GSList* f = chosen; f != nullptr; f = f->next) {
        gchar* base = g_path_get_basename(static_cast<const gchar*>(f->data));
        view.selected.emplace_back(base);
        g_free(base);
    }
    g_slist_free_full(chosen, g_free);
    GtkTreeView* tree = ShownTreeView(
        chooser, [](GtkTreeView* t) { return FileColumn(gtk_tree_view_get_model(t)) >= 0; });
    if (tree == nullptr)
        return view;
    GtkTreeModel* model = gtk_tree_view_get_model(tree);
    const int column = FileColumn(model);
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
        GFile* file = nullptr;
        gtk_tree_model_get(model, &iter, column, &file, -1);
        if (file == nullptr)
            continue;
        gchar* base = g_file_get_basename(file);
        view.listed.emplace_back(base != nullptr ? base : "");
        g_free(base);
        g_object_unref(file);
    }
    if (!view.listed.empty() && gtk_tree_view_get_column(tree, 0) != nullptr) {
        GtkTreePath* first = gtk_tree_path_new_first();
        GdkRectangle cell{};
        gtk_tree_view_get_cell_area(tree, first, gtk_tree_view_get_column(tree, 0), &cell);
        gtk_tree_path_free(first);
        int x = 0;
        int y = 0;
        if (GdkWindow* bin = gtk_tree_view_get_bin_window(tree))
            gdk_window_get_origin(bin, &x, &y);
        view.firstRow = wxRect(x + cell.x, y + cell.y, cell.width, cell.height);
    }
    return view;
}

ScreenWindow ActiveScreenWindow() {
    ScreenWindow found;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return found;
    const Window root = DefaultRootWindow(display);
    const std::vector<long> active = LongProperty(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    const Window window = active.empty() ? None : static_cast<Window>(active[0]);
    XWindowAttributes attributes{};
    if (window != None && XGetWindowAttributes(display, window, &attributes)) {
        found.title = WindowTitle(display, window).value_or("");
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        found.rect = wxRect(x, y, attributes.width, attributes.height);
        found.id = window;
        // left, right, top, bottom
        const std::vector<long> frame =
            LongProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (frame.size() == 4) {
            found.rect.x -= static_cast<int>(frame[0]);
            found.rect.y -= static_cast<int>(frame[2]);
            found.rect.width += static_cast<int>(frame[0] + frame[1]);
            found.rect.height += static_cast<int>(frame[2] + frame[3]);
        }
    }
    XCloseDisplay(display);
    return found;
}

std::vector<std::string> AllowedActions(const ScreenWindow& window) {
    std::vector<std::string> names;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window.id == 0) {
        if (display != nullptr)
            XCloseDisplay(display);
        return names;
    }
    for (long atom :
         LongProperty(display, static_cast<Window>(window.id), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM))
        if (char* name = XGetAtomName(display, static_cast<Atom>(atom))) {
            names.emplace_back(name);
            XFree(name);
        }
    XCloseDisplay(display);
    return names;
}

std::vector<long> MotifHints(const ScreenWindow& window) {
    std::vector<long> hints;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window.id == 0) {
        if (display != nullptr)
            XCloseDisplay(display);
        return hints;
    }
    Atom type = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    hints = LongProperty(display, static_cast<Window>(window.id), "_MOTIF_WM_HINTS", type);
    XCloseDisplay(display);
    return hints;
}

namespace {

// True when the server sends keys to the window (or a window inside it).
bool HasInputFocus(const ScreenWindow& window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window.id == 0) {
        if (display != nullptr)
            XCloseDisplay(display);
        return false;
    }
    bool inside = false;
    {
        const IgnoreXErrors ignore(display);
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        for (int depth = 0; depth < 32 && focus != None && focus != PointerRoot && !inside;
             ++depth) {
            if (focus == static_cast<Window>(window.id)) {
                inside = true;
                break;
            }
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, focus, &root, &parent, &children, &count))
                break;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                break;
            focus = parent;
        }
    }
    XCloseDisplay(display);
    return inside;
}

} // namespace

// Looks for the next step's window whenever the loop that runs runs its timers: the program's own
// loop, or the toolkit's loop of a dialog.
class NativeDialogScript::Watch : public wxTimer {
public:
    void Notify() override {
        if (m_running || m_steps.empty())
            return;
        const ScreenWindow active = ActiveScreenWindow();
        if (active.title != m_steps.front().first || !HasInputFocus(active))
            return;
        Step step = std::move(m_steps.front().second);
        m_steps.pop_front();
        m_running = true;
        step(active);
        m_running = false;
        if (m_steps.empty())
            Stop();
    }
    std::deque<std::pair<std::string, Step>> m_steps;
    bool m_running = false;
};

NativeDialogScript::NativeDialogScript() : m_watch(std::make_unique<Watch>()) {}

NativeDialogScript::~NativeDialogScript() {
    m_watch->Stop();
}

NativeDialogScript& NativeDialogScript::Then(const std::string& title, Step step) {
    m_watch->m_steps.emplace_back(title, std::move(step));
    if (!m_watch->IsRunning())
        m_watch->Start(50);
    return *this;
}

size_t NativeDialogScript::Pending() const {
    return m_watch->m_steps.size() + (m_watch->m_running ? 1 : 0);
}

bool NativeDialogScript::WaitDone(int /*rounds*/) {
    return WaitUntil([this] { return Pending() == 0; });
}

// ---- pictures and texts ----

namespace {

// Draws what the program's windows have waiting to draw, and lets the server finish drawing it.
void DrawNow() {
    Deliver();
    for (wxWindow* top : wxTopLevelWindows)
        if (top->IsShown())
            top->Update();
    if (_XDisplay* display = wxGetX11Display())
        XSync(display, False);
}

} // namespace

std::filesystem::path SaveScreenshot(const wxWindow* window, const std::string& name) {
    EXPECT_NE(window, nullptr);
    if (window == nullptr)
        return {};
    DrawNow();
    return SaveRect(ScreenRect(window), name);
}

std::filesystem::path SaveScreenshot(const CWnd* window, const std::string& name) {
    return SaveScreenshot(WxOf(window), name);
}

std::filesystem::path SaveScreen(const std::string& name) {
    DrawNow();
    return SaveRect(wxRect(wxPoint(0, 0), wxGetDisplaySize()), name);
}

std::filesystem::path SaveScreenshot(const ScreenWindow& window, const std::string& name) {
    return SaveRect(window.rect, name);
}

bool MenuShown() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // Menus and the lists of drop-down boxes are the program's pop-up windows straight on the
    // root window: mapped, never managed by the window manager. Tool tips and the pictures of a
    // drag are pop-ups too, and say so.
    const Atom others[] = {XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False),
                           XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False),
                           XInternAtom(display, "_NET_WM_WINDOW_TYPE_DND", False)};
    bool shown = false;
    {
        const IgnoreXErrors ignore(display);
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !shown; ++i) {
                XWindowAttributes attributes{};
                // The toolkit keeps a mapped 1x1 pop-up of its own: no menu.
                if (!XGetWindowAttributes(display, children[i], &attributes) ||
                    attributes.map_state != IsViewable || !attributes.override_redirect ||
                    attributes.width <= 1 || attributes.height <= 1)
                    continue;
                const std::vector<long> pid =
                    LongProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL);
                if (!pid.empty() && pid[0] != static_cast<long>(::getpid()))
                    continue;
                shown = true;
                for (long type : LongProperty(display, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM))
                    if (std::find(std::begin(others), std::end(others), static_cast<Atom>(type)) !=
                        std::end(others))
                        shown = false;
            }
            if (children != nullptr)
                XFree(children);
        }
    }
    XCloseDisplay(display);
    return shown;
}

bool IsOnTop(const CWnd* window) {
    wxWindow* w = WxOf(window);
    auto* top = w != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w)) : nullptr;
    if (top == nullptr || !top->IsShown())
        return false;
    const wxRect rect = top->GetScreenRect();
    return ShowsOwnWindowAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2),
                            std::string(top->GetTitle().utf8_str()));
}

std::string TextOf(const CWnd* window) {
    if (window == nullptr || window->GetSafeHwnd() == nullptr)
        return {};
    CString text;
    window->GetWindowText(text);
    return text.Str();
}

// ---- BellWatch ----

BellWatch::BellWatch() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0;
    Display* display = XkbOpenDisplay(nullptr, &m_eventBase, &error, &major, &minor, nullptr);
    if (!display)
        return;
    if (!XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
        XCloseDisplay(display);
        return;
    }
    XSync(display, False);
    m_display = display;
}

BellWatch::~BellWatch() {
    if (m_display)
        XCloseDisplay(m_display);
}

int BellWatch::Rings() {
    if (!m_display)
        return 0;
    // What the program sent has reached the server once this round trip is back.
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_eventBase &&
            reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify)
            ++m_rings;
    }
    return m_rings;
}

} // namespace kelotest::gui
