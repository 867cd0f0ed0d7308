// Message maps: window messages, commands, ranges, notifications, reflection, registered and
// posted messages, timers.
#include "platform/afx/wnd/tests/WndTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two window classes, one derived from the other, record which handler ran in a shared log, and
// the fixture gives each test a fresh, live derived window. The tests send or post messages to it,
// then check the log, the counters or the returned result to see which map entry was chosen. Sent
// messages are checked at once, while posted ones and timer ticks need AfxPumpPending to run
// first.
const UINT kPingMessage = WM_USER + 7;
// Not a constant, because the id is handed out at run time; the map entry and the tests must both
// read it from here.
UINT g_registered = RegisterWindowMessage("KeloTestRegistered");

class CBaseTarget : public CWnd {
public:
    // Kept in the base so that handlers of both classes append to one sequence, which shows the
    // order they ran in.
    std::vector<std::string> log;
    afx_msg void OnBaseCommand() { log.push_back("base 100"); }
    afx_msg void OnOverridden() { log.push_back("base 101"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CWnd)
ON_COMMAND(100, OnBaseCommand)
ON_COMMAND(101, OnOverridden)
END_MESSAGE_MAP()

class CTargetWnd : public CBaseTarget {
public:
    UINT_PTR lastTimer = 0;
    int timerTicks = 0;
    UINT rangeId = 0;
    int updates = 0;
    afx_msg void OnOverridden() { log.push_back("derived 101"); }
    afx_msg void OnRange(UINT nID) { rangeId = nID; }
    // FALSE means not handled, so the search goes on to the next entry for 300.
    afx_msg BOOL OnDeclined(UINT) {
        log.push_back("declined");
        return FALSE;
    }
    afx_msg void OnAfterDecline() { log.push_back("after decline"); }
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + l); }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); }
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        lastTimer = nIDEvent;
        // The count rises before the comparison, so the third tick is the one that kills the
        // timer.
        if (++timerTicks == 3)
            KillTimer(nIDEvent); // from inside its own tick
    }
    afx_msg void OnButton() { log.push_back("clicked"); }
    // The value stored through pResult becomes what SendMessage returns for WM_NOTIFY.
    afx_msg void OnListNotify(NMHDR* pHdr, LRESULT* pResult) {
        log.push_back("notify " + std::to_string(pHdr->idFrom));
        *pResult = 42;
    }
    afx_msg void OnUpdate(CCmdUI* pCmdUI) {
        ++updates;
        pCmdUI->Enable(FALSE);
    }

    DECLARE_MESSAGE_MAP()
};

// The two entries for 300 must stay in this order, or the declining handler would not run first.
// Command 101 is found here before the base map is searched, while 100 falls through to the base.
BEGIN_MESSAGE_MAP(CTargetWnd, CBaseTarget)
ON_COMMAND(101, OnOverridden)
ON_COMMAND_RANGE(200, 209, OnRange)
ON_COMMAND_EX(300, OnDeclined)
ON_COMMAND(300, OnAfterDecline)
ON_MESSAGE(kPingMessage, OnPing)
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_WM_TIMER()
ON_BN_CLICKED(500, OnButton)
ON_NOTIFY(NM_DBLCLK, 600, OnListNotify)
ON_UPDATE_COMMAND_UI(700, OnUpdate)
END_MESSAGE_MAP()

// A button that takes its own clicks (reflection) before its parent sees them.
class CSelfButton : public CButton {
public:
    int reflected = 0;
    afx_msg void OnClicked() { ++reflected; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.CreateEx(0, AFX_WND_CLASS, "target", WS_POPUP | WS_CAPTION,
                                 CRect(0, 0, 200, 100), nullptr, 0));
    }
    // A test or a failed creation may leave no window, hence the check. Pumping afterwards
    // delivers what is still queued while wnd exists.
    void TearDown() override {
        if (wnd.m_hWnd)
            wnd.DestroyWindow();
        AfxPumpPending();
    }
    CTargetWnd wnd;
};

TEST_F(MessageMapTest, CommandsFindTheMostDerivedHandlerAndRanges) {
    wnd.SendMessage(WM_COMMAND, 100);
    wnd.SendMessage(WM_COMMAND, 101);
    wnd.SendMessage(WM_COMMAND, 205);
    EXPECT_EQ(wnd.rangeId, 205u);
    // An _EX handler that declines lets the next entry take the command.
    wnd.SendMessage(WM_COMMAND, 300);
    EXPECT_EQ(wnd.log,
              (std::vector<std::string>{"base 100", "derived 101", "declined", "after decline"}));
    // A command no map knows is not handled (nothing breaks).
    wnd.SendMessage(WM_COMMAND, 999);
    EXPECT_EQ(wnd.log.size(), 4u);
}

TEST_F(MessageMapTest, WindowMessagesReturnTheHandlersResult) {
    EXPECT_EQ(wnd.SendMessage(kPingMessage, 40, 2), 42);
    EXPECT_EQ(::SendMessage(wnd.m_hWnd, g_registered, 21, 0), 42);
    EXPECT_EQ(g_registered,
              RegisterWindowMessage("keloTestREGISTERED")); // names are case-insensitive
    EXPECT_GE(g_registered, 0xC000u);
}

TEST_F(MessageMapTest, PostedMessagesArriveFromTheQueueInOrder) {
    wnd.PostMessage(WM_COMMAND, 100);
    wnd.PostMessage(WM_COMMAND, 101);
    // Still empty here, which proves that posting does not call the handler directly.
    EXPECT_TRUE(wnd.log.empty());
    AfxPumpPending();
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"base 100", "derived 101"}));
}

TEST_F(MessageMapTest, TimersTickUntilKilledFromTheirOwnHandler) {
    ASSERT_EQ(wnd.SetTimer(17, 10), 17u);
    // The loop is bounded, so a timer that never ticks fails the test instead of hanging it.
    for (int i = 0; i < 100 && wnd.timerTicks < 3; ++i)
        AfxPumpPending(20);
    // Gives a timer that survived KillTimer time to tick again and push the count past 3.
    AfxPumpPending(60);
    EXPECT_EQ(wnd.timerTicks, 3);
    EXPECT_EQ(wnd.lastTimer, 17u);
    EXPECT_FALSE(wnd.KillTimer(17)); // already gone
}

TEST_F(MessageMapTest, ControlNotificationsReachTheParentAndReflectedOnesStayWithTheControl) {
    CButton plain;
    ASSERT_TRUE(plain.Create("Plain", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 0, 60, 20), &wnd, 500));
    plain.SendMessage(BM_CLICK);
    EXPECT_EQ(wnd.log, std::vector<std::string>{"clicked"});

    CSelfButton self;
    // Shares id 500 with the plain button, so a click that got through to the parent would add a
    // second "clicked" to the log.
    ASSERT_TRUE(self.Create("Self", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 30, 60, 50), &wnd, 500));
    self.SendMessage(BM_CLICK);
    EXPECT_EQ(self.reflected, 1);
    EXPECT_EQ(wnd.log.size(), 1u); // the parent did not see it

    // A hand-made notification: the map matches on the id 600 and the code, though the button
    // named as sender has id 500.
    NMHDR hdr{plain.m_hWnd, 600, NM_DBLCLK};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&hdr)), 42);
    EXPECT_EQ(wnd.log.back(), "notify 600");
}

TEST_F(MessageMapTest, UpdateHandlersDecideTheStateAndCommandsWithoutHandlersAreDisabled) {
    CCmdUI ui;
    ui.m_nID = 700;
    ui.DoUpdate(&wnd, TRUE);
    EXPECT_EQ(wnd.updates, 1);
    EXPECT_FALSE(ui.m_bEnabled);

    // Command 100 has no update handler, but its command handler in the base map is enough to keep
    // it enabled.
    CCmdUI handled;
    handled.m_nID = 100;
    handled.DoUpdate(&wnd, TRUE);
    EXPECT_TRUE(handled.m_bEnabled);

    CCmdUI orphan;
    orphan.m_nID = 12345;
    orphan.DoUpdate(&wnd, TRUE);
    EXPECT_FALSE(orphan.m_bEnabled);
}

TEST_F(MessageMapTest, HandlesMapBackToTheirObjectsAndWrappersComeAndGo) {
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    CWnd child;
    ASSERT_TRUE(child.Create(AFX_WND_CLASS, "child", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, 55));
    const HWND h = child.m_hWnd;
    EXPECT_EQ(wnd.GetDlgItem(55), &child);
    EXPECT_EQ(child.GetParent(), &wnd);
    EXPECT_TRUE(IsWindow(h));
    child.DestroyWindow();
    // The CWnd object outlives its window, so its handle must be cleared and the parent must no
    // longer find id 55.
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_EQ(wnd.GetDlgItem(55), nullptr);
}

} // namespace
