// The Volumes page as a person meets it: the host loads the shell extension for drive D:, an
// emulated recorder on the virtual bus holding a disc of three sessions made by xorriso. The page
// lists the three sessions with the names, dates, sizes and starts isoinfo reads from each
// session's volume descriptor; choosing one and pressing Apply mounts that session through the
// (emulated) mount driver. The extension stays loaded while its page is open.
#include "apps/KeloShxHost/ShxHost.h"
#include "apps/KeloShxHost/tests/ThreeSessionDisc.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CPropertySheet.h"
#include "platform/mount/EmulatedMountLayer.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kelotest::gui;
using mountlayer::CDriveRecord;
using mountlayer::CEmulatedMountLayer;

namespace {

constexpr int kDrive = 3; // D:
constexpr int kListId = 1002;

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("KeloShxHostTests") {}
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

using shxtest::Session;

class VolumesPageUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(shxtest::MakeThreeSessionDisc(m_dir, &m_sessions));
        ASSERT_EQ(setenv("KELO_VIRTUAL_BUS", (m_dir / "bus").c_str(), 1), 0);

        SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
        SetVolumeTableForTesting({
            {'C', "/", DRIVE_FIXED, "/dev/sda1", "", "ext4", 0, false},
            {'D', "", DRIVE_CDROM, "/dev/sr0", "", "", 0, false},
        });
        m_mount = std::make_shared<CEmulatedMountLayer>(CEmulatedMountLayer::Shape::NT, 0x0201);
        m_mount->AddVolume(2);
        m_mount->AddDrive(kDrive, CDriveRecord{"KELO", "CD WRITER", 0, 1, 0, 1});
        mountlayer::InstallMountLayer(m_mount);
    }
    void TearDown() override {
        AfxPumpPending(); // the temporary window wrappers of the sheet
        mountlayer::InstallMountLayer(nullptr);
        SetVolumeTableForTesting({});
    }

    kelotest::TempDir m_temp;
    fs::path m_dir = m_temp.Path();
    std::vector<Session> m_sessions;
    std::shared_ptr<CEmulatedMountLayer> m_mount;
    User m_user;
};

TEST_F(VolumesPageUserTest, ListsTheSessionsAndMountsTheOneChosen) {
    CShxHost host;
    ASSERT_TRUE(host.Load()) << host.Error();
    // The page is for one drive: a selection of two paths is refused.
    EXPECT_EQ(host.Initialize({"D:\\", "C:\\"}), E_FAIL);
    ASSERT_EQ(host.Initialize({"D:\\"}), S_OK);

    CPropertySheet sheet("D:\\ Properties");
    ASSERT_EQ(host.AddPages(sheet), 1);
    host.ReleaseExtension();

    std::vector<std::vector<std::string>> rows;
    HRESULT unloadWhileOpen = S_OK;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        CPropertyPage* page = sheet.GetActivePage();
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
        unloadWhileOpen = host.CanUnloadNow();

        // The second session, then Apply.
        CRect rect;
        ASSERT_TRUE(list->GetItemRect(1, &rect, 0));
        CPoint at = rect.CenterPoint();
        list->ClientToScreen(&at);
        m_user.ClickAt(wxPoint(at.x, at.y));
        CWnd* apply = modal->GetDlgItem(ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        ASSERT_TRUE(WaitFor("Apply enabled", [&] { return apply->IsWindowEnabled(); }));
        SaveScreenshot(modal, "volumes-page.png");
        m_user.Click(apply);
        ASSERT_TRUE(
            WaitFor("the mount of the second session", [&] { return !m_mount->Mounts().empty(); }));
        EXPECT_TRUE(m_user.ClickItem(modal, IDOK));
    });
    sheet.DoModal();
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);

    EXPECT_EQ(unloadWhileOpen, S_FALSE);
    shxtest::ExpectSessionLines(rows, m_sessions);
    const auto mounts = m_mount->Mounts();
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].drive, kDrive);
    EXPECT_EQ(mounts[0].start, m_sessions[1].start);

    host.DestroyPages();
    EXPECT_EQ(host.CanUnloadNow(), S_OK);
}

} // namespace

// The page speaks the user's language: its title and texts are the translations at the language's
// offset; a Chinese interface other than the traditional one keeps the English texts.
TEST_F(VolumesPageUserTest, PageTakesTheUsersLanguage) {
    const struct {
        const char* locale;
        const char* title;
    } cases[] = {
        {"de_DE.UTF-8", "Volumes"},     {"ja_JP.UTF-8", "ボリューム"}, {"es_ES.UTF-8", "Volúmenes"},
        {"da_DK.UTF-8", "Diskenheder"}, {"zh_TW.UTF-8", "磁碟區"},     {"zh_CN.UTF-8", "Volumes"},
        {"sv_SE.UTF-8", "Volymer"},     {"fr_FR.UTF-8", "Volumes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        kelotest::ScopedEnvironment language("LC_ALL", c.locale);
        CShxHost host;
        ASSERT_TRUE(host.Load()) << host.Error();
        ASSERT_EQ(host.Initialize({"D:\\"}), S_OK);
        CPropertySheet sheet("D:\\ Properties");
        ASSERT_EQ(host.AddPages(sheet), 1);
        host.ReleaseExtension();
        std::string title;
        ModalScript script;
        script.Then([&](CWnd* modal) {
            CPropertyPage* page = sheet.GetActivePage();
            ASSERT_NE(page, nullptr);
            auto* list = static_cast<CListCtrl*>(page->GetDlgItem(kListId));
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(WaitFor("three volume lines", [&] { return list->GetItemCount() == 3; }));
            title = page->m_psp.pszTitle ? page->m_psp.pszTitle : "";
            if (std::string(c.locale) == "ja_JP.UTF-8")
                SaveScreenshot(modal, "volumes-page-japanese.png");
            EXPECT_TRUE(m_user.ClickItem(modal, IDCANCEL));
        });
        sheet.DoModal();
        EXPECT_TRUE(script.WaitDone());
        EXPECT_EQ(title, c.title);
        host.DestroyPages();
    }
    EXPECT_TRUE(m_mount->Mounts().empty());
}
