// The rule table of ISO names reached as a person reaches it: View > ISO-Conversion from the
// keyboard, a rule typed and inserted with real events, OK. The rule is saved into the table
// file and the name rules use it at once.
#include "Kelo/iso/IsoDoc.h"
#include "Kelo/iso/ui/IsoDialogsResource.h"
#include "Kelo/iso/ui/IsoOptionDialogs.h"
#include "Kelo/shell/ConversionTable.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class IsoConversionUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
        // The table lies beside the help file: here in the test's own folder.
        theApp.SetHelpFilePath((m_dir.Path() / "Kelo.HLP").string().c_str());
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }

    kelotest::TempDir m_dir;
    ScopedConfig m_config;
    AppSession m_session;
    User m_user;
};

bool HasUserRule(const std::string& text, const std::string& abbreviation) {
    const auto& rules = GetIsoConversionLists().user;
    return std::find(rules.begin(), rules.end(), std::pair{text, abbreviation}) != rules.end();
}

TEST_F(IsoConversionUserTest, TheViewMenuOpensTheRuleTableAndOkSavesAndAppliesTheRule) {
    ASSERT_FALSE(HasUserRule("Kelorecord", "Krec"));
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        EXPECT_NE(dynamic_cast<CDlgIsoConversion*>(dialog), nullptr);
        for (auto [id, text] :
             {std::pair{IDC_CONV_TEXT, "Kelorecord"}, std::pair{IDC_CONV_ABBREVIATION, "Krec"}}) {
            EXPECT_TRUE(m_user.ClickItem(dialog, id));
            Settle();
            m_user.Type(text);
        }
        Settle();
        EXPECT_TRUE(m_user.ClickItem(dialog, IDC_CONV_INSERT));
        Settle();
        SaveScreenshot(dialog, "iso-conversion-from-menu.png");
        EXPECT_TRUE(m_user.ClickItem(dialog, IDOK));
    });
    m_user.Press('V', wxMOD_ALT);
    Settle(20);
    m_user.Press('C');
    ASSERT_TRUE(script.WaitDone()) << "View > ISO-Conversion showed no dialog";

    EXPECT_TRUE(HasUserRule("Kelorecord", "Krec"));
    CConversionTable saved;
    ASSERT_TRUE(saved.Load((m_dir.Path() / "Kelo.CNV").string().c_str()));
    bool found = false;
    for (int i = 0; i < saved.m_texts.GetSize() && i < saved.m_abbreviations.GetSize(); ++i)
        found = found || (saved.m_texts[i] == "Kelorecord" && saved.m_abbreviations[i] == "Krec");
    EXPECT_TRUE(found) << "the rule is not in the saved table";
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

} // namespace
