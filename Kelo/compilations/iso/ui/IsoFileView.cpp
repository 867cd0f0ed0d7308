#include "Kelo/compilations/iso/ui/IsoFileView.h"

#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/ui/IsoPaneEdit.h"
#include "Kelo/compilations/iso/ui/IsoTreeList.h"
#include "Kelo/compilations/iso/ui/IsoTreeView.h"
#include "Kelo/compilations/iso/ui/IsoViewCommon.h"
#include "Kelo/compilations/iso/ui/IsoViewsResource.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/DrawHelpers.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "errlist/KeloError.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum { kPicFolder = 0, kPicProgram = 2, kPicDocument = 3, kPicText = 4, kPicMonitor = 5 };
constexpr int kColumnCount = 6;

// The text's "%s" replaced by path.
CString WithPath(const CString& format, const CString& path) {
    std::string s = format.Str();
    if (const size_t at = s.find("%s"); at != std::string::npos)
        s.replace(at, 2, path.Str());
    return CString(s.c_str());
}

} // namespace

IMPLEMENT_DYNCREATE(CIsoFileView, CFontRowView)

BEGIN_MESSAGE_MAP(CIsoFileView, CFontRowView)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(ID_ISO_SELECT_ALL, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_ISO_SELECT_ALL, OnUpdateNeedsRows)
ON_COMMAND(ID_ISO_INVERT_SELECTION, OnInvertSelection)
ON_UPDATE_COMMAND_UI(ID_ISO_INVERT_SELECTION, OnUpdateNeedsRows)
ON_COMMAND(ID_ISO_OPEN_FOLDER, OnOpenFolder)
ON_UPDATE_COMMAND_UI(ID_ISO_OPEN_FOLDER, OnUpdateOpenFolder)
ON_COMMAND(ID_ISO_REFRESH_BROWSER, OnRefresh)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_DROPFILES()
ON_WM_TIMER()
ON_MESSAGE(WM_ISODRAGQUERY, OnIsoDragQuery)
ON_MESSAGE(WM_ISODROP, OnIsoDrop)
ON_MESSAGE(WM_ISORENAMEEND, OnRenameEnd)
ON_COMMAND(ID_EDIT_CLEAR, OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateEditDelete)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(kIsoCmdCreateFolder, OnCreateFolder)
ON_UPDATE_COMMAND_UI(kIsoCmdCreateFolder, OnUpdateCreateFolder)
ON_COMMAND(kIsoCmdRename, OnRename)
ON_UPDATE_COMMAND_UI(kIsoCmdRename, OnUpdateRename)
ON_WM_SETCURSOR()
ON_COMMAND(ID_ISO_ADD_FILE, OnAddFile)
ON_COMMAND(ID_ISO_HELP, OnPaneHelp)
END_MESSAGE_MAP()

BOOL CIsoFileView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pEdit && m_pEdit->OfferCommand(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFontRowView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- helpers of the cells ----

CString FormatGroupedSize(std::uint64_t bytes) {
    // long is 64 bits wide here: sizes of 4 GiB and more keep every digit.
    static_assert(sizeof(long) >= 8);
    return FormatGroupedNumber(static_cast<long>(std::min<std::uint64_t>(bytes, LONG_MAX)));
}

CString FormatEntryTime(const FILETIME& written) {
    // A file's date is a moment of any year: one before 1970 is a date, not an unknown time.
    const std::int64_t seconds = FileTimeSeconds(written);
    CLocaleFormat format;
    CString date, time;
    format.FormatDateAt(seconds, date);
    format.FormatTimeAt(seconds, time);
    return date + " " + time;
}

CString CompactPathToCount(const CString& path, int fit) {
    const std::string s = path.Str();
    const int n = static_cast<int>(s.size());
    if (n <= fit)
        return path;
    const size_t slash = s.find_last_of('/');
    const std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
    const int t = static_cast<int>(name.size());
    if (t > fit)
        return CString(s.substr(static_cast<size_t>(n - t)).c_str());
    // The prefix keeps the first folder: "/home" of "/home/a/b/c/name".
    size_t start = s.empty() || s[0] != '/' ? 0 : 1;
    size_t prefixEnd = s.find('/', start);
    if (prefixEnd == std::string::npos || prefixEnd >= s.size() - name.size())
        return CString(name.c_str());
    const int prefix = static_cast<int>(prefixEnd);
    if (prefix + t + 5 > fit)
        return CString(name.c_str());
    size_t rest = prefixEnd;
    while (prefix + static_cast<int>(s.size() - rest) + 4 > fit) {
        const size_t next = s.find('/', rest + 1);
        if (next == std::string::npos)
            break;
        rest = next;
    }
    return CString((s.substr(0, prefixEnd) + "/..." + s.substr(rest)).c_str());
}

CString CompactPathToWidth(const CString& path, CDC* pDC, int width) {
    // The number of characters that fit, measured from the start of the path.
    int fit = path.GetLength();
    if (pDC) {
        const std::string& s = path.Str();
        int lo = 0, hi = static_cast<int>(s.size());
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (pDC->GetTextExtent(s.c_str(), mid).cx <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        fit = lo;
    }
    return CompactPathToCount(path, fit);
}

int ShowErrorListMessage() {
    std::vector<char> buf(256);
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        buf[0] = 0;
        e->GetDescriptionLine(0, 0, buf.data(), 255);
        if (buf[0] == 0)
            continue;
        CString text;
        for (int line = 0;; ++line) {
            buf[0] = 0;
            e->GetDescriptionLine(line, 0, buf.data(), 255);
            buf[255] = 0;
            if (buf[0] == 0)
                break;
            if (line > 0)
                text += "\n";
            text += buf.data();
        }
        AfxMessageBox(text, MB_OK);
        return 1;
    }
    return 0;
}

// ---- the view ----

CIsoFileView::CIsoFileView() : CFontRowView(kListLayout) {
    CreatePaneFont(m_font);
    const UINT ids[7] = {IDB_ISO_FOLDER_CLOSED, IDB_ISO_FOLDER_OPEN, IDB_ISO_PROGRAM,
                         IDB_ISO_DOCUMENT,      IDB_ISO_TEXT,        IDB_ISO_MONITOR_CLOSED,
                         IDB_ISO_MONITOR_OPEN};
    for (int i = 0; i < 7; ++i)
        m_pictures[i].LoadBitmap(ids[i]);
}

CIsoFileView::~CIsoFileView() = default;

CIsoDoc* CIsoFileView::GetIsoDoc() {
    return IsoDocOfView(this);
}

CIsoList* CIsoFileView::GetCurrentList() {
    return FolderListOfPath(GetIsoDoc(), m_strCurrentPath);
}

CIsoListEntry* CIsoFileView::EntryOfRow(int row) {
    CIsoList* list = GetCurrentList();
    if (!list || row < 0 || row >= list->GetSize())
        return nullptr;
    return list->GetEntry(ListIndexOfRow(list, row));
}

int CIsoFileView::ListIndexOfRow(CIsoList* list, int row) {
    if (m_nSortKind == kSortName)
        return row;
    const int size = list->GetSize();
    if (m_pOrderList != list || static_cast<int>(m_order.size()) != size) {
        m_order.resize(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            m_order[static_cast<size_t>(i)] = i;
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return list->GetEntry(a)->Compare(list->GetEntry(b), m_nSortKind) < 0;
        });
        m_pOrderList = list;
    }
    return m_order[static_cast<size_t>(row)];
}

int CIsoFileView::RowOfListIndex(CIsoList* list, int index) {
    for (int row = 0; list && index >= 0 && row < list->GetSize(); ++row)
        if (ListIndexOfRow(list, row) == index)
            return row;
    return -1;
}

void CIsoFileView::SetSortKind(int kind) {
    if (kind < kSortName || kind > kSortSize)
        return;
    m_nSortKind = kind;
    m_pOrderList = nullptr;
    if (CIsoList* list = GetCurrentList()) {
        SetRowRange(0, list->GetSize(), TRUE);
        SetActiveRowIndex(0);
    }
    if (m_hWnd)
        Invalidate(TRUE);
}

int CIsoFileView::SortKindOfHeaderAt(CPoint point) {
    const ColumnEdges& b = GetColumnEdges();
    if (point.y < 0 || point.y >= GetHeaderHeight() || b.size() < 4)
        return 0;
    const int x0 = GetRowHeaderWidth() - (m_hWnd ? GetScrollPos(SB_HORZ) : 0);
    // A press on a column's border sizes the column and sorts nothing.
    if (ColumnBorderAt(b, GetHeaderHeight(), x0, point.x, point.y) > 0)
        return 0;
    const int kinds[3] = {kSortName, kSortSize, kSortDate};
    for (size_t column = 0; column < 3; ++column)
        if (point.x >= x0 + b[column] && point.x < x0 + b[column + 1])
            return kinds[column];
    return 0;
}

void CIsoFileView::OnInitialUpdate() {
    if (GetColumnCount() < 0) {
        AddColumn(150, IDS_ISO_COL_NAME, 0);
        AddColumn(80, IDS_ISO_COL_SIZE, TA_RIGHT);
        AddColumn(120, IDS_ISO_COL_MODIFIED, TA_RIGHT);
        AddColumn(80, IDS_ISO_COL_ATTRIBUTES, 0);
        AddColumn(65, IDS_ISO_COL_PRIORITY, 0);
        AddColumn(200, IDS_ISO_COL_ORIGIN, 0);
    }
    DragAcceptFiles(TRUE);
    CRowView::OnInitialUpdate();
}

void CIsoFileView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    (void)pSender;
    if (lHint >= ISOHINT_REPAINT && lHint <= ISOHINT_SHOW_ENTRY) {
        Invalidate(TRUE);
        return;
    }
    EndRename();
    if (auto* hint = dynamic_cast<CIsoTreeViewHint*>(pHint))
        m_strCurrentPath = hint->m_strPath;
    CIsoDoc* doc = GetIsoDoc();
    if (CIsoList* list = GetCurrentList(); list && doc) {
        doc->NumberDuplicateNames(list);
        ShowFolder(m_strCurrentPath, nullptr);
        InvalidateRows(TRUE);
    }
}

void CIsoFileView::ShowFolder(const CString& path, CIsoListEntry* select) {
    if (CIsoList* old = GetCurrentList())
        for (int i = 0; i < old->GetSize(); ++i)
            old->GetEntry(i)->SetCopyMark(0);
    m_strCurrentPath = path;
    CIsoList* list = GetCurrentList();
    if (!list)
        return;
    // A folder's size is the total of everything below it.
    list->UpdateFolderSizes();
    m_pOrderList = nullptr;
    SetFirstColumnTitle(m_strCurrentPath);
    SetRowRange(0, list->GetSize(), TRUE);
    SetActiveRowIndex(0);
    if (select) {
        const int at = RowOfListIndex(list, list->IndexOfEntry(select));
        if (at >= 0)
            ChangeSelectionToRow(at);
    }
}

void CIsoFileView::OpenSelectedFolder() {
    CIsoListEntry* entry = EntryOfRow(GetActiveRow());
    if (!entry || !entry->IsFolder())
        return;
    const CString path = JoinFolderPath(m_strCurrentPath, entry->GetLongName());
    if (auto* tree = dynamic_cast<CIsoTreeView*>(SiblingPane(this, 0)))
        tree->SelectFolderPath(path);
    ShowFolder(path, nullptr);
    Invalidate(TRUE);
}

void CIsoFileView::SetRowSelected(int row, BOOL selected) {
    if (CIsoListEntry* e = EntryOfRow(row))
        e->SetCopyMark(selected ? 1 : 0);
}

BOOL CIsoFileView::IsRowSelected(int row) {
    CIsoListEntry* e = EntryOfRow(row);
    return e ? e->GetCopyMark() : 0;
}

// ---- geometry and drawing ----

int CIsoFileView::PictureOf(CIsoListEntry* entry, const CString& shownName) {
    if (entry->IsFolder())
        return entry->TestFlags(kEntryMonitor) ? kPicMonitor : kPicFolder;
    if (shownName.Find(".EXE") >= 0)
        return kPicProgram;
    if (shownName.Find(".INI") >= 0)
        return kPicText;
    return kPicDocument;
}

CString CIsoFileView::CellText(int row, int column) {
    CIsoListEntry* e = EntryOfRow(row);
    CIsoDoc* doc = GetIsoDoc();
    if (!e || !doc)
        return CString();
    switch (column) {
    case 1: {
        CString name;
        doc->GetIsoName(e, name, 0);
        return name;
    }
    case 2:
        return FormatGroupedSize(e->GetSize64());
    case 3:
        return FormatEntryTime(e->m_ftWrite);
    case 4: {
        CString attributes;
        if (e->GetAttributes() & FILE_ATTRIBUTE_DIRECTORY)
            attributes += "D";
        if (e->GetAttributes() & FILE_ATTRIBUTE_HIDDEN)
            attributes += "H";
        return attributes;
    }
    case 5: {
        if (e->IsFolder())
            return CString();
        const int state = e->GetState();
        return state <= 2 ? LoadText(IDS_ISO_PRIORITY_LOW + static_cast<UINT>(state)) : CString();
    }
    case 6: {
        const int status = e->GetStatus();
        if (status == kStatusNormal)
            return e->GetSourcePath();
        if (status == kStatusMissing)
            return LoadText(IDS_ISO_ORIGIN_CD);
        if (status == kStatusChanged || status == kStatusRefreshed) {
            return WithPath(LoadText(IDS_ISO_ORIGIN_CD_PATH), e->GetSourcePath());
        }
        return CString();
    }
    default:
        return CString();
    }
}

CRect CIsoFileView::NameRect(CDC* pDC, int row, int x0, int y) {
    CFont* old = pDC->SelectObject(&m_font);
    const CString name = CellText(row, 1);
    const CSize extent = pDC->GetTextExtent(name.IsEmpty() ? CString(" ") : name);
    pDC->SelectObject(old);
    const int left = x0 + GetColumnEdges()[0] + kSmallIcon + 10;
    return CRect(left, y, left + extent.cx, y + extent.cy);
}

void CIsoFileView::OnDrawRow(CDC* pDC, int row, int x0, int y, BOOL active) {
    CIsoListEntry* e = EntryOfRow(row);
    if (!e || GetColumnEdges().size() < kColumnCount + 1)
        return;
    const ColumnEdges& b = GetColumnEdges();
    const int h = GetRowHeight();
    const int status = e->GetStatus();
    const BOOL normal = status == kStatusNormal || status == kStatusRefreshed;
    const BOOL printing = pDC->IsPrinting();
    const BOOL selected = e->GetCopyMark() != 0;
    const BOOL focused = HasFocus();
    const BOOL filled = !printing && selected && focused;
    const COLORREF text = normal ? GetRowTextColor(FALSE) : kGreyText;

    CFont* oldFont = pDC->SelectObject(&m_font);
    const COLORREF oldText = pDC->SetTextColor(text);
    const COLORREF oldBk = pDC->SetBkColor(GetRowBkColor(FALSE));
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const UINT oldAlign = pDC->GetTextAlign();

    auto cell = [&](int column, const CString& value, UINT align) {
        const int left = x0 + b[static_cast<size_t>(column - 1)] + 3;
        const int right = x0 + b[static_cast<size_t>(column)] - 3;
        if (right <= left)
            return;
        CRect clip(left, y, right, y + h);
        pDC->SetTextAlign(align);
        pDC->ExtTextOut(align == TA_RIGHT ? right : left, y, ETO_CLIPPED, &clip, value, nullptr);
    };

    // Picture and name.
    const CString name = CellText(row, 1);
    const int picture = PictureOf(e, name);
    DrawTransparentBitmap(pDC, x0 + b[0] + 5, y, &m_pictures[picture], kPictureMask);
    const CRect nameRect = NameRect(pDC, row, x0, y);
    CRect nameCell(nameRect.left, y, std::min<int>(nameRect.right, x0 + b[1] - 3), y + h);
    if (filled)
        pDC->FillSolidRect(&nameCell, GetRowBkColor(TRUE));
    pDC->SetTextColor(e->GetLastBurn() != 0 ? kGreyText : filled ? GetRowTextColor(TRUE) : text);
    pDC->SetTextAlign(TA_LEFT);
    CRect nameClip(nameRect.left, y, x0 + b[1] - 3, y + h);
    if (nameClip.right > nameClip.left)
        pDC->ExtTextOut(nameRect.left, y, ETO_CLIPPED, &nameClip, name, nullptr);
    if (!printing) {
        if (active)
            pDC->DrawFocusRect(&nameCell);
        else if (selected && !focused) {
            CBrush frame(GetRowBkColor(TRUE));
            pDC->FrameRect(&nameCell, &frame);
        }
    }
    pDC->SetTextColor(text);

    cell(2, CellText(row, 2), TA_RIGHT);
    cell(3, CellText(row, 3), TA_RIGHT);
    cell(4, CellText(row, 4), TA_LEFT);
    cell(5, CellText(row, 5), TA_LEFT);
    // The origin is shortened to its cell.
    const int originWidth = b[6] - b[5] - 6;
    CString origin;
    if (status == kStatusNormal) {
        origin = CompactPathToWidth(e->GetSourcePath(), pDC, originWidth);
    } else if (status == kStatusMissing) {
        origin = LoadText(IDS_ISO_ORIGIN_CD);
    } else if (status == kStatusChanged || status == kStatusRefreshed) {
        const CString format = LoadText(IDS_ISO_ORIGIN_CD_PATH);
        const int room = originWidth - pDC->GetTextExtent(format).cx;
        origin = WithPath(format, CompactPathToWidth(e->GetSourcePath(), pDC, room));
    }
    cell(6, origin, TA_LEFT);

    pDC->SetTextAlign(oldAlign);
    pDC->SetBkMode(oldMode);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

int CIsoFileView::HitTestPart(CPoint point) {
    if (point.y < GetHeaderHeight())
        return 0;
    const int row = RowFromPoint(point, FALSE);
    CIsoListEntry* e = EntryOfRow(row);
    if (!e)
        return 0;
    const int x0 = GetRowHeaderWidth() - (m_hWnd ? GetScrollPos(SB_HORZ) : 0);
    const int y = RowToYPos(row);
    CClientDC dc(this);
    if (NameRect(&dc, row, x0, y).PtInRect(point))
        return 4;
    if (CRect(x0 + 5, y, x0 + 5 + kSmallIcon, y + kSmallIcon).PtInRect(point))
        return e->IsFolder() ? 3 : 6;
    return 0;
}

BOOL CIsoFileView::HitTestItem(int x, int y) {
    const int part = HitTestPart(CPoint(x, y));
    return part >= 2 && part <= 4;
}

CPoint* CIsoFileView::GetRowAnchor(CPoint* out, int row) {
    const int first = GetColumnEdges().empty() ? 0 : GetColumnEdges()[0];
    *out = CPoint(first + kSmallIcon + 10, RowToYPos(row));
    return out;
}

CString CIsoFileView::SelectionTotals() {
    CIsoDoc* doc = GetIsoDoc();
    CIsoList* list = GetCurrentList();
    std::uint64_t bytes = 0, rounded = 0;
    long files = 0, folders = 0;
    for (int i = 0; doc && list && i < list->GetSize(); ++i) {
        CIsoListEntry* e = list->GetEntry(i);
        if (!e->GetCopyMark())
            continue;
        std::uint64_t b = 0, r = 0;
        int fi = 0, fo = 0;
        doc->GetEntryStatistics(e, &b, &r, &fi, &fo);
        bytes += b;
        rounded += r;
        files += fi;
        folders += fo + (e->IsFolder() ? 1 : 0);
    }
    return FormatSizeKB(static_cast<long>(rounded / 1024), static_cast<long>(bytes)) + " " +
           FormatFileFolderCount(files, folders);
}

void CIsoFileView::OnSelectionChanged(int code) {
    KillRenameTimer();
    CFrameWnd* frame = AfxGetMainWnd() ? dynamic_cast<CFrameWnd*>(AfxGetMainWnd()) : nullptr;
    if (!frame)
        return;
    if (code == 2)
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    else
        frame->SetMessageText(SelectionTotals());
}

void CIsoFileView::OnActivateRow(int x, int y) {
    (void)x;
    (void)y;
    OpenSelectedFolder();
}

// ---- mouse ----

void CIsoFileView::Press(UINT nFlags, CPoint point) {
    EndRename();
    if (m_pEdit)
        return;
    CRowView::OnLButtonDown(nFlags, point);
    const int part = HitTestPart(point);
    m_nPressPart = part;
    m_pressPoint = point;
    m_bWasSelected = FALSE;
    if (part == 3 || part == 4 || part == 6) {
        const int row = GetActiveRow();
        m_bWasSelected = IsRowSelected(row);
        const BOOL ctrlOnly = (nFlags & MK_CONTROL) && !(nFlags & MK_SHIFT);
        if (!ctrlOnly)
            SetRowSelected(row, TRUE);
        RepaintRow(row);
        m_nDragState = 1;
        m_nPressRow = row;
        m_lastPoint = point;
        SetCapture();
        OnSelectionChanged(1);
    } else {
        BeginTracking(nFlags, point.x, point.y);
    }
    if (!m_bWasSelected)
        KillRenameTimer();
}

void CIsoFileView::EndPress() {
    m_nDragState = 0;
    m_nDragCursor = 0;
    m_nPressRow = -1;
    m_nSavedActiveRow = GetActiveRow();
    if (CWnd::GetCapture() == this)
        ::ReleaseCapture();
}

void CIsoFileView::OnLButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    if (const int kind = SortKindOfHeaderAt(point)) {
        SetSortKind(kind);
        return;
    }
    Press(nFlags, point);
}

void CIsoFileView::OnRButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    Press(nFlags | MK_RBUTTON, point);
}

void CIsoFileView::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_nDragState != 0)
        DragEnd(nFlags);
    CRowView::OnLButtonUp(nFlags, point);
}

void CIsoFileView::OnRButtonUp(UINT nFlags, CPoint point) {
    // A drag that ends in a drop opens no menu.
    const bool dropped = m_nDragState == 2 && m_bDropAllowed;
    if (m_nDragState != 0)
        DragEnd(nFlags | MK_RBUTTON);
    CRowView::OnLButtonUp(nFlags, point);
    if (!dropped)
        ShowPaneMenu(point);
}

void CIsoFileView::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_pEdit)
        return;
    if (m_nDragState != 0) {
        DragMove(nFlags, point);
        return;
    }
    CRowView::OnMouseMove(nFlags, point);
}

void CIsoFileView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    KillRenameTimer();
    if (m_pEdit) {
        // A double click gives the edit up unapplied.
        m_pEdit->DestroyWindow();
        m_pEdit.reset();
    }
    // The second press of the double click starts no drag and no rename.
    EndPress();
    SetFocus();
    CRowView::OnLButtonDown(nFlags, point);
    const int part = HitTestPart(point);
    CIsoListEntry* e = EntryOfRow(GetActiveRow());
    if (e && e->IsFolder() && (part == 3 || part == 4))
        OpenSelectedFolder();
}

// ---- commands ----

void CIsoFileView::OnSelectAll() {
    if (CIsoList* list = GetCurrentList())
        for (int i = 0; i < list->GetSize(); ++i)
            list->GetEntry(i)->SetCopyMark(1);
    InvalidateRows(FALSE);
    OnSelectionChanged(1);
}

void CIsoFileView::OnInvertSelection() {
    if (CIsoList* list = GetCurrentList())
        for (int i = 0; i < list->GetSize(); ++i)
            list->GetEntry(i)->SetCopyMark(list->GetEntry(i)->GetCopyMark() == 0 ? 1 : 0);
    InvalidateRows(FALSE);
    OnSelectionChanged(1);
}

void CIsoFileView::OnUpdateNeedsRows(CCmdUI* pCmdUI) {
    CIsoList* list = GetCurrentList();
    pCmdUI->Enable(list && list->GetSize() > 0);
}

void CIsoFileView::OnOpenFolder() {
    OpenSelectedFolder();
}

void CIsoFileView::OnUpdateOpenFolder(CCmdUI* pCmdUI) {
    CIsoListEntry* only = nullptr;
    int count = 0;
    if (CIsoList* list = GetCurrentList())
        for (int i = 0; i < list->GetSize(); ++i)
            if (list->GetEntry(i)->GetCopyMark()) {
                ++count;
                only = list->GetEntry(i);
            }
    pCmdUI->Enable(count == 1 && only->IsFolder());
}

void CIsoFileView::OnRefresh() {
    OnUpdate(nullptr, 0, nullptr);
}

void CIsoFileView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    // The ISO part of a larger compilation prints the whole.
    CCompilationDoc* whole = GetIsoDoc() ? GetIsoDoc()->GetParentDocument() : nullptr;
    const int parts = whole ? whole->BeginPartsPrinting(pDC, pInfo, m_nPrintRowsWanted) : 0;
    m_nRowsPerPage =
        parts > 0 ? parts : BeginTreePrinting(GetIsoDoc(), pDC, pInfo, m_nPrintRowsWanted);
    pInfo->m_lpUserData = &m_nRowsPerPage;
}

void CIsoFileView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    pInfo->m_lpUserData = &m_nRowsPerPage;
    CIsoDoc* doc = GetIsoDoc();
    CCompilationDoc* whole = doc ? doc->GetParentDocument() : nullptr;
    if (whole && whole->PrintPartsPage(pDC, pInfo, m_nRowsPerPage))
        return;
    if (doc)
        doc->PrintPage(pDC, pInfo);
}
