/*
 * Runs a scrolling view of equally high rows: it measures, paints, scrolls, selects, resizes
 * columns and prints, while overrides supply row sizes, row drawing and the selection itself.
 * OnPrepareDC refreshes the sizes in m_geo, which painting and hit testing then read. The vertical
 * scroll position and m_geo.topRow stand for the same thing and have to move together. Column
 * resizing and band selection each run through a state of 0 (idle), 1 (armed) and 2 (dragging),
 * advanced by mouse moves and cleared in OnLButtonUp. Keyboard commands mostly end as a simulated
 * press on a row.
 */
#include "Kelo/foundation/rowview/RowView.h"

#include "Kelo/foundation/ui/DrawHelpers.h"
#include "platform/afx/wnd/GdiExtents.h"

#include <algorithm>
#include <climits>

namespace {

constexpr UINT_PTR kBandTimer = 70;

// The rows are laid out in screen pixels (fonts, columns, pictures); on a printer of finer dots
// they keep their size on paper: one screen pixel becomes as many dots as the two resolutions
// give. Answers the page in those units.
CSize MapPrinterToScreen(CWnd* view, CDC* pDC) {
    const CSize page(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    CClientDC screen(view);
    const int screenX = screen.GetDeviceCaps(LOGPIXELSX);
    const int screenY = screen.GetDeviceCaps(LOGPIXELSY);
    const int printerX = pDC->GetDeviceCaps(LOGPIXELSX);
    const int printerY = pDC->GetDeviceCaps(LOGPIXELSY);
    // With equal or unreported resolutions the mapping mode stays as it is and the page is
    // answered in the printer's own dots.
    if (screenX <= 0 || screenY <= 0 || printerX <= 0 || printerY <= 0 ||
        (screenX == printerX && screenY == printerY))
        return page;
    // The extents take effect only in a mode that allows them, so the mode is set first. With 96
    // dots per inch on screen and 600 on the printer, a page 4800 dots wide is answered as 768.
    pDC->SetMapMode(MM_ANISOTROPIC);
    SetWindowExtEx(pDC->m_hDC, screenX, screenY, nullptr);
    SetViewportExtEx(pDC->m_hDC, printerX, printerY, nullptr);
    return CSize(static_cast<int>(static_cast<long long>(page.cx) * screenX / printerX),
                 static_cast<int>(static_cast<long long>(page.cy) * screenY / printerY));
}

} // namespace

// Row range of the band at the last mouse move, and the top row when the drag began. They are
// shared by all views, which works because one view at a time holds the mouse capture. INT_MAX and
// -1 stand for an empty range.
int CRowView::s_nPrevBandLow = INT_MAX;
int CRowView::s_nPrevBandHigh = -1;
int CRowView::s_nBandTopRow = 0;

IMPLEMENT_DYNAMIC(CRowView, CView)

BEGIN_MESSAGE_MAP(CRowView, CView)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CRowView::CRowView() = default;

CRowView::~CRowView() = default;

BOOL CRowView::PreCreateWindow(CREATESTRUCT& cs) {
    // Scroll positions are read from and written to the window's own bars, so both must exist from
    // creation.
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return CView::PreCreateWindow(cs);
}

void CRowView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    CView::OnPrepareDC(pDC, pInfo);
    UpdateRowSize(pDC);
    UpdateHeaderSize(pDC);
}

// Answers 0 without a window, which lets the hit testing below run on a view not yet created.
int CRowView::HorzScroll() const {
    return m_hWnd ? GetScrollPos(SB_HORZ) : 0;
}

BOOL CRowView::HasFocus() const {
    return m_hWnd && CWnd::GetFocus() == this;
}

// ---- columns ----

int CRowView::AddColumn(int width, UINT titleId, UINT align) {
    CString title;
    title.LoadString(titleId);
    return AddColumn(width, title, align);
}

int CRowView::AddColumn(int width, const CString& title, UINT align) {
    // The first column also seeds edge 0 and title 0, the title that spans the whole header.
    // Titles and edges are therefore indexed from column 1, while alignments start at 0. Widths 50
    // and 70 give the edges 0, 50, 120.
    if (m_nColumns == -1) {
        m_edges.push_back(0);
        m_titles.emplace_back();
        m_nColumns = 0;
    }
    m_edges.push_back(static_cast<std::uint16_t>(std::clamp(m_edges.back() + width, 0, 0xFFFF)));
    m_titles.push_back(title);
    m_alignments.push_back(align);
    ++m_nColumns;
    return 1;
}

int CRowView::SetFirstColumnTitle(const CString& title) {
    if (m_nColumns < 0)
        return 0;
    m_titles[0] = title;
    return 1;
}

// ---- rows and the active row ----

int CRowView::GetActiveRow() {
    // In an empty range the last row lies before the first. The upper bound then falls back to the
    // first row, as std::clamp requires bounds in order.
    m_nActiveRow = std::clamp(m_nActiveRow, GetFirstRow(), std::max(GetFirstRow(), GetLastRow()));
    return m_nActiveRow;
}

void CRowView::ChangeSelectionNextRow(BOOL next) {
    // The old active row is brought into view before the step, so that the move starts from where
    // the user can see it; the second ShowRow follows the new row and repaints the old one.
    ShowRow(GetActiveRow());
    MoveActiveRow(next);
    OnSelectionChanged(1);
    ShowRow(GetActiveRow());
}

void CRowView::ChangeSelectionToRow(int row) {
    ShowRow(GetActiveRow());
    // row counts from zero here, whereas SetActiveRow takes a row number that starts at
    // GetFirstRow.
    SetActiveRow(row + GetFirstRow());
    OnSelectionChanged(1);
    ShowRow(GetActiveRow());
}

int CRowView::MoveActiveRow(BOOL next) {
    if (next)
        m_nActiveRow = m_nActiveRow >= GetLastRow() ? GetLastRow() : m_nActiveRow + 1;
    else
        m_nActiveRow = m_nActiveRow <= GetFirstRow() ? GetFirstRow() : m_nActiveRow - 1;
    return m_nActiveRow;
}

int CRowView::SetActiveRow(int row) {
    // Only the upper end is held here; a row below the first is corrected by the next
    // GetActiveRow.
    m_nActiveRow = row > GetLastRow() ? GetLastRow() : row;
    return m_nActiveRow;
}

// The selection is not stored in this class. A view that wants one overrides this together with
// IsRowSelected.
void CRowView::SetRowSelected(int row, BOOL selected) {
    (void)row;
    (void)selected;
}

// An override has to answer exactly TRUE or FALSE: several callers compare the result with 1 or
// with another BOOL, so a different nonzero value would be miscounted.
BOOL CRowView::IsRowSelected(int row) {
    (void)row;
    return FALSE;
}

// The code is 0 when a band starts to be dragged, 1 when the selection or the active row may have
// changed, and 2 when the band is finished.
void CRowView::OnSelectionChanged(int code) {
    (void)code;
}

// TRUE means the point lies on an item, which lets a plain press on a selected row keep the
// selection. The point comes in client pixels, before any mapping.
BOOL CRowView::HitTestItem(int x, int y) {
    (void)x;
    (void)y;
    return FALSE;
}

void CRowView::SetRowRange(int first, int count, BOOL redraw) {
    m_geo.firstRow = first;
    m_geo.rowEnd = first + count;
    if (redraw && m_hWnd) {
        // The bar goes back to 0 before the sizes are updated, since UpdateScrollSizes copies the
        // bar's position into topRow. Without redraw, the bars catch up in ShowRow once it notices
        // a new row count.
        SetScrollPos(SB_VERT, 0, TRUE);
        m_geo.topRow = 0;
        UpdateScrollSizes();
        Invalidate(TRUE);
    }
}

int CRowView::GetSelectedCount() {
    int n = 0;
    for (int row = 0; row <= LastIndex(); ++row)
        n += IsRowSelected(row) == 1;
    return n;
}

void CRowView::ClearSelection() {
    for (int row = 0; row <= LastIndex(); ++row)
        if (IsRowSelected(row)) {
            SetRowSelected(row, FALSE);
            RepaintRow(row);
        }
}

void CRowView::ClickRow(int row, BOOL exclusive) {
    row = std::clamp(row, 0, std::max(0, LastIndex()));
    if (exclusive)
        ClearSelection();
    // The row is scrolled into view first, because the anchor's y depends on topRow. The press
    // that follows is the base class's own, whatever a derived view overrides, and it clears the
    // selection again unless HitTestItem accepts the anchor.
    ChangeSelectionToRow(row);
    SetRowSelected(row, TRUE);
    CPoint anchor;
    GetRowAnchor(&anchor, row);
    CRowView::OnLButtonDown(0, anchor);
}

void CRowView::OnActivateRow(int x, int y) {
    CRowView::OnLButtonDown(0, CPoint(x, y));
}

CPoint* CRowView::GetRowAnchor(CPoint* out, int row) {
    *out = CPoint(10, RowToYPos(row));
    return out;
}

// ---- geometry ----

void CRowView::GetRowWidthHeight(CDC* pDC, int* width, int* height) {
    (void)pDC;
    (void)height;
    // The height is left for an override to set. Without columns the width also keeps the value
    // the caller passed in.
    if (m_nColumns > 0)
        *width = m_edges.back();
}

void CRowView::UpdateRowSize(CDC* pDC) {
    // The present height is passed in, so an override that does not set it changes nothing.
    // Holding it to at least 1 keeps rows from collapsing.
    int height = m_geo.rowHeight;
    GetRowWidthHeight(pDC, &m_nRowWidth, &height);
    m_geo.rowHeight = std::max(1, height);
}

void CRowView::UpdateHeaderSize(CDC* pDC) {
    GetHeaderWidthHeight(pDC, &m_geo.rowHeaderWidth, &m_geo.headerHeight);
}

CRect* CRowView::RectFromRow(CRect* out, CDC* pDC, int row) {
    const int top = m_geo.headerHeight + (row - m_geo.topRow) * m_geo.rowHeight;
    // With a DC the rectangle spans the device's width and is converted to device units. Without
    // one it stays in the view's units with a very large right edge, which RepaintRow cuts to the
    // client.
    const int right = pDC ? pDC->GetDeviceCaps(HORZRES) : 0x7FFF;
    *out = CRect(0, top, right, top + m_geo.rowHeight);
    if (pDC)
        pDC->LPtoDP(out);
    return out;
}

int CRowView::RowFromPoint(CPoint point, BOOL clamp) {
    if (m_hWnd) {
        CClientDC dc(this);
        // Preparing the DC also refreshes the row and header heights that RowFromY divides by.
        OnPrepareDC(&dc);
        dc.DPtoLP(&point);
    }
    return m_geo.RowFromY(point.y, clamp != FALSE);
}

void CRowView::RectToRows(const CRect* rect, int* first, int* last, BOOL partial) {
    m_geo.RectToRows(*rect, first, last, partial != FALSE);
}

void CRowView::UpdateScrollSizes() {
    if (!m_hWnd)
        return;
    {
        CClientDC dc(this);
        UpdateRowSize(&dc);
        UpdateHeaderSize(&dc);
    }
    CRect client;
    GetClientRect(&client);
    // The bar ends one short of the hidden width: rows 500 wide without row headers in a client of
    // 300 give a maximum of 199.
    SetScrollRange(SB_HORZ, 0, std::max(0, m_nRowWidth + m_geo.rowHeaderWidth - client.right - 1),
                   TRUE);
    int f = 0, l = 0;
    RectToRows(&client, &f, &l, FALSE);
    // This is one less than the number of whole rows. With 100 rows, and rows 0 to 9 whole on
    // screen, it is 9 and the largest top row is 90, which puts row 99 at the bottom.
    const int visible = l - f;
    const int maxTop = std::min(std::max(0, LastIndex() - visible), GetMaxTopRow());
    SetScrollRange(SB_VERT, 0, maxTop, TRUE);
    // A smaller range can push the bar's position back, so topRow is taken from the bar
    // afterwards.
    const int pos = GetScrollPos(SB_VERT);
    if (pos != m_geo.topRow) {
        m_geo.topRow = pos;
        Invalidate(TRUE);
    }
}

void CRowView::ShowRow(int row) {
    if (!m_hWnd)
        return;
    // Rows may have been added or removed without the bars being told, and SetScrollPos below is
    // held to their range.
    if (LastIndex() + 1 != m_nKnownRowCount) {
        UpdateScrollSizes();
        m_nKnownRowCount = LastIndex() + 1;
    }
    CClientDC dc(this);
    OnPrepareDC(&dc);
    CRect client;
    GetClientRect(&client);
    client.top += m_geo.headerHeight;
    dc.DPtoLP(&client);
    int f = 0, l = 0;
    RectToRows(&client, &f, &l, FALSE);
    const int top = CRowGeometry::TopRowToShow(row, f, l, m_geo.topRow);
    if (top >= 0) {
        m_geo.topRow = top;
        SetScrollPos(SB_VERT, m_geo.topRow, TRUE);
        // The toolkit repaints the moved area; the whole row area is simply drawn again.
        InvalidateRows(FALSE);
    }
    CRect rc;
    InvalidateRect(RectFromRow(&rc, &dc, row), FALSE);
    // The row last painted as active still shows its mark, so it is repainted along with the new
    // one.
    if (GetActiveRow() != m_nPaintedActiveRow) {
        InvalidateRect(RectFromRow(&rc, &dc, m_nPaintedActiveRow), FALSE);
        m_nPaintedActiveRow = GetActiveRow();
    }
}

void CRowView::InvalidateRows(BOOL erase) {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect rows(m_geo.rowHeaderWidth, m_geo.headerHeight, client.right, client.bottom);
    InvalidateRect(&rows, erase);
    CRect header(0, 0, client.right, m_geo.headerHeight);
    InvalidateRect(&header, FALSE);
}

void CRowView::RepaintRow(int row) {
    if (!m_hWnd)
        return;
    CRect rc;
    RectFromRow(&rc, nullptr, row);
    CRect client;
    GetClientRect(&client);
    rc.right = client.right;
    // Rows scrolled behind the header or below the client need no repaint.
    if (rc.bottom > m_geo.headerHeight && rc.top < client.bottom)
        InvalidateRect(&rc, FALSE);
}

// ---- drawing ----

void CRowView::OnInitialUpdate() {
    m_nKnownRowCount = LastIndex() + 1;
    m_nPaintedActiveRow = m_nActiveRow;
    // Adds the filler column that takes up the space to the right of the real ones. The view's own
    // columns must be added before this, because resizing and stretching treat the last edge as
    // the filler's.
    if (m_nColumns >= 1)
        AddColumn(10, CString(), 0);
    CView::OnInitialUpdate();
    if (m_nColumns >= 1 && m_hWnd) {
        CRect client;
        GetClientRect(&client);
        StretchLastColumn(m_edges, client.right);
    }
}

void CRowView::OnDrawHeader(CDC* pDC, int x) {
    if (m_nColumns < 0)
        return;
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    // Cell heights come from the font now selected in the DC, so an override that wants another
    // font selects it before calling this.
    const int h = tm.tmHeight;
    DrawHeaderCell(pDC, x + m_edges[0] - 1, -1, m_edges.back() + 1, h + 1, m_titles[0], 0);
    if (m_nColumns >= 1)
        DrawHeaderCell(pDC, x - 1, h, m_edges[1] + 1, h + 2, m_titles[1], m_alignments[0]);
    for (int i = 2; i <= m_nColumns; ++i)
        DrawHeaderCell(pDC, x + m_edges[static_cast<size_t>(i - 1)], h,
                       m_edges[static_cast<size_t>(i)] - m_edges[static_cast<size_t>(i - 1)], h + 2,
                       m_titles[static_cast<size_t>(i)], m_alignments[static_cast<size_t>(i - 1)]);
}

BOOL CRowView::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, GetRowBkColor(FALSE));
    return TRUE;
}

void CRowView::OnDraw(CDC* pDC) {
    CRect clip;
    pDC->GetClipBox(&clip);
    CRect client;
    GetClientRect(&client);
    // An empty clip box is taken as a request to paint the whole client area.
    if (clip.IsRectEmpty())
        clip = client;
    // Every paint starts from a clean background: a row draws only its cells.
    pDC->FillSolidRect(&clip, GetRowBkColor(FALSE));
    int first = 0, last = -1;
    RectToRows(&clip, &first, &last, TRUE);
    const BOOL rowHeaders = clip.left < m_geo.rowHeaderWidth;
    const int x = m_geo.rowHeaderWidth - HorzScroll();
    if (clip.top < m_geo.headerHeight)
        OnDrawHeader(pDC, x);
    // The rows never draw over the header.
    pDC->IntersectClipRect(0, m_geo.headerHeight, client.right, client.bottom);
    // The first row may be partly hidden by the clip, so y starts at its real top and then grows
    // by whole rows.
    int y = RowToYPos(first);
    for (int row = first; row <= last; ++row) {
        if (rowHeaders && m_geo.rowHeaderWidth > 0)
            OnDrawRowHeader(pDC, row, y);
        OnDrawRow(pDC, row, x, y, row == GetActiveRow());
        y += m_geo.rowHeight;
    }
    // The band and the resize guide invert the pixels beneath them, so they are drawn last, over
    // finished rows.
    if (m_nBandState == 2)
        pDC->DrawFocusRect(&m_bandRect);
    if (m_nResizeState == 2 && m_nResizeX >= 0)
        pDC->PatBlt(m_nResizeX, m_geo.headerHeight, 2, client.bottom - m_geo.headerHeight,
                    DSTINVERT);
}

COLORREF CRowView::GetRowBkColor(BOOL selected) {
    return GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
}

COLORREF CRowView::GetRowTextColor(BOOL selected) {
    return GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

void CRowView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // The filler is stretched before the scroll sizes are worked out, since the default row width
    // is the last edge.
    if (m_nColumns >= 1) {
        CRect client;
        GetClientRect(&client);
        StretchLastColumn(m_edges, client.right);
    }
    UpdateScrollSizes();
}

// ---- scrolling ----

void CRowView::OnScroll(BOOL vertical, UINT code, int pos) {
    const int bar = vertical ? SB_VERT : SB_HORZ;
    const int current = GetScrollPos(bar);
    int lo = 0, hi = 0;
    GetScrollRange(bar, &lo, &hi);
    const int target = ScrollTarget(code, current, hi, pos);
    if (target < 0)
        return;
    // topRow follows the bar at once; otherwise the rows would be drawn at the old position.
    if (vertical)
        m_geo.topRow = target;
    SetScrollPos(bar, target, TRUE);
    Invalidate(FALSE);
    // Painting immediately keeps the rows in step with a thumb that is still being dragged.
    UpdateWindow();
}

void CRowView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    (void)pScrollBar;
    OnScroll(FALSE, nSBCode, static_cast<int>(nPos));
}

void CRowView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    (void)pScrollBar;
    OnScroll(TRUE, nSBCode, static_cast<int>(nPos));
}

// ---- mouse ----

void CRowView::OnLButtonDown(UINT nFlags, CPoint point) {
    m_buttonDown = point;
    const BOOL onItem = HitTestItem(point.x, point.y);
    if (m_hWnd) {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        dc.DPtoLP(&point);
    }
    const int x0 = m_geo.rowHeaderWidth - HorzScroll();
    // A press on a column border only arms a resize and leaves the selection alone. The border
    // moves on release, and only if the mouse has moved meanwhile.
    if (const int c = ColumnBorderAt(m_edges, m_geo.headerHeight, x0, point.x, point.y); c > 0) {
        m_nResizeColumn = c;
        m_nResizeState = 1;
        SetCapture();
        return;
    }
    int r = 0, unused = 0;
    const CRect one(point.x, point.y, point.x + 1, point.y + 1);
    RectToRows(&one, &r, &unused, TRUE);
    // RectToRows holds the first row to topRow but not to the last row, so presses on the header
    // and below the rows are ruled out here.
    const bool isRow = r >= 0 && r <= LastIndex() && point.y >= m_geo.headerHeight;
    if (nFlags & MK_CONTROL) {
        RepaintRow(m_nActiveRow);
        if (isRow) {
            m_nActiveRow = r;
            SetRowSelected(r, !IsRowSelected(r));
            RepaintRow(r);
        }
    } else if (nFlags & MK_SHIFT) {
        // Shift leaves the active row where it is, so it stays the fixed end of the range: with
        // row 3 active, a press on 6 selects 3 to 6 and a later one on 1 selects 1 to 3.
        const int low = std::min(m_nActiveRow, r), high = std::max(m_nActiveRow, r);
        for (int row = 0; row <= LastIndex(); ++row) {
            const BOOL want = row >= low && row <= high;
            if (IsRowSelected(row) != want) {
                SetRowSelected(row, want);
                RepaintRow(row);
            }
        }
    } else {
        if (isRow) {
            RepaintRow(m_nActiveRow);
            m_nActiveRow = r;
            RepaintRow(r);
        }
        // Pressing an item that is already selected keeps the whole selection. This branch does
        // not select the pressed row itself; that is left to ClickRow or a derived view.
        if (!(onItem && isRow && IsRowSelected(GetActiveRow())))
            ClearSelection();
    }
    OnSelectionChanged(1);
}

void CRowView::BeginTracking(UINT flags, int x, int y) {
    (void)flags;
    m_nBandState = 1;
    // The start row is clamped, so a band may begin in the space below the last row. Capture keeps
    // mouse moves coming from outside the window, and the timer keeps scrolling while the mouse
    // rests there.
    m_nBandStartRow = m_nBandCurrentRow = RowFromPoint(CPoint(x, y), TRUE);
    m_bandStart = CPoint(x, y);
    SetCapture();
    SetTimer(kBandTimer, 500);
}

void CRowView::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_nResizeState != 0) {
        // The button came up without this view being told, so the resize is finished as if it had
        // been released here.
        if (!(nFlags & MK_LBUTTON)) {
            ::ReleaseCapture();
            OnLButtonUp(nFlags, point);
            return;
        }
        const int x0 = m_geo.rowHeaderWidth - HorzScroll();
        // Holds the guide 2 pixels right of the column's left edge, the same limit
        // MoveColumnBorder applies.
        m_nResizeX = std::max(static_cast<int>(point.x),
                              x0 + m_edges[static_cast<size_t>(m_nResizeColumn - 1)] + 2);
        m_nResizeState = 2;
        m_lastPoint = point;
        Invalidate(FALSE);
        return;
    }
    if (m_nBandState == 0)
        return;
    const UINT buttons = nFlags & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON);
    // A band lives only while exactly the left or the right button is down with no Shift or Ctrl;
    // any other combination ends it.
    if (buttons != MK_LBUTTON && buttons != MK_RBUTTON) {
        ::ReleaseCapture();
        OnLButtonUp(nFlags, point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (m_nBandState == 2) {
        InvalidateRect(&m_bandRect, FALSE);
    } else {
        // The first move of a drag empties the shared range left by an earlier band and records
        // the top row.
        s_nPrevBandHigh = -1;
        s_nPrevBandLow = INT_MAX;
        s_nBandTopRow = m_geo.topRow;
        OnSelectionChanged(0);
    }
    if (point.y < 0)
        OnVScroll(SB_PAGEUP, 0, nullptr);
    else if (point.y > client.bottom)
        OnVScroll(SB_PAGEDOWN, 0, nullptr);
    // The band's start travels with the rows: scrolled from top row 5 to 15 at a height of 20, it
    // moves up 200 pixels.
    CRect band(m_bandStart.x, m_bandStart.y + (s_nBandTopRow - m_geo.topRow) * m_geo.rowHeight,
               point.x, point.y);
    band.NormalizeRect();
    m_bandRect = band;
    // Looked up after the scrolling above, so that it names the row now under the mouse.
    m_nBandCurrentRow = RowFromPoint(point, TRUE);
    const int low = std::max(0, std::min(m_nBandStartRow, m_nBandCurrentRow));
    const int high = std::min(std::max(m_nBandStartRow, m_nBandCurrentRow), LastIndex());
    if (low != s_nPrevBandLow || high != s_nPrevBandHigh) {
        // Rows entering the range are selected, then those that left it at either end are
        // deselected. Going from 3 to 8 down to 3 to 5 deselects 6, 7 and 8.
        for (int row = low; row <= high; ++row)
            if (!IsRowSelected(row)) {
                SetRowSelected(row, TRUE);
                RepaintRow(row);
            }
        for (int row = std::max(0, s_nPrevBandLow); row < low && s_nPrevBandLow != INT_MAX; ++row)
            if (IsRowSelected(row) == 1) {
                SetRowSelected(row, FALSE);
                RepaintRow(row);
            }
        for (int row = high + 1; row <= s_nPrevBandHigh; ++row)
            if (IsRowSelected(row) == 1) {
                SetRowSelected(row, FALSE);
                RepaintRow(row);
            }
        s_nPrevBandLow = low;
        s_nPrevBandHigh = high;
        OnSelectionChanged(1);
    }
    CRect shown = m_bandRect;
    // One pixel of margin makes sure the outline itself is repainted.
    shown.InflateRect(1, 1);
    InvalidateRect(&shown, FALSE);
    m_nBandState = 2;
    m_lastPoint = point;
}

void CRowView::OnLButtonUp(UINT nFlags, CPoint point) {
    (void)nFlags;
    if (m_nResizeState == 2) {
        const int x0 = m_geo.rowHeaderWidth - HorzScroll();
        CRect client;
        GetClientRect(&client);
        MoveColumnBorder(m_edges, m_nResizeColumn, std::max(static_cast<int>(point.x), m_nResizeX),
                         x0, client.right);
        SetScrollRange(SB_HORZ, 0,
                       std::max(0, m_edges.back() + m_geo.rowHeaderWidth - client.right - 1), TRUE);
        // The row width is kept equal to the last edge, as the scroll range just set assumes.
        m_nRowWidth = m_edges.back();
        Invalidate(TRUE);
    }
    if (m_nBandState == 2) {
        CRect shown = m_bandRect;
        shown.InflateRect(1, 1);
        // The state is cleared before listeners hear of the end, so a repaint they cause no longer
        // draws the band.
        m_nBandState = 0;
        InvalidateRect(&shown, FALSE);
        OnSelectionChanged(2);
    }
    if (m_nResizeState != 0 || m_nBandState != 0 || CWnd::GetCapture() == this)
        ::ReleaseCapture();
    if (m_hWnd)
        KillTimer(kBandTimer);
    m_nBandState = 0;
    m_nResizeState = 0;
    m_nResizeX = -1;
}

void CRowView::OnTimer(UINT_PTR nIDEvent) {
    // Mouse messages stop while the pointer rests outside the window, so the timer sends a move
    // itself and the band goes on scrolling. The move carries MK_LBUTTON, without which
    // OnMouseMove would end the band. Setting the same timer again replaces its interval: 20
    // pixels outside gives 200 ms.
    if (nIDEvent != kBandTimer || m_nBandState == 0)
        return;
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    CRect client;
    GetClientRect(&client);
    if (p.y < client.top) {
        SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SetTimer(kBandTimer, static_cast<UINT>(10 * std::abs(p.y - client.top)));
    } else if (p.y > client.bottom) {
        SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SetTimer(kBandTimer, static_cast<UINT>(10 * std::abs(client.bottom - p.y)));
    } else {
        SetTimer(kBandTimer, 500);
    }
}

// ---- keyboard and focus ----

void CRowView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CPoint anchor;
    GetRowAnchor(&anchor, GetActiveRow());
    const BOOL shift = GetKeyState(VK_SHIFT) < 0;
    // Shift wins when both keys are down. Ctrl moves the active row without pressing it, while
    // Shift presses it without clearing the selection first.
    const BOOL ctrl = !shift && GetKeyState(VK_CONTROL) < 0;
    m_nHeldKey = static_cast<int>(nChar);
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    client.top += m_geo.headerHeight;
    int f = 0, l = 0;
    RectToRows(&client, &f, &l, FALSE);
    switch (nChar) {
    case VK_TAB: {
        // Tab goes to the next sibling window, and from the last one round to the parent's first
        // child.
        CWnd* next = GetWindow(GW_HWNDNEXT);
        if (!next && GetParent())
            next = GetParent()->GetWindow(GW_CHILD);
        if (next)
            next->SetFocus();
        break;
    }
    case VK_RETURN:
        OnActivateRow(anchor.x, anchor.y);
        break;
    case VK_SPACE:
        ClickRow(GetActiveRow(), FALSE);
        break;
    case VK_PRIOR:
        if (ctrl) {
            ChangeSelectionToRow(f);
        } else {
            // The first press goes to the top whole row. Once there, the view scrolls and the
            // whole rows are worked out again, since f still belongs to the old position.
            if (GetActiveRow() == f) {
                OnScroll(TRUE, SB_PAGEUP, 0);
                RectToRows(&client, &f, &l, FALSE);
            }
            ClickRow(f, !shift);
        }
        break;
    case VK_NEXT:
        if (ctrl) {
            ChangeSelectionToRow(l);
        } else {
            if (GetActiveRow() == l) {
                OnScroll(TRUE, SB_PAGEDOWN, 0);
                RectToRows(&client, &f, &l, FALSE);
            }
            ClickRow(l, !shift);
        }
        break;
    case VK_END:
        if (ctrl)
            ChangeSelectionToRow(LastIndex());
        else
            ClickRow(LastIndex(), !shift);
        break;
    case VK_HOME:
        if (ctrl)
            ChangeSelectionToRow(0);
        else
            ClickRow(0, !shift);
        break;
    // Stepping past either end is harmless, because ClickRow clamps the row: from row 0, -1
    // becomes 0 again.
    case VK_UP:
        if (ctrl)
            ChangeSelectionNextRow(FALSE);
        else
            ClickRow(GetActiveRow() - 1, !shift);
        break;
    case VK_DOWN:
        if (ctrl)
            ChangeSelectionNextRow(TRUE);
        else
            ClickRow(GetActiveRow() + 1, !shift);
        break;
    default:
        CView::OnKeyDown(nChar, nRepCnt, nFlags);
        break;
    }
}

void CRowView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    m_nHeldKey = 0;
    CView::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CRowView::OnSetFocus(CWnd* pOldWnd) {
    CView::OnSetFocus(pOldWnd);
    // Selected rows change colour with the focus.
    InvalidateRows(FALSE);
}

void CRowView::OnKillFocus(CWnd* pNewWnd) {
    CView::OnKillFocus(pNewWnd);
    InvalidateRows(FALSE);
}

// ---- printing ----

BOOL CRowView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}

void CRowView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    const CSize page = MapPrinterToScreen(this, pDC);
    // Measured after the mapping is set, so the row height and the page height are in the same
    // units when divided.
    UpdateRowSize(pDC);
    m_nFirstPrintRow = 0;
    m_nLastPrintRow = LastIndex();
    // A positive m_nPrintRowsWanted replaces the number of rows that would fit the page.
    m_nRowsPerPage =
        m_nPrintRowsWanted > 0 ? m_nPrintRowsWanted : RowsPerPrintedPage(page.cy, m_geo.rowHeight);
    pInfo->SetMaxPage(
        static_cast<UINT>(PrintedPageCount(m_nRowsPerPage, m_nFirstPrintRow, m_nLastPrintRow)));
    pInfo->m_nCurPage = 1;
    m_nPageStartRow = m_nFirstPrintRow;
}

void CRowView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    if (LastIndex() < 0)
        return;
    const CSize page = MapPrinterToScreen(this, pDC);
    UpdateRowSize(pDC);
    // The mapping is set up anew for the page, and the clip in its units stops the last row from
    // spilling below the page's rows.
    pDC->IntersectClipRect(0, 0, page.cx, m_nRowsPerPage * m_geo.rowHeight);
    int to = 0;
    RowsOfPrintedPage(m_nRowsPerPage, static_cast<int>(pInfo->m_nCurPage), m_nLastPrintRow,
                      &m_nPageStartRow, &to);
    // The page holds R rows; the row after them starts the next page.
    int y = 0;
    // to can name the first row of the next page: at 10 rows a page, page 2 runs from 10 with to
    // at 20, and the second test stops after 19. Rows are printed without header or active mark.
    for (int row = m_nPageStartRow; row <= to && row < m_nPageStartRow + m_nRowsPerPage; ++row) {
        OnDrawRow(pDC, row, 0, y, FALSE);
        y += m_geo.rowHeight;
    }
}

// ---- menus ----

int CRowView::FilterMenu(CMenu* pMenu, const UINT* ids) {
    // Strips from the menu, submenus included, the commands not found in ids, a list ended by 0,
    // and answers how many items remain. A result of 0 makes the caller one level up drop the
    // submenu.
    if (!pMenu || !ids || pMenu->GetMenuItemCount() == 0)
        return 0;
    auto listed = [ids](UINT id) {
        for (const UINT* p = ids; *p; ++p)
            if (*p == id)
                return true;
        return false;
    };
    UINT pos = 0;
    while (pos < pMenu->GetMenuItemCount()) {
        const UINT id = pMenu->GetMenuItemID(static_cast<int>(pos));
        bool keep;
        if (id == 0) {
            // An id of 0 is a separator, kept only after an item that is not one. Removed entries
            // are already gone, so the one before is the last kept: A, separator, B, separator, C
            // without B leaves A, separator, C.
            keep = pos > 0 && pMenu->GetMenuItemID(static_cast<int>(pos - 1)) != 0;
        } else if (id == static_cast<UINT>(-1)) {
            keep = FilterMenu(pMenu->GetSubMenu(static_cast<int>(pos)), ids) != 0;
        } else {
            keep = listed(id);
        }
        // After a removal the next item slides into this position, so pos moves on only past a
        // kept one.
        if (keep)
            ++pos;
        else
            pMenu->RemoveMenu(pos, MF_BYPOSITION);
    }
    const UINT count = pMenu->GetMenuItemCount();
    if (count == 0)
        return 0;
    // Dropping the items after a separator can leave it at the end, where it divides nothing.
    if (pMenu->GetMenuItemID(static_cast<int>(count - 1)) == 0) {
        pMenu->RemoveMenu(count - 1, MF_BYPOSITION);
        return static_cast<int>(count - 1);
    }
    return static_cast<int>(count);
}
