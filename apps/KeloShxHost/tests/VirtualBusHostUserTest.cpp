// The Volumes page tried without hardware, as a person tries it: Kelo's virtual bus stands in for
// the machine's drives (KELO_VIRTUAL_BUS names a bus with an emulated recorder holding a disc of
// three sessions made by xorriso), and the host is run as the command line runs it, with nothing
// set up for it. A drive letter that is no CD drive is refused with a message that names the CD
// drive there is; with that letter the page lists the three sessions as isoinfo reads them, and
// Apply mounts the one chosen through the mount driver that comes with the bus.
#include "apps/KeloShxHost/ShxHost.h"
#include "apps/KeloShxHost/tests/ThreeSessionDisc.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CListCtrl.h"
#include "platform/afx/wnd/CPropertySheet.h"
#include "platform/mount/EmulatedMountLayer.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kelotest::gui;

namespace {

constexpr int kListId = 1002;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("KeloShxHostBusTests") {}
};

CTestApp theApp;

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(AfxWinInit());
        AfxEnableHelpViewer(FALSE);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(VirtualBusHostUserTest, TheHostListsAndMountsTheSessionsOfAnEmulatedRecordersDisc) {
    kelotest::TempDir temp;
    std::vector<shxtest::Session> sessions;
    ASSERT_NO_FATAL_FAILURE(shxtest::MakeThreeSessionDisc(temp.Path(), &sessions));
    kelotest::ScopedEnvironment bus("KELO_VIRTUAL_BUS", (temp.Path() / "bus").string().c_str());
    AfxClearMessageBoxLog();
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });

    // A letter no drive has: the host says so, and names the CD drive there is.
    EXPECT_EQ(ShowDriveProperties({"A:"}), 1);
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    const std::string why = AfxGetMessageBoxLog()[0].text.Str();
    const std::string prefix = "There is no CD drive at A:\\. The CD drives are ";
    ASSERT_EQ(why.rfind(prefix, 0), 0u) << why;
    ASSERT_EQ(why.size(), prefix.size() + 4) << "one CD drive: " << why;
    const std::string drive = why.substr(prefix.size(), 2);
    ASSERT_EQ(why.substr(prefix.size() + 2), "\\.") << why;

    std::vector<std::vector<std::string>> rows;
    auto* mount =
        dynamic_cast<mountlayer::CEmulatedMountLayer*>(mountlayer::ActiveMountLayer().get());
    ASSERT_NE(mount, nullptr) << "the bus brought no mount driver";
    User user;
    ModalScript script;
    script.Then([&](CWnd* sheet) {
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(TextOf(sheet), drive + "\\ Properties");
        auto* properties = dynamic_cast<CPropertySheet*>(sheet);
        ASSERT_NE(properties, nullptr);
        CPropertyPage* page = properties->GetActivePage();
        ASSERT_NE(page, nullptr);
        auto* list = static_cast<CListCtrl*>(page->GetDlgItem(kListId));
        ASSERT_NE(list, nullptr) << "the page has no volume list";
        ASSERT_TRUE(WaitFor("three volume lines", [&] { return list->GetItemCount() == 3; }))
            << list->GetItemCount();
        for (int row = 0; row < 3; ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < 5; ++column)
                cells.push_back(list->GetItemText(row, column).Str());
            rows.push_back(cells);
        }
        // The second session, then Apply.
        CRect rect;
        ASSERT_TRUE(list->GetItemRect(1, &rect, 0));
        CPoint at = rect.CenterPoint();
        list->ClientToScreen(&at);
        user.ClickAt(wxPoint(at.x, at.y));
        CWnd* apply = sheet->GetDlgItem(ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        ASSERT_TRUE(WaitFor("Apply enabled", [&] { return apply->IsWindowEnabled(); }));
        SaveScreenshot(sheet, "volumes-page-virtual-bus.png");
        user.Click(apply);
        ASSERT_TRUE(
            WaitFor("the mount of the second session", [&] { return !mount->Mounts().empty(); }));
        EXPECT_TRUE(user.ClickItem(sheet, IDOK));
    });
    EXPECT_EQ(ShowDriveProperties({drive}), 0);
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
    AfxSetMessageBoxHook(nullptr);
    AfxPumpPending();

    shxtest::ExpectSessionLines(rows, sessions);
    const auto mounts = mount->Mounts();
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].drive, drive[0] - 'A');
    EXPECT_EQ(mounts[0].start, sessions[1].start);
}

} // namespace
