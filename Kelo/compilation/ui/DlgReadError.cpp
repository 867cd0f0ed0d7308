#include "Kelo/compilation/ui/DlgReadError.h"

#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/foundation/ui/HelpApp.h"

namespace {

// clang-format off
const DWORD kRepeatHelpIds[] = {
    IDD_READ_ERROR_REPEAT,      kHelpIdDialogBase + IDD_READ_ERROR_REPEAT,
    IDC_READ_ERROR_REPEAT,      IDC_READ_ERROR_REPEAT + 256,
    IDC_READ_ERROR_IGNORE,      IDC_READ_ERROR_IGNORE + 256,
    IDC_READ_ERROR_IGNORE_ALL,  IDC_READ_ERROR_IGNORE_ALL + 256,
    0,                          0,
};
const DWORD kReadErrorHelpIds[] = {
    IDD_READ_ERROR,             kHelpIdDialogBase + IDD_READ_ERROR,
    IDC_READ_ERROR_IGNORE,      IDC_READ_ERROR_IGNORE + 256,
    IDC_READ_ERROR_IGNORE_ALL,  IDC_READ_ERROR_IGNORE_ALL + 256,
    0,                          0,
};
// clang-format on

} // namespace

CDlgReadError::CDlgReadError(UINT nIDTemplate, const CString& text, CWnd* pParent)
    : CHelpDialog(nIDTemplate, pParent), m_strText(text) {}

const DWORD* CDlgReadError::GetHelpIDs() {
    return m_nIDHelp == IDD_READ_ERROR_REPEAT ? kRepeatHelpIds : kReadErrorHelpIds;
}

BOOL CDlgReadError::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    SetDlgItemText(IDC_READ_ERROR_TEXT, m_strText);
    return TRUE;
}

BOOL CDlgReadError::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED &&
        (id == IDC_READ_ERROR_REPEAT || id == IDC_READ_ERROR_IGNORE ||
         id == IDC_READ_ERROR_IGNORE_ALL)) {
        EndDialog(static_cast<int>(id));
        return TRUE;
    }
    return CHelpDialog::OnCommand(wParam, lParam);
}
