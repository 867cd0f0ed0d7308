// The message loop that keeps a modal window (a dialog or a property sheet) on screen: the
// owner windows are disabled while it runs, and it pumps messages until the window ends itself
// or is destroyed.
#pragma once

#include "platform/afx/wnd/WndImpl.h"

#include <wx/evtloop.h>
#include <wx/utils.h>

namespace afxwnd {
AfxModalHook& ModalShownHook();
} // namespace afxwnd

// Shows wnd and pumps messages until ended is set or the window is gone. When the application
// quits meanwhile, the quit is posted again for the outer loop and a window that had not ended
// gets IDCANCEL in modalResult.
inline void RunModalLoop(CWnd& wnd, const BOOL& ended, int& modalResult) {
    if (ended || !wnd.m_hWnd)
        return;
    wxWindow* w = wnd.GetWx();
    wxWindowDisabler disabler(w);
    // The loop of the modal window is the active toolkit loop while it runs, so that a yield
    // inside it is not taken for a yield inside the loop that opened the window (which may be
    // yielding itself, when a click delivered by a yield opened the window).
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    w->Show();
    w->Raise();
    if (afxwnd::ModalShownHook())
        afxwnd::ModalShownHook()(&wnd);
    while (!ended && wnd.m_hWnd) {
        CWinThread* thread = AfxGetThread();
        BOOL ok;
        if (thread) {
            ok = thread->PumpMessage();
        } else {
            MSG msg;
            ok = ::GetMessage(&msg, nullptr, 0, 0);
            if (ok)
                ::DispatchMessage(&msg);
        }
        if (!ok) {
            // The application is ending: leave the quit for the outer loop.
            PostQuitMessage(0);
            if (!ended)
                modalResult = IDCANCEL;
            break;
        }
    }
}
