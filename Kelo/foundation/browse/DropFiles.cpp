#include "Kelo/foundation/browse/DropFiles.h"

#include "formats/Bytes.h"
#include "platform/afx/wnd/WinUser.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr UINT kDropFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

} // namespace

HGLOBAL CreateDropFiles(POINT point, BOOL bNonClient) {
    HGLOBAL hDrop = GlobalAlloc(kDropFlags, kDropFilesHeaderSize + 1);
    if (hDrop == nullptr)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(hDrop));
    if (p == nullptr) {
        GlobalFree(hDrop);
        return nullptr;
    }
    const std::span<BYTE> header(p, kDropFilesHeaderSize + 1);
    std::fill(header.begin(), header.end(), BYTE(0));
    // Offset of the file list, the drop point, whether it lies in the non-client area, and
    // whether the names are wide characters.
    const bool written = PutLE32(header, 0, kDropFilesHeaderSize) &&
                         PutLE32(header, 4, static_cast<DWORD>(point.x)) &&
                         PutLE32(header, 8, static_cast<DWORD>(point.y)) &&
                         PutLE32(header, 12, bNonClient ? 1 : 0) && PutLE32(header, 16, 0);
    GlobalUnlock(hDrop);
    if (!written) {
        GlobalFree(hDrop);
        return nullptr;
    }
    return hDrop;
}

HGLOBAL AppendDropFile(HGLOBAL hDrop, LPCSTR name) {
    if (hDrop == nullptr || name == nullptr)
        return nullptr;
    const size_t size = GlobalSize(hDrop);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(hDrop));
    if (p == nullptr || size < kDropFilesHeaderSize + 1) {
        if (p != nullptr)
            GlobalUnlock(hDrop);
        return nullptr;
    }
    // The list ends where a name would begin with a zero byte; never walk past the block.
    DWORD offset = 0;
    // A list that starts inside the header would have the new name written over the header,
    // its own offset among it.
    if (!ReadLE32(std::span(p, size), 0, offset) || offset < kDropFilesHeaderSize) {
        GlobalUnlock(hDrop);
        return nullptr;
    }
    size_t end = offset;
    while (end < size && p[end] != 0) {
        while (end < size && p[end] != 0)
            ++end;
        ++end; // past the name's own terminator
    }
    GlobalUnlock(hDrop);
    if (end >= size)
        return nullptr;

    const size_t length = std::strlen(name);
    HGLOBAL hNew = GlobalReAlloc(hDrop, size + length + 1, kDropFlags);
    if (hNew == nullptr)
        return nullptr;
    BYTE* q = static_cast<BYTE*>(GlobalLock(hNew));
    if (q == nullptr)
        return nullptr;
    std::memset(q + size, 0, length + 1);
    std::memcpy(q + end, name, length);
    // The name's own zero, then the list's: the block may hold other bytes after the old list,
    // which would otherwise read as names behind the new one.
    q[end + length] = 0;
    q[end + length + 1] = 0;
    GlobalUnlock(hNew);
    return hNew;
}
