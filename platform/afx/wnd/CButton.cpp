// Buttons.
#include "platform/afx/wnd/GdiImpl.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)

using namespace afxwnd;

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

int CButton::GetCheck() const {
    return m_hWnd ? static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)) : 0;
}
void CButton::SetCheck(int nCheck) {
    if (m_hWnd)
        ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}
UINT CButton::GetState() const {
    return static_cast<UINT>(GetCheck());
}
void CButton::SetState(BOOL bHighlight) {
    (void)bHighlight;
}
UINT CButton::GetButtonStyle() const {
    return GetStyle() & 0xFF;
}
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    (void)bRedraw;
    ModifyStyle(0xFF, nStyle & 0xFF);
    SendMessage(BM_SETSTYLE, nStyle, bRedraw);
}

HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
    if (auto* b = m_hWnd ? dynamic_cast<wxButton*>(GetWx()) : nullptr;
        b && afxgdi::BitmapOf(hBitmap))
        b->SetBitmap(*afxgdi::BitmapOf(hBitmap));
    return nullptr;
}

HICON CButton::SetIcon(HICON hIcon) {
    if (auto* b = m_hWnd ? dynamic_cast<wxButton*>(GetWx()) : nullptr; b && hIcon)
        b->SetBitmap(afxgdi::Icon(hIcon)->bitmap.IsOk() ? afxgdi::Icon(hIcon)->bitmap
                                                        : wxBitmap(afxgdi::Icon(hIcon)->icon));
    return nullptr;
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
