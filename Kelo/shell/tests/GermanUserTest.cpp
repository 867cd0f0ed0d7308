// Kelo started in German, its dialogs opened as a user opens them: with the German menus' letters
// and the tool bar. Every window shows the language module's texts, not the program's English.
#include "Kelo/devices/DriveDialogsResource.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ProgramUserSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class GermanUserTest : public ProgramUserFixture {
protected:
    void SetUp() override {
        ProgramUserFixture::SetUp();
        m_session.Stop();
        CProfileStore("Software\\Zarvel\\Kelo - Caldra")
            .WriteString("Language", "Current", "German");
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_TRUE(WaitActive(Frame()));
    }
    void TearDown() override {
        ProgramUserFixture::TearDown();
        AfxSetResourceHandle(nullptr); // the program's own texts for the tests that follow
    }

    // The next modal window: its caption and the texts of the given controls, a screenshot, and
    // Cancel (or Escape where it has no Cancel button).
    void Expect(ModalScript& script, const std::string& caption,
                std::vector<std::pair<int, std::string>> items, const std::string& shot) {
        script.Then([this, caption, items, shot](CWnd* modal) {
            EXPECT_EQ(TextOf(modal), caption);
            for (const auto& [id, text] : items) {
                CWnd* item = modal->GetDlgItem(id);
                EXPECT_NE(item, nullptr) << caption << ": " << id;
                if (item) {
                    EXPECT_EQ(TextOf(item), text) << caption << ": " << id;
                }
            }
            SaveScreenshot(modal, shot);
            if (modal->GetDlgItem(IDCANCEL) != nullptr)
                m_user.ClickItem(modal, IDCANCEL);
            else
                m_user.Press(WXK_ESCAPE);
        });
    }
};

// The New sheet from the tool bar (its pages are those of the Write sheet, which an empty
// compilation does not offer), then Choose Recorder, CD-Info and Erase from the CD-Recorder menu
// by their letters.
TEST_F(GermanUserTest, TheSheetsAndTheRecordersDialogsSpeakGerman) {
    ModalScript newSheet;
    newSheet.Then([this](CWnd* sheet) {
        EXPECT_EQ(TextOf(sheet), "Neue Zusammenstellung");
        EXPECT_EQ(TextOf(sheet->GetDlgItem(IDCANCEL)), "Abbrechen");
        SaveScreenshot(sheet, "german-new-sheet.png");
        m_user.ClickItem(sheet, IDOK);
    });
    ASSERT_TRUE(m_user.ClickTool(Frame()->GetToolBar(), ID_FILE_NEW));
    ASSERT_TRUE(newSheet.WaitDone());
    ASSERT_TRUE(WaitUntil([this] { return Frame()->MDIGetActive() != nullptr; }));

    ModalScript choose;
    Expect(choose, "Recorder auswählen",
           {{IDC_RECORDER_INFO_GROUP, "Recorder-Informationen"},
            {IDC_LABEL_MAX_SPEED, "Maximale Geschwindigkeit:"},
            {IDCANCEL, "Abbrechen"}},
           "german-choose-recorder.png");
    m_user.ChooseMenuItem('R', 'R');
    EXPECT_TRUE(choose.WaitDone());

    ModalScript info;
    Expect(info, "CD-Info (RICOH    MP6200S)", {{IDC_CDINFO_TOTAL_LABEL, "Gesamtkapazität:"}},
           "german-cd-info.png");
    m_user.ChooseMenuItem('R', 'I');
    EXPECT_TRUE(info.WaitDone());

    // The emulated recorder holds a blank CD-R, or, after the tests before this one, no disc or
    // its tray out: Erase says, in German, that it cannot erase it or what the drive lacks.
    AfxClearMessageBoxLog();
    m_user.ChooseMenuItem('R', 'L');
    EXPECT_TRUE(WaitUntil([] {
        for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
            for (const char* german :
                 {"Dies ist kein CD-ReWritable-Medium und kann daher nicht gelöscht werden.",
                  "Die Schublade des Laufwerks ist offen.\n\nCD einlegen und die Schublade "
                  "schließen?",
                  "Im Laufwerk liegt keine CD.\n\nBitte legen Sie eine CD ein und versuchen Sie es "
                  "erneut."})
                if (box.text == german)
                    return true;
        return false;
    })) << "Erase said nothing in German";
}

} // namespace
