#include "Kelo/compilations/copy/pages/CopyReadPage.h"

#include "Kelo/compilations/copy/DiscCopyDoc.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CButton.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CDataExchange.h"

IMPLEMENT_DYNCREATE(CCopyReadPage, CNewPropertyPage)

BEGIN_MESSAGE_MAP(CCopyReadPage, CNewPropertyPage)
ON_BN_CLICKED(IDC_READ_MODE1_RAW, OnMode1Raw)
ON_BN_CLICKED(IDC_READ_MODE2_RAW, OnMode2Raw)
ON_BN_CLICKED(IDC_READ_JITTER, OnJitter)
END_MESSAGE_MAP()

namespace {

constexpr UINT kMinRetries = 1;
constexpr UINT kMaxRetries = 10;

// clang-format off
const DWORD kCopyReadHelpIds[] = {
    IDD_COPY_READ_OPTIONS,      kHelpIdDialogBase + IDD_COPY_READ_OPTIONS,
    IDC_READ_RETRIES_LABEL,     IDC_READ_RETRIES_LABEL + 256,
    IDC_READ_RETRIES,           IDC_READ_RETRIES + 256,
    IDC_READ_DATA_GROUP,        IDC_READ_DATA_GROUP + 256,
    IDC_READ_UNREADABLE_GROUP,  IDC_READ_UNREADABLE_GROUP + 256,
    IDC_READ_ABORT,             IDC_READ_ABORT + 256,
    IDC_READ_CONTINUE,          IDC_READ_CONTINUE + 256,
    IDC_READ_MODE1_RAW,         IDC_READ_MODE1_RAW + 256,
    IDC_READ_MODE1_LABEL,       IDC_READ_MODE1_LABEL + 256,
    IDC_READ_MODE1_CHOICE,      IDC_READ_MODE1_CHOICE + 256,
    IDC_READ_MODE2_RAW,         IDC_READ_MODE2_RAW + 256,
    IDC_READ_MODE2_LABEL,       IDC_READ_MODE2_LABEL + 256,
    IDC_READ_MODE2_CHOICE,      IDC_READ_MODE2_CHOICE + 256,
    IDC_READ_AUDIO_GROUP,       IDC_READ_AUDIO_GROUP + 256,
    IDC_READ_AUDIO_SUB,         IDC_READ_AUDIO_SUB + 256,
    1539,                       1539 + 256,
    IDC_READ_IGNORE_AUDIO,      IDC_READ_IGNORE_AUDIO + 256,
    IDC_READ_JITTER,            IDC_READ_JITTER + 256,
    IDC_READ_MODE1_GROUP,       IDC_READ_MODE1_GROUP + 256,
    IDC_READ_MODE2_GROUP,       IDC_READ_MODE2_GROUP + 256,
    IDC_READ_JITTER_LABEL,      IDC_READ_JITTER_LABEL + 256,
    IDC_READ_JITTER_CHOICE,     IDC_READ_JITTER_CHOICE + 256,
    0,                          0,
};
// clang-format on

// The mode the drive reads for a track mode (capability 63); an unanswered query is no mode.
bool Reads(CDRDriver* driver, int mode) {
    CAPVALUE value = mode;
    if (driver->GetCapability(CDRCAP_COPYREADMODE, &value) != 0)
        value = TRM_ILLEGAL_MODE;
    return value == CAPVALUE(mode);
}

void Enable(CWnd* page, UINT id, bool enabled) {
    if (CWnd* control = page->GetDlgItem(id))
        control->EnableWindow(enabled);
}

} // namespace

CCopyReadValues CCopyReadValues::OnTheFly() {
    CCopyReadValues v;
    v.retries = 1;
    v.continueOnUnreadable = 1;
    v.mode1Raw = v.mode2Raw = 0;
    v.mode1Choice = v.mode2Choice = -1;
    v.audioSubchannel = 0;
    v.jitter = 0;
    v.jitterChoice = -1;
    v.ignoreAudioErrors = 1;
    return v;
}

CCopyReadLimits LimitReadValues(CDRDriver* driver, CCopyReadValues& values) {
    CCopyReadLimits limits;
    if (!driver)
        return limits;
    CAPVALUE value = 0;
    if (driver->GetCapability(CDRCAP_CAN_JITTER_CORRECTION, &value) != 0 || value == 0) {
        limits.jitterUnsupported = true;
        values.jitter = 0;
    }
    value = 1;
    if (driver->GetCapability(CDRCAP_CAN_READDA_WITHSUB, &value) != 0)
        value = 1;
    if (value == 0) {
        limits.subchannelUnsupported = true;
        values.audioSubchannel = 0;
    }
    // Raw reading is a choice only where the drive reads both ways; otherwise it is fixed to
    // the one it reads.
    const bool mode1 = Reads(driver, TRM_DATA_MODE1);
    const bool raw1 = Reads(driver, TRM_DATA_RAW_MODE1);
    if (!(mode1 && raw1)) {
        limits.mode1Fixed = true;
        if (mode1)
            values.mode1Raw = 0;
        else if (raw1)
            values.mode1Raw = 1;
    }
    const bool mode2 = Reads(driver, TRM_DATA_MODE2_2336);
    const bool raw2 = Reads(driver, TRM_DATA_RAW_MODE2);
    if (!(mode2 && raw2)) {
        limits.mode2Fixed = true;
        if (mode2)
            values.mode2Raw = 0;
        else if (raw2)
            values.mode2Raw = 1;
    }
    return limits;
}

CCopyReadPage::CCopyReadPage() : CNewPropertyPage(IDD_COPY_READ_OPTIONS) {}

CCopyReadPage::CCopyReadPage(CDiscCopyDoc* document)
    : CNewPropertyPage(IDD_COPY_READ_OPTIONS), m_pDocument(document) {
    if (!m_pDocument)
        return;
    int retries = 0;
    CCopyReadValues& v = m_values;
    m_pDocument->GetReadOptions(&retries, &v.continueOnUnreadable, &v.mode1Raw, &v.mode1Choice,
                                &v.mode2Raw, &v.mode2Choice, &v.audioSubchannel, &v.jitter,
                                &v.jitterChoice, &v.ignoreAudioErrors);
    v.retries = retries > 0 ? UINT(retries) : kMinRetries;
    m_bOnTheFly = m_pDocument->IsOnTheFly();
}

const DWORD* CCopyReadPage::GetHelpIDs() {
    return kCopyReadHelpIds;
}

void CCopyReadPage::SettleValues() {
    m_limits = CCopyReadLimits();
    if (m_bOnTheFly) {
        if (!m_bKept) {
            m_kept = m_values;
            m_bKept = true;
        }
        m_values = CCopyReadValues::OnTheFly();
        return;
    }
    if (m_bKept) {
        m_values = m_kept;
        m_bKept = false;
    }
    CCDRomReader* source = m_pDocument ? m_pDocument->GetSourceDrive() : GetCurrentSourceDrive();
    CDRDriver* driver = source ? source->GetDriver() : nullptr;
    if (!driver) {
        m_values = CCopyReadValues::OnTheFly();
        return;
    }
    m_limits = LimitReadValues(driver, m_values);
}

void CCopyReadPage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate)
        SettleValues();
    DDX_Text(pDX, IDC_READ_RETRIES, m_values.retries);
    if (pDX->m_bSaveAndValidate)
        DDV_MinMaxUInt(pDX, m_values.retries, kMinRetries, kMaxRetries);
    DDX_Radio(pDX, IDC_READ_ABORT, m_values.continueOnUnreadable);
    DDX_Check(pDX, IDC_READ_MODE1_RAW, m_values.mode1Raw);
    DDX_Check(pDX, IDC_READ_MODE2_RAW, m_values.mode2Raw);
    DDX_Check(pDX, IDC_READ_AUDIO_SUB, m_values.audioSubchannel);
    DDX_Check(pDX, IDC_READ_IGNORE_AUDIO, m_values.ignoreAudioErrors);
    DDX_Check(pDX, IDC_READ_JITTER, m_values.jitter);
    if (pDX->m_bSaveAndValidate) {
        // A choice counts only with its check set.
        auto take = [this](UINT list, int raw, int& choice) {
            auto* box = static_cast<CComboBox*>(GetDlgItem(list));
            if (raw && box)
                choice = box->GetCurSel() >= 0 ? box->GetCurSel() : 0;
        };
        take(IDC_READ_MODE1_CHOICE, m_values.mode1Raw, m_values.mode1Choice);
        take(IDC_READ_MODE2_CHOICE, m_values.mode2Raw, m_values.mode2Choice);
        take(IDC_READ_JITTER_CHOICE, m_values.jitter, m_values.jitterChoice);
        return;
    }
    EnableControls();
}

void CCopyReadPage::ShowChoice(UINT check, UINT label, UINT list, int& choice, bool enabled) {
    auto* button = static_cast<CButton*>(GetDlgItem(check));
    auto* box = static_cast<CComboBox*>(GetDlgItem(list));
    const bool on = button && button->GetCheck() == BST_CHECKED;
    if (on && choice < 0)
        choice = 0;
    Enable(this, label, on && enabled);
    if (box) {
        box->EnableWindow(on && enabled);
        box->SetCurSel(on ? choice : -1);
    }
}

void CCopyReadPage::EnableControls() {
    const bool e = !m_bOnTheFly;
    for (UINT id : {IDC_READ_RETRIES, IDC_READ_ABORT, IDC_READ_CONTINUE, IDC_READ_IGNORE_AUDIO})
        Enable(this, id, e);
    Enable(this, IDC_READ_MODE1_RAW, e && !m_limits.mode1Fixed);
    Enable(this, IDC_READ_MODE2_RAW, e && !m_limits.mode2Fixed);
    Enable(this, IDC_READ_AUDIO_SUB, e && !m_limits.subchannelUnsupported);
    Enable(this, IDC_READ_AUDIO_SUB_LABEL, e && !m_limits.subchannelUnsupported);
    Enable(this, IDC_READ_JITTER, e && !m_limits.jitterUnsupported);
    ShowChoice(IDC_READ_MODE1_RAW, IDC_READ_MODE1_LABEL, IDC_READ_MODE1_CHOICE,
               m_values.mode1Choice, e);
    ShowChoice(IDC_READ_MODE2_RAW, IDC_READ_MODE2_LABEL, IDC_READ_MODE2_CHOICE,
               m_values.mode2Choice, e);
    ShowChoice(IDC_READ_JITTER, IDC_READ_JITTER_LABEL, IDC_READ_JITTER_CHOICE,
               m_values.jitterChoice, e);
}

BOOL CCopyReadPage::OnInitDialog() {
    // The lists are filled before the first load, so that it shows their choices.
    auto fill = [this](UINT list, UINT text) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(list));
        CString lines, line;
        lines.LoadString(text);
        for (int i = 0; box && AfxExtractSubString(line, lines, i, '\n'); ++i)
            box->AddString(line);
    };
    fill(IDC_READ_MODE1_CHOICE, IDS_COPY_ERROR_CHOICES);
    fill(IDC_READ_MODE2_CHOICE, IDS_COPY_ERROR_CHOICES);
    fill(IDC_READ_JITTER_CHOICE, IDS_COPY_JITTER_CHOICES);
    return CNewPropertyPage::OnInitDialog();
}

void CCopyReadPage::OnMode1Raw() {
    ShowChoice(IDC_READ_MODE1_RAW, IDC_READ_MODE1_LABEL, IDC_READ_MODE1_CHOICE,
               m_values.mode1Choice, !m_bOnTheFly);
}

void CCopyReadPage::OnMode2Raw() {
    ShowChoice(IDC_READ_MODE2_RAW, IDC_READ_MODE2_LABEL, IDC_READ_MODE2_CHOICE,
               m_values.mode2Choice, !m_bOnTheFly);
}

void CCopyReadPage::OnJitter() {
    ShowChoice(IDC_READ_JITTER, IDC_READ_JITTER_LABEL, IDC_READ_JITTER_CHOICE,
               m_values.jitterChoice, !m_bOnTheFly);
}

BOOL CCopyReadPage::OnApply() {
    if (m_pDocument) {
        const CCopyReadValues& v = m_values;
        m_pDocument->SetReadOptions(int(v.retries), v.continueOnUnreadable, v.mode1Raw,
                                    v.mode1Choice, v.mode2Raw, v.mode2Choice, v.audioSubchannel,
                                    v.jitter, v.jitterChoice, v.ignoreAudioErrors);
    }
    return CNewPropertyPage::OnApply();
}
