/*
 * Measures rows, headers and cell text in m_font and draws the list header with it, for either a
 * list or a tree layout. Wherever m_font is selected, the DC's former font is put back before
 * returning.
 */
#include "Kelo/foundation/rowview/FontRowView.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFontRowView, CRowView)

TEXTMETRIC CFontRowView::FontMetrics(CDC* pDC) {
    CFont* old = pDC->SelectObject(&m_font);
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    pDC->SelectObject(old);
    return tm;
}

void CFontRowView::GetRowWidthHeight(CDC* pDC, int* width, int* height) {
    const TEXTMETRIC tm = FontMetrics(pDC);
    // The base sets only the width, from the column edges, so the height is written afterwards for
    // both layouts.
    if (m_layout == kListLayout)
        CRowView::GetRowWidthHeight(pDC, width, height);
    else
        *width = 100 * std::max<int>(tm.tmAveCharWidth, 1);
    *height = tm.tmHeight + 1;
}

void CFontRowView::GetHeaderWidthHeight(CDC* pDC, int* width, int* height) {
    *width = 0;
    *height = m_layout == kListLayout ? 2 * FontMetrics(pDC).tmHeight + 4 : 0;
}

void CFontRowView::OnDrawHeader(CDC* pDC, int x) {
    if (m_layout != kListLayout)
        return;
    CFont* old = pDC->SelectObject(&m_font);
    CRowView::OnDrawHeader(pDC, x);
    pDC->SelectObject(old);
}

CRect CFontRowView::ColumnTextRect(CDC* pDC, const CString& text, int column, int x0, int y) {
    CFont* old = pDC->SelectObject(&m_font);
    // Empty text is measured as one space, which keeps a line's height. In a column too narrow for
    // both margins the width becomes zero: edges 100 and 104 at x0 0 give left 103 and right 101.
    const CSize extent = pDC->GetTextExtent(text.IsEmpty() ? CString(" ") : text);
    pDC->SelectObject(old);
    const ColumnEdges& b = GetColumnEdges();
    const int left = x0 + b[column] + 3;
    const int right = std::min<int>(left + extent.cx, x0 + b[column + 1] - 3);
    return CRect(left, y, std::max(left, right), y + extent.cy);
}

CRect CFontRowView::ColumnTextScreenRect(const CString& text, int column, int row) {
    CClientDC dc(this);
    CRect rect =
        ColumnTextRect(&dc, text, column, GetRowHeaderWidth() - HorzScroll(), RowToYPos(row));
    ClientToScreen(&rect);
    return rect;
}

void CFontRowView::OnDrawRowHeader(CDC* pDC, int row, int y) {
    (void)pDC;
    (void)row;
    (void)y;
}
