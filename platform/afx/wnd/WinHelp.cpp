// WinHelp: a record of every call, and an HTML help book when one is installed.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>

namespace {
// Answers a help request by recording it, finding the book that belongs to the help file and
// driving one shared HTML help controller. Requests are logged before the lookup, so those that
// find no book appear in the log too. The log, the viewer switch, the controller and the last
// loaded path are process-wide and take no lock, so calls belong on the interface thread.
std::vector<AfxHelpCall>& Log() {
    static std::vector<AfxHelpCall> log;
    return log;
}
BOOL g_viewer = TRUE;

wxHtmlHelpController* Controller() {
    static wxHtmlHelpController* c = nullptr;
    if (!c)
        c = new wxHtmlHelpController(wxHF_DEFAULT_STYLE);
    return c;
}

// The book of a help file: "<base>.htb", "<base>.zip" or "<base>/<anything>.hhp".
wxString FindBook(const wxString& helpFile) {
    // For "docs/app.hlp" the tries are "docs/app.htb", "docs/app.zip", then the folder "docs/app";
    // the first hit wins.
    wxFileName fn(helpFile);
    for (const char* ext : {"htb", "zip"}) {
        wxFileName b(fn);
        b.SetExt(ext);
        if (b.FileExists())
            return b.GetFullPath();
    }
    wxFileName dir(fn.GetPath(), "");
    dir.AppendDir(fn.GetName());
    if (dir.DirExists()) {
        wxArrayString found;
        // wxDIR_FILES without wxDIR_DIRS keeps the search out of subfolders.
        wxDir::GetAllFiles(dir.GetPath(), &found, "*.hhp", wxDIR_FILES);
        if (!found.IsEmpty())
            return found[0];
    }
    return wxString();
}
} // namespace

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD_PTR dwData) {
    AfxHelpCall call;
    call.hWnd = hWndMain;
    call.helpFile = lpszHelp;
    call.command = uCommand;
    call.data = dwData;
    if ((uCommand == HELP_WM_HELP || uCommand == HELP_CONTEXTMENU) && dwData) {
        const auto* ids = reinterpret_cast<const DWORD*>(dwData);
        // The list ends at the first pair with a 0; a bound keeps a broken list from running on.
        for (int i = 0; i < 4096 && ids[0] != 0 && ids[1] != 0; ++i, ids += 2)
            call.helpIds.emplace_back(ids[0], ids[1]);
    }
    Log().push_back(call);
    const wxString book = lpszHelp ? FindBook(afxwnd::ToWx(lpszHelp)) : wxString();
    if (book.IsEmpty())
        return FALSE;
    // A book was found, so the answer is the same as with the viewer on, but no controller is
    // created.
    if (!g_viewer)
        return TRUE;
    wxHtmlHelpController* c = Controller();
    static wxString loaded;
    if (loaded != book) {
        if (!c->AddBook(wxFileName(book)))
            return FALSE;
        // Set only after AddBook succeeds, so a book that failed to load is tried again on the
        // next call.
        loaded = book;
    }
    switch (uCommand) {
    case HELP_QUIT:
        c->Quit();
        break;
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        if (!c->Display(static_cast<int>(dwData)))
            c->Display(wxString::Format("ctx%u", static_cast<unsigned>(dwData)));
        break;
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
        // The topic of the control the request came from.
        const int id = hWndMain ? GetDlgCtrlID(hWndMain) : 0;
        // Without a window the id is 0 and matches nothing, since pairs with a 0 are never stored.
        // No match shows no topic, yet the call returns TRUE.
        for (const auto& [ctl, topic] : call.helpIds)
            if (static_cast<int>(ctl) == id) {
                c->Display(static_cast<int>(topic));
                break;
            }
        break;
    }
    case HELP_KEY:
    case HELP_PARTIALKEY:
        if (dwData)
            c->KeywordSearch(afxwnd::ToWx(reinterpret_cast<LPCSTR>(dwData)));
        break;
    default:
        c->DisplayContents();
        break;
    }
    return TRUE;
}

BOOL AFXAPI AfxHelpBookInstalled(LPCSTR lpszHelp) {
    return lpszHelp && *lpszHelp && !FindBook(afxwnd::ToWx(lpszHelp)).IsEmpty();
}

const std::vector<AfxHelpCall>& AFXAPI AfxGetHelpLog() {
    return Log();
}
void AFXAPI AfxClearHelpLog() {
    Log().clear();
}
void AFXAPI AfxEnableHelpViewer(BOOL bEnable) {
    g_viewer = bEnable;
}
