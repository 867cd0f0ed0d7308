/*
 * Turns rows, pixels, scroll codes and printed pages into one another by plain integer arithmetic,
 * with no window or device involved. Rows start at headerHeight and are counted from topRow, so a
 * caller must keep both current before asking. Divisors are raised to at least 1, and -1 is the
 * answer for "no row" or "no move".
 */
#include "Kelo/foundation/rowview/RowGeometry.h"

#include "platform/afx/wnd/WinUser.h"

#include <algorithm>

int CRowGeometry::RowToYPos(int row) const {
    return rowHeight * (row - topRow) + headerHeight;
}

void CRowGeometry::RectToRows(const RECT& rect, int* first, int* last, bool partial) const {
    const int h = std::max(1, rowHeight);
    const int a = partial ? 0 : h - 1;
    // For whole rows, a rounds the top up and the bottom down. With h 10, header 20, topRow 5 and
    // a rectangle from 20 to 55, the whole rows are 5 to 7, while partial also takes row 8.
    int f = (rect.top - headerHeight + a) / h + topRow;
    f = std::max(f, 0);
    f = std::max(f, topRow);
    int l = (rect.bottom - headerHeight - a) / h + topRow;
    l = std::min(l, LastRow() - firstRow);
    if (first)
        *first = f;
    if (last)
        *last = l;
}

int CRowGeometry::RowFromY(int y, bool clamp) const {
    const int h = std::max(1, rowHeight);
    // Truncation toward zero would put the first pixels above the rows into row 0.
    const int off = y - headerHeight;
    const int row = (off < 0 ? (off - h + 1) / h : off / h) + topRow;
    if (row >= RowCount())
        return clamp ? LastRow() : -1;
    if (row < 0)
        return clamp ? 0 : -1;
    return row;
}

int CRowGeometry::TopRowToShow(int row, int f, int l, int topRow) {
    if (row < f)
        return row;
    // Scrolls just far enough to make row the last whole one: row 12 with l 9 and topRow 3 gives
    // 6.
    if (row > l)
        return topRow + (row - l);
    return -1;
}

int ColumnBorderAt(const ColumnEdges& edges, int headerHeight, int x0, int x, int y) {
    if (y <= 0 || y >= headerHeight || edges.size() < 2)
        return 0;
    const int count = static_cast<int>(edges.size()) - 1;
    int found = 0;
    for (int i = 1; i <= count - 1; ++i) {
        const int border = x0 + edges[static_cast<size_t>(i)];
        if (border - 2 < x && x < border + 2)
            found = i;
    }
    return found;
}

void MoveColumnBorder(ColumnEdges& edges, int c, int x, int x0, int clientRight) {
    const int count = static_cast<int>(edges.size()) - 1;
    if (c < 1 || c > count)
        return;
    // Never narrower than 2 pixels, never left of the row area.
    x = std::max(x, x0 + edges[static_cast<size_t>(c - 1)] + 2);
    // The shift must be taken before edge c is overwritten. Edges 0, 50, 100, 150 with border 1
    // moved to 70 and a client of 200 become 0, 70, 120, 200.
    const int shift = x - edges[static_cast<size_t>(c)] - x0;
    for (int i = c + 1; i <= count - 1; ++i)
        edges[static_cast<size_t>(i)] = static_cast<std::uint16_t>(
            std::clamp(edges[static_cast<size_t>(i)] + shift, 0, 0xFFFF));
    edges[static_cast<size_t>(c)] = static_cast<std::uint16_t>(std::clamp(x - x0, 0, 0xFFFF));
    if (c < count) {
        const int before = edges[static_cast<size_t>(count - 1)];
        edges[static_cast<size_t>(count)] =
            static_cast<std::uint16_t>(std::clamp(std::max(before, clientRight), 0, 0xFFFF));
    }
}

void StretchLastColumn(ColumnEdges& edges, int clientRight) {
    if (edges.size() < 2)
        return;
    const size_t last = edges.size() - 1;
    const int before = edges[last - 1];
    edges[last] = static_cast<std::uint16_t>(
        std::clamp(before < clientRight ? clientRight - 1 : before, 0, 0xFFFF));
}

int ScrollTarget(unsigned code, int current, int maximum, int thumb) {
    if (maximum <= 0)
        return -1;
    int pos;
    switch (code) {
    case SB_LINEUP:
        pos = current - 1;
        break;
    case SB_LINEDOWN:
        pos = current + 1;
        break;
    case SB_PAGEUP:
        pos = current - 10;
        break;
    case SB_PAGEDOWN:
        pos = current + 10;
        break;
    case SB_THUMBTRACK:
        pos = thumb;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = maximum;
        break;
    default:
        return -1;
    }
    // A move that ends where it began answers -1, so the caller skips the repaint.
    pos = std::clamp(pos, 0, maximum);
    return pos == current ? -1 : pos;
}

int RowsPerPrintedPage(int pageHeight, int rowHeight) {
    return std::max(1, pageHeight / std::max(1, rowHeight) - 1);
}

int PrintedPageCount(int rowsPerPage, int firstRow, int lastRow) {
    const int r = std::max(1, rowsPerPage);
    // Rounds up to whole pages: rows 0 to 24 at 10 a page give 34 / 10 = 3. No rows still give one
    // page.
    return std::max(1, (r + lastRow - firstRow) / r);
}

void RowsOfPrintedPage(int rowsPerPage, int page, int lastRow, int* from, int* to) {
    const int r = std::max(1, rowsPerPage);
    *from = r * (page - 1);
    *to = std::min(r * page, lastRow);
}
