// CAudioView: the track list of an audio compilation, one row per track in eight columns
// (number, title, duration, start, end, pause, ISRC, protection). The user selects tracks, moves
// them by dragging their titles, cuts, copies, pastes, deletes and undoes, drops audio files
// from the file browser or the desktop, opens a track's properties and prints the list. A row's
// selection is kept in its entry.
#pragma once

#include "Kelo/foundation/rowview/FontRowView.h"

#include <memory>
#include <vector>

class CAudioDoc;
class CAudioList;
class CAudioListEntry;
class CAudioPreview;

// Asked between the program's views while something is dragged: wParam 1, lParam a POINT in
// screen coordinates: does the window take files dropped there; wParam 2, lParam the dragging
// view's audio document: would it take its rows.
constexpr UINT WM_ROWDRAGQUERY = 0x559;

class CAudioView : public CFontRowView {
    DECLARE_DYNCREATE(CAudioView)
public:
    CAudioView();
    ~CAudioView() override;

    CAudioDoc* GetAudioDoc();
    CAudioList* GetTrackList();
    CAudioListEntry* EntryOfRow(int row);
    // The selected tracks in list order.
    std::vector<CAudioListEntry*> SelectedEntries();
    // The texts of a row's cells, as they are drawn.
    CString CellText(int row, int column);
    int GetDragState() const { return m_nDragState; }
    // The drag cursor shown, 0 while none.
    UINT GetDragCursorId() const { return m_nDragCursor; }
    // The screen rectangle of a row's title text (what a press must hit to drag the row).
    CRect TitleRect(int row);

    // ---- row view
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDrawRow(CDC* pDC, int row, int x, int y, BOOL active) override;
    void OnDrawRowHeader(CDC*, int, int) override {}
    void SetRowSelected(int row, BOOL selected) override;
    BOOL IsRowSelected(int row) override;
    BOOL HitTestItem(int x, int y) override;
    CPoint* GetRowAnchor(CPoint* out, int row) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;

    // ---- the commands, for the menus and the keys
    void DeleteSelected();
    void Undo();
    void CopySelected();
    void Paste();
    void ShowProperties();
    // Moves the selected tracks to the insertion place as a drag from anchor onto target does.
    void MoveSelectedTracks(int anchor, int target);
    // The preview of the selected tracks (the play panel's Play and Stop).
    CAudioPreview* GetPreview() { return m_pPreview.get(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnDropFiles(HDROP hDrop);
    afx_msg LRESULT OnRowDragQuery(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEditDelete();
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnEditPaste();
    afx_msg void OnEditUndo();
    afx_msg void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
    afx_msg void OnSelectAll();
    afx_msg void OnInvertSelection();
    afx_msg void OnUpdateNeedsRows(CCmdUI* pCmdUI);
    afx_msg void OnAddFile();
    afx_msg void OnProperties();
    afx_msg void OnUpdateProperties(CCmdUI* pCmdUI);
    afx_msg void OnViewHelp();
    afx_msg void OnPlay();
    afx_msg void OnUpdatePlay(CCmdUI* pCmdUI);
    afx_msg void OnStop();
    afx_msg void OnUpdateStop(CCmdUI* pCmdUI);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnMciNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Press(UINT nFlags, CPoint point);
    void EndDrag();
    // Row range again after the list changed, with redraw.
    void ResetRows();
    CRect TitleTextRect(CDC* pDC, int row, int x0, int y);
    DWORD_PTR WindowHelpContext();
    // The tracks the disc holds before this list's (a mixed-mode disc's data track).
    int TracksBefore();
    CString PartOffset(const CString& position);

    int m_nDragState = 0;
    int m_nAnchorRow = 0;
    BOOL m_bTargetDiffers = FALSE;
    CPoint m_lastPoint;
    UINT m_nDragCursor = 0;
    CBitmap m_protected;
    std::unique_ptr<CAudioPreview> m_pPreview;
};
