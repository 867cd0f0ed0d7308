#include "BrowseGuiSupport.h"

#include "Kelo/foundation/browse/BrowseResource.h"
#include "Kelo/foundation/browse/IconCache.h"
#include "Kelo/foundation/browse/ShellIconSource.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Registry.h"
#include "testing/TestSupport.h"

#include "platform/win32/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

HICON Fake(std::uintptr_t n) {
    return reinterpret_cast<HICON>(0x100000 + n);
}

// The shell as the icon cache sees it, counting what it is asked. Every icon it hands out is
// a new one, so a second lookup shows as a different handle.
class CFakeShell : public CShellIconSource {
public:
    int GetSysIconIndex(LPCTSTR path, BOOL, BOOL) override {
        ++m_indexCalls[path];
        auto found = m_known.find(path);
        return found == m_known.end() ? -1 : found->second;
    }
    int GetSystemFolderIconIndex(BOOL, BOOL) override { return kFolderIndex; }
    HICON GetSysIcon(int index, BOOL) override {
        m_sysIcons.push_back(index);
        return Fake(++m_made);
    }
    HICON GetDriveIcon(LPCTSTR) override { return nullptr; }
    HICON ExtractIcon(LPCTSTR file, int index) override {
        m_extracted.emplace_back(file, index);
        if (std::string(file) == "/opt/kelo/noicons")
            return kNoIconInFile;
        return Fake(++m_made);
    }
    HICON GetTypeIcon(LPCTSTR extension) override {
        ++m_typeCalls[extension];
        return Fake(++m_made);
    }

    static constexpr int kFolderIndex = 99;
    std::map<std::string, int> m_known{{"/known/a.iso", 5}, {"C:\\known\\b.iso", 6}};
    std::map<std::string, int> m_indexCalls;
    std::map<std::string, int> m_typeCalls;
    std::vector<int> m_sysIcons;
    std::vector<std::pair<std::string, int>> m_extracted;
    std::uintptr_t m_made = 0;
};

class IconCacheTest : public BrowseGuiTest {
protected:
    void SetUp() override {
        BrowseGuiTest::SetUp();
        SetEnvironmentVariable("XDG_CONFIG_HOME", m_config.Str().c_str());
        ResetRegistryForTesting();
        SetShellIconSourceForTesting(&m_shell);
        CIconCache::RemoveAll();
        m_hDefault = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_DEFAULT_FILE));
    }
    void TearDown() override {
        CIconCache::RemoveAll();
        SetShellIconSourceForTesting(nullptr);
        ResetRegistryForTesting();
        BrowseGuiTest::TearDown();
    }

    HICON Icon(CString name, BOOL bRealFile = FALSE, BOOL bOpen = FALSE, BOOL bUseCache = TRUE) {
        return CIconCache::GetIcon(name, bRealFile, TRUE, bOpen, bUseCache);
    }

    static void Register(const char* key, const char* value) {
        ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, key, REG_SZ, value,
                              static_cast<DWORD>(std::strlen(value))),
                  ERROR_SUCCESS);
    }

    kelotest::TempDir m_config;
    CFakeShell m_shell;
    HICON m_hDefault = nullptr;
};

TEST_F(IconCacheTest, BareNamesShareTheIconOfTheirType) {
    CString a("a.txt");
    CString b("b.TXT.txt");
    HICON first = CIconCache::GetIcon(a, FALSE, TRUE, FALSE, TRUE);
    HICON second = CIconCache::GetIcon(b, FALSE, TRUE, FALSE, TRUE);
    EXPECT_EQ(a, ".txt"); // both names are cut to their extension in the caller's strings
    EXPECT_EQ(b, ".txt");
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_shell.m_typeCalls[".txt"], 1); // the second is answered from the cache
    EXPECT_EQ(CIconCache::GetCount(), 1);

    // A name without "." becomes empty and has no icon of its own.
    CString bare("README");
    EXPECT_EQ(CIconCache::GetIcon(bare, FALSE, TRUE, FALSE, TRUE), m_hDefault);
    EXPECT_EQ(bare, "");
}

TEST_F(IconCacheTest, OpenIconsAndUncachedAsksAreNeverKept) {
    HICON open1 = Icon("x.doc", FALSE, TRUE);
    HICON open2 = Icon("y.doc", FALSE, TRUE);
    HICON plain1 = Icon("z.doc", FALSE, FALSE, FALSE);
    EXPECT_NE(open1, open2);
    EXPECT_NE(open2, plain1);
    EXPECT_EQ(m_shell.m_typeCalls[".doc"], 3);
    EXPECT_EQ(CIconCache::GetCount(), 0);
}

TEST_F(IconCacheTest, TheCacheEmptiesItselfAtItsLimit) {
    for (int i = 0; i < CIconCache::kMaxNames; ++i)
        Icon(CString("f.e") + std::to_string(i).c_str());
    EXPECT_EQ(CIconCache::GetCount(), CIconCache::kMaxNames);
    HICON kept = Icon("g.e0");
    EXPECT_EQ(m_shell.m_typeCalls[".e0"], 1);

    // The next distinct name empties the cache first, then takes its place.
    Icon("f.e1000");
    EXPECT_EQ(CIconCache::GetCount(), 1);
    HICON again = Icon("h.e0");
    EXPECT_EQ(m_shell.m_typeCalls[".e0"], 2); // looked up again
    EXPECT_NE(again, kept);
    EXPECT_EQ(CIconCache::GetCount(), 2);
}

TEST_F(IconCacheTest, PathsAreAskedOfTheShellUnderTheirOwnName) {
    CString path("/known/a.iso");
    HICON first = CIconCache::GetIcon(path, FALSE, TRUE, FALSE, TRUE);
    EXPECT_EQ(path, "/known/a.iso"); // a path keeps its name
    EXPECT_EQ(Icon("/known/a.iso"), first);
    EXPECT_EQ(m_shell.m_indexCalls["/known/a.iso"], 1);
    EXPECT_EQ(m_shell.m_sysIcons, std::vector<int>{5});
    // A drive path counts as a path too, real file or not.
    Icon("C:\\known\\b.iso");
    EXPECT_EQ(m_shell.m_indexCalls["C:\\known\\b.iso"], 1);

    // A real file the shell does not know shows the folder's icon, never kept.
    HICON folder1 = Icon("/gone/c.iso", TRUE);
    HICON folder2 = Icon("/gone/c.iso", TRUE);
    EXPECT_NE(folder1, m_hDefault);
    EXPECT_NE(folder1, folder2);
    EXPECT_EQ(m_shell.m_indexCalls["/gone/c.iso"], 2);
    EXPECT_EQ(m_shell.m_sysIcons.back(), CFakeShell::kFolderIndex);
    // The same path not asked as a real file gets the program's default icon.
    EXPECT_EQ(Icon("/gone/c.iso", FALSE), m_hDefault);
    EXPECT_TRUE(m_shell.m_typeCalls.empty());
}

TEST_F(IconCacheTest, RegisteredTypesTakeTheirIconsFromTheirClass) {
    Register(".kdi", "Kelo.Iso");
    Register("Kelo.Iso\\DefaultIcon", "/opt/kelo/Kelo.ico,2");
    Register(".kda", "Kelo.Audio");
    Register("Kelo.Audio\\DefaultIcon", "%1"); // no icon index: no icon
    Register(".kdh", "Kelo.Hybrid");
    Register("Kelo.Hybrid\\shell\\open\\command", "/opt/kelo/Kelo %1");
    Register(".kdm", "Kelo.Mixed");
    Register("Kelo.Mixed\\DefaultIcon", "/opt/kelo/noicons,0");
    Register(".kdv", "Kelo.Missing"); // a class that is not there

    EXPECT_NE(IconFromRegistry(".kdi"), nullptr);
    EXPECT_EQ(IconFromRegistry(".kda"), nullptr);
    EXPECT_NE(IconFromRegistry(".kdh"), nullptr);
    EXPECT_EQ(IconFromRegistry(".kdm"), nullptr); // a file without icons gives none
    EXPECT_EQ(IconFromRegistry(".kdv"), nullptr);
    const std::vector<std::pair<std::string, int>> extracted = {
        {"/opt/kelo/Kelo.ico", 2},
        {"/opt/kelo/Kelo ", 0}, // the command without its last two characters
        {"/opt/kelo/noicons", 0},
    };
    EXPECT_EQ(m_shell.m_extracted, extracted);
    // Registered types are the program's own: the desktop is not asked about them.
    EXPECT_TRUE(m_shell.m_typeCalls.empty());
    EXPECT_EQ(Icon("x.kda"), m_hDefault);

    // Any other type is the desktop's.
    EXPECT_NE(IconFromRegistry(".png"), nullptr);
    EXPECT_EQ(m_shell.m_typeCalls[".png"], 1);
}

} // namespace
