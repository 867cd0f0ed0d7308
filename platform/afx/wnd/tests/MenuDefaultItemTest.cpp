// A menu's default item is drawn in bold: a right click opens a menu of two items of the same
// text, the first its default, and the picture of the open menu shows more ink on the first.
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <vector>

using namespace kelotest::gui;

namespace {

constexpr UINT kFirst = 35200, kSecond = 35201;
// Where the menu opens in the window: away from the pointer, so that no item is lit.
const CPoint kMenuAt(40, 30);

class CMenuPad : public CWnd {
public:
    UINT chosen = 0;
    afx_msg void OnRButtonUp(UINT, CPoint) {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kFirst, "&Same text");
        menu.AppendMenu(MF_STRING, kSecond, "&Same text");
        menu.SetDefaultItem(kFirst);
        CPoint at = kMenuAt;
        ClientToScreen(&at);
        chosen = static_cast<UINT>(
            menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, this));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuPad, CWnd)
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

// The dark pixels of each line of text in a part of a picture, top to bottom.
std::vector<int> InkPerLine(const wxImage& shot, const wxRect& part) {
    std::vector<int> lines;
    bool inLine = false;
    for (int y = part.y; y < part.GetBottom() && y < shot.GetHeight(); ++y) {
        int ink = 0;
        for (int x = part.x; x < part.GetRight() && x < shot.GetWidth(); ++x)
            if (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 3 * 100)
                ++ink;
        if (ink > 0 && !inLine)
            lines.push_back(0);
        if (ink > 0)
            lines.back() += ink;
        inLine = ink > 0;
    }
    return lines;
}

TEST(MenuDefaultItem, TheDefaultItemIsDrawnBold) {
    CMenuPad pad;
    CFrameWnd* frame = wndtest::ShowFrameWithPad("Menu", CRect(60, 60, 460, 300), pad);
    ASSERT_NE(frame, nullptr);

    // Once the menu is open and drawn: its picture, then Escape (again, until it has closed).
    std::vector<int> lines;
    int ticks = 0;
    bool open = false, pictured = false;
    pad.GetWx()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        open = true;
        e.Skip();
    });
    pad.GetWx()->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
        open = false;
        e.Skip();
    });
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!open || ++ticks % 10 != 0)
            return;
        if (!pictured) {
            pictured = true;
            wxImage shot;
            const std::filesystem::path file = SaveScreen("afxwnd-menu-default-item.png");
            if (!file.empty() && shot.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) {
                CPoint at = kMenuAt;
                pad.ClientToScreen(&at);
                lines = InkPerLine(shot, wxRect(at.x, at.y, 160, 90));
            }
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    timer.Start(50);

    User user;
    const wxRect area = ScreenRect(&pad);
    user.MoveTo(wxPoint(area.x + 10, area.y + 10));
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(WaitUntil([&] { return pictured && !open; }));
    Deliver();
    timer.Stop();
    EXPECT_EQ(pad.chosen, 0u);

    // The two lines of the same text: the bold one takes clearly more ink.
    ASSERT_GE(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_GT(lines[0] * 10, lines[1] * 12) << testing::PrintToString(lines);
    pad.DestroyWindow();
    frame->DestroyWindow();
    AfxPumpPending();
}

} // namespace
