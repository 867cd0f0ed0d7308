// CVCDView: the track list of a Video-CD compilation. Row 0 is the disc's ISO track, each
// further row an MPEG file in the order they are played. MPEG files are dropped in from the
// file browser or the desktop; a press on a title marks the row under the pointer as it moves,
// and nothing is reordered.
#pragma once

#include "Kelo/foundation/rowview/FontRowView.h"

#include <vector>

class CVCDDoc;
class CVCDMpegItem;

class CVCDView : public CFontRowView {
    DECLARE_DYNCREATE(CVCDView)
public:
    CVCDView();
    ~CVCDView() override;

    CVCDDoc* GetVcdDoc();
    // The texts of a row's cells, as they are drawn.
    CString CellText(int row, int column);
    int GetDragState() const { return m_nDragState; }
    // The screen rectangle of a row's title text.
    CRect TitleRect(int row);
    // A column's title as the header shows it.
    CString ColumnTitle(int column) const {
        return column >= 0 && static_cast<size_t>(column) < m_columnTitles.size()
                   ? m_columnTitles[static_cast<size_t>(column)]
                   : CString();
    }

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) override;
    void OnDrawRowHeader(CDC*, int, int) override {}
    void SetRowSelected(int, BOOL) override {}
    BOOL IsRowSelected(int) override { return FALSE; }
    // The printout as the other compilation windows print theirs: the product line above a rule,
    // the column heads and every row's cells, and below a rule the compilation's title and the
    // page number; half an inch of margin each side and a 10-point font on any device.
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnDropFiles(HDROP hDrop);
    afx_msg LRESULT OnRowDragQuery(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CVCDMpegItem* ItemOfRow(int row);
    CRect TitleTextRect(CDC* pDC, int row, int x0, int y);
    void EndGesture();

    int m_nDropPosition = 0;
    int m_nDragState = 0;
    int m_nStartRow = 0;
    BOOL m_bRowDiffers = FALSE;
    CPoint m_lastPoint;
    CString m_strIsoLabel;
    std::vector<CString> m_columnTitles;
    int m_nPrintRows = 1;
};
