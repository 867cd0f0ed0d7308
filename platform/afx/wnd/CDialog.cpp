// Dialogs from templates, modal and modeless.
#include "platform/afx/wnd/ModalLoop.h"
#include "platform/afx/wnd/WndImpl.h"

#include <wx/utils.h>

// Builds a window from a dialog template and runs it modeless or modally. Create and DoModal both
// go through CreateFromTemplate, which makes the wx window, registers it, adds the controls and
// then sends WM_INITDIALOG. DoModal next offers the dialog to the test hook and runs a loop over
// m_bEnded and m_nModalResult, the two fields EndDialog sets. Escape, Enter and the close box are
// turned into WM_COMMAND messages, so they take the same path through the message map as a pressed
// button.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

using namespace afxwnd;

namespace {
// The hook lives in a function so that it is constructed on first use, even when it is set from a
// static initialiser elsewhere.
AfxDialogHook& DialogHook() {
    static AfxDialogHook hook;
    return hook;
}
} // namespace

void AFXAPI AfxSetDialogHook(AfxDialogHook hook) {
    DialogHook() = std::move(hook);
}

AfxModalHook& afxwnd::ModalShownHook() {
    static AfxModalHook hook;
    return hook;
}

void AFXAPI AfxSetModalHook(AfxModalHook hook) {
    ModalShownHook() = std::move(hook);
}

CSize AFXAPI AfxGetDialogBaseUnits() {
    const wxSize b = DialogBaseUnits();
    return CSize(b.x, b.y);
}

// The x base goes in the low word and the y base in the high word: a base of 6 by 13 gives
// 0x000D0006.
LONG GetDialogBaseUnits() {
    const wxSize b = DialogBaseUnits();
    return MAKELONG(b.x, b.y);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate),
      m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_hWnd)
        CWnd::DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // A numeric template name is an id stored in the pointer. It becomes the help id too, unless a
    // constructor has already set one.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpszTemplateName));
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    if (!CreateFromTemplate(lpszTemplateName, pParentWnd, FALSE))
        return FALSE;
    // A template without WS_VISIBLE stays hidden until the caller shows it.
    if (m_hWnd && (m_pState->style & WS_VISIBLE))
        afxwnd::ShowTopLevel(GetWx());
    return m_hWnd != nullptr;
}

BOOL CDialog::CreateFromTemplate(LPCTSTR lpszTemplateName, CWnd* pParentWnd, BOOL bModal) {
    if (m_hWnd || !EnsureApp())
        return FALSE;
    const AfxDialogTemplate* tmpl = FindTemplate(lpszTemplateName);
    if (!tmpl)
        return FALSE;
    const wxRect px = TemplateToPixels(*tmpl, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    wxWindow* w = nullptr;
    if (tmpl->style & WS_CHILD) {
        // A child dialog has nowhere to live without a parent window, so creation fails here.
        if (!pParentWnd || !pParentWnd->m_hWnd)
            return FALSE;
        w = new KPanel(pParentWnd->GetWx(), wxID_ANY, px.GetPosition(), px.GetSize(),
                       wxBORDER_NONE);
        w->SetBackgroundColour(pParentWnd->GetWx()->GetBackgroundColour());
    } else {
        wxWindow* owner = nullptr;
        if (bModal)
            owner = SafeOwner(pParentWnd && pParentWnd->m_hWnd ? pParentWnd->GetWx() : nullptr);
        else if (pParentWnd && pParentWnd->m_hWnd)
            owner = wxGetTopLevelParent(pParentWnd->GetWx());
        else if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain->m_hWnd && pMain != this)
            owner = pMain->GetWx();
        long style = 0;
        if (tmpl->style & WS_CAPTION)
            style |= wxCAPTION;
        if (tmpl->style & WS_SYSMENU)
            style |= wxSYSTEM_MENU | wxCLOSE_BOX;
        if (tmpl->style & WS_THICKFRAME)
            style |= wxRESIZE_BORDER;
        if (!(tmpl->style & WS_CAPTION))
            style |= (tmpl->style & (WS_BORDER | DS_MODALFRAME)) ? wxBORDER_SIMPLE : wxBORDER_NONE;
        auto* d = new KDialog();
        // wx wants this extra style before Create, which is why the dialog is constructed empty
        // and created in a second step.
        if ((tmpl->exStyle & WS_EX_CONTEXTHELP) || (tmpl->style & DS_CONTEXTHELP))
            d->SetExtraStyle(d->GetExtraStyle() | wxWS_EX_CONTEXTHELP);
        d->Create(owner, wxID_ANY, ToWx(tmpl->caption.c_str()), wxDefaultPosition, wxDefaultSize,
                  style);
        d->m_text = ToWx(tmpl->caption.c_str());
        // The template measures the inside of the dialog, so the caption and borders come on top
        // of this size.
        d->SetClientSize(px.GetSize());
        // Position 0,0 counts as no position given, and without an owner there is nothing to place
        // the dialog against.
        if ((tmpl->style & DS_CENTER) || (tmpl->x == 0 && tmpl->y == 0) || !owner) {
            if (owner && owner->IsShown())
                d->CentreOnParent();
            else
                d->CentreOnScreen();
        } else {
            // Template positions count from the owner's client area: an owner at 100,50 with
            // client origin 0,20 and an offset of 30,40 puts the dialog at 130,110.
            d->Move(owner->GetClientAreaOrigin() + owner->GetPosition() + px.GetPosition());
        }
        w = d;
    }
    SetInitialStyle(w, tmpl->style, tmpl->exStyle);
    BindWindow(w);
    RegisterWindow(this, w);
    // Set before WM_INITDIALOG goes out, because OnInitDialog may call EndDialog, which branches
    // on it.
    m_bModal = bModal;
    BuildTemplateControls(*tmpl, w);
    // The window is ready: let the class fill it.
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        // The handler may have destroyed the window. A handler that returned FALSE has chosen the
        // focus itself and skips this.
        if (m_hWnd)
            if (CWnd* first = GetNextDlgTabItem(nullptr))
                first->SetFocus();
    }
    return m_hWnd != nullptr;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

// Fills the controls from the members. The returned TRUE asks CreateFromTemplate to focus the
// first tab stop.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd)
        return -1;
    // Both fields are reset before creation, since OnInitDialog can already end the dialog;
    // resetting them later would lose that result.
    m_bEnded = FALSE;
    m_nModalResult = -1;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!CreateFromTemplate(m_lpszTemplateName, pParent, TRUE))
        return -1;
    // A dialog that ended itself in OnInitDialog is not offered to the hook.
    if (!m_bEnded && m_hWnd && DialogHook())
        DialogHook()(this);
    RunModalLoop(*this, m_bEnded, m_nModalResult);
    // Copied before the window goes, as handlers run by its destruction could call EndDialog
    // again.
    const INT_PTR result = m_nModalResult;
    if (m_hWnd)
        DestroyWindow();
    m_bModal = FALSE;
    return result;
}

// Only records the result; DoModal destroys the window once its loop has returned.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = TRUE;
    if (m_bModal) {
        if (m_hWnd)
            PostMessage(WM_NULL); // wakes the modal loop
    } else if (m_hWnd) {
        // A modeless dialog is merely hidden here, and its window lives on until somebody destroys
        // it.
        ShowWindow(SW_HIDE);
    }
}

void CDialog::OnOK() {
    // When the data exchange rejects a value the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnSetFont(CFont* pFont) {
    (void)pFont;
}

void CDialog::OnClose() {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void CDialog::NextDlgCtrl() const {
    if (CWnd* next = GetNextDlgTabItem(GetFocus()))
        next->SetFocus();
}

void CDialog::PrevDlgCtrl() const {
    if (CWnd* prev = GetNextDlgTabItem(GetFocus(), TRUE))
        prev->SetFocus();
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (!pWndCtrl)
        return;
    pWndCtrl->SetFocus();
    if (auto* t = dynamic_cast<wxTextCtrl*>(pWndCtrl->GetWx()))
        t->SelectAll();
}

void CDialog::SetDefID(UINT nID) {
    if (!m_hWnd)
        return;
    if (CWnd* b = GetDlgItem(static_cast<int>(nID)))
        if (auto* button = dynamic_cast<wxButton*>(b->GetWx()))
            button->SetDefault();
}

DWORD CDialog::GetDefID() const {
    if (!m_hWnd)
        return 0;
    // A child dialog is a panel, not a top-level window, so it has no default item and reports
    // IDOK.
    auto* tl = dynamic_cast<wxTopLevelWindow*>(GetWx());
    wxWindow* def = tl ? tl->GetDefaultItem() : nullptr;
    return MAKELONG(def ? Win32IdOf(def) : IDOK, 0x534B); // DC_HASDEFID
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    if (!lpRect)
        return;
    const wxSize b = DialogBaseUnits();
    // Multiplying first keeps the precision of integer division: with a base of 6, 3 units give 18
    // / 4 = 4, where dividing first would give 0.
    lpRect->left = lpRect->left * b.x / 4;
    lpRect->right = lpRect->right * b.x / 4;
    lpRect->top = lpRect->top * b.y / 8;
    lpRect->bottom = lpRect->bottom * b.y / 8;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // Sent as a command rather than calling OnCancel, so a class that maps IDCANCEL to another
        // handler gets it.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    cancel ? reinterpret_cast<LPARAM>(cancel->m_hWnd) : 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// The dialog manager's keys: Escape cancels, Enter presses the default button.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // A child dialog leaves the keys to the dialog around it.
    if (!m_hWnd || pMsg->message != WM_KEYDOWN || (GetStyle() & WS_CHILD))
        return FALSE;
    if (pMsg->wParam == VK_ESCAPE) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // A disabled Cancel button swallows Escape; with no such button the command is still sent,
        // with a null handle.
        if (cancel && !cancel->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    cancel ? reinterpret_cast<LPARAM>(cancel->m_hWnd) : 0);
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        wxWindow* focus = pMsg->hwnd ? WxOf(pMsg->hwnd) : nullptr;
        if (focus && (dynamic_cast<wxButton*>(focus) || dynamic_cast<wxCheckBox*>(focus)))
            return FALSE; // the button itself takes Enter
        if (auto* t = dynamic_cast<wxTextCtrl*>(focus);
            t && t->IsMultiLine() && (StyleOf(t) & ES_WANTRETURN))
            return FALSE;
        // With the list open, Enter picks an entry instead of pressing the default button.
        if (dynamic_cast<wxComboCtrl*>(focus) && static_cast<wxComboCtrl*>(focus)->IsPopupShown())
            return FALSE;
        // The low word is the id; the high word holds only the marker that GetDefID adds.
        const int id = LOWORD(GetDefID());
        CWnd* def = GetDlgItem(id);
        if (def && !def->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    def ? reinterpret_cast<LPARAM>(def->m_hWnd) : 0);
        return TRUE;
    }
    return FALSE;
}
