#include "Kelo/compilation/ui/BurnStatusDlg.h"

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/DlgReadError.h"
#include "Kelo/compilation/ui/IdleInhibit.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/PhaseMessage.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"

#include <algorithm>
#include <climits>
#include <cstring>

BEGIN_MESSAGE_MAP(CBurnStatusDlg, CHelpDialog)
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

// Phase codes the dialog reacts to beside the burn routine's (BurnStatus.h): the write chain's.
constexpr int kPhaseReadCD = 20;
constexpr int kPhaseNoTexts = 16;
// Phases of the write chain that cannot be stopped half-way.
constexpr int kPhaseStartDao = 42;
constexpr int kPhaseLeadOut = 43;
constexpr int kPhaseFixation = 44;

bool IsUnstoppablePhase(int code) {
    return code == kPhaseStartDao || code == kPhaseLeadOut || code == kPhaseFixation;
}

// Description lines are read into a buffer of this size.
constexpr int kLineBuffer = 200;
// The outcome box takes lines up to this length.
constexpr int kOutcomeLimit = 200;

// The percentage last given to a bar; one value for the whole process, so that a report of the
// same percentage a moment later is not drawn again.
int g_nLastPercent = -1;

CBurnStatusDlg::FinishHook& TheFinishHook() {
    static CBurnStatusDlg::FinishHook hook;
    return hook;
}

CBurnStatusDlg::PhaseHook& ThePhaseHook() {
    static CBurnStatusDlg::PhaseHook hook;
    return hook;
}

// clang-format off
const DWORD kBurnStatusHelpIds[] = {
    IDD_BURN_STATUS,              kHelpIdDialogBase + IDD_BURN_STATUS,
    IDOK,                         IDOK + 256,
    IDC_STATUS_ICON,              IDC_STATUS_ICON + 256,
    IDC_STATUS_NAME,              IDC_STATUS_NAME + 256,
    IDC_STATUS_TYPE,              IDC_STATUS_TYPE + 256,
    IDC_STATUS_LENGTH,            IDC_STATUS_LENGTH + 256,
    IDC_STATUS_SIZE,              IDC_STATUS_SIZE + 256,
    IDC_STATUS_LIST,              IDC_STATUS_LIST + 256,
    IDC_STATUS_ITEM,              IDC_STATUS_ITEM + 256,
    IDC_STATUS_RATE,              IDC_STATUS_RATE + 256,
    IDC_STATUS_TOTAL_TIME,        IDC_STATUS_TOTAL_TIME + 256,
    IDC_STATUS_PERCENT,           IDC_STATUS_PERCENT + 256,
    IDC_STATUS_SAVE,              IDC_STATUS_SAVE + 256,
    IDC_STATUS_PRINT,             IDC_STATUS_PRINT + 256,
    IDC_STATUS_DISCARD,           IDC_STATUS_DISCARD + 256,
    0,                            0,
};

// The title and item label of each phase that BeginPhase starts (0: no text).
struct PhaseTexts {
    int code;
    UINT title;
    UINT item;
};
const PhaseTexts kPhaseTexts[] = {
    {1,  IDS_READING_DIRECTORIES,     IDS_FILE_LABEL},
    {2,  IDS_CREATING_DIRECTORIES,    IDS_FOLDER_LABEL},
    {5,  0,                           IDS_FILE_LABEL2},
    {6,  IDS_FINISHING,               IDS_BLANK_LABEL},
    {12, IDS_FINISHING,               IDS_BLANK_LABEL},
    {19, IDS_FINISHING,               IDS_BLANK_LABEL},
    {55, IDS_FINISHING,               IDS_BLANK_LABEL},
    {9,  IDS_PREPARE_AUDIO,           0},
    {10, IDS_WRITING_AUDIO_TRACK,     0},
    {11, IDS_WRITING_AUDIO_TRACK,     IDS_TRACK_LABEL},
    {17, IDS_BURN_IMAGE,              0},
    {18, IDS_BURN_IMAGE,              IDS_TRACK_LABEL},
    {42, IDS_WRITING_LEAD_IN,         IDS_BLANK_LABEL},
    {43, IDS_WRITING_LEAD_OUT,        IDS_BLANK_LABEL},
    {44, IDS_WRITING_LEAD_IN_OUT,     IDS_BLANK_LABEL},
    {45, IDS_START_CD_IDENTIFICATION, 0},
    {46, IDS_END_CD_IDENTIFICATION,   0},
    {47, IDS_RELOCATION_INFO,         0},
    {49, IDS_READ_TRACK_INFO,         IDS_BLANK_LABEL},
    {50, IDS_READ_CATALOG_NUMBER,     IDS_BLANK_LABEL},
    {51, IDS_READ_ISRC,               IDS_BLANK_LABEL},
    {52, IDS_FIND_END_OF_TRACK,       IDS_BLANK_LABEL},
    {53, IDS_COPY_CD,                 0},
    {54, IDS_COPY_CD,                 IDS_TRACK_LABEL},
};
// clang-format on

// Win32's MulDiv: a * b / c rounded, -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long product = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
    product += (product < 0) != (c < 0) ? -half : half;
    const long long result = product / c;
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return static_cast<int>(result);
}

CString LoadTextUnlessNone(UINT id) {
    CString text;
    if (id != 0)
        text.LoadString(id);
    return text;
}

// "%02d:%02d.%02d" of a block count: minutes, seconds and frames.
CString BlocksText(int blocks) {
    const Msf msf = BlocksToMsf(static_cast<std::uint32_t>(blocks));
    CString text;
    text.Format("%02u:%02u.%02u", msf.minute, msf.second, msf.frame);
    return text;
}

// The megabytes of a byte count, rounded up twice, and the unit.
CString MegabytesText(long long bytes) {
    CString text;
    text.Format("%lld ", ((bytes + 1023) / 1024 + 1023) / 1024);
    return text + LoadTextUnlessNone(IDS_MB_TEXT);
}

HICON RecordIcon(int id) {
    if (id == 0)
        return nullptr;
    if (CWinApp* app = AfxGetApp())
        if (HICON icon = app->LoadIcon(static_cast<UINT>(id)))
            return icon;
    return ::LoadIcon(nullptr, MAKEINTRESOURCE(id));
}

} // namespace

CBurnStatusDlg::CBurnStatusDlg(CWnd* pParent, CCompilationDoc* document)
    : CHelpDialog(IDD_BURN_STATUS, pParent), m_pDocument(document) {
    if (CBurnApp* app = GetBurnApp())
        app->SetBurnRunning(1);
    if (Create(IDD_BURN_STATUS, pParent))
        ShowWindow(SW_SHOW);
}

CBurnStatusDlg::~CBurnStatusDlg() {
    ReleaseScreenSaver();
    if (m_hWnd) {
        if (m_nTimer)
            KillTimer(kRefreshTimer);
        DestroyWindow();
    }
    if (CBurnApp* app = GetBurnApp())
        app->SetBurnRunning(0);
}

void CBurnStatusDlg::SetFinishHook(FinishHook hook) {
    TheFinishHook() = std::move(hook);
}

void CBurnStatusDlg::SetPhaseHook(PhaseHook hook) {
    ThePhaseHook() = std::move(hook);
}

const DWORD* CBurnStatusDlg::GetHelpIDs() {
    return kBurnStatusHelpIds;
}

void CBurnStatusDlg::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS_LENGTH, m_strLength);
    DDX_Text(pDX, IDC_STATUS_SIZE, m_strSize);
    DDX_Text(pDX, IDC_STATUS_TOTAL_TIME, m_strTotalTime);
    DDX_Text(pDX, IDC_STATUS_NAME, m_strName);
    DDX_Text(pDX, IDC_STATUS_TYPE, m_strType);
}

BOOL CBurnStatusDlg::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    m_bar.SubclassDlgItem(IDC_STATUS_PERCENT, this);
    m_list.SubclassDlgItem(IDC_STATUS_LIST, this);
    m_list.SetDialog(this);
    m_list.SetTabsFromControls(IDC_STATUS_TAB1, IDC_STATUS_TAB2, IDC_STATUS_LIST);
    m_list.Disable();

    // The desktop must not blank or lock while the disc is written.
    m_pInhibit = CreateIdleInhibit();
    m_bScreenSaverWasActive = m_pInhibit && m_pInhibit->Hold();

    m_bCancel = 0;
    m_bBusy = 1;
    FillCompilationInfo();
    m_nTimer = SetTimer(kRefreshTimer, kRefreshMs);
    for (int id : {IDC_STATUS_TIME_LEFT_LABEL, IDC_STATUS_TIME_LEFT})
        if (CWnd* control = GetDlgItem(id))
            control->MoveWindow(-100, -100, 1, 1);
    return TRUE;
}

CString CBurnStatusDlg::TypeText() const {
    CString type;
    if (m_pDocument && m_pDocument->GetDocTemplate())
        m_pDocument->GetDocTemplate()->GetDocString(type, CDocTemplate::fileNewName);
    return type;
}

void CBurnStatusDlg::FillCompilationInfo() {
    CDocTemplate* pTemplate = m_pDocument ? m_pDocument->GetDocTemplate() : nullptr;
    m_nTypeIconId = pTemplate ? pTemplate->m_nIDResource : 0;
    if (m_nTypeIconId != 0)
        if (CStatic* icon = static_cast<CStatic*>(GetDlgItem(IDC_STATUS_ICON)))
            if (HICON hIcon = RecordIcon(static_cast<int>(m_nTypeIconId)))
                icon->SetIcon(hIcon);
    m_strType = TypeText();
    m_strName = m_pDocument ? m_pDocument->GetTitle() : CString();

    int blocks = m_nBlocks;
    bool haveBlocks = blocks != 0;
    if (!haveBlocks && m_pDocument)
        haveBlocks = m_pDocument->GetSizeInBlocks(&blocks) == 0;
    m_strLength = haveBlocks && blocks >= 0 ? BlocksText(blocks) : CString();

    int bytes = m_nBytes;
    bool haveBytes = bytes != 0;
    if (!haveBytes && m_pDocument)
        haveBytes = m_pDocument->GetSizeInBytes(&bytes) == 0;
    if (haveBytes && bytes >= 0)
        m_strSize = MegabytesText(bytes);
    else
        m_strSize = LoadTextUnlessNone(IDS_UNKNOWN_SIZE);
    if (m_hWnd)
        UpdateData(FALSE);
}

void CBurnStatusDlg::SetSizes(int blocks, int bytes) {
    m_nBlocks = blocks;
    m_nBytes = bytes;
    FillCompilationInfo();
}

// ---- Progress -----------------------------------------------------------------------------

void CBurnStatusDlg::RefreshMeasuredRate() {
    if (burnstatus::TakeMeasuredRate(m_bMeasuring, m_pMeasuringDriver, m_nSpeed))
        ShowSpeed(m_nSpeed);
}

int CBurnStatusDlg::Progress(int done, int total) {
    if (done < m_nProgressFloor)
        return m_bCancel;
    m_nProgressFloor = done;
    RefreshMeasuredRate();
    if (m_estimateTimer.Passed()) {
        m_estimateTimer.Restart();
        m_estimator.AddSample(done, total);
    }
    ShowPendingItemText();
    SetPercent(MulDiv(done, 100, total));
    return m_bCancel;
}

int CBurnStatusDlg::StartItem(CItemKind* item) {
    RefreshMeasuredRate();
    if (item) {
        const char* name = item->GetName();
        SetItemText(name ? name : "");
    }
    return m_bCancel;
}

CBurnProgress* CBurnStatusDlg::BeginPhase(int code) {
    m_phaseStart = time(nullptr);
    m_percentTimer.SetPassed();
    m_itemTimer.SetPassed();
    m_estimateTimer.SetPassed();
    m_strPendingItem.Empty();
    m_bItemPending = FALSE;
    m_nProgressFloor = 0;
    SetDlgItemText(IDC_STATUS_ITEM, "");
    SetPercent(0);
    // The start of a disc-at-once write, its lead-out and the fixation run to their end once
    // begun: a cancel there would leave the disc unreadable, so Cancel waits until they are over.
    m_bUnstoppable = IsUnstoppablePhase(code);
    if (m_bUnstoppable)
        EnableCancel(FALSE);
    if (code == kPhaseNoTexts)
        return this;
    UINT title = IDS_UNKNOWN_PHASE;
    UINT item = IDS_BLANK_LABEL;
    for (const PhaseTexts& row : kPhaseTexts)
        if (row.code == code) {
            title = row.title;
            item = row.item;
            break;
        }
    SetMessageLines(title, item);
    return this;
}

void CBurnStatusDlg::EndPhase(CBurnProgress* /*phase*/) {
    SetPercent(100);
    if (m_bUnstoppable) {
        m_bUnstoppable = FALSE;
        EnableCancel(TRUE);
    }
}

void CBurnStatusDlg::EnableCancel(BOOL enable) {
    // A run the user has cancelled keeps its Cancel button disabled.
    if (CWnd* cancel = GetDlgItem(IDOK))
        cancel->EnableWindow(enable && !m_bCancel);
}

int CBurnStatusDlg::PumpMessages() {
    return burnstatus::PumpMessages();
}

void CBurnStatusDlg::SetPartSizes(int /*count*/, const int* /*sizes*/) {}

void CBurnStatusDlg::ShowSpeed(int rate) {
    CString times;
    times.Format("%d", rate / static_cast<int>(kUserKBpsPerSpeed));
    m_locale.FormatNumber(times, FALSE);
    CString kbps;
    kbps.Format("%d", rate);
    m_locale.FormatNumber(kbps, FALSE);
    SetDlgItemText(IDC_STATUS_RATE,
                   times + "x (" + kbps + " " + LoadTextUnlessNone(IDS_KBPS_TEXT) + ")");
}

void CBurnStatusDlg::ShowSizes(int blocks, int bytes) {
    SetDlgItemText(IDC_STATUS_LENGTH, blocks < 0 ? CString() : BlocksText(blocks));
    SetDlgItemText(IDC_STATUS_SIZE, bytes < 0 ? CString() : MegabytesText(bytes));
}

void CBurnStatusDlg::PostPhaseMessage(int code) {
    const bool starts = code == kPhaseCacheStart || code == kPhaseMeasureStart ||
                        code == kPhaseSimulateStart || code == kPhaseWriteStart;
    if (starts || code < 21 || code > 40) {
        m_estimator.SetTime(0);
        if (m_estimator.m_nState == CStopWatch::kStopped)
            m_estimator.Start();
        m_estimator.Restart(0);
    }
    m_nProgressFloor = 0;
    // The record links itself into the error list, which owns it.
    new CPhaseMessage(kSourceName, __LINE__, code, m_nSpeed);
    switch (code) {
    case kPhaseReadCD:
        SetMessageLines(IDS_READ_CD, IDS_TRACK_LABEL);
        break;
    case kPhaseCacheStart:
        SetMessageLines(IDS_WRITING_TO_CACHE, 0);
        break;
    case kPhaseMeasureStart:
        m_bMeasuring = 1;
        SetMessageLines(IDS_TESTING_ACCESS_SPEED, 0);
        break;
    case kPhaseMeasureDone:
    case kPhaseMeasureFailed:
        m_bMeasuring = 0;
        break;
    case kPhaseSimulateStart:
        SetMessageLines(IDS_SIMULATE_WRITING, 0);
        ShowSpeed(m_nSpeed);
        break;
    case kPhaseWriteStart:
        // The transfer asks for the cancel flag after every block it writes, so the user can
        // still stop the write; only the closing steps of the disc disable Cancel.
        SetMessageLines(IDS_WRITING_FILES, 0);
        ShowSpeed(m_nSpeed);
        break;
    default:
        break;
    }
    if (m_bListActive)
        RefreshMessageList();
    if (ThePhaseHook())
        ThePhaseHook()(code);
}

bool CBurnStatusDlg::TrackAtOnceChosen() const {
    if (!m_pDocument || m_pDocument->GetBurnSettings().m_bDiscAtOnce)
        return false;
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    CAPVALUE modes = 0;
    return driver && driver->GetCapability(CDRCAP_DAOMODES, &modes) == 0 && (modes & 3) != 0;
}

int CBurnStatusDlg::AskReadError(int block, int question) {
    const Msf at = LbaToMsf(block);
    auto ask = [&](UINT templateId, UINT textId) {
        CString text;
        text.Format(textId, static_cast<int>(at.minute), static_cast<int>(at.second),
                    static_cast<int>(at.frame));
        CDlgReadError dlg(templateId, text, this);
        switch (dlg.DoModal()) {
        case IDC_READ_ERROR_REPEAT:
            return kReadErrorRepeat;
        case IDC_READ_ERROR_IGNORE:
            return kReadErrorIgnore;
        case IDC_READ_ERROR_IGNORE_ALL:
            return kReadErrorIgnoreAll;
        default:
            return kReadErrorCancel;
        }
    };
    auto yesNo = [](UINT textId) {
        return AfxMessageBox(textId, MB_YESNO | MB_ICONQUESTION) == IDYES ? kReadErrorGoOn
                                                                          : kReadErrorCancel;
    };
    // Track-at-once because Disc-At-Once was not ticked, on a recorder that writes it: the
    // question says so, instead of blaming the recorder.
    const bool chosen = TrackAtOnceChosen();
    switch (question) {
    case 0:
        return ask(IDD_READ_ERROR_REPEAT, IDS_READ_ERROR_BLOCK);
    case 1:
        return ask(IDD_READ_ERROR, IDS_DAMAGED_AUDIO_SAMPLE);
    case 2:
        return ask(IDD_READ_ERROR, IDS_EDC_ECC_ERROR);
    case 3:
        return yesNo(chosen ? IDS_TAO_CHOSEN_OWN_RISK : IDS_NO_DAO_OWN_RISK);
    case 4:
        return yesNo(chosen ? IDS_TAO_CHOSEN_MINOR_LOSS : IDS_NO_DAO_MINOR_LOSS);
    case 5:
        AfxMessageBox(chosen ? IDS_TAO_CHOSEN_ABORT_COPY : IDS_NO_DAO_ABORT_COPY,
                      MB_OK | MB_ICONEXCLAMATION);
        return kReadErrorGoOn;
    case 6:
        return yesNo(IDS_MUST_WRITE_TAO);
    case 7:
        return yesNo(IDS_SLOW_AUDIO_SOURCE);
    default:
        return kReadErrorCancel;
    }
}

// ---- Displays -----------------------------------------------------------------------------

void CBurnStatusDlg::SetMessageLines(UINT titleId, UINT itemLabelId) {
    const CString title = LoadTextUnlessNone(titleId);
    const CString label = LoadTextUnlessNone(itemLabelId);
    if (!title.IsEmpty())
        SetDlgItemText(IDC_STATUS_PHASE, title);
    if (!label.IsEmpty())
        SetDlgItemText(IDC_STATUS_ITEM_LABEL, label);
}

void CBurnStatusDlg::ResetProgress() {
    m_phaseStart = time(nullptr);
    SetPercent(0);
}

void CBurnStatusDlg::SetItemText(LPCTSTR text) {
    if (m_itemTimer.Passed()) {
        m_itemTimer.Restart();
        SetDlgItemText(IDC_STATUS_ITEM, text ? text : "");
        m_strPendingItem.Empty();
        m_bItemPending = FALSE;
    } else {
        m_strPendingItem = text ? text : "";
        m_bItemPending = TRUE;
    }
}

void CBurnStatusDlg::SetItemTextId(UINT id) {
    SetItemText(LoadTextUnlessNone(id));
}

void CBurnStatusDlg::ShowPendingItemText() {
    if (m_bItemPending) {
        const CString text = m_strPendingItem;
        SetItemText(text);
    }
}

void CBurnStatusDlg::SetPercent(int percent) {
    ShowPendingItemText();
    if (percent != g_nLastPercent || m_percentTimer.Passed()) {
        m_percentTimer.Restart();
        // The bar of a new dialog starts at 0 whatever the last one showed.
        if (percent != g_nLastPercent || percent != m_bar.GetPercent())
            m_bar.SetPercent(percent);
        g_nLastPercent = percent;
        ShowTimes(percent);
        if (percent == 100) {
            m_strPendingItem.Empty();
            m_bItemPending = FALSE;
        }
    }
    CWinApp* app = AfxGetApp();
    MSG msg;
    while (app && !m_bCancel && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        if (!app->PumpMessage())
            break;
}

void CBurnStatusDlg::ShowTimes(int percent) {
    const double scale = m_estimator.m_nFactor * 1e-6;
    auto elapsedNow = [&] { return static_cast<int>(m_estimator.GetTime() * scale + 0.5); };
    auto leftNow = [&](int elapsed) {
        return static_cast<int>(m_estimator.GetExpectedTotal() * scale + 0.5 - elapsed);
    };
    int elapsed = elapsedNow();
    int left = leftNow(elapsed);
    CString text;
    if (m_locale.FormatHMS(elapsed / 3600, elapsed / 60 % 60, elapsed % 60, text) == 0) {
        m_strTotalTime = text;
        SetDlgItemText(IDC_STATUS_TOTAL_TIME, text);
    }
    if (percent == 100) {
        left = 0;
    } else if (left <= 0) {
        // No estimate yet: assume the rest takes as long again as the part done, and more.
        m_estimator.SetExpectedTotal((200.0 - percent) * elapsed / 100.0 / scale);
        elapsed = elapsedNow();
        left = std::max(0, leftNow(elapsed));
    }
    if ((elapsed > 0 || percent > 15) && left >= 0 &&
        m_locale.FormatHMS(left / 3600, left / 60 % 60, left % 60, text) == 0)
        SetDlgItemText(IDC_STATUS_TIME_LEFT, text);
}

// ---- The message list ---------------------------------------------------------------------

void CBurnStatusDlg::AddRecordRows(const CKeloError* record) {
    char line[kLineBuffer];
    line[0] = 0;
    record->GetDescriptionLine(0, 0, line, sizeof(line));
    line[sizeof(line) - 1] = 0;
    if (line[0] == 0)
        return;
    CString when;
    m_locale.FormatTime(static_cast<time_t>(record->GetTime()), when);
    m_list.AddItem(when + "\t" + line, RecordIcon(record->GetErrorIcon()));
    for (int n = 1;; ++n) {
        line[0] = 0;
        record->GetDescriptionLine(n, 0, line, sizeof(line));
        line[sizeof(line) - 1] = 0;
        if (line[0] == 0)
            break;
        m_list.AddItem(CString("\t") + line, static_cast<HICON>(nullptr));
    }
}

void CBurnStatusDlg::RefreshMessageList() {
    if (!m_list.m_hWnd)
        return;
    // The part of the error list that was shown and is still there.
    const CKeloError* record = CKeloError::GetFirst();
    size_t kept = 0;
    while (record && kept < m_shown.size() && m_shown[kept] == record->GetSerial()) {
        record = record->GetNext();
        ++kept;
    }
    m_shown.resize(kept);
    for (; record; record = record->GetNext()) {
        AddRecordRows(record);
        m_shown.push_back(record->GetSerial());
    }
}

void CBurnStatusDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kRefreshTimer) {
        CHelpDialog::OnTimer(nIDEvent);
        return;
    }
    if (m_bListActive)
        RefreshMessageList();
    if (m_bBusy) {
        const int elapsed =
            static_cast<int>(m_estimator.GetTime() * (m_estimator.m_nFactor * 1e-6) + 0.5);
        CString text;
        if (m_locale.FormatHMS(elapsed / 3600, elapsed / 60 % 60, elapsed % 60, text) == 0) {
            m_strTotalTime = text;
            SetDlgItemText(IDC_STATUS_TOTAL_TIME, text);
        }
    }
}

BOOL CBurnStatusDlg::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
    ::SetCursor(::LoadCursor(nullptr, m_bBusy ? IDC_WAIT : IDC_ARROW));
    return TRUE;
}

// ---- Buttons ------------------------------------------------------------------------------

void CBurnStatusDlg::OnOK() {
    m_bCancel = 1;
    new CPhaseMessage(kSourceName, __LINE__, kPhaseUserAbort, m_nSpeed);
    if (CWnd* cancel = GetDlgItem(IDOK))
        cancel->EnableWindow(FALSE);
    RefreshMessageList();
}

BOOL CBurnStatusDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_STATUS_DISCARD:
            OnDiscard();
            return TRUE;
        case IDC_STATUS_PRINT:
            OnPrint();
            return TRUE;
        case IDC_STATUS_SAVE:
            OnSave();
            return TRUE;
        default:
            break;
        }
    }
    return CHelpDialog::OnCommand(wParam, lParam);
}

void CBurnStatusDlg::OnDiscard() {
    EndDialog(IDC_STATUS_DISCARD);
}

void CBurnStatusDlg::OnPrint() {
    ::SetPrintOrSaveLog(1);
    if (WriteErrorReport(CKeloError::GetFirst(), TypeText(), ""))
        SetDlgItemText(IDC_STATUS_DISCARD, LoadTextUnlessNone(IDS_CLOSE_BUTTON));
}

void CBurnStatusDlg::OnSave() {
    ::SetPrintOrSaveLog(0);
    CFileDialog dlg(FALSE, nullptr, "Log.txt", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, nullptr,
                    this);
    dlg.m_strTitle = LoadTextUnlessNone(IDS_SAVE_LOG_TITLE);
    if (dlg.DoModal() != IDOK)
        return;
    const CString path = dlg.GetPathName();
    if (WriteErrorReport(CKeloError::GetFirst(), TypeText(), path))
        SetDlgItemText(IDC_STATUS_DISCARD, LoadTextUnlessNone(IDS_CLOSE_BUTTON));
}

// ---- The end of the run -------------------------------------------------------------------

void CBurnStatusDlg::ReleaseScreenSaver() {
    if (m_pInhibit) {
        m_pInhibit->Release();
        m_pInhibit.reset();
    }
}

int CBurnStatusDlg::Finish(int failed) {
    SetMessageLines(IDS_DONE, 0);
    RefreshMessageList();

    ReleaseScreenSaver();
    m_bBusy = 0;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));

    if (CWnd* cancel = GetDlgItem(IDOK)) {
        cancel->ShowWindow(SW_HIDE);
        cancel->EnableWindow(FALSE);
    }
    for (int id : {IDC_STATUS_PHASE, IDC_STATUS_ITEM_LABEL, IDC_STATUS_RATE_LABEL, IDC_STATUS_ITEM,
                   IDC_STATUS_RATE, IDC_STATUS_TIME_LEFT_LABEL, IDC_STATUS_TOTAL_TIME_LABEL,
                   IDC_STATUS_TIME_LEFT, IDC_STATUS_TOTAL_TIME, IDC_STATUS_PERCENT})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(FALSE);
    for (int id : {IDC_STATUS_QUESTION_GROUP, IDC_STATUS_QUESTION, IDC_STATUS_DISCARD,
                   IDC_STATUS_PRINT, IDC_STATUS_SAVE})
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(SW_SHOW);
            control->EnableWindow(TRUE);
        }
    MessageBeep(static_cast<UINT>(-1));

    // The outcome: the newest record with something to say.
    const CKeloError* outcome = nullptr;
    char line[kLineBuffer];
    for (const CKeloError* e = CKeloError::GetLast(); e && !outcome; e = e->GetPrevious()) {
        line[0] = 0;
        e->GetDescriptionLine(0, 0, line, sizeof(line));
        if (line[0] != 0)
            outcome = e;
    }
    UINT style = MB_ICONQUESTION;
    const int icon = outcome ? outcome->GetErrorIcon() : kIconError;
    if (outcome && outcome->Fatal())
        style = MB_ICONSTOP;
    if (icon == kIconError)
        style = MB_ICONSTOP;
    else if (icon == kIconWarning)
        style = MB_ICONEXCLAMATION;
    else if (icon == kIconInformation)
        style = MB_ICONINFORMATION;
    CString text;
    if (!outcome) {
        text = "Program Error";
    } else {
        for (int n = 0;; ++n) {
            line[0] = 0;
            outcome->GetDescriptionLine(n, 0, line, sizeof(line));
            line[sizeof(line) - 1] = 0;
            if (line[0] == 0)
                break;
            const int added = static_cast<int>(strlen(line)) + (n > 0 ? 1 : 0);
            if (text.GetLength() + added > kOutcomeLimit)
                break;
            if (n > 0)
                text += "\n";
            text += line;
        }
    }
    AfxMessageBox(text, style);

    int defaultButton = IDC_STATUS_DISCARD;
    if (failed && !m_bCancel)
        defaultButton = ::GetPrintOrSaveLog() ? IDC_STATUS_PRINT : IDC_STATUS_SAVE;
    SetDefID(static_cast<UINT>(defaultButton));
    if (CWnd* button = GetDlgItem(defaultButton))
        GotoDlgCtrl(button);

    // Modal from here on, in the window that shows the run.
    m_bModal = TRUE;
    m_bEnded = FALSE;
    m_nModalResult = IDC_STATUS_DISCARD;
    if (TheFinishHook())
        TheFinishHook()(this);
    while (!m_bEnded && m_hWnd) {
        CWinThread* thread = AfxGetThread();
        if (!thread || !thread->PumpMessage()) {
            // The application is ending: the quit belongs to the outer loop.
            PostQuitMessage(0);
            break;
        }
    }
    m_bModal = FALSE;
    return m_nModalResult;
}
