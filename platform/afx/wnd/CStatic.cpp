// Static controls.
#include "platform/afx/wnd/GdiImpl.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)

using namespace afxwnd;

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

HICON CStatic::SetIcon(HICON hIcon) {
    auto* st = m_hWnd ? dynamic_cast<KStatic*>(GetWx()) : nullptr;
    if (!st)
        return nullptr;
    HICON old = st->m_hIcon;
    st->m_hIcon = hIcon;
    st->Refresh();
    return old;
}

HICON CStatic::GetIcon() const {
    auto* st = m_hWnd ? dynamic_cast<KStatic*>(GetWx()) : nullptr;
    return st ? st->m_hIcon : nullptr;
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
    auto* st = m_hWnd ? dynamic_cast<KStatic*>(GetWx()) : nullptr;
    if (!st)
        return nullptr;
    HBITMAP old = st->m_hBitmap;
    st->m_hBitmap = hBitmap;
    st->Refresh();
    return old;
}

HBITMAP CStatic::GetBitmap() const {
    auto* st = m_hWnd ? dynamic_cast<KStatic*>(GetWx()) : nullptr;
    return st ? st->m_hBitmap : nullptr;
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
