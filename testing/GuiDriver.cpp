#include "testing/GuiDriver.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelotest::gui {

namespace {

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
std::string TitleShownAt(const wxPoint& screen) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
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
    std::string title;
    for (auto it = path.rbegin(); it != path.rend() && title.empty(); ++it) {
        char* name = nullptr;
        if (XFetchName(display, *it, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    XCloseDisplay(display);
    return title;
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

void PumpOnce() {
    // The program's own loop runs its idle work only when no command is under way: a round that
    // runs inside another (a modal window's step, or the end of a write that a click began)
    // leaves it out, as the modal loops do. Idle work clears the error list, for one.
    static int depth = 0;
    ++depth;
    // Waits up to 50 ms for the X server when nothing is pending.
    AfxPumpPending(1);
    if (CWinApp* app = AfxGetApp(); app && depth == 1) {
        app->OnIdle(0);
        app->OnIdle(1);
    }
    --depth;
}

bool WaitUntil(const std::function<bool()>& done, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        PumpOnce();
    }
    return done();
}

void Settle(int rounds) {
    for (int i = 0; i < rounds; ++i)
        PumpOnce();
}

bool IsActive(const CWnd* window) {
    wxWindow* w = WxOf(window);
    auto* top = w != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w)) : nullptr;
    return top != nullptr && top->IsShown() && top->IsActive();
}

bool WaitActive(const CWnd* window, int rounds) {
    const HWND handle = window != nullptr ? window->GetSafeHwnd() : nullptr;
    // The window may go meanwhile: ask by its handle each round.
    const bool active = WaitUntil(
        [handle] {
            return handle != nullptr && ::IsWindow(handle) && IsActive(CWnd::FromHandle(handle));
        },
        rounds);
    if (active)
        Settle(3); // the window manager's last configure events
    return active;
}

wxRect ScreenRect(const wxWindow* window) {
    return window != nullptr ? window->GetScreenRect() : wxRect();
}

wxRect ScreenRect(const CWnd* window) {
    return ScreenRect(WxOf(window));
}

// ---- User ----

User::User() : m_sim(std::make_unique<wxUIActionSimulator>()) {}
User::~User() = default;

void User::MoveTo(const wxPoint& screen) {
    m_sim->MouseMove(screen);
    Settle(2);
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
    m_sim->MouseMove(screen);
    Settle(1);
    m_sim->MouseClick();
    Settle(2);
}

void User::Click(const wxWindow* window) {
    EXPECT_NE(window, nullptr);
    if (window == nullptr)
        return;
    EXPECT_TRUE(window->IsShownOnScreen()) << "clicking a window that is not on screen";
    ClickAt(Middle(ScreenRect(window)));
}

void User::Click(const CWnd* window) {
    Click(WxOf(window));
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

void User::Press(int key, int modifiers) {
    m_sim->Char(key, modifiers);
    Settle(2);
}

void User::Type(const std::string& text) {
    m_sim->Text(text.c_str());
    Settle(2);
}

void User::ChooseMenuItem(int menuLetter, int itemLetter) {
    Press(menuLetter, wxMOD_ALT);
    Settle(20);
    Press(itemLetter);
}

// ---- ModalScript ----

ModalScript::ModalScript() {
    AfxSetModalHook([this](CWnd* modal) {
        if (m_steps.empty()) {
            ++m_unexpected;
            ADD_FAILURE() << "an unexpected modal window: \"" << TextOf(modal) << "\"";
            modal->SendMessage(WM_CLOSE);
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        EXPECT_TRUE(WaitActive(modal)) << "\"" << TextOf(modal) << "\" did not come up active";
        step(modal);
    });
}

ModalScript::~ModalScript() {
    AfxSetModalHook(nullptr);
}

ModalScript& ModalScript::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

bool ModalScript::WaitDone(int rounds) {
    return WaitUntil([this] { return m_steps.empty(); }, rounds);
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
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name != nullptr) {
            found.title = name;
            XFree(name);
        }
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

// Looks for the next step's window whenever the loop that runs runs its timers: the program's own
// loop, or the toolkit's loop of a dialog.
class NativeDialogScript::Watch : public wxTimer {
public:
    void Notify() override {
        if (m_running || m_steps.empty())
            return;
        const ScreenWindow active = ActiveScreenWindow();
        if (active.title != m_steps.front().first)
            return;
        Step step = std::move(m_steps.front().second);
        m_steps.pop_front();
        m_running = true;
        Settle(3); // the dialog's first paint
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

bool NativeDialogScript::WaitDone(int rounds) {
    return WaitUntil([this] { return Pending() == 0; }, rounds);
}

// ---- pictures and texts ----

std::filesystem::path SaveScreenshot(const wxWindow* window, const std::string& name) {
    EXPECT_NE(window, nullptr);
    if (window == nullptr)
        return {};
    Settle(3); // the last paint
    return SaveRect(ScreenRect(window), name);
}

std::filesystem::path SaveScreenshot(const CWnd* window, const std::string& name) {
    return SaveScreenshot(WxOf(window), name);
}

std::filesystem::path SaveScreen(const std::string& name) {
    Settle(3);
    return SaveRect(wxRect(wxPoint(0, 0), wxGetDisplaySize()), name);
}

std::filesystem::path SaveScreenshot(const ScreenWindow& window, const std::string& name) {
    return SaveRect(window.rect, name);
}

bool IsOnTop(const CWnd* window) {
    wxWindow* w = WxOf(window);
    auto* top = w != nullptr ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w)) : nullptr;
    if (top == nullptr || !top->IsShown())
        return false;
    const wxRect rect = top->GetScreenRect();
    const std::string shown =
        TitleShownAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    return !shown.empty() && shown == std::string(top->GetTitle().utf8_str());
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
