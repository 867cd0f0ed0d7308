// CD-Copy as a person reaches it: the command of the File menu opens the write sheet of a CD copy
// document; cancelled, nothing is copied and Kelo goes on with its main window.
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class CdCopyUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_boxes.push_back(box.text.Str());
            return IDOK;
        });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
    }

    ScopedConfig m_config;
    AppSession m_session;
    std::vector<std::string> m_boxes;
};

TEST_F(CdCopyUserTest, CdCopyFromTheFileMenuOpensTheWriteSheetOfACopy) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    CMainFrame* frame = theApp.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitActive(frame));

    CString caption;
    User user;
    ModalScript script;
    script.Then([&](CWnd* sheet) {
        sheet->GetWindowText(caption);
        SaveScreenshot(sheet, "cd-copy-write-sheet.png");
        user.ClickItem(sheet, IDCANCEL);
    });
    user.ChooseMenuItem('F', 'D');
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(caption, CString("Write CD"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(WaitActive(frame));
}

} // namespace
