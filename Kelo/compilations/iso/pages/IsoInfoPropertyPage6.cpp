#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage6.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CIsoInfoPropertyPage6, CNewPropertyPage)

namespace {

// clang-format off
const DWORD kInfoPage6HelpIds[] = {
    IDD_ISO_MULTISESSION,  kHelpIdDialogBase + IDD_ISO_MULTISESSION,
    IDC_MS_START,          IDC_MS_START + 256,
    IDC_MS_CONTINUE,       IDC_MS_CONTINUE + 256,
    IDC_MS_NONE,           IDC_MS_NONE + 256,
    IDC_MS_GROUP,          IDC_MS_GROUP + 256,
    IDC_MS_REPLACE,        IDC_MS_REPLACE + 256,
    IDC_MS_KIND_ARCHIVE,   IDC_MS_KIND_ARCHIVE + 256,
    IDC_MS_KIND_DATE,      IDC_MS_KIND_DATE + 256,
    IDC_MS_KIND_CONTENT,   IDC_MS_KIND_CONTENT + 256,
    IDC_MS_KIND_ALWAYS,    IDC_MS_KIND_ALWAYS + 256,
    IDC_MS_REMOVE_DELETED, IDC_MS_REMOVE_DELETED + 256,
    IDC_MS_ADD_NEW,        IDC_MS_ADD_NEW + 256,
    IDC_MS_ALWAYS_ASK,     IDC_MS_ALWAYS_ASK + 256,
    IDC_MS_OPTIONS_GROUP,  IDC_MS_OPTIONS_GROUP + 256,
    0,                     0,
};
// clang-format on

} // namespace

CIsoInfoPropertyPage6::CIsoInfoPropertyPage6(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_MULTISESSION), m_pDoc(doc) {}

const DWORD* CIsoInfoPropertyPage6::GetHelpIDs() {
    return kInfoPage6HelpIds;
}

BOOL CIsoInfoPropertyPage6::OnInitDialog() {
    if (m_pDoc)
        m_pDoc->GetMultisessionOptions(&m_nType, &m_bReplace, &m_nReplaceKind, &m_bRemoveDeleted,
                                       &m_bAddNew, &m_bAlwaysAsk);
    CNewPropertyPage::OnInitDialog();
    UpdateEnabling();
    return TRUE;
}

void CIsoInfoPropertyPage6::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_MS_START, m_nType);
    DDX_Check(pDX, IDC_MS_REPLACE, m_bReplace);
    DDX_Radio(pDX, IDC_MS_KIND_ARCHIVE, m_nReplaceKind);
    DDX_Check(pDX, IDC_MS_REMOVE_DELETED, m_bRemoveDeleted);
    DDX_Check(pDX, IDC_MS_ADD_NEW, m_bAddNew);
    DDX_Check(pDX, IDC_MS_ALWAYS_ASK, m_bAlwaysAsk);
}

void CIsoInfoPropertyPage6::UpdateEnabling() {
    if (!UpdateData(TRUE))
        return;
    auto enable = [&](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    // Without a real drive (the image recorder has no host adapter) nothing here applies.
    enable(IDC_MS_GROUP, m_bRecorder);
    enable(IDC_MS_START, m_bRecorder && m_bStartAllowed);
    enable(IDC_MS_NONE, m_bRecorder && m_bStartAllowed);
    enable(IDC_MS_CONTINUE, m_bRecorder && m_bStartAllowed && m_bContinueAllowed);
    const bool continuing = m_bRecorder && m_nType == kMultiSessionContinue;
    enable(IDC_MS_ALWAYS_ASK, continuing);
    enable(IDC_MS_OPTIONS_GROUP, continuing);
    const bool refreshing = continuing && !m_bAlwaysAsk;
    for (int id : {IDC_MS_REMOVE_DELETED, IDC_MS_ADD_NEW, IDC_MS_REPLACE})
        enable(id, refreshing);
    for (int id : {IDC_MS_KIND_ARCHIVE, IDC_MS_KIND_DATE, IDC_MS_KIND_CONTENT, IDC_MS_KIND_ALWAYS})
        enable(id, refreshing && m_bReplace);
}

BOOL CIsoInfoPropertyPage6::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_MS_START:
        case IDC_MS_CONTINUE:
        case IDC_MS_NONE:
        case IDC_MS_ALWAYS_ASK:
        case IDC_MS_REPLACE:
            UpdateEnabling();
            SetModified(TRUE);
            break;
        case IDC_MS_REMOVE_DELETED:
        case IDC_MS_ADD_NEW:
        case IDC_MS_KIND_ARCHIVE:
        case IDC_MS_KIND_DATE:
        case IDC_MS_KIND_CONTENT:
        case IDC_MS_KIND_ALWAYS:
            SetModified(TRUE);
            break;
        default:
            break;
        }
    }
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CIsoInfoPropertyPage6::OnApply() {
    // The multisession choice is not a change of the compilation's contents: the document
    // is not marked modified.
    if (m_pDoc)
        m_pDoc->SetMultisessionOptions(m_nType, m_bReplace, m_nReplaceKind, m_bRemoveDeleted,
                                       m_bAddNew, m_bAlwaysAsk);
    return CNewPropertyPage::OnApply();
}
