// "Autodetect CD-ROM" as a person runs it, on a bus with a recorder, a reader the parameter
// file already knows and one no driver supports holding the drive test disc: the menu command
// walks the identification, the request for the test disc, the results and the export, and the
// drive's section is in the user's parameter file and in the exported copy (both read with a
// reader of the test's own), and the drive is among the program's readers.
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/ui/AutodetectDialogs.h"
#include "Kelo/devices/ui/AutodetectResource.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Environment.h"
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

constexpr int kDataBlocks = 300;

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
    // The bus is read once a process: it is written before the program first asks for it.
    static void SetUpTestSuite() {
        static kelotest::TempDir folder;
        std::vector<unsigned char> image(std::size_t(kDataBlocks) * 2048, 0x5A);
        image[16 * 2048] = 1;
        memcpy(image.data() + 16 * 2048 + 1, "CD001", 5);
        kelotest::WriteFileBytes(folder / "test.iso", image.data(), image.size());
        kelotest::WriteFileText(
            folder / "autodetect.bus",
            "adapter \"Kelo Test Bus\" id=7\n"
            "device 1 0 recorder vendor=\"RICOH\" product=\"MP6200S\" revision=2.03\n"
            "device 3 0 reader set=mmc vendor=\"KELOEMU\" product=\"CD READER 32X\" "
            "revision=2.1 audio=ramp-left:75\n"
            "device 4 0 reader set=d8 image=test.iso data-mode=2 "
            "audio=ramp-left:120,ramp-right:120 vendor=\"PIONEER\" product=\"DR-U10X\" "
            "revision=1.0\n");
        SetEnvironmentVariable("KELO_VIRTUAL_BUS", (folder / "autodetect.bus").string().c_str());
    }
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        m_config.KnowEmulatedReader();
        // Every reading of the clock moves it on by 10 ms: the measurements see time pass.
        SetClockForTesting([this] { return m_ticks += 10; });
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
        m_user.Press('R', wxMOD_ALT);
        Settle(20);
        m_user.Press(WXK_UP);
        Settle(5);
        m_user.Press(WXK_RETURN);
        EXPECT_TRUE(script.WaitDone());
        EXPECT_EQ(script.Unexpected(), 0);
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

    std::string dataSpeed;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        Guarded(modal, [&] {
            auto* dialog = dynamic_cast<CDlgIdentifyCDRom*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The recorder and the reader the parameter file knows are not offered.
            ASSERT_EQ(dialog->GetDriveCount(), 1);
            EXPECT_EQ(dialog->GetDriveBox().GetReader(0)->GetName().Left(7), "PIONEER");
            CString bus, set;
            dialog->GetBusBox().GetLBText(dialog->GetBusBox().GetCurSel(), bus);
            dialog->GetSetBox().GetLBText(dialog->GetSetBox().GetCurSel(), set);
            EXPECT_EQ(bus, "SCSI");
            EXPECT_EQ(set, "Pioneer") << "the vendor's row, its letter case aside";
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
            EXPECT_GT(atoi(Text(dialog, IDC_AD_AUDIO_SPEED).c_str()), 0) << "the drive reads audio";
            EXPECT_TRUE(dialog->GetDlgItem(IDC_AD_AUDIO_SPEED)->IsWindowEnabled());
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
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());

    const std::string section = "PIONEER  DR-U10X";
    for (const std::string& file : {(m_config.Dir() / "kelo/CDROM.CFG").string(), exported}) {
        SCOPED_TRACE(file);
        Ini ini = ReadIni(file);
        EXPECT_TRUE(ini.badLines.empty());
        ASSERT_EQ(ini.keys.count(section), 1u);
        std::map<std::string, std::string>& keys = ini.keys[section];
        EXPECT_EQ(keys["TYPE"], "SCSI    GENERIC_2");
        EXPECT_EQ(keys["CDRCAP_MAXREADSPEED"], dataSpeed);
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
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(WaitActive(Frame()));
    {
        // First the test drive is detected, so that the second opening finds nothing new.
        ModalScript script;
        script.Then([&](CWnd* modal) { m_user.ClickItem(modal, IDOK); });
        script.Then([&](CWnd* modal) { m_user.ClickItem(modal, IDOK); });
        script.Then([&](CWnd* modal) { m_user.ClickItem(modal, IDOK); });
        script.Then([&](CWnd* modal) { m_user.ClickItem(modal, IDCANCEL); });
        RunFromTheMenu(script);
    }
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

} // namespace
