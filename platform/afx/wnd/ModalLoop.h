// The message loop that keeps a modal window (a dialog or a property sheet) on screen: the
// owner windows are disabled while it runs, and it pumps messages until the window ends itself
// or is destroyed.
#pragma once

#include "platform/afx/wnd/WndImpl.h"

#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace afxwnd {
AfxModalHook& ModalShownHook();

// Brings a modal window back to the front, with the focus, when its owner is activated.
class ModalFront {
public:
    explicit ModalFront(wxWindow* modal) : m_modal(modal) {}
    void OnOwnerActivated(wxActivateEvent& e) {
        e.Skip();
        if (!e.GetActive() || !m_modal)
            return;
        wxWeakRef<wxWindow> modal = m_modal;
        modal->CallAfter([modal] {
            if (modal && modal->IsShown()) {
                modal->Raise();
                modal->SetFocus();
            }
        });
    }

private:
    wxWeakRef<wxWindow> m_modal;
};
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
    // The owner may reach the screen only now (the main window at start-up, when a file on the
    // command line asks its first question): whenever the window manager activates the disabled
    // owner, the modal window comes back to the front with the focus, as it does under the
    // system's own window manager.
    wxWindow* owner = w->GetParent() ? wxGetTopLevelParent(w->GetParent()) : nullptr;
    afxwnd::ModalFront front(w);
    wxWeakRef<wxWindow> ownerRef(owner);
    if (owner)
        owner->Bind(wxEVT_ACTIVATE, &afxwnd::ModalFront::OnOwnerActivated, &front);
    afxwnd::PushModal(w);
    w->Show();
    w->Raise();
    w->SetFocus();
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
    afxwnd::PopModal(w);
    if (ownerRef)
        ownerRef->Unbind(wxEVT_ACTIVATE, &afxwnd::ModalFront::OnOwnerActivated, &front);
}
