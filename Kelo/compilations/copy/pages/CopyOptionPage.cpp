#include "Kelo/compilations/copy/pages/CopyOptionPage.h"

#include "Kelo/compilations/copy/DiscCopyDoc.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/compilations/copy/pages/CopyReadPage.h"
#include "Kelo/compilations/copy/pages/ImageFilePage.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CButton.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/afx/wnd/CPropertySheet.h"

IMPLEMENT_DYNCREATE(CCopyOptionPage, CNewPropertyPage)

BEGIN_MESSAGE_MAP(CCopyOptionPage, CNewPropertyPage)
ON_BN_CLICKED(IDC_COPY_ON_THE_FLY, OnOnTheFly)
ON_CBN_SELCHANGE(IDC_COPY_SOURCE, OnSourceChosen)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kSingleSpeed = 150;

// clang-format off
const DWORD kCopyOptionHelpIds[] = {
    IDD_COPY_OPTIONS,        kHelpIdDialogBase + IDD_COPY_OPTIONS,
    IDC_COPY_ON_THE_FLY,     IDC_COPY_ON_THE_FLY + 256,
    IDC_COPY_SOURCE_TEXT,    IDC_COPY_SOURCE_TEXT + 256,
    IDC_COPY_SOURCE,         IDC_COPY_SOURCE + 256,
    IDC_COPY_SPEED_LABEL,    IDC_COPY_SPEED_LABEL + 256,
    IDC_COPY_SPEEDS,         IDC_COPY_SPEEDS + 256,
    IDC_COPY_FLY_WARNING,    IDC_COPY_FLY_WARNING + 256,
    0,                       0,
};
// clang-format on

// A capability's value, or fallback when the driver does not answer.
CAPVALUE Capability(CDRDriver* driver, int id, CAPVALUE in, CAPVALUE fallback, bool* answered) {
    CAPVALUE value = in;
    const bool ok = driver && driver->GetCapability(id, &value) == 0;
    if (answered)
        *answered = ok;
    return ok ? value : fallback;
}

bool SameDevice(const CRecorder& a, const CRecorder& b) {
    return a.GetName() == b.GetName() && a.GetDriverFile() == b.GetDriverFile() &&
           a.GetHost() == b.GetHost() && a.GetTarget() == b.GetTarget();
}

// "8x (1,200 KB/s)": the factor of single speed and the grouped KB/s.
CString SpeedText(long kbps) {
    CString factor;
    factor.Format("%.0fx", double(float(kbps) * (1.0f / float(kSingleSpeed))));
    CString number;
    number.Format("%04ld", kbps);
    CLocaleFormat().FormatNumber(number, FALSE);
    return factor + " (" + number + " " + LoadText(IDS_COPY_KBPS) + ")";
}

} // namespace

int ChooseSpeedRow(const std::vector<int>& speeds, int wanted) {
    int chosen = 0;
    if (wanted > 0)
        for (int row = 0; row < int(speeds.size()); ++row)
            if (speeds[std::size_t(row)] >= wanted)
                chosen = row;
    return chosen;
}

CCopyOptionPage::CCopyOptionPage() : CNewPropertyPage(IDD_COPY_OPTIONS) {}

CCopyOptionPage::CCopyOptionPage(CDiscCopyDoc* document)
    : CNewPropertyPage(IDD_COPY_OPTIONS), m_pDocument(document) {
    if (m_pDocument) {
        m_bOnTheFly = m_pDocument->IsOnTheFly();
        m_nWantedSpeed = m_pDocument->GetReadSpeed();
    }
}

const DWORD* CCopyOptionPage::GetHelpIDs() {
    return kCopyOptionHelpIds;
}

void CCopyOptionPage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_COPY_ON_THE_FLY, m_bOnTheFly);
}

BOOL CCopyOptionPage::OnInitDialog() {
    m_sources.SubclassDlgItem(IDC_COPY_SOURCE, this);
    m_speeds.SubclassDlgItem(IDC_COPY_SPEEDS, this);
    CDeviceApp* app = GetDeviceApp();
    CCDRomReader* current = GetCurrentSourceDrive();
    CRecorder* recorder = GetCurrentRecorder();
    CKeloError* mark = CKeloError::GetLast();
    const int count = app ? app->GetReaderCount() : 0;
    for (int i = 0; i < count; ++i) {
        CCDRomReader* reader = app->GetReader(i);
        if (!reader)
            continue;
        const bool connected = reader->GetDriver() != nullptr || reader->Connect() != nullptr;
        // A reader that does not connect is left out, and so are its records.
        CKeloError::RollbackTo(mark);
        if (!connected)
            continue;
        const int index = m_sources.AddReader(reader);
        if (index < 0)
            continue;
        if (current && reader->GetName() == current->GetName() && m_nSource < 0)
            m_nSource = index;
        if (recorder && recorder->GetDriver() && SameDevice(*reader, *recorder) && m_nRecorder < 0)
            m_nRecorder = index;
    }
    m_sources.SetCurSel(m_nSource);
    m_sources.EnableWindow(m_sources.GetCount() > 0);

    CWnd* flyCheck = GetDlgItem(IDC_COPY_ON_THE_FLY);
    if (m_nSource < 0 || m_nRecorder < 0) {
        // Without a source, or with a recorder that is no reader of the list, on the fly is
        // left as it is and cannot be changed here.
        if (flyCheck)
            flyCheck->EnableWindow(FALSE);
    } else if (m_nSource == m_nRecorder) {
        m_bOnTheFly = 0;
    }
    if (m_sources.GetCount() == 1) {
        m_bOnTheFly = 0;
        if (flyCheck)
            flyCheck->EnableWindow(FALSE);
    }
    FillSpeeds();
    CNewPropertyPage::OnInitDialog();
    ShowWarning();
    TellOtherPages();
    return TRUE;
}

void CCopyOptionPage::FillSpeeds() {
    if (m_speeds.GetCount() > 0 || m_speeds.GetCurSel() >= 0) {
        const int row = m_speeds.GetCurSel();
        m_nWantedSpeed = row >= 0 ? int(m_speeds.GetItemData(row) & 0xFFFF) : 0;
    }
    m_speeds.ResetContent();
    SetDlgItemText(IDC_COPY_DATA_SPEED, "");
    SetDlgItemText(IDC_COPY_AUDIO_SPEED, "");
    CCDRomReader* reader = m_nSource >= 0 ? m_sources.GetReader(m_nSource) : nullptr;
    CDRDriver* driver = reader ? reader->GetDriver() : nullptr;
    if (!driver) {
        m_speeds.EnableWindow(FALSE);
        return;
    }
    if (m_pDocument)
        m_pDocument->SetSourceDrive(reader);
    const bool readerDriver = Capability(driver, CDRCAP_READER_EXT, 0, 0, nullptr) != 0;
    bool answered = false;
    const CAPVALUE maximum = Capability(driver, CDRCAP_MAXREADSPEED, 0, 0, &answered);
    bool listed = !readerDriver && answered && maximum > 0;
    if (listed) {
        long speed = long(maximum);
        for (;;) {
            const int row = m_speeds.AddString(SpeedText(speed));
            m_speeds.SetItemData(row, DWORD_PTR(speed));
            if (speed <= kSingleSpeed)
                break;
            CAPVALUE next = speed;
            if (driver->GetCapability(CDRCAP_NEXTSPEED, &next) != 0) {
                // The drive names its top speed only: that is the one it reads at.
                m_speeds.SetCurSel(0);
                m_speeds.EnableWindow(FALSE);
                listed = false;
                break;
            }
            if (next == 0)
                break;
            speed = long(next);
        }
    }
    if (readerDriver) {
        const CAPVALUE data = Capability(driver, CDRCAP_MAXREADSPEED, 0, 0, nullptr);
        const CAPVALUE audio = Capability(driver, CDRCAP_MAXREADDASPEED, 0, 0, nullptr);
        CString text;
        if (data != 0)
            text.Format(LoadText(IDS_COPY_MAX_DATA_SPEED), int(data / kSingleSpeed));
        SetDlgItemText(IDC_COPY_DATA_SPEED, text);
        text.Empty();
        if (audio != 0)
            text.Format(LoadText(IDS_COPY_MAX_AUDIO_SPEED), int(audio / kSingleSpeed));
        else if (Capability(driver, CDRCAP_CAN_READDA, 0, 0, nullptr) != 0)
            text = LoadText(IDS_COPY_AUDIO_UNKNOWN); // a speed unknown is no refusal
        else
            text = LoadText(IDS_COPY_NO_AUDIO);
        SetDlgItemText(IDC_COPY_AUDIO_SPEED, text);
    }
    if (!listed) {
        if (m_speeds.GetCurSel() < 0)
            m_speeds.EnableWindow(FALSE);
        return;
    }
    std::vector<int> speeds;
    for (int row = 0; row < m_speeds.GetCount(); ++row)
        speeds.push_back(int(m_speeds.GetItemData(row) & 0xFFFF));
    m_speeds.SetCurSel(ChooseSpeedRow(speeds, m_nWantedSpeed));
    m_speeds.EnableWindow(TRUE);
}

void CCopyOptionPage::ShowWarning() {
    if (CWnd* warning = GetDlgItem(IDC_COPY_FLY_WARNING))
        warning->ShowWindow(m_bOnTheFly ? SW_SHOW : SW_HIDE);
}

void CCopyOptionPage::TellOtherPages() {
    CPropertySheet* sheet = GetSheet();
    if (!sheet)
        return;
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        CPropertyPage* page = sheet->GetPage(i);
        if (auto* image = dynamic_cast<CImageFilePage*>(page))
            image->SetOnTheFly(m_bOnTheFly);
        else if (auto* read = dynamic_cast<CCopyReadPage*>(page))
            read->SetOnTheFly(m_bOnTheFly);
    }
}

void CCopyOptionPage::OnOnTheFly() {
    auto* check = static_cast<CButton*>(GetDlgItem(IDC_COPY_ON_THE_FLY));
    m_bOnTheFly = check && check->GetCheck() == BST_CHECKED;
    ShowWarning();
    if (m_bOnTheFly && m_nSource == m_nRecorder && m_sources.GetCount() > 0) {
        // The recorder cannot read while it writes: the next drive becomes the source.
        m_nSource = (m_nSource + 1) % m_sources.GetCount();
        m_sources.SetCurSel(m_nSource);
        FillSpeeds();
    }
    TellOtherPages();
    SetModified(TRUE);
}

void CCopyOptionPage::OnSourceChosen() {
    const int row = m_sources.GetCurSel();
    if (row == m_nSource)
        return;
    if (row == m_nRecorder) {
        m_bOnTheFly = 0;
        if (auto* check = static_cast<CButton*>(GetDlgItem(IDC_COPY_ON_THE_FLY)))
            check->SetCheck(BST_UNCHECKED);
        TellOtherPages();
        ShowWarning();
    }
    m_nSource = row;
    FillSpeeds();
    SetModified(TRUE);
}

BOOL CCopyOptionPage::OnApply() {
    const int row = m_speeds.GetCurSel();
    const int speed = row >= 0 ? int(m_speeds.GetItemData(row) & 0xFFFF) : 0;
    if (m_pDocument) {
        m_pDocument->SetOnTheFly(m_bOnTheFly);
        m_pDocument->SetReadSpeed(speed);
    }
    if (CCDRomReader* reader = m_nSource >= 0 ? m_sources.GetReader(m_nSource) : nullptr)
        SelectSourceDrive(*reader, TRUE);
    return CNewPropertyPage::OnApply();
}

void CCopyOptionPage::OnDestroy() {
    CNewPropertyPage::OnDestroy();
    for (int row = 0; row < m_sources.GetCount(); ++row) {
        if (CCDRomReader* reader = m_sources.GetReader(row))
            reader->Disconnect();
        m_sources.SetItemDataPtr(row, nullptr);
    }
    if (m_pDocument)
        m_pDocument->SetSourceDrive(nullptr);
}
