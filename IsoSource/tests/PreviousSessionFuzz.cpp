// The previous session the folder tool continues, as a fuzz entry point: the first four bytes
// are the session's first sector (little-endian, as the user gives it), the rest is the disc
// image (sector n at byte n x 2048). Any image either gives its directory tree or a message that
// names what is damaged; no read outside the image and no allocation the image does not hold.
// PreviousSessionFuzzerTest replays the corpus in tests/data/previous-sessions.
#include "IsoSource/mkiso/MkIsoCompilation.h"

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
    std::fprintf(stderr, "previous session: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (8u << 20))
        return 0;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kelo-session-fuzz-" + std::to_string(getpid()) + ".iso"))
                                 .string();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 4), std::streamsize(size - 4));
        if (!file)
            Fail("cannot write the scratch file");
    }
    mkiso::MkIsoOptions options;
    options.previousImage = path;
    options.previousStart =
        static_cast<int>(std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                         std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24);
    options.date = 0;
    options.multiSessionNumber = 0;
    {
        mkiso::CMkIsoCompilation compilation(options);
        std::string error;
        if (!compilation.Build(&error) && error.empty())
            Fail("a failed import without a message");
    }
    std::filesystem::remove(path);
    return 0;
}
