// Starts a program, waits until a top-level window whose title begins with the given text is
// shown, asks it to close as the window manager's close button does (WM_DELETE_WINDOW) and waits
// for the program to end; exits with its status. With several titles (separated by "+") the
// windows are closed in that order, each once it shows: a dialog the program opens over its
// frame as it starts, then the frame. The start-and-close benchmark runs the program and its
// yardstick through it alike:
//
//   CloseWhenShown TITLE[+TITLE...] PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool TitleMatches(Display* display, Window window, const std::string& title) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool match = std::strncmp(reinterpret_cast<const char*>(name.value), title.c_str(),
                                    title.size()) == 0;
    XFree(name.value);
    return match;
}

// The viewable window of that title among window and the windows below it (the window manager
// puts a program's window into a frame of its own).
Window Find(Display* display, Window window, const std::string& title, int depth) {
    XWindowAttributes attributes{};
    if (depth > 0 && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable && TitleMatches(display, window, title))
        return window;
    if (depth > 3)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = Find(display, children[i], title, depth + 1);
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // a window that went while it was looked at
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: CloseWhenShown TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "CloseWhenShown: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    std::vector<std::string> titles;
    for (std::string rest = argv[1];;) {
        const std::size_t plus = rest.find('+');
        titles.push_back(rest.substr(0, plus));
        if (plus == std::string::npos)
            break;
        rest.erase(0, plus + 1);
    }
    const Window root = DefaultRootWindow(display);
    int status = 0;
    for (const std::string& title : titles) {
        Window shown = 0;
        // Looks for the window every millisecond until it is there or the program has ended.
        while (!shown) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "CloseWhenShown: %s ended before its window \"%s\" showed\n",
                             argv[2], title.c_str());
                return 1;
            }
            shown = Find(display, root, title, 0);
            if (!shown) {
                timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
            }
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = shown;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, shown, False, NoEventMask, &event);
        XFlush(display);
        // The next window is looked for once this one has gone.
        while (Find(display, root, title, 0) == shown) {
            if (waitpid(child, &status, WNOHANG) == child)
                break;
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
