// The help map and resource-symbol files as a fuzz entry point: the first four bytes are the id
// asked for (little-endian), the rest is the file. Any file gives a name or nothing, and a name
// it gives is one of the file's tokens, standing right before a number equal to the id.
// HelpMapFuzzerTest replays the corpus in tests/data/help-maps.
#include "Kelo/shell/HelpMap.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "help map: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    const DWORD id =
        DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kelo-helpmap-fuzz-" + std::to_string(getpid()) + ".hm"))
                                 .string();
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file)
            Fail("cannot write the scratch file");
    }
    const CString name = LookUpHelpSymbol(path.c_str(), id);
    std::filesystem::remove(path);
    if (!name.IsEmpty()) {
        const std::string found(static_cast<LPCSTR>(name), size_t(name.GetLength()));
        if (found.find_first_of(" \t\r\n=;,:") != std::string::npos ||
            text.find(found) == std::string::npos)
            Fail("a name that is not a token of the file");
    }
    return 0;
}
