#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage3.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoInfoPropertyPage6.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/pages/IsoPropertyPages.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"

IMPLEMENT_DYNCREATE(CIsoInfoPropertyPage3, CNewPropertyPage)

namespace {

// clang-format off
const DWORD kInfoPage3HelpIds[] = {
    IDD_ISO_FILE_OPTIONS, kHelpIdDialogBase + IDD_ISO_FILE_OPTIONS,
    IDC_FO_LEVEL1,        IDC_FO_LEVEL1 + 256,
    IDC_FO_LEVEL2,        IDC_FO_LEVEL2 + 256,
    IDC_FO_MODE1,         IDC_FO_MODE1 + 256,
    IDC_FO_MODE2,         IDC_FO_MODE2 + 256,
    IDC_FO_FORMAT_GROUP,  IDC_FO_FORMAT_GROUP + 256,
    IDC_FO_CHARSET_GROUP, IDC_FO_CHARSET_GROUP + 256,
    IDC_FO_ISO9660,       IDC_FO_ISO9660 + 256,
    IDC_FO_DOS,           IDC_FO_DOS + 256,
    IDC_FO_ASCII,         IDC_FO_ASCII + 256,
    IDC_FO_JOLIET,        IDC_FO_JOLIET + 256,
    IDC_FO_JOLIET_NOTE,   IDC_FO_JOLIET_NOTE + 256,
    IDC_FO_DEEP_PATHS,    IDC_FO_DEEP_PATHS + 256,
    IDC_FO_LONG_PATHS,    IDC_FO_LONG_PATHS + 256,
    IDC_FO_WARNING,       IDC_FO_WARNING + 256,
    0,                    0,
};
// clang-format on

// Whether the current recorder writes Mode 2 / XA; 0 without a recorder or driver.
CAPVALUE RecorderWritesXA() {
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    CAPVALUE value = 0;
    if (!driver || driver->GetCapability(CDRCAP_XAWRITE, &value) != 0)
        return 0;
    return value;
}

} // namespace

CIsoInfoPropertyPage3::CIsoInfoPropertyPage3(CIsoDoc* doc)
    : CNewPropertyPage(IDD_ISO_FILE_OPTIONS), m_pDoc(doc) {}

const DWORD* CIsoInfoPropertyPage3::GetHelpIDs() {
    return kInfoPage3HelpIds;
}

BOOL CIsoInfoPropertyPage3::OnInitDialog() {
    if (m_pDoc) {
        int xa = 0;
        m_pDoc->GetFileOptions(&m_nLevel, &m_nCharSet, &m_bJoliet, &m_bDeepPaths, &m_bLongPaths,
                               &xa);
        if (m_nCharSet < 0 || m_nCharSet > 2)
            m_nCharSet = -1;
        m_nFormat = xa ? 1 : 0;
    }
    CNewPropertyPage::OnInitDialog();
    UpdateWarning();
    SetUpFormatControls();
    return TRUE;
}

BOOL CIsoInfoPropertyPage3::OnSetActive() {
    const BOOL result = CNewPropertyPage::OnSetActive();
    SetUpFormatControls();
    return result;
}

void CIsoInfoPropertyPage3::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_FO_LEVEL1, m_nLevel);
    DDX_Radio(pDX, IDC_FO_MODE1, m_nFormat);
    DDX_Radio(pDX, IDC_FO_ISO9660, m_nCharSet);
    DDX_Check(pDX, IDC_FO_JOLIET, m_bJoliet);
    DDX_Check(pDX, IDC_FO_DEEP_PATHS, m_bDeepPaths);
    DDX_Check(pDX, IDC_FO_LONG_PATHS, m_bLongPaths);
}

BOOL CIsoInfoPropertyPage3::IsWarningShown() const {
    CWnd* warning = GetDlgItem(IDC_FO_WARNING);
    return warning && (warning->GetStyle() & WS_VISIBLE) ? TRUE : FALSE;
}

// The warning stays away while the disc keeps every rule of the oldest readers: Level 1, the
// ISO 9660 character set, no deep and no long paths.
void CIsoInfoPropertyPage3::UpdateWarning() {
    const bool strict = IsDlgButtonChecked(IDC_FO_LEVEL1) && IsDlgButtonChecked(IDC_FO_ISO9660) &&
                        !IsDlgButtonChecked(IDC_FO_DEEP_PATHS) &&
                        !IsDlgButtonChecked(IDC_FO_LONG_PATHS);
    if (CWnd* warning = GetDlgItem(IDC_FO_WARNING))
        warning->ShowWindow(strict ? SW_HIDE : SW_SHOW);
}

void CIsoInfoPropertyPage3::SetUpFormatControls() {
    // A continued disc keeps the format of its first session.
    bool continued = false;
    if (CPropertySheet* sheet = GetSheet())
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (auto* ms = dynamic_cast<CIsoInfoPropertyPage6*>(sheet->GetPage(i)))
                continued = ms->GetTypeChoice() == kMultiSessionContinue;
    const int ids[] = {IDC_FO_FORMAT_GROUP, IDC_FO_MODE1, IDC_FO_MODE2};
    if (continued) {
        for (int id : ids)
            if (CWnd* control = GetDlgItem(id)) {
                control->ShowWindow(SW_HIDE);
                control->EnableWindow(FALSE);
            }
        return;
    }
    const bool xa = RecorderWritesXA() != 0;
    if (!xa) {
        UpdateData(TRUE);
        m_nFormat = 0;
        UpdateData(FALSE);
    }
    for (int id : ids)
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(SW_SHOW);
            control->EnableWindow(xa);
        }
}

BOOL CIsoInfoPropertyPage3::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_FO_LEVEL1:
        case IDC_FO_LEVEL2:
        case IDC_FO_ISO9660:
        case IDC_FO_DOS:
        case IDC_FO_ASCII:
        case IDC_FO_DEEP_PATHS:
        case IDC_FO_LONG_PATHS:
        case IDC_FO_JOLIET:
            UpdateWarning();
            SetModified(TRUE);
            break;
        default:
            break;
        }
    }
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CIsoInfoPropertyPage3::OnApply() {
    if (m_pDoc) {
        const int xa = m_nFormat == 1 ? 1 : 0;
        if (m_pDoc->SetFileOptions(m_nLevel, m_nCharSet, m_bJoliet, m_bDeepPaths, m_bLongPaths,
                                   xa)) {
            m_pDoc->SetModifiedFlag(TRUE);
            m_pDoc->UpdateAllViews(nullptr);
        }
        StoreMode2XASetting(xa);
    }
    return CNewPropertyPage::OnApply();
}
