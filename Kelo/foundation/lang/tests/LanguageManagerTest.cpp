#include "Kelo/foundation/lang/LanguageManager.h"
#include "Kelo/foundation/ImageCompError.h"
#include "Kelo/foundation/lang/LanguageModule.h"
#include "Kelo/foundation/lang/LanguageResource.h"
#include "errlist/KeloError.h"
#include "platform/afx/Resources.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UINT kHelloId = 4099; // the test modules' one string

// The application as the manager sees it.
class CTestHost : public CLanguageHost {
public:
    CString GetHelpFilePath() const override { return m_help; }
    void SetHelpFilePath(LPCTSTR path) override { m_help = path; }
    void SetMessageFileName(LPCTSTR path) override { m_message = path; }
    CString GetLanguageSetting() const override { return m_setting; }
    void SetLanguageSetting(LPCTSTR language) override { m_setting = language; }
    CLanguageManager* GetLanguageManager() override { return nullptr; }
    void ReloadMainMenu() override { ++m_reloads; }
    void ShowLanguageMessage(LPCTSTR text) override { m_messages.emplace_back(text); }

    CString m_help;
    CString m_message;
    CString m_setting;
    int m_reloads = 0;
    std::vector<std::string> m_messages;
};

std::vector<std::string> g_localesAsked;

// The runtime knows the locales of German and of Chinese (Taiwan) only.
BOOL KnowsGermanAndTaiwan(LPCTSTR locale) {
    g_localesAsked.emplace_back(locale);
    return std::string(locale) == "German" || std::string(locale) == "cht";
}
CString SystemIsGerman() {
    return "German";
}
CString SystemIsEnglish() {
    return "English";
}

std::string ProgramName() {
    return std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).filename();
}

// A program folder with the test modules chosen, the program's help file in it.
class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_localesAsked.clear();
        SetProgramFolderForTesting(m_folder.Str());
        m_host.m_help = (m_folder.Str() + "/" + ProgramName() + ".HLP").c_str();
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        SetMsgFileName("");
        SetProgramFolderForTesting("");
    }

    void Install(std::initializer_list<const char*> modules) {
        for (const char* name : modules)
            std::filesystem::copy_file(std::string(LANGUAGE_FIXTURES) + "/" + name + ".nls",
                                       m_folder / (std::string(name) + ".nls"));
    }

    static std::vector<std::string> Strings(const CStringArray& array) {
        std::vector<std::string> out;
        for (int i = 0; i < array.GetSize(); ++i)
            out.push_back(array[i].Str());
        return out;
    }

    static CString Hello() {
        CString s;
        s.LoadString(kHelloId);
        return s;
    }

    kelotest::TempDir m_folder;
    CTestHost m_host;
};

TEST_F(LanguageManagerTest, WithoutModulesOnlyTheProgramsLanguageIsThere) {
    CLanguageManager manager(m_host, SystemIsGerman, KnowsGermanAndTaiwan);
    EXPECT_EQ(Strings(manager.GetNames()), std::vector<std::string>{"English"});
    EXPECT_EQ(Strings(manager.GetModules()), std::vector<std::string>{ProgramName()});
    // A German system keeps the program's own resources, help and message files.
    EXPECT_EQ(manager.GetLanguage(), "English");
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    EXPECT_EQ(m_host.m_help, (m_folder.Str() + "/" + ProgramName() + ".HLP").c_str());
    EXPECT_EQ(m_host.m_message, "");
    const WORD* version = manager.GetProgramVersion();
    EXPECT_EQ(std::vector<WORD>(version, version + 4), (std::vector<WORD>{1, 0, 0, 1}));
}

TEST_F(LanguageManagerTest, ListsTheModulesThatPassTheirTests) {
    Install({"Deutsch", "Deutsch2", "Taiwan", "Klingon", "Old", "Other", "Plain"});
    kelotest::WriteFileText(m_folder / "Broken.nls", "not a library");
    CLanguageManager manager(m_host, SystemIsEnglish, KnowsGermanAndTaiwan);

    // Files are found in name order; german repeats German; Old, Other and Plain fail a test.
    EXPECT_EQ(Strings(manager.GetNames()),
              (std::vector<std::string>{"English", "German", "Klingon", "Chinese(Taiwan)"}));
    EXPECT_EQ(Strings(manager.GetModules()),
              (std::vector<std::string>{ProgramName(), "Deutsch.nls", "", "Taiwan.nls"}));
    // Each module's locale is tested before its name is compared; the locale after the
    // colon is the one tested.
    EXPECT_EQ(g_localesAsked, (std::vector<std::string>{"German", "german", "Klingon", "cht"}));
    // A module that does not load and one of another version are refused with a message;
    // modules that are not the program's are passed over quietly.
    ASSERT_EQ(m_host.m_messages.size(), 2u);
    EXPECT_NE(m_host.m_messages[0].find("Broken.nls"), std::string::npos);
    EXPECT_NE(m_host.m_messages[0].find("could not be loaded"), std::string::npos);
    EXPECT_NE(m_host.m_messages[1].find("Old.nls"), std::string::npos);
    EXPECT_NE(m_host.m_messages[1].find("another version"), std::string::npos);
    EXPECT_EQ(manager.GetLanguage(), "English");
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
}

TEST_F(LanguageManagerTest, StartsInTheSystemsLanguageAndSwitches) {
    Install({"Deutsch", "Taiwan", "Klingon"});
    kelotest::WriteFileText(m_folder / "Deutsch.txt", "[IMAGECOMP]\n-2=Lesefehler\n");
    const CString english = Hello();
    const std::string folder = m_folder.Str() + "/";

    CLanguageManager manager(m_host, SystemIsGerman, KnowsGermanAndTaiwan);
    EXPECT_EQ(manager.GetLanguage(), "German");
    EXPECT_EQ(manager.GetActiveLanguage(), "German");
    EXPECT_NE(AfxGetResourceHandle(), AfxGetInstanceHandle());
    EXPECT_EQ(Hello(), "Hallo");
    EXPECT_EQ(m_host.m_help, (folder + "Deutsch.hlp").c_str());
    EXPECT_EQ(m_host.m_message, (folder + "Deutsch.txt").c_str());
    // The error list reads the German message file.
    CImageCompError error(__FILE__, __LINE__, -2, nullptr);
    char line[256];
    error.GetDescriptionLine(0, 1, line, sizeof line);
    EXPECT_STREQ(line, "Lesefehler");

    EXPECT_EQ(manager.SelectLanguage("German"), 0);   // already active: nothing changes
    EXPECT_EQ(manager.SelectLanguage("Klingon"), -1); // no module
    EXPECT_EQ(manager.SelectLanguage("Elvish"), -1);  // not listed
    EXPECT_EQ(manager.GetActiveLanguage(), "German");

    EXPECT_EQ(manager.SelectLanguage("English"), 1);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    EXPECT_EQ(Hello(), english);
    EXPECT_EQ(m_host.m_help, (folder + ProgramName() + ".hlp").c_str());
    EXPECT_EQ(m_host.m_message, (folder + ProgramName() + ".txt").c_str());
    error.GetDescriptionLine(0, 1, line, sizeof line);
    EXPECT_STREQ(line, "Read error in image file");

    EXPECT_EQ(manager.SelectLanguage("Chinese(Taiwan)"), 1);
    EXPECT_EQ(Hello(), "Ni hao");
    EXPECT_EQ(m_host.m_help, (folder + "Taiwan.hlp").c_str());
    EXPECT_EQ(manager.SelectLanguage("German"), 1); // the start-up module again
    EXPECT_EQ(Hello(), "Hallo");
    EXPECT_EQ(manager.GetLanguage(), "German");
    EXPECT_TRUE(m_host.m_messages.empty());
}

TEST_F(LanguageManagerTest, ModulesLoadOnlyFromTheProgramFolderByTheirOwnName) {
    Install({"Deutsch"});
    kelotest::WriteFileText(m_folder / "Broken.nls", "not a library");
    std::filesystem::copy_file(std::string(LANGUAGE_FIXTURES) + "/Taiwan.nls",
                               m_folder / "Taiwan.so");
    std::filesystem::create_directory(m_folder / "sub");
    std::filesystem::copy_file(std::string(LANGUAGE_FIXTURES) + "/Taiwan.nls",
                               m_folder / "sub" / "Taiwan.nls");
    const std::string outside = std::string(LANGUAGE_FIXTURES) + "/Taiwan.nls";
    for (const std::string& name :
         {std::string("Broken.nls"), std::string("Missing.nls"), std::string("Taiwan.so"),
          std::string("sub/Taiwan.nls"), std::string("../Taiwan.nls"), outside, std::string()}) {
        EXPECT_EQ(LoadLanguageModule(name.c_str()), nullptr) << name;
    }
    EXPECT_EQ(LoadLanguageModule(nullptr), nullptr);

    HINSTANCE hModule = LoadLanguageModule("Deutsch.nls");
    ASSERT_NE(hModule, nullptr);
    EXPECT_STREQ(AfxFindStringResource(hModule, kHelloId), "Hallo");
    FreeLanguageModule(hModule);
}

TEST(SystemLanguageTest, TheLocaleSettingsNameTheLanguage) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
    } cases[] = {
        {"", "de_DE.UTF-8", "German"},  {"fr_FR", "de_DE.UTF-8", "French"}, // LC_ALL comes first
        {"", "C", "English"},           {"", "", "English"},
        {"", "zh_TW.UTF-8", "Chinese"},
    };
    const kelotest::ScopedEnvironment all("LC_ALL", nullptr);
    const kelotest::ScopedEnvironment messages("LC_MESSAGES", nullptr);
    const kelotest::ScopedEnvironment lang("LANG", nullptr);
    for (const Case& c : cases) {
        SetEnvironmentVariable("LC_ALL", c.lcAll);
        SetEnvironmentVariable("LANG", c.lang);
        EXPECT_EQ(CLanguageManager::GetSystemLanguageName(), c.language) << c.lang;
    }
}

TEST(SystemLanguageTest, RuntimeLocalesAreTriedAndTheOldOneComesBack) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_FALSE(CLanguageManager::IsRuntimeLocale("Klingon"));
    EXPECT_FALSE(CLanguageManager::IsRuntimeLocale(""));
    EXPECT_TRUE(CLanguageManager::IsRuntimeLocale("C"));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        std::setlocale(LC_ALL, before.c_str());
        EXPECT_TRUE(CLanguageManager::IsRuntimeLocale("German"));
        EXPECT_TRUE(CLanguageManager::IsRuntimeLocale("deu"));
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

} // namespace
