#include "Kelo/disctools/DlgSaveTrackOptions.h"

#include "Kelo/disctools/CDTreeItems.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/afx/wnd/CWinApp.h"

BEGIN_MESSAGE_MAP(CDlgSaveTrackOptions, CHelpDialog)
ON_BN_CLICKED(IDC_OPT_JITTER, OnJitter)
ON_BN_CLICKED(IDC_OPT_DEFAULT, OnSetDefault)
ON_BN_CLICKED(IDC_OPT_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDlgAudioCorrection, CHelpDialog)
ON_BN_CLICKED(IDC_AC_DEFAULT, OnSetDefault)
END_MESSAGE_MAP()

namespace {

constexpr int kFirstSpeedQuery = 3000;
constexpr int kSlowestSpeed = 151;
// A drive that answers every query with a speed keeps the list finite.
constexpr int kMostSpeeds = 64;

bool Capability(CDRDriver* driver, int id, CAPVALUE& value) {
    CKeloError* mark = CKeloError::GetLast();
    bool ok = driver->GetCapability(id, &value) == 0;
    CKeloError::RollbackTo(mark);
    return ok;
}

} // namespace

std::vector<int> ReadSpeedList(CDRDriver* driver) {
    std::vector<int> speeds;
    if (!driver)
        return speeds;
    CAPVALUE speed = 0;
    bool ok = Capability(driver, CDRCAP_MAXREADSPEED, speed);
    if (!ok) {
        speed = kFirstSpeedQuery;
        ok = Capability(driver, CDRCAP_NEXTSPEED, speed);
    }
    while (ok && speed > 0 && int(speeds.size()) < kMostSpeeds) {
        // A list that does not go down would never end.
        if (!speeds.empty() && speed >= speeds.back())
            break;
        speeds.push_back(int(speed));
        if (speed < kSlowestSpeed)
            break;
        ok = Capability(driver, CDRCAP_NEXTSPEED, speed);
    }
    return speeds;
}

int SpeedEntryFor(const std::vector<int>& speeds, int saved) {
    for (std::size_t i = 0; i < speeds.size(); ++i)
        if (speeds[i] <= saved)
            return int(i);
    return int(speeds.size()) - 1;
}

CString SpeedEntryText(int kbPerSecond) {
    CLocaleFormat locale;
    CString factor, speed, unit;
    factor.Format("%.0f", double(kbPerSecond) / 150.0);
    locale.FormatNumber(factor, FALSE);
    speed.Format("%04d", kbPerSecond);
    locale.FormatNumber(speed, FALSE);
    unit.LoadString(IDS_OPT_KBPS);
    return factor + "x (" + speed + " " + unit + ")";
}

CDlgSaveTrackOptions::CDlgSaveTrackOptions(CDRDriver* driver, CTreeObject* object, CWnd* pParent)
    : CHelpDialog(IDD_SAVE_TRACK_OPTIONS, pParent), m_pDriver(driver), m_pObject(object) {
    CAPVALUE jitter = 0;
    m_bCanJitter = driver && Capability(driver, CDRCAP_CAN_JITTER_CORRECTION, jitter) && jitter;
}

void CDlgSaveTrackOptions::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OPT_RETRIES, m_values.retries);
    DDV_MinMaxInt(pDX, m_values.retries, 0, 5);
    DDX_Check(pDX, IDC_OPT_IGNORE_ERRORS, m_values.ignoreReadErr);
    DDX_Check(pDX, IDC_OPT_JITTER, m_values.jitterCorrection);
    DDX_Check(pDX, IDC_OPT_AUDIO_SUB, m_values.readAudioSub);
    DDX_Radio(pDX, IDC_OPT_REWIND, m_nFallback);
}

void CDlgSaveTrackOptions::EnableFallback(BOOL enable) {
    for (UINT id : {IDC_OPT_REWIND, IDC_OPT_KEEP_READING, IDC_OPT_FALLBACK_LABEL, IDC_OPT_ADVANCED})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void CDlgSaveTrackOptions::EnableAudio(BOOL enable) {
    for (UINT id : {IDC_OPT_AUDIO_GROUP, IDC_OPT_AUDIO_SUB, IDC_OPT_JITTER, IDC_OPT_DEFAULT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

BOOL CDlgSaveTrackOptions::OnInitDialog() {
    m_values = GetSaveTrackOptions();
    m_nFallback = m_values.slowDown;
    CHelpDialog::OnInitDialog();
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_OPT_SPEED));
    list->ResetContent();
    CAPVALUE readerExt = 0;
    if (m_pDriver && Capability(m_pDriver, CDRCAP_READER_EXT, readerExt) && readerExt) {
        // The reader sets its own speed.
        list->EnableWindow(FALSE);
        list->SetCurSel(-1);
        m_values.readSpeed = 0;
    } else {
        m_speeds = ReadSpeedList(m_pDriver);
        for (int speed : m_speeds)
            list->SetItemData(list->AddString(SpeedEntryText(speed)), DWORD_PTR(speed));
        int entry = SpeedEntryFor(m_speeds, m_values.readSpeed);
        list->SetCurSel(entry);
        if (entry >= 0)
            m_values.readSpeed = m_speeds[std::size_t(entry)];
    }

    if (m_pObject && m_pObject->GetType() == kTreeTrack) {
        bool audio = static_cast<CCDTrackItem*>(m_pObject)->IsAudio();
        if (m_bCanJitter && audio) {
            EnableAudio(TRUE);
            EnableFallback(TRUE);
            if (!m_values.jitterCorrection) {
                m_nFallback = -1;
                EnableFallback(FALSE);
            }
        } else {
            BOOL sub = FALSE;
            if (audio) {
                CAPVALUE withSub = 0;
                sub = !m_pDriver || !Capability(m_pDriver, CDRCAP_CAN_READDA_WITHSUB, withSub) ||
                      withSub;
            }
            if (!sub)
                m_values.readAudioSub = 0;
            m_values.jitterCorrection = 0;
            m_nFallback = -1;
            EnableAudio(FALSE);
            EnableFallback(FALSE);
            if (CWnd* w = GetDlgItem(IDC_OPT_AUDIO_SUB))
                w->EnableWindow(sub);
        }
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDlgSaveTrackOptions::OnJitter() {
    BOOL on = IsDlgButtonChecked(IDC_OPT_JITTER) != 0;
    m_values.jitterCorrection = on;
    m_nFallback = on ? 0 : -1;
    EnableFallback(on);
    CheckDlgButton(IDC_OPT_REWIND, m_nFallback == 0);
    CheckDlgButton(IDC_OPT_KEEP_READING, FALSE);
}

void CDlgSaveTrackOptions::OnSetDefault() {
    m_values.ignoreReadErr = 0;
    m_nFallback = 0;
    m_values.jitterCorrection = 1;
    m_values.readAudioSub = 1;
    m_values.retries = 2;
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_OPT_SPEED));
    if (!m_speeds.empty())
        list->SetCurSel(0);
    UpdateData(FALSE);
    EnableAudio(TRUE);
    EnableFallback(TRUE);
}

void CDlgSaveTrackOptions::OnAdvanced() {
    CDlgAudioCorrection dialog(this);
    dialog.DoModal();
}

void CDlgSaveTrackOptions::OnOK() {
    if (!UpdateData(TRUE))
        return;
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_OPT_SPEED));
    int entry = list->GetCurSel();
    m_values.readSpeed = entry >= 0 ? int(list->GetItemData(entry)) : -1;
    // "None" shows only while jitter correction is off; the setting keeps a real fallback.
    m_values.slowDown = m_nFallback == 1 ? 1 : 0;
    SetSaveTrackOptions(m_values);
    EndDialog(IDOK);
}

CDlgAudioCorrection::CDlgAudioCorrection(CWnd* pParent)
    : CHelpDialog(IDD_AUDIO_CORRECTION, pParent) {}

BOOL CDlgAudioCorrection::OnInitDialog() {
    m_values = GetAudioCorrection();
    CHelpDialog::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CDlgAudioCorrection::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_AC_CONTINUITY, m_values.continuity);
    DDV_MinMaxInt(pDX, m_values.continuity, 0, 65535);
    DDX_Text(pDX, IDC_AC_CORRELATION, m_values.correlation);
    DDV_MinMaxDouble(pDX, double(m_values.correlation), 0.0, 100.0);
    DDX_Text(pDX, IDC_AC_SAMPLES, m_values.samples);
    DDV_MinMaxInt(pDX, m_values.samples, 10, 588);
    DDX_Text(pDX, IDC_AC_COEFFICIENTS, m_values.coefficients);
    DDV_MinMaxInt(pDX, m_values.coefficients, 5, 588);
}

void CDlgAudioCorrection::OnSetDefault() {
    m_values = CAudioCorrection();
    UpdateData(FALSE);
}

void CDlgAudioCorrection::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The prediction needs more points than coefficients.
    if (m_values.samples - 1 < m_values.coefficients) {
        AfxMessageBox(IDS_SAMPLES_TOO_FEW, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetAudioCorrection(m_values);
    EndDialog(IDOK);
}
