// A frame split into two views side by side: the panes' places, the frame's active view, and the
// bar between them dragged with the mouse, never past the left column's minimum.
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

namespace {

// A frame is filled with a splitter of one row and two columns, and the bar between them is
// dragged with simulated mouse input. The splitter makes its panes from the view's runtime class,
// which is why the view is declared for dynamic creation. Sizes are compared in the splitter's
// client coordinates, while the mouse works in screen coordinates, and pending events have to be
// delivered before a new layout is read.
class CPaneView : public CView {
    DECLARE_DYNCREATE(CPaneView)
public:
    void OnDraw(CDC* pDC) override {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(230, 230, 250));
    }
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

class CSplitFrame : public CFrameWnd {
public:
    CSplitterWnd m_split;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override {
        (void)lpcs;
        // The grid has to exist before CreateView can put a view into one of its cells.
        if (!m_split.CreateStatic(this, 1, 2))
            return FALSE;
        if (!m_split.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(20, 100), pContext) ||
            !m_split.CreateView(0, 1, RUNTIME_CLASS(CPaneView), CSize(20, 50), pContext))
            return FALSE;
        // Width 150 with a minimum of 50 replaces the 20 given to CreateView; RecalcLayout then
        // moves the panes to match.
        m_split.SetColumnInfo(0, 150, 50);
        m_split.RecalcLayout();
        return TRUE;
    }
};

// The pane's place in the splitter's client area.
CRect PaneRect(CSplitterWnd& split, int col) {
    const wxRect r = split.GetPane(0, col)->GetWx()->GetRect();
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

TEST(Splitter, PanesSitSideBySideAndTheBarFollowsTheMouse) {
    auto* frame = new CSplitFrame;
    CCreateContext ctx;
    ASSERT_TRUE(frame->Create(nullptr, "Split", WS_OVERLAPPEDWINDOW, CRect(40, 40, 560, 400),
                              nullptr, nullptr, 0, &ctx));
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(kelotest::gui::WaitActive(frame));
    frame->RecalcLayout();
    kelotest::gui::Deliver();

    CSplitterWnd& split = frame->m_split;
    // The columns are 0 and 1, so asking for column 2 gives null.
    EXPECT_EQ(split.GetPane(0, 2), nullptr);
    EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
    int row = -1, col = -1;
    EXPECT_TRUE(split.IsChildPane(split.GetPane(0, 1), &row, &col));
    EXPECT_EQ(col, 1);
    // The splitter carries the id of the frame's main pane, and the view in column 1 has the next
    // one.
    EXPECT_EQ(split.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(split.GetPane(0, 1)->GetDlgCtrlID(), AFX_IDW_PANE_FIRST + 1);

    CRect client;
    split.GetClientRect(&client);
    CRect left = PaneRect(split, 0), right = PaneRect(split, 1);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.Width(), 150);
    EXPECT_EQ(right.left, 150 + CSplitterWnd::kBarSize);
    EXPECT_EQ(right.right, client.right);
    int cur = 0, min = 0;
    split.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 150);
    EXPECT_EQ(min, 50);

    // Drag the bar 100 pixels to the right, then far to the left: the left column stops at its
    // minimum.
    CPoint origin(0, 0);
    split.ClientToScreen(&origin);
    CRect screen(origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height());
    wxUIActionSimulator sim;
    // Aims at the middle of the bar, which starts where the 150-pixel left column ends.
    const int barX = screen.left + 150 + CSplitterWnd::kBarSize / 2;
    const int barY = screen.top + client.Height() / 2;
    auto drag = [&](int toX) {
        kelotest::gui::User user;
        user.MoveTo(wxPoint(barX, barY));
        sim.MouseDown();
        // The press is delivered before the pointer moves, so that the splitter is already
        // dragging when the motion arrives.
        kelotest::gui::Deliver();
        user.MoveTo(wxPoint(toX, barY));
        sim.MouseUp();
        kelotest::gui::Deliver();
    };
    drag(barX + 100);
    left = PaneRect(split, 0);
    // The 100 pixels of the drag are added to the starting width: 150 + 100 = 250.
    EXPECT_EQ(left.Width(), 250);
    EXPECT_EQ(PaneRect(split, 1).left, left.right + CSplitterWnd::kBarSize);
    kelotest::gui::SaveScreenshot(frame, "afxwnd-splitter.png");

    // The bar is now 100 pixels further right.
    const int movedX = barX + (left.Width() - 150);
    kelotest::gui::User user;
    user.MoveTo(wxPoint(movedX, barY));
    sim.MouseDown();
    kelotest::gui::Deliver();
    // Letting go 5 pixels from the left edge asks for far less than the minimum, so the column has
    // to stop at 50.
    user.MoveTo(wxPoint(screen.left + 5, barY));
    sim.MouseUp();
    kelotest::gui::Deliver();
    EXPECT_EQ(PaneRect(split, 0).Width(), 50);

    // Growing the frame gives the room to the last column.
    frame->MoveWindow(40, 40, 700, 400);
    // The window system may apply the new size later, so the outer width is polled before the
    // layout is worked out again.
    ASSERT_TRUE(kelotest::gui::WaitUntil([&] {
        CRect now;
        frame->GetWindowRect(&now);
        return now.Width() == 700;
    }));
    frame->RecalcLayout();
    split.GetClientRect(&client);
    EXPECT_EQ(PaneRect(split, 1).right, client.right);
    EXPECT_EQ(PaneRect(split, 0).Width(), 50);
    // The frame was made with new and is not deleted here: a CFrameWnd deletes itself once its
    // window is destroyed. split refers to a member of it, so neither may be used from here on.
    frame->DestroyWindow();
    AfxPumpPending();
}

} // namespace
