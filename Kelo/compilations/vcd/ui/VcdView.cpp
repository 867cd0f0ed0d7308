#include "Kelo/compilations/vcd/ui/VcdView.h"

#include "Kelo/compilation/ui/ViewCommon.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/ui/VcdUiResource.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/ui/PrintFont.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kColumnCount = 5;
// The press becomes a drag when the pointer leaves the 15 x 15 pixel square around it.
constexpr int kDragSlop = 7;
// Asked between the program's views while something is dragged (the other views' number).
constexpr UINT kRowDragQuery = 0x559;

} // namespace

IMPLEMENT_DYNCREATE(CVCDView, CFontRowView)

BEGIN_MESSAGE_MAP(CVCDView, CFontRowView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_DROPFILES()
ON_MESSAGE(kRowDragQuery, OnRowDragQuery)
END_MESSAGE_MAP()

CVCDView::CVCDView() : CFontRowView(kListLayout) {
    CreatePaneFont(m_font);
    m_strIsoLabel = LoadStringOr(IDS_VCD_ISO_TRACK, "ISO 9660 Track");
}

CVCDView::~CVCDView() = default;

CVCDDoc* CVCDView::GetVcdDoc() {
    return dynamic_cast<CVCDDoc*>(GetDocument());
}

CVCDMpegItem* CVCDView::ItemOfRow(int row) {
    CVCDDoc* doc = GetVcdDoc();
    CMPEGDoc* mpeg = doc ? doc->GetMPEGPart() : nullptr;
    CMPEGCompilation* list = mpeg ? mpeg->GetCompilation() : nullptr;
    if (!list || row < 1 || row > list->GetSize())
        return nullptr;
    return list->GetAt(row - 1);
}

int CVCDView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFontRowView::OnCreate(lpcs) == -1)
        return -1;
    DragAcceptFiles(TRUE);
    return 0;
}

void CVCDView::OnDestroy() {
    EndGesture();
    CFontRowView::OnDestroy();
}

void CVCDView::OnInitialUpdate() {
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetTitle(LoadStringOr(IDS_VCD_FRAME_TITLE, "Video-CD Compilation"));
    if (GetColumnCount() < 0) {
        const struct {
            int width;
            UINT id;
            const char* title;
        } columns[kColumnCount] = {
            {36, IDS_VCD_COL_TRACK, "Track"},       {120, IDS_VCD_COL_TITLE, "Title"},
            {60, IDS_VCD_COL_DURATION, "Duration"}, {60, IDS_VCD_COL_START, "Start"},
            {60, IDS_VCD_COL_END, "End"},
        };
        m_columnTitles.clear();
        for (const auto& c : columns) {
            m_columnTitles.push_back(LoadStringOr(c.id, c.title));
            AddColumn(c.width, m_columnTitles.back(), 0);
        }
    }
    CFontRowView::OnInitialUpdate();
}

void CVCDView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
    CVCDDoc* doc = GetVcdDoc();
    if (!doc)
        return;
    CMPEGDoc* mpeg = doc->GetMPEGPart();
    // Row 0 is the ISO track, the MPEG files follow it.
    SetRowRange(0, 1 + (mpeg ? mpeg->GetTrackCount() : 0), FALSE);
    SetActiveRowIndex(0);
    if (!m_hWnd)
        return;
    UpdateScrollSizes();
    if (pHint)
        ShowRow(static_cast<int>(lHint & 0xFFFF));
    else
        Invalidate(TRUE);
}

CString CVCDView::CellText(int row, int column) {
    CString text;
    if (row < 0 || (row > 0 && !ItemOfRow(row)))
        return text;
    if (column == 0) {
        text.Format("%d", row + 1);
    } else if (column == 1) {
        text = row == 0 ? m_strIsoLabel : ItemOfRow(row)->m_strTitle;
    } else if (row > 0 && column < kColumnCount) {
        // The MPEG tracks play one after the other: each starts where the one before it ended.
        long start = 0;
        for (int before = 1; before < row; ++before)
            start += ItemOfRow(before)->GetPlayBlocks();
        const long length = ItemOfRow(row)->GetPlayBlocks();
        const long shown[] = {length, start, start + length};
        text = FormatBlocksMSF(shown[column - 2], FALSE);
    }
    return text;
}

CRect CVCDView::TitleTextRect(CDC* pDC, int row, int x0, int y) {
    return ColumnTextRect(pDC, CellText(row, 1), 1, x0, y);
}

CRect CVCDView::TitleRect(int row) {
    if (!m_hWnd || GetColumnEdges().size() < kColumnCount + 1)
        return CRect();
    return ColumnTextScreenRect(CellText(row, 1), 1, row);
}

void CVCDView::OnDrawRow(CDC* pDC, int row, int x0, int y, BOOL active) {
    if ((row > 0 && !ItemOfRow(row)) || GetColumnEdges().size() < kColumnCount + 1)
        return;
    const ColumnEdges& b = GetColumnEdges();
    CFont* oldFont = pDC->SelectObject(&m_font);
    const COLORREF oldText = pDC->SetTextColor(GetRowTextColor(FALSE));
    const COLORREF oldBk = pDC->SetBkColor(GetRowBkColor(FALSE));
    const UINT oldAlign = pDC->SetTextAlign(TA_LEFT);
    const int h = pDC->GetTextExtent(CString("00")).cy;
    CRect whole(x0, y, x0 + b.back(), y + h + 1);
    pDC->FillSolidRect(&whole, GetRowBkColor(FALSE));
    for (int column = 0; column < kColumnCount; ++column) {
        const int left = x0 + b[static_cast<size_t>(column)];
        const int right = x0 + b[static_cast<size_t>(column) + 1] - 3;
        if (right <= left + 3)
            continue;
        CRect clip(left, y, right, y + h);
        pDC->ExtTextOut(left + 3, y, ETO_CLIPPED, &clip, CellText(row, column), nullptr);
    }
    if (active && !pDC->IsPrinting()) {
        const CRect title = TitleTextRect(pDC, row, x0, y);
        pDC->DrawFocusRect(&title);
    }
    pDC->SetTextAlign(oldAlign);
    pDC->SetBkColor(oldBk);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

// ---- printing

namespace {

constexpr char kPrintHeader[] = "kelo - caldra";

int PrintLineHeight(CDC* pDC) {
    TEXTMETRIC tm{};
    pDC->GetTextMetrics(&tm);
    return std::max<int>(1, tm.tmHeight);
}

// The page less half an inch each side, whatever the device's units.
CRect PrintMargins(CDC* pDC, const CRect& page) {
    CRect r = page;
    if (r.IsRectEmpty())
        r.SetRect(0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    r.DeflateRect(std::max(36, pDC->GetDeviceCaps(LOGPIXELSX) / 2),
                  std::max(36, pDC->GetDeviceCaps(LOGPIXELSY) / 2));
    return r;
}

} // namespace

void CVCDView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    const CPrintFont font(pDC);
    const int h = PrintLineHeight(pDC);
    const CRect r = PrintMargins(pDC, CRect());
    // The header, the column heads and the footer take four lines and their gaps.
    const int free = r.Height() - 4 * h - 4 * (h / 4);
    m_nPrintRows = m_nPrintRowsWanted > 0 ? m_nPrintRowsWanted : std::max(1, free / h);
    const int rows = LastIndex() + 1;
    pInfo->SetMaxPage(static_cast<UINT>(std::max(1, (rows + m_nPrintRows - 1) / m_nPrintRows)));
    pInfo->m_nCurPage = 1;
}

void CVCDView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    const CPrintFont font(pDC);
    const int h = PrintLineHeight(pDC);
    CRect& r = pInfo->m_rectDraw;
    r = PrintMargins(pDC, r);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(r.left, r.top, kPrintHeader, static_cast<int>(sizeof kPrintHeader - 1));
    int y = r.top + h + h / 4;
    pDC->MoveTo(r.left, y);
    pDC->LineTo(r.right, y);
    y += h / 4;
    // The columns share the width as the window's columns share theirs.
    const int weights[kColumnCount] = {36, 120, 60, 60, 60};
    int total = 0;
    for (int w : weights)
        total += w;
    int lefts[kColumnCount + 1];
    lefts[0] = r.left;
    for (int c = 0; c < kColumnCount; ++c)
        lefts[c + 1] = lefts[c] + r.Width() * weights[c] / total;
    auto line = [&](auto textOf) {
        for (int c = 0; c < kColumnCount; ++c) {
            const CString text = textOf(c);
            CRect clip(lefts[c], y, lefts[c + 1] - h / 2, y + h);
            pDC->ExtTextOut(lefts[c], y, ETO_CLIPPED, &clip, text, nullptr);
        }
        y += h;
    };
    line([&](int c) {
        return static_cast<size_t>(c) < m_columnTitles.size()
                   ? m_columnTitles[static_cast<size_t>(c)]
                   : CString();
    });
    const int first = (static_cast<int>(pInfo->m_nCurPage) - 1) * m_nPrintRows;
    for (int row = first; row <= LastIndex() && row < first + m_nPrintRows; ++row)
        line([&](int c) { return CellText(row, c); });
    const int footer = r.bottom - h;
    pDC->MoveTo(r.left, footer - h / 4);
    pDC->LineTo(r.right, footer - h / 4);
    CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
    pDC->TextOut(r.left, footer, title, title.GetLength());
    CString page;
    page.Format("%u", pInfo->m_nCurPage);
    const CSize extent = pDC->GetTextExtent(page);
    pDC->TextOut(r.right - extent.cx, footer, page, page.GetLength());
}

// ---- the mouse

void CVCDView::EndGesture() {
    m_nDragState = 0;
    if (m_hWnd && CWnd::GetCapture() == this)
        ::ReleaseCapture();
}

void CVCDView::OnLButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    BOOL onTitle = FALSE;
    int row = -1;
    if (m_hWnd && point.y >= GetHeaderHeight() && GetColumnEdges().size() >= kColumnCount + 1) {
        row = RowFromPoint(point, FALSE);
        if (row >= 0 && row <= LastIndex()) {
            CClientDC dc(this);
            onTitle = TitleTextRect(&dc, row, GetRowHeaderWidth() - HorzScroll(), RowToYPos(row))
                          .PtInRect(point);
        }
    }
    CFontRowView::OnLButtonDown(nFlags, point);
    if (!onTitle) {
        BeginTracking(nFlags, point.x, point.y);
        return;
    }
    // Only the MPEG rows take part in the gesture.
    if (row < 1)
        return;
    RepaintRow(GetActiveRow());
    m_nStartRow = GetActiveRow();
    m_nDragState = 1;
    m_bRowDiffers = FALSE;
    m_lastPoint = point;
    SetCapture();
}

void CVCDView::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_nDragState == 0) {
        CFontRowView::OnMouseMove(nFlags, point);
        return;
    }
    if (!(nFlags & MK_LBUTTON)) {
        EndGesture();
        return;
    }
    if (m_nDragState == 2 || std::abs(point.x - m_buttonDown.x) > kDragSlop ||
        std::abs(point.y - m_buttonDown.y) > kDragSlop) {
        m_nDragState = 2;
        const int row = RowFromPoint(point, TRUE);
        if (row != GetActiveRow() && row >= 0 && row <= LastIndex()) {
            RepaintRow(GetActiveRow());
            SetActiveRowIndex(row);
            RepaintRow(row);
        }
        m_bRowDiffers = GetActiveRow() != m_nStartRow;
    }
    m_lastPoint = point;
}

// ---- drops

void CVCDView::OnDropFiles(HDROP hDrop) {
    CVCDDoc* doc = GetVcdDoc();
    if (!doc) {
        DragFinish(hDrop);
        return;
    }
    int position = std::max(0, GetActiveRow());
    POINT at{};
    DragQueryPoint(hDrop, &at);
    // Below the last row the files go behind the last track (the active row is the ISO row
    // after every update, and its successor would put them in front of the list).
    const int under = RowFromPoint(CPoint(at.x, at.y), FALSE);
    if (LastIndex() >= 0 && (under < 0 || under > LastIndex()) && at.y >= GetHeaderHeight())
        position = LastIndex() + 1;
    m_nDropPosition = position;
    std::vector<CString> names;
    const UINT count = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(hDrop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        DragQueryFile(hDrop, i, name.data(), length + 1);
        name.resize(length);
        names.emplace_back(name.c_str());
    }
    DragFinish(hDrop);
    doc->DropFiles(names, position);
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame();
}

LRESULT CVCDView::OnRowDragQuery(WPARAM wParam, LPARAM lParam) {
    if (wParam == 1) {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt)
            return 0;
        CPoint client(*pt);
        ScreenToClient(&client);
        const int row = std::clamp(RowFromPoint(client, TRUE), 0, std::max(0, LastIndex()));
        if (row != GetActiveRow()) {
            RepaintRow(GetActiveRow());
            SetActiveRowIndex(row);
            RepaintRow(row);
        }
        return 1;
    }
    if (wParam == 2) {
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
            return 1;
        if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
            return 0;
        return reinterpret_cast<CDocument*>(lParam) == GetDocument() ? 1 : 0;
    }
    return 0;
}
