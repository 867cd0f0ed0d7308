// CListCtrl: the list view with columns (LVS_REPORT), icons and item data. It reports to its
// parent with WM_NOTIFY: LVN_ITEMCHANGED, NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_COLUMNCLICK,
// LVN_BEGINDRAG, LVN_KEYDOWN, LVN_DELETEITEM.
#pragma once

#include "platform/afx/wnd/CImageList.h"
#include "platform/afx/wnd/CWnd.h"

// Adds the column and row operations of a list view to CWnd and declares no instance data of its
// own. Construction takes no arguments; the parent and control ID come only with Create. Rows are
// addressed by position, so an index kept across an insertion, deletion or sort may name another
// row, while the DWORD_PTR item data stays with its row.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    int GetColumnCount() const;

    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(const LVITEM* pItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // Only the bits in nMask change: nState 0 with nMask LVIS_SELECTED deselects the row and
    // leaves its focus bit alone.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                 UINT nStateMask, LPARAM lParam);
    // A search starts after nItem, so -1 includes row 0; a result of -1 ends the loop.
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    // The comparator's first two arguments are the item data of two rows, not their indexes, and
    // dwData arrives as the third.
    BOOL SortItems(int (*pfnCompare)(LPARAM, LPARAM, LPARAM), DWORD_PTR dwData);
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    BOOL RedrawItems(int nFirst, int nLast);
};
