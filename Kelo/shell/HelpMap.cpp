#include "Kelo/shell/HelpMap.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::FILE* OpenMap(LPCSTR file) {
    if (file == nullptr || *file == '\0')
        return nullptr;
    if (std::FILE* f = std::fopen(file, "r"))
        return f;
    const char* slash = std::strrchr(file, '/');
    const std::string inProgramFolder = GetProgramFolder() + "/" + (slash ? slash + 1 : file);
    return std::fopen(inProgramFolder.c_str(), "r");
}

bool ReadNumber(const std::string& token, unsigned long long& value) {
    char* end = nullptr;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        value = std::strtoull(token.c_str() + 2, &end, 16);
    else if (token[0] >= '0' && token[0] <= '9')
        value = std::strtoull(token.c_str(), &end, 10);
    else
        return false;
    return true;
}

} // namespace

CString LookUpHelpSymbol(LPCSTR file, DWORD id) {
    std::FILE* f = OpenMap(file);
    if (f == nullptr)
        return CString();
    char line[1025];
    CString found;
    while (found.IsEmpty() && std::fgets(line, sizeof(line), f) != nullptr) {
        std::vector<std::string> tokens;
        for (char* t = std::strtok(line, " \t\r\n=;,:"); t != nullptr;
             t = std::strtok(nullptr, " \t\r\n=;,:"))
            tokens.emplace_back(t);
        for (size_t i = 1; i < tokens.size(); ++i) {
            unsigned long long value = 0;
            if (ReadNumber(tokens[i], value) && value == id) {
                found = tokens[i - 1];
                break;
            }
        }
    }
    std::fclose(f);
    return found;
}

CString GetHelpMapFile() {
    return CString(GetEnvironmentValueOr("KELO_HELP_MAP", GetProgramFolder() + "/Kelo.hm"));
}

CString GetResourceSymbolFile() {
    return CString(
        GetEnvironmentValueOr("KELO_RESOURCE_SYMBOLS", GetProgramFolder() + "/resource.h"));
}
