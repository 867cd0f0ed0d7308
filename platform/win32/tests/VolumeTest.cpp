// The volume table: drive letters, drive types, free space and volume information.
#include "platform/win32/Volume.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Version.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/statvfs.h>

namespace {

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        VolumeEntry root{'C', "/", DRIVE_FIXED, "/dev/sda1", "", "ext4", 0x1234ABCD, false};
        VolumeEntry data{'D', m_data.Str(), DRIVE_REMOVABLE, "/dev/sdb1", "MYSTICK", "vfat",
                         7,   false};
        VolumeEntry disc{'E', m_disc.Str(), DRIVE_CDROM, "/dev/sr0", "", "iso9660", 0, true};
        VolumeEntry empty{'F', "", DRIVE_CDROM, "/dev/sr1", "", "", 0, false};
        SetVolumeTableForTesting({root, data, disc, empty});
    }
    void TearDown() override {
        SetVolumeTableForTesting({});
        SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
    }

    kelotest::TempDir m_data;
    kelotest::TempDir m_disc;
};

TEST_F(VolumeTest, DrivesAndTheirTypes) {
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
    char strings[64];
    DWORD n = GetLogicalDriveStrings(sizeof(strings), strings);
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(std::string(strings, n + 1), std::string("C:\\\0D:\\\0E:\\\0F:\\\0\0", 17));
    EXPECT_EQ(GetLogicalDriveStrings(4, strings), 17u); // too small: the size needed

    struct Case {
        const char* root;
        UINT type;
    };
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},          {"c:", DRIVE_FIXED},   {"D:\\", DRIVE_REMOVABLE},
        {"E:\\", DRIVE_CDROM},          {"F:\\", DRIVE_CDROM}, {"G:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\tmp", DRIVE_NO_ROOT_DIR}, {"/", DRIVE_FIXED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDriveType(c.root), c.type) << c.root;
    EXPECT_EQ(GetDriveType(m_data.Str().c_str()), static_cast<UINT>(DRIVE_REMOVABLE));
}

TEST_F(VolumeTest, MapsDosPathsToMountPoints) {
    struct Case {
        const char* dos;
        std::string posix;
    };
    const Case cases[] = {
        {"C:\\dir\\file.txt", "/dir/file.txt"},
        {"c:/dir", "/dir"},
        {"C:\\", "/"},
        {"D:\\a\\b", m_data.Str() + "/a/b"},
        {"d:", m_data.Str()},
        {"D:x", m_data.Str() + "/x"},
        {"relative\\name", "relative/name"},
        {"/already/posix", "/already/posix"},
        {"G:\\nothing", ""},
        {"F:\\nodisc", ""},
        // A literal path is a POSIX path byte for byte: its backslashes belong to the names.
        {"\\\\?\\/data/back\\slash.txt", "/data/back\\slash.txt"},
        {"\\\\?\\C:\\x", "C:\\x"},
        {"\\\\?\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapDosPath(c.dos), c.posix) << c.dos;
    EXPECT_EQ(LiteralPath("/a\\b"), "\\\\?\\/a\\b");
    EXPECT_EQ(DriveLetterOfPath(m_data.Str() + "/sub"), 'D');
    EXPECT_EQ(DriveLetterOfPath(m_data.Str() + "x"), 'C'); // a longer name is no child
    EXPECT_EQ(DriveLetterOfPath("/usr"), 'C');
}

TEST_F(VolumeTest, FreeSpaceFromTheFileSystem) {
    struct statvfs fs {};
    ASSERT_EQ(statvfs(m_data.Str().c_str(), &fs), 0);
    ULARGE_INTEGER avail, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceEx("D:\\", &avail, &total, &totalFree));
    EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(fs.f_blocks) * fs.f_frsize);
    EXPECT_LE(avail.QuadPart, totalFree.QuadPart);

    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpace("D:\\", &spc, &bps, &freeClusters, &totalClusters));
    EXPECT_EQ(bps, 512u);
    EXPECT_EQ(static_cast<ULONGLONG>(spc) * bps, std::max<ULONGLONG>(fs.f_frsize, 512));
    ULONGLONG nt = static_cast<ULONGLONG>(totalClusters) * spc * bps;

    // Posing as Windows 95 the old call stops short of 2 GB.
    SetPlatformIdentityForTesting(PlatformIdentity::Windows95OSR2);
    ASSERT_TRUE(GetDiskFreeSpace("D:\\", &spc, &bps, &freeClusters, &totalClusters));
    ULONGLONG old = static_cast<ULONGLONG>(totalClusters) * spc * bps;
    EXPECT_LT(old, 2147483648ULL);
    EXPECT_EQ(old, std::min<ULONGLONG>(nt, 2147483648ULL - 32768ULL) / (spc * bps) * (spc * bps));

    EXPECT_FALSE(GetDiskFreeSpace("F:\\", &spc, &bps, &freeClusters, &totalClusters));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_FALSE(GetDiskFreeSpaceEx("G:\\", &avail, &total, &totalFree));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(VolumeTest, VolumeInformation) {
    struct Case {
        const char* root;
        std::string label;
        const char* fileSystem;
        bool readOnly;
    };
    const Case cases[] = {
        {"C:\\", "", "EXT4", false},
        {"D:\\", "MYSTICK", "FAT", false},
        {"E:\\", m_disc.Path().filename().string(), "CDFS", true},
    };
    for (const auto& c : cases) {
        char label[64], fsName[16];
        DWORD serial = 0, maxLength = 0, flags = 0;
        ASSERT_TRUE(GetVolumeInformation(c.root, label, sizeof(label), &serial, &maxLength, &flags,
                                         fsName, sizeof(fsName)))
            << c.root;
        EXPECT_EQ(label, c.label);
        EXPECT_STREQ(fsName, c.fileSystem);
        EXPECT_EQ(maxLength, 255u);
        EXPECT_EQ((flags & FILE_READ_ONLY_VOLUME) != 0, c.readOnly) << c.root;
        EXPECT_NE(serial, 0u);
    }
    DWORD serial = 0;
    GetVolumeInformation("C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(serial, 0x1234ABCDu);
    char tiny[3];
    EXPECT_FALSE(
        GetVolumeInformation("D:\\", tiny, sizeof(tiny), nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(GetVolumeInformation("F:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST(VolumeSystemTable, RootIsDriveC) {
    SetVolumeTableForTesting({});
    auto table = GetVolumeTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0].letter, 'C');
    EXPECT_EQ(table[0].mountPoint, "/");
    for (size_t i = 1; i < table.size(); ++i) {
        EXPECT_EQ(table[i].letter, table[i - 1].letter + 1);
        EXPECT_NE(table[i].fileSystem, "proc");
        EXPECT_NE(table[i].fileSystem, "sysfs");
        EXPECT_NE(table[i].fileSystem, "tmpfs");
    }
    EXPECT_EQ(GetDriveType("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveType(nullptr) >= DRIVE_REMOVABLE, true);
}

} // namespace
