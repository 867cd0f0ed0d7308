// CSplitterWnd: a child window divided into a fixed grid of panes (a static splitter), each pane
// a view or any other child window. Columns and rows have an ideal and a minimum size; the last
// column and the last row take what is left. The bars between the panes can be dragged with the
// mouse, which changes the ideal size of the column or row left of (above) the bar.
#pragma once

#include "platform/afx/wnd/CFrameWnd.h"

#include <vector>

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    // A splitter of nRows x nCols panes (at most 16 each), created under pParentWnd with nID.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Makes an object of pViewClass the pane (row, col); sizeInit is its first ideal size. The
    // first view made becomes the frame's active view when the frame has none.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);
    // Lays the panes out over the client area.
    virtual void RecalcLayout();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);

    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;

    // The width of a bar between two panes, in pixels.
    static constexpr int kBarSize = 6;

protected:
    struct Line {
        int ideal = 0;
        int min = 0;
        int cur = 0;
    };
    // Splits total into the lines' current sizes: every line but the last gets its ideal size
    // (none when the ideal is below the minimum), the last what is left, but at least lastFloor
    // where the lines before it can give that up without going below their minimum.
    static void LayoutLines(std::vector<Line>& lines, int total, int lastFloor = 0);
    // The bar whose area holds pos (the bar after line i), or -1.
    static int BarAt(const std::vector<Line>& lines, int pos);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<Line> m_rows;
    std::vector<Line> m_cols;
    std::vector<CWnd*> m_panes; // row-major; null until made
    // The bar being dragged: its line and whether it lies between columns.
    int m_nTrackBar = -1;
    bool m_bTrackColumn = true;
    int m_nTrackStart = 0;
};
