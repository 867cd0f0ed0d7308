#include "Kelo/foundation/filebrowser/FSLTreeView.h"

#include "Kelo/foundation/browse/BrowseResource.h"
#include "Kelo/foundation/filebrowser/BrowserProperties.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"
#include "Kelo/foundation/filebrowser/FileInfoDialogs.h"
#include "Kelo/foundation/ui/DrawHelpers.h"
#include "Kelo/foundation/ui/UiResource.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/HomeFolder.h"
#include "platform/win32/Volume.h"

#include <algorithm>

namespace {

enum {
    kPicClosed = 0,
    kPicOpen,
    kPicFixed,
    kPicCdrom,
    kPicRemote,
    kPicRamdisk,
    kPicRemovable,
    kPicOther
};
constexpr COLORREF kPictureMask = RGB(0, 0, 255);

bool FolderExists(const CString& path) {
    const DWORD a = GetFileAttributes(LiteralPath(path.Str()).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int DrivePicture(int type) {
    switch (type) {
    case DRIVE_REMOVABLE:
        return kPicRemovable;
    case DRIVE_FIXED:
        return kPicFixed;
    case DRIVE_REMOTE:
        return kPicRemote;
    case DRIVE_CDROM:
        return kPicCdrom;
    case DRIVE_RAMDISK:
        return kPicRamdisk;
    default:
        return kPicOther;
    }
}

CFSLFileView* FileViewOf(CWnd* pane) {
    auto* split = pane ? dynamic_cast<CSplitterWnd*>(pane->GetParent()) : nullptr;
    return split ? dynamic_cast<CFSLFileView*>(split->GetPane(0, 1)) : nullptr;
}

} // namespace

CString CFSLTreeView::s_strBrowserDir;

IMPLEMENT_DYNCREATE(CFSLTreeView, CBrowserPane)

BEGIN_MESSAGE_MAP(CFSLTreeView, CBrowserPane)
ON_WM_RBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
ON_COMMAND(ID_FSL_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_FSL_PROPERTIES, OnUpdateProperties)
ON_COMMAND(ID_FSL_ADD_NETWORK_DRIVE, OnAddNetworkDrive)
END_MESSAGE_MAP()

CFSLTreeView::CFSLTreeView() : CBrowserPane(kTreeLayout) {
    const UINT ids[8] = {IDB_FOLDER_CLOSED,   IDB_FOLDER_OPEN,  IDB_DRIVE_FIXED,
                         IDB_DRIVE_CDROM,     IDB_DRIVE_REMOTE, IDB_DRIVE_RAMDISK,
                         IDB_DRIVE_REMOVABLE, IDB_DRIVE_FLOPPY};
    for (int i = 0; i < 8; ++i)
        m_pictures[i].LoadBitmap(ids[i]);
    AddDrives();
}

CFSLTreeView::~CFSLTreeView() = default;

int CFSLTreeView::SetBrowserDir(const CString& path) {
    s_strBrowserDir = path;
    return 1;
}

CString CFSLTreeView::GetBrowserDir() {
    return s_strBrowserDir;
}

void CFSLTreeView::AddDrives() {
    for (const CFSLTreeListEntry& root : BrowserRoots())
        m_list.Add(root);
    // The folders added as network drives stay when the drives are read again.
    for (const CFSLTreeListEntry& root : m_networkRoots)
        m_list.Add(root);
}

// ---- navigation

int CFSLTreeView::SelectPath(const CString& path) {
    const int row = FindTreePath(m_list, path);
    if (row < 0)
        return -1;
    SetRowRange(0, m_list.GetSize(), FALSE);
    for (int i = 0; i < m_list.GetSize(); ++i)
        m_list[i].m_bSelected = FALSE;
    SetRowSelected(row, TRUE);
    ChangeSelectionToRow(row);
    // The deepest folder found: a path whose end has gone shows what is left of it.
    m_strCurrentPath = m_list.GetEntryPath(row);
    s_strBrowserDir = m_strCurrentPath;
    if (m_hWnd) {
        UpdateScrollSizes();
        InvalidateRows(TRUE);
    }
    return row;
}

void CFSLTreeView::NavigateTo(const CString& path) {
    SelectPath(path);
    if (CFSLFileView* files = FileViewOf(this)) {
        CFSLTreeViewHint hint(m_strCurrentPath);
        files->OnUpdate(nullptr, 0, &hint);
    }
}

void CFSLTreeView::OnInitialUpdate() {
    CRowView::OnInitialUpdate();
    if (s_strBrowserDir.IsEmpty() || !FolderExists(s_strBrowserDir)) {
        const std::string home = GetHomeFolder();
        s_strBrowserDir = home.empty() ? "/" : home.c_str();
    }
    NavigateTo(s_strBrowserDir);
}

void CFSLTreeView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    if (lHint == 66) {
        // The drives may have changed: the roots are read again.
        const CString previous = m_strCurrentPath;
        m_list.RemoveAll();
        AddDrives();
        OnInitialUpdate();
        if (!previous.IsEmpty() && FolderExists(previous))
            NavigateTo(previous);
        return;
    }
    UpdateScrollSizes();
    if (pHint)
        ShowRow(static_cast<int>(lHint & 0xFFFF));
    else
        Invalidate(TRUE);
}

void CFSLTreeView::OnSetFocus(CWnd* pOldWnd) {
    CRowView::OnSetFocus(pOldWnd);
    if (!m_strCurrentPath.IsEmpty())
        s_strBrowserDir = m_strCurrentPath;
}

// ---- expanding and collapsing

void CFSLTreeView::AfterChange(int row) {
    SetRowRange(0, m_list.GetSize(), FALSE);
    UpdateScrollSizes();
    (void)row;
    Invalidate(TRUE);
}

BOOL CFSLTreeView::ExpandRow(int row) {
    if (row < 0 || row >= m_list.GetSize() || m_list.IsExpanded(row))
        return FALSE;
    if (!ExpandTreeRow(m_list, row)) {
        CString format;
        format.LoadString(IDS_NOT_ACCESSIBLE);
        std::string text = format.Str();
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, m_list.GetEntryPath(row).Str());
        AfxMessageBox(text.c_str(), MB_ICONSTOP);
        return FALSE;
    }
    AfterChange(row);
    return TRUE;
}

BOOL CFSLTreeView::CollapseRow(int row) {
    if (!m_list.Collapse(row))
        return FALSE;
    AfterChange(row);
    return TRUE;
}

void CFSLTreeView::ToggleActiveRow() {
    const int row = GetActiveRow();
    if (m_list.IsExpanded(row))
        CollapseRow(row);
    else
        ExpandRow(row);
}

// ---- rows

void CFSLTreeView::SetRowSelected(int row, BOOL selected) {
    if (row >= 0 && row < m_list.GetSize())
        m_list[row].m_bSelected = selected;
}

BOOL CFSLTreeView::IsRowSelected(int row) {
    return row >= 0 && row < m_list.GetSize() ? m_list[row].m_bSelected : FALSE;
}

CPoint* CFSLTreeView::GetRowAnchor(CPoint* out, int row) {
    if (row < 0 || row >= m_list.GetSize()) {
        *out = CPoint(0, 0);
        return out;
    }
    *out = CPoint((m_list[row].m_nDepth + 2) * IconSize() + 5, RowToYPos(row));
    return out;
}

CRect CFSLTreeView::NameRect(CDC* pDC, int row, int x0) {
    CFont* old = pDC->SelectObject(&m_font);
    const CString& name = m_list[row].m_strName;
    const CSize extent = pDC->GetTextExtent(name.IsEmpty() ? CString(" ") : name);
    pDC->SelectObject(old);
    const int left = x0 + (m_list[row].m_nDepth + 2) * IconSize() + 5;
    const int top = RowToYPos(row);
    return CRect(left, top, left + extent.cx, top + extent.cy);
}

void CFSLTreeView::OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) {
    if (row < 0 || row >= m_list.GetSize())
        return;
    const CFSLTreeListEntry& e = m_list[row];
    const int u = IconSize(), h = u / 2, rh = GetRowHeight();
    const int c = x + (e.m_nDepth + 1) * u;
    const BOOL printing = pDC->IsPrinting();
    const BOOL filled = !printing && e.m_bSelected && HasFocus();
    CFont* oldFont = pDC->SelectObject(&m_font);
    const COLORREF oldText = pDC->SetTextColor(GetRowTextColor(filled));
    const COLORREF oldBk = pDC->SetBkColor(GetRowBkColor(filled));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);

    // The name, highlighted when selected in the focused pane.
    const int nameX = x + (e.m_nDepth + 2) * u + 5;
    const CSize extent = pDC->GetTextExtent(e.m_strName.IsEmpty() ? CString(" ") : e.m_strName);
    CRect nameRect(nameX, y, nameX + extent.cx, y + extent.cy);
    if (filled)
        pDC->FillSolidRect(&nameRect, GetRowBkColor(TRUE));
    pDC->TextOut(nameX, y, e.m_strName);
    if (!printing) {
        if (active)
            pDC->DrawFocusRect(&nameRect);
        else if (e.m_bSelected && !HasFocus()) {
            CBrush frame(GetSysColor(COLOR_HIGHLIGHT));
            pDC->FrameRect(&nameRect, &frame);
        }
    }

    // The lines joining a folder to its parent and siblings.
    const COLORREF line = RGB(128, 128, 128);
    const bool expanded = m_list.IsExpanded(row);
    pDC->FillSolidRect(c - u + h, y + rh / 2, u - h, 1, line);
    if (row + 1 >= m_list.GetSize() || m_list[row + 1].m_nDepth != e.m_nDepth)
        pDC->FillSolidRect(c - u + h, y, 1, rh / 2, line);
    if (expanded)
        pDC->FillSolidRect(c + u - h, y + rh / 2, 1, rh - rh / 2, line);
    for (int level = e.m_nDepth; level >= 0; --level) {
        int next = row + 1;
        while (next < m_list.GetSize() && m_list[next].m_nDepth > level)
            ++next;
        if (next < m_list.GetSize() && m_list[next].m_nDepth == level)
            pDC->FillSolidRect(c - (e.m_nDepth - level) * u - h, y, 1, rh, line);
    }

    // The picture: a root by its kind, a folder open or closed.
    const int picture = e.m_nDepth == 0 ? DrivePicture(e.m_nDriveType)
                        : expanded      ? kPicOpen
                                        : kPicClosed;
    DrawTransparentBitmap(pDC, c, y + rh / 2 - h, &m_pictures[picture], kPictureMask);

    // The marker of a folder that has sub-folders: minus when open, plus when closed.
    if (e.m_bHasSubfolders) {
        const int bx = c - h - 4, by = y + rh / 2 - 4;
        CRect box(bx, by, bx + 9, by + 9);
        pDC->FillSolidRect(&box, RGB(255, 255, 255));
        CBrush frame(line);
        pDC->FrameRect(&box, &frame);
        pDC->FillSolidRect(bx + 2, by + 4, 5, 1, RGB(0, 0, 0));
        if (!expanded)
            pDC->FillSolidRect(bx + 4, by + 2, 1, 5, RGB(0, 0, 0));
    }

    pDC->SetBkMode(oldMode);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

int CFSLTreeView::HitTestPart(CPoint point) {
    const int row = RowFromPoint(point, FALSE);
    if (row < 0 || row >= m_list.GetSize())
        return 0;
    const int x0 = -(m_hWnd ? GetScrollPos(SB_HORZ) : 0);
    const int u = IconSize();
    const int d = m_list[row].m_nDepth;
    const int top = RowToYPos(row);
    CClientDC dc(this);
    if (NameRect(&dc, row, x0).PtInRect(point))
        return 4;
    const CRect icon(x0 + (d + 1) * u, top + GetRowHeight() / 2 - u / 2, x0 + (d + 2) * u,
                     top + GetRowHeight() / 2 + u / 2);
    if (icon.PtInRect(point))
        return d == 0 ? 2 : 3;
    if (m_list[row].m_bHasSubfolders) {
        CRect marker(icon.left - (u / 2 + 4), icon.top + 4, icon.left - (u / 2 + 4) + u,
                     icon.top + 4 + u);
        // The marker box is small: its whole cell left of the picture answers.
        marker.right = std::min<int>(marker.right, icon.left);
        if (marker.PtInRect(point))
            return 1;
    }
    return 0;
}

BOOL CFSLTreeView::HitTestItem(int x, int y) {
    const int part = HitTestPart(CPoint(x, y));
    return part >= 2 && part <= 4;
}

std::vector<std::string> CFSLTreeView::DraggedPaths() {
    return OuterSelectedPaths(m_list);
}

// ---- mouse and keys

void CFSLTreeView::ShowActiveFolder() {
    const int row = GetActiveRow();
    if (row < 0 || row >= m_list.GetSize())
        return;
    m_strCurrentPath = m_list.GetEntryPath(row);
    s_strBrowserDir = m_strCurrentPath;
    if (CFSLFileView* files = FileViewOf(this)) {
        CFSLTreeViewHint hint(m_strCurrentPath);
        files->OnUpdate(nullptr, 0, &hint);
    }
}

void CFSLTreeView::ClickRow(int row, BOOL exclusive) {
    CRowView::ClickRow(row, exclusive);
    ShowActiveFolder();
}

void CFSLTreeView::Press(UINT nFlags, CPoint point, BOOL rightButton) {
    SetFocus();
    CRowView::OnLButtonDown(nFlags, point);
    const int part = HitTestPart(point);
    if (part == 1) {
        ToggleActiveRow();
    } else if (part >= 2 && part <= 4) {
        const int row = GetActiveRow();
        const BOOL ctrlOnly = (nFlags & MK_CONTROL) && !(nFlags & MK_SHIFT);
        if (!ctrlOnly)
            SetRowSelected(row, TRUE);
        ShowRow(row);
        ShowActiveFolder();
        RepaintRow(row);
        m_drag.Press(this, point, rightButton);
    } else {
        BeginTracking(nFlags, point.x, point.y);
    }
}

void CFSLTreeView::OnRButtonUp(UINT nFlags, CPoint point) {
    if (Release(nFlags, point))
        return;
    std::vector<std::pair<UINT, UINT>> items = {{ID_FSL_SELECT_ALL, IDS_FSL_MENU_SELECT_ALL}};
    if (SelectedCount() > 0)
        items.insert(items.end(), {{ID_FSL_INVERT_SELECTION, IDS_FSL_MENU_INVERT},
                                   {ID_FSL_PROPERTIES, IDS_FSL_MENU_PROPERTIES}});
    items.insert(items.end(), {{ID_FSL_FONT, IDS_FSL_MENU_FONT},
                               {ID_FSL_HELP, IDS_FSL_MENU_HELP},
                               {ID_FSL_ADD_NETWORK_DRIVE, IDS_FSL_MENU_NETWORK}});
    ClientToScreen(&point);
    ShowBrowserMenu(this, point, items);
}

// ---- properties and network drives

void CFSLTreeView::OnProperties() {
    std::vector<BrowserItem> items;
    for (int row = 0; row < m_list.GetSize(); ++row) {
        if (!m_list[row].m_bSelected)
            continue;
        items.push_back({m_list.GetEntryPath(row).Str(), m_list[row].m_nDepth == 0});
        // The rows inside a counted folder are counted with it.
        row = m_list.SubtreeEnd(row) - 1;
    }
    ShowBrowserProperties(this, items, std::string());
}

void CFSLTreeView::OnUpdateProperties(CCmdUI* pCmdUI) {
    pCmdUI->Enable(SelectedCount() > 0);
}

void CFSLTreeView::OnAddNetworkDrive() {
    CDlgAddNetworkDrive dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // A network drive is reached here where the system has mounted it: the folder is added as
    // a root as it is typed. Nothing is mounted; a folder that cannot be read says so when it is
    // opened.
    CString path = dialog.m_strPath;
    path.TrimLeft();
    path.TrimRight();
    if (path.IsEmpty())
        return;
    if (path[0] != '/') {
        CString text;
        text.Format(IDS_FSL_NOT_FULL_PATH, static_cast<LPCSTR>(path));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return;
    }
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == '/')
        path = path.Left(path.GetLength() - 1);
    CFSLTreeListEntry root;
    root.m_nDriveType = DRIVE_REMOTE;
    root.m_strName = path;
    root.m_bHasSubfolders = TRUE;
    root.m_nDepth = 0;
    m_networkRoots.push_back(root);
    m_list.Add(root);
    SetRowRange(0, m_list.GetSize(), FALSE);
    UpdateScrollSizes();
    InvalidateRows(TRUE);
}

void CFSLTreeView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    (void)nFlags;
    const int part = HitTestPart(point);
    if (part >= 1 && part <= 4) {
        ToggleActiveRow();
    }
}

void CFSLTreeView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_ADD)
        ExpandRow(GetActiveRow());
    else if (nChar == VK_SUBTRACT)
        CollapseRow(GetActiveRow());
    CRowView::OnKeyDown(nChar, nRepCnt, nFlags);
}
