#include "platform/afx/wnd/ShellOpen.h"

#include "platform/afx/wnd/CWinApp.h"
#include "platform/afx/wnd/WndImpl.h"
#include "platform/win32/ShellOpenChannel.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

#include <deque>
#include <memory>
#include <string>

namespace {

// How often a file that waits for a modal window to end looks again.
constexpr int kRetryMs = 200;

class ShellOpenListener : public wxEventLoopSourceHandler {
public:
    bool Start() {
        if (!m_channel.Listen())
            return false;
        m_source.reset(
            wxEventLoopBase::AddSourceForFD(m_channel.Descriptor(), this, wxEVENT_SOURCE_INPUT));
        if (!m_source) {
            m_channel.Close();
            return false;
        }
        m_retry.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OpenWaiting(); });
        return true;
    }

    ~ShellOpenListener() override {
        m_retry.Stop();
        m_source.reset();
        m_channel.Close();
    }

    void OnReadWaiting() override {
        for (std::string& file : m_channel.TakeRequests())
            m_waiting.push_back(std::move(file));
        // Opened from the loop, not from inside the toolkit's watch of the socket: opening may
        // run a modal window with a loop of its own.
        if (!m_waiting.empty() && !m_retry.IsRunning())
            m_retry.StartOnce(1);
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    void OpenWaiting() {
        CWinApp* app = AfxGetApp();
        if (app == nullptr) {
            m_waiting.clear();
            return;
        }
        while (!m_waiting.empty()) {
            CWnd* main = app->m_pMainWnd;
            wxWindow* frame = main && main->GetSafeHwnd() ? main->GetWx() : nullptr;
            if (frame != nullptr && !frame->IsEnabled()) {
                // A modal window runs: the file waits for it.
                if (!m_retry.IsRunning())
                    m_retry.StartOnce(kRetryMs);
                return;
            }
            const std::string file = m_waiting.front();
            m_waiting.pop_front();
            if (frame != nullptr) {
                if (frame->IsTopLevel() && static_cast<wxTopLevelWindow*>(frame)->IsIconized())
                    static_cast<wxTopLevelWindow*>(frame)->Iconize(false);
                frame->Raise();
            }
            app->OpenDocumentFile(file.c_str());
        }
    }

    CShellOpenChannel m_channel;
    std::unique_ptr<wxEventLoopSource> m_source;
    std::deque<std::string> m_waiting;
    wxTimer m_retry;
};

std::unique_ptr<ShellOpenListener>& Listener() {
    static std::unique_ptr<ShellOpenListener> listener;
    return listener;
}

} // namespace

BOOL AFXAPI AfxListenForShellOpen() {
    if (Listener())
        return TRUE;
    afxwnd::EnsureApp();
    auto listener = std::make_unique<ShellOpenListener>();
    if (!listener->Start())
        return FALSE;
    Listener() = std::move(listener);
    return TRUE;
}

void AFXAPI AfxStopShellOpen() {
    Listener().reset();
}

BOOL AFXAPI AfxPassShellOpen(LPCTSTR lpszFileName) {
    // This program answers shell opens itself: it cannot wait on its own answer.
    if (lpszFileName == nullptr || *lpszFileName == '\0' || Listener())
        return FALSE;
    return CShellOpenChannel::Send(lpszFileName) ? TRUE : FALSE;
}
