// The Volumes page as a person meets it: the host loads the shell extension for drive D:, an
// emulated recorder on the virtual bus holding a disc of three sessions made by xorriso. The page
// lists the three sessions with the names, dates, sizes and starts isoinfo reads from each
// session's volume descriptor; choosing one and pressing Apply mounts that session through the
// (emulated) mount driver. The extension stays loaded while its page is open.
#include "apps/KeloShxHost/ShxHost.h"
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

struct Session {
    std::uint32_t start = 0;
    std::string volumeId;
    std::string year, month, day; // of the creation date
    std::uint32_t blocks = 0;
};

// What isoinfo reads from the volume descriptor of the session that starts at `start`.
Session ReadSession(const fs::path& image, std::uint32_t start) {
    Session s;
    s.start = start;
    const std::string out =
        kelotest::RunTool("isoinfo -d -debug -N " + std::to_string(start) + " -T " +
                          std::to_string(start) + " -i " + kelotest::Quote(image.string()))
            .output;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Volume id: ([^\\n]*)")))
        s.volumeId = m[1];
    if (std::regex_search(out, m, std::regex("Volume size is: ([0-9]+)")))
        s.blocks = std::uint32_t(std::stoul(m[1]));
    if (std::regex_search(out, m, std::regex("Creation Date: *([0-9]{4}) ([0-9]{2}) ([0-9]{2})")))
        s.year = m[1], s.month = m[2], s.day = m[3];
    return s;
}

class VolumesPageUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three sessions, each one's tree beside the last: the classic multisession layout, a
        // new session addressed from where the last one ended.
        for (int i = 1; i <= 3; ++i) {
            fs::create_directories(m_dir / ("d" + std::to_string(i)));
            std::ofstream(m_dir / ("d" + std::to_string(i)) / "file.txt") << "session " << i;
        }
        const fs::path image = m_dir / "three.iso";
        const std::string dir = m_dir.string();
        const auto session = [&](int n, const std::string& previous) {
            return "xorriso -as mkisofs -quiet -V SESSION_" + std::to_string(n) + " -J " +
                   previous + " -o " + dir + "/s" + std::to_string(n) + ".iso " + dir + "/d" +
                   std::to_string(n);
        };
        ASSERT_TRUE(Run(session(1, "")));
        const std::uint32_t second = std::uint32_t(fs::file_size(m_dir / "s1.iso") / 2048);
        ASSERT_TRUE(Run(session(2, "-C 0," + std::to_string(second) + " -M " + dir + "/s1.iso")));
        ASSERT_TRUE(Run("cat " + dir + "/s1.iso " + dir + "/s2.iso > " + image.string()));
        const std::uint32_t third = std::uint32_t(fs::file_size(image) / 2048);
        ASSERT_TRUE(Run(session(3, "-C " + std::to_string(second) + "," + std::to_string(third) +
                                       " -M " + image.string())));
        ASSERT_TRUE(Run("cat " + dir + "/s3.iso >> " + image.string()));
        for (std::uint32_t start : {0u, second, third})
            m_sessions.push_back(ReadSession(image, start));
        ASSERT_EQ(m_sessions[1].volumeId, "SESSION_2");

        std::ofstream(m_dir / "bus")
            << "adapter\ndevice 1 0 recorder image=three.iso sessions=0," << second << "," << third
            << " vendor=\"KELO\" product=\"CD WRITER\"\n";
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

    // Runs a shell line of outside tools; false, with what they said, when it fails.
    static ::testing::AssertionResult Run(const std::string& line) {
        const kelotest::ToolResult r = kelotest::RunTool(line);
        if (r.exitCode == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << line << ": " << r.output;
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
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Session& s = m_sessions[i];
        SCOPED_TRACE("session " + std::to_string(i + 1));
        // Columns: name, type, created, size, start (the address on the disc as time).
        EXPECT_EQ(rows[i][0], s.volumeId);
        EXPECT_NE(rows[i][1].find("Joliet"), std::string::npos) << rows[i][1];
        // The date in the locale's short form: month, day and year (two digits) are there.
        ASSERT_EQ(s.year.size(), 4u) << "isoinfo gave no creation date";
        for (const std::string& part : {s.month, s.day, s.year.substr(2)})
            EXPECT_NE(rows[i][2].find(part), std::string::npos) << rows[i][2] << " " << part;
        const std::uint32_t megabytes = (s.blocks * 2 + 1023) / 1024;
        EXPECT_EQ(rows[i][3], std::to_string(megabytes) + " MB");
        char start[16];
        std::snprintf(start, sizeof start, "%02u:%02u.%02u", (s.start / 75 + 2) / 60,
                      (s.start / 75 + 2) % 60, s.start % 75);
        EXPECT_EQ(rows[i][4], start);
    }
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
