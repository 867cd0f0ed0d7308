// CFontRowView: a row view drawn in one font of its own (m_font), the common ground of the list
// and tree panes. Every row is one line of that font high, plus a pixel. A list lays its rows out
// in the row view's columns under a two-line header drawn in the font; a tree has neither header
// nor columns and rows a hundred average characters wide. Neither has row headers.
#pragma once

#include "Kelo/foundation/rowview/RowView.h"

class CFontRowView : public CRowView {
    DECLARE_DYNAMIC(CFontRowView)
public:
    enum Layout { kListLayout, kTreeLayout };

    void GetRowWidthHeight(CDC* pDC, int* width, int* height) override;
    void GetHeaderWidthHeight(CDC* pDC, int* width, int* height) override;
    void OnDrawHeader(CDC* pDC, int x) override;
    void OnDrawRowHeader(CDC* pDC, int row, int y) override;

protected:
    explicit CFontRowView(Layout layout) : m_layout(layout) {}
    // The metrics of m_font on pDC.
    TEXTMETRIC FontMetrics(CDC* pDC);
    // Where a text stands in a column of the row drawn at x0, y: 3 pixels in from the column's
    // left edge, as wide as the text in m_font, and ending 3 pixels before the next column at
    // the latest. The columns must be laid out.
    CRect ColumnTextRect(CDC* pDC, const CString& text, int column, int x0, int y);
    // The same for a row of the view, on the screen.
    CRect ColumnTextScreenRect(const CString& text, int column, int row);

    CFont m_font;

private:
    Layout m_layout;
};
