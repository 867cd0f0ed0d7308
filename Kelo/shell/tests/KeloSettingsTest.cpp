// The program's options in the registry store: defaults, what a damaged store gives, the sizes
// in KB, the checks of loading, and the values the class library keeps for other parts.
#include "Kelo/shell/KeloSettings.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellTestSupport.h"
#include "platform/win32/Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace shelltest;

namespace {

// Each call builds a new store object on the same key, so what one object writes, a later one
// reads back.
CProfileStore AppStore() {
    return CProfileStore("Software\\Zarvel\\Kelo - Caldra");
}

TEST(KeloSettings, AnEmptyStoreGivesTheDefaultsAndSavesThem) {
    // The usual test configuration turns StartWithNew off; only an emptied store lets the built-in
    // default of 1 show.
    ScopedConfig config(/*emptyStore=*/true);
    CKeloSettings settings;
    settings.Load(AppStore());
    EXPECT_EQ(settings.m_bStartWithNew, 1);
    EXPECT_EQ(settings.m_bStartWithIso, 1);
    EXPECT_EQ(settings.m_bDisplayShellIcons, 1);
    EXPECT_EQ(settings.m_bJoliet, 1);
    // The fields hold bytes while the store holds KB: 32 KB is loaded as 32768 and must be saved
    // as 32 again.
    EXPECT_EQ(settings.m_nMaxFileSize, 32u * 1024);
    EXPECT_EQ(settings.m_nMaxCacheSize, 16384u * 1024);
    EXPECT_EQ(settings.m_nTrackReadSpeed, 65535); // the drive's fastest
    EXPECT_EQ(settings.m_nOpenFilterIndex, 1);
    EXPECT_FALSE(settings.m_strCachePath.IsEmpty()); // the temporary folder stands in
    EXPECT_FALSE(settings.m_strWorkingDir.IsEmpty());

    CProfileStore store = AppStore();
    settings.Save(store);
    EXPECT_EQ(RegNumber("Cache", "MaxCacheSize"), 16384);
    EXPECT_EQ(RegNumber("Cache", "MaxFileSize"), 32);
    EXPECT_EQ(RegNumber("General", "MultisessionReplaceType"), 1);
    EXPECT_EQ(RegNumber("DiscCopy", "OnTheFly"), 1);
    EXPECT_EQ(RegNumber("SaveTrackOptions", "NrRetries"), 2);
    // The folder depends on the machine, so the stored text is compared with the loaded field
    // instead of a fixed path.
    EXPECT_EQ(RegText("Settings", "WorkingDir"), settings.m_strWorkingDir.Str());

    // A second object has nothing left over from the first, so equal values here must have come
    // through the store.
    CKeloSettings again;
    again.Load(AppStore());
    EXPECT_EQ(again.m_nMaxCacheSize, settings.m_nMaxCacheSize);
    EXPECT_EQ(again.m_strCachePath, settings.m_strCachePath);
}

TEST(KeloSettings, DamagedValuesGiveTheDefaults) {
    ScopedConfig config;
    CProfileStore store = AppStore();
    // Of the wrong type, the wrong size, or far too large.
    store.WriteString("General", "StartWithNew", "yes");
    // A valid value among the damaged ones: it must survive, as one bad entry does not reset its
    // neighbours.
    store.WriteInt("General", "Joliet", 0);
    // Digits stored as text are still the wrong type: the result is the default 1, not 3.
    store.WriteString("Settings", "OpenFilterIndex", "3");
    // As an unsigned number this is 4294967295 KB. The limit is 4294967295 / 1024 = 4194303 whole
    // KB, which is 4294966272 bytes.
    store.WriteInt("Cache", "MaxCacheSize", -1);
    store.WriteInt("Settings", "WorkingDir", 7);
    CKeloSettings settings;
    settings.Load(store);
    EXPECT_EQ(settings.m_bStartWithNew, 1);
    EXPECT_EQ(settings.m_bJoliet, 0);
    EXPECT_EQ(settings.m_nOpenFilterIndex, 1);
    // 4 G KB does not fit the byte count: the largest whole KB that does.
    EXPECT_EQ(settings.m_nMaxCacheSize, (0xFFFFFFFFu / 1024) * 1024);
    EXPECT_FALSE(settings.m_strWorkingDir.IsEmpty());
}

TEST(KeloSettings, ACacheFolderThatTakesNoFileIsReplacedByTheTemporaryFolder) {
    ScopedConfig config;
    kelotest::TempDir dir;
    const std::string readOnly = (dir / "ro").string();
    std::filesystem::create_directory(readOnly);
    // The owner may list and enter the folder but create nothing in it, so checking that it exists
    // is not enough to reject it.
    chmod(readOnly.c_str(), 0500);
    const bool isRoot = geteuid() == 0; // root writes anywhere
    struct Case {
        std::string path;
        bool kept;
    };
    const Case cases[] = {
        {dir.Str(), true},
        {(dir / "missing").string(), false},
        {readOnly, isRoot},
        {"", false},
    };
    // Each path is stored and loaded afresh. Kept or replaced, the resulting cache path must name
    // an existing folder.
    for (const Case& c : cases) {
        CProfileStore store = AppStore();
        store.WriteString("Cache", "Path", c.path.c_str());
        CKeloSettings settings;
        settings.Load(store);
        if (c.kept) {
            EXPECT_EQ(settings.m_strCachePath.Str(), c.path);
        } else {
            EXPECT_NE(settings.m_strCachePath.Str(), c.path) << c.path;
        }
        EXPECT_TRUE(std::filesystem::is_directory(settings.m_strCachePath.Str())) << c.path;
        // The test file is gone again.
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().rfind("KEL", 0), std::string::npos);
    }
    // A failed EXPECT does not leave the function, so the permissions are restored after one too.
    chmod(readOnly.c_str(), 0700);
}

TEST(KeloSettings, Win32sHasNoShellIconsAndNoJolietByDefault) {
    ScopedConfig config;
    CProfileStore store = AppStore();
    store.WriteInt("General", "DisplayShellIcons", 1);
    // The identity must be set before Load, which picks its values by it. The stored 1 for the
    // icons is overruled, while Joliet is not written here and shows its default.
    SetPlatformIdentityForTesting(PlatformIdentity::Win32s);
    CKeloSettings settings;
    settings.Load(store);
    // Put back before the checks, so that tests that follow do not run as Win32s.
    SetPlatformIdentityForTesting(PlatformIdentity::WindowsNT4);
    EXPECT_EQ(settings.m_bDisplayShellIcons, 0);
    EXPECT_EQ(settings.m_bJoliet, 0);
}

TEST(ProfileStore, TheClassLibrarysValuesGoInAndOutOfTheStore) {
    ScopedConfig config;
    CProfileStore store = AppStore();
    store.WriteString("Recorder", "Name", "RICOH    MP6200S");
    store.WriteInt("Recorder", "Target", 3);
    // The application object keeps its own values: ImportInto fills them from the store, and later
    // writes to it are carried back by ExportFrom.
    CWinApp app("ProfileStoreTest");
    store.ImportInto(app);
    EXPECT_EQ(app.GetProfileString("Recorder", "Name"), "RICOH    MP6200S");
    EXPECT_EQ(app.GetProfileInt("Recorder", "Target", 0), 3u);

    app.WriteProfileString("SourceDrive", "Driver", "StdRec.so");
    app.WriteProfileInt("SourceDrive", "Host", 2);
    // Changes an imported value, so the export must overwrite the stored 3 with 5 as well as add
    // new entries.
    app.WriteProfileInt("Recorder", "Target", 5);
    store.ExportFrom(app, kSharedProfileValues, kSharedProfileValueCount);
    EXPECT_EQ(RegText("SourceDrive", "Driver"), "StdRec.so");
    EXPECT_EQ(RegNumber("SourceDrive", "Host"), 2);
    EXPECT_EQ(RegNumber("Recorder", "Target"), 5);
    EXPECT_EQ(RegText("SourceDrive", "Name"), "<missing>"); // never set, never written
}

} // namespace
