// The window layer on a machine without a display: starting it says so instead of crashing, no
// window or dialog is made, and the message functions still serve the posted messages, as a
// command-line program that shares the program's documents needs them.
#include "platform/afx/wnd/CDialog.h"
#include "platform/afx/wnd/CWinApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CNoDisplayApp : public CWinApp {
public:
    CNoDisplayApp() : CWinApp("NoDisplayTest") {}
};

TEST(NoDisplay, TheLayerStartsWithoutWindowsAndStillPassesPostedMessages) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "the test runs with no display named";
    static CNoDisplayApp app;
    EXPECT_FALSE(AfxWinInit());
    EXPECT_STREQ(AfxGetAppName(), "NoDisplayTest");

    CDialog dialog(9300);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);

    AfxPumpPending();
    PostQuitMessage(3);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

} // namespace
