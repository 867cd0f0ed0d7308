/*
 * Handles the mouse, font, selection and help messages that the browser panes treat alike, and
 * leaves the rows, the press gesture and the dragged paths to virtual methods. Both button presses
 * go to Press with a flag for the button, and moves reach the row view only when m_drag does not
 * claim them. Each pane keeps its own m_font, made from the browser font and replaced in
 * OnSetFont.
 */
#include "Kelo/foundation/filebrowser/BrowserPane.h"

#include "Kelo/foundation/filebrowser/BrowserCommands.h"
#include "Kelo/foundation/filebrowser/FileBrowserResource.h"

IMPLEMENT_DYNAMIC(CBrowserPane, CFontRowView)

BEGIN_MESSAGE_MAP(CBrowserPane, CFontRowView)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETFONT()
ON_COMMAND(ID_FSL_SELECT_ALL, OnSelectAll)
ON_COMMAND(ID_FSL_INVERT_SELECTION, OnInvertSelection)
ON_COMMAND(ID_FSL_FONT, OnChooseFont)
ON_COMMAND(ID_FSL_HELP, OnBrowserHelp)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CBrowserPane::CBrowserPane(Layout layout) : CFontRowView(layout) {
    m_font.CreateFontIndirect(&GetBrowserFont());
}

LOGFONT CBrowserPane::GetPaneFont() const {
    LOGFONT lf{};
    m_font.GetLogFont(&lf);
    return lf;
}

int CBrowserPane::SelectedCount() {
    int count = 0;
    for (int row = 0; row < GetEntryCount(); ++row)
        count += IsRowSelected(row) ? 1 : 0;
    return count;
}

void CBrowserPane::OnSelectAll() {
    for (int row = 0; row < GetEntryCount(); ++row)
        SetRowSelected(row, TRUE);
    InvalidateRows(TRUE);
}

void CBrowserPane::OnInvertSelection() {
    for (int row = 0; row < GetEntryCount(); ++row)
        SetRowSelected(row, !IsRowSelected(row));
    InvalidateRows(TRUE);
}

void CBrowserPane::OnLButtonDown(UINT nFlags, CPoint point) {
    Press(nFlags, point, FALSE);
}

void CBrowserPane::OnRButtonDown(UINT nFlags, CPoint point) {
    Press(nFlags, point, TRUE);
}

void CBrowserPane::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_drag.Move(this, nFlags, point))
        return;
    CFontRowView::OnMouseMove(nFlags, point);
}

bool CBrowserPane::Release(UINT nFlags, CPoint point) {
    CFontRowView::OnLButtonUp(nFlags, point);
    // The lambda delays DraggedPaths until a drop is known to be allowed, so an ordinary click
    // builds no path list.
    return m_drag.Release(this, [this] { return DraggedPaths(); });
}

void CBrowserPane::OnLButtonUp(UINT nFlags, CPoint point) {
    Release(nFlags, point);
}

void CBrowserPane::OnSetFont(CFont* pFont, BOOL bRedraw) {
    LOGFONT lf{};
    // The description is read before m_font is deleted, so a font that is null or cannot be read
    // leaves the present one in place.
    if (!pFont || !pFont->GetLogFont(&lf))
        return;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    // Rows and header are as high as the font: the scroll range follows.
    UpdateScrollSizes();
    if (bRedraw)
        Invalidate(TRUE);
}

void CBrowserPane::OnChooseFont() {
    // Nothing is stored here: the new font comes back to this pane as WM_SETFONT, by the same way
    // as to its neighbour.
    ChooseBrowserFont(this, GetPaneFont());
}

void CBrowserPane::OnBrowserHelp() {
    ShowBrowserHelp();
}

LRESULT CBrowserPane::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    ShowBrowserHelp();
    return TRUE;
}
