#include "Kelo/compilations/iso/ui/DlgFind.h"

#include "Kelo/compilations/iso/ui/IsoDialogsResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CDataExchange.h"

namespace {

// clang-format off
const DWORD kFindHelpIds[] = {
    IDD_ISO_FIND,        kHelpIdDialogBase + IDD_ISO_FIND,
    IDC_FIND_CRITERION,  IDC_FIND_CRITERION + 256,
    IDC_FIND_RELATION,   IDC_FIND_RELATION + 256,
    IDC_FIND_TEXT,       IDC_FIND_TEXT + 256,
    IDC_FIND_SIZE,       IDC_FIND_SIZE + 256,
    IDC_FIND_MATCH_CASE, IDC_FIND_MATCH_CASE + 256,
    IDOK,                IDOK + 256,
    0,                   0,
};
// clang-format on

enum Criterion { kByName, kBySize, kByState };

void ShowControl(CWnd* dialog, int id, bool show, bool enable) {
    if (CWnd* control = dialog->GetDlgItem(id)) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(enable ? TRUE : FALSE);
    }
}

} // namespace

CDlgFind::CDlgFind(CIsoDoc* doc, ShowMatch show, CWnd* pParent)
    : CHelpDialog(IDD_ISO_FIND, pParent), m_pDoc(doc), m_show(std::move(show)) {}

const DWORD* CDlgFind::GetHelpIDs() {
    return kFindHelpIds;
}

CComboBox* CDlgFind::Combo(int id) {
    return static_cast<CComboBox*>(GetDlgItem(id));
}

void CDlgFind::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_FIND_CRITERION, m_nCriterion);
    DDX_CBIndex(pDX, IDC_FIND_RELATION, m_nRelation);
    DDX_Check(pDX, IDC_FIND_MATCH_CASE, m_bMatchCase);
    // A hidden edit is not read: its text is no part of the question.
    if (!pDX->m_bSaveAndValidate || m_nCriterion == kByName)
        DDX_Text(pDX, IDC_FIND_TEXT, m_strText);
    if (!pDX->m_bSaveAndValidate || m_nCriterion == kBySize)
        DDX_Text(pDX, IDC_FIND_SIZE, m_nSizeKB);
}

BOOL CDlgFind::OnInitDialog() {
    m_bFilling = true;
    CHelpDialog::OnInitDialog();
    if (CComboBox* criteria = Combo(IDC_FIND_CRITERION)) {
        CString names;
        names.LoadString(IDS_FIND_CRITERIA);
        int start = 0;
        for (;;) {
            const int end = names.Find('\n', start);
            criteria->AddString(end < 0 ? names.Mid(start) : names.Mid(start, end - start));
            if (end < 0)
                break;
            start = end + 1;
        }
        criteria->SetCurSel(kByName);
    }
    m_nCriterion = kByName;
    m_bFilling = false;
    OnCriterionChange();
    return TRUE;
}

void CDlgFind::OnCriterionChange() {
    if (CComboBox* criteria = Combo(IDC_FIND_CRITERION))
        m_nCriterion = criteria->GetCurSel();
    CComboBox* relations = Combo(IDC_FIND_RELATION);
    if (!relations)
        return;
    relations->ResetContent();
    UINT first = IDS_FIND_CONTAINS;
    if (m_nCriterion == kBySize)
        first = IDS_FIND_SMALLER;
    else if (m_nCriterion == kByState)
        first = IDS_FIND_WRITTEN;
    for (UINT id : {first, first + 1}) {
        CString text;
        text.LoadString(id);
        relations->AddString(text);
    }
    ShowControl(this, IDC_FIND_TEXT, m_nCriterion == kByName, m_nCriterion == kByName);
    ShowControl(this, IDC_FIND_SIZE, m_nCriterion == kBySize, m_nCriterion == kBySize);
    ShowControl(this, IDC_FIND_MATCH_CASE, m_nCriterion == kByName, true);
    ShowControl(this, IDC_FIND_KB, m_nCriterion == kBySize, true);
    Reset();
    relations->SetCurSel(0);
    m_nRelation = 0;
}

void CDlgFind::Reset() {
    m_criteria = CIsoFindCriteria{};
    m_pending.clear();
    CString text;
    text.LoadString(IDS_FIND_FIND);
    SetDlgItemText(IDOK, text);
}

int CDlgFind::CriterionCode() const {
    const int relation = m_nRelation < 0 ? 0 : m_nRelation;
    switch (m_nCriterion) {
    case kBySize:
        return 6 + relation;
    case kByState:
        return 4 + relation;
    default:
        // Name: contains 0 / equals 1 with the case, 2 / 3 without.
        return (m_bMatchCase ? 0 : 2) + relation;
    }
}

BOOL CDlgFind::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_FIND_CRITERION && code == CBN_SELENDOK) {
        OnCriterionChange();
        return TRUE;
    }
    if (id == IDC_FIND_RELATION && code == CBN_SELENDCANCEL) {
        Reset();
        return TRUE;
    }
    if ((id == IDC_FIND_TEXT || id == IDC_FIND_SIZE) && code == EN_CHANGE) {
        if (!m_bFilling)
            Reset();
        return TRUE;
    }
    return CHelpDialog::OnCommand(wParam, lParam);
}

BOOL CDlgFind::FindNext() {
    if (!m_pDoc)
        return FALSE;
    m_criteria.text = m_strText;
    // 64 bits: a limit of some million KB does not wrap round to a small one.
    m_criteria.size = static_cast<std::uint64_t>(m_nSizeKB) * 1024;
    m_criteria.kind = CriterionCode();
    if (!m_pDoc->FindNextEntry(m_criteria, m_pending))
        return FALSE;
    CString path;
    m_pDoc->BuildEntryPath(path, m_criteria.entry);
    if (path.IsEmpty())
        path = "\\";
    if (m_show)
        m_show(path, m_criteria.entry);
    ++m_criteria.index; // the next press goes on after the match
    return TRUE;
}

void CDlgFind::OnOK() {
    // The edits are not rewritten here, so reading them raises no change of the question.
    m_bFilling = true;
    const BOOL read = UpdateData(TRUE);
    m_bFilling = false;
    if (!read)
        return;
    if (FindNext()) {
        CString text;
        text.LoadString(IDS_FIND_NEXT);
        SetDlgItemText(IDOK, text);
        return;
    }
    AfxMessageBox(IDS_ISO_NOT_FOUND_MATCH, MB_OK | MB_ICONINFORMATION);
    Reset();
}
