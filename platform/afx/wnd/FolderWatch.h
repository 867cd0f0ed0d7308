// Watching a folder for a window: while a window shows the entries of a folder, a change to them
// made by anyone (a file made, deleted, renamed or written, here or by another program) posts the
// window a message, so that it reads the folder again. Changes that come in a burst post one
// message until the window has taken it (Rearm).
#pragma once

#include "platform/afx/AfxDefs.h"
#include "platform/afx/wnd/WinUser.h"

class CFolderWatch {
public:
    CFolderWatch();
    ~CFolderWatch();
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Watches the folder at path for hWnd, posting it message (wParam and lParam 0) at a change;
    // any folder watched before is let go. FALSE (and nothing watched) for an empty path or a
    // folder the system cannot watch.
    BOOL Watch(HWND hWnd, UINT message, LPCSTR path);
    // Lets the folder go; no message is posted any more.
    void Stop();
    // The window has read the folder again: the next change posts a message again.
    void Rearm() { m_bPosted = FALSE; }

private:
    static void OnChanged(void* monitor, void* file, void* other, int event, void* self);

    void* m_pMonitor = nullptr;
    HWND m_hWnd = nullptr;
    UINT m_nMessage = 0;
    BOOL m_bPosted = FALSE;
};
