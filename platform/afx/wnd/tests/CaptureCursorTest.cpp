// The pointer while a window holds the mouse: the cursor the program sets shows on the screen at
// once, the one set before the mouse was taken as well as every later one, also where the pointer
// has left the window; the release gives the window's own pointer back. The pointer is read back
// from the X server (XFixes), since the toolkit's grab, not the windows' cursors, decides what it
// shows.
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/ScreenPointer.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace kelotest::gui;

namespace {

// Holds the mouse while the left button is down; left of its middle it asks for the cross, right
// of it for the sizing arrows, on the window or off it; the release lets go and gives the
// pointer back.
class CPointerPad : public CWnd {
public:
    afx_msg void OnLButtonDown(UINT, CPoint point) {
        ShowShapeFor(point);
        SetCapture();
    }
    afx_msg void OnMouseMove(UINT, CPoint point) {
        if (GetCapture() == this)
            ShowShapeFor(point);
    }
    afx_msg void OnLButtonUp(UINT, CPoint) {
        ::ReleaseCapture();
        ::SetCursor(nullptr);
    }
    DECLARE_MESSAGE_MAP()

private:
    void ShowShapeFor(CPoint point) {
        CRect client;
        GetClientRect(&client);
        ::SetCursor(::LoadCursor(nullptr, point.x < client.Width() / 2 ? IDC_CROSS : IDC_SIZEWE));
    }
};

BEGIN_MESSAGE_MAP(CPointerPad, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(CaptureCursor, TheHeldPointerShowsEveryCursorTheProgramSets) {
    CPointerPad pad;
    CFrameWnd* frame = wndtest::ShowFrameWithPad("Pointer", CRect(60, 60, 520, 340), pad);
    ASSERT_NE(frame, nullptr);
    const wxRect area = ScreenRect(&pad);
    const wxPoint left(area.x + area.width / 4, area.y + area.height / 2);
    const wxPoint right(area.x + area.width * 3 / 4, area.y + area.height / 2);
    const wxPoint awayRight(area.GetRight() + 60, area.y + area.height / 2);
    const wxPoint awayBelowLeft(left.x, area.GetBottom() + 60);

    User user;
    wxUIActionSimulator sim;
    user.MoveTo(left);
    const PointerPicture own = ScreenPointer();
    ASSERT_GT(own.width, 0) << "no pointer read from the X server";

    // The cursor set just before the mouse is taken shows, not the window's own.
    sim.MouseDown();
    PointerPicture cross;
    EXPECT_TRUE(WaitUntil([&] {
        cross = ScreenPointer();
        return ::GetCursor() != nullptr && !(cross == own);
    })) << "still "
        << own;

    // Each cursor set while the mouse is held shows at once, on the window and off it (where the
    // grab alone decides what the screen shows).
    user.MoveTo(right);
    PointerPicture sizing;
    EXPECT_TRUE(WaitUntil([&] {
        sizing = ScreenPointer();
        return !(sizing == cross) && !(sizing == own);
    })) << "still "
        << sizing;
    user.MoveTo(left);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPointer() == cross; })) << ScreenPointer();
    user.MoveTo(awayRight);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPointer() == sizing; })) << ScreenPointer();
    user.MoveTo(awayBelowLeft);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPointer() == cross; })) << ScreenPointer();
    user.MoveTo(awayRight);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPointer() == sizing; })) << ScreenPointer();

    // Let go over the window: its own pointer again.
    user.MoveTo(left);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPointer() == cross; })) << ScreenPointer();
    sim.MouseUp();
    EXPECT_TRUE(WaitUntil([&] { return CWnd::GetCapture() == nullptr && ScreenPointer() == own; }))
        << ScreenPointer() << ", before " << own;
    pad.DestroyWindow();
    frame->DestroyWindow();
    AfxPumpPending();
}

} // namespace
