// The German language module against the program's own resources: every dialog, menu, string,
// accelerator table and tool bar the program holds, the module holds under the same id. A
// lookup that misses in the module quietly takes the program's English, so a gap shows only
// here. The pictures stay the program's own and are not compared.
//
// Holding an id is not translating it: a text the module copied from the program stays English,
// so a text equal to the program's must be one German shares with English. The class library's
// own texts (file dialog titles, the question before closing) and the document templates'
// strings (the compilation kinds of File > New) are resources of the program too, and are
// checked as such. The generators' error texts come from the German message file by record type
// and code, not from the module: every text of the Video-CD and mixed-mode generators has a
// German line there.
#include "MixSource/MixSourceError.h"
#include "VideoCDSource/VideoCdError.h"
#include "platform/afx/Resources.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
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

// The texts German writes as English does: names, units and terms of the trade. Compared without
// the mnemonic's "&".
const std::set<std::string>& SharedTexts() {
    static const std::set<std::string> shared = {
        "Kelo",
        "Kelo - Caldra",
        "Adapter",
        "Audio-CD",
        "Barcode:",
        "Boot",
        "Cache",
        "CD-Info",
        "CD-Info...",
        "CD-Recorder",
        "Copyright",
        "Disc At Once:",
        "Disc-At-Once",
        "Disconnect",
        "Format",
        "Frames",
        "Horizontal",
        "Hybrid",
        "Image",
        "Info",
        "Information",
        "Joliet",
        "Mode 1",
        "Mode 2 / XA",
        "Multisession",
        "Name",
        "Original",
        "Pause",
        "Pause:",
        "Preemphasis",
        "Recorder:",
        "Sessions:",
        "Simulation",
        "Simulation:",
        "Start",
        "System",
        "Text",
        "Track:",
        "Tracks:",
        "Unbekannt",
        "UPC/EAN-Code:",
        "Version",
        "Zoom-Popup",
        "Zoom 1/1",
        "Zoom 1/2",
        "Zoom 1/4",
        "Zoom 1/8",
        "Zoom 1/16",
        "Zoom 1/32",
        "Zoom 1/64",
        // the help request's debug text, German in every language
        "Hilfe-Anforderung:\nID:0x%lX Cmd: 0x%X\nHilfe-Symbol-Name: %s",
        "image.kdg",
        "%1 KB (%2 Bytes)",
        "Session %02d   (%sMB)",
        "Track %02d: %s   %s   (%s),   %s %s",
        "Track %02d: %s   %s,   %s%s %s",
        "\n (80mm)\n (120mm)",
        "CD-Image\nImage\nCD-Image\nCD-Image (*.kdg)\n.kdg\nKeloImageType\nKelo CD-Image\n",
    };
    return shared;
}

std::string WithoutMnemonic(const char* text) {
    std::string shown;
    for (const char* p = text; *p; ++p) {
        if (*p == '&' && p[1] != '\0')
            ++p;
        shown += *p;
    }
    return shown;
}

// Whether a text shows a word of a language at all (two small letters in a row): numbers,
// symbols, abbreviations in capitals ("OK", "KB", "SCSI-ID") and empty texts are the same in
// every language. A text with an umlaut or an sharp s is German already.
bool HasWords(const std::string& text) {
    if (text.find('\xC3') != std::string::npos)
        return false;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (std::islower(static_cast<unsigned char>(text[i])) &&
            std::islower(static_cast<unsigned char>(text[i + 1])))
            return true;
    return false;
}

TEST_F(GermanModuleTest, EveryTextDiffersFromTheProgramsUnlessGermanSharesIt) {
    std::vector<std::string> untranslated;
    auto compare = [&](const std::string& where, const char* english, const char* german) {
        if (!english || !german || std::string(english) != german)
            return;
        const std::string shown = WithoutMnemonic(english);
        if (HasWords(shown) && !SharedTexts().count(shown))
            untranslated.push_back(where + " \"" + english + "\"");
    };
    std::map<UINT, const char*> germanStrings;
    for (UINT i = 0; i < m_module->stringCount; ++i)
        germanStrings[m_module->strings[i].id] = m_module->strings[i].text;
    for (UINT i = 0; i < m_program->stringCount; ++i) {
        const auto found = germanStrings.find(m_program->strings[i].id);
        if (found != germanStrings.end())
            compare("string " + std::to_string(m_program->strings[i].id),
                    m_program->strings[i].text, found->second);
    }
    for (UINT p = 0; p < m_program->dialogCount; ++p) {
        const AfxDialogResource& english = m_program->dialogs[p];
        for (UINT m = 0; m < m_module->dialogCount; ++m) {
            const AfxDialogResource& german = m_module->dialogs[m];
            const std::string key = Key(english.id, english.name);
            if (Key(german.id, german.name) != key)
                continue;
            compare("dialog " + key, english.caption, german.caption);
            for (UINT i = 0; i < english.itemCount && i < german.itemCount; ++i)
                compare("dialog " + key + " item " + std::to_string(english.items[i].id),
                        english.items[i].text, german.items[i].text);
        }
    }
    for (UINT p = 0; p < m_program->menuCount; ++p) {
        const AfxMenuResource& english = m_program->menus[p];
        for (UINT m = 0; m < m_module->menuCount; ++m) {
            const AfxMenuResource& german = m_module->menus[m];
            const std::string key = Key(english.id, english.name);
            if (Key(german.id, german.name) != key)
                continue;
            for (UINT i = 0; i < english.itemCount && i < german.itemCount; ++i)
                compare("menu " + key + " item " + std::to_string(i), english.items[i].text,
                        german.items[i].text);
        }
    }
    EXPECT_EQ(Join(untranslated), "") << "texts the module left in English";
}

// The texts that are no dialog, menu or string of the program's own libraries but that the
// program shows all the same: the class library's dialog titles and question, and the
// compilation kinds that File > New lists from the document templates.
TEST_F(GermanModuleTest, HoldsTheClassLibrarysTextsAndTheCompilationKinds) {
    auto text = [](const AfxResourceTables* tables, UINT id) -> std::string {
        for (UINT i = 0; i < tables->stringCount; ++i)
            if (tables->strings[i].id == id && tables->strings[i].text)
                return tables->strings[i].text;
        return "";
    };
    for (UINT id : {AFX_IDS_OPENFILE, AFX_IDS_SAVEFILE, AFX_IDP_ASK_TO_SAVE}) {
        EXPECT_NE(text(m_program, id), "") << "the program lacks string " << id;
        EXPECT_NE(text(m_module, id), "") << "the module lacks string " << id;
        EXPECT_NE(text(m_module, id), text(m_program, id)) << "string " << id;
    }
    EXPECT_NE(text(m_module, AFX_IDP_ASK_TO_SAVE).find("%1"), std::string::npos);
    // The third line of a template's strings is the kind File > New offers.
    auto kind = [](const std::string& strings) {
        std::vector<std::string> lines(1);
        for (char c : strings)
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back().push_back(c);
        return lines.size() > 2 ? lines[2] : std::string();
    };
    for (const char* english : {"CD-Copy", "Mixed Mode CD", "Video-CD", "Audio-CD"}) {
        bool found = false;
        for (UINT i = 0; i < m_program->stringCount; ++i) {
            const char* strings = m_program->strings[i].text;
            if (!strings || kind(strings) != english)
                continue;
            found = true;
            const std::string german = kind(text(m_module, m_program->strings[i].id));
            EXPECT_NE(german, "") << english;
            if (std::string(english) != "Video-CD" && std::string(english) != "Audio-CD") {
                EXPECT_NE(german, english);
            }
        }
        EXPECT_TRUE(found) << "no template offers " << english;
    }
}

// Every text of the Video-CD and mixed-mode generators' records has its German line in the
// module's message file, and that line is what the record shows.
TEST(GermanMessageFileTest, HoldsEveryTextOfTheVideoCdAndMixedModeGenerators) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<CKeloError>(int)>>>
        kinds = {
            {"VIDEOCDSOURCE",
             [](int code) { return std::make_unique<CVideoCdError>(__FILE__, __LINE__, code); }},
            {"MIXSOURCE",
             [](int code) { return std::make_unique<CMixSourceError>(__FILE__, __LINE__, code); }},
        };
    for (const auto& [type, make] : kinds) {
        int texts = 0;
        for (int code = -64; code <= 64; ++code) {
            const std::unique_ptr<CKeloError> record = make(code);
            char english[512];
            char german[512];
            SetMsgFileName(nullptr);
            record->GetDescriptionLine(0, english, sizeof english);
            SetMsgFileName(GERMAN_MESSAGES);
            record->GetDescriptionLine(0, german, sizeof german);
            SetMsgFileName(nullptr);
            if (english[0] == '\0')
                continue;
            ++texts;
            EXPECT_STRNE(german, english) << type << " " << code;
        }
        EXPECT_GT(texts, 8) << type;
    }
}

} // namespace
