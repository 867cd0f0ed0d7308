// The system's language and the runtime library's locales, for the language manager. The
// system's language is the one its locale settings name (LC_ALL, LC_MESSAGES, LANG), in
// English; the runtime library knows a locale when setlocale accepts it, by the names the
// language modules give ("German", "cht") or by its own ("de_DE.UTF-8").
#include "Kelo/foundation/lang/LanguageManager.h"
#include "platform/win32/Environment.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct LanguageName {
    const char* code;    // ISO 639 language code
    const char* english; // the system's English name of the language
};

// clang-format off
const LanguageName kLanguageNames[] = {
    {"en", "English"},   {"de", "German"},    {"fr", "French"},     {"it", "Italian"},
    {"es", "Spanish"},   {"nl", "Dutch"},     {"sv", "Swedish"},    {"da", "Danish"},
    {"fi", "Finnish"},   {"nb", "Norwegian"}, {"no", "Norwegian"},  {"pt", "Portuguese"},
    {"ja", "Japanese"},  {"ko", "Korean"},    {"zh", "Chinese"},    {"pl", "Polish"},
    {"ru", "Russian"},   {"cs", "Czech"},     {"hu", "Hungarian"},  {"el", "Greek"},
    {"tr", "Turkish"},
};

struct LocaleAlias {
    const char* name;  // as a language module names its locale, lower case
    const char* posix; // the runtime's locale for it
};

const LocaleAlias kLocaleAliases[] = {
    {"english", "en_US"}, {"enu", "en_US"}, {"eng", "en_GB"}, {"american", "en_US"},
    {"german", "de_DE"},  {"deu", "de_DE"}, {"french", "fr_FR"}, {"fra", "fr_FR"},
    {"italian", "it_IT"}, {"ita", "it_IT"}, {"spanish", "es_ES"}, {"esp", "es_ES"},
    {"dutch", "nl_NL"},   {"nld", "nl_NL"}, {"swedish", "sv_SE"}, {"sve", "sv_SE"},
    {"danish", "da_DK"},  {"dan", "da_DK"}, {"finnish", "fi_FI"}, {"fin", "fi_FI"},
    {"norwegian", "nb_NO"}, {"nor", "nb_NO"}, {"portuguese", "pt_PT"}, {"ptg", "pt_PT"},
    {"japanese", "ja_JP"}, {"jpn", "ja_JP"}, {"korean", "ko_KR"}, {"kor", "ko_KR"},
    {"chinese", "zh_CN"}, {"chs", "zh_CN"}, {"chinese(taiwan)", "zh_TW"}, {"cht", "zh_TW"},
    {"polish", "pl_PL"},  {"plk", "pl_PL"}, {"russian", "ru_RU"}, {"rus", "ru_RU"},
    {"czech", "cs_CZ"},   {"csy", "cs_CZ"}, {"hungarian", "hu_HU"}, {"hun", "hu_HU"},
};
// clang-format on

std::string LowerAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Accepts(const std::string& locale) {
    return std::setlocale(LC_ALL, locale.c_str()) != nullptr;
}

} // namespace

CString CLanguageManager::GetSystemLanguageName() {
    std::string setting;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        setting = GetEnvironmentValueOr(variable, "");
        if (!setting.empty())
            break;
    }
    if (setting.empty())
        return kEnglish;
    std::string code = LowerAscii(setting);
    code = code.substr(0, code.find_first_of("_.@"));
    for (const LanguageName& language : kLanguageNames) {
        if (code == language.code)
            return language.english;
    }
    return kEnglish; // "C", "POSIX" and the languages without a name here
}

BOOL CLanguageManager::IsRuntimeLocale(LPCTSTR locale) {
    if (locale == nullptr || *locale == '\0')
        return FALSE;
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string previous = current != nullptr ? current : "C";

    std::string name = locale;
    bool known = Accepts(name);
    for (const LocaleAlias& alias : kLocaleAliases) {
        if (known)
            break;
        if (LowerAscii(name) != alias.name)
            continue;
        const std::string posix = alias.posix;
        known = Accepts(posix + ".UTF-8") || Accepts(posix + ".utf8") || Accepts(posix);
    }
    // The program's own locale comes back, whatever was tried.
    std::setlocale(LC_ALL, previous.c_str());
    return known ? TRUE : FALSE;
}
