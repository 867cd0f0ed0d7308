#include "Kelo/compilations/iso/pages/BootPropertyPage.h"

#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPagesResource.h"
#include "Kelo/compilations/iso/pages/PageRules.h"
#include "Kelo/devices/SystemChecks.h"
#include "Kelo/devices/disk/PartitionReadFile.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CComboBox.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/win32/Volume.h"

IMPLEMENT_DYNCREATE(CBootPropertyPage, CNewPropertyPage)

namespace {

// The emulations in the order of the boot catalog's media types.
constexpr UINT kEmulations[] = {IDS_ISO_EMU_NONE, IDS_ISO_EMU_FLOPPY_120, IDS_ISO_EMU_FLOPPY_144,
                                IDS_ISO_EMU_FLOPPY_288, IDS_ISO_EMU_HARDDISK};
constexpr std::uint64_t kMaxBootDriveBytes = 600ull * 1024 * 1024;
constexpr int kExpertControls[] = {
    IDC_BOOT_EXPERT_GROUP,  IDC_BOOT_EMULATION_LABEL, IDC_BOOT_EMULATION,
    IDC_BOOT_MESSAGE_LABEL, IDC_BOOT_MESSAGE,         IDC_BOOT_SEGMENT_LABEL,
    IDC_BOOT_SEGMENT,       IDC_BOOT_SECTORS_LABEL,   IDC_BOOT_SECTORS};

// clang-format off
const DWORD kBootHelpIds[] = {
    IDD_ISO_BOOT,             kHelpIdDialogBase + IDD_ISO_BOOT,
    IDC_BOOT_FROM_DRIVE,      IDC_BOOT_FROM_DRIVE + 256,
    IDC_BOOT_FROM_FILE,       IDC_BOOT_FROM_FILE + 256,
    IDC_BOOT_DRIVES,          IDC_BOOT_DRIVES + 256,
    IDC_BOOT_IMAGE_PATH,      IDC_BOOT_IMAGE_PATH + 256,
    IDC_BOOT_BROWSE,          IDC_BOOT_BROWSE + 256,
    IDC_BOOT_SOURCE_GROUP,    IDC_BOOT_SOURCE_GROUP + 256,
    IDC_BOOT_EXPERT,          IDC_BOOT_EXPERT + 256,
    IDC_BOOT_EXPERT_GROUP,    IDC_BOOT_EXPERT_GROUP + 256,
    IDC_BOOT_EMULATION_LABEL, IDC_BOOT_EMULATION_LABEL + 256,
    IDC_BOOT_EMULATION,       IDC_BOOT_EMULATION + 256,
    IDC_BOOT_MESSAGE_LABEL,   IDC_BOOT_MESSAGE_LABEL + 256,
    IDC_BOOT_MESSAGE,         IDC_BOOT_MESSAGE + 256,
    IDC_BOOT_SEGMENT_LABEL,   IDC_BOOT_SEGMENT_LABEL + 256,
    IDC_BOOT_SEGMENT,         IDC_BOOT_SEGMENT + 256,
    IDC_BOOT_SECTORS_LABEL,   IDC_BOOT_SECTORS_LABEL + 256,
    IDC_BOOT_SECTORS,         IDC_BOOT_SECTORS + 256,
    IDC_BOOT_NO_DRIVES,       IDC_BOOT_NO_DRIVES + 256,
    0,                        0,
};
// clang-format on

} // namespace

CBootPropertyPage::CBootPropertyPage(CIsoDoc* doc) : CNewPropertyPage(IDD_ISO_BOOT), m_pDoc(doc) {}

const DWORD* CBootPropertyPage::GetHelpIDs() {
    return kBootHelpIds;
}

BOOL CBootPropertyPage::FillDrives(int* firstAfterB, int* documentDrive) {
    auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_BOOT_DRIVES));
    if (!drives)
        return FALSE;
    *firstAfterB = -1;
    *documentDrive = -1;
    const DWORD mask = GetLogicalDrives();
    CLocaleFormat locale;
    int added = 0;
    for (int letter = 0; letter < 26; ++letter) {
        if (!(mask & (1u << letter)))
            continue;
        const char root[] = {static_cast<char>('A' + letter), ':', '\\', 0};
        const UINT type = GetDriveType(root);
        if (type == DRIVE_CDROM || type == DRIVE_REMOTE)
            continue;
        // The drive is read whole: the size of its device when it can be read, else what its
        // file system counts (the product of three 32-bit counts, formed in 64 bits).
        const std::int64_t deviceBytes = CPartitionReadFile::DriveBytes(letter);
        DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
        const bool sized =
            deviceBytes > 0 || GetDiskFreeSpace(root, &sectors, &bytes, &freeClusters, &clusters);
        if (!sized && letter > 1)
            continue;
        CString entry = root;
        entry += "  ";
        if (sized) {
            const std::uint64_t size = deviceBytes > 0 ? static_cast<std::uint64_t>(deviceBytes)
                                                       : std::uint64_t{sectors} * bytes * clusters;
            if (size > kMaxBootDriveBytes)
                continue;
            CString mb;
            mb.Format("%llu",
                      static_cast<unsigned long long>(((size + 1023) / 1024 + 1023) / 1024));
            locale.FormatNumber(mb, FALSE);
            entry += mb + " " + LoadText(IDS_MB_TEXT);
        } else {
            entry += LoadText(IDS_ISO_UNKNOWN_SIZE);
        }
        const int index = drives->AddString(entry);
        if (letter > 1 && *firstAfterB < 0)
            *firstAfterB = index;
        if (m_pDoc && letter == m_pDoc->GetSettings().m_nBootDrive)
            *documentDrive = index;
        ++added;
    }
    return added > 0;
}

BOOL CBootPropertyPage::OnInitDialog() {
    CNewPropertyPage::OnInitDialog();
    if (auto* emulation = static_cast<CComboBox*>(GetDlgItem(IDC_BOOT_EMULATION)))
        for (UINT id : kEmulations)
            emulation->AddString(LoadText(id));
    if (m_pDoc) {
        m_nEmulation = m_pDoc->GetSettings().m_nBootMedia;
        m_nSource = m_pDoc->GetSettings().m_nBootFromDrive ? 0 : 1;
    }
    const bool mayList = !IsWindowsNT() || HasNTAdminRights();
    int firstAfterB = -1;
    int documentDrive = -1;
    bool listed = false;
    {
        BeginWaitCursor();
        listed = mayList && FillDrives(&firstAfterB, &documentDrive);
        EndWaitCursor();
    }
    bool driveDefaults = false;
    if (!listed) {
        SetDlgItemText(IDC_BOOT_NO_DRIVES,
                       LoadText(mayList ? IDS_ISO_NO_SMALL_DRIVES : IDS_ISO_NEED_ADMIN));
        if (CWnd* note = GetDlgItem(IDC_BOOT_NO_DRIVES))
            note->ShowWindow(SW_SHOW);
        m_nSource = 1;
        m_bExpert = 1;
        if (CWnd* fromDrive = GetDlgItem(IDC_BOOT_FROM_DRIVE))
            fromDrive->EnableWindow(FALSE);
    } else if (m_pDoc && m_pDoc->GetSettings().m_nBootFromDrive && documentDrive >= 0) {
        m_nDrive = documentDrive;
    } else {
        m_nDrive = firstAfterB >= 0 ? firstAfterB : 0;
        driveDefaults = true;
    }
    if (m_pDoc) {
        m_strImage = m_pDoc->GetSettings().m_strBootImage;
        m_strMessage = m_pDoc->GetSettings().m_strBootMessage;
        m_nSectors = m_pDoc->GetSettings().m_wSectorCount;
        m_strSegment.Format("%04X", static_cast<unsigned>(m_pDoc->GetSettings().m_wLoadSegment));
    }
    UpdateData(FALSE);
    EnableSource();
    EnableExpert();
    if (driveDefaults) {
        ApplyDriveDefaults();
        UpdateData(FALSE);
    }
    return TRUE;
}

void CBootPropertyPage::DoDataExchange(CDataExchange* pDX) {
    CNewPropertyPage::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_BOOT_FROM_DRIVE, m_nSource);
    DDX_CBIndex(pDX, IDC_BOOT_DRIVES, m_nDrive);
    DDX_Check(pDX, IDC_BOOT_EXPERT, m_bExpert);
    DDX_CBIndex(pDX, IDC_BOOT_EMULATION, m_nEmulation);
    DDX_Text(pDX, IDC_BOOT_IMAGE_PATH, m_strImage);
    DDV_MaxChars(pDX, m_strImage, 255);
    DDX_Text(pDX, IDC_BOOT_MESSAGE, m_strMessage);
    DDV_MaxChars(pDX, m_strMessage, 80);
    DDX_Text(pDX, IDC_BOOT_SECTORS, m_nSectors);
    DDV_MinMaxInt(pDX, m_nSectors, 1, 128);
    DDX_Text(pDX, IDC_BOOT_SEGMENT, m_strSegment);
    if (pDX->m_bSaveAndValidate) {
        std::uint16_t segment = 0;
        if (!isopages::ParseLoadSegment(m_strSegment, &segment)) {
            pDX->PrepareEditCtrl(IDC_BOOT_SEGMENT);
            AfxMessageBox(IDS_ISO_BAD_LOAD_SEGMENT, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    }
}

void CBootPropertyPage::EnableSource() {
    auto enable = [&](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    enable(IDC_BOOT_IMAGE_PATH, m_nSource == 1);
    enable(IDC_BOOT_BROWSE, m_nSource == 1);
    enable(IDC_BOOT_DRIVES, m_nSource == 0);
}

void CBootPropertyPage::EnableExpert() {
    for (int id : kExpertControls)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_bExpert != 0);
}

// A drive's boot sector is one sector loaded at 07C0, whatever the drive.
void CBootPropertyPage::ApplyDriveDefaults() {
    if (m_nSource != 0 || m_bExpert)
        return;
    if (m_nDrive >= 0) {
        m_nSectors = 1;
        m_strSegment = "07C0";
    }
}

void CBootPropertyPage::OnBrowse() {
    CString path;
    GetDlgItemText(IDC_BOOT_IMAGE_PATH, path);
    CFileDialog dialog(TRUE, nullptr, path, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    SetDlgItemText(IDC_BOOT_IMAGE_PATH, dialog.GetPathName());
}

BOOL CBootPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The controls are read without the checks: a half-typed field must not stop a click.
    auto read = [&] {
        GetDlgItemText(IDC_BOOT_SEGMENT, m_strSegment);
        GetDlgItemText(IDC_BOOT_IMAGE_PATH, m_strImage);
        GetDlgItemText(IDC_BOOT_MESSAGE, m_strMessage);
        BOOL ok = FALSE;
        const UINT sectors = GetDlgItemInt(IDC_BOOT_SECTORS, &ok, FALSE);
        if (ok)
            m_nSectors = static_cast<int>(sectors);
        if (auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_BOOT_DRIVES)))
            m_nDrive = drives->GetCurSel();
        if (auto* emulation = static_cast<CComboBox*>(GetDlgItem(IDC_BOOT_EMULATION)))
            m_nEmulation = emulation->GetCurSel();
    };
    if (code == BN_CLICKED && id == IDC_BOOT_FROM_FILE) {
        read();
        m_nSource = 1;
        m_bExpert = 1;
        UpdateData(FALSE);
        EnableSource();
        EnableExpert();
        SetModified(TRUE);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BOOT_FROM_DRIVE) {
        read();
        m_nSource = 0;
        m_bExpert = 0;
        ApplyDriveDefaults();
        UpdateData(FALSE);
        EnableSource();
        EnableExpert();
        SetModified(TRUE);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BOOT_EXPERT) {
        read();
        m_bExpert = IsDlgButtonChecked(IDC_BOOT_EXPERT) ? 1 : 0;
        EnableExpert();
        if (!m_bExpert) {
            ApplyDriveDefaults();
            UpdateData(FALSE);
        }
        SetModified(TRUE);
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_BOOT_DRIVES) {
        read();
        m_bExpert = 0;
        ApplyDriveDefaults();
        UpdateData(FALSE);
        SetModified(TRUE);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BOOT_BROWSE) {
        OnBrowse();
        return TRUE;
    }
    return CNewPropertyPage::OnCommand(wParam, lParam);
}

BOOL CBootPropertyPage::OnApply() {
    if (m_pDoc) {
        CIsoSettings settings = m_pDoc->GetSettings();
        settings.m_nBootFromDrive = m_nSource == 0 ? 1 : 0;
        settings.m_strBootImage = m_strImage;
        settings.m_wSectorCount = static_cast<WORD>(m_nSectors);
        if (m_nDrive >= 0) {
            CString entry;
            if (auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_BOOT_DRIVES)))
                drives->GetLBText(m_nDrive, entry);
            if (!entry.IsEmpty())
                settings.m_nBootDrive = entry[0] - 'A';
        }
        std::uint16_t segment = 0;
        if (isopages::ParseLoadSegment(m_strSegment, &segment))
            settings.m_wLoadSegment = segment;
        settings.m_nBootMedia = m_nEmulation;
        settings.m_strBootMessage = m_strMessage;
        m_pDoc->SetSettings(settings);
    }
    return CNewPropertyPage::OnApply();
}
