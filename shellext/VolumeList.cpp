/*
 * Keeps the list control, the track entries and the mount driver in step for one drive. Refresh is
 * the guarded way in: it checks the driver, empties the list, runs Fill and turns its result code
 * into a message. Fill hangs a heap-allocated entry on each line as item data, and from there the
 * other methods get it back by line number. The mounted and default lines are kept as indexes into
 * the same list, so they are valid only until the next Clear. MountSelected passes the selected
 * entry's track data to the driver and moves the mounted index on success.
 */
#include "shellext/VolumeList.h"

#include "Kelo/devices/MountDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CListCtrl.h"
#include "platform/win32/Version.h"
#include "shellext/ShxAspi.h"
#include "shellext/ShxModule.h"
#include "shellext/ShxResource.h"

#include <vector>

namespace {

// The order of the rows gives the column numbers, and Fill writes its texts by those numbers. The
// last two fields are widths, for Japanese and for the other languages.
struct Column {
    UINT text;
    int format;
    int japanese;
    int other;
};
const Column kColumns[] = {
    {IDS_SHX_COL_NAME, LVCFMT_LEFT, 150, 120},    {IDS_SHX_COL_TYPE, LVCFMT_LEFT, 110, 92},
    {IDS_SHX_COL_CREATED, LVCFMT_LEFT, 135, 105}, {IDS_SHX_COL_SIZE, LVCFMT_RIGHT, 70, 50},
    {IDS_SHX_COL_START, LVCFMT_LEFT, 80, 60},
};

// A 16 x 16 image list of the extension's icons, in the order given.
std::unique_ptr<CImageList> MakeImages(const std::vector<UINT>& icons) {
    auto images = std::make_unique<CImageList>();
    if (!images->Create(16, 16, ILC_COLOR32 | ILC_MASK, int(icons.size()), 0))
        return nullptr;
    for (UINT id : icons)
        images->Add(LoadIcon(ShxInstance(), MAKEINTRESOURCE(id)));
    return images;
}

// The wait cursor while the drive is read.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    // Restores the cursor on every way out of the scope, early returns included.
    ~CWaitCursorScope() { SetCursor(m_previous); }

private:
    HCURSOR m_previous;
};

} // namespace

CVolumeList::CVolumeList(CWnd* pOwner, CListCtrl* pList, int drive)
    : m_pMount(CreateMountDriver(kMountClientShell)), m_pList(pList), m_pOwner(pOwner),
      m_nDrive(drive) {
    // Without a list control no columns or images are set up; IsReady then stays false, and
    // Refresh does nothing.
    if (!m_pList)
        return;
    const bool japanese = (ShxUserLanguage() & 0x3FF) == kLangJapanese;
    int n = 0;
    for (const Column& c : kColumns) {
        m_pList->InsertColumn(n, LoadLocalizedString(c.text), c.format,
                              japanese ? c.japanese : c.other, n);
        ++n;
    }
    // One icon per type, in type order, so that a type number is also its image index. Fill relies
    // on this when it inserts a line.
    std::vector<UINT> typeIcons;
    for (int type = 0; type < kShxVolumeTypes; ++type)
        typeIcons.push_back(GetVolumeIcon(type));
    m_pImages = MakeImages(typeIcons);
    if (m_pImages)
        m_pList->SetImageList(m_pImages.get(), LVSIL_SMALL);
    // State image 1 is a line once mounted, 2 the line mounted now (index 0 stands for none).
    m_pStates = MakeImages({IDI_SHX_ONCE_MOUNTED, IDI_SHX_ONCE_MOUNTED, IDI_SHX_MOUNTED});
    if (m_pStates)
        m_pList->SetImageList(m_pStates.get(), LVSIL_STATE);
}

// Entries are reached through the list's item data, so this has to run while the list window
// exists; the page sees to that on WM_DESTROY. The images are detached because they are freed with
// this object.
CVolumeList::~CVolumeList() {
    Clear();
    if (m_pList && m_pList->GetSafeHwnd()) {
        m_pList->SetImageList(nullptr, LVSIL_SMALL);
        m_pList->SetImageList(nullptr, LVSIL_STATE);
    }
}

BOOL CVolumeList::IsReady() const {
    return m_pList && m_pList->GetSafeHwnd() && m_pMount && m_pMount->IsActive(m_nDrive);
}

// The list keeps ownership, and the pointer is good until the next Clear. An index of -1 gives
// null, so "no selection" and "nothing mounted" need no check by the caller.
CVolumeEntry* CVolumeList::GetEntry(int index) const {
    if (!m_pList || !m_pList->GetSafeHwnd() || index < 0 || index >= m_pList->GetItemCount())
        return nullptr;
    return reinterpret_cast<CVolumeEntry*>(m_pList->GetItemData(index));
}

void CVolumeList::Clear() {
    if (m_pList && m_pList->GetSafeHwnd()) {
        // Entries go before the items, because the item data holds the pointers needed to delete
        // them.
        for (int i = 0; i < m_pList->GetItemCount(); ++i)
            delete GetEntry(i);
        m_pList->DeleteAllItems();
    }
    m_nMounted = m_nDefault = -1;
}

// Uses the driver and the list without checking them, so IsReady must hold. SHX_OK does not
// promise any lines: a busy drive or a table without tracks leaves the list empty.
int CVolumeList::Fill() {
    CWaitCursorScope wait;
    Clear();
    m_pMount->RefreshDrive(m_nDrive);
    BOOL busy = FALSE;
    if (m_pMount->QueryDriveFlag(m_nDrive, &busy) && busy)
        return SHX_OK;
    std::vector<BYTE> toc(kShxTocBytes);
    const int result = ReadTOC(m_pMount.get(), m_nDrive, toc.data(), kShxTocBytes);
    if (result != SHX_OK)
        return result;
    const int first = toc[2], last = toc[3];
    if (first == 0 || last == 0)
        return SHX_OK;
    BYTE mountedTrack = 0;
    // 255 lies above the highest CD track number, 99, so no line matches when the driver gives no
    // answer.
    if (!m_pMount->ReadDriveByte(m_nDrive, &mountedTrack))
        mountedTrack = 255;
    bool allReadable = true, leadingAudio = true;
    for (int i = 0; i <= last - first; ++i) {
        auto* entry = new CVolumeEntry(m_pMount.get(), m_nDrive, toc.data(), kShxTocBytes, i);
        // The type is about to serve as an image index and must lie within the table.
        if (entry->m_nType < 0 || entry->m_nType >= kShxVolumeTypes)
            entry->m_nType = SHX_VT_UNREADABLE;
        if (entry->m_nType == SHX_VT_UNREADABLE)
            allReadable = false;
        const int line = m_pList->InsertItem(i, entry->m_strName, entry->m_nType);
        m_pList->SetItemText(line, 1, entry->GetTypeText());
        m_pList->SetItemText(line, 2, entry->m_strCreated);
        m_pList->SetItemText(line, 3, entry->m_strSize);
        m_pList->SetItemText(line, 4, entry->m_strStart);
        // From here on the list holds the entry, and Clear deletes it.
        m_pList->SetItemData(line, reinterpret_cast<DWORD_PTR>(entry));
        m_pList->RedrawItems(line, line);
        if (entry->m_bTrack == mountedTrack && !entry->IsAudio())
            m_nMounted = line;
        if ((leadingAudio && entry->IsAudio()) ||
            (m_nDefault == -1 && (i == last - first || entry->m_bTrack == mountedTrack)))
            m_nDefault = line;
        else
            leadingAudio = false;
    }
    // With no matching data track, as on an audio disc, the default line counts as the mounted
    // one.
    if (m_nMounted == -1)
        m_nMounted = m_nDefault;
    if (m_nMounted != -1) {
        m_pList->SetItemState(m_nMounted, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        m_pList->EnsureVisible(m_nMounted, FALSE);
    }
    // One message covers the whole disc and comes after the lines are in; they stay, and the
    // result is still SHX_OK.
    if (!allReadable)
        ShowErrorMessage(m_pOwner, IDS_SHX_NO_INFO, MB_OK);
    return SHX_OK;
}

// The old lines are dropped before the drive is checked, so after a failure the list is empty and
// does not show the previous disc. bQuiet holds back the burning and not-ready messages.
BOOL CVolumeList::Refresh(BOOL bQuiet) {
    if (!IsReady())
        return FALSE;
    Clear();
    if (!m_pMount->IsSecondSwitchOn(m_nDrive)) {
        if (!bQuiet)
            ShowErrorMessage(m_pOwner, IDS_SHX_BURNING, MB_OK);
        return FALSE;
    }
    for (;;) {
        switch (Fill()) {
        case SHX_OK:
            return TRUE;
        case SHX_NOT_READY: {
            if (bQuiet)
                return FALSE;
            // Drive 3 becomes "D", which replaces the %s in the message.
            const char letter[2] = {char('A' + m_nDrive), 0};
            if (ShowErrorMessage(m_pOwner, IDS_SHX_NOT_READY, MB_RETRYCANCEL, letter) == IDRETRY)
                continue;
            return FALSE;
        }
        case SHX_DRIVER_NOT_ACTIVE:
            // The driver becomes active with the next start of the machine; the extension
            // never restarts it itself.
            ShowErrorMessage(m_pOwner, IDS_SHX_RESTART, MB_OK);
            return FALSE;
        case SHX_BAD_ENVIRONMENT:
            ShowErrorMessage(m_pOwner, IDS_SHX_BAD_ASPI, MB_OK);
            return FALSE;
        default:
            ShowErrorMessage(m_pOwner, IDS_SHX_NO_TOC, MB_OK);
            return FALSE;
        }
    }
}

int CVolumeList::GetSelectedIndex() const {
    if (!m_pList || !m_pList->GetSafeHwnd())
        return -1;
    return m_pList->GetNextItem(-1, LVNI_SELECTED);
}

CVolumeEntry* CVolumeList::GetSelectedEntry() const {
    return GetEntry(GetSelectedIndex());
}

CVolumeEntry* CVolumeList::GetMountedEntry() const {
    return GetEntry(m_nMounted);
}

BOOL CVolumeList::IsSelectedMounted() const {
    const int selected = GetSelectedIndex();
    return selected != -1 && selected == m_nMounted;
}

BOOL CVolumeList::CanMountSelected() const {
    const int selected = GetSelectedIndex();
    CVolumeEntry* entry = GetEntry(selected);
    if (!entry || selected == m_nMounted)
        return FALSE;
    // Audio tracks cannot be mounted one by one: the default line stands for all of them.
    if (entry->IsAudio())
        return selected == m_nDefault;
    return entry->IsMountable();
}

BOOL CVolumeList::MountSelected() {
    if (!CanMountSelected() || IsSelectedMounted())
        return FALSE;
    // Stricter than Refresh, which asks for the second switch only: mounting needs both to be on.
    if (!m_pMount->IsSecondSwitchOn(m_nDrive) || !m_pMount->IsFirstSwitchOn(m_nDrive)) {
        ShowErrorMessage(m_pOwner, IDS_SHX_BURNING, MB_OK);
        return FALSE;
    }
    if (!CanLockVolume(m_nDrive)) {
        ShowErrorMessage(m_pOwner, IDS_SHX_IN_USE, MB_OK);
        return FALSE;
    }
    const int selected = GetSelectedIndex();
    CVolumeEntry* entry = GetEntry(selected);
    BOOL mounted = FALSE;
    {
        CWaitCursorScope wait;
        // The driver state is 0 only around the mount and returns to 1 whether or not it worked.
        // The failure message waits until after this block, so the box does not open with the
        // state still at 0 or under the wait cursor.
        m_pMount->SetDriverState(0);
        mounted = m_pMount->Mount(m_nDrive, entry->m_bTrack, entry->m_bAdrControl, entry->m_nStart,
                                  entry->m_nEnd);
        // A failed mount leaves the index alone, so the line mounted before still counts as
        // mounted and the selected one can be tried again.
        if (mounted)
            m_nMounted = selected;
        m_pMount->SetDriverState(1);
    }
    if (!mounted)
        ShowErrorMessage(m_pOwner, IDS_SHX_MOUNT_FAILED, MB_OK);
    return mounted;
}

BOOL CanLockVolume(int) {
    // The lock test of the Windows 95 family has no counterpart here: a mount over a volume in
    // use is refused by the system's own mount, which the mount layer reports as a failure.
    return TRUE;
}
