// CPropertySheet and CPropertyPage: a tabbed dialog of pages, modal (DoModal with OK, Cancel,
// Apply and optionally Help) or modeless (Create). Each page is a dialog template of its own,
// built when the page is first shown. Switching pages asks the old page OnKillActive (FALSE keeps
// it) and tells the new one OnSetActive; OK runs OnKillActive of the active page, then OnOK and
// OnApply of every page that was shown; Cancel runs OnCancel and OnReset. SetModified enables the
// Apply button, which applies every page with changes.
#pragma once

#include "platform/afx/wnd/CDialog.h"

#include <functional>
#include <vector>

class CPropertySheet;
class CTabCtrl;

#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSP_HASHELP 0x00000020
#define PSP_USETITLE 0x00000008

struct PROPSHEETPAGE {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    LPCSTR pszTitle;
};
struct PROPSHEETHEADER {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
};

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    void CancelToClose();
    // Marks the page changed (enables Apply) or unchanged.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bChanged; }
    CPropertySheet* GetSheet() const { return m_pSheet; }
    CString GetTitle() const { return m_strCaption; }

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    void OnOK() override;
    void OnCancel() override;

    PROPSHEETPAGE m_psp{};
    CString m_strCaption;

    // For the sheet.
    BOOL CreatePage(CWnd* pParent);
    CPropertySheet* m_pSheet = nullptr;
    BOOL m_bChanged = FALSE;
    BOOL m_bFirstSetActive = TRUE;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
};

class CPropertySheet;
// The test answer for modal property sheets, as AfxSetDialogHook is for dialogs.
using AfxSheetHook = std::function<void(CPropertySheet* pSheet)>;
void AFXAPI AfxSetSheetHook(AfxSheetHook hook);

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void AddPage(CPropertyPage* pPage);
    void RemovePage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage);
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
    CTabCtrl* GetTabControl() const;
    void PressButton(int nButton);
    void EndDialog(int nEndID);

    virtual INT_PTR DoModal();
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1),
                        DWORD dwExStyle = 0);
    virtual BOOL OnInitDialog();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADER m_psh{};
    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bModeless = FALSE;

protected:
    void BuildWindow(CWnd* pParentWnd, BOOL bModal);
    BOOL ApplyAll(); // FALSE when a page refused
    void OnTabChanging(int nOld, int nNew, BOOL& bVeto);
    void AddSlot(CPropertyPage* pPage, bool bSelect);
    BOOL MakePage(int nPage);
    afx_msg void OnClose();

    std::vector<CPropertyPage*> m_pages;
    int m_nActive = 0;
    BOOL m_bModal = FALSE;
    BOOL m_bEnded = FALSE;
    int m_nModalResult = -1;
    CTabCtrl* m_pTab = nullptr;
    BOOL m_bSwitching = FALSE;

    DECLARE_MESSAGE_MAP()
};
