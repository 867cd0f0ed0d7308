// CDialog: modal and modeless dialogs made from dialog templates. The template (a DIALOG resource
// of the current resource module, or one registered in code) gives the caption, the size in dialog
// units and the controls with their ids and styles; the layer builds the wx controls from it, so
// GetDlgItem, the data exchange and the command routing all work by the template's ids.
//
// DoModal runs a nested loop until EndDialog. Tests can answer modal dialogs without showing them
// (AfxSetDialogHook): the hook runs after OnInitDialog with the dialog in hand and may set controls
// and press buttons; the dialog ends when it calls EndDialog.
#pragma once

#include "platform/afx/wnd/CWnd.h"

#include <functional>

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    // Modal: the result of EndDialog, or -1 when the template is missing.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSetFont(CFont* pFont);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;
    BOOL IsModal() const { return m_bModal; }
    int GetResult() const { return m_nModalResult; }

    LPCTSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // Builds the window from the template (shared by Create and DoModal).
    BOOL CreateFromTemplate(LPCTSTR lpszTemplateName, CWnd* pParentWnd, BOOL bModal);
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();

    BOOL m_bModal = FALSE;
    BOOL m_bEnded = FALSE;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
};

// The test answer for modal dialogs: called once the dialog is initialised (OnInitDialog has run)
// and before it is shown. It typically sets controls and sends WM_COMMAND IDOK or IDCANCEL (or
// calls EndDialog); it may also show the window or post a message for the modal loop. When the
// dialog is still open after the hook, it runs modally as usual.
using AfxDialogHook = std::function<void(CDialog* pDlg)>;
void AFXAPI AfxSetDialogHook(AfxDialogHook hook);

// Called once a modal dialog or property sheet is on screen, from its own loop, just before the
// loop waits for input: a GUI test drives the window from here with real mouse and key events.
// The hook may pump messages; a modal window opened meanwhile calls it again from its own loop.
using AfxModalHook = std::function<void(CWnd* pModal)>;
void AFXAPI AfxSetModalHook(AfxModalHook hook);

// Dialog-unit conversion of the layer's dialog font: pixels = units * base / 4 (x) or / 8 (y).
CSize AFXAPI AfxGetDialogBaseUnits();
LONG GetDialogBaseUnits();
