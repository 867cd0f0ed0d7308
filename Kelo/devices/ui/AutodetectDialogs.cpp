#include "Kelo/devices/ui/AutodetectDialogs.h"

#include "Kelo/devices/DevicesResource.h"
#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/SystemChecks.h"
#include "Kelo/devices/ui/AutodetectResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/afx/wnd/CFileDialog.h"

#include <cstring>

namespace {

// clang-format off
CommandSetRow g_commandSets[kCommandSetRows] = {
    {"?Unknown?", "UNKNOWN CDROM",     2},
    {"?Unknown?", "UNKNOWN CDROM",     1},
    {"?IDE std?", "IDE     GENERIC_1", 0},
    {"Acer",      "SCSI    GENERIC_2", 1},
    {"Creative",  "SCSI    GENERIC_2", 1},
    {"Grundig",   "SCSI    GENERIC_2", 1},
    {"HighTech",  "SCSI    GENERIC_2", 1},
    {"Hitachi",   "SCSI    GENERIC_2", 1},
    {"JVC",       "SCSI    GENERIC_2", 1},
    {"Matshita",  "SCSI    GENERIC_2", 1},
    {"NEC",       "SCSI    GENERIC_3", 1},
    {"Olympus",   "SCSI    GENERIC_2", 1},
    {"Optima",    "SCSI    GENERIC_2", 1},
    {"Pioneer",   "SCSI    GENERIC_2", 1},
    {"Plextor",   "SCSI    GENERIC_2", 1},
    {"Ricoh",     "SCSI    GENERIC_2", 1},
    {"SAF",       "SCSI    GENERIC_2", 1},
    {"Sanyo",     "SCSI    GENERIC_2", 1},
    {"Sony",      "SCSI    GENERIC_2", 1},
    {"Teac",      "SCSI    GENERIC_2", 1},
    {"Toshiba",   "SCSI    GENERIC_1", 1},
    {"Yamaha",    "SCSI    GENERIC_2", 1},
};

const DWORD kIdentifyHelpIds[] = {
    IDD_IDENTIFY_CDROM, kHelpIdDialogBase + IDD_IDENTIFY_CDROM,
    1629, 1629 + 256, 1620, 1620 + 256, 1621, 1621 + 256, 1622, 1622 + 256,
    1623, 1623 + 256, 1624, 1624 + 256, 1625, 1625 + 256, 1626, 1626 + 256,
    1627, 1627 + 256, 1628, 1628 + 256, 1630, 1630 + 256, 1631, 1631 + 256,
    IDOK, 466, IDCANCEL, 465,
    0, 0,
};
// clang-format on

// The progress steps of the detector and their texts.
UINT StepText(int step) {
    switch (step) {
    case kStepWaitReady:
        return IDS_AD_STEP_WAIT_READY;
    case kStepCdInfo:
        return IDS_AD_STEP_CD_INFO;
    case kStepDataRead:
        return IDS_AD_STEP_DATA_READ;
    case kStepAudioRead:
        return IDS_AD_STEP_AUDIO_READ;
    case kStepAudioSpeed:
        return IDS_AD_STEP_AUDIO_SPEED;
    case kStepDataSpeed:
        return IDS_AD_STEP_DATA_SPEED;
    default:
        return 0;
    }
}

void SetDisplayName(CommandSetRow& row, UINT textId) {
    CString text;
    if (!text.LoadString(textId))
        return;
    strncpy(row.displayName, text, sizeof(row.displayName) - 1);
    row.displayName[sizeof(row.displayName) - 1] = '\0';
}

// The first row of a bus, or -1.
int FirstRowOfBus(int bus) {
    for (int row = 0; row < kCommandSetRows; ++row)
        if (g_commandSets[row].bus == bus)
            return row;
    return -1;
}

// The drive's vendor: the name's first eight characters with the trailing blanks cut.
CString VendorOf(const CCDRomReader& drive) {
    CString vendor = drive.GetName().Left(8);
    vendor.TrimRight();
    return vendor;
}

} // namespace

CommandSetRow* GetCommandSetTable() {
    return g_commandSets;
}

BEGIN_MESSAGE_MAP(CDlgIdentifyCDRom, CHelpDialog)
ON_CBN_SELCHANGE(IDC_AD_DRIVES, OnDriveChange)
ON_CBN_SELCHANGE(IDC_AD_BUS, OnBusChange)
ON_CBN_SELCHANGE(IDC_AD_SET, OnSetChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgIdentifyCDRom::CDlgIdentifyCDRom(CWnd* pParent) : CHelpDialog(IDD_IDENTIFY_CDROM, pParent) {}

CDlgIdentifyCDRom::~CDlgIdentifyCDRom() = default;

const DWORD* CDlgIdentifyCDRom::GetHelpIDs() {
    return kIdentifyHelpIds;
}

void CDlgIdentifyCDRom::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AD_TRY_ALL, m_bTryAll);
}

BOOL CDlgIdentifyCDRom::OnInitDialog() {
    // The placeholder rows take their names in the language of the moment.
    if (int row = FirstRowOfBus(2); row >= 0)
        SetDisplayName(g_commandSets[row], IDS_UNKNOWN);
    if (int row = FirstRowOfBus(1); row >= 0)
        SetDisplayName(g_commandSets[row], IDS_UNKNOWN);
    if (int row = FirstRowOfBus(0); row >= 0)
        SetDisplayName(g_commandSets[row], IDS_AD_IDE_GENERIC);

    CHelpDialog::OnInitDialog();
    m_drives.SubclassDlgItem(IDC_AD_DRIVES, this);
    m_bus.SubclassDlgItem(IDC_AD_BUS, this);
    m_set.SubclassDlgItem(IDC_AD_SET, this);

    BeginWaitCursor();
    ScanUnsupportedDrives(m_rows);
    EndWaitCursor();
    for (const std::unique_ptr<CCDRomReader>& row : m_rows)
        m_drives.AddReader(row.get());

    if (m_rows.empty()) {
        for (int id : {IDC_AD_DRIVES, IDC_AD_BUS, IDC_AD_SET, IDOK, IDC_AD_TRY_ALL})
            if (CWnd* item = GetDlgItem(id))
                item->EnableWindow(FALSE);
        return TRUE;
    }
    m_drives.SetCurSel(0);
    CString text;
    if (IsWin32s()) {
        text.LoadString(IDS_AD_BUS_SCSI);
        m_bus.AddString(text);
    } else {
        for (UINT id : {UINT(IDS_UNKNOWN), UINT(IDS_AD_BUS_SCSI), UINT(IDS_AD_BUS_IDE)}) {
            text.LoadString(id);
            m_bus.AddString(text);
        }
    }
    m_bus.SetCurSel(0);
    OnDriveChange();
    return TRUE;
}

void CDlgIdentifyCDRom::FillSets(int bus, const CString& vendor) {
    m_nBusFilter = bus;
    m_set.ResetContent();
    int chosen = 0;
    for (int row = 0; row < kCommandSetRows; ++row) {
        if (g_commandSets[row].bus != bus)
            continue;
        const int index = m_set.AddString(g_commandSets[row].displayName);
        m_set.SetItemData(index, static_cast<DWORD_PTR>(row));
        if (!vendor.IsEmpty() && chosen == 0 &&
            vendor.CompareNoCase(g_commandSets[row].displayName) == 0)
            chosen = index;
    }
    m_set.SetCurSel(m_set.GetCount() > 0 ? chosen : -1);
}

void CDlgIdentifyCDRom::OnDriveChange() {
    const int index = m_drives.GetCurSel();
    CCDRomReader* drive = index >= 0 ? m_drives.GetReader(index) : nullptr;
    if (drive == nullptr)
        return;
    const CString vendor = VendorOf(*drive);
    if (IsWin32s()) {
        FillSets(1, vendor);
        m_bus.SetCurSel(0);
    } else {
        switch (GetDriveBusType(*drive)) {
        case 1:
            FillSets(1, vendor);
            m_bus.SetCurSel(1);
            break;
        case 2:
            FillSets(0, CString());
            m_bus.SetCurSel(2);
            break;
        default:
            FillSets(2, CString());
            m_bus.SetCurSel(0);
            break;
        }
    }
    OnSetChange();
}

void CDlgIdentifyCDRom::OnBusChange() {
    int filter = 1;
    if (!IsWin32s()) {
        const int entry = m_bus.GetCurSel();
        filter = entry == 0 ? 2 : entry == 1 ? 1 : 0;
    }
    FillSets(filter, CString());
    OnSetChange();
}

void CDlgIdentifyCDRom::OnSetChange() {
    const int index = m_set.GetCurSel();
    m_nRow = index >= 0 ? static_cast<int>(m_set.GetItemData(index)) : -1;
}

void CDlgIdentifyCDRom::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const int index = m_drives.GetCurSel();
    if (CCDRomReader* drive = index >= 0 ? m_drives.GetReader(index) : nullptr) {
        m_drive.Disconnect();
        m_drive.SetUp(drive->GetName(), drive->GetDriverFile(), drive->GetHost(),
                      drive->GetTarget(), drive->GetLevel());
    }
    EndDialog(IDOK);
}

void CDlgIdentifyCDRom::OnCancel() {
    m_nRow = -1;
    CHelpDialog::OnCancel();
}

void CDlgIdentifyCDRom::OnDestroy() {
    // The combo box only borrows the descriptors; they go with the dialog.
    if (m_drives.GetSafeHwnd())
        m_drives.ResetContent();
    for (std::unique_ptr<CCDRomReader>& row : m_rows)
        row->Disconnect();
    m_rows.clear();
    CHelpDialog::OnDestroy();
}

LPCSTR CDlgIdentifyCDRom::GetCommandSet() const {
    return m_nRow >= 0 && m_nRow < kCommandSetRows ? g_commandSets[m_nRow].className : nullptr;
}

int CDlgIdentifyCDRom::GetBusType() const {
    if (m_nRow < 0 || m_nRow >= kCommandSetRows)
        return 0;
    switch (g_commandSets[m_nRow].bus) {
    case 0:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

CDlgCDRomAutodetect::CDlgCDRomAutodetect(CWnd* pParent)
    : CHelpDialog(IDD_CDROM_AUTODETECT, pParent) {}

CDlgAutodetectProgress::CDlgAutodetectProgress(CWnd* pParent)
    : CCenteredDialog(IDD_AUTODETECT_PROGRESS, pParent), m_pParent(pParent) {}

BOOL CDlgAutodetectProgress::Open() {
    if (!Create(IDD_AUTODETECT_PROGRESS, m_pParent))
        return FALSE;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

void CDlgAutodetectProgress::Step(int step) {
    const UINT id = StepText(step);
    CString text;
    if (id == 0 || GetSafeHwnd() == nullptr || !text.LoadString(id))
        return;
    SetDlgItemText(IDC_AD_ACTIVITY, text);
    if (CWnd* activity = GetDlgItem(IDC_AD_ACTIVITY))
        activity->UpdateWindow();
}

CString CDlgAutodetectProgress::GetActivity() const {
    CString text;
    if (GetSafeHwnd())
        GetDlgItemText(IDC_AD_ACTIVITY, text);
    return text;
}

CDlgAutodetectResults::CDlgAutodetectResults(int audioSpeed, int dataSpeed,
                                             const CString& driveName, CWnd* pParent)
    : CHelpDialog(IDD_AUTODETECT_RESULTS, pParent), m_strDrive(driveName) {
    m_strData.Format("%d", dataSpeed);
    if (audioSpeed == 0)
        m_strAudio = "-";
    else
        m_strAudio.Format("%d", audioSpeed);
}

void CDlgAutodetectResults::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_AD_DATA_SPEED, m_strData);
    DDX_Text(pDX, IDC_AD_AUDIO_SPEED, m_strAudio);
    DDX_Text(pDX, IDC_AD_DRIVE_NAME, m_strDrive);
}

BOOL CDlgAutodetectResults::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    if (m_strAudio == "-")
        for (int id : {IDC_AD_AUDIO_LABEL, IDC_AD_AUDIO_SPEED, IDC_AD_AUDIO_UNIT})
            if (CWnd* item = GetDlgItem(id))
                item->EnableWindow(FALSE);
    return TRUE;
}

CDlgDriveParamRequest::CDlgDriveParamRequest(CWnd* pParent)
    : CHelpDialog(IDD_DRIVE_PARAM_REQUEST, pParent) {}

BOOL RunAutodetectCDRom(CWnd* pParent,
                        const std::function<void(std::unique_ptr<CCDRomReader>)>& addReader) {
    CDlgIdentifyCDRom identify(pParent);
    if (identify.DoModal() != IDOK)
        return FALSE;
    CDlgCDRomAutodetect insert(pParent);
    if (insert.DoModal() != IDOK)
        return FALSE;

    const LPCSTR set = identify.GetCommandSet();
    CDlgAutodetectProgress progress(pParent);
    progress.Open();
    CCDAutoDetector detector(&progress, identify.GetDrive(), identify.GetBusType(), set ? set : "",
                             identify.GetTryAllCommandSets());
    const BOOL found = detector.Detect();
    if (progress.GetSafeHwnd())
        progress.DestroyWindow();
    if (!found) {
        AfxMessageBox(IDS_AD_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    const CCDRomReader& drive = identify.GetDrive();
    CDlgAutodetectResults results(detector.GetAudioSpeed(), detector.GetDataSpeed(),
                                  drive.GetName(), pParent);
    if (results.DoModal() != IDOK)
        return FALSE;
    // The user's parameter file: the program folder is not the user's to write.
    if (!detector.WriteParameters(nullptr))
        return FALSE;
    if (addReader)
        addReader(std::make_unique<CCDRomReader>(drive.GetName(), drive.GetDriverFile(),
                                                 drive.GetHost(), drive.GetTarget(),
                                                 drive.GetLevel()));

    CDlgDriveParamRequest request(pParent);
    if (request.DoModal() != IDOK)
        return TRUE;
    CString filter;
    filter.LoadString(IDS_AD_EXPORT_FILTER);
    CFileDialog save(FALSE, "txt", "CDPARAM.TXT", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
                     pParent);
    if (save.DoModal() == IDOK)
        detector.WriteParameters(save.GetPathName());
    return TRUE;
}
