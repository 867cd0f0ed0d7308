// List views over the wx list control.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/listctrl.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

using namespace afxwnd;

#define LC() (m_hWnd ? dynamic_cast<wxListCtrl*>(GetWx()) : nullptr)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int nSubItem) {
    (void)nSubItem;
    wxListCtrl* lc = LC();
    if (!lc)
        return -1;
    const wxListColumnFormat fmt = nFormat == LVCFMT_RIGHT    ? wxLIST_FORMAT_RIGHT
                                   : nFormat == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE
                                                              : wxLIST_FORMAT_LEFT;
    return static_cast<int>(lc->InsertColumn(nCol, ToWx(lpszColumnHeading), fmt,
                                             nWidth < 0 ? wxLIST_AUTOSIZE_USEHEADER : nWidth));
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    return LC() && LC()->DeleteColumn(nCol);
}
int CListCtrl::GetColumnWidth(int nCol) const {
    return LC() ? LC()->GetColumnWidth(nCol) : 0;
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return LC() && LC()->SetColumnWidth(nCol, cx);
}
int CListCtrl::GetColumnCount() const {
    return LC() ? LC()->GetColumnCount() : 0;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    return InsertItem(nItem, lpszItem, -1);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    wxListCtrl* lc = LC();
    if (!lc)
        return -1;
    const long at = std::clamp<long>(nItem, 0, lc->GetItemCount());
    const long n = lc->InsertItem(at, ToWx(lpszItem), nImage);
    if (n >= 0)
        lc->SetItemData(n, 0);
    return static_cast<int>(n);
}

int CListCtrl::InsertItem(const LVITEM* pItem) {
    if (!pItem)
        return -1;
    const int n =
        InsertItem(pItem->iItem, (pItem->mask & LVIF_TEXT) && pItem->pszText ? pItem->pszText : "",
                   (pItem->mask & LVIF_IMAGE) ? pItem->iImage : -1);
    if (n >= 0 && (pItem->mask & LVIF_PARAM))
        SetItemData(n, static_cast<DWORD_PTR>(pItem->lParam));
    if (n >= 0 && (pItem->mask & LVIF_STATE))
        SetItemState(n, pItem->state, pItem->stateMask);
    return n;
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return LC() && nItem >= 0 && nItem < GetItemCount() && LC()->DeleteItem(nItem);
}
BOOL CListCtrl::DeleteAllItems() {
    return LC() && LC()->DeleteAllItems();
}
int CListCtrl::GetItemCount() const {
    return LC() ? LC()->GetItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    wxListCtrl* lc = LC();
    if (!lc || nItem < 0 || nItem >= lc->GetItemCount())
        return FALSE;
    lc->SetItem(nItem, nSubItem, ToWx(lpszText));
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    wxListCtrl* lc = LC();
    if (!lc || nItem < 0 || nItem >= lc->GetItemCount())
        return CString();
    return FromWx(lc->GetItemText(nItem, nSubItem));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    const CString s = GetItemText(nItem, nSubItem);
    if (!lpszText || nLen <= 0)
        return 0;
    const int n = std::min(nLen - 1, s.GetLength());
    std::memcpy(lpszText, static_cast<LPCSTR>(s), static_cast<size_t>(n));
    lpszText[n] = 0;
    return n;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    return LC() && nItem >= 0 && nItem < GetItemCount() &&
           LC()->SetItemPtrData(nItem, static_cast<wxUIntPtr>(dwData));
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    return LC() && nItem >= 0 && nItem < GetItemCount()
               ? static_cast<DWORD_PTR>(LC()->GetItemData(nItem))
               : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    wxListCtrl* lc = LC();
    if (!lc)
        return FALSE;
    long state = 0, mask = 0;
    if (nMask & LVIS_SELECTED) {
        mask |= wxLIST_STATE_SELECTED;
        if (nState & LVIS_SELECTED)
            state |= wxLIST_STATE_SELECTED;
    }
    if (nMask & LVIS_FOCUSED) {
        mask |= wxLIST_STATE_FOCUSED;
        if (nState & LVIS_FOCUSED)
            state |= wxLIST_STATE_FOCUSED;
    }
    if (nItem == -1) {
        for (long i = 0; i < lc->GetItemCount(); ++i)
            lc->SetItemState(i, state, mask);
        return TRUE;
    }
    return nItem >= 0 && nItem < lc->GetItemCount() && lc->SetItemState(nItem, state, mask);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    wxListCtrl* lc = LC();
    if (!lc || nItem < 0 || nItem >= lc->GetItemCount())
        return 0;
    const long s = lc->GetItemState(nItem, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    UINT r = 0;
    if (s & wxLIST_STATE_SELECTED)
        r |= LVIS_SELECTED;
    if (s & wxLIST_STATE_FOCUSED)
        r |= LVIS_FOCUSED;
    return r & nMask;
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const {
    wxListCtrl* lc = LC();
    if (!lc || !pItem || pItem->iItem < 0 || pItem->iItem >= lc->GetItemCount())
        return FALSE;
    if (pItem->mask & LVIF_TEXT)
        GetItemText(pItem->iItem, pItem->iSubItem, pItem->pszText, pItem->cchTextMax);
    if (pItem->mask & LVIF_PARAM)
        pItem->lParam = static_cast<LPARAM>(GetItemData(pItem->iItem));
    if (pItem->mask & LVIF_STATE)
        pItem->state = GetItemState(pItem->iItem, pItem->stateMask);
    if (pItem->mask & LVIF_IMAGE) {
        wxListItem info;
        info.SetId(pItem->iItem);
        info.SetMask(wxLIST_MASK_IMAGE);
        lc->GetItem(info);
        pItem->iImage = info.GetImage();
    }
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* pItem) {
    if (!pItem)
        return FALSE;
    return SetItem(pItem->iItem, pItem->iSubItem, pItem->mask, pItem->pszText, pItem->iImage,
                   pItem->state, pItem->stateMask, pItem->lParam);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage,
                        UINT nState, UINT nStateMask, LPARAM lParam) {
    wxListCtrl* lc = LC();
    if (!lc || nItem < 0 || nItem >= lc->GetItemCount())
        return FALSE;
    if (nMask & LVIF_TEXT)
        lc->SetItem(nItem, nSubItem, ToWx(lpszItem));
    if (nMask & LVIF_IMAGE)
        lc->SetItemColumnImage(nItem, nSubItem, nImage);
    if (nMask & LVIF_STATE)
        SetItemState(nItem, nState, nStateMask);
    if (nMask & LVIF_PARAM)
        SetItemData(nItem, static_cast<DWORD_PTR>(lParam));
    return TRUE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    wxListCtrl* lc = LC();
    if (!lc)
        return -1;
    long state = wxLIST_STATE_DONTCARE;
    if (nFlags & LVNI_SELECTED)
        state = wxLIST_STATE_SELECTED;
    else if (nFlags & LVNI_FOCUSED)
        state = wxLIST_STATE_FOCUSED;
    return static_cast<int>(lc->GetNextItem(nItem, wxLIST_NEXT_ALL, state));
}

UINT CListCtrl::GetSelectedCount() const {
    return LC() ? static_cast<UINT>(LC()->GetSelectedItemCount()) : 0;
}
int CListCtrl::GetSelectionMark() const {
    return GetNextItem(-1, LVNI_SELECTED);
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    return LC() && nItem >= 0 && nItem < GetItemCount() && LC()->EnsureVisible(nItem);
}
int CListCtrl::GetTopIndex() const {
    return LC() ? static_cast<int>(LC()->GetTopItem()) : 0;
}
int CListCtrl::GetCountPerPage() const {
    return LC() ? LC()->GetCountPerPage() : 0;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    wxListCtrl* lc = LC();
    if (!lc)
        return -1;
    int flags = 0;
    const long n = lc->HitTest(wxPoint(pt.x, pt.y), flags);
    if (pFlags)
        *pFlags = n == wxNOT_FOUND ? 1 : 6;
    return static_cast<int>(n);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    wxListCtrl* lc = LC();
    wxRect r;
    if (!lc || !lpRect ||
        !lc->GetItemRect(nItem, r,
                         nCode == 1   ? wxLIST_RECT_ICON
                         : nCode == 2 ? wxLIST_RECT_LABEL
                                      : wxLIST_RECT_BOUNDS))
        return FALSE;
    *lpRect = FromRect(r);
    return TRUE;
}

namespace {
struct SortCall {
    int (*pfn)(LPARAM, LPARAM, LPARAM);
    DWORD_PTR data;
};
int wxCALLBACK SortThunk(wxIntPtr a, wxIntPtr b, wxIntPtr data) {
    auto* call = reinterpret_cast<SortCall*>(data);
    return call->pfn(static_cast<LPARAM>(a), static_cast<LPARAM>(b),
                     static_cast<LPARAM>(call->data));
}
} // namespace

BOOL CListCtrl::SortItems(int (*pfnCompare)(LPARAM, LPARAM, LPARAM), DWORD_PTR dwData) {
    if (!LC() || !pfnCompare)
        return FALSE;
    SortCall call{pfnCompare, dwData};
    return LC()->SortItems(SortThunk, reinterpret_cast<wxIntPtr>(&call));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    wxListCtrl* lc = LC();
    if (!lc)
        return nullptr;
    const int which = nImageListType == LVSIL_NORMAL  ? wxIMAGE_LIST_NORMAL
                      : nImageListType == LVSIL_STATE ? wxIMAGE_LIST_STATE
                                                      : wxIMAGE_LIST_SMALL;
    CImageList* old = GetImageList(nImageListType);
    lc->SetImageList(pImageList ? pImageList->GetWx() : nullptr, which);
    if (m_pState)
        m_pState->imageLists[nImageListType] = pImageList;
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    if (!m_pState)
        return nullptr;
    auto it = m_pState->imageLists.find(nImageListType);
    return it == m_pState->imageLists.end() ? nullptr : it->second;
}

BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    if (!LC())
        return FALSE;
    LC()->RefreshItems(nFirst, nLast);
    return TRUE;
}

#undef LC
