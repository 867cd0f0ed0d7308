/*
 * Moves values between the controls of three dialogs and their members, and supplies the help ids
 * for those controls. The caller sets the members first; when the dialog opens, the base
 * OnInitDialog runs DoDataExchange to load the controls from them. OK runs the same function in
 * the other direction, which is how the path typed into Add Network Drive gets back to the caller.
 * GetHelpIDs returns a static table belonging to the dialog.
 */
#include "Kelo/foundation/filebrowser/FileInfoDialogs.h"

#include "Kelo/foundation/browse/IconCache.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/afx/wnd/CStatic.h"

namespace {

// clang-format off
const DWORD kFileInfoHelpIds[] = {
    IDD_FSL_FILE_INFO,      kHelpIdDialogBase + IDD_FSL_FILE_INFO,
    IDC_FSL_INFO_NAME,      IDC_FSL_INFO_NAME + 256,      IDC_FSL_INFO_PATH,     IDC_FSL_INFO_PATH + 256,
    IDC_FSL_INFO_SIZE,      IDC_FSL_INFO_SIZE + 256,      IDC_FSL_INFO_CONTENTS, IDC_FSL_INFO_CONTENTS + 256,
    IDC_FSL_INFO_CREATED,   IDC_FSL_INFO_CREATED + 256,   IDC_FSL_INFO_CHANGED,  IDC_FSL_INFO_CHANGED + 256,
    IDC_FSL_INFO_READ_ONLY, IDC_FSL_INFO_READ_ONLY + 256, IDC_FSL_INFO_ARCHIVE,  IDC_FSL_INFO_ARCHIVE + 256,
    IDC_FSL_INFO_HIDDEN,    IDC_FSL_INFO_HIDDEN + 256,    IDC_FSL_INFO_SYSTEM,   IDC_FSL_INFO_SYSTEM + 256,
    IDC_FSL_INFO_ICON,      IDC_FSL_INFO_ICON + 256,
    0, 0,
};
// Pairs of control id and help id, first the dialog's own. The table is handed out as a bare
// pointer without a length, so the 0, 0 pair must stay last.
const DWORD kFileFolderInfoHelpIds[] = {
    IDD_FSL_FILE_FOLDER_INFO, kHelpIdDialogBase + IDD_FSL_FILE_FOLDER_INFO,
    IDC_FSL_INFO_CONTENTS,  IDC_FSL_INFO_CONTENTS + 256,  IDC_FSL_INFO_PATH,     IDC_FSL_INFO_PATH + 256,
    IDC_FSL_INFO_SIZE,      IDC_FSL_INFO_SIZE + 256,      IDC_FSL_INFO_ICON,     IDC_FSL_INFO_ICON + 256,
    0, 0,
};
const DWORD kAddNetworkDriveHelpIds[] = {
    IDD_FSL_ADD_NETWORK_DRIVE, kHelpIdDialogBase + IDD_FSL_ADD_NETWORK_DRIVE,
    IDC_FSL_INFO_PATH,      IDC_FSL_INFO_PATH + 256,
    0, 0,
};
// clang-format on

constexpr int kAttributeBoxes[] = {IDC_FSL_INFO_READ_ONLY, IDC_FSL_INFO_ARCHIVE,
                                   IDC_FSL_INFO_HIDDEN, IDC_FSL_INFO_SYSTEM};

} // namespace

// ---- File-Info

CDlgFileInfo::CDlgFileInfo(CWnd* pParent) : CHelpDialog(IDD_FSL_FILE_INFO, pParent) {}

const DWORD* CDlgFileInfo::GetHelpIDs() {
    return kFileInfoHelpIds;
}

// pDX carries the direction, so one list of lines serves both loading and storing.
void CDlgFileInfo::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FSL_INFO_NAME, m_strName);
    DDX_Text(pDX, IDC_FSL_INFO_PATH, m_strPath);
    DDX_Text(pDX, IDC_FSL_INFO_SIZE, m_strSize);
    DDX_Text(pDX, IDC_FSL_INFO_CONTENTS, m_strContents);
    DDX_Text(pDX, IDC_FSL_INFO_CREATED, m_strCreated);
    DDX_Text(pDX, IDC_FSL_INFO_CHANGED, m_strChanged);
    // The check values must be 0 or 1, not a masked attribute bit such as 0x20.
    DDX_Check(pDX, IDC_FSL_INFO_READ_ONLY, m_bReadOnly);
    DDX_Check(pDX, IDC_FSL_INFO_ARCHIVE, m_bArchive);
    DDX_Check(pDX, IDC_FSL_INFO_HIDDEN, m_bHidden);
    DDX_Check(pDX, IDC_FSL_INFO_SYSTEM, m_bSystem);
}

BOOL CDlgFileInfo::OnInitDialog() {
    CHelpDialog::OnInitDialog(); // loads the controls
    // The boxes exist only once the window does, so they are disabled here and not in the
    // constructor.
    for (int id : kAttributeBoxes)
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(FALSE);
    if (!m_strIconPath.IsEmpty()) {
        CString name = m_strIconPath;
        // Without an icon for the path, the template's picture stays.
        if (HICON icon = CIconCache::GetIcon(name, TRUE, FALSE, FALSE, TRUE))
            if (auto* picture = static_cast<CStatic*>(GetDlgItem(IDC_FSL_INFO_ICON)))
                picture->SetIcon(icon);
    }
    // TRUE lets the system put the focus on the first control that can take it.
    return TRUE;
}

// ---- File/Folder Info

CDlgFileFolderInfo::CDlgFileFolderInfo(CWnd* pParent)
    : CHelpDialog(IDD_FSL_FILE_FOLDER_INFO, pParent) {}

const DWORD* CDlgFileFolderInfo::GetHelpIDs() {
    return kFileFolderInfoHelpIds;
}

void CDlgFileFolderInfo::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FSL_INFO_CONTENTS, m_strContents);
    DDX_Text(pDX, IDC_FSL_INFO_PATH, m_strPath);
    DDX_Text(pDX, IDC_FSL_INFO_SIZE, m_strSize);
}

// ---- Add Network Drive

CDlgAddNetworkDrive::CDlgAddNetworkDrive(CWnd* pParent)
    : CHelpDialog(IDD_FSL_ADD_NETWORK_DRIVE, pParent) {}

const DWORD* CDlgAddNetworkDrive::GetHelpIDs() {
    return kAddNetworkDriveHelpIds;
}

// Cancel closes the dialog without storing, so m_strPath then keeps what the caller had put in it.
void CDlgAddNetworkDrive::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FSL_INFO_PATH, m_strPath);
}
