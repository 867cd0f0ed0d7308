// The arithmetic of a row view, apart from any window: which rows a rectangle touches, where a
// row lies, how far a scroll goes, where the column borders are and how a printout is paged.
// The row view keeps one of these and fills it from its device context; tests use it bare.
#pragma once

#include "platform/afx/wnd/Geometry.h"

#include <cstdint>
#include <vector>

struct CRowGeometry {
    int rowHeight = 1;
    int headerHeight = 0;
    int rowHeaderWidth = 0;
    int topRow = 0;
    int firstRow = 0;
    int rowEnd = 0; // one past the last row

    int LastRow() const { return rowEnd - 1; }
    int RowCount() const { return rowEnd - firstRow; }
    // The top of row in the view's pixels.
    int RowToYPos(int row) const;
    // The rows a rectangle of the view touches (partial) or holds whole (not partial); first is
    // never above the top row, last never beyond the last row.
    void RectToRows(const RECT& rect, int* first, int* last, bool partial) const;
    // The row at a y position; with clamp, held to the first and last row, else -1 outside.
    int RowFromY(int y, bool clamp) const;
    // The top row after showing row when f..l are the whole rows on screen, or -1 when it shows
    // already.
    static int TopRowToShow(int row, int f, int l, int topRow);
};

// Column edges: entry 0 is 0, entry i the right edge of column i in row-area pixels.
using ColumnEdges = std::vector<std::uint16_t>;

// The column whose right border lies within 2 pixels of x (the last one that does), or 0 when
// none does or y is not inside the header; x0 is where the row area starts on screen.
int ColumnBorderAt(const ColumnEdges& edges, int headerHeight, int x0, int x, int y);
// Moves the right border of column c to x: the later columns keep their widths; the filler
// column at the end reaches at least the client's right border.
void MoveColumnBorder(ColumnEdges& edges, int c, int x, int x0, int clientRight);
// The last edge after a size change: the client's right border less one while the edge before
// it lies left of that border, else that edge.
void StretchLastColumn(ColumnEdges& edges, int clientRight);

// Scroll-bar codes as the view receives them.
// The new position of a scroll, or -1 when the code moves nothing.
int ScrollTarget(unsigned code, int current, int maximum, int thumb);

// Paging of a printout: rows per page for a page height, the page count, and the rows of a page
// (the last row of a page is printed again at the top of the next one).
int RowsPerPrintedPage(int pageHeight, int rowHeight);
int PrintedPageCount(int rowsPerPage, int firstRow, int lastRow);
void RowsOfPrintedPage(int rowsPerPage, int page, int lastRow, int* from, int* to);
