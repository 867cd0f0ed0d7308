#include "Kelo/foundation/lang/LanguageModule.h"

#include "platform/afx/Resources.h"
#include "platform/win32/Module.h"

#include <cctype>
#include <string>

namespace {

bool IsModuleFileName(const std::string& name) {
    if (name.size() <= 4 || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name == "." || name == "..")
        return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".nls";
}

} // namespace

HINSTANCE LoadLanguageModule(LPCTSTR fileName) {
    if (fileName == nullptr || !IsModuleFileName(fileName))
        return nullptr;
    // The module layer finds the file in the program folder and nowhere else.
    HINSTANCE hModule = LoadLibrary(fileName);
    if (hModule == nullptr)
        return nullptr;
    if (AfxFindResourceTables(hModule) == nullptr) {
        FreeLibrary(hModule);
        return nullptr;
    }
    return hModule;
}

void FreeLanguageModule(HINSTANCE hModule) {
    if (hModule == nullptr || hModule == AfxGetResourceHandle() ||
        hModule == AfxGetInstanceHandle())
        return;
    FreeLibrary(hModule);
}
