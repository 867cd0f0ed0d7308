// The plug-in loader on real libraries: a private program folder holds copies of the test
// plug-ins, so that what is found, and what is not, depends on that folder alone.
#include "loader/PluginLibrary.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using EntryFn = int (*)(int);

// What a target holds before it is resolved, so that a reset to null shows.
int Sentinel(int value) {
    return value;
}

class PluginLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = KELO_TEST_MODULES;
        // The partial plug-in's helper library comes along: a library finds the libraries it
        // links beside itself only.
        for (const char* name :
             {"LoaderTestFull.so", "LoaderTestPartial.so", "LoaderTestHelper.so"}) {
            ASSERT_TRUE(fs::exists(built / name)) << built / name;
            fs::copy_file(built / name, m_dir / name);
        }
        kelotest::WriteFileText(m_dir / "Broken.so", "not an ELF file");
        // A library that exists, but only outside the program folder, also where the process
        // works.
        fs::copy_file(built / "LoaderTestFull.so", m_elsewhere / "Stranger.so");
        m_cwd = fs::current_path();
        fs::current_path(m_elsewhere.Path());
        SetProgramFolderForTesting(m_dir.Str());
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        fs::current_path(m_cwd);
    }

    kelotest::TempDir m_dir;
    kelotest::TempDir m_elsewhere;
    fs::path m_cwd;
};

TEST_F(PluginLibraryTest, LoadsByModuleNameAndResolvesEveryEntryPoint) {
    CPluginLibrary library;
    EntryFn open = nullptr;
    EntryFn close = nullptr;
    ASSERT_TRUE(library.Load("LOADERTESTFULL.DLL", Entry("LoaderTestOpen", open),
                             Entry("LoaderTestClose", close)))
        << library.Error().Describe();
    EXPECT_FALSE(library.Error());
    EXPECT_EQ(open(1), 2);
    EXPECT_EQ(close(1), 0);
    EXPECT_EQ(library.Find<EntryFn>("NoSuchEntry"), nullptr);
    EXPECT_FALSE(library.Error()) << "an optional entry point leaves no error";
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileName(library.Handle(), path, sizeof(path)), 0u);
    EXPECT_EQ(fs::path(path), m_dir / "LoaderTestFull.so");
}

// The partial plug-in links a library that defines LoaderTestClose: an export of a linked
// library is not the plug-in's, so the entry point is missing all the same.
TEST_F(PluginLibraryTest, AMissingEntryPointIsNamedWithTheLibraryAndNothingIsResolved) {
    CPluginLibrary library;
    EntryFn open = &Sentinel;
    EntryFn close = &Sentinel;
    EXPECT_FALSE(library.Load("LoaderTestPartial.dll", Entry("LoaderTestOpen", open),
                              Entry("LoaderTestClose", close)));
    EXPECT_EQ(open, nullptr);
    EXPECT_EQ(close, nullptr);
    const CPluginError& error = library.Error();
    EXPECT_EQ(error.code, DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(error.library, "LoaderTestPartial.dll");
    EXPECT_EQ(error.entry, "LoaderTestClose");
    EXPECT_EQ(error.Describe(), "LoaderTestPartial.dll: no entry point LoaderTestClose");
    // The library stays held: what it has can still be asked for.
    ASSERT_TRUE(library.IsLoaded());
    auto partialOpen = library.Find<EntryFn>("LoaderTestOpen");
    ASSERT_NE(partialOpen, nullptr);
    EXPECT_EQ(partialOpen(5), 6);
    EXPECT_EQ(library.Find<EntryFn>("LoaderTestClose"), nullptr);
}

TEST_F(PluginLibraryTest, ALibraryThatDoesNotLoadSaysWhy) {
    fs::create_directory(m_dir / "sub");
    fs::copy_file(m_dir / "LoaderTestFull.so", m_dir / "sub" / "Inner.so");
    struct Case {
        std::string name;
        DWORD code;
        const char* why;
    };
    const Case cases[] = {
        {"NOSUCH.DLL", ERROR_MOD_NOT_FOUND, "not found in the program folder"},
        {"STRANGER.DLL", ERROR_MOD_NOT_FOUND, "not found in the program folder"},
        {"BROKEN.DLL", ERROR_BAD_EXE_FORMAT, "the file does not load"},
        {"", ERROR_MOD_NOT_FOUND, "not found in the program folder"},
        // A name with a folder part never loads, not even one naming the program folder.
        {m_elsewhere.Str() + "/Stranger.so", ERROR_ACCESS_DENIED, "not a module name"},
        {m_dir.Str() + "/LoaderTestFull.so", ERROR_ACCESS_DENIED, "not a module name"},
        {"../" + m_elsewhere.Path().filename().string() + "/Stranger.so", ERROR_ACCESS_DENIED,
         "not a module name"},
        {"sub\\INNER.DLL", ERROR_ACCESS_DENIED, "not a module name"},
        {"C:STRANGER.DLL", ERROR_ACCESS_DENIED, "not a module name"},
        {"..", ERROR_ACCESS_DENIED, "not a module name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryFn open = &Sentinel;
        CPluginLibrary library;
        EXPECT_FALSE(library.Load(c.name.c_str(), Entry("LoaderTestOpen", open)));
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(open, nullptr);
        EXPECT_EQ(library.Error().code, c.code);
        EXPECT_EQ(library.Error().library, c.name);
        EXPECT_EQ(library.Error().entry, "") << "the file is at fault, not an entry point";
        EXPECT_NE(library.Error().Describe().find(c.why), std::string::npos)
            << library.Error().Describe();
    }
}

TEST_F(PluginLibraryTest, TheLibraryIsHeldAsLongAsItsObject) {
    {
        CPluginLibrary first("LOADERTESTFULL.DLL");
        ASSERT_TRUE(first.IsLoaded());
        CPluginLibrary second(std::move(first));
        EXPECT_FALSE(first.IsLoaded());
        EXPECT_EQ(GetModuleHandle("LOADERTESTFULL.DLL"), second.Handle());
        // Loading another frees the first.
        second.Load("LOADERTESTPARTIAL.DLL");
        EXPECT_EQ(GetModuleHandle("LOADERTESTFULL.DLL"), nullptr);
        EXPECT_NE(GetModuleHandle("LOADERTESTPARTIAL.DLL"), nullptr);
    }
    EXPECT_EQ(GetModuleHandle("LOADERTESTPARTIAL.DLL"), nullptr);
}

} // namespace
