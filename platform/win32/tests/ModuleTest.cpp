// Loading plug-ins by Win32 module names from the program folder, and only from there.
#include "platform/win32/Module.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using AnswerFn = int (*)(int);

// The tests run against a fresh program folder that holds a copy of the built plug-in under a
// mixed-case name, a text file and a text file named like a library. SetUp fills the folder before
// it hands the path to the loader. The tests load by name, use the handle to call an export or ask
// for the file name, and give the handle back. A second folder outside the first holds the
// libraries that must not be reached. The folder setting lives outside the fixture, so TearDown
// sets it again after each test.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_built = fs::path(KELO_TEST_MODULES) / "Win32TestModule.so";
        // A plug-in that was not built stops here with its path in the message; copy_file would
        // throw instead.
        ASSERT_TRUE(fs::exists(m_built)) << m_built;
        // A private program folder holding a copy of the plug-in and some other files.
        fs::copy_file(m_built, m_dir / "TestModule.so");
        // Both files hold plain text, and the extension makes the difference. "README.DLL" finds
        // no file, because a .dll name looks for a .so, while "BROKEN.DLL" finds Broken.so and
        // fails on its contents.
        kelotest::WriteFileText(m_dir / "readme.txt", "not a module");
        kelotest::WriteFileText(m_dir / "Broken.so", "not an ELF file");
        SetProgramFolderForTesting(m_dir.Str());
    }
    void TearDown() override { SetProgramFolderForTesting(""); }

    kelotest::TempDir m_dir;
    kelotest::TempDir m_elsewhere;
    fs::path m_built;
};

TEST_F(ModuleTest, LoadsByUpperCaseNameAndCallsExport) {
    // Four spellings must lead to TestModule.so: .DLL in capitals, no extension, the real file
    // name, and a closing dot, which in Win32 names means "no extension".
    for (const char* name : {"TESTMODULE.DLL", "testmodule", "TestModule.so", "TESTMODULE."}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibrary(name);
        ASSERT_NE(module, nullptr) << GetLastError();
        auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(module, "TestModuleAnswer"));
        ASSERT_NE(answer, nullptr);
        // The export answers 2n + 1: 20 gives 41 here, and 1 gives 3 in the test of Lang.nls.
        EXPECT_EQ(answer(20), 41);

        EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

        char path[MAX_PATH];
        ASSERT_GT(GetModuleFileName(module, path, sizeof(path)), 0u);
        EXPECT_EQ(fs::path(path), m_dir / "TestModule.so");
        EXPECT_EQ(GetModuleHandle("TESTMODULE.DLL"), module);
        EXPECT_TRUE(FreeLibrary(module));
    }
    // Each pass loaded once and freed once, so no reference is left. This also shows that
    // GetModuleHandle took none of its own; otherwise the module would still be found.
    EXPECT_EQ(GetModuleHandle("TESTMODULE.DLL"), nullptr);
}

TEST_F(ModuleTest, AcceptsTheProgramFolderAsPathWithEitherSeparator) {
    std::string slash = m_dir.Str() + "/TESTMODULE.DLL";
    std::string back = m_dir.Str() + "\\TestModule.dll";
    for (const std::string& name : {slash, back}) {
        HMODULE module = LoadLibrary(name.c_str());
        ASSERT_NE(module, nullptr) << name;
        FreeLibrary(module);
    }
}

TEST_F(ModuleTest, RefusesNamesOutsideTheProgramFolder) {
    // The copies outside and in "sub" are the same working library, so a refusal comes from where
    // the file lies and not from what it holds.
    fs::copy_file(m_built, m_elsewhere / "TestModule.so");
    fs::create_directory(m_dir / "sub");
    fs::copy_file(m_built, m_dir / "sub" / "Inner.so");
    struct Case {
        std::string name;
        DWORD error;
    };
    // A folder part other than the program folder is denied, even "/sub/../", which would lead
    // back to a good file. A bare name that matches nothing is "not found": INNER.DLL is not
    // searched for in "sub", and libc.so.6 is not passed on to the system's own library search.
    const Case cases[] = {
        {m_elsewhere.Str() + "/TESTMODULE.DLL", ERROR_ACCESS_DENIED},
        {m_dir.Str() + "/../" + m_elsewhere.Path().filename().string() + "/TestModule.so",
         ERROR_ACCESS_DENIED},
        {m_dir.Str() + "/sub/../TestModule.so", ERROR_ACCESS_DENIED},
        {"sub\\INNER.DLL", ERROR_ACCESS_DENIED},
        {"../TestModule.so", ERROR_ACCESS_DENIED},
        {"..", ERROR_ACCESS_DENIED},
        {"libc.so.6", ERROR_MOD_NOT_FOUND},
        {"INNER.DLL", ERROR_MOD_NOT_FOUND},
        {"README.DLL", ERROR_MOD_NOT_FOUND},
        {"", ERROR_MOD_NOT_FOUND},
        {"BROKEN.DLL", ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        // Clearing the code first makes sure that the value checked below comes from this row and
        // is not left over from the one before.
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(c.name.c_str()), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

// Language modules are libraries with an extension of their own: such a name names the file
// itself (without regard to case), and only in the program folder.
TEST_F(ModuleTest, ANameWithAnotherExtensionNamesTheFileItself) {
    fs::copy_file(m_built, m_dir / "Lang.nls");
    for (const char* name : {"Lang.nls", "LANG.NLS"}) {
        HMODULE module = LoadLibrary(name);
        ASSERT_NE(module, nullptr) << name << " " << GetLastError();
        auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(module, "TestModuleAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(1), 3);
        char path[MAX_PATH];
        ASSERT_GT(GetModuleFileName(module, path, sizeof(path)), 0u);
        // The file name comes back as it is spelled on disk, also when the module was asked for as
        // LANG.NLS.
        EXPECT_EQ(fs::path(path), m_dir / "Lang.nls");
        EXPECT_TRUE(FreeLibrary(module));
    }
    fs::copy_file(m_built, m_elsewhere / "Far.nls");
    struct Case {
        std::string name;
        DWORD error;
    };
    // readme.txt gives a format error here, while README.DLL in the earlier test found nothing:
    // the extension .txt names the file itself, so it is found and then fails to load.
    const Case cases[] = {
        {"Missing.nls", ERROR_MOD_NOT_FOUND},
        {"readme.txt", ERROR_BAD_EXE_FORMAT},
        {m_elsewhere.Str() + "/Far.nls", ERROR_ACCESS_DENIED},
        {"../Far.nls", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(c.name.c_str()), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST_F(ModuleTest, BadHandlesAreRefused) {
    // The address is readable and not null, but no load handed it out. The calls must recognise
    // handles they gave, not just test for null.
    int local = 0;
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&local)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "x"), nullptr);
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(&local), path, sizeof(path)), 0u);
}

TEST_F(ModuleTest, ProgramModuleAndFileName) {
    HMODULE program = GetModuleHandle(nullptr);
    ASSERT_NE(program, nullptr);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof(path)), 0u);
    EXPECT_EQ(fs::path(path).filename(), "Win32Tests");
    char same[MAX_PATH];
    GetModuleFileName(program, same, sizeof(same));
    EXPECT_STREQ(path, same);

    // A short buffer gets a cut, terminated name.
    char small[5];
    // Five bytes hold four characters and the zero. The answer is the buffer size, 5, and not the
    // 4 characters copied; that is how a caller can tell a cut name.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof(small)), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(path).substr(0, 4));

    // The layer itself answers as the module that holds its code.
    HMODULE layer = GetModuleOfAddress(reinterpret_cast<const void*>(&GetModuleOfAddress));
    ASSERT_NE(layer, nullptr);
    GetModuleFileName(layer, path, sizeof(path));
    EXPECT_EQ(fs::path(path).filename(), "KeloWin32.so");
}

TEST_F(ModuleTest, KernelModuleAnswersLookedUpEntries) {
    // SetUp puts no such file in the program folder, yet the load succeeds: this name is answered
    // without a plug-in file.
    HMODULE kernel = LoadLibrary("KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    using FreeSpaceFn = BOOL (*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // The lookup gives an untyped entry, so FreeSpaceFn must match the real signature exactly; the
    // compiler cannot check the cast.
    auto freeSpace = reinterpret_cast<FreeSpaceFn>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"));
    ASSERT_NE(freeSpace, nullptr);
    ULARGE_INTEGER avail, total, totalFree;
    EXPECT_TRUE(freeSpace(m_dir.Str().c_str(), &avail, &total, &totalFree));
    // The total is the one figure sure to be above zero, as a full disk may have nothing
    // available.
    EXPECT_GT(total.QuadPart, 0u);
    // Win32s thunks do not exist here.
    EXPECT_EQ(GetProcAddress(kernel, "UTRegister"), nullptr);
    EXPECT_TRUE(FreeLibrary(kernel));
}

TEST_F(ModuleTest, DllPatternListsSharedLibrariesOfTheProgramFolder) {
    // A set leaves the order of the search open. ListModuleFiles below is compared as a vector, so
    // its order does count: Broken.so before TestModule.so.
    std::set<std::string> seen;
    WIN32_FIND_DATA fd;
    std::string pattern = m_dir.Str() + "\\*.DLL";
    HANDLE search = FindFirstFile(pattern.c_str(), &fd);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // FindFirstFile has already filled fd with the first match, so the name is stored before the
    // next one is asked for.
    do
        seen.insert(fd.cFileName);
    while (FindNextFile(search, &fd));
    // Read the code before FindClose, which may set another. It tells a finished search from one
    // that broke off.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    // Broken.so is listed although it cannot be loaded: the pattern goes by the file name and does
    // not look inside. readme.txt is left out.
    EXPECT_EQ(seen, (std::set<std::string>{"Broken.so", "TestModule.so"}));
    EXPECT_EQ(ListModuleFiles(m_dir.Str()),
              (std::vector<std::string>{"Broken.so", "TestModule.so"}));

    // Elsewhere "*.dll" means only files that end in ".dll".
    fs::copy_file(m_built, m_elsewhere / "Other.so");
    std::string other = m_elsewhere.Str() + "/*.dll";
    EXPECT_EQ(FindFirstFile(other.c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
