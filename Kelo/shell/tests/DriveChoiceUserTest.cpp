// Choosing the recorder and the source drive as a person does: the tool-bar button opens
// "Choose Recorder", a click on a row and OK choose, and the choice is still there when Kelo is
// started again. The bus (tests/data/two-recorders.bus) holds two recorders and two readers.
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/audio/tests/AudioDocTestSupport.h"
#include "Kelo/compilations/audio/ui/AudioFrame.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/DriveDialogsResource.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/RecorderDlg.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/win32/ShellOpenChannel.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

class DriveChoiceUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    void StartKelo() {
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
    }

    // The rows of a filled drive dialog, as they are drawn.
    static std::vector<std::string> Rows(CRecorderDlg& dialog) {
        std::vector<std::string> rows;
        for (int row = 0; row < dialog.GetRowCount(); ++row)
            rows.push_back(dialog.GetRowText(row).Str());
        return rows;
    }
    static int RowStarting(CRecorderDlg& dialog, const std::string& name) {
        for (int row = 0; row < dialog.GetRowCount(); ++row)
            if (dialog.GetRowText(row).Str().rfind(name, 0) == 0)
                return row;
        return -1;
    }
    // Runs a step's checks on the dialog; a check that gives up leaves no dialog open behind it.
    template <class Body> static void Guarded(User& user, CWnd* modal, Body&& body) {
        body();
        if (::testing::Test::HasFatalFailure() && modal && modal->GetSafeHwnd())
            user.ClickItem(modal, IDCANCEL);
    }
    // Clicks the middle of a row of the dialog's list.
    static void ClickRow(User& user, CRecorderDlg& dialog, int row) {
        CRect rect;
        ASSERT_NE(dialog.GetDeviceList().GetItemRect(row, &rect), LB_ERR);
        dialog.GetDeviceList().ClientToScreen(&rect);
        user.ClickAt(wxPoint(rect.CenterPoint().x, rect.CenterPoint().y));
    }
    static std::string CurrentRecorder() {
        CRecorder* recorder = GetCurrentRecorder();
        return recorder ? recorder->GetName().Str() : std::string();
    }
    static std::string CurrentSource() {
        CCDRomReader* reader = GetCurrentSourceDrive();
        return reader ? reader->GetName().Str() : std::string();
    }

    ScopedConfig m_config;
    AppSession m_session;
};

// Two recorders: neither is taken at start-up, Choose Recorder is there to pick one, the dialog
// lists both with their addresses, and the one the user clicks is the recorder from then on,
// also after a restart, where the dialog shows it selected; Cancel leaves it so.
TEST_F(DriveChoiceUserTest, TheChosenRecorderIsKeptAcrossARestart) {
    StartKelo();
    User user;
    EXPECT_EQ(CurrentRecorder(), "") << "with two recorders the user chooses";

    ModalScript choose;
    choose.Then([&](CWnd* modal) {
        Guarded(user, modal, [&] {
            auto* dialog = dynamic_cast<CRecorderDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return dialog->IsFilled(); }));
            std::vector<std::string> rows = Rows(*dialog);
            const int ricoh = RowStarting(*dialog, "RICOH    MP6200S\t1\t");
            const int yamaha = RowStarting(*dialog, "YAMAHA   CDR401\t2\t");
            EXPECT_GE(ricoh, 0) << ::testing::PrintToString(rows);
            ASSERT_GE(yamaha, 0) << ::testing::PrintToString(rows);
            for (const std::string& row : rows)
                EXPECT_EQ(row.find("KELOEMU"), std::string::npos)
                    << "a reader is no recorder: " << row;
            EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled()) << "nothing chosen yet";
            ClickRow(user, *dialog, yamaha);
            EXPECT_TRUE(WaitUntil([&] { return dialog->GetDeviceList().GetCurSel() == yamaha; }));
            EXPECT_TRUE(WaitUntil([&] { return dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }));
            SaveScreenshot(dialog, "choose-recorder.png");
            user.ClickItem(dialog, IDOK);
        });
    });
    ASSERT_TRUE(user.ClickTool(Frame()->GetToolBar(), ID_RECORDER_CHOOSE));
    ASSERT_TRUE(choose.WaitDone());
    EXPECT_EQ(CurrentRecorder(), "YAMAHA   CDR401");
    ASSERT_NE(GetCurrentRecorder(), nullptr);
    EXPECT_NE(GetCurrentRecorder()->GetDriver(), nullptr) << "the chosen recorder is connected";

    m_session.Stop();
    StartKelo();
    EXPECT_EQ(CurrentRecorder(), "YAMAHA   CDR401") << "the choice outlives the restart";

    ModalScript again;
    again.Then([&](CWnd* modal) {
        Guarded(user, modal, [&] {
            auto* dialog = dynamic_cast<CRecorderDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return dialog->IsFilled(); }));
            const int yamaha = RowStarting(*dialog, "YAMAHA   CDR401\t2\t");
            EXPECT_EQ(dialog->GetDeviceList().GetCurSel(), yamaha) << "the current one is selected";
            EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
            const int ricoh = RowStarting(*dialog, "RICOH    MP6200S\t1\t");
            ClickRow(user, *dialog, ricoh);
            EXPECT_TRUE(WaitUntil([&] { return dialog->GetDeviceList().GetCurSel() == ricoh; }));
            SaveScreenshot(dialog, "choose-recorder-after-restart.png");
            user.ClickItem(dialog, IDCANCEL);
        });
    });
    ASSERT_TRUE(user.ClickTool(Frame()->GetToolBar(), ID_RECORDER_CHOOSE));
    ASSERT_TRUE(again.WaitDone());
    EXPECT_EQ(CurrentRecorder(), "YAMAHA   CDR401") << "Cancel keeps the recorder";
    ASSERT_NE(GetCurrentRecorder(), nullptr);
    EXPECT_NE(GetCurrentRecorder()->GetDriver(), nullptr) << "and connected";
}

// Two recorders and none chosen yet: Write CD of an audio compilation first asks which recorder
// to write with ("Choose Recorder"), and the write sheet comes after the choice, for the recorder
// chosen.
TEST_F(DriveChoiceUserTest, WriteCdWithNoRecorderChosenAsksWhichOne) {
    ASSERT_TRUE(kelotest::HaveTool("sox"));
    StartKelo();
    User user;
    EXPECT_EQ(CurrentRecorder(), "") << "with two recorders the user chooses";
    kelotest::TempDir dir;
    const std::string wav = audiodoc::MakeWav(dir, "a.wav", 588 * 100, 1);
    ASSERT_FALSE(wav.empty());
    const std::filesystem::path saved = dir / "one.kda";
    {
        CAudioDoc made;
        made.m_bAutoDelete = FALSE;
        ASSERT_TRUE(made.AddFile(-1, wav.c_str()));
        ASSERT_TRUE(made.OnSaveDocument(saved.string().c_str()));
    }
    auto sent =
        std::async(std::launch::async, [saved] { return CShellOpenChannel::Send(saved.string()); });
    ASSERT_TRUE(WaitFor("the file handed over", [&] {
        return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    ASSERT_TRUE(sent.get());
    ASSERT_TRUE(WaitFor("the audio window", [&] {
        return dynamic_cast<CAudioFrame*>(Frame()->MDIGetActive()) != nullptr;
    }));

    ModalScript script;
    script.Then([&](CWnd* modal) {
        Guarded(user, modal, [&] {
            auto* dialog = dynamic_cast<CRecorderDlg*>(modal);
            ASSERT_NE(dialog, nullptr) << TextOf(modal);
            ASSERT_TRUE(WaitUntil([&] { return dialog->IsFilled(); }));
            const int yamaha = RowStarting(*dialog, "YAMAHA   CDR401\t2\t");
            ASSERT_GE(yamaha, 0) << ::testing::PrintToString(Rows(*dialog));
            ClickRow(user, *dialog, yamaha);
            EXPECT_TRUE(WaitUntil([&] { return dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }));
            SaveScreenshot(dialog, "write-cd-asks-recorder.png");
            user.ClickItem(dialog, IDOK);
        });
    });
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        EXPECT_NE(sheet, nullptr) << TextOf(modal);
        EXPECT_EQ(CurrentRecorder(), "YAMAHA   CDR401") << "the sheet before the choice";
        user.ClickItem(modal, IDCANCEL);
    });
    user.ChooseMenuItem('F', 'W');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(CurrentRecorder(), "YAMAHA   CDR401");
    ASSERT_NE(GetCurrentRecorder(), nullptr);
    EXPECT_NE(GetCurrentRecorder()->GetDriver(), nullptr) << "the chosen recorder is connected";
}

// The source-drive dialog lists the drives of the reader list that connect, each once, with
// its read speed; the one chosen is the source drive after a restart too.
TEST_F(DriveChoiceUserTest, TheChosenSourceDriveIsKeptAcrossARestart) {
    StartKelo();
    User user;
    CDeviceApp* app = GetDeviceApp();
    ASSERT_NE(app, nullptr);
    ASSERT_GE(app->GetReaderCount(), 2);

    std::string chosen;
    ModalScript choose;
    choose.Then([&](CWnd* modal) {
        Guarded(user, modal, [&] {
            auto* dialog = dynamic_cast<CDlgChooseSourceDrive*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return dialog->IsFilled(); }));
            std::vector<std::string> rows = Rows(*dialog);
            // Both recorders read; their driver connects them as source drives.
            const int ricoh = RowStarting(*dialog, "RICOH    MP6200S\t1\t");
            const int yamaha = RowStarting(*dialog, "YAMAHA   CDR401\t2\t");
            ASSERT_GE(ricoh, 0) << ::testing::PrintToString(rows);
            ASSERT_GE(yamaha, 0) << ::testing::PrintToString(rows);
            for (int row = 0; row < dialog->GetRowCount(); ++row) {
                bool inList = false;
                for (int i = 0; i < app->GetReaderCount(); ++i)
                    inList = inList || app->GetReader(i) == dialog->GetRowDevice(row);
                EXPECT_TRUE(inList) << rows[static_cast<size_t>(row)];
            }
            const int other = CurrentSource().rfind("RICOH", 0) == 0 ? yamaha : ricoh;
            ClickRow(user, *dialog, other);
            EXPECT_TRUE(WaitUntil([&] { return dialog->GetDeviceList().GetCurSel() == other; }));
            CString speed;
            dialog->GetDlgItemText(IDC_READ_SPEED_DATA, speed);
            EXPECT_EQ(speed.Find("Max. read speed: "), 0) << speed.Str();
            chosen = dialog->GetRowDevice(other)->GetName().Str();
            SaveScreenshot(dialog, "choose-source-drive.png");
            user.ClickItem(dialog, IDOK);
        });
    });
    // Save Track and View Track open this dialog first when there is more than one reader.
    EXPECT_TRUE(RunChooseSourceDrive(Frame()));
    ASSERT_TRUE(choose.WaitDone());
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(CurrentSource(), chosen);

    m_session.Stop();
    StartKelo();
    EXPECT_EQ(CurrentSource(), chosen) << "the choice outlives the restart";
}

} // namespace
