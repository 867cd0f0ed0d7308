// The tab strip of a property sheet.
#include "platform/afx/wnd/WndImpl.h"

#include <wx/notebook.h>

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

int CTabCtrl::GetItemCount() const {
    return m_hWnd ? static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0)) : 0;
}
int CTabCtrl::GetCurSel() const {
    return m_hWnd ? static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0)) : -1;
}
int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
    return m_hWnd ? static_cast<int>(::SendMessage(m_hWnd, TCM_HITTEST, 0,
                                                   reinterpret_cast<LPARAM>(pHitTestInfo)))
                  : -1;
}
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    auto* nb = m_hWnd ? dynamic_cast<wxNotebook*>(GetWx()) : nullptr;
    if (!nb || !lpRect || nItem < 0 || nItem >= static_cast<int>(nb->GetPageCount()))
        return FALSE;
    // wx does not expose tab rectangles; find the tab's extent by hit-testing the strip.
    const wxSize s = nb->GetSize();
    int left = -1, right = -1, bottom = 0;
    for (int y = 2; y < std::min(40, s.y) && left < 0; y += 2)
        for (int x = 0; x < s.x; ++x) {
            long flags = 0;
            if (nb->HitTest(wxPoint(x, y), &flags) == nItem) {
                if (left < 0)
                    left = x;
                right = x + 1;
                bottom = y + 1;
            }
        }
    if (left < 0)
        return FALSE;
    *lpRect = CRect(left, 0, right, bottom + 8);
    return TRUE;
}
