// Driving the program's windows as a person does, for the GUI tests: the mouse pointer moved onto a
// control and clicked, keys pressed, through the toolkit's input simulator (XTest on the private X
// server of tools/with-display, with a window manager running). Nothing here calls a handler: a
// click reaches the program the way a person's click does, through the X server, the window
// manager's stacking and focus, and the toolkit's event dispatch.
//
// A test waits for the state its next step needs (the window shown and active, the focus in the
// field, the text in it, the dialog gone), never for a time or a number of event-loop rounds. A
// wait gives up only after a long bound in wall time (GiveUpAfter), far above any normal run even
// on a loaded machine; it then answers false and the test fails on it, naming what it waited for.
//
// Modal windows run their own loop, so a test meets them through a ModalScript: the steps run in
// turn, each one from inside the loop of the next modal window that comes up, with the window on
// screen. A step clicks and types like the rest of the test.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

#include <wx/gdicmn.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWindow;
class wxUIActionSimulator;
struct _XDisplay; // Xlib's Display

namespace kelotest::gui {

// How long a wait goes on before it gives up: two minutes, or KELO_GUI_GIVE_UP seconds. It is no
// pacing: a wait ends as soon as its state holds.
std::chrono::milliseconds GiveUpAfter();

// Kept so that callers passing it still build: waits no longer count rounds.
constexpr int kRounds = 0;

// One round of the event loop, as the program's own loop runs it: the toolkit's events, the
// posted messages, and the idle work (command states of menus and tool bars included). Waits at
// most a short moment for the X server when nothing is pending.
void PumpOnce();
// Pumps until done() holds, or until the wait gives up; answers done(). `rounds` is not used.
bool WaitUntil(const std::function<bool()>& done, int rounds = kRounds);
// The same, and a wait that gives up fails the test naming `what` it waited for.
bool WaitFor(const std::string& what, const std::function<bool()>& done);
// Lets the program take in the input sent so far: the X server has handled the simulated input,
// the events it made for the program have reached it, and the program has dispatched them and
// what they posted in turn. What the window manager does in reply (focus, placing) comes later:
// wait for that state itself.
void Deliver();

// True once a top-level window is shown and has the focus: the window manager has mapped and
// placed it, and keys go to it.
bool IsActive(const CWnd* window);
// True when the X server shows the window's top-level window at the middle of it: no other
// window covers it there.
bool IsOnTop(const CWnd* window);

// True once the window is shown on screen: the toolkit has mapped it and the X server shows its
// top-level window at the window's middle. A click at a point of it reaches it from then on.
bool IsShown(const wxWindow* window);
// Waits until the window is shown on screen (IsShown).
bool WaitShown(const CWnd* window);
// Waits until the window is shown and active, and the X server shows it at its middle.
bool WaitActive(const CWnd* window, int rounds = kRounds);
// Waits until the keyboard focus is in the window (or a control of it, as the entry of a combo
// box) and its top-level window is active: keys typed now go to it.
bool WaitFocus(const CWnd* window);
bool WaitFocus(const wxWindow* window);
// True when the focus is there.
bool HasFocus(const wxWindow* window);
// Waits until the window's text (TextOf) is `text`.
bool WaitText(const CWnd* window, const std::string& text);
// Waits until the window is gone (destroyed) or hidden.
bool WaitGone(const CWnd* window);
// True while a menu (of a menu bar, or a pop-up menu) or the list of a drop-down box is open on
// the screen.
bool MenuShown();

// The window's place on the screen, in screen pixels (a top-level window's frame included).
wxRect ScreenRect(const wxWindow* window);
wxRect ScreenRect(const CWnd* window);

// The person at the mouse and the keyboard.
class User {
public:
    User();
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Moves the pointer onto a point of the screen, or the middle of a window.
    void MoveTo(const wxPoint& screen);
    void MoveOnto(const CWnd* window);
    void MoveOnto(const wxWindow* window);
    // Moves the pointer there and clicks the left button.
    void ClickAt(const wxPoint& screen);
    // Moves the pointer there and double-clicks the left button.
    void DoubleClickAt(const wxPoint& screen);
    void Click(const CWnd* window);
    void Click(const wxWindow* window);
    // Clicks a field to put the focus in it, and waits until it is there. The click is sent again
    // only when it reached no window of the field (the server had not shown the field at the
    // point yet when it came); a click that reached the field and brought no focus fails the
    // test. False, with the test failed, when the focus does not come.
    bool ClickToFocus(const CWnd* field);
    // Clicks the control of a dialog (or page) with that id; false when there is none.
    bool ClickItem(const CWnd* dialog, int id);
    // Clicks the tab of a tab strip (a property sheet's) that shows page `index`.
    bool ClickTab(const CTabCtrl* tabs, int index);
    // Moves onto, or clicks, the button of a tool bar with that command.
    bool HoverTool(const CToolBar& bar, UINT command);
    bool ClickTool(const CToolBar& bar, UINT command);
    // A key with modifiers (wxMOD_CONTROL, wxMOD_SHIFT, wxMOD_ALT), a wx key code ('A', WXK_F1).
    void Press(int key, int modifiers = 0);
    // Types text into the focused window, once a window of the program has the focus.
    void Type(const std::string& text);
    // Types text into a field: once the field has the focus, and waits until it holds `expected`
    // (the text typed, when empty). False, with the test failed, when either does not come.
    bool TypeInto(const CWnd* field, const std::string& text, const std::string& expected = {});
    // Moves the choice of a drop-down list box by one entry as a person does: a click opens its
    // list, and once the list is open on screen, `key` (WXK_DOWN, WXK_UP) moves the list's mark
    // and Return takes it; returns once the list has closed. The click is sent again while the
    // list stays shut (it reached another window, or the toolkit let it pass). False, with the
    // test failed, when the list does not open, its mark does not move or it does not close.
    bool ChooseInList(const CWnd* box, int key);
    // An item of a window's menus from the keyboard: Alt with the menu's letter, then, once the
    // menu is open, the item's letter; returns once the menu has closed again.
    void ChooseMenuItem(int menuLetter, int itemLetter);

    // Moves the pointer and lets the toolkit take the motion in, without waiting for more.
    void MoveQuickly(const wxPoint& screen);
    // Answers the toolkit's print dialog on screen as a person prints to a file: once the print
    // system has listed its printers, into the printer list (Tab), its first printer ("Print to
    // File", the only one without a print system; Space), Enter. Waits until the dialog has
    // answered; one that does not is cancelled (Escape) and fails the test, so its loop never
    // waits on.
    void PrintToFile();

private:
    std::unique_ptr<wxUIActionSimulator> m_sim;
};

// The modal windows a test expects, answered in order from inside their own loops. A modal window
// that comes up with no step left is closed and counted as unexpected. A modal window whose step
// failed is closed at once; one that stays open after its step while nothing happens (the input
// that should end it was lost, or the next step waits for a window that does not come) is closed
// once the wait gives up. Either fails the test, naming the window: a missed step never leaves a
// modal loop waiting for input that no longer comes.
class ModalScript {
public:
    using Step = std::function<void(CWnd* modal)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next modal window: the step gets it once it is on screen and active.
    ModalScript& Then(Step step);
    // Steps not taken yet, and modal windows that came when none was expected.
    size_t Pending() const { return m_steps.size(); }
    int Unexpected() const { return m_unexpected; }
    // Waits until every step has been taken.
    bool WaitDone(int rounds = kRounds);
    // Watches a window that runs a modal loop of its own (not through the modal hook) as a
    // modal window of the script: `what` says what should end it.
    void Watch(CWnd* modal, const std::string& what);

private:
    class Watchdog;
    std::deque<Step> m_steps;
    int m_unexpected = 0;
    std::unique_ptr<Watchdog> m_watchdog;
};

// A window of the screen that is not one of the program's own windows (the toolkit's print
// dialog), as the X server has it: its title and its place, the window manager's frame included.
struct ScreenWindow {
    std::string title;
    wxRect rect;
    unsigned long id = 0; // the X window
};
// The window the window manager has made active; an empty title when there is none.
ScreenWindow ActiveScreenWindow();
// What the window manager lets the user do with a window, as it announces it
// (_NET_WM_ALLOWED_ACTIONS): "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MAXIMIZE_HORZ", ...
std::vector<std::string> AllowedActions(const ScreenWindow& window);
// What the program asks the window manager for in the window's _MOTIF_WM_HINTS: flags, functions
// (move 0x4, resize 0x2, minimise 0x8, maximise 0x10, close 0x20), decorations; empty when unset.
std::vector<long> MotifHints(const ScreenWindow& window);

// What the toolkit's file dialog on screen (Open, Save As) shows: its folder, the names its file
// list shows in their order (after its filter), the names selected, and where the list's first
// row is on the screen. All empty when no file dialog is up.
struct FileDialogView {
    std::string folder;
    std::vector<std::string> listed;
    std::vector<std::string> selected;
    wxRect firstRow;
};
FileDialogView ShownFileDialog();

// Dialogs that the toolkit runs in a loop of its own (the print dialog) are no windows of the
// program, and the code that opens one does not return while it is up. A step of this script runs
// from inside that loop, once the window manager has made a window with the step's title active;
// the steps run in turn. The script looks for the window each time the loop runs its timers.
class NativeDialogScript {
public:
    using Step = std::function<void(const ScreenWindow& dialog)>;
    NativeDialogScript();
    ~NativeDialogScript();
    NativeDialogScript(const NativeDialogScript&) = delete;
    NativeDialogScript& operator=(const NativeDialogScript&) = delete;

    NativeDialogScript& Then(const std::string& title, Step step);
    size_t Pending() const;
    // Waits until every step has been taken.
    bool WaitDone(int rounds = kRounds);

private:
    class Watch;
    std::unique_ptr<Watch> m_watch;
};

// Saves what the screen shows of a window (its window-manager frame included) as a PNG under the
// test artefacts; answers the file's path, empty when it could not be written.
std::filesystem::path SaveScreenshot(const CWnd* window, const std::string& name);
std::filesystem::path SaveScreenshot(const wxWindow* window, const std::string& name);
// The whole screen.
std::filesystem::path SaveScreen(const std::string& name);
// A window of the screen that is not the program's (ActiveScreenWindow).
std::filesystem::path SaveScreenshot(const ScreenWindow& window, const std::string& name);

// The text of a window (a control's label, a dialog's caption).
std::string TextOf(const CWnd* window);

// The bell as the X server rings it: a beep of the program is heard here only when it reached
// the server. Counts the rings since the watch began.
class BellWatch {
public:
    BellWatch();
    ~BellWatch();
    BellWatch(const BellWatch&) = delete;
    BellWatch& operator=(const BellWatch&) = delete;

    // False when the server has no keyboard extension to report rings; the count stays 0.
    bool Listening() const { return m_display != nullptr; }
    // The rings the server has reported so far (the events waiting are read first).
    int Rings();

private:
    _XDisplay* m_display = nullptr;
    int m_eventBase = 0;
    int m_rings = 0;
};

} // namespace kelotest::gui
