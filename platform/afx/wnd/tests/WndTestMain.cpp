// The wx application and the CWinApp object of the window-layer tests, and the shared helpers.
#include "platform/afx/wnd/tests/WndTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("AfxWndTests") {}
};

CTestApp theApp;

class WndEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(AfxWinInit());
        AfxEnableHelpViewer(FALSE);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WndEnvironment);

} // namespace

namespace wndtest {

CFrameWnd* ShowFrameWithPad(const char* title, const CRect& place, CWnd& pad) {
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW, place)) {
        delete frame;
        return nullptr;
    }
    frame->ShowWindow(SW_SHOW);
    CRect client;
    frame->GetClientRect(&client);
    if (!kelotest::gui::WaitActive(frame) ||
        !pad.Create(nullptr, "pad", WS_CHILD | WS_VISIBLE, client, frame, 1)) {
        frame->DestroyWindow();
        return nullptr;
    }
    kelotest::gui::Deliver();
    return frame;
}

void RegisterDialog(UINT id, const char* caption, short cx, short cy,
                    std::initializer_list<Item> items, DWORD style) {
    AfxDialogTemplate t;
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    for (const Item& i : items)
        t.items.push_back(AfxDialogItem{i.cls, i.text, i.id, i.style | WS_CHILD | WS_VISIBLE, 0,
                                        i.x, i.y, i.cx, i.cy});
    AfxRegisterDialogTemplate(nullptr, MAKEINTRESOURCE(id), t);
}

COLORREF PixelAt(CDC& dc, int x, int y) {
    return dc.GetPixel(x, y);
}

} // namespace wndtest
