#include "Kelo/devices/RecorderDlg.h"

#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DeviceRows.h"
#include "Kelo/devices/DriveDialogsResource.h"
#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CDC.h"

BEGIN_MESSAGE_MAP(CRecorderDlg, CHelpDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_LBN_SELCHANGE(IDC_DEVICE_LIST, OnSelChange)
ON_LBN_DBLCLK(IDC_DEVICE_LIST, OnDblClk)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDlgChooseSourceDrive, CRecorderDlg)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// clang-format off
const DWORD kRecorderHelpIds[] = {
    IDD_CHOOSE_RECORDER,     kHelpIdDialogBase + IDD_CHOOSE_RECORDER,
    IDC_HEADER_DEVICE,       1452,
    IDC_HEADER_SCSI_ID,      1453,
    IDC_HEADER_ADAPTER,      1454,
    IDC_HEADER_ADAPTER_NO,   1455,
    IDC_DEVICE_LIST,         1445,
    IDC_RECORDER_INFO_GROUP, 1515,
    IDC_LABEL_MAX_SPEED,     1516,
    IDC_DEVICE_MAX_SPEED,    1450,
    IDC_LABEL_FIRMWARE,      1517,
    IDC_DEVICE_FIRMWARE,     1449,
    IDC_LABEL_DAO,           1518,
    IDC_DEVICE_DAO,          1447,
    IDC_LABEL_SIMULATION,    1519,
    IDC_DEVICE_SIMULATION,   1448,
    IDOK,                    451,
    IDCANCEL,                452,
    0,                       0,
};
const DWORD kSourceHelpIds[] = {
    IDD_CHOOSE_SOURCE_DRIVE, kHelpIdDialogBase + IDD_CHOOSE_SOURCE_DRIVE,
    IDC_HEADER_DEVICE,       1452,
    IDC_HEADER_SCSI_ID,      1453,
    IDC_HEADER_ADAPTER,      1454,
    IDC_HEADER_ADAPTER_NO,   1455,
    IDC_DEVICE_LIST,         1445,
    IDOK,                    466,
    IDCANCEL,                465,
    0,                       0,
};
// clang-format on

// Tab stops of the rows, in horizontal dialog base units. The device column takes the longest
// name INQUIRY gives (eight characters of vendor and sixteen of product); SCSI-ID, adapter and
// adapter number share the rest of the list.
constexpr int kTabUnits[] = {25, 35, 52};
// The header texts start this far right of the list's left edge and of each tab stop.
constexpr int kHeaderIndent = 2 * kRowPictureWidth;

bool SameDrive(const CRecorder& a, const CRecorder& b) {
    return a.GetName().CompareNoCase(b.GetName()) == 0 &&
           a.GetDriverFile().CompareNoCase(b.GetDriverFile()) == 0 && a.GetHost() == b.GetHost() &&
           a.GetTarget() == b.GetTarget();
}

// A capability of the driver, 0 when it has none.
CAPVALUE CapabilityOf(CDRDriver* driver, int id) {
    CAPVALUE value = 0;
    if (driver == nullptr || driver->GetCapability(id, &value) != 0)
        return 0;
    return value;
}

} // namespace

CRecorderDlg::CRecorderDlg(CWnd* pParent) : CRecorderDlg(IDD_CHOOSE_RECORDER, pParent) {}

CRecorderDlg::CRecorderDlg(UINT templateId, CWnd* pParent) : CHelpDialog(templateId, pParent) {}

CRecorderDlg::~CRecorderDlg() = default;

const DWORD* CRecorderDlg::GetHelpIDs() {
    return kRecorderHelpIds;
}

BOOL CRecorderDlg::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    m_countdown = 20;
    BeginWaitCursor();
    m_timerRunning = SetTimer(kTimerId, kTimerMs) != 0;
    m_list.SubclassDlgItem(IDC_DEVICE_LIST, this);

    // Tab stops in pixels, and the column headers moved over their columns.
    // (A horizontal base unit is four horizontal dialog units.)
    CRect baseUnit(0, 0, 4, 0);
    MapDialogRect(&baseUnit);
    m_tabStops.clear();
    for (int units : kTabUnits)
        m_tabStops.push_back(units * baseUnit.right);
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    const UINT headers[] = {IDC_HEADER_DEVICE, IDC_HEADER_SCSI_ID, IDC_HEADER_ADAPTER,
                            IDC_HEADER_ADAPTER_NO};
    for (size_t i = 0; i < 4; ++i) {
        CWnd* header = GetDlgItem(static_cast<int>(headers[i]));
        if (header == nullptr)
            continue;
        CRect place;
        header->GetWindowRect(&place);
        ScreenToClient(&place);
        const int left = list.left + kHeaderIndent + (i == 0 ? 0 : m_tabStops[i - 1]);
        header->MoveWindow(left, place.top, place.Width(), place.Height());
    }
    // Without a timer the list is filled at once.
    if (!m_timerRunning)
        FillNow();
    return TRUE;
}

void CRecorderDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTimerId)
        return;
    // The first tick comes once the dialog has painted itself; the slow probing starts then.
    FillNow();
}

void CRecorderDlg::FillNow() {
    if (m_timerRunning) {
        KillTimer(kTimerId);
        m_timerRunning = FALSE;
    }
    if (m_countdown == 0)
        return;
    m_countdown = 0;
    FillList();
    m_previous = GetCurrentRecorder();
    EndWaitCursor();
}

void CRecorderDlg::FillList() {
    ListRecorderDevices(m_rows);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_list.AddString(DeviceRowText(*m_rows[i]));
    SelectMatching(GetCurrentRecorder());
}

void CRecorderDlg::SelectMatching(const CRecorder* current) {
    int match = -1;
    for (int row = 0; current != nullptr && row < m_list.GetCount(); ++row) {
        CRecorder* device = RowDevice(row);
        if (device != nullptr && SameDrive(*device, *current)) {
            match = row;
            break;
        }
    }
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(match >= 0);
    if (match >= 0) {
        m_list.SetCurSel(match);
        OnSelectionShown();
    }
}

int CRecorderDlg::GetRowCount() const {
    return m_list.GetSafeHwnd() ? m_list.GetCount() : 0;
}

CRecorder* CRecorderDlg::RowDevice(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size())
               ? m_rows[static_cast<size_t>(row)].get()
               : nullptr;
}

CString CRecorderDlg::RowText(int row) const {
    CRecorder* device = RowDevice(row);
    return device ? DeviceRowText(*device) : CString();
}

int CRecorderDlg::RowPictureOf(int row) const {
    CRecorder* device = RowDevice(row);
    return static_cast<int>(device ? RecorderRowPicture(*device) : RowPicture::Recorder);
}

void CRecorderDlg::OnSelChange() {
    OnSelectionShown();
}

void CRecorderDlg::OnSelectionShown() {
    CRecorder* device = RowDevice(m_list.GetCurSel());
    if (device == nullptr)
        return;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    RefreshDetails(device);
}

void CRecorderDlg::RefreshDetails(CRecorder* device) {
    // The row stays connected until the dialog ends; a drive that does not connect shows the
    // texts of a missing driver. Its failure is not the user's business here.
    CKeloError* mark = CKeloError::GetLast();
    if (device->GetDriver() == nullptr)
        device->Connect();
    CKeloError::RollbackTo(mark);
    SetDlgItemText(IDC_DEVICE_FIRMWARE, device->GetRevisionText().Left(30));
    SetDlgItemText(IDC_DEVICE_MAX_SPEED, device->GetMaxSpeedText().Left(30));
    SetDlgItemText(IDC_DEVICE_DAO,
                   LoadText(device->CanDiscAtOnce() ? IDS_SUPPORTED : IDS_NOT_SUPPORTED));
    SetDlgItemText(IDC_DEVICE_SIMULATION,
                   LoadText(device->CanSimulate() ? IDS_SUPPORTED : IDS_NOT_SUPPORTED));
}

void CRecorderDlg::OnDblClk() {
    OnOK();
}

void CRecorderDlg::Choose(int row) {
    if (CRecorder* device = RowDevice(row))
        SelectRecorder(*device, TRUE);
}

void CRecorderDlg::OnOK() {
    // While the list is not filled, OK (and a double click) changes nothing.
    if (!IsFilled())
        return;
    const int row = m_list.GetCurSel();
    if (row >= 0)
        Choose(row);
    EndDialog(IDOK);
}

void CRecorderDlg::OnCancel() {
    if (IsFilled() && m_previous != nullptr)
        SelectRecorder(*m_previous, FALSE);
    EndDialog(IDCANCEL);
}

void CRecorderDlg::OnDestroy() {
    if (m_timerRunning) {
        KillTimer(kTimerId);
        m_timerRunning = FALSE;
        EndWaitCursor();
    }
    m_rows.clear(); // each row's driver goes with it
    CHelpDialog::OnDestroy();
}

void CRecorderDlg::CDeviceList::MeasureItem(LPMEASUREITEMSTRUCT item) {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    item->itemHeight = static_cast<UINT>(dc.GetTextExtent("A").cy);
    dc.SelectObject(old);
}

void CRecorderDlg::CDeviceList::DrawItem(LPDRAWITEMSTRUCT item) {
    if (item == nullptr || item->itemID == static_cast<UINT>(-1))
        return;
    const int row = static_cast<int>(item->itemID);
    DrawDeviceRow(*item, m_owner.RowText(row), static_cast<RowPicture>(m_owner.RowPictureOf(row)),
                  m_owner.m_tabStops);
}

// ---------------------------------------------------------------------------------------------
// Choose Drive

CDlgChooseSourceDrive::CDlgChooseSourceDrive(CWnd* pParent)
    : CRecorderDlg(IDD_CHOOSE_SOURCE_DRIVE, pParent) {}

CDlgChooseSourceDrive::~CDlgChooseSourceDrive() = default;

const DWORD* CDlgChooseSourceDrive::GetHelpIDs() {
    return kSourceHelpIds;
}

void CDlgChooseSourceDrive::FillList() {
    CDeviceApp* app = GetDeviceApp();
    const int count = app ? app->GetReaderCount() : 0;
    for (int i = 0; i < count; ++i) {
        CCDRomReader* reader = app->GetReader(i);
        if (reader == nullptr)
            continue;
        CKeloError* mark = CKeloError::GetLast();
        const bool connected = reader->GetDriver() != nullptr || reader->Connect() != nullptr;
        CKeloError::RollbackTo(mark);
        if (!connected)
            continue;
        m_readers.push_back(reader);
        m_list.AddString(DeviceRowText(*reader));
    }
    SelectMatching(GetCurrentSourceDrive());
}

CRecorder* CDlgChooseSourceDrive::RowDevice(int row) const {
    return row >= 0 && row < static_cast<int>(m_readers.size())
               ? m_readers[static_cast<size_t>(row)]
               : nullptr;
}

CString CDlgChooseSourceDrive::RowText(int row) const {
    CRecorder* reader = RowDevice(row);
    return reader ? DeviceRowText(*reader) : CString();
}

int CDlgChooseSourceDrive::RowPictureOf(int row) const {
    return static_cast<int>(row >= 0 && row < static_cast<int>(m_readers.size())
                                ? ReaderRowPicture(*m_readers[static_cast<size_t>(row)])
                                : RowPicture::Recorder);
}

void CDlgChooseSourceDrive::OnSelectionShown() {
    const int row = m_list.GetCurSel();
    if (row < 0 || row >= static_cast<int>(m_readers.size()))
        return;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    ShowReadSpeeds(m_readers[static_cast<size_t>(row)]);
}

void CDlgChooseSourceDrive::ShowReadSpeeds(CCDRomReader* reader) {
    CDRDriver* driver = reader->GetDriver();
    const bool ext = CapabilityOf(driver, CDRCAP_READER_EXT) != 0;
    const long read = static_cast<long>(CapabilityOf(driver, CDRCAP_MAXREADSPEED));
    const long audio = ext ? static_cast<long>(CapabilityOf(driver, CDRCAP_MAXREADDASPEED)) : 0;
    CString data, audioLine;
    if (read != 0)
        data.Format(LoadText(ext ? IDS_MAX_DATA_READ_SPEED : IDS_MAX_READ_SPEED),
                    static_cast<int>(SpeedFromUserKBps(unsigned(read))));
    if (ext) {
        if (audio != 0)
            audioLine.Format(LoadText(IDS_MAX_AUDIO_READ_SPEED),
                             static_cast<int>(SpeedFromUserKBps(unsigned(audio))));
        else if (CapabilityOf(driver, CDRCAP_CAN_READDA) != 0)
            audioLine = LoadText(IDS_AUDIO_SPEED_UNKNOWN); // a speed unknown is no refusal
        else
            audioLine = LoadText(IDS_NO_AUDIO_EXTRACTION);
    }
    SetDlgItemText(IDC_READ_SPEED_DATA, data);
    SetDlgItemText(IDC_READ_SPEED_AUDIO, audioLine);
}

void CDlgChooseSourceDrive::Choose(int row) {
    if (row >= 0 && row < static_cast<int>(m_readers.size()))
        SelectSourceDrive(*m_readers[static_cast<size_t>(row)], TRUE);
}

void CDlgChooseSourceDrive::OnCancel() {
    // The current recorder is left as it was; the source drive never changed.
    CRecorderDlg::OnCancel();
}

void CDlgChooseSourceDrive::OnDestroy() {
    // The readers stay in the application's list, disconnected; the current source drive is
    // a descriptor of its own, connected by its selection.
    for (CCDRomReader* reader : m_readers)
        reader->Disconnect();
    m_readers.clear();
    CRecorderDlg::OnDestroy();
}

namespace {
BOOL g_bChoiceAwaited = FALSE;
} // namespace

BOOL RecorderChoiceAwaited() {
    if (!g_bChoiceAwaited)
        return FALSE;
    CRecorder* recorder = GetCurrentRecorder();
    return recorder && recorder->GetDriver() == nullptr;
}

void SetRecorderChoiceAwaited(BOOL awaited) {
    g_bChoiceAwaited = awaited;
}

BOOL RunChooseRecorder(CWnd* parent) {
    CRecorderDlg dialog(parent);
    return dialog.DoModal() == IDOK;
}

BOOL RunChooseSourceDrive(CWnd* parent) {
    CDlgChooseSourceDrive dialog(parent);
    return dialog.DoModal() == IDOK;
}
