// Combo boxes: the CB_ messages of the layer's combo box.
#include "platform/afx/wnd/OwnerDrawItems.h"
#include "platform/afx/wnd/WndImpl.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

CComboBox::~CComboBox() {
    if (m_hWnd && !m_bTemporary)
        DestroyWindow();
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

#define CB_SEND(msg, w, l)                                                                         \
    (m_hWnd ? ::SendMessage(m_hWnd, msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l)) : CB_ERR)

int CComboBox::GetCount() const {
    return static_cast<int>(CB_SEND(CB_GETCOUNT, 0, 0));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(CB_SEND(CB_GETCURSEL, 0, 0));
}
int CComboBox::SetCurSel(int nSelect) {
    return static_cast<int>(CB_SEND(CB_SETCURSEL, nSelect, 0));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(CB_SEND(CB_GETITEMDATA, nIndex, 0));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(CB_SEND(CB_SETITEMDATA, nIndex, dwItemData));
}
void* CComboBox::GetItemDataPtr(int nIndex) const {
    return reinterpret_cast<void*>(GetItemData(nIndex));
}
int CComboBox::SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    return static_cast<int>(CB_SEND(CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(lpszText)));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    const int len = GetLBTextLen(nIndex);
    if (len == CB_ERR) {
        rString.Empty();
        return;
    }
    std::string buf(static_cast<size_t>(len) + sizeof(DWORD_PTR) + 1, '\0');
    GetLBText(nIndex, buf.data());
    rString = CString(buf.c_str());
}
int CComboBox::GetLBTextLen(int nIndex) const {
    return static_cast<int>(CB_SEND(CB_GETLBTEXTLEN, nIndex, 0));
}
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(CB_SEND(CB_SETITEMHEIGHT, nIndex, cyItemHeight));
}
int CComboBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(CB_SEND(CB_GETITEMHEIGHT, nIndex, 0));
}
BOOL CComboBox::LimitText(int nMaxChars) {
    return static_cast<BOOL>(CB_SEND(CB_LIMITTEXT, nMaxChars, 0));
}
void CComboBox::ShowDropDown(BOOL bShowIt) {
    CB_SEND(CB_SHOWDROPDOWN, bShowIt, 0);
}
BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(CB_SEND(CB_GETDROPPEDSTATE, 0, 0));
}
DWORD CComboBox::GetEditSel() const {
    return static_cast<DWORD>(CB_SEND(CB_GETEDITSEL, 0, 0));
}
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
    return static_cast<BOOL>(CB_SEND(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
}
int CComboBox::AddString(LPCTSTR lpszString) {
    return static_cast<int>(CB_SEND(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::DeleteString(UINT nIndex) {
    return static_cast<int>(CB_SEND(CB_DELETESTRING, nIndex, 0));
}
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    return static_cast<int>(CB_SEND(CB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszString)));
}
void CComboBox::ResetContent() {
    CB_SEND(CB_RESETCONTENT, 0, 0);
}
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    return static_cast<int>(
        CB_SEND(CB_FINDSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszString)));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(
        CB_SEND(CB_FINDSTRINGEXACT, nIndexStart, reinterpret_cast<LPARAM>(lpszFind)));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
    return static_cast<int>(
        CB_SEND(CB_SELECTSTRING, nStartAfter, reinterpret_cast<LPARAM>(lpszString)));
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (RouteOwnerDrawItem(*this, message, lParam, pResult))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

#undef CB_SEND
