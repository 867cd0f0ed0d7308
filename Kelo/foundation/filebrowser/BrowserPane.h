// CBrowserPane: what the folder tree and the file list of the file browser share. Both draw in
// the browser font (a new pane starts with it; the font command chooses another, which each pane
// of the window takes through WM_SETFONT), both open the browser's help topic (the Help command
// and F1), and both run the browser drag on the same mouse plumbing: a press is the pane's own
// gesture, moves drive the drag, a release ends it.
#pragma once

#include "Kelo/foundation/filebrowser/BrowserDrag.h"
#include "Kelo/foundation/rowview/FontRowView.h"

#include <string>
#include <vector>

class CBrowserPane : public CFontRowView {
    DECLARE_DYNAMIC(CBrowserPane)
public:
    const CBrowserDrag& GetDrag() const { return m_drag; }
    // The font the pane draws with.
    LOGFONT GetPaneFont() const;
    // The pane's rows, and how many of them are selected.
    virtual int GetEntryCount() const = 0;
    int SelectedCount();
    // The paths a drag from the pane carries.
    virtual std::vector<std::string> DraggedPaths() = 0;

protected:
    explicit CBrowserPane(Layout layout);

    // A press of either button: the pane's own gesture (selection, arming the drag).
    virtual void Press(UINT nFlags, CPoint point, BOOL rightButton) = 0;
    // The button's release: the drag ends; true when something was dropped.
    bool Release(UINT nFlags, CPoint point);

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSelectAll();
    afx_msg void OnInvertSelection();
    afx_msg void OnSetFont(CFont* pFont, BOOL bRedraw);
    afx_msg void OnChooseFont();
    afx_msg void OnBrowserHelp();
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

protected:
    CBrowserDrag m_drag;
};
