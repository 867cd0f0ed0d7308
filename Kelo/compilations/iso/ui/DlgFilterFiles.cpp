#include "Kelo/compilations/iso/ui/DlgFilterFiles.h"

#include "Kelo/compilations/iso/ui/IsoUiResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CDataExchange.h"

namespace {

constexpr char kSection[] = "Settings";
constexpr char kTypeValue[] = "IsoFilterType";
constexpr char kIncludePrefix[] = "IsoFilterInclude";
constexpr char kExcludePrefix[] = "IsoFilterExclude";
constexpr int kHistory = 10;

// clang-format off
const DWORD kFilterFilesHelpIds[] = {
    IDD_ISO_FILTER_FILES,    kHelpIdDialogBase + IDD_ISO_FILTER_FILES,
    IDC_FILTER_INCLUDE,      IDC_FILTER_INCLUDE + 256,
    IDC_FILTER_INCLUDE_LIST, IDC_FILTER_INCLUDE_LIST + 256,
    IDC_FILTER_EXCLUDE,      IDC_FILTER_EXCLUDE + 256,
    IDC_FILTER_EXCLUDE_LIST, IDC_FILTER_EXCLUDE_LIST + 256,
    IDC_FILTER_HINT,         IDC_FILTER_HINT + 256,
    0,                       0,
};
// clang-format on

CString ValueName(const char* prefix, int index) {
    CString name;
    name.Format("%s%d", prefix, index);
    return name;
}

} // namespace

CDlgFilterFiles::CDlgFilterFiles(CWnd* pParent) : CHelpDialog(IDD_ISO_FILTER_FILES, pParent) {}

const DWORD* CDlgFilterFiles::GetHelpIDs() {
    return kFilterFilesHelpIds;
}

CComboBox* CDlgFilterFiles::List(int id) {
    return static_cast<CComboBox*>(GetDlgItem(id));
}

void CDlgFilterFiles::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_FILTER_INCLUDE, m_nChoice);
    DDX_CBString(pDX, IDC_FILTER_INCLUDE_LIST, m_strInclude);
    DDX_CBString(pDX, IDC_FILTER_EXCLUDE_LIST, m_strExclude);
}

BOOL CDlgFilterFiles::OnInitDialog() {
    CWinApp* app = AfxGetApp();
    m_nChoice = app ? static_cast<int>(app->GetProfileInt(kSection, kTypeValue, 0)) : 0;
    if (m_nChoice != 1)
        m_nChoice = 0;
    for (auto [id, prefix, text] :
         {std::tuple{IDC_FILTER_INCLUDE_LIST, kIncludePrefix, &m_strInclude},
          std::tuple{IDC_FILTER_EXCLUDE_LIST, kExcludePrefix, &m_strExclude}}) {
        CComboBox* list = List(id);
        for (int i = 0; app && list && i < kHistory; ++i) {
            const CString value = app->GetProfileString(kSection, ValueName(prefix, i), "");
            if (value.IsEmpty())
                continue;
            list->AddString(value);
            if (text->IsEmpty())
                *text = value;
        }
    }
    CHelpDialog::OnInitDialog(); // loads the controls
    EnableLists();
    return TRUE;
}

void CDlgFilterFiles::EnableLists() {
    if (CWnd* include = GetDlgItem(IDC_FILTER_INCLUDE_LIST))
        include->EnableWindow(m_nChoice == 0);
    if (CWnd* exclude = GetDlgItem(IDC_FILTER_EXCLUDE_LIST))
        exclude->EnableWindow(m_nChoice == 1);
}

BOOL CDlgFilterFiles::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && (id == IDC_FILTER_INCLUDE || id == IDC_FILTER_EXCLUDE)) {
        UpdateData(TRUE);
        EnableLists();
        return TRUE;
    }
    if (code == CBN_CLOSEUP && (id == IDC_FILTER_INCLUDE_LIST || id == IDC_FILTER_EXCLUDE_LIST)) {
        UpdateData(TRUE);
        CComboBox* list = List(static_cast<int>(id));
        const CString& text = id == IDC_FILTER_INCLUDE_LIST ? m_strInclude : m_strExclude;
        if (list && !text.IsEmpty() && list->GetCurSel() < 0 &&
            list->FindStringExact(-1, text) < 0) {
            list->InsertString(0, text);
            list->SetCurSel(0);
            if (list->GetCount() > kHistory)
                list->DeleteString(static_cast<UINT>(list->GetCount() - 1));
        }
        return TRUE;
    }
    return CHelpDialog::OnCommand(wParam, lParam);
}

void CDlgFilterFiles::RememberText(int id, const CString& text, const char* prefix) {
    CComboBox* list = List(id);
    if (!list)
        return;
    if (!text.IsEmpty()) {
        for (int i = 0; i < list->GetCount(); ++i) {
            CString entry;
            list->GetLBText(i, entry);
            if (entry == text) {
                list->DeleteString(static_cast<UINT>(i));
                break;
            }
        }
        list->InsertString(0, text);
    }
    if (CWinApp* app = AfxGetApp())
        for (int i = 0; i < kHistory; ++i) {
            CString entry;
            if (i < list->GetCount())
                list->GetLBText(i, entry);
            app->WriteProfileString(kSection, ValueName(prefix, i), entry);
        }
}

void CDlgFilterFiles::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, kTypeValue, m_nChoice);
    RememberText(IDC_FILTER_INCLUDE_LIST, m_strInclude, kIncludePrefix);
    RememberText(IDC_FILTER_EXCLUDE_LIST, m_strExclude, kExcludePrefix);
    m_filter.m_bInclude = m_nChoice == 1 ? 0 : 1;
    m_filter.SetPatternText(m_nChoice == 1 ? m_strExclude : m_strInclude);
    EndDialog(IDOK);
}
