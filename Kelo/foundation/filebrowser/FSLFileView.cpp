/*
 * Shows the entries of one folder as rows of four columns and lets the user select, open, drag and
 * inspect them. OnUpdate, OpenActiveFolder and OnFolderChanged all go through ShowFolder, which
 * fills m_list, sets the row range and points the watch at the folder. A row is an index into
 * m_list and the selection is a flag in its entry, so OnFolderChanged saves names before it reads
 * again. The watch reports changes by a posted message, which brings control back to
 * OnFolderChanged.
 */
#include "Kelo/foundation/filebrowser/FSLFileView.h"

#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/filebrowser/BrowserProperties.h"
#include "Kelo/foundation/filebrowser/FSLTreeView.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"
#include "Kelo/foundation/ui/DrawHelpers.h"
#include "Kelo/foundation/ui/UiResource.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>

namespace {

enum { kPicFolder = 0, kPicFile = 1, kPicOpenFolder = 2 };
constexpr COLORREF kPictureMask = RGB(0, 0, 255);
constexpr int kIcon = 16;
// Columns count from 1, and column n lies between edges n - 1 and n, so four columns need five
// edges.
constexpr int kColumnCount = 4;
// Posted by the watch of the shown folder when its entries changed.
constexpr UINT kFolderChanged = WM_APP + 0x51;

// Looks in the left pane of the splitter around pane. The answer is null outside a splitter or
// when another kind of window sits there, so callers must check it.
CFSLTreeView* TreeViewOf(CWnd* pane) {
    auto* split = pane ? dynamic_cast<CSplitterWnd*>(pane->GetParent()) : nullptr;
    return split ? dynamic_cast<CFSLTreeView*>(split->GetPane(0, 0)) : nullptr;
}

} // namespace

IMPLEMENT_DYNCREATE(CFSLFileView, CBrowserPane)

BEGIN_MESSAGE_MAP(CFSLFileView, CBrowserPane)
ON_WM_DESTROY()
ON_MESSAGE(kFolderChanged, OnFolderChanged)
ON_WM_RBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(ID_FSL_OPEN, OnOpen)
ON_UPDATE_COMMAND_UI(ID_FSL_OPEN, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(ID_FSL_SELECT_ALL, OnUpdateNeedsRows)
ON_UPDATE_COMMAND_UI(ID_FSL_INVERT_SELECTION, OnUpdateNeedsRows)
ON_COMMAND(ID_FSL_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_FSL_PROPERTIES, OnUpdateProperties)
END_MESSAGE_MAP()

CFSLFileView::CFSLFileView() : CBrowserPane(kListLayout) {
    m_pictures[kPicFolder].LoadBitmap(IDB_FOLDER_CLOSED);
    m_pictures[kPicFile].LoadBitmap(IDB_FILE);
    m_pictures[kPicOpenFolder].LoadBitmap(IDB_FOLDER_OPEN);
}

CFSLFileView::~CFSLFileView() = default;

void CFSLFileView::OnInitialUpdate() {
    // The test keeps a repeated initial update from adding the columns twice.
    if (GetColumnCount() < 0) {
        AddColumn(140, IDS_FSL_COL_NAME, TA_LEFT);
        AddColumn(80, IDS_FSL_COL_SIZE, TA_RIGHT);
        AddColumn(120, IDS_FSL_COL_MODIFIED, TA_RIGHT);
        AddColumn(50, IDS_FSL_COL_ATTRIBUTE, TA_LEFT);
    }
    CRowView::OnInitialUpdate();
}

void CFSLFileView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    // Only a tree view hint changes the folder; with another hint, or none, the current folder is
    // read again.
    if (auto* hint = dynamic_cast<CFSLTreeViewHint*>(pHint))
        m_strCurrentFolder = hint->m_strPath;
    ShowFolder(nullptr);
    // With a hint, the low 16 bits of lHint are the row to bring into view: 0x10005 gives row 5.
    if (pHint)
        ShowRow(static_cast<int>(lHint & 0xFFFF));
    else
        Invalidate(TRUE);
}

void CFSLFileView::SetStatus(UINT id) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(id);
}

// Null reads the current folder again. The list must be filled before the row range is taken from
// its size, and the active row goes back to 0, so a caller that wants another one sets it
// afterwards.
void CFSLFileView::ShowFolder(const char* path) {
    if (path)
        m_strCurrentFolder = path;
    SetStatus(IDS_FSL_INSERTING);
    // No folder yet (before the tree has chosen one): nothing to read, and never the process's
    // current folder.
    bool read = true;
    if (m_strCurrentFolder.IsEmpty())
        m_list.RemoveAll();
    else
        read = ReadFolder(m_strCurrentFolder.Str(), m_list);
    SetStatus(read ? AFX_IDS_IDLEMESSAGE : IDS_FSL_ACCESS_FAILURE);
    SetFirstColumnTitle(m_strCurrentFolder);
    SetRowRange(0, m_list.GetSize(), TRUE);
    SetActiveRowIndex(0);
    if (m_hWnd)
        Invalidate(TRUE);
    // The watch needs a window to post to and a folder that could be read. Emptying m_strWatched
    // along with the stop makes the next successful reading start the watch again, even for the
    // same folder.
    if (!m_hWnd || m_strCurrentFolder.IsEmpty() || !read) {
        m_watch.Stop();
        m_strWatched.Empty();
    } else if (m_strWatched != m_strCurrentFolder) {
        // The name is kept only if the watch could be set. After a failure it is empty, so the
        // next ShowFolder tries again.
        m_strWatched = m_watch.Watch(m_hWnd, kFolderChanged, m_strCurrentFolder)
                           ? m_strCurrentFolder
                           : CString();
    }
    // This runs on each pass, also when the watch already stands on this folder, as it does after
    // a change message.
    m_watch.Rearm();
}

void CFSLFileView::OnDestroy() {
    // The watch posts to this window, so it is stopped while the window still exists.
    m_watch.Stop();
    m_strWatched.Empty();
    CBrowserPane::OnDestroy();
}

LRESULT CFSLFileView::OnFolderChanged(WPARAM, LPARAM) {
    // The folder is read again; what was selected and is still there stays selected, and the
    // active entry stays active.
    std::set<std::string> selected;
    std::string active;
    // Indexes shift when entries come or go, so names are remembered: if "b" moves from row 1 to
    // row 2, row 2 is the one selected afterwards.
    for (int row = 0; row < m_list.GetSize(); ++row) {
        if (m_list[row].m_bSelected)
            selected.insert(m_list[row].m_strName.Str());
        if (row == GetActiveRowIndex())
            active = m_list[row].m_strName.Str();
    }
    ShowFolder(nullptr);
    int activeRow = -1;
    for (int row = 0; row < m_list.GetSize(); ++row) {
        const std::string name = m_list[row].m_strName.Str();
        m_list[row].m_bSelected = selected.count(name) ? TRUE : FALSE;
        if (name == active)
            activeRow = row;
    }
    // When the active entry is gone, activeRow is still -1 and row 0, set by ShowFolder, stays
    // active.
    if (activeRow >= 0)
        SetActiveRowIndex(activeRow);
    if (m_hWnd)
        Invalidate(TRUE);
    return 0;
}

// ---- rows

void CFSLFileView::SetRowSelected(int row, BOOL selected) {
    // The range check lets a caller pass a row it has not checked, as Press does with the active
    // row.
    if (row >= 0 && row < m_list.GetSize())
        m_list[row].m_bSelected = selected;
}

BOOL CFSLFileView::IsRowSelected(int row) {
    return row >= 0 && row < m_list.GetSize() ? m_list[row].m_bSelected : FALSE;
}

CString CFSLFileView::CellText(int row, int column) {
    if (row < 0 || row >= m_list.GetSize())
        return CString();
    const CFSLListEntry& e = m_list[row];
    switch (column) {
    case 1:
        return e.m_strName;
    case 2:
        // long is 64 bits wide here: sizes of 4 GiB and more keep every digit.
        static_assert(sizeof(long) >= 8);
        // Limiting the unsigned size to LONG_MAX keeps the cast from giving a negative number.
        // Folders get an empty cell.
        return e.IsFolder() ? CString()
                            : FormatGroupedNumber(
                                  static_cast<long>(std::min<std::uint64_t>(e.m_nSize, LONG_MAX)));
    case 3: {
        CString text;
        FormatFileTime(&e.m_ftLastWrite, text);
        return text;
    }
    case 4:
        return e.AttributeLetters();
    default:
        return CString();
    }
}

CRect CFSLFileView::NameRect(CDC* pDC, int row, int x0, int y) {
    CFont* old = pDC->SelectObject(&m_font);
    const CString& name = m_list[row].m_strName;
    // An empty name is measured as one space, so its rectangle still has a width and a height to
    // hit and to draw.
    const CSize extent = pDC->GetTextExtent(name.IsEmpty() ? CString(" ") : name);
    pDC->SelectObject(old);
    const int first = GetColumnEdges().empty() ? 0 : GetColumnEdges()[0];
    // The 10 pixels are 5 before the icon and 5 after it: with x0 and the first edge at 0, the
    // name starts at 26.
    const int left = x0 + first + kIcon + 10;
    return CRect(left, y, left + extent.cx, y + extent.cy);
}

void CFSLFileView::OnDrawRow(CDC* pDC, int row, int x0, int y, BOOL active) {
    // Edges up to b[4] are read below, so nothing is drawn until all five exist.
    if (row < 0 || row >= m_list.GetSize() || GetColumnEdges().size() < kColumnCount + 1)
        return;
    const CFSLListEntry& e = m_list[row];
    const ColumnEdges& b = GetColumnEdges();
    const int h = GetRowHeight();
    const BOOL printing = pDC->IsPrinting();
    const BOOL focused = HasFocus();
    // The fill needs the screen and the focus. A selected row without the focus gets a frame
    // further down, and a printed one gets neither.
    const BOOL filled = !printing && e.m_bSelected && focused;
    // The device context belongs to the caller, so each setting changed here is remembered and put
    // back at the end.
    CFont* oldFont = pDC->SelectObject(&m_font);
    const COLORREF oldText = pDC->SetTextColor(GetRowTextColor(FALSE));
    const COLORREF oldBk = pDC->SetBkColor(GetRowBkColor(FALSE));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const UINT oldAlign = pDC->GetTextAlign();

    DrawTransparentBitmap(pDC, x0 + b[0] + 5, y, &m_pictures[e.IsFolder() ? kPicFolder : kPicFile],
                          kPictureMask);
    const CRect nameRect = NameRect(pDC, row, x0, y);
    // The highlight is as wide as the name but stops 3 pixels before the column's edge: with x0 at
    // 0, a name from 26 to 200 and an edge at 140, it ends at 137.
    CRect nameCell(nameRect.left, y, std::min<int>(nameRect.right, x0 + b[1] - 3), y + h);
    if (filled)
        pDC->FillSolidRect(&nameCell, GetRowBkColor(TRUE));
    pDC->SetTextColor(GetRowTextColor(filled));
    pDC->SetTextAlign(TA_LEFT);
    CRect nameClip(nameRect.left, y, x0 + b[1] - 3, y + h);
    if (nameClip.right > nameClip.left)
        pDC->ExtTextOut(nameRect.left, y, ETO_CLIPPED, &nameClip, e.m_strName, nullptr);
    if (!printing) {
        // The focus rectangle goes before the frame, so an active row that is also selected shows
        // only the focus rectangle when the pane lacks the focus.
        if (active)
            pDC->DrawFocusRect(&nameCell);
        else if (e.m_bSelected && !focused) {
            CBrush frame(GetSysColor(COLOR_HIGHLIGHT));
            pDC->FrameRect(&nameCell, &frame);
        }
    }
    // The highlight covers the name alone, so the other columns go back to the plain text colour.
    pDC->SetTextColor(GetRowTextColor(FALSE));
    for (int column = 2; column <= kColumnCount; ++column) {
        const UINT align = column == 4 ? TA_LEFT : TA_RIGHT;
        const int left = x0 + b[static_cast<size_t>(column - 1)] + 3;
        const int right = x0 + b[static_cast<size_t>(column)] - 3;
        if (right <= left)
            continue;
        CRect clip(left, y, right, y + h);
        pDC->SetTextAlign(align);
        // With TA_RIGHT the given x is where the text ends, so columns 2 and 3 pass the right
        // border and column 4 the left one.
        pDC->ExtTextOut(align == TA_RIGHT ? right : left, y, ETO_CLIPPED, &clip,
                        CellText(row, column), nullptr);
    }
    pDC->SetTextAlign(oldAlign);
    pDC->SetBkMode(oldMode);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

// Tells what lies under a client point: 0 nothing, 1 a file's icon, 2 a folder's icon, 3 the name.
// The other columns and the space beside the name count as nothing, which lets Press start
// tracking there instead of a drag.
int CFSLFileView::HitTestPart(CPoint point) {
    if (point.y < GetHeaderHeight())
        return 0;
    const int row = RowFromPoint(point, FALSE);
    if (row < 0 || row >= m_list.GetSize())
        return 0;
    // The scroll position is taken off so that the rectangles lie where the row appears: a header
    // width of 0 and a scroll of 40 put x0 at -40.
    const int x0 = GetRowHeaderWidth() - (m_hWnd ? GetScrollPos(SB_HORZ) : 0);
    const int y = RowToYPos(row);
    CClientDC dc(this);
    if (NameRect(&dc, row, x0, y).PtInRect(point))
        return 3;
    const int first = GetColumnEdges().empty() ? 0 : GetColumnEdges()[0];
    if (CRect(x0 + first + 5, y, x0 + first + 5 + kIcon, y + kIcon).PtInRect(point))
        return m_list[row].IsFolder() ? 2 : 1;
    return 0;
}

BOOL CFSLFileView::HitTestItem(int x, int y) {
    const int part = HitTestPart(CPoint(x, y));
    return part >= 1 && part <= 3;
}

CPoint* CFSLFileView::GetRowAnchor(CPoint* out, int row) {
    // The anchor's x uses the same icon width and 10 pixels of margin as NameRect, so it falls at
    // the start of the name.
    const int first = GetColumnEdges().empty() ? 0 : GetColumnEdges()[0];
    *out = CPoint(first + kIcon + 10, RowToYPos(row));
    return out;
}

std::vector<std::string> CFSLFileView::DraggedPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < m_list.GetSize(); ++i)
        if (m_list[i].m_bSelected)
            paths.push_back(JoinBrowserPath(m_strCurrentFolder.Str(), m_list[i].m_strName.Str()));
    return paths;
}

// ---- opening folders

BOOL CFSLFileView::CanOpen() {
    // The scan goes on after the first selected row, because a second one must make the answer
    // false. The index first is used only when count is 1 and is then valid.
    int count = 0, first = -1;
    for (int i = 0; i < m_list.GetSize(); ++i)
        if (m_list[i].m_bSelected && count++ == 0)
            first = i;
    return count == 1 && m_list[first].IsFolder();
}

void CFSLFileView::OpenActiveFolder() {
    const int row = GetActiveRow();
    if (row < 0 || row >= m_list.GetSize() || !m_list[row].IsFolder())
        return;
    // The path is a copy made before ShowFolder replaces the list and the current folder it was
    // built from.
    const std::string path = JoinBrowserPath(m_strCurrentFolder.Str(), m_list[row].m_strName.Str());
    // The tree is moved along so that both panes show the same folder; without a tree the list
    // still opens it.
    if (CFSLTreeView* tree = TreeViewOf(this))
        tree->SelectPath(path.c_str());
    ShowFolder(path.c_str());
}

void CFSLFileView::OnActivateRow(int x, int y) {
    (void)x;
    (void)y;
    if (CanOpen())
        OpenActiveFolder();
}

void CFSLFileView::OnOpen() {
    if (CanOpen())
        OpenActiveFolder();
}

void CFSLFileView::OnUpdateOpen(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanOpen());
}

void CFSLFileView::OnUpdateNeedsRows(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_list.GetSize() > 0);
}

// ---- mouse

void CFSLFileView::Press(UINT nFlags, CPoint point, BOOL rightButton) {
    SetFocus();
    // The row view takes the press first, for the right button too, so GetActiveRow below is asked
    // after the row view has handled it.
    CRowView::OnLButtonDown(nFlags, point);
    const int part = HitTestPart(point);
    // A press on no item leaves m_drag idle, so the moves that follow go to the row view.
    if (part == 0) {
        BeginTracking(nFlags, point.x, point.y);
        return;
    }
    const int row = GetActiveRow();
    // With Control alone the row keeps the state the row view gave it; selecting it here would
    // override a deselection made there.
    const BOOL ctrlOnly = (nFlags & MK_CONTROL) && !(nFlags & MK_SHIFT);
    if (!ctrlOnly)
        SetRowSelected(row, TRUE);
    RepaintRow(row);
    // The drag stores no paths: DraggedPaths reads the selection at the drop.
    m_drag.Press(this, point, rightButton);
}

void CFSLFileView::OnRButtonUp(UINT nFlags, CPoint point) {
    // Release ends the drag whatever it answers. True means the paths were posted, and a menu
    // would then be out of place.
    if (Release(nFlags, point))
        return;
    // No drop: the pane's menu, for the selection or, without one, for the whole list.
    std::vector<std::pair<UINT, UINT>> items;
    if (SelectedCount() > 0) {
        // Open is offered under the same test that enables the command, one selected folder.
        if (CanOpen())
            items.emplace_back(ID_FSL_OPEN, IDS_FSL_MENU_OPEN);
        items.insert(items.end(), {{ID_FSL_SELECT_ALL, IDS_FSL_MENU_SELECT_ALL},
                                   {ID_FSL_INVERT_SELECTION, IDS_FSL_MENU_INVERT},
                                   {ID_FSL_PROPERTIES, IDS_FSL_MENU_PROPERTIES},
                                   {ID_FSL_FONT, IDS_FSL_MENU_FONT},
                                   {ID_FSL_HELP, IDS_FSL_MENU_HELP}});
    } else {
        items = {{ID_FSL_SELECT_ALL, IDS_FSL_MENU_SELECT_ALL},
                 {ID_FSL_SORT_BY_NAME, IDS_FSL_MENU_BY_NAME},
                 {ID_FSL_SORT_BY_TYPE, IDS_FSL_MENU_BY_TYPE},
                 {ID_FSL_SORT_BY_SIZE, IDS_FSL_MENU_BY_SIZE},
                 {ID_FSL_SORT_BY_DATE, IDS_FSL_MENU_BY_DATE},
                 {ID_FSL_SORT_BY_POSITION, IDS_FSL_MENU_BY_POSITION},
                 {ID_FSL_FONT, IDS_FSL_MENU_FONT},
                 {ID_FSL_HELP, IDS_FSL_MENU_HELP}};
    }
    // The point arrives in client coordinates, while ShowBrowserMenu expects screen coordinates.
    ClientToScreen(&point);
    ShowBrowserMenu(this, point, items);
}

// ---- properties

void CFSLFileView::OnProperties() {
    std::vector<BrowserItem> items;
    // DraggedPaths serves here as the list of selected paths. The false marks them as no roots, so
    // that a single one can open with its own data.
    for (const std::string& path : DraggedPaths())
        items.push_back({path, false});
    // Nothing selected (a command sent all the same): the active row alone.
    const int row = GetActiveRow();
    if (items.empty() && row >= 0 && row < m_list.GetSize())
        items.push_back(
            {JoinBrowserPath(m_strCurrentFolder.Str(), m_list[row].m_strName.Str()), false});
    // The shown folder is handed over as listFolder, so the dialog for several items names it
    // instead of collecting their folders.
    ShowBrowserProperties(this, items, m_strCurrentFolder.Str());
}

void CFSLFileView::OnUpdateProperties(CCmdUI* pCmdUI) {
    pCmdUI->Enable(SelectedCount() > 0);
}

void CFSLFileView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    SetFocus();
    // The second press of a double click comes as this message, so it is passed on to the row view
    // as a press before the active row is read. The drag is not armed here.
    CRowView::OnLButtonDown(nFlags, point);
    const int part = HitTestPart(point);
    const int row = GetActiveRow();
    // Part 3 is given for a file's name as well, so the entry itself is asked whether it is a
    // folder.
    if ((part == 2 || part == 3) && row >= 0 && row < m_list.GetSize() && m_list[row].IsFolder())
        OpenActiveFolder();
}
