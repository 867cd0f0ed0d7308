// The row view's context menu: one shared menu resource, cut down per view to the commands that
// apply, shown at the pointer or, from the keyboard, at the first selected row.
#include "Kelo/foundation/rowview/RowView.h"

int CRowView::ShowContextMenu(int x, int y, const UINT* idsWithSelection,
                              const UINT* idsWithoutSelection, UINT defaultId) {
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame(-1);
    CMenu menu;
    if (!menu.LoadMenu(kRowViewMenu))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;
    if (FilterMenu(popup, GetSelectedCount() > 0 ? idsWithSelection : idsWithoutSelection) == 0)
        return 0;
    if (defaultId != 0)
        popup->SetDefaultItem(defaultId);
    CPoint at(x, y);
    ClientToScreen(&at);
    // Owned by the main window, so that the chosen command takes the menu commands' road (main
    // frame, active child, active view).
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    return popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, owner);
}

void CRowView::OnContextMenu(CWnd* pWnd, CPoint point) {
    // The right button opens the menu on its release; the toolkit may also announce its press
    // as a context-menu request at the pointer, which must not open a second one. Only the
    // keyboard's request (no point) is served here.
    if (!(point.x == -1 && point.y == -1))
        return;
    for (int row = 0; row <= LastIndex(); ++row) {
        if (IsRowSelected(row) == 1) {
            CPoint anchor;
            GetRowAnchor(&anchor, row);
            point = anchor + CPoint(4, 4);
            break;
        }
    }
    CWnd* target = pWnd && pWnd->m_hWnd ? pWnd : this;
    target->PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}
