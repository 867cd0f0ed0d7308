/*
 * Turns the session's locale into a language id, the id into a string offset, and the offset into
 * localized text for the page and its error boxes. Each string load walks that whole path again,
 * so a language set by a test takes effect with the next string. The page count is shared state: a
 * page raises it when its dialog starts and lowers it when it is destroyed.
 */
#include "shellext/ShxModule.h"

#include "platform/afx/Resources.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "platform/win32/Environment.h"
#include "shellext/ShxResource.h"

#include <cctype>
#include <string>

std::atomic<int> g_shxPageCount{0};

namespace {

WORD g_testLanguage = 0;

// The language id of a POSIX locale name ("de_DE.UTF-8", "zh_TW", "ja").
WORD LanguageOfLocale(const std::string& name) {
    std::string lang, region;
    std::size_t i = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])))
        lang += char(std::tolower(static_cast<unsigned char>(name[i++])));
    if (i < name.size() && name[i] == '_') {
        ++i;
        while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])))
            region += char(std::toupper(static_cast<unsigned char>(name[i++])));
    }
    struct Map {
        const char* lang;
        WORD primary;
    };
    static const Map kMap[] = {{"de", kLangGerman}, {"fr", kLangFrench},  {"es", kLangSpanish},
                               {"da", kLangDanish}, {"sv", kLangSwedish}, {"ja", kLangJapanese}};
    // Both forms of Chinese have primary language 4 and differ in the sublanguage: zh_TW gives (1
    // << 10) | 4 = 1028, plain zh or zh_CN gives 2052.
    if (lang == "zh")
        return (region == "TW" || region == "HK") ? kLangChineseTraditional
                                                  : WORD((2 << 10) | kLangChinese);
    for (const Map& m : kMap)
        if (lang == m.lang)
            return WORD((1 << 10) | m.primary);
    return WORD((1 << 10) | 9); // English
}

} // namespace

HINSTANCE ShxInstance() {
    // A function's own address identifies the module it lives in, so resources come from the
    // extension and not from the host program.
    static const HINSTANCE instance =
        AfxGetModuleOfAddress(reinterpret_cast<const void*>(&ShxInstance));
    return instance;
}

void ShxSetUserLanguageForTesting(WORD langId) {
    g_testLanguage = langId;
}

WORD ShxUserLanguage() {
    if (g_testLanguage)
        return g_testLanguage;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, and the next one is tried.
        std::string value = GetEnvironmentValueOr(name, "");
        if (!value.empty())
            return LanguageOfLocale(value);
    }
    return LanguageOfLocale("en");
}

UINT ShxLanguageOffset(WORD langId) {
    switch (langId & 0x3FF) {
    case kLangGerman:
        return 100;
    case kLangFrench:
        return 200;
    case kLangChinese:
        return langId == kLangChineseTraditional ? 300 : 0;
    case kLangSpanish:
        return 400;
    case kLangDanish:
        return 500;
    case kLangSwedish:
        return 600;
    case kLangJapanese:
        return 700;
    default:
        return 0;
    }
}

CString LoadLocalizedString(UINT nID) {
    const UINT offset = ShxLanguageOffset(ShxUserLanguage());
    UINT length = 0;
    LPCSTR text = offset ? AfxFindStringResource(ShxInstance(), nID + offset, &length) : nullptr;
    // A missing or empty translation falls back to the plain id: German looks for string 22 at
    // 122, then at 22.
    if (!text || length == 0)
        text = AfxFindStringResource(ShxInstance(), nID, &length);
    return text ? CString(text) : CString();
}

int ShowErrorMessage(CWnd* pOwner, UINT nID, UINT nType, LPCSTR pszArg) {
    CString text = LoadLocalizedString(nID);
    // Plain text replacement, not printf formatting, so other percent signs in a translation stay
    // as they are.
    if (pszArg)
        text.Replace("%s", pszArg);
    CString title;
    if (pOwner && pOwner->GetSafeHwnd())
        pOwner->GetWindowText(title);
    if (title.IsEmpty())
        title = LoadLocalizedString(IDS_SHX_TITLE);
    HWND owner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    return MessageBox(owner, text, title, nType | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}
