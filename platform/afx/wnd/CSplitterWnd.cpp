// The static splitter: a plain child window that places its panes itself.
#include "platform/afx/wnd/CSplitterWnd.h"
#include "platform/afx/wnd/ButtonLabel.h"

#include "platform/afx/wnd/CView.h"
#include <wx/cursor.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (!pParentWnd || nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16 || m_hWnd)
        return FALSE;
    m_rows.assign(static_cast<size_t>(nRows), Line{});
    m_cols.assign(static_cast<size_t>(nCols), Line{});
    m_panes.assign(static_cast<size_t>(nRows * nCols), nullptr);
    CRect client;
    pParentWnd->GetClientRect(&client);
    if (!CWnd::Create(AFX_WND_CLASS, nullptr, dwStyle | WS_CHILD, client, pParentWnd, nID))
        return FALSE;
    // Only the bars show between the panes: the pointer there says which way they move.
    GetWx()->SetCursor(wxCursor(nCols > 1 ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
    if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() ||
        !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* obj = pViewClass->CreateObject();
    auto* pWnd = dynamic_cast<CWnd*>(obj);
    if (!pWnd) {
        delete obj;
        return FALSE;
    }
    m_cols[static_cast<size_t>(col)].ideal = sizeInit.cx;
    m_rows[static_cast<size_t>(row)].ideal = sizeInit.cy;
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER,
                      CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
        // A window that failed to come up deletes itself only when it had a handle.
        if (!pWnd->m_hWnd)
            delete pWnd;
        return FALSE;
    }
    m_panes[static_cast<size_t>(row * GetColumnCount() + col)] = pWnd;
    if (auto* view = dynamic_cast<CView*>(pWnd)) {
        CFrameWnd* frame = GetParentFrame();
        if (frame && !frame->GetActiveView())
            frame->SetActiveView(view, FALSE);
    }
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount())
        return nullptr;
    CWnd* pane = m_panes[static_cast<size_t>(row * GetColumnCount() + col)];
    // A pane made by its owner rather than by CreateView (a nested splitter) is found by its id.
    if (!pane && m_hWnd)
        pane = GetDlgItem(IdFromRowCol(row, col));
    // A pane destroyed on its own (its window closed) is no longer handed out.
    return pane && pane->m_hWnd ? pane : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (pWnd && GetPane(r, c) == pWnd) {
                if (pRow)
                    *pRow = r;
                if (pCol)
                    *pCol = c;
                return TRUE;
            }
    return FALSE;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col < 0 || col >= GetColumnCount())
        return;
    m_cols[static_cast<size_t>(col)].ideal = std::max(0, cxIdeal);
    m_cols[static_cast<size_t>(col)].min = std::max(0, cxMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    cxCur = cxMin = 0;
    if (col < 0 || col >= GetColumnCount())
        return;
    cxCur = m_cols[static_cast<size_t>(col)].cur;
    cxMin = m_cols[static_cast<size_t>(col)].min;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[static_cast<size_t>(row)].ideal = std::max(0, cyIdeal);
    m_rows[static_cast<size_t>(row)].min = std::max(0, cyMin);
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    cyCur = cyMin = 0;
    if (row < 0 || row >= GetRowCount())
        return;
    cyCur = m_rows[static_cast<size_t>(row)].cur;
    cyMin = m_rows[static_cast<size_t>(row)].min;
}

void CSplitterWnd::LayoutLines(std::vector<Line>& lines, int total, int lastFloor) {
    int left = std::max(0, total);
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (i + 1 == lines.size()) {
            line.cur = left;
            break;
        }
        const int want = line.ideal < line.min ? 0 : line.ideal;
        line.cur = std::min(want, left);
        left -= line.cur;
        left = std::max(0, left - kBarSize);
    }
    if (lines.size() < 2)
        return;
    // The last pane squeezed below what it can be laid out in takes room from the ones before it.
    Line& last = lines.back();
    for (size_t i = lines.size() - 1; i-- > 0 && last.cur < lastFloor;) {
        const int give = std::min(lastFloor - last.cur, std::max(0, lines[i].cur - lines[i].min));
        lines[i].cur -= give;
        last.cur += give;
    }
}

int CSplitterWnd::BarAt(const std::vector<Line>& lines, int pos) {
    int at = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        at += lines[i].cur;
        if (pos >= at && pos < at + kBarSize)
            return static_cast<int>(i);
        at += kBarSize;
    }
    return -1;
}

void CSplitterWnd::RecalcLayout() {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // A pane with scroll bars needs their room: the toolkit cannot lay it out in less.
    wxSize floor(0, 0);
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (CWnd* pane = GetPane(r, c); pane && pane->m_hWnd) {
                const wxSize room = afxwnd::ScrollBarRoom(pane->GetWx());
                if (c + 1 == GetColumnCount())
                    floor.x = std::max(floor.x, room.x);
                if (r + 1 == GetRowCount())
                    floor.y = std::max(floor.y, room.y);
            }
    LayoutLines(m_cols, client.Width(), floor.x);
    LayoutLines(m_rows, client.Height(), floor.y);
    int y = 0;
    for (int r = 0; r < GetRowCount(); ++r) {
        const Line& row = m_rows[static_cast<size_t>(r)];
        int x = 0;
        for (int c = 0; c < GetColumnCount(); ++c) {
            const Line& col = m_cols[static_cast<size_t>(c)];
            if (CWnd* pane = GetPane(r, c)) {
                const bool shown = col.cur > 0 && row.cur > 0;
                pane->ShowWindow(shown ? SW_SHOW : SW_HIDE);
                if (shown)
                    pane->MoveWindow(x, y, col.cur, row.cur);
            }
            x += col.cur + kBarSize;
        }
        y += row.cur + kBarSize;
    }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point) {
    (void)nFlags;
    int bar = BarAt(m_cols, point.x);
    bool column = true;
    if (bar < 0) {
        bar = BarAt(m_rows, point.y);
        column = false;
    }
    if (bar < 0)
        return;
    m_nTrackBar = bar;
    m_bTrackColumn = column;
    // The start of the line left of (above) the bar: the new size is measured from there.
    const std::vector<Line>& lines = column ? m_cols : m_rows;
    m_nTrackStart = 0;
    for (int i = 0; i < bar; ++i)
        m_nTrackStart += lines[static_cast<size_t>(i)].cur + kBarSize;
    // The bar keeps the place where it was taken under the pointer.
    m_nTrackStart +=
        (column ? point.x : point.y) - (m_nTrackStart + lines[static_cast<size_t>(bar)].cur);
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT nFlags, CPoint point) {
    (void)nFlags;
    if (m_nTrackBar < 0)
        return;
    std::vector<Line>& lines = m_bTrackColumn ? m_cols : m_rows;
    Line& line = lines[static_cast<size_t>(m_nTrackBar)];
    const int pos = m_bTrackColumn ? point.x : point.y;
    // A line is never dragged below its minimum; the panes follow the pointer at once.
    line.ideal = std::max(line.min, pos - m_nTrackStart);
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_nTrackBar < 0)
        return;
    OnMouseMove(nFlags, point);
    m_nTrackBar = -1;
    ::ReleaseCapture();
}
