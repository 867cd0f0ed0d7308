// Scroll-bar controls.
#include "platform/afx/wnd/WndImpl.h"

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_SCROLLBAR, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CScrollBar::GetScrollPos() const {
    return m_hWnd ? static_cast<int>(::SendMessage(m_hWnd, 0xE1, 0, 0)) : 0;
}
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
    return static_cast<int>(SendMessage(0xE0, static_cast<WPARAM>(nPos), bRedraw));
}
void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    if (m_hWnd)
        ::SendMessage(m_hWnd, 0xE3, reinterpret_cast<WPARAM>(lpMinPos),
                      reinterpret_cast<LPARAM>(lpMaxPos));
}
void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    (void)bRedraw;
    SendMessage(0xE2, static_cast<WPARAM>(nMinPos), nMaxPos);
}
void CScrollBar::ShowScrollBar(BOOL bShow) {
    ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}
