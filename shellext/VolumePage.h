// The Volumes page of a CD drive's property sheet: the list of the disc's sessions, refreshed on
// F5 and on media changes of the drive, and the chosen session mounted on a double click, OK or
// Apply.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CListCtrl.h"
#include "platform/afx/wnd/CPropertySheet.h"

#include <memory>

class CVolumeList;

// Private messages of the page.
constexpr UINT WM_SHX_MOUNT = WM_USER + 42;   // mount the selected line
constexpr UINT WM_SHX_REFRESH = WM_USER + 43; // refresh the list; wParam: quiet
constexpr UINT_PTR kShxMountTimer = 42;
constexpr UINT kShxMountPendingMs = 8000;

class CVolumePage : public CPropertyPage {
public:
    CVolumePage(UINT nTemplate, LPCSTR pszTitle, int drive);
    ~CVolumePage() override;

    CVolumeList* GetVolumeList() const { return m_pList.get(); }
    CListCtrl& GetListCtrl() { return m_list; }
    BOOL IsMountPending() const { return m_bMountPending; }

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    BOOL OnKillActive() override;
    void OnReset() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnMount();
    void OnRefresh(BOOL bQuiet);
    void OnDeviceChange(WPARAM event, LPARAM record);
    void UpdateApply();
    void Destroyed();

    CListCtrl m_list;
    std::unique_ptr<CVolumeList> m_pList;
    int m_nDrive;
    BOOL m_bMountPending = FALSE;
    BOOL m_bRefreshPosted = FALSE;
    BOOL m_bCounted = FALSE;
    CString m_strTemplate;
};
