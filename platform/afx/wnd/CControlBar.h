// Control bars of a frame: CToolBar (buttons of a TOOLBAR bitmap strip, with tool tips from the
// command strings' second line), CStatusBar (panes with texts; the first one shows messages) and
// CDialogBar (the controls of a dialog template in a strip along the frame's top or bottom edge).
#pragma once

#include "platform/afx/wnd/CFrameWnd.h"

#include <vector>

#define CBRS_ALIGN_TOP 0x1000
#define CBRS_ALIGN_BOTTOM 0x4000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_TOOLTIPS 0x0010
#define CBRS_FLYBY 0x0020
#define CBRS_SIZE_DYNAMIC 0x0040
#define CBRS_TOP (CBRS_ALIGN_TOP | 0x0400)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | 0x0100)
#define TBSTYLE_FLAT 0x0800
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_CHECKED 0x0100
#define TBBS_DISABLED 0x0400
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar() = default;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    void EnableDocking(DWORD) {}
    BOOL IsVisible() const { return IsWindowVisible(); }
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The size the frame gives the bar in its layout. Tool bars and status bars are placed by
    // the toolkit's frame itself and answer 0 x 0.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    CFrameWnd* m_pDockSite = nullptr;

protected:
    DWORD m_dwStyle = 0;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // A TOOLBAR resource, or a bitmap strip of 16x15 images with SetButtons.
    BOOL LoadToolBar(UINT nIDResource);
    BOOL LoadBitmap(UINT nIDResource);
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    void Rebuild();
    std::vector<UINT> m_ids;
    std::vector<UINT> m_styles;
    CSize m_sizeImage{16, 15};
    HBITMAP m_hStrip = nullptr;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Panes by id; the texts come from the string table (an id of 0 is a separator pane).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    void ApplyWidths();
    std::vector<UINT> m_ids;
    std::vector<UINT> m_styles;
    std::vector<int> m_widths;
    std::vector<CString> m_texts;
};

// The controls of a dialog template as a bar of the frame: the frame keeps the template's height
// for it at the top (CBRS_TOP) or the bottom (CBRS_BOTTOM) and gives the rest to its view. The
// controls' commands go to the frame, which routes them to its active view as it does menu
// commands; their states come from the frame's update handlers when the program is idle.
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar() = default;
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The template's size in pixels.
    CSize m_sizeDefault;
};
