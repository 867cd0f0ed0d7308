#include "Kelo/compilations/copy/pages/ImageFilePage.h"

#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilations/copy/DiscCopyDoc.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/devices/disk/DriveReadSpeed.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/FolderChecks.h"
#include "Kelo/foundation/browse/PathHelpers.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CDataExchange.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

IMPLEMENT_DYNCREATE(CImageFilePage, CNewPropertyPage)

BEGIN_MESSAGE_MAP(CImageFilePage, CNewPropertyPage)
ON_BN_CLICKED(IDC_COPY_TEST_SPEEDS, OnTestSpeeds)
ON_CBN_SELENDOK(IDC_COPY_IMAGE_DRIVES, OnDriveChosen)
ON_MESSAGE(WM_PATHLISTDBLCLK, OnFolderChosen)
END_MESSAGE_MAP()

namespace {

constexpr int kMaxPath = 255;

// clang-format off
const DWORD kImageFileHelpIds[] = {
    IDD_COPY_IMAGE_FILE,     kHelpIdDialogBase + IDD_COPY_IMAGE_FILE,
    IDC_COPY_IMAGE_LABEL,    IDC_COPY_IMAGE_LABEL + 256,
    IDC_COPY_IMAGE_PATH,     IDC_COPY_IMAGE_PATH + 256,
    IDC_COPY_IMAGE_FOLDERS,  IDC_COPY_IMAGE_FOLDERS + 256,
    IDC_COPY_DRIVE_HEADER,   IDC_COPY_DRIVE_HEADER + 256,
    IDC_COPY_SPEED_HEADER,   IDC_COPY_SPEED_HEADER + 256,
    IDC_COPY_FREE_HEADER,    IDC_COPY_FREE_HEADER + 256,
    IDC_COPY_IMAGE_DRIVES,   IDC_COPY_IMAGE_DRIVES + 256,
    IDC_COPY_TEST_SPEEDS,    IDC_COPY_TEST_SPEEDS + 256,
    IDC_COPY_DELETE_IMAGE,   IDC_COPY_DELETE_IMAGE + 256,
    0,                       0,
};
// clang-format on

CString ImageName() {
    CString name = LoadText(IDS_COPY_IMAGE_NAME);
    return name.IsEmpty() ? CString("image.kdg") : name;
}

// A folder with its separator at the end.
CString WithSeparator(const CString& folder) {
    if (folder.IsEmpty())
        return folder;
    const char last = folder[folder.GetLength() - 1];
    if (last == '/' || last == '\\')
        return folder;
    return folder + (folder[0] == '/' ? "/" : "\\");
}

// The drive box's root ("X:\") of the volume that holds a folder, or "".
CString DriveRootOf(const CString& folder) {
    if (folder.GetLength() >= 2 && folder[1] == ':')
        return folder.Left(2) + "\\";
    if (const char letter = DriveLetterOfPath(MapDosPath(folder))) {
        CString root;
        root.Format("%c:\\", letter);
        return root;
    }
    return CString();
}

} // namespace

CImageFilePage::CImageFilePage() : CNewPropertyPage(IDD_COPY_IMAGE_FILE) {}

CImageFilePage::CImageFilePage(CDiscCopyDoc* document)
    : CNewPropertyPage(IDD_COPY_IMAGE_FILE), m_pDocument(document) {
    CString path;
    if (m_pDocument) {
        m_pDocument->GetImageFile(path, &m_bDeleteImage);
        m_bOnTheFly = m_pDocument->IsOnTheFly();
    }
    m_strPath = WithSeparator(StartFolder(path)) + ImageName();
}

const DWORD* CImageFilePage::GetHelpIDs() {
    return kImageFileHelpIds;
}

BOOL CImageFilePage::IsValidImageFolder(CString& folder) {
    return CheckWritableFolder(folder) == FolderCheck::Ok;
}

CString CImageFilePage::StartFolder(const CString& path) {
    CString folder = GetPathFolder(path);
    if (!folder.IsEmpty() && IsValidImageFolder(folder))
        return folder;
    GetCurrentFolder(folder);
    if (!folder.IsEmpty() && IsValidImageFolder(folder))
        return folder;
    return "/";
}

BOOL CImageFilePage::OnInitDialog() {
    m_folders.SubclassDlgItem(IDC_COPY_IMAGE_FOLDERS, this);
    m_drives.SubclassDlgItem(IDC_COPY_IMAGE_DRIVES, this);
    m_drives.SetDialog(this);
    m_drives.SetTabsFromControls(IDC_COPY_DRIVE_HEADER, IDC_COPY_FREE_HEADER,
                                 IDC_COPY_IMAGE_DRIVES);
    // The folder shown is the path's; one the list cannot show gives way to the start folder.
    CString folder = GetPathFolder(m_bKept ? m_strKeptPath : m_strPath);
    if (folder.IsEmpty() || !IsValidImageFolder(folder) || !m_folders.SetPath(folder)) {
        folder = StartFolder(CString());
        m_folders.SetPath(folder);
    }
    const CString path = WithSeparator(folder) + ImageName();
    (m_bKept ? m_strKeptPath : m_strPath) = path;
    m_drives.FillDrives(FALSE);
    SelectFolderDrive(folder);
    return CNewPropertyPage::OnInitDialog();
}

void CImageFilePage::SelectFolderDrive(const CString& folder) {
    const CString root = DriveRootOf(folder);
    if (!root.IsEmpty())
        m_drives.SetCurSel(m_drives.FindRoot(root));
}

void CImageFilePage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        if (m_bOnTheFly) {
            // On the fly there is no image: the user's values wait aside.
            if (!m_bKept) {
                m_bKeptDelete = m_bDeleteImage;
                m_strKeptPath = m_strPath;
                m_bKept = true;
            }
            m_bDeleteImage = 1;
            m_strPath.Empty();
        } else if (m_bKept) {
            m_bDeleteImage = m_bKeptDelete;
            m_strPath = m_strKeptPath;
            m_bKept = false;
        }
    }
    DDX_Check(pDX, IDC_COPY_DELETE_IMAGE, m_bDeleteImage);
    DDX_Text(pDX, IDC_COPY_IMAGE_PATH, m_strPath);
    DDV_MaxChars(pDX, m_strPath, kMaxPath);
    if (!pDX->m_bSaveAndValidate) {
        for (int id : {IDC_COPY_IMAGE_PATH, IDC_COPY_DELETE_IMAGE})
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(!m_bOnTheFly);
        return;
    }
    if (m_bOnTheFly)
        return;
    CString folder = GetPathFolder(m_strPath);
    if (!IsValidImageFolder(folder)) {
        pDX->PrepareEditCtrl(IDC_COPY_IMAGE_PATH);
        AfxMessageBox(IDS_COPY_INVALID_PATH, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
        return;
    }
    if (GetPathFileName(m_strPath).IsEmpty()) {
        pDX->PrepareEditCtrl(IDC_COPY_IMAGE_PATH);
        AfxMessageBox(IDS_COPY_INVALID_NAME, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

LRESULT CImageFilePage::OnFolderChosen(WPARAM, LPARAM) {
    if (m_bOnTheFly)
        return 0;
    const int row = m_folders.GetCurSel();
    if (row < 0)
        return 0;
    CString folder, typed;
    m_folders.GetText(row, folder);
    GetDlgItemText(IDC_COPY_IMAGE_PATH, typed);
    m_strPath = WithSeparator(folder) + GetPathFileName(typed);
    SetDlgItemText(IDC_COPY_IMAGE_PATH, m_strPath);
    return 0;
}

void CImageFilePage::OnDriveChosen() {
    const int row = m_drives.GetCurSel();
    if (row < 0)
        return;
    const CString root = m_drives.GetRoot(row);
    CString typed;
    GetDlgItemText(IDC_COPY_IMAGE_PATH, typed);
    // The drive's root as the folder list knows it: the volume's mount point.
    const std::string mounted = MapDosPath(root);
    const CString folder = mounted.empty() ? root : CString(mounted.c_str());
    m_folders.SetPath(folder);
    m_strPath = WithSeparator(folder) + GetPathFileName(typed);
    SetModified(TRUE);
    UpdateData(FALSE);
}

void CImageFilePage::OnTestSpeeds() {
    BeginWaitCursor();
    ShowDriveSpeeds(m_drives, LoadText(IDS_COPY_KBPS), LoadText(IDS_COPY_SPEED_ERROR));
    EndWaitCursor();
}

BOOL CImageFilePage::ImageFileExists() {
    if (m_bOnTheFly)
        return FALSE;
    if (m_hWnd && !UpdateData(TRUE))
        return FALSE;
    return !m_strPath.IsEmpty() && GetFileAttributes(m_strPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL CImageFilePage::GetImageFileName(CString& name) {
    if (m_bOnTheFly)
        return FALSE;
    name = m_strPath;
    return TRUE;
}

BOOL CImageFilePage::DeleteImageFile() {
    return DeleteFile(m_strPath);
}

BOOL CImageFilePage::OnApply() {
    if (!m_bOnTheFly && m_pDocument) {
        m_pDocument->SetImageFile(m_strPath, m_bDeleteImage);
        if (CCompilationUiApp* app = GetCompilationUiApp()) {
            CDiscCopyChoice choice = app->GetDiscCopyChoice();
            choice.imagePath = GetPathFolder(m_strPath);
            app->SetDiscCopyChoice(choice);
        }
    }
    return CNewPropertyPage::OnApply();
}
