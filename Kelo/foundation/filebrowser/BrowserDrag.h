// Dragging files and folders out of the file browser into a compilation window. A press on an
// item arms the drag; once the pointer leaves the 15 x 15 pixel square around the press point
// with exactly one button held, the window under the pointer is asked WM_ISODRAGQUERY whether it
// takes drops. Releasing over such a window posts it WM_DROPFILES with a DROPFILES block of the
// dragged paths; a drag made with the right button ends its list with the marker name
// "\\?\RBUTTONUP" so that the receiver can ask for a file filter.
#pragma once

#include "platform/afx/wnd/AfxWnd.h"

#include <string>
#include <vector>

#ifndef WM_ISODRAGQUERY
#define WM_ISODRAGQUERY 0x0559
#endif

// The name a right-button drag puts after the dragged paths.
constexpr char kBrowserRightButtonMarker[] = "\\\\?\\RBUTTONUP";

// The drop block of paths at point (client coordinates of the receiver); null when it cannot be
// built (nothing is left allocated then).
HGLOBAL BuildDropBlock(const std::vector<std::string>& paths, POINT point, BOOL nonClient,
                       BOOL rightButton);

class CBrowserDrag {
public:
    int State() const { return m_nState; }
    BOOL IsDropAllowed() const { return m_bDropAllowed; }
    BOOL IsRightButton() const { return m_bRightButton; }

    // A press on an item of pane at point (client coordinates): the drag is armed and the mouse
    // captured.
    void Press(CWnd* pane, CPoint point, BOOL rightButton);
    // A move with the button flags; true when the move belonged to the drag.
    bool Move(CWnd* pane, UINT flags, CPoint point);
    // The release: when a drop is allowed, posts the block of paths() to the window under the
    // pointer. True when something was dropped. The drag ends in every case.
    template <typename Paths> bool Release(CWnd* pane, Paths paths) {
        const bool drop = m_nState == 2 && m_bDropAllowed;
        bool dropped = false;
        if (drop)
            dropped = Drop(paths());
        End(pane);
        return dropped;
    }
    void End(CWnd* pane);

private:
    bool Drop(const std::vector<std::string>& paths);

    int m_nState = 0; // 0 idle, 1 pressed on an item, 2 dragging
    CPoint m_pressPoint;
    CPoint m_lastPoint; // screen
    BOOL m_bDropAllowed = FALSE;
    BOOL m_bRightButton = FALSE;
    HWND m_hTarget = nullptr;
};
