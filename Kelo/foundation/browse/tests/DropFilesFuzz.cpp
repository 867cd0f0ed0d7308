// Dropped-file lists as a fuzz entry point: the bytes are a drop block as another program hands
// it over (a DROPFILES header and the names), read as the drop target reads it, then a name is
// appended as the drag source does. The block read after the append must list the names it
// listed before and the new one after them, or refuse the append and stay as it was.
// DropFilesFuzzerTest replays the corpus in tests/data/drop-files.
#include "Kelo/foundation/browse/DropFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "drop files: %s\n", what);
    std::abort();
}

std::vector<std::string> Names(HGLOBAL h) {
    std::vector<std::string> names;
    const UINT count = DragQueryFile(static_cast<HDROP>(h), 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(static_cast<HDROP>(h), i, nullptr, 0);
        std::vector<char> name(length + 2, '\x7F');
        if (DragQueryFile(static_cast<HDROP>(h), i, name.data(), length + 1) != length ||
            name[length] != '\0' || name[length + 1] != '\x7F')
            Fail("a name does not fit the length it was given as");
        char small[4];
        DragQueryFile(static_cast<HDROP>(h), i, small, sizeof(small));
        names.emplace_back(name.data(), length);
    }
    if (DragQueryFile(static_cast<HDROP>(h), count, nullptr, 0) != 0)
        Fail("a name past the last one");
    POINT point;
    DragQueryPoint(static_cast<HDROP>(h), &point);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return 0;
    if (size)
        std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    const std::vector<std::string> before = Names(h);

    HGLOBAL grown = AppendDropFile(h, "/added/name.iso");
    if (grown) {
        std::vector<std::string> expected = before;
        expected.push_back("/added/name.iso");
        if (Names(grown) != expected) {
            for (const std::string& name : Names(grown))
                std::fprintf(stderr, "  listed: %s\n", name.c_str());
            Fail("the list after an append is not the list before and the new name");
        }
        h = grown;
    } else if (Names(h) != before) {
        Fail("a refused append changed the list");
    }
    GlobalFree(h);
    return 0;
}
