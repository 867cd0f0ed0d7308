#include "Kelo/foundation/ui/ClipboardBlock.h"

#include "platform/afx/wnd/Clipboard.h"

BOOL PutClipboardBlock(const char* formatName, const std::vector<BYTE>& block) {
    if (block.empty())
        return FALSE;
    const UINT format = RegisterClipboardFormat(formatName);
    if (!OpenClipboard(nullptr))
        return FALSE;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    void* bytes = memory ? GlobalLock(memory) : nullptr;
    if (!bytes) {
        if (memory)
            GlobalFree(memory);
        CloseClipboard();
        return FALSE;
    }
    std::memcpy(bytes, block.data(), block.size());
    GlobalUnlock(memory);
    SetClipboardData(format, memory);
    CloseClipboard();
    return TRUE;
}

std::vector<BYTE> TakeClipboardBlock(const char* formatName) {
    const UINT format = RegisterClipboardFormat(formatName);
    std::vector<BYTE> copy;
    if (!OpenClipboard(nullptr))
        return copy;
    if (HANDLE memory = GetClipboardData(format)) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
        if (bytes)
            copy.assign(bytes, bytes + GlobalSize(memory));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return copy;
}
