#include "Kelo/compilation/ui/BurnCDGeneral.h"

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/BurnSettings.h"
#include "Kelo/compilation/ui/BurnPageHost.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <climits>

IMPLEMENT_DYNAMIC(CBurnCDGeneral, CNewPropertyPage)

BEGIN_MESSAGE_MAP(CBurnCDGeneral, CNewPropertyPage)
END_MESSAGE_MAP()

namespace {

// Bit 3 of the disc-at-once capability: the disc can stay open after a disc-at-once write.
constexpr CAPVALUE kDaoLeavesDiscOpen = 0x08;
// A speed list longer than this is a driver that never answers 0.
constexpr int kMaxSpeeds = 64;

// clang-format off
const DWORD kBurnGeneralHelpIds[] = {
    IDD_BURN_GENERAL,          kHelpIdDialogBase + IDD_BURN_GENERAL,
    IDC_BURN_DETERMINE_SPEED,  IDC_BURN_DETERMINE_SPEED + 256,
    IDC_BURN_SIMULATE,         IDC_BURN_SIMULATE + 256,
    IDC_BURN_WRITE,            IDC_BURN_WRITE + 256,
    IDC_BURN_FINALIZE,         IDC_BURN_FINALIZE + 256,
    IDC_BURN_SPEED,            IDC_BURN_SPEED + 256,
    IDC_BURN_DAO,              IDC_BURN_DAO + 256,
    IDC_BURN_COPIES,           IDC_BURN_COPIES + 256,
    IDC_BURN_CACHE_NET,        IDC_BURN_CACHE_NET + 256,
    IDC_BURN_CACHE_SMALL,      IDC_BURN_CACHE_SMALL + 256,
    IDC_BURN_SMALL_LIMIT,      IDC_BURN_SMALL_LIMIT + 256,
    0,                         0,
};
// clang-format on

CAPVALUE DiscAtOnceModes(CRecorder* recorder) {
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    CAPVALUE modes = 0;
    if (!driver || driver->GetCapability(CDRCAP_DAOMODES, &modes) != 0)
        return 0;
    return modes;
}

void Enable(CWnd* page, int id, BOOL on) {
    if (CWnd* control = page->GetDlgItem(id))
        control->EnableWindow(on);
}

} // namespace

CBurnCDGeneral::CBurnCDGeneral(CBurnSettings* settings)
    : CNewPropertyPage(IDD_BURN_GENERAL), m_pSettings(settings) {
    if (m_pSettings) {
        m_bDiscAtOnce = m_pSettings->m_bDiscAtOnce;
        m_bDetermineSpeed = m_pSettings->m_bDetermineSpeed;
        m_bSimulate = m_pSettings->m_bSimulate;
        m_bWrite = m_pSettings->m_bWrite;
        m_bFinalize = m_pSettings->m_bFinalize;
        m_nCopies = m_pSettings->m_nCopies;
        m_bCacheNetFiles = m_pSettings->m_bCacheNetFiles;
        m_bCacheSmallFiles = m_pSettings->m_bCacheSmallFiles;
        m_nSmallFileLimitKB = m_pSettings->m_nSmallFileLimit / 1024;
    }
}

const DWORD* CBurnCDGeneral::GetHelpIDs() {
    return kBurnGeneralHelpIds;
}

BOOL CBurnCDGeneral::IsDetermineSpeedChecked() const {
    return m_hWnd ? IsDlgButtonChecked(IDC_BURN_DETERMINE_SPEED) != 0 : m_bDetermineSpeed != 0;
}

BOOL CBurnCDGeneral::IsSimulateChecked() const {
    return m_hWnd ? IsDlgButtonChecked(IDC_BURN_SIMULATE) != 0 : m_bSimulate != 0;
}

BOOL CBurnCDGeneral::IsWriteChecked() const {
    return m_hWnd ? IsDlgButtonChecked(IDC_BURN_WRITE) != 0 : m_bWrite != 0;
}

void CBurnCDGeneral::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BURN_SPEED, m_speedCombo);
    DDX_Check(pDX, IDC_BURN_DAO, m_bDiscAtOnce);
    DDX_Check(pDX, IDC_BURN_DETERMINE_SPEED, m_bDetermineSpeed);
    DDX_Check(pDX, IDC_BURN_SIMULATE, m_bSimulate);
    DDX_Check(pDX, IDC_BURN_WRITE, m_bWrite);
    DDX_Check(pDX, IDC_BURN_FINALIZE, m_bFinalize);
    DDX_Text(pDX, IDC_BURN_COPIES, m_nCopies);
    DDV_MinMaxInt(pDX, m_nCopies, 1, 99);
    DDX_Check(pDX, IDC_BURN_CACHE_NET, m_bCacheNetFiles);
    DDX_Check(pDX, IDC_BURN_CACHE_SMALL, m_bCacheSmallFiles);
    DDX_Text(pDX, IDC_BURN_SMALL_LIMIT, m_nSmallFileLimitKB);
}

CCompilationDoc* CBurnCDGeneral::SheetDocument() const {
    auto* sheet = dynamic_cast<CBurnPageHost*>(GetSheet());
    return sheet ? sheet->GetDocument() : nullptr;
}

bool CBurnCDGeneral::IsImageRecorder() const {
    CRecorder* recorder = GetCurrentRecorder();
    return !recorder || !recorder->GetDriver() || recorder->GetHost() < 0;
}

void CBurnCDGeneral::FillSpeedList() {
    m_speedCombo.ResetContent();
    CRecorder* recorder = GetCurrentRecorder();
    if (!recorder)
        return;
    CLocaleFormat locale;
    int speed = recorder->GetMaxWriteSpeed();
    for (int n = 0; speed > 0 && n < kMaxSpeeds; ++n) {
        CString times;
        times.Format("%.0f", speed / static_cast<double>(kUserKBpsPerSpeed));
        locale.FormatNumber(times, FALSE);
        CString kbps;
        kbps.Format("%04ld", static_cast<long>(speed));
        locale.FormatNumber(kbps, FALSE);
        const int index =
            m_speedCombo.AddString(times + "x (" + kbps + " " + LoadText(IDS_KBPS_TEXT) + ")");
        if (index >= 0)
            m_speedCombo.SetItemData(index, static_cast<DWORD_PTR>(speed));
        // Only strictly slower speeds: a driver that names the same speed again would never
        // let the list end.
        const int lower = recorder->GetLowerWriteSpeed(speed);
        speed = lower < speed ? lower : 0;
    }
    const int count = m_speedCombo.GetCount();
    int selected = count - 1;
    const int setting = m_pSettings ? m_pSettings->m_nWriteSpeed : INT_MAX;
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(m_speedCombo.GetItemData(i) & 0xFFFF) <= setting) {
            selected = i;
            break;
        }
    if (count < 2)
        selected = 0;
    m_speedCombo.SetCurSel(selected);
}

BOOL CBurnCDGeneral::OnInitDialog() {
    CNewPropertyPage::OnInitDialog();
    FillSpeedList();
    CRecorder* recorder = GetCurrentRecorder();
    if (m_pSettings) {
        m_bFinalize = m_pSettings->m_bFinalize;
        m_bDetermineSpeed = m_pSettings->m_bDetermineSpeed;
        m_bSimulate = m_pSettings->m_bSimulate;
        m_bWrite = m_pSettings->m_bWrite;
    }
    if (IsImageRecorder()) {
        // The image recorder writes a file: there is nothing to measure or simulate, and a file
        // is always a closed disc.
        m_bDetermineSpeed = 0;
        m_bSimulate = 0;
        m_bWrite = 1;
        m_bFinalize = 1;
        Enable(this, IDC_BURN_DETERMINE_SPEED, FALSE);
        Enable(this, IDC_BURN_SIMULATE, FALSE);
    }
    if (!recorder || !recorder->CanSimulate()) {
        m_bSimulate = 0;
        Enable(this, IDC_BURN_SIMULATE, FALSE);
    }
    if (!recorder || !recorder->CanWrite()) {
        m_bWrite = 0;
        Enable(this, IDC_BURN_WRITE, FALSE);
    }
    const bool recorderDao = recorder && recorder->CanDiscAtOnce();
    m_bDiscAtOnce = m_pSettings && m_pSettings->m_bDiscAtOnce && recorderDao ? 1 : 0;
    if (m_pSettings) {
        m_nCopies = m_pSettings->m_nCopies;
        m_bCacheNetFiles = m_pSettings->m_bCacheNetFiles;
        m_bCacheSmallFiles = m_pSettings->m_bCacheSmallFiles;
        m_nSmallFileLimitKB = m_pSettings->m_nSmallFileLimit / 1024;
    }
    ApplyDocumentRules();
    UpdateData(FALSE);
    TellSheet();
    OnDiscAtOnce();
    return TRUE;
}

void CBurnCDGeneral::ApplyDocumentRules() {
    CRecorder* recorder = GetCurrentRecorder();
    const bool recorderDao = recorder && recorder->CanDiscAtOnce();
    CCompilationDoc* document = SheetDocument();
    if (!document) {
        m_bCacheNetFiles = 0;
        m_bCacheSmallFiles = 0;
        for (int id : {IDC_BURN_CACHE_NET, IDC_BURN_CACHE_SMALL, IDC_BURN_SMALL_LIMIT,
                       IDC_BURN_KB_LABEL, IDC_BURN_OPTIONS_GROUP})
            Enable(this, id, FALSE);
        Enable(this, IDC_BURN_FINALIZE, !IsImageRecorder());
        return;
    }
    // The compilation says which write modes it can be written in: one mode alone is shown as the
    // one that will be used; with both (or when the recorder decides) the user chooses.
    switch (document->GetWriteModeSupport()) {
    case kWriteModeDaoOnly:
        m_bDiscAtOnce = 1;
        Enable(this, IDC_BURN_DAO, FALSE);
        break;
    case kWriteModeTaoOnly:
        m_bDiscAtOnce = 0;
        Enable(this, IDC_BURN_DAO, FALSE);
        break;
    default:
        Enable(this, IDC_BURN_DAO, TRUE);
        break;
    }
    if (!recorderDao) {
        for (int id : {IDC_BURN_DAO, IDC_BURN_METHOD_LABEL})
            if (CWnd* control = GetDlgItem(id)) {
                control->EnableWindow(FALSE);
                if (id == IDC_BURN_DAO)
                    control->ShowWindow(SW_HIDE);
                else
                    control->MoveWindow(-100, -100, 10, 10);
            }
    }
    const BOOL cache = document->UsesSourceFiles() == 1;
    for (int id : {IDC_BURN_CACHE_NET, IDC_BURN_CACHE_SMALL, IDC_BURN_SMALL_LIMIT,
                   IDC_BURN_KB_LABEL, IDC_BURN_OPTIONS_GROUP})
        Enable(this, id, cache);
    if (!cache) {
        m_bCacheNetFiles = 0;
        m_bCacheSmallFiles = 0;
    }
    EnableFinalize();
}

void CBurnCDGeneral::EnableFinalize() {
    CCompilationDoc* document = SheetDocument();
    const bool locked = IsImageRecorder() || (document && document->MustFinalize() == 1);
    Enable(this, IDC_BURN_FINALIZE, !locked);
}

void CBurnCDGeneral::OnDiscAtOnce() {
    if (!UpdateData(TRUE))
        return;
    CRecorder* recorder = GetCurrentRecorder();
    const bool driver = recorder && recorder->GetDriver();
    if (driver && (!m_bDiscAtOnce || (DiscAtOnceModes(recorder) & kDaoLeavesDiscOpen))) {
        EnableFinalize();
    } else {
        m_bFinalize = 1;
        CheckDlgButton(IDC_BURN_FINALIZE, BST_CHECKED);
        Enable(this, IDC_BURN_FINALIZE, FALSE);
    }
}

void CBurnCDGeneral::TellSheet() {
    if (auto* sheet = dynamic_cast<CBurnPageHost*>(GetSheet()))
        sheet->UpdateMainButton();
}

BOOL CBurnCDGeneral::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_BURN_DAO:
            OnDiscAtOnce();
            return TRUE;
        case IDC_BURN_DETERMINE_SPEED:
        case IDC_BURN_SIMULATE:
        case IDC_BURN_WRITE:
            TellSheet();
            return TRUE;
        default:
            break;
        }
    }
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CBurnCDGeneral::OnApply() {
    // The sheet's OK applies every page; the settings are taken once, here.
    OnOK();
    return TRUE;
}

void CBurnCDGeneral::OnOK() {
    if (m_pSettings && m_hWnd) {
        int speed = m_pSettings->m_nWriteSpeed;
        const int selected = m_speedCombo.m_hWnd ? m_speedCombo.GetCurSel() : CB_ERR;
        if (selected >= 0)
            speed = static_cast<int>(m_speedCombo.GetItemData(selected) & 0xFFFF);
        const int limit = m_nSmallFileLimitKB > INT_MAX / 1024 ? INT_MAX / 1024 * 1024
                                                               : m_nSmallFileLimitKB * 1024;
        const int changed =
            m_pSettings->Set(m_bDiscAtOnce, m_bDetermineSpeed, m_bSimulate, m_bWrite, m_bFinalize,
                             m_bCacheNetFiles, m_bCacheSmallFiles, limit, speed, m_nCopies);
        SetCacheDefaults(m_bCacheNetFiles, m_bCacheSmallFiles, limit);
        if (changed)
            if (CCompilationDoc* document = SheetDocument())
                document->SetModifiedFlag(TRUE);
    }
    CNewPropertyPage::OnOK();
}
