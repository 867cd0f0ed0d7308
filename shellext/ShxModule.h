// The shell extension's module: its resource instance, the user's interface language, the
// localized strings and error messages the page uses, and the count of open Volumes pages that
// keeps the module loaded.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <atomic>

class CWnd;

// Primary languages the extension has texts and templates for.
constexpr WORD kLangGerman = 7;
constexpr WORD kLangFrench = 12;
constexpr WORD kLangChinese = 4;
constexpr WORD kLangSpanish = 10;
constexpr WORD kLangDanish = 6;
constexpr WORD kLangSwedish = 29;
constexpr WORD kLangJapanese = 17;
constexpr WORD kLangChineseTraditional = 1028;

// The module that holds the extension's resources.
HINSTANCE ShxInstance();
// The user's interface language as a language id, from the locale the session runs in
// (LC_ALL, LC_MESSAGES, LANG); a test sets its own (0 goes back to the session's).
WORD ShxUserLanguage();
void ShxSetUserLanguageForTesting(WORD langId);
// The string offset of a language: German +100 ... Japanese +700; Chinese only for 1028.
UINT ShxLanguageOffset(WORD langId);

CString LoadLocalizedString(UINT nID);
// An error box: the localized text, formatted with pszArg when one is given; the owner's window
// text as title, or string 16 when it has none.
int ShowErrorMessage(CWnd* pOwner, UINT nID, UINT nType, LPCSTR pszArg = nullptr);

// The open Volumes pages.
extern std::atomic<int> g_shxPageCount;
