#include "Kelo/compilations/audio/pages/AudioTrackProperties.h"

#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/ui/AudioUiResource.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// clang-format off
const DWORD kHelpIds[] = {
    IDD_AUDIO_TRACK_PROPERTIES, kHelpIdDialogBase + IDD_AUDIO_TRACK_PROPERTIES,
    IDC_TRACK_FILE,             IDC_TRACK_FILE + 256,
    IDC_TRACK_TITLE,            IDC_TRACK_TITLE + 256,
    IDC_TRACK_PAUSE,            IDC_TRACK_PAUSE + 256,
    IDC_TRACK_PAUSE_UNIT,       IDC_TRACK_PAUSE_UNIT + 256,
    IDC_TRACK_ISRC,             IDC_TRACK_ISRC + 256,
    IDC_TRACK_COPY,             IDC_TRACK_COPY + 256,
    0, 0,
};
// clang-format on

constexpr int kUnitSeconds = 0;
constexpr int kUnitFrames = 1;

CAudioInfoPropertySheet::IndexPageFactory& IndexPages() {
    static CAudioInfoPropertySheet::IndexPageFactory factory;
    return factory;
}

CString ValueText(int blocks, int unit) {
    CString text;
    if (unit == kUnitFrames)
        text.Format("%d", blocks);
    else
        text.Format("%g", blocks / 75.0);
    return text;
}

} // namespace

bool IsValidIsrc(const CString& isrc) {
    const std::string& s = isrc.Str();
    if (s.empty())
        return true;
    if (s.size() != 12)
        return false;
    for (std::size_t i = 0; i < 12; ++i) {
        const char c = s[i];
        if (i < 3 ? (c < 'A' || c > 'Z') : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

int PauseBlocksOfValue(double value, bool seconds) {
    if (!(value >= 0))
        return 0;
    return static_cast<int>(seconds ? std::floor(value * 75 + 0.005) : std::floor(value));
}

// ---- the page

BEGIN_MESSAGE_MAP(CAudioInfoPropertyPage, CHelpPropertyPage)
ON_CBN_SELCHANGE(IDC_TRACK_PAUSE_UNIT, OnUnitChanged)
ON_EN_CHANGE(IDC_TRACK_TITLE, OnEdited)
ON_EN_CHANGE(IDC_TRACK_PAUSE, OnEdited)
ON_EN_CHANGE(IDC_TRACK_ISRC, OnEdited)
ON_BN_CLICKED(IDC_TRACK_COPY, OnEdited)
END_MESSAGE_MAP()

CAudioInfoPropertyPage::CAudioInfoPropertyPage(CAudioListEntry* entry)
    : CHelpPropertyPage(IDD_AUDIO_TRACK_PROPERTIES), m_pEntry(entry) {
    if (entry) {
        m_strTitle = entry->m_strTitle;
        m_strIsrc = entry->m_strISRC;
        m_strFile = entry->m_strFileName;
        m_bCopy = entry->m_bCopyPermitted ? 1 : 0;
        m_nBlocks = entry->m_wPause;
        m_dPause = m_nBlocks / 75.0;
    }
}

const DWORD* CAudioInfoPropertyPage::GetHelpIDs() {
    return kHelpIds;
}

BOOL CAudioInfoPropertyPage::OnInitDialog() {
    CHelpPropertyPage::OnInitDialog();
    if (auto* unit = static_cast<CComboBox*>(GetDlgItem(IDC_TRACK_PAUSE_UNIT))) {
        unit->AddString(LoadTextOr(IDS_AUDIO_SECONDS, "Seconds"));
        unit->AddString(LoadTextOr(IDS_AUDIO_FRAMES, "Frames"));
        unit->SetCurSel(kUnitSeconds);
    }
    if (auto* isrc = static_cast<CEdit*>(GetDlgItem(IDC_TRACK_ISRC)))
        isrc->SetLimitText(12);
    if (auto* title = static_cast<CEdit*>(GetDlgItem(IDC_TRACK_TITLE)))
        title->SetLimitText(64);
    SetDlgItemText(IDC_TRACK_PAUSE, ValueText(m_nBlocks, kUnitSeconds));
    SetModified(FALSE);
    return TRUE;
}

void CAudioInfoPropertyPage::OnEdited() {
    SetModified(TRUE);
}

void CAudioInfoPropertyPage::OnUnitChanged() {
    auto* unit = static_cast<CComboBox*>(GetDlgItem(IDC_TRACK_PAUSE_UNIT));
    if (!unit)
        return;
    const int chosen = unit->GetCurSel();
    if (chosen == m_nUnit || chosen < 0)
        return;
    CString shown;
    GetDlgItemText(IDC_TRACK_PAUSE, shown);
    const double value = std::atof(shown);
    m_nBlocks = PauseBlocksOfValue(value, m_nUnit == kUnitSeconds);
    m_nUnit = chosen;
    SetDlgItemText(IDC_TRACK_PAUSE, ValueText(m_nBlocks, m_nUnit));
}

void CAudioInfoPropertyPage::DoDataExchange(CDataExchange* pDX) {
    CHelpPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TRACK_FILE, m_strFile);
    DDX_Text(pDX, IDC_TRACK_TITLE, m_strTitle);
    DDV_MaxChars(pDX, m_strTitle, 64);
    if (pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, IDC_TRACK_PAUSE, m_dPause);
        DDV_MinMaxDouble(pDX, m_dPause, 0, 1000);
    }
    DDX_Check(pDX, IDC_TRACK_COPY, m_bCopy);
    DDX_Text(pDX, IDC_TRACK_ISRC, m_strIsrc);
    if (pDX->m_bSaveAndValidate && !IsValidIsrc(m_strIsrc)) {
        AfxMessageBox(LoadTextOr(IDS_AUDIO_ISRC_INVALID,
                                 "This ISRC is invalid.\nISRC must be either empty or 12 "
                                 "characters.\n(first 3 should be 'A'-'Z' followed by 9 digits)"),
                      MB_OK | MB_ICONEXCLAMATION);
        pDX->PrepareEditCtrl(IDC_TRACK_ISRC);
        pDX->Fail();
    }
}

BOOL CAudioInfoPropertyPage::OnApply() {
    if (m_pEntry) {
        const int blocks = PauseBlocksOfValue(m_dPause, m_nUnit == kUnitSeconds);
        m_pEntry->m_wPause = static_cast<WORD>(std::min(blocks, 0xFFFF));
        m_pEntry->m_strTitle = m_strTitle;
        m_pEntry->m_strISRC = m_strIsrc;
        m_pEntry->m_bCopyPermitted = m_bCopy ? 1 : 0;
        if (CAudioDoc* doc = m_pEntry->m_pDoc) {
            doc->UpdateAllViews(nullptr);
            doc->SetModifiedFlag(TRUE);
        }
    }
    return CHelpPropertyPage::OnApply();
}

// ---- the sheet

void CAudioInfoPropertySheet::SetIndexPageFactory(IndexPageFactory factory) {
    IndexPages() = std::move(factory);
}

CAudioInfoPropertySheet::CAudioInfoPropertySheet(CAudioListEntry* entry, UINT captionId,
                                                 CWnd* parent, UINT firstPage)
    : CHelpPropertySheet(captionId, parent, firstPage),
      m_pTrackPage(std::make_unique<CAudioInfoPropertyPage>(entry)) {
    AddPage(m_pTrackPage.get());
    if (IndexPages())
        m_pIndexPage.reset(IndexPages()(entry));
    if (m_pIndexPage)
        AddPage(m_pIndexPage.get());
}

CAudioInfoPropertySheet::~CAudioInfoPropertySheet() {
    if (m_hWnd)
        DestroyWindow();
    while (GetPageCount() > 0)
        RemovePage(GetPageCount() - 1);
}

BOOL CAudioInfoPropertySheet::OnInitDialog() {
    const BOOL result = CHelpPropertySheet::OnInitDialog();
    // No help button: Apply takes its place, Cancel Apply's and OK Cancel's.
    CWnd* help = GetDlgItem(IDHELP);
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CWnd* ok = GetDlgItem(IDOK);
    if (help && apply && cancel && ok) {
        CRect helpRect, applyRect, cancelRect;
        help->GetWindowRect(&helpRect);
        apply->GetWindowRect(&applyRect);
        cancel->GetWindowRect(&cancelRect);
        ScreenToClient(&helpRect);
        ScreenToClient(&applyRect);
        ScreenToClient(&cancelRect);
        help->ShowWindow(SW_HIDE);
        help->EnableWindow(FALSE);
        apply->MoveWindow(&helpRect);
        cancel->MoveWindow(&applyRect);
        ok->MoveWindow(&cancelRect);
    }
    return result;
}
