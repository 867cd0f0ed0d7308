// Every dialog of the program, in English and in German as the language module has it, shown on
// the screen as its template lays it out: no push button, check box or radio button shows its
// label cut short. The templates were drawn for another font; a label that does not fit widens
// the whole template ("Delete ind...", "Stop playi...", "Abspi...", "Image-Datei hinz..." were
// cut). Pictures of a few of the dialogs that were go to the test artefacts.
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/ButtonLabel.h"
#include "platform/win32/Module.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/window.h>

#include <set>
#include <string>
#include <vector>

using namespace kelotest::gui;

namespace {

std::string Key(const AfxDialogResource& d) {
    return d.name ? std::string(d.name) : "#" + std::to_string(d.id);
}

// The dialogs the test keeps pictures of: the index editor, the play bar, the hybrid page.
const std::set<std::string> kPictured = {"#104", "#257", "#295"};

class ButtonLabelsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_frame = new CFrameWnd;
        ASSERT_TRUE(
            m_frame->Create(nullptr, "Dialogs", WS_OVERLAPPEDWINDOW, CRect(20, 20, 900, 700)));
        m_frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitShown(m_frame));
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        if (m_german)
            FreeLibrary(m_german);
        if (m_frame)
            m_frame->DestroyWindow();
        AfxSetMessageBoxHook(nullptr);
        Deliver();
    }

    // Shows every dialog of the program's tables from the current resources and names the labels
    // drawn cut short.
    std::vector<std::string> CutLabels(const std::string& language) {
        std::vector<std::string> cut;
        const AfxResourceTables* program = AfxFindResourceTables(AfxGetInstanceHandle());
        EXPECT_NE(program, nullptr);
        if (!program)
            return cut;
        for (UINT i = 0; i < program->dialogCount; ++i) {
            const AfxDialogResource& resource = program->dialogs[i];
            const std::string key = Key(resource);
            CDialog dialog;
            const LPCSTR name = resource.name ? resource.name : MAKEINTRESOURCE(resource.id);
            if (!dialog.Create(name, m_frame))
                continue; // a template whose controls need its own class's code
            dialog.ShowWindow(SW_SHOW);
            // A label's width is known once the dialog is made; the pictured dialogs wait until
            // the screen shows them, the others until the toolkit has them shown.
            const bool pictured = kPictured.count(key) != 0;
            if (!(pictured ? WaitShown(&dialog) : WaitFor("the dialog shown", [&] {
                    return dialog.GetWx()->IsShownOnScreen();
                }))) {
                ADD_FAILURE() << key << " not shown";
                dialog.DestroyWindow();
                continue;
            }
            Deliver();
            for (CWnd* child = dialog.GetWindow(GW_CHILD); child;
                 child = child->GetWindow(GW_HWNDNEXT))
                if (child->IsWindowVisible() && afxwnd::IsButtonLabelCut(child->GetWx()))
                    cut.push_back(key + " \"" + TextOf(child) + "\"");
            if (pictured)
                SaveScreenshot(&dialog, "labels-" + language + "-" + key.substr(1) + ".png");
            dialog.DestroyWindow();
            Deliver();
        }
        return cut;
    }

    CFrameWnd* m_frame = nullptr;
    HINSTANCE m_german = nullptr;
};

TEST_F(ButtonLabelsGuiTest, NoButtonLabelIsCutInEnglishOrInGerman) {
    std::string text;
    for (const std::string& label : CutLabels("english"))
        text += label + "\n";
    EXPECT_EQ(text, "") << "labels cut in English";

    m_german = LoadLibrary(GERMAN_MODULE);
    ASSERT_NE(m_german, nullptr) << GERMAN_MODULE;
    AfxSetResourceHandle(m_german);
    text.clear();
    for (const std::string& label : CutLabels("german"))
        text += label + "\n";
    EXPECT_EQ(text, "") << "labels cut in German";
}

} // namespace
