#include "platform/afx/Resources.h"
#include "platform/afx/CString.h"

#include "data/AfxTestsIds.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

TEST(ResourcesTest, LoadStringCopiesCutsAndTerminates) {
    HINSTANCE h = AfxGetInstanceHandle();
    struct Case {
        UINT id;
        int size;
        int count;
        const char* text;
    } cases[] = {
        {IDS_HELLO, 100, 12, "Hello, world"},
        {IDS_HELLO, 13, 12, "Hello, world"},
        {IDS_HELLO, 12, 11, "Hello, worl"},
        {IDS_HELLO, 6, 5, "Hello"},
        {IDS_HELLO, 1, 0, ""},
        {IDS_NEXT, 100, 4, "Next"},
        {999, 100, 0, ""}, // missing
        // A cut never splits a character: "Gr" and half of the next would not be text.
        {IDS_UMLAUT, 4, 2, "Gr"},
        {IDS_UMLAUT, 100, 11,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        char buf[128];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(LoadString(h, c.id, buf, c.size), c.count) << c.id << "/" << c.size;
        EXPECT_STREQ(buf, c.text) << c.id << "/" << c.size;
        EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer: " << c.id << "/" << c.size;
    }
    char untouched[4] = "abc";
    EXPECT_EQ(LoadString(h, IDS_HELLO, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(LoadString(h, IDS_HELLO, nullptr, 10), 0);
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO, untouched, 4), 0);
}

TEST(ResourcesTest, ScriptEscapesAndCodePage) {
    CString s;
    ASSERT_TRUE(s.LoadString(IDS_ESCAPES));
    EXPECT_EQ(s, "Tab\there\nnew line, back\\slash, \"quoted\" and \"quoted\"");
    CString kept("unchanged");
    EXPECT_FALSE(kept.LoadString(12345));
    EXPECT_EQ(kept, "unchanged");
}

TEST(ResourcesTest, FormatsResourceStrings) {
    CString s;
    AfxFormatString1(s, IDS_FORMAT1, "/tmp/x.iso");
    EXPECT_EQ(s, "Cannot open /tmp/x.iso.");
    AfxFormatString2(s, IDS_FORMAT2, "a", "b");
    EXPECT_EQ(s, "Copy a to b? (?)");
    s.Format(IDS_PRINTF, 3, "done");
    EXPECT_EQ(s, "3 files, done");
    char buf[8];
    EXPECT_EQ(AfxLoadString(IDS_LANGUAGE, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Program");
}

TEST(ResourcesTest, ModuleHandlesAreLoaderHandles) {
    HINSTANCE self = AfxGetInstanceHandle();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(AfxGetModuleOfAddress(reinterpret_cast<const void*>(&ProgramFolder)), self);
    EXPECT_EQ(AfxGetResourceHandle(), self);
    EXPECT_NE(AfxFindResourceTables(self), nullptr);
}

TEST(ResourcesTest, LanguageModuleReplacesTheProgramsStrings) {
    std::string path = std::string(KELO_TEST_MODULES) + "/AfxTestLanguage.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    HINSTANCE language = reinterpret_cast<HINSTANCE>(handle);
    ASSERT_NE(AfxFindResourceTables(language), nullptr);

    // The module exports its tables for whoever holds its handle.
    auto proc = reinterpret_cast<AfxResourceTablesProc>(dlsym(handle, KELO_RESOURCE_TABLES_SYMBOL));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(), AfxFindResourceTables(language));

    AfxSetResourceHandle(language);
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_HELLO));
    EXPECT_EQ(s, "Hallo, Welt");
    // What the module lacks or leaves empty comes from the program, never as an empty text.
    EXPECT_TRUE(s.LoadString(IDS_NEXT));
    EXPECT_EQ(s, "Next");
    EXPECT_TRUE(s.LoadString(IDS_LONG));
    EXPECT_EQ(s, "0123456789abcdefghij");
    char buf[32];
    EXPECT_EQ(AfxLoadString(IDS_NEXT, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "Next");
    EXPECT_EQ(AfxLoadString(IDS_LANGUAGE, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Deutsch");
    EXPECT_FALSE(s.LoadString(12345));                             // in neither
    EXPECT_EQ(LoadString(language, IDS_NEXT, buf, sizeof buf), 4); // the current module
    EXPECT_STREQ(buf, "Next");
    // The module's own table answers for itself alone; so does the module once it is not the
    // current one any more.
    EXPECT_EQ(AfxFindStringResource(language, IDS_NEXT), nullptr);
    EXPECT_STREQ(AfxFindStringResource(language, IDS_LONG), "");
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(LoadString(language, IDS_NEXT, buf, sizeof buf), 0);
    EXPECT_EQ(LoadString(language, IDS_HELLO, buf, sizeof buf), 11);
    EXPECT_TRUE(s.LoadString(IDS_HELLO));
    EXPECT_EQ(s, "Hello, world");
    dlclose(handle);
}

TEST(ResourcesTest, CompilerReportsBadScripts) {
    kelotest::TempDir dir;
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    } cases[] = {
        {"undefined", "STRINGTABLE\nBEGIN\n  IDS_NOPE \"x\"\nEND\n",
         "undefined.rc:3: error: undefined identifier \"IDS_NOPE\""},
        {"duplicate", "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n",
         "duplicate.rc:4: error: string 1 is defined twice"},
        {"unterminated", "STRINGTABLE\nBEGIN\n 1 \"abc\nEND\n",
         "unterminated.rc:3: error: string without its closing quote"},
        {"noend", "STRINGTABLE\nBEGIN\n 1 \"a\"\n", "STRINGTABLE without END"},
        {"range", "STRINGTABLE\nBEGIN\n 70000 \"a\"\nEND\n", "outside 0..65535"},
        {"noendif", "#ifdef X\n", "#if without #endif"},
        {"missing", "#include \"nothere.h\"\n", "cannot find include file \"nothere.h\""},
        {"dialog", "1 DIALOG 0, 0, 10, 10\nCAPTION \"x\"\n", "has no contents"},
    };
    for (const Case& c : cases) {
        std::string rc = (dir / (std::string(c.name) + ".rc")).string();
        std::string out = (dir / (std::string(c.name) + ".cpp")).string();
        kelotest::WriteFileText(rc, c.script);
        kelotest::ToolResult r = kelotest::RunTool(
            std::string(KELORC_PATH) + " -o " + kelotest::Quote(out) + " " + kelotest::Quote(rc));
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

} // namespace
