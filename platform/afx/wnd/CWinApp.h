// CWinApp: the application object and its message loop. There is one, constructed as a global of
// the program (or of a test); AfxWinMain (or a test fixture) starts the wx application, calls
// InitInstance and runs the loop until the main window closes or PostQuitMessage.
//
// The loop is the class library's: PumpMessage takes one message (wx events are dispatched on the
// way) and returns FALSE when WM_QUIT came; between messages OnIdle is called with a growing count
// until it returns FALSE.
#pragma once

#include "platform/afx/wnd/CWnd.h"

#include <functional>
#include <string>
#include <vector>

class CDocManager;
class CDocTemplate;
class CDocument;
class CRecentFileList;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    MSG m_msgCur{};

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual CWnd* GetMainWnd();
};

class CCommandLineInfo : public CObject {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr; // the class library's help-file path (owned)
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    CDocManager* m_pDocManager = nullptr;
    int m_nWaitCursorCount = 0;
    // The command-line arguments after the program name.
    int m_argc = 0;
    char** m_argv = nullptr;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    virtual BOOL SaveAllModified();
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // Reads the recent-file list (nMaxMRU entries at most) from the application's registry key,
    // section "Recent File List", and shows it in the File menus in place of the item
    // ID_FILE_MRU_FILE1 ("Previous File", greyed while the list is empty).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // The recent files, the last one opened or saved first.
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    void Enable3dControls() {}
    void SetDialogBkColor(COLORREF = 0, COLORREF = 0) {}
    // Replaces the help-file path (copied).
    void SetHelpFilePath(LPCTSTR lpszPath);

    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    // nCode 1 begins, -1 ends, 0 restores the wait cursor; calls nest.
    virtual void DoWaitCursor(int nCode);

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnAppExit();
    afx_msg void OnHelp();
    afx_msg void OnHelpIndex();
    afx_msg void OnHelpFinder();
    afx_msg void OnContextHelp();

    afx_msg void OnUpdateRecentFileMenu(UINT nID, CCmdUI* pCmdUI);
    afx_msg BOOL OnOpenRecentFile(UINT nID);
    // Writes the list to the registry and into the File menus.
    void SaveRecentFileList();
    std::vector<std::string> m_recentFiles;
    UINT m_nMaxMRU = 0;
    DECLARE_MESSAGE_MAP()
};

CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
CWinThread* AFXAPI AfxGetThread();
LPCTSTR AFXAPI AfxGetAppName();
// Starts the wx application around the CWinApp object and runs it; what main() of a program calls.
int AFXAPI AfxWinMain(int argc, char** argv);
// For tests and command-line programs: starts wx (once per process) without running the loop; the
// CWinApp object must exist. FALSE when no display can be opened: the application's names are set
// all the same, no window can be made, and the message functions serve the posted messages alone.
BOOL AFXAPI AfxWinInit(int argc = 0, char** argv = nullptr);
// Runs the pending events and posted messages until none are left (tests use it to let timers
// and posted messages through); waits up to nMilliseconds for a timer to fire when bWaitTimers.
void AFXAPI AfxPumpPending(UINT nMilliseconds = 0);

// Message boxes. The hook, when set, answers instead of showing a box: it receives the text, the
// caption and the MB_ style and returns the button id (IDOK, IDYES, ...). Every box is recorded
// either way.
struct AfxMessageBoxRecord {
    CString text;
    CString caption;
    UINT type = 0;
    UINT helpId = 0;
    int answer = 0;
};
using AfxMessageBoxHook = std::function<int(const AfxMessageBoxRecord& box)>;
void AFXAPI AfxSetMessageBoxHook(AfxMessageBoxHook hook);
// The boxes shown (or answered) since the last clear.
const std::vector<AfxMessageBoxRecord>& AFXAPI AfxGetMessageBoxLog();
void AFXAPI AfxClearMessageBoxLog();
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
