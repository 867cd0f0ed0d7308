// CRowView: the owner-drawn, multi-column, row-oriented scrolling view every list and tree pane
// of the program builds on. It owns the two-line column header with resizable columns, the
// geometry that maps rows to pixels, scrolling, the selection gestures (click, Ctrl-click,
// Shift-click, keyboard, rubber band with auto-scroll), focus repainting and a row printout.
// It owns no rows: the derived view says how many there are (SetRowRange), draws them
// (OnDrawRow) and keeps their selected flags (SetRowSelected, IsRowSelected).
#pragma once

#include "Kelo/foundation/rowview/RowGeometry.h"
#include "platform/afx/wnd/AfxWnd.h"

#include <vector>

// The menu resource whose first pop-up every row view's context menu is cut from.
constexpr UINT kRowViewMenu = 32;

class CRowView : public CView {
    DECLARE_DYNAMIC(CRowView)
public:
    CRowView();
    ~CRowView() override;

    // ---- class-library view operations
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;

    // ---- the row view's own operations
    virtual void OnDrawHeader(CDC* pDC, int x);
    // Strips menu to the commands of ids (zero-ended); the items left, 0 when none.
    virtual int FilterMenu(CMenu* pMenu, const UINT* ids);
    // The pop-up of the program's shared context menu (menu resource kRowViewMenu) at the
    // client point (x, y), stripped to idsWithSelection when rows are selected and else to
    // idsWithoutSelection (both zero-ended), defaultId (0: none) shown as the default. The
    // chosen command goes to the main window as a menu command would. 0 when the menu resource
    // is missing.
    int ShowContextMenu(int x, int y, const UINT* idsWithSelection, const UINT* idsWithoutSelection,
                        UINT defaultId);
    virtual int GetActiveRow();
    virtual void ChangeSelectionNextRow(BOOL next);
    virtual void ChangeSelectionToRow(int row);
    virtual int GetActiveRowIndex() { return m_nActiveRow; }
    virtual int GetFirstRow() { return m_geo.firstRow; }
    virtual int GetLastRow() { return m_geo.rowEnd - 1; }
    virtual int MoveActiveRow(BOOL next);
    virtual int SetActiveRow(int row);
    virtual void SetRowSelected(int row, BOOL selected);
    virtual BOOL IsRowSelected(int row);
    // 0 band started, 1 selection or focus changed, 2 band ended.
    virtual void OnSelectionChanged(int code);
    virtual BOOL HitTestItem(int x, int y);
    virtual void ShowRow(int row);
    virtual void GetRowWidthHeight(CDC* pDC, int* width, int* height);
    virtual void GetHeaderWidthHeight(CDC* pDC, int* width, int* height) = 0;
    virtual void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) = 0;
    virtual void OnDrawRowHeader(CDC* pDC, int row, int y) = 0;
    virtual void OnScroll(BOOL vertical, UINT code, int pos);
    virtual void UpdateRowSize(CDC* pDC);
    virtual void UpdateHeaderSize(CDC* pDC);
    virtual void UpdateScrollSizes();
    virtual CRect* RectFromRow(CRect* out, CDC* pDC, int row);
    virtual int RowFromPoint(CPoint point, BOOL clamp);
    virtual int RowToYPos(int row) { return m_geo.RowToYPos(row); }
    virtual void RectToRows(const CRect* rect, int* first, int* last, BOOL partial);
    virtual int GetMaxTopRow() { return 0x7FFFFFFF; }
    virtual CPoint* GetRowAnchor(CPoint* out, int row);
    virtual void ClearSelection();
    virtual void ClickRow(int row, BOOL exclusive);
    virtual void OnActivateRow(int x, int y);

    void SetActiveRowIndex(int row) { m_nActiveRow = row; }
    void SetRowRange(int first, int count, BOOL redraw);
    void InvalidateRows(BOOL erase);
    int AddColumn(int width, UINT titleId, UINT align);
    int AddColumn(int width, const CString& title, UINT align);
    int SetFirstColumnTitle(const CString& title);
    int GetSelectedCount();
    // Starts a rubber band at (x, y) (a press that is not on an item).
    void BeginTracking(UINT flags, int x, int y);

    static COLORREF GetRowBkColor(BOOL selected);
    static COLORREF GetRowTextColor(BOOL selected);

    // What the view shows, for its owner and its tests.
    const CRowGeometry& Geometry() const { return m_geo; }
    const ColumnEdges& GetColumnEdges() const { return m_edges; }
    int GetColumnCount() const { return m_nColumns; }
    int GetTopRow() const { return m_geo.topRow; }
    int GetRowHeight() const { return m_geo.rowHeight; }
    int GetHeaderHeight() const { return m_geo.headerHeight; }
    int GetRowHeaderWidth() const { return m_geo.rowHeaderWidth; }
    BOOL IsTrackingBand() const { return m_nBandState != 0; }
    // Rows per printed page; 0 (the default) fits as many rows as the page height holds.
    void SetPrintedRowsPerPage(int rows) { m_nPrintRowsWanted = rows; }
    int GetPrintedRowsPerPage() const { return m_nRowsPerPage; }

    // Repaints one row when it is on screen.
    void RepaintRow(int row);
    int HorzScroll() const;
    BOOL HasFocus() const;
    // The last row as the view counts them from 0.
    int LastIndex() { return GetLastRow() - GetFirstRow(); }

    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

protected:
    int m_nColumns = -1;
    int m_nResizeColumn = 0;
    int m_nResizeState = 0;
    ColumnEdges m_edges;
    std::vector<CString> m_titles;
    CPoint m_lastPoint;
    std::vector<UINT> m_alignments;
    int m_nRowWidth = 0;
    int m_nPaintedActiveRow = 0;
    int m_nKnownRowCount = 0;
    int m_nRowsPerPage = 0;
    int m_nPrintRowsWanted = 0;
    int m_nFirstPrintRow = 0;
    int m_nLastPrintRow = 0;
    int m_nPageStartRow = 0;
    int m_nBandState = 0;
    int m_nBandStartRow = 0;
    int m_nBandCurrentRow = 0;
    CPoint m_bandStart;
    CRect m_bandRect;
    int m_nActiveRow = 0;
    int m_nHeldKey = 0;
    CPoint m_buttonDown;
    int m_nResizeX = -1;
    CRowGeometry m_geo;

    // One band exists at a time in the whole program.
    static int s_nPrevBandLow;
    static int s_nPrevBandHigh;
    static int s_nBandTopRow;
};
