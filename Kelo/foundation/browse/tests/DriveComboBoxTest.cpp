#include "BrowseGuiSupport.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Volume.h"
#include "testing/TestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace {

class DriveComboBoxTest : public BrowseGuiTest {
protected:
    void SetUp() override {
        BrowseGuiTest::SetUp();
        SetEnvironmentVariable("XDG_CONFIG_HOME", m_config.Str().c_str());
        ResetRegistryForTesting();
        std::filesystem::create_directory(m_root / "sys");
        VolumeEntry c;
        c.letter = 'C';
        c.mountPoint = (m_root / "sys").string();
        c.driveType = DRIVE_FIXED;
        c.label = "SYSTEM";
        VolumeEntry d;
        d.letter = 'D';
        d.driveType = DRIVE_CDROM;
        d.device = "/dev/sr9";
        SetVolumeTableForTesting({c, d});
        m_dialog = OpenDialog();
    }
    void TearDown() override {
        m_dialog->DestroyWindow();
        m_dialog.reset();
        SetVolumeTableForTesting({});
        ResetRegistryForTesting();
        BrowseGuiTest::TearDown();
    }

    std::vector<CString> Texts() {
        std::vector<CString> texts;
        for (int i = 0; i < m_dialog->m_drives.GetCount(); ++i) {
            CString text;
            m_dialog->m_drives.GetLBText(i, text);
            texts.push_back(WithoutFreeSpace(text));
        }
        return texts;
    }

    // The free space moves while other programs write: its digits are left out.
    static CString WithoutFreeSpace(CString text) {
        text.Remove(',');
        for (char digit = '0'; digit <= '9'; ++digit)
            text.Remove(digit);
        return text;
    }

    kelotest::TempDir m_root;
    kelotest::TempDir m_config;
    std::unique_ptr<CFolderDialog> m_dialog;
};

TEST_F(DriveComboBoxTest, FillsTheBoxFromTheVolumeTable) {
    for (BOOL shell : {FALSE, TRUE}) {
        TestApp().m_bShellIcons = shell;
        for (BOOL all : {FALSE, TRUE}) {
            EXPECT_EQ(m_dialog->m_drives.FillDrives(all), 0);
            std::vector<CDriveBoxEntry> rows;
            ListDriveEntries(all, shell, rows);
            std::vector<CString> expected;
            for (const CDriveBoxEntry& row : rows)
                expected.push_back(WithoutFreeSpace(row.text));
            EXPECT_EQ(Texts(), expected) << "shell " << shell << " all " << all;
            EXPECT_EQ(Texts().size(), all ? 2u : 1u);
        }
    }
    ASSERT_FALSE(Texts().empty());
    // A drive is shown where it is mounted; an empty optical drive by its letter.
    EXPECT_EQ(Texts()[0],
              WithoutFreeSpace(CString((m_root / "sys").c_str()) + " [SYSTEM]\t?\t1 MB"));
    EXPECT_EQ(Texts()[1], "D:\\\t?\t?");
    EXPECT_EQ(m_dialog->m_drives.GetRoot(0), "C:\\");
    EXPECT_EQ(m_dialog->m_drives.FindRoot("d:\\"), 1);
    // The columns line up with the three headings; the drive column runs on over the speed
    // column (its heading carries bit 0x80), so long drive texts are not clipped.
    const CTabs& tabs = m_dialog->m_drives.GetTabs();
    ASSERT_EQ(tabs.GetCount(), 3);
    int left = 0, right = 0, alignment = 0;
    BOOL clip = TRUE;
    ASSERT_TRUE(tabs.GetTab(0, left, right, alignment, clip));
    EXPECT_FALSE(clip);
    ASSERT_TRUE(tabs.GetTab(1, left, right, alignment, clip));
    EXPECT_TRUE(clip);
}

} // namespace
