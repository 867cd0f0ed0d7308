/*
 * Runs a mouse drag as a small state machine and hands the dragged paths to another window through
 * WM_DROPFILES. Press arms it, Move records the window under the pointer and its answer, and the
 * header's Release uses that record to call Drop and then End. Drop therefore works with the
 * target and screen point of the last Move, not with the position of the button release.
 */
#include "Kelo/foundation/filebrowser/BrowserDrag.h"

#include "Kelo/foundation/browse/DropFiles.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"

HGLOBAL BuildDropBlock(const std::vector<std::string>& paths, POINT point, BOOL nonClient,
                       BOOL rightButton) {
    HGLOBAL block = CreateDropFiles(point, nonClient);
    auto append = [&](const char* name) {
        if (!block)
            return;
        HGLOBAL grown = AppendDropFile(block, name);
        // After a failure block is null, so the remaining appends do nothing and the caller gets
        // null.
        if (!grown)
            GlobalFree(block);
        block = grown;
    };
    for (const std::string& p : paths)
        append(p.c_str());
    if (rightButton)
        append(kBrowserRightButtonMarker);
    return block;
}

void CBrowserDrag::Press(CWnd* pane, CPoint point, BOOL rightButton) {
    m_nState = 1;
    m_pressPoint = point;
    m_bRightButton = rightButton;
    m_bDropAllowed = FALSE;
    m_hTarget = nullptr;
    pane->SetCapture();
}

bool CBrowserDrag::Move(CWnd* pane, UINT flags, CPoint point) {
    if (m_nState == 0)
        return false;
    const UINT buttons = flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    // Comparing with one flag at a time refuses both no button and several, so a second button
    // pressed during the drag cancels it.
    if (buttons != MK_LBUTTON && buttons != MK_RBUTTON) {
        End(pane);
        return true;
    }
    // PtInRect leaves out the right and bottom edges: a press at x = 100 keeps 93 to 107 inside.
    // In state 2 the square no longer counts, so returning to it does not stop the drag.
    const CRect square(m_pressPoint.x - 7, m_pressPoint.y - 7, m_pressPoint.x + 8,
                       m_pressPoint.y + 8);
    if (m_nState != 2 && square.PtInRect(point))
        return true;
    m_nState = 2;
    CPoint screen = point;
    pane->ClientToScreen(&screen);
    m_lastPoint = screen;
    CWnd* under = CWnd::WindowFromPoint(screen);
    m_hTarget = under ? under->GetSafeHwnd() : nullptr;
    m_bDropAllowed = FALSE;
    if (under && under != pane) {
        POINT asked = screen;
        const LRESULT answer =
            under->SendMessage(WM_ISODRAGQUERY, 1, reinterpret_cast<LPARAM>(&asked));
        // The query ran the other window's code, so its handle is checked again before the style
        // is read.
        m_bDropAllowed = answer != 0 && ::IsWindow(m_hTarget) &&
                         (CWnd::FromHandle(m_hTarget)->GetExStyle() & WS_EX_ACCEPTFILES);
    }
    ::SetCursor(AfxGetApp()->LoadStandardCursor(m_bDropAllowed ? IDC_ARROW : IDC_NO));
    return true;
}

bool CBrowserDrag::Drop(const std::vector<std::string>& paths) {
    if (!::IsWindow(m_hTarget) || paths.empty())
        return false;
    CWnd* target = CWnd::FromHandle(m_hTarget);
    const LRESULT hit =
        target->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(m_lastPoint.x, m_lastPoint.y));
    CPoint client = m_lastPoint;
    target->ScreenToClient(&client);
    HGLOBAL block = BuildDropBlock(paths, client, hit != HTCLIENT, m_bRightButton);
    if (!block) {
        AfxMessageBox(IDS_FSL_NO_DROP_MEMORY, MB_ICONSTOP);
        return false;
    }
    // The receiver owns the block from here on.
    if (!target->PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return false;
    }
    return true;
}

void CBrowserDrag::End(CWnd* pane) {
    m_nState = 0;
    m_bDropAllowed = FALSE;
    m_hTarget = nullptr;
    if (CWnd::GetCapture() == pane)
        ::ReleaseCapture();
}
