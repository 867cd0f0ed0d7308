// CIsoFileView: the right pane of an ISO compilation window, the entries of the current folder
// in six columns (name, size, date, ISO attributes, priority, origin). The tree pane says which
// folder to show; a double click or Enter on a sub-folder enters it and the tree follows. A
// row's selection is kept in its entry, so it survives repainting.
#pragma once

#include "Kelo/foundation/rowview/RowView.h"

#include <cstdint>

class CIsoDoc;
class CIsoList;
class CIsoListEntry;

class CIsoFileView : public CRowView {
    DECLARE_DYNCREATE(CIsoFileView)
public:
    CIsoFileView();
    ~CIsoFileView() override;

    CIsoDoc* GetIsoDoc();
    CIsoList* GetCurrentList();
    const CString& GetCurrentPath() const { return m_strCurrentPath; }
    int GetDragState() const { return m_nDragState; }

    // ---- row view
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDrawHeader(CDC* pDC, int x) override;
    void GetRowWidthHeight(CDC* pDC, int* width, int* height) override;
    void GetHeaderWidthHeight(CDC* pDC, int* width, int* height) override;
    void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) override;
    void OnDrawRowHeader(CDC* pDC, int row, int y) override;
    void SetRowSelected(int row, BOOL selected) override;
    BOOL IsRowSelected(int row) override;
    BOOL HitTestItem(int x, int y) override;
    CPoint* GetRowAnchor(CPoint* out, int row) override;
    void OnSelectionChanged(int code) override;
    void OnActivateRow(int x, int y) override;

    // Shows the folder at path, with entry (when given and found) as the selected row.
    void ShowFolder(const CString& path, CIsoListEntry* select);
    // Enters the active row's folder; the tree follows.
    void OpenSelectedFolder();
    // 0 nothing, 3 a folder's picture, 4 the name, 6 a file's picture.
    int HitTestPart(CPoint point);
    // The texts of a row's cells, as they are drawn (for the window's users and tests).
    CString CellText(int row, int column);
    // The status bar's text for the selection: "<KB> KB (<bytes> Bytes) ..." and the counts.
    CString SelectionTotals();

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnSelectAll();
    afx_msg void OnInvertSelection();
    afx_msg void OnUpdateNeedsRows(CCmdUI* pCmdUI);
    afx_msg void OnOpenFolder();
    afx_msg void OnUpdateOpenFolder(CCmdUI* pCmdUI);
    afx_msg void OnRefresh();
    // Files dropped from the file browser or the desktop (IsoFileDrop.cpp).
    afx_msg LRESULT OnIsoDragQuery(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    DECLARE_MESSAGE_MAP()

protected:
    void Press(UINT nFlags, CPoint point);
    void EndPress();
    CIsoListEntry* EntryOfRow(int row);
    CRect NameRect(CDC* pDC, int row, int x0, int y);
    int PictureOf(CIsoListEntry* entry, const CString& shownName);

    CFont m_font;
    CString m_strCurrentPath = "\\";
    CBitmap m_pictures[7];
    int m_nDragState = 0;
    int m_nPressRow = -1;
    CPoint m_pressPoint;
    int m_nSavedActiveRow = -1;
    int m_nPressPart = 0;
    BOOL m_bWasSelected = FALSE;
};

// Shortens path to the number of characters that fit in width on pDC: "<first folder>/.../<rest>"
// or the name alone.
CString CompactPathToWidth(const CString& path, CDC* pDC, int width);
// The same for a number of characters that fit.
CString CompactPathToCount(const CString& path, int fit);
// Shows the text of the oldest error record that has one in a message box; 1 when it did.
int ShowErrorListMessage();
// The last-modified cell of an entry: the date, a blank and the time of a write time; the
// formatter's placeholder only for a time that cannot be converted.
CString FormatEntryTime(const FILETIME& written);
// A byte count with digit grouping, 64-bit.
CString FormatGroupedSize(std::uint64_t bytes);
