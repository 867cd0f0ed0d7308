// The application object, its message loop and the message boxes.
#include "platform/afx/wnd/WndImpl.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Registry.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Runs the program from start to exit: AfxWinMain sets up the display and the application object,
// calls InitInstance, and lets Run pump messages until a quit message ends it with the exit code.
// A CWinApp must be constructed before AfxWinMain, because its constructor registers it in g_app,
// through which the global functions reach it. Idle work runs between bursts of messages and frees
// wrappers and timers that are no longer needed. File commands go to the document manager, which
// exists once a template has been added, while the recent-file list is kept in memory and mirrored
// to the registry. Message boxes end up in one MessageBox function that asks a hook or shows a wx
// dialog, and logs the answer.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnUpdateRecentFileMenu)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

using namespace afxwnd;

namespace {
// Set by the CWinApp constructor and cleared by the destructor of the same object. It does not own
// the application.
CWinApp* g_app = nullptr;
}

// ---- CWinThread ----

BOOL CWinThread::InitInstance() {
    // FALSE makes AfxWinMain skip Run and go straight to ExitInstance. CWinApp overrides this with
    // TRUE.
    return FALSE;
}
int CWinThread::ExitInstance() {
    // After Run, m_msgCur still holds the WM_QUIT message, so its wParam is the code given to
    // PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}
CWnd* CWinThread::GetMainWnd() {
    // An active window takes precedence over the main window, so message boxes and help started
    // through AfxGetMainWnd belong to it.
    return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // The window chain from the target up to its top-level window, then the main window.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        // Handles without a permanent CWnd are passed over and the walk goes on with their parent.
        // The innermost window is asked first, so a control can take a key before its dialog or
        // frame sees it.
        if (CWnd* p = CWnd::FromHandlePermanent(h)) {
            if (p->PreTranslateMessage(pMsg))
                return TRUE;
            if (p->GetWx()->IsTopLevel())
                break;
        }
    }
    // FALSE tells PumpMessage that nobody consumed the message, so it is translated and dispatched
    // as usual.
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    // Timer ticks and null messages do not start a new round of idle work; otherwise a fast timer
    // would refresh the command UI on each tick.
    return pMsg->message != WM_TIMER && pMsg->message != WM_NULL;
}

BOOL CWinThread::PumpMessage() {
    // GetMessage blocks while the queue is empty and returns zero for WM_QUIT, which is what ends
    // Run.
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    (void)lCount;
    FreeRetiredWrappers();
    FreeDeadTimers();
    bool more = false;
    if (wxTheApp)
        more = wxTheApp->ProcessIdle();
    // TRUE while wx asks for more idle time, which makes Run call again as long as no message is
    // waiting.
    return more;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        MSG peek;
        // Idle passes go on until a message arrives or OnIdle reports that it is done. With bIdle
        // FALSE the loop falls through to PumpMessage, which sleeps in GetMessage instead of using
        // the processor.
        while (bIdle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++))
                bIdle = FALSE;
        do {
            if (!PumpMessage()) {
                // The wrappers and timers of the last windows to go have no idle time after
                // them: they go now.
                FreeRetiredWrappers();
                FreeDeadTimers();
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur)) {
                // A real message starts idle work over from count 0, so the next quiet moment
                // updates the command UI again.
                bIdle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

// ---- CCommandLineInfo ----

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    (void)bLast;
    // Flags arrive without their dash. Unknown ones are ignored, and no flag is ever taken as a
    // file name.
    if (bFlag) {
        if (std::strcmp(pszParam, "p") == 0 || std::strcmp(pszParam, "P") == 0)
            m_nShellCommand = FilePrint;
        else if (std::strcmp(pszParam, "pt") == 0)
            m_nShellCommand = FilePrintTo;
        else if (std::strcmp(pszParam, "Unregister") == 0 ||
                 std::strcmp(pszParam, "unregserver") == 0)
            m_nShellCommand = AppUnregister;
        else if (std::strcmp(pszParam, "Embedding") == 0)
            m_bRunEmbedded = TRUE;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        // Only the default command becomes FileOpen; a print flag given earlier stays in force.
        // For "-pt a.doc lp1" the flag sets FilePrintTo, a.doc becomes the file name without
        // changing the command, and lp1 then becomes the printer name.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
        m_strPrinterName = pszParam;
    }
}

// ---- CWinApp ----

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    // The application constructed last is the one AfxGetApp returns.
    g_app = this;
    if (lpszAppName)
        m_pszAppName = strdup(lpszAppName);
    m_pszHelpFilePath = strdup("");
    m_hInstance = AfxGetInstanceHandle();
}

CWinApp::~CWinApp() {
    delete m_pDocManager;
    m_pDocManager = nullptr;
    // These strings are released with free, so code that sets one of the pointers must give it
    // memory from strdup or malloc, never a literal or memory from new.
    std::free(const_cast<char*>(m_pszAppName));
    std::free(const_cast<char*>(m_pszExeName));
    std::free(const_cast<char*>(m_pszHelpFilePath));
    std::free(const_cast<char*>(m_pszRegistryKey));
    std::free(const_cast<char*>(m_pszProfileName));
    // The check keeps a second application object from clearing the pointer to the one still
    // registered.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run() {
    // Without a main window nothing would ever post a quit message and the loop would wait
    // forever, so one is posted here unless one is already pending.
    if (!m_pMainWnd && !QuitPosted(nullptr))
        PostQuitMessage(0);
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) {
    // Toolbars and menus are refreshed on the first pass of an idle round only. The m_hWnd test
    // skips a frame whose window does not exist.
    if (lCount <= 0) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd); frame && frame->m_hWnd)
            frame->OnUpdateCmdUI();
    }
    const BOOL more = CWinThread::OnIdle(lCount);
    // Count 0 always asks for another pass, so each undisturbed idle round has at least two; from
    // count 1 on, wx decides.
    return lCount < 1 || more;
}

void CWinApp::SetHelpFilePath(LPCTSTR lpszPath) {
    std::free(const_cast<char*>(m_pszHelpFilePath));
    m_pszHelpFilePath = strdup(lpszPath ? lpszPath : "");
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWnd* pMain = AfxGetMainWnd();
    ::WinHelp(pMain ? pMain->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    (void)nIDPrompt;
    CWnd* pMain = AfxGetMainWnd();
    return ::MessageBox(pMain ? pMain->m_hWnd : nullptr, lpszPrompt, m_pszAppName, nType);
}

BOOL CWinApp::SaveAllModified() {
    // With no document manager there are no documents to save, so the caller may go on.
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

// ---- the recent-file list ----

namespace {
constexpr const char* kRecentSection = "Recent File List";

// The application's key below HKEY_CURRENT_USER: Software\<registry key>\<profile name>.
std::string RecentFileKey(const CWinApp& app) {
    // The application name stands in for a missing profile name. With registry key "Org" and
    // profile "Tool" the result is Software\Org\Tool\Recent File List. An empty result means the
    // list has no place in the registry and lives in memory only.
    const char* profile = app.m_pszProfileName ? app.m_pszProfileName : app.m_pszAppName;
    if (!app.m_pszRegistryKey || !*app.m_pszRegistryKey || !profile)
        return {};
    return std::string("Software\\") + app.m_pszRegistryKey + "\\" + profile + "\\" +
           kRecentSection;
}
} // namespace

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    if (!lpszPathName || !*lpszPathName || m_nMaxMRU == 0)
        return;
    // The copy is needed because the argument may point into m_recentFiles, which the next steps
    // change.
    const std::string path = lpszPathName;
    // Removing the path before inserting it keeps the list free of duplicates, newest first. With
    // a maximum of 3 and the list A, B, C, adding C gives C, A, B; adding D to that gives D, C, A.
    // Paths are compared exactly, including case.
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path),
                        m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
    SaveRecentFileList();
}

void CWinApp::SaveRecentFileList() {
    const std::string key = RecentFileKey(*this);
    HKEY hKey = nullptr;
    if (!key.empty() && RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                       nullptr, &hKey, nullptr) == ERROR_SUCCESS) {
        // All m_nMaxMRU slots are visited so that a shortened list leaves no old entries behind.
        // With a maximum of 4 and two files, File1 and File2 are written, and File3 and File4 are
        // deleted.
        for (UINT i = 0; i < m_nMaxMRU; ++i) {
            const std::string name = "File" + std::to_string(i + 1);
            if (i < m_recentFiles.size())
                RegSetValueEx(hKey, name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(m_recentFiles[i].c_str()),
                              static_cast<DWORD>(m_recentFiles[i].size() + 1));
            else
                RegDeleteValue(hKey, name.c_str());
        }
        RegCloseKey(hKey);
    }
    // The menu is updated even when no registry key could be opened, since the list in memory has
    // changed either way.
    ShowRecentFiles(m_recentFiles);
}

void CWinApp::OnUpdateRecentFileMenu(UINT nID, CCmdUI* pCmdUI) {
    // The first menu item has index 0, so with two files the first two items are enabled and the
    // rest are greyed.
    pCmdUI->Enable(nID - ID_FILE_MRU_FILE1 < m_recentFiles.size());
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    const std::size_t index = nID - ID_FILE_MRU_FILE1;
    // FALSE marks the command as not handled, so command routing can go on. A failed open below
    // still returns TRUE, since the command was dealt with.
    if (index >= m_recentFiles.size())
        return FALSE;
    // A copy, because opening a file can reorder the list and leave a reference pointing at
    // another entry.
    const std::string path = m_recentFiles[index];
    // A file that cannot be opened any more leaves the list.
    if (OpenDocumentFile(path.c_str()) == nullptr) {
        m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path),
                            m_recentFiles.end());
        SaveRecentFileList();
    }
    return TRUE;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // The manager is created with the first template and deleted in the destructor. Until then
    // file new and file open do nothing, and OpenDocumentFile returns null.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (int i = 1; i < m_argc; ++i) {
        const char* p = m_argv[i];
        // Only a dash makes a flag. A leading slash does not, because it starts an absolute path
        // here: "-p" reaches ParseParam as the flag "p", while "/home/a.doc" arrives whole as a
        // file name.
        const BOOL bFlag =
            (p[0] == '-' || p[0] == '/') && p[1] != 0 && p[0] != '/' ? TRUE : (p[0] == '-');
        rCmdInfo.ParseParam(bFlag ? p + 1 : p, bFlag, i == m_argc - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    // FALSE is returned only when the named file could not be opened, so InitInstance can use the
    // result to stop the start.
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    std::free(const_cast<char*>(m_pszRegistryKey));
    m_pszRegistryKey = strdup(lpszRegistryKey ? lpszRegistryKey : "");
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // The list cannot be longer than the range of menu command ids, which has room for 16 files; a
    // request for 20 gives 16, and 0 turns the list off.
    m_nMaxMRU = std::min<UINT>(nMaxMRU, ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1 + 1);
    m_recentFiles.clear();
    // SetRegistryKey has to be called before this, or the key is empty and no saved files are
    // read.
    const std::string key = RecentFileKey(*this);
    HKEY hKey = nullptr;
    if (!key.empty() &&
        RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        for (UINT i = 0; i < m_nMaxMRU; ++i) {
            const std::string name = "File" + std::to_string(i + 1);
            char value[4096] = {};
            // One byte is held back so that the zero-filled buffer stays terminated even if the
            // stored text has no ending zero. A value that does not fit makes the query fail and
            // is skipped.
            DWORD type = 0, size = sizeof value - 1;
            if (RegQueryValueEx(hKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value),
                                &size) == ERROR_SUCCESS &&
                type == REG_SZ && value[0])
                m_recentFiles.emplace_back(value);
        }
        RegCloseKey(hKey);
    }
    ShowRecentFiles(m_recentFiles);
}
void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
    (void)bCompat;
}

// Profile settings: kept in memory here; the program's own settings go through the registry
// store of the kernel layer.
namespace {
std::map<std::string, std::string>& Profile() {
    // Integers and strings share this map as text, so a number written with WriteProfileInt can be
    // read back by GetProfileString.
    static std::map<std::string, std::string> p;
    return p;
}
std::string ProfileKey(LPCTSTR s, LPCTSTR e) {
    return std::string(s ? s : "") + "\\" + (e ? e : "");
}
} // namespace

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    auto it = Profile().find(ProfileKey(lpszSection, lpszEntry));
    // The default applies only when the entry is missing; an entry whose text does not start with
    // a number yields 0.
    return it == Profile().end() ? static_cast<UINT>(nDefault)
                                 : static_cast<UINT>(std::strtol(it->second.c_str(), nullptr, 10));
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    Profile()[ProfileKey(lpszSection, lpszEntry)] = std::to_string(nValue);
    return TRUE;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    auto it = Profile().find(ProfileKey(lpszSection, lpszEntry));
    return it == Profile().end() ? CString(lpszDefault) : CString(it->second);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    // A null value deletes the entry, so later reads return the caller's default again.
    if (!lpszValue)
        Profile().erase(ProfileKey(lpszSection, lpszEntry));
    else
        Profile()[ProfileKey(lpszSection, lpszEntry)] = lpszValue;
    return TRUE;
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursor(nullptr, lpszCursorName);
}
HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIcon(nullptr, MAKEINTRESOURCE(nIDResource));
}
HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    return ::LoadIcon(nullptr, lpszResourceName);
}
HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const {
    return ::LoadIcon(nullptr, lpszIconName);
}

void CWinApp::DoWaitCursor(int nCode) {
    EnsureApp();
    // Calls nest: the cursor appears when the count goes from 0 to 1 and disappears when it
    // returns to 0. With +1, +1, -1, -1 it stays busy until the last call. A surplus -1 is
    // ignored, so the count never goes negative.
    if (nCode > 0) {
        if (m_nWaitCursorCount++ == 0)
            wxBeginBusyCursor();
    } else if (nCode < 0) {
        if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0)
            wxEndBusyCursor();
    } else if (m_nWaitCursorCount > 0 && !wxIsBusy()) {
        wxBeginBusyCursor();
    }
}

void CWinApp::OnFileNew() {
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

void CWinApp::OnAppExit() {
    // The main window gets the same WM_CLOSE as from its close button, so its own close handling
    // decides what happens. No quit message is posted here.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnHelp() {
    WinHelp(0, HELP_CONTENTS);
}
void CWinApp::OnHelpIndex() {
    WinHelp(0, HELP_INDEX);
}
void CWinApp::OnHelpFinder() {
    WinHelp(0, HELP_FINDER);
}
void CWinApp::OnContextHelp() {}

// ---- globals ----

CWinApp* AFXAPI AfxGetApp() {
    return g_app;
}
CWinThread* AFXAPI AfxGetThread() {
    return g_app;
}

CWnd* AFXAPI AfxGetMainWnd() {
    return g_app ? g_app->GetMainWnd() : nullptr;
}

LPCTSTR AFXAPI AfxGetAppName() {
    return g_app ? g_app->m_pszAppName : nullptr;
}

BOOL AFXAPI AfxWinInit(int argc, char** argv) {
    const bool display = EnsureApp();
    if (g_app) {
        g_app->m_argc = argc;
        g_app->m_argv = argv;
        if (!g_app->m_pszExeName) {
            const char* exe = argc > 0 && argv && argv[0] ? argv[0] : "Kelo";
            // Only the part after the last slash is kept: "/usr/bin/tool" gives "tool".
            const char* slash = std::strrchr(exe, '/');
            g_app->m_pszExeName = strdup(slash ? slash + 1 : exe);
        }
        // This must follow the executable name, which it copies. The second strdup gives each
        // pointer its own memory, as the destructor frees both.
        if (!g_app->m_pszAppName)
            g_app->m_pszAppName = strdup(g_app->m_pszExeName);
    }
    return display ? TRUE : FALSE;
}

int AFXAPI AfxWinMain(int argc, char** argv) {
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "%s: cannot open the display (DISPLAY is not set or not reachable)\n",
                     AfxGetAppName() ? AfxGetAppName() : "Kelo");
        return -1;
    }
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    int result = -1;
    // A FALSE from InitInstance is an orderly end without a message loop; ExitInstance then
    // supplies the exit code. On the other path, Run calls ExitInstance itself.
    if (app->InitInstance())
        result = app->Run();
    else
        result = app->ExitInstance();
    // The settings the run changed are written once, as it closes.
    FlushRegistry();
    // The last idle pass has to come before wxEntryCleanup, which shuts the library down.
    if (wxTheApp) {
        wxTheApp->ProcessIdle();
        wxEntryCleanup();
    }
    return result;
}

void AFXAPI AfxPumpPending(UINT nMilliseconds) {
    EnsureApp();
    const wxLongLong until = wxGetLocalTimeMillis() + nMilliseconds;
    // The body runs at least once, so 0 milliseconds handles what is pending and returns. Messages
    // are dispatched directly, without the PreTranslateMessage step that PumpMessage takes.
    do {
        RunWxEvents(nMilliseconds > 0);
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Removing WM_QUIT here would keep the outer Run from ever ending, so it is posted
            // again with its exit code. The break is needed because the peek would otherwise fetch
            // the same message over and over.
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam)); // leave it for the loop that owns it
                break;
            }
            ::DispatchMessage(&m);
        }
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    } while (wxGetLocalTimeMillis() < until);
    FreeRetiredWrappers();
    FreeDeadTimers();
}

// ---- message boxes ----

namespace {
AfxMessageBoxHook& BoxHook() {
    // Created on first use, so a hook can be set even while other static objects are still being
    // constructed.
    static AfxMessageBoxHook hook;
    return hook;
}
std::vector<AfxMessageBoxRecord>& BoxLog() {
    static std::vector<AfxMessageBoxRecord> log;
    return log;
}
} // namespace

void AFXAPI AfxSetMessageBoxHook(AfxMessageBoxHook hook) {
    BoxHook() = std::move(hook);
}
const std::vector<AfxMessageBoxRecord>& AFXAPI AfxGetMessageBoxLog() {
    return BoxLog();
}
void AFXAPI AfxClearMessageBoxLog() {
    BoxLog().clear();
}

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    AfxMessageBoxRecord rec;
    rec.text = lpText;
    rec.caption =
        lpCaption ? CString(lpCaption) : CString(AfxGetAppName() ? AfxGetAppName() : "Error");
    rec.type = uType;
    // The hook answers in place of the user. This comes before EnsureApp and any wx call, so a
    // hooked box needs no display, yet it is logged like a shown one.
    if (BoxHook()) {
        rec.answer = BoxHook()(rec);
        BoxLog().push_back(rec);
        return rec.answer;
    }
    EnsureApp();
    long style = 0;
    // The low bits pick the buttons, and the masks below pick the icon and default button.
    // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 becomes wxYES_NO | wxICON_QUESTION |
    // wxNO_DEFAULT.
    switch (uType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case MB_YESNO:
        style = wxYES_NO;
        break;
    case MB_YESNOCANCEL:
        style = wxYES_NO | wxCANCEL;
        break;
    case MB_RETRYCANCEL:
        // wx has no retry or abort buttons, so these types borrow OK/Cancel and Yes/No/Cancel. The
        // labels set below and the answers mapped after ShowModal must stay in step with this
        // choice.
        style = wxOK | wxCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        style = wxYES_NO | wxCANCEL;
        break;
    default:
        style = wxOK;
        break;
    }
    switch (uType & MB_ICONMASK) {
    case MB_ICONHAND:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        style |= wxICON_WARNING;
        break;
    case MB_ICONASTERISK:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    if ((uType & MB_DEFMASK) == MB_DEFBUTTON2)
        style |= wxNO_DEFAULT;
    // Owned by the window the user works in, the box stays above it and cannot hide behind it.
    wxMessageDialog dlg(SafeOwner(hWnd ? WxOf(hWnd) : nullptr), ToWx(lpText), ToWx(rec.caption),
                        style | wxCENTRE);
    if ((uType & MB_TYPEMASK) == MB_RETRYCANCEL)
        dlg.SetOKCancelLabels("&Retry", "Cancel");
    if ((uType & MB_TYPEMASK) == MB_ABORTRETRYIGNORE)
        dlg.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    const int r = dlg.ShowModal();
    int answer = IDOK;
    switch (uType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        answer = r == wxID_OK ? IDOK : IDCANCEL;
        break;
    case MB_YESNO:
        answer = r == wxID_YES ? IDYES : IDNO;
        break;
    case MB_YESNOCANCEL:
        answer = r == wxID_YES ? IDYES : r == wxID_NO ? IDNO : IDCANCEL;
        break;
    case MB_RETRYCANCEL:
        answer = r == wxID_OK ? IDRETRY : IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        // Follows the borrowed buttons: Yes carries Abort, No carries Retry and Cancel carries
        // Ignore.
        answer = r == wxID_YES ? IDABORT : r == wxID_NO ? IDRETRY : IDIGNORE;
        break;
    default:
        answer = IDOK;
        break;
    }
    rec.answer = answer;
    BoxLog().push_back(rec);
    return answer;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    // Going through the application gives the box its owner window and caption. Without one, the
    // box has no owner and MessageBox falls back to the caption "Error".
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBox(nullptr, lpszText, nullptr, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    // A missing string resource still produces a box, so the event is not lost: id 123 shows
    // "Message 123".
    if (!text.LoadString(nIDPrompt))
        text.Format("Message %u", nIDPrompt);
    // A help id of -1 means none was given, and the prompt's own id takes its place.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
