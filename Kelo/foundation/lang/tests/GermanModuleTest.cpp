// The German language module against the program's own resources: every dialog, menu, string,
// accelerator table and tool bar the program holds, the module holds under the same id. A
// lookup that misses in the module quietly takes the program's English, so a gap shows only
// here. The pictures stay the program's own and are not compared.
#include "platform/afx/Resources.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string Key(UINT id, const char* name) {
    return name ? std::string(name) : "#" + std::to_string(id);
}

template <class T> std::set<std::string> Keys(const T* items, UINT count) {
    std::set<std::string> keys;
    for (UINT i = 0; i < count; ++i)
        keys.insert(Key(items[i].id, items[i].name));
    return keys;
}

std::vector<std::string> Missing(const std::set<std::string>& program,
                                 const std::set<std::string>& module) {
    std::vector<std::string> missing;
    for (const std::string& key : program)
        if (!module.count(key))
            missing.push_back(key);
    return missing;
}

std::string Join(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ", ") + key;
    return text;
}

class GermanModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_german = LoadLibrary(GERMAN_MODULE);
        ASSERT_NE(m_german, nullptr) << GERMAN_MODULE;
        m_program = AfxFindResourceTables(AfxGetInstanceHandle());
        m_module = AfxFindResourceTables(m_german);
        ASSERT_NE(m_program, nullptr);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        if (m_german)
            FreeLibrary(m_german);
    }

    HINSTANCE m_german = nullptr;
    const AfxResourceTables* m_program = nullptr;
    const AfxResourceTables* m_module = nullptr;
};

TEST_F(GermanModuleTest, HoldsEveryResourceOfTheProgram) {
    std::set<std::string> programStrings, moduleStrings;
    for (UINT i = 0; i < m_program->stringCount; ++i)
        programStrings.insert(std::to_string(m_program->strings[i].id));
    for (UINT i = 0; i < m_module->stringCount; ++i)
        if (m_module->strings[i].length > 0)
            moduleStrings.insert(std::to_string(m_module->strings[i].id));
    EXPECT_EQ(Join(Missing(programStrings, moduleStrings)), "") << "strings the module lacks";

    ASSERT_TRUE(AFX_TABLES_HAVE(m_module, versionInfo));
    EXPECT_EQ(Join(Missing(Keys(m_program->dialogs, m_program->dialogCount),
                           Keys(m_module->dialogs, m_module->dialogCount))),
              "")
        << "dialogs the module lacks";
    EXPECT_EQ(Join(Missing(Keys(m_program->menus, m_program->menuCount),
                           Keys(m_module->menus, m_module->menuCount))),
              "")
        << "menus the module lacks";
    EXPECT_EQ(Join(Missing(Keys(m_program->accelerators, m_program->acceleratorCount),
                           Keys(m_module->accelerators, m_module->acceleratorCount))),
              "")
        << "accelerator tables the module lacks";
    EXPECT_EQ(Join(Missing(Keys(m_program->toolbars, m_program->toolbarCount),
                           Keys(m_module->toolbars, m_module->toolbarCount))),
              "")
        << "tool bars the module lacks";
}

// A translated dialog has the program's controls, in the same order, of the same classes and
// styles, so that the code behind it finds every control it asks for and a change to the
// program's dialog is made to the module's too; and the commands of a menu are
// the program's.
TEST_F(GermanModuleTest, TranslatedDialogsAndMenusHaveTheProgramsControlsAndCommands) {
    auto controls = [](const AfxDialogResource& dialog) {
        std::vector<std::string> items;
        for (UINT i = 0; i < dialog.itemCount; ++i)
            items.push_back(std::string(dialog.items[i].className) + " " +
                            std::to_string(dialog.items[i].id) + " style " +
                            std::to_string(dialog.items[i].style));
        return items;
    };
    for (UINT p = 0; p < m_program->dialogCount; ++p) {
        const AfxDialogResource& english = m_program->dialogs[p];
        for (UINT m = 0; m < m_module->dialogCount; ++m) {
            const AfxDialogResource& german = m_module->dialogs[m];
            if (Key(german.id, german.name) == Key(english.id, english.name)) {
                EXPECT_EQ(controls(german), controls(english))
                    << "dialog " << Key(english.id, english.name);
                EXPECT_EQ(german.caption == nullptr, english.caption == nullptr)
                    << "dialog " << Key(english.id, english.name);
            }
        }
    }
    auto commands = [](const AfxMenuResource& menu) {
        std::vector<std::string> items;
        for (UINT i = 0; i < menu.itemCount; ++i)
            items.push_back(std::to_string(menu.items[i].flags & ~0x9u) + " " +
                            std::to_string(menu.items[i].id));
        return items;
    };
    for (UINT p = 0; p < m_program->menuCount; ++p) {
        const AfxMenuResource& english = m_program->menus[p];
        for (UINT m = 0; m < m_module->menuCount; ++m) {
            const AfxMenuResource& german = m_module->menus[m];
            if (Key(german.id, german.name) == Key(english.id, english.name)) {
                EXPECT_EQ(commands(german), commands(english))
                    << "menu " << Key(english.id, english.name);
            }
        }
    }
}

} // namespace
