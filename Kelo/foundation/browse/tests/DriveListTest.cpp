#include "Kelo/foundation/browse/BrowseResource.h"
#include "Kelo/foundation/browse/DriveComboBox.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

VolumeEntry Volume(char letter, const std::string& mountPoint, UINT type, const char* label = "") {
    VolumeEntry v;
    v.letter = letter;
    v.mountPoint = mountPoint;
    v.driveType = type;
    v.label = label;
    return v;
}

// Drives of every kind over folders of a temporary tree; E: is "/", whose volume has no label.
class DriveListTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariable("XDG_CONFIG_HOME",
                               m_config.Str().c_str()); // the speed test writes a key
        ResetRegistryForTesting();
        for (const char* folder : {"a", "sys", "net", "ram", "usb", "odd"})
            std::filesystem::create_directory(m_root / folder);
        VolumeEntry cdrom = Volume('D', "", DRIVE_CDROM);
        cdrom.device = "/dev/sr9"; // no disc
        SetVolumeTableForTesting({
            Volume('A', (m_root / "a").string(), DRIVE_REMOVABLE),
            Volume('C', (m_root / "sys").string(), DRIVE_FIXED, "SYSTEM"),
            cdrom,
            Volume('E', "/", DRIVE_FIXED),
            Volume('F', (m_root / "net").string(), DRIVE_REMOTE, "SHARE"),
            Volume('G', (m_root / "ram").string(), DRIVE_RAMDISK),
            Volume('H', (m_root / "usb").string(), DRIVE_REMOVABLE, "STICK"),
            Volume('I', (m_root / "odd").string(), DRIVE_UNKNOWN),
        });
    }
    void TearDown() override {
        SetVolumeTableForTesting({});
        SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
        ResetRegistryForTesting();
    }

    // Drive letter -> {text with the free megabytes replaced by "#", bitmap id}.
    static std::map<char, std::pair<std::string, UINT>> Rows(BOOL bAll, BOOL bShellIcons) {
        std::vector<CDriveBoxEntry> entries;
        ListDriveEntries(bAll, bShellIcons, entries);
        std::map<char, std::pair<std::string, UINT>> rows;
        for (const CDriveBoxEntry& e : entries) {
            std::string text = e.text.Str();
            auto mb = text.rfind(" MB");
            if (mb != std::string::npos) {
                auto tab = text.rfind('\t', mb);
                text = text.substr(0, tab + 1) + "#" + text.substr(mb);
            }
            rows[e.root[0]] = {text, e.nBitmapId};
            EXPECT_EQ(e.root.GetLength(), 3);
        }
        return rows;
    }

    // The free megabytes a row shows.
    static long FreeMegabytes(const CString& text) {
        std::string s = text.Str();
        std::string digits;
        for (char c : s.substr(s.rfind('\t') + 1))
            if (c >= '0' && c <= '9')
                digits += c;
        return std::atol(digits.c_str());
    }

    kelotest::TempDir m_root;
    kelotest::TempDir m_config;
};

TEST_F(DriveListTest, ListsTheVolumeTableWithLabelsAndFreeSpace) {
    using Rows_t = std::map<char, std::pair<std::string, UINT>>;
    // Each drive by where it is mounted; a drive mounted nowhere keeps its letter.
    const auto at = [&](const char* folder) { return (m_root / folder).string(); };
    const Rows_t some = {
        {'C', {at("sys") + " [SYSTEM]\t?\t# MB", IDB_DRIVE_FIXED}},
        {'E', {"/\t?\t# MB", IDB_DRIVE_FIXED}}, // no label: no brackets
        {'F', {at("net") + " [SHARE]\t?\t# MB", IDB_DRIVE_REMOTE}},
        {'G', {at("ram") + " [ram]\t?\t# MB", IDB_DRIVE_RAMDISK}},
        {'H', {at("usb") + " [STICK]\t?\t# MB", IDB_DRIVE_REMOVABLE}},
    };
    EXPECT_EQ(Rows(FALSE, FALSE), some);

    // All drives: the floppy and the CD-ROM drive too, never asked for their space.
    Rows_t all = some;
    all['A'] = {at("a") + "\t?\t?", IDB_DRIVE_FLOPPY};
    all['D'] = {"D:\\\t?\t?", IDB_DRIVE_CDROM};
    EXPECT_EQ(Rows(TRUE, FALSE), all);

    // With the shell's icons every drive is listed, whatever its type; the floppy and CD-ROM
    // drives still only with all.
    Rows_t shell = some;
    for (auto& row : shell)
        row.second.second = 0;
    shell['I'] = {at("odd") + "\t?\t?", 0};
    EXPECT_EQ(Rows(FALSE, TRUE), shell);
    shell['A'] = {at("a") + "\t?\t?", 0};
    shell['D'] = {"D:\\\t?\t?", 0};
    EXPECT_EQ(Rows(TRUE, TRUE), shell);
}

TEST_F(DriveListTest, FreeSpaceIsTheVolumesOwn) {
    std::vector<CDriveBoxEntry> entries;
    ListDriveEntries(FALSE, FALSE, entries);
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(entries[0].root, "C:\\");
    const auto space = std::filesystem::space(m_root.Path());
    const long expected = static_cast<long>(space.available / 1048576);
    EXPECT_NEAR(FreeMegabytes(entries[0].text), expected, 64) << entries[0].text.Str();
}

TEST_F(DriveListTest, WithoutDriveSpeedsTheSpeedColumnStaysEmpty) {
    SetPlatformIdentityForTesting(PlatformIdentity::Win32s);
    std::vector<CDriveBoxEntry> entries;
    ListDriveEntries(TRUE, FALSE, entries);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, ((m_root / "a").string() + "\t\t?").c_str());
    const std::string system = (m_root / "sys").string() + " [SYSTEM]\t\t";
    EXPECT_EQ(entries[1].text.Left(int(system.size())), system.c_str());
}

TEST_F(DriveListTest, Windows95Osr2ShowsTheTrueSpaceOfLargeVolumes) {
    const auto space = std::filesystem::space(m_root.Path());
    if (space.available < 3ull * 1024 * 1024 * 1024)
        GTEST_SKIP() << "the temporary folder's volume has less than 3 GB free";
    ULARGE_INTEGER available{}, total{}, totalFree{};
    EXPECT_FALSE(CallGetDiskFreeSpaceEx("C:\\", &available, &total, &totalFree)); // not OSR2

    SetPlatformIdentityForTesting(PlatformIdentity::Windows95OSR2);
    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpace("C:\\", &spc, &bps, &freeClusters, &totalClusters));
    EXPECT_LT(static_cast<ULONGLONG>(freeClusters) * spc * bps, 2147483648ULL); // the cap
    ASSERT_TRUE(GetDiskFreeSpaceCompat("C:\\", &spc, &bps, &freeClusters, &totalClusters));
    EXPECT_GT(static_cast<ULONGLONG>(freeClusters) * spc * bps, 2147483648ULL);
    EXPECT_TRUE(CallGetDiskFreeSpaceEx("C:\\", &available, &total, &totalFree));

    std::vector<CDriveBoxEntry> entries;
    ListDriveEntries(FALSE, FALSE, entries);
    ASSERT_FALSE(entries.empty());
    EXPECT_GT(FreeMegabytes(entries[0].text), 2048) << entries[0].text.Str();

    EXPECT_FALSE(GetDiskFreeSpaceCompat("C:\\", nullptr, &bps, &freeClusters, &totalClusters));
    EXPECT_FALSE(CallGetDiskFreeSpaceEx("C:\\", nullptr, &total, &totalFree));
}

} // namespace
