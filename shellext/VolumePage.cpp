#include "shellext/VolumePage.h"

#include "platform/afx/wnd/WndResources.h"
#include "platform/win32/Version.h"
#include "shellext/ShxModule.h"
#include "shellext/ShxResource.h"
#include "shellext/VolumeList.h"

#include <cstring>

namespace {

constexpr WPARAM kDeviceArrival = 0x8000;
constexpr WPARAM kDeviceRemoveComplete = 0x8004;
constexpr DWORD kDeviceTypeVolume = 2;
// The volume record of a media change: size 0-3, device type 4-7, reserved 8-11, unit mask
// 12-15, flags 16-17.
constexpr DWORD kVolumeRecordBytes = 18;

DWORD ReadLE32At(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// The page templates live in the extension's module; the sheet looks them up in the host's,
// so each one is registered there under a name of the extension's own.
CString RegisterTemplate(UINT nTemplate) {
    CString name;
    name.Format("KELOSHX_PAGE_%u", nTemplate);
    if (!AfxFindDialogTemplate(nullptr, name)) {
        const AfxDialogTemplate* tmpl =
            AfxFindDialogTemplate(ShxInstance(), MAKEINTRESOURCE(nTemplate));
        if (tmpl)
            AfxRegisterDialogTemplate(nullptr, name, *tmpl);
    }
    return name;
}

} // namespace

CVolumePage::CVolumePage(UINT nTemplate, LPCSTR pszTitle, int drive)
    : m_nDrive(drive), m_strTemplate(RegisterTemplate(nTemplate)) {
    m_lpszTemplateName = m_strTemplate;
    m_strCaption = pszTitle;
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_strCaption;
}

CVolumePage::~CVolumePage() {
    Destroyed();
}

BOOL CVolumePage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(IDC_SHX_VOLUME_LIST, this);
    m_pList = std::make_unique<CVolumeList>(GetParent(), &m_list, m_nDrive);
    PostMessage(WM_SHX_REFRESH, FALSE, 0);
    m_bRefreshPosted = TRUE;
    ++g_shxPageCount;
    m_bCounted = TRUE;
    return FALSE;
}

BOOL CVolumePage::OnApply() {
    // The mount runs before the sheet completes Apply, and OK closes the sheet after it.
    SendMessage(WM_SHX_MOUNT);
    return TRUE;
}

BOOL CVolumePage::OnKillActive() {
    return TRUE;
}

void CVolumePage::OnReset() {}

void CVolumePage::UpdateApply() {
    SetModified(m_pList && m_pList->CanMountSelected());
}

void CVolumePage::OnMount() {
    if (!m_pList || !m_pList->CanMountSelected() || m_pList->IsSelectedMounted())
        return;
    if (m_pList->MountSelected()) {
        SetModified(FALSE);
        // The mount itself announces a new volume on the NT family: that change is not a new
        // disc, so media changes are not followed for a while.
        if (!(GetVersion() & 0x80000000u)) {
            m_bMountPending = TRUE;
            SetTimer(kShxMountTimer, kShxMountPendingMs, nullptr);
        }
    } else {
        SetModified(TRUE); // Apply stays for another try
    }
}

void CVolumePage::OnRefresh(BOOL bQuiet) {
    m_bRefreshPosted = FALSE;
    if (m_pList)
        m_pList->Refresh(bQuiet);
    SetModified(FALSE);
}

void CVolumePage::OnDeviceChange(WPARAM event, LPARAM record) {
    if (event != kDeviceArrival && event != kDeviceRemoveComplete)
        return;
    const auto* bytes = reinterpret_cast<const BYTE*>(record);
    if (!bytes || ReadLE32At(bytes) < kVolumeRecordBytes ||
        ReadLE32At(bytes + 4) != kDeviceTypeVolume)
        return;
    const DWORD units = ReadLE32At(bytes + 12);
    if (m_nDrive < 0 || m_nDrive > 25 || !(units & (1u << m_nDrive)) || m_bMountPending)
        return;
    if (m_pList)
        m_pList->Refresh(TRUE);
}

void CVolumePage::Destroyed() {
    if (m_pList) {
        m_pList.reset();
    }
    if (m_bCounted) {
        m_bCounted = FALSE;
        --g_shxPageCount;
    }
}

BOOL CVolumePage::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5 && pMsg->hwnd == m_list.GetSafeHwnd())
        PostMessage(WM_SHX_REFRESH, FALSE, 0);
    return CPropertyPage::PreTranslateMessage(pMsg);
}

LRESULT CVolumePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == IDC_SHX_VOLUME_LIST) {
            switch (header->code) {
            case LVN_ITEMCHANGED:
                UpdateApply();
                return 0;
            case NM_DBLCLK:
                PostMessage(WM_SHX_MOUNT);
                return 0;
            default:
                break;
            }
        }
        break;
    }
    case WM_SHX_MOUNT:
        OnMount();
        return 0;
    case WM_SHX_REFRESH:
        OnRefresh(BOOL(wParam));
        return 0;
    case WM_DEVICECHANGE:
        OnDeviceChange(wParam, lParam);
        return TRUE;
    case WM_TIMER:
        if (wParam == kShxMountTimer) {
            KillTimer(kShxMountTimer);
            m_bMountPending = FALSE;
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return 0;
        }
        break;
    case WM_DESTROY:
        Destroyed();
        break;
    default:
        break;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}
