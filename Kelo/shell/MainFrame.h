// The program's main window: the MDI frame with the main menu, the tool bar and the two-pane
// status bar (messages, current recorder). It remembers its placement, places new document
// windows, answers the instance query, tells the file browsers when drives change and owns the
// modeless About window. With the application object it handles the program-wide commands.
#pragma once

#include "platform/afx/wnd/CControlBar.h"
#include "platform/afx/wnd/CFrameWnd.h"

#include <functional>

class CDlgAbout;

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Shows the frame at the placement of "WindowPos"; a show state other than show-normal
    // (from the command line) replaces the stored one.
    void ShowWithPlacement(int nCmdShow);
    // The placement as the frame would store it now.
    WINDOWPLACEMENT GetPlacement() const;
    void SavePlacement();
    // Reloads the main menu from the current resource module (after a language switch).
    void ReloadMenu();
    // Closes the frame after that many milliseconds of the message loop.
    void CloseAfter(UINT milliseconds);

    CStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CToolBar& GetToolBar() { return m_wndToolBar; }
    CDlgAbout* GetAboutWindow() const { return m_pAbout; }

    // Places a new MDI child: the second child takes the left half and the first the right
    // half; otherwise the child goes to the remembered rectangle. The rectangle is used once.
    void PlaceChildFrame(CWnd* pChild);

    // The clock of the device-change rule, in milliseconds since the program started; a test
    // hands in its own.
    void SetClock(std::function<DWORD()> clock) { m_clock = std::move(clock); }

    // The device-change rule alone: TRUE when the change is to be handled at time now (ms).
    BOOL TakeDeviceChange(DWORD now);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The active document window first, as ever; Write CD and Compilation Info that it does not
    // answer (the file browser) go to the compilation window the user worked in last.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSysColorChange();
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg LRESULT OnAboutClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInstanceQuery(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    afx_msg void OnNewFileBrowser();
    afx_msg void OnUpdateNewFileBrowser(CCmdUI* pCmdUI);
    afx_msg void OnAbout();
    afx_msg void OnUpdateAbout(CCmdUI* pCmdUI);
    afx_msg void OnChooseRecorder();
    afx_msg void OnUpdateChooseRecorder(CCmdUI* pCmdUI);
    afx_msg void OnEject();
    afx_msg void OnUpdateEject(CCmdUI* pCmdUI);
    // The disc tools.
    afx_msg void OnCDInfo();
    afx_msg void OnUpdateCDInfo(CCmdUI* pCmdUI);
    afx_msg void OnSaveTrack();
    // Save Track and View Track: while the reader list holds a drive.
    afx_msg void OnUpdateTrackTools(CCmdUI* pCmdUI);
    afx_msg void OnViewTrack();
    afx_msg void OnEraseCDRW();
    afx_msg void OnUpdateEraseCDRW(CCmdUI* pCmdUI);
    afx_msg void OnPreferences();
    afx_msg void OnIsoConversion();
    afx_msg void OnAutodetectCDRom();
    DECLARE_MESSAGE_MAP()

    // Keeps the normal rectangle while the frame is neither maximized nor minimized.
    void RememberNormalRect();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CDlgAbout* m_pAbout = nullptr;
    CMenu* m_pMenu = nullptr;
    DWORD m_nLastDeviceChange = 0;
    CRect m_rcNormal;
    std::function<DWORD()> m_clock;
};

// Pane 0 of the main frame's status bar, shown at once (also during long work).
void SetStatusText(LPCSTR text);
void SetStatusTextId(UINT nID);
// Pane 1, the current recorder.
void SetRecorderStatusText(LPCSTR text);
// A child frame reports its placement (null: the frame was resized, forget the rectangle).
void RememberChildPlacement(CWnd* pChild);
// A new child frame asks to be placed.
void PlaceChildFrame(CWnd* pChild);

// The tool bar's buttons (0 is a separator).
extern const UINT kMainToolBarButtons[18];
// Milliseconds since the program started.
DWORD GetProgramClock();
