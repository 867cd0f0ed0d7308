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
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool TitleMatches(Display* display, Window window, const std::string& title) {
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool match =
        std::strncmp(reinterpret_cast<const char*>(name.value), title.c_str(), title.size()) == 0;
    XFree(name.value);
    return match;
}

// The shown window of that title among the windows the window manager manages (the root's
// _NET_CLIENT_LIST), or 0.
Window Find(Display* display, Window root, const std::string& title) {
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, clients, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return 0;
    const auto* windows = reinterpret_cast<const Window*>(data);
    Window found = 0;
    for (unsigned long i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, windows[i], &attributes) &&
            attributes.map_state == IsViewable && TitleMatches(display, windows[i], title))
            found = windows[i];
    }
    XFree(data);
    return found;
}

// Waits for a change of the managed windows (or 20 ms at most, for a title set later).
void WaitForChange(Display* display) {
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    if (!XPending(display))
        poll(&watch, 1, 20);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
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
    XSelectInput(display, root, PropertyChangeMask);
    int status = 0;
    for (const std::string& title : titles) {
        Window shown = 0;
        // Looks for the window whenever the managed windows change, until it is there or the
        // program has ended.
        while (!shown) {
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "CloseWhenShown: %s ended before its window \"%s\" showed\n",
                             argv[2], title.c_str());
                return 1;
            }
            shown = Find(display, root, title);
            if (!shown)
                WaitForChange(display);
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = shown;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, shown, False, NoEventMask, &event);
        XFlush(display);
        // The next window is looked for once this one has gone.
        while (Find(display, root, title) == shown) {
            if (waitpid(child, &status, WNOHANG) == child)
                break;
            WaitForChange(display);
        }
    }
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
