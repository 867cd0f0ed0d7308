// List boxes: the LB_ messages of the layer's list box.
#include "platform/afx/wnd/OwnerDrawItems.h"
#include "platform/afx/wnd/WndImpl.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CListBox, CWnd)

CListBox::~CListBox() {
    // Owner-drawn entries are deleted through this object while it still owns the window.
    if (m_hWnd && !m_bTemporary)
        DestroyWindow();
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

#define LB_SEND(msg, w, l)                                                                         \
    (m_hWnd ? ::SendMessage(m_hWnd, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l)) : LB_ERR)

int CListBox::GetCount() const {
    return static_cast<int>(LB_SEND(LB_GETCOUNT, 0, 0));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(LB_SEND(LB_GETCURSEL, 0, 0));
}
int CListBox::SetCurSel(int nSelect) {
    return static_cast<int>(LB_SEND(LB_SETCURSEL, nSelect, 0));
}
int CListBox::GetSel(int nIndex) const {
    return static_cast<int>(LB_SEND(LB_GETSEL, nIndex, 0));
}
int CListBox::SetSel(int nIndex, BOOL bSelect) {
    return static_cast<int>(LB_SEND(LB_SETSEL, bSelect, nIndex));
}
int CListBox::GetSelCount() const {
    return static_cast<int>(LB_SEND(LB_GETSELCOUNT, 0, 0));
}
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return static_cast<int>(LB_SEND(LB_GETSELITEMS, nMaxItems, reinterpret_cast<LPARAM>(rgIndex)));
}
int CListBox::GetTopIndex() const {
    return static_cast<int>(LB_SEND(LB_GETTOPINDEX, 0, 0));
}
int CListBox::SetTopIndex(int nIndex) {
    return static_cast<int>(LB_SEND(LB_SETTOPINDEX, nIndex, 0));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(LB_SEND(LB_GETITEMDATA, nIndex, 0));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(LB_SEND(LB_SETITEMDATA, nIndex, dwItemData));
}
void* CListBox::GetItemDataPtr(int nIndex) const {
    return reinterpret_cast<void*>(GetItemData(nIndex));
}
int CListBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(LB_SEND(LB_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(lpRect)));
}
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    return static_cast<int>(LB_SEND(LB_GETTEXT, nIndex, reinterpret_cast<LPARAM>(lpszBuffer)));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    const int len = GetTextLen(nIndex);
    if (len == LB_ERR) {
        rString.Empty();
        return;
    }
    std::string buf(static_cast<size_t>(len) + sizeof(DWORD_PTR) + 1, '\0');
    GetText(nIndex, buf.data());
    rString = CString(buf.c_str());
}
int CListBox::GetTextLen(int nIndex) const {
    return static_cast<int>(LB_SEND(LB_GETTEXTLEN, nIndex, 0));
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(LB_SEND(LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)));
}
int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(LB_SEND(LB_GETITEMHEIGHT, nIndex, 0));
}
int CListBox::GetCaretIndex() const {
    return static_cast<int>(LB_SEND(LB_GETCARETINDEX, 0, 0));
}
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
    return static_cast<int>(LB_SEND(LB_SETCARETINDEX, nIndex, bScroll));
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    auto* lb = m_hWnd ? dynamic_cast<afxwnd::KListBox*>(GetWx()) : nullptr;
    bOutside = TRUE;
    if (!lb)
        return 0;
    const int n = lb->VirtualHitTest(pt.y);
    if (n == wxNOT_FOUND)
        return static_cast<UINT>(std::max(0, GetCount() - 1));
    bOutside = FALSE;
    return static_cast<UINT>(n);
}

int CListBox::AddString(LPCTSTR lpszItem) {
    return static_cast<int>(LB_SEND(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) {
    return static_cast<int>(LB_SEND(LB_DELETESTRING, nIndex, 0));
}
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    return static_cast<int>(LB_SEND(LB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszItem)));
}
void CListBox::ResetContent() {
    LB_SEND(LB_RESETCONTENT, 0, 0);
}
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return static_cast<int>(
        LB_SEND(LB_FINDSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(
        LB_SEND(LB_FINDSTRINGEXACT, nIndexStart, reinterpret_cast<LPARAM>(lpszFind)));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return static_cast<int>(
        LB_SEND(LB_SELECTSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszItem)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (RouteOwnerDrawItem(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

#undef LB_SEND
