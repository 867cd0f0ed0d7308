// "Autodetect CD-ROM" as a person runs it, on a bus with a recorder, a reader the parameter
// file already knows and one no driver supports holding the drive test disc: the menu command
// walks the identification, the request for the test disc, the results and the export, and the
// drive's section is in the user's parameter file and in the exported copy (both read with a
// reader of the test's own), and the drive is among the program's readers. The bus file and
// the disc image are made when the build is configured (CMakeLists.txt).
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/ui/AutodetectDialogs.h"
#include "Kelo/devices/ui/AutodetectResource.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/win32/Clock.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace shelltest;
using namespace kelotest::gui;

namespace {

// The sections of an INI file with their keys; lines that are neither are kept apart.
struct Ini {
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::vector<std::string> badLines;
};

Ini ReadIni(const std::string& path) {
    Ini ini;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            ini.keys[section];
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || section.empty())
            ini.badLines.push_back(line);
        else
            ini.keys[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return ini;
}

class AutodetectUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_config.KnowEmulatedReader();
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        SetClockForTesting(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    template <class Body> void Guarded(CWnd* modal, Body&& body) {
        body();
        if (::testing::Test::HasFatalFailure() && modal && modal->GetSafeHwnd())
            m_user.ClickItem(modal, IDCANCEL);
    }
    // CD-Recorder > Autodetect CD-ROM (the menu's last item) from the keyboard.
    void RunFromTheMenu(ModalScript& script) {
        // Every reading of the clock moves it on by 10 ms: the measurements see time pass.
        SetClockForTesting([this] { return m_ticks += 10; });
        m_user.Press('R', wxMOD_ALT);
        ASSERT_TRUE(WaitFor("the CD-Recorder menu to open", MenuShown));
        m_user.Press(WXK_UP);
        m_user.Press(WXK_RETURN);
        EXPECT_TRUE(script.WaitDone());
        EXPECT_EQ(script.Unexpected(), 0);
    }
    static std::vector<std::string> Entries(CComboBox& box) {
        std::vector<std::string> entries;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString text;
            box.GetLBText(i, text);
            entries.push_back(text.Str());
        }
        return entries;
    }
    static std::string Selected(CComboBox& box) {
        CString text;
        if (box.GetCurSel() >= 0)
            box.GetLBText(box.GetCurSel(), text);
        return text.Str();
    }
    // Opens a drop-down list with a click and moves its choice by one entry with the keyboard.
    void ChooseNext(CComboBox& box, int key, int expected) {
        EXPECT_TRUE(m_user.ChooseInList(&box, key));
        EXPECT_TRUE(WaitUntil([&] { return box.GetCurSel() == expected; }))
            << "now " << box.GetCurSel();
    }
    static std::string Text(CWnd* dialog, int id) {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text.Str();
    }

    ScopedConfig m_config;
    AppSession m_session;
    User m_user;
    DWORD m_ticks = 1000;
};

TEST_F(AutodetectUserTest, TheMenuCommandWalksTheDialogsAndSavesTheDrivesSection) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_NE(Frame(), nullptr);
    ASSERT_TRUE(WaitActive(Frame()));
    const int readersBefore = GetDeviceApp()->GetReaderCount();
    const std::string exported = (m_config.Dir() / "CDPARAM.TXT").string();
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        EXPECT_EQ(dialog->m_strDefExt, "txt");
        dialog->m_paths = {CString(exported.c_str())};
        return IDOK;
    });

    std::string dataSpeed, audioSpeed;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            auto* dialog = dynamic_cast<CDlgIdentifyCDRom*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The recorder and the reader the parameter file knows are not offered.
            ASSERT_EQ(dialog->GetDriveCount(), 1);
            EXPECT_EQ(dialog->GetDriveBox().GetReader(0)->GetName().Left(7), "PIONEER");
            // The emulated bus does not tell SCSI from ATAPI: the bus is "Unknown" with its one
            // command set, and the user says SCSI. ATAPI ("IDE") has one command set alone.
            EXPECT_EQ(Selected(dialog->GetBusBox()), "Unknown");
            EXPECT_EQ(Entries(dialog->GetSetBox()), std::vector<std::string>{"Unknown"});
            ChooseNext(dialog->GetBusBox(), WXK_DOWN, 1);
            ChooseNext(dialog->GetBusBox(), WXK_DOWN, 2);
            EXPECT_EQ(Selected(dialog->GetBusBox()), "IDE");
            EXPECT_EQ(Entries(dialog->GetSetBox()), std::vector<std::string>{"IDE generic"});
            ChooseNext(dialog->GetBusBox(), WXK_UP, 1);
            EXPECT_EQ(Selected(dialog->GetBusBox()), "SCSI");
            std::vector<std::string> sets = Entries(dialog->GetSetBox());
            ASSERT_EQ(sets.size(), 20u);
            EXPECT_EQ(sets[0], "Unknown");
            EXPECT_EQ(sets[11], "Pioneer");
            EXPECT_EQ(Selected(dialog->GetSetBox()), "Unknown");
            EXPECT_TRUE(dialog->IsDlgButtonChecked(IDC_AD_TRY_ALL));
            SaveScreenshot(dialog, "autodetect-identify.png");
            ASSERT_TRUE(m_user.ClickItem(dialog, IDOK));
        });
    });
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            ASSERT_NE(dynamic_cast<CDlgCDRomAutodetect*>(modal), nullptr);
            SaveScreenshot(modal, "autodetect-insert-disc.png");
            ASSERT_TRUE(m_user.ClickItem(modal, IDOK));
        });
    });
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            auto* dialog = dynamic_cast<CDlgAutodetectResults*>(modal);
            ASSERT_NE(dialog, nullptr);
            dataSpeed = Text(dialog, IDC_AD_DATA_SPEED);
            EXPECT_GT(atoi(dataSpeed.c_str()), 0) << dataSpeed;
            // An audio speed too slow to measure shows "-" and dims its line.
            audioSpeed = Text(dialog, IDC_AD_AUDIO_SPEED);
            const bool measured = audioSpeed != "-";
            EXPECT_TRUE(!measured || atoi(audioSpeed.c_str()) > 0) << audioSpeed;
            for (int id : {IDC_AD_AUDIO_LABEL, IDC_AD_AUDIO_SPEED, IDC_AD_AUDIO_UNIT})
                EXPECT_EQ(dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE, measured) << id;
            EXPECT_EQ(Text(dialog, IDC_AD_DRIVE_NAME).rfind("PIONEER", 0), 0u);
            SaveScreenshot(dialog, "autodetect-results.png");
            ASSERT_TRUE(m_user.ClickItem(dialog, IDOK));
        });
    });
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            ASSERT_NE(dynamic_cast<CDlgDriveParamRequest*>(modal), nullptr);
            SaveScreenshot(modal, "autodetect-export.png");
            ASSERT_TRUE(m_user.ClickItem(modal, IDOK));
        });
    });
    RunFromTheMenu(script);
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        ADD_FAILURE() << "message: " << box.text.Str();

    const std::string section = "PIONEER  DR-U10X";
    for (const std::string& file : {(m_config.Dir() / "kelo/CDROM.CFG").string(), exported}) {
        SCOPED_TRACE(file);
        Ini ini = ReadIni(file);
        EXPECT_TRUE(ini.badLines.empty());
        ASSERT_EQ(ini.keys.count(section), 1u);
        std::map<std::string, std::string>& keys = ini.keys[section];
        EXPECT_EQ(keys["TYPE"], "SCSI    GENERIC_2");
        EXPECT_EQ(keys["CDRCAP_MAXREADSPEED"], dataSpeed);
        EXPECT_EQ(keys["CDRCAP_MAXREADDASPEED"], audioSpeed == "-" ? "0" : audioSpeed);
        EXPECT_EQ(keys["CDRCAP_FIRMWAREREVISION"], "1.0");
        EXPECT_EQ(keys.count("COM"), 1u);
        EXPECT_EQ(keys.count("NO_SUPPORT"), 0u) << "audio was read";
    }
    // The parameter file the program shipped with is still there beside the new section.
    EXPECT_EQ(
        ReadIni((m_config.Dir() / "kelo/CDROM.CFG").string()).keys.count("KELOEMU  CD READER 32X"),
        1u);
    ASSERT_EQ(GetDeviceApp()->GetReaderCount(), readersBefore + 1);
    CCDRomReader* added = GetDeviceApp()->GetReader(readersBefore);
    EXPECT_EQ(added->GetName().Str(), section);
    EXPECT_NE(added->Connect(), nullptr) << "the drive connects by its new section";
    added->Disconnect();
}

// Nothing that no driver supports: the dialog offers only Cancel.
TEST_F(AutodetectUserTest, WithEveryDriveSupportedOnlyCancelIsLeft) {
    // The test drive as an earlier autodetection saved it.
    std::ofstream((m_config.Dir() / "kelo/CDROM.CFG"), std::ios::app)
        << "[PIONEER  DR-U10X]\nTYPE=SCSI    GENERIC_2\n";
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    ModalScript script;
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            auto* dialog = dynamic_cast<CDlgIdentifyCDRom*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetDriveCount(), 0);
            for (int id : {IDC_AD_DRIVES, IDC_AD_BUS, IDC_AD_SET, IDOK, IDC_AD_TRY_ALL})
                EXPECT_FALSE(dialog->GetDlgItem(id)->IsWindowEnabled()) << id;
            EXPECT_TRUE(dialog->GetDlgItem(IDCANCEL)->IsWindowEnabled());
            SaveScreenshot(dialog, "autodetect-nothing-to-identify.png");
            ASSERT_TRUE(m_user.ClickItem(dialog, IDCANCEL));
        });
    });
    RunFromTheMenu(script);
}

// The progress window shows each step's text as it is reached; a step without a text leaves the
// last one standing.
TEST_F(AutodetectUserTest, TheProgressWindowShowsEachStep) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    CDlgAutodetectProgress progress(Frame());
    ASSERT_TRUE(progress.Open());
    struct Case {
        int step;
        const char* shown;
    };
    const Case cases[] = {
        {kStepWaitReady, "Waiting for the drive to become ready..."},
        {kStepCdInfo, "Checking CD-Info..."},
        {kStepDataRead, "Checking data read..."},
        {kStepDataSpeed, "Checking data read speed..."},
        {kStepAudioRead, "Checking audio read..."},
        {kStepAudioSpeed, "Checking audio read speed..."},
        {99, "Checking audio read speed..."},
        {-1, "Checking audio read speed..."},
    };
    for (const Case& c : cases) {
        progress.Step(c.step);
        EXPECT_EQ(progress.GetActivity().Str(), c.shown) << c.step;
    }
    EXPECT_TRUE(WaitUntil([&] { return IsOnTop(&progress); }))
        << "the progress window is not shown";
    SaveScreenshot(&progress, "autodetect-progress.png");
    progress.DestroyWindow();
}

} // namespace
