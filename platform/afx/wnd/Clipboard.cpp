// Global memory and the clipboard.
#include "platform/afx/wnd/WndImpl.h"

#include "formats/Bytes.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstring>

namespace {

struct GlobalBlock {
    std::vector<BYTE> bytes;
    int locks = 0;
    UINT flags = 0;
};

GlobalBlock* Block(HGLOBAL h) {
    return static_cast<GlobalBlock*>(h);
}

std::map<std::string, UINT>& FormatNames() {
    static std::map<std::string, UINT> names;
    return names;
}

std::map<UINT, HGLOBAL>& Contents() {
    // The clipboard keeps what was put on it as long as the process lives, as the system's does
    // after the program ends; the table is never taken down, so that nothing looks lost at exit.
    static auto& contents = *new std::map<UINT, HGLOBAL>;
    return contents;
}

bool g_open = false;

std::string NameOf(UINT format) {
    for (const auto& [name, id] : FormatNames())
        if (id == format)
            return name;
    return std::string();
}

wxDataFormat WxFormatOf(UINT format) {
    return wxDataFormat(
        wxString::Format("application/x-kelo-%s", afxwnd::ToWx(NameOf(format).c_str())));
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes) {
    auto* b = new (std::nothrow) GlobalBlock;
    if (!b)
        return nullptr;
    try {
        b->bytes.assign(dwBytes, 0); // always zeroed: the system gives no promise either way
    } catch (...) {
        delete b;
        return nullptr;
    }
    b->flags = uFlags;
    return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, size_t dwBytes, UINT uFlags) {
    GlobalBlock* b = Block(hMem);
    if (!b)
        return nullptr;
    try {
        b->bytes.resize(dwBytes, 0);
    } catch (...) {
        return nullptr;
    }
    (void)uFlags;
    return hMem;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    for (auto& [fmt, h] : Contents())
        if (h == hMem)
            h = nullptr; // a block the clipboard still listed
    delete Block(hMem);
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem) {
    GlobalBlock* b = Block(hMem);
    if (!b)
        return nullptr;
    ++b->locks;
    return b->bytes.empty() ? static_cast<LPVOID>(b) : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    GlobalBlock* b = Block(hMem);
    if (!b || b->locks == 0)
        return FALSE;
    return --b->locks > 0;
}

size_t GlobalSize(HGLOBAL hMem) {
    return Block(hMem) ? Block(hMem)->bytes.size() : 0;
}

UINT RegisterClipboardFormat(LPCSTR lpszFormat) {
    if (!lpszFormat || !*lpszFormat)
        return 0;
    std::string key(lpszFormat);
    auto it = FormatNames().find(key);
    if (it != FormatNames().end())
        return it->second;
    const UINT id = RegisterWindowMessage(("clipboard:" + key).c_str());
    FormatNames()[key] = id;
    return id;
}

int GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    const std::string name = NameOf(format);
    if (name.empty() || !lpszFormatName || cchMaxCount <= 0)
        return 0;
    const int n = std::min(cchMaxCount - 1, static_cast<int>(name.size()));
    std::memcpy(lpszFormatName, name.data(), static_cast<size_t>(n));
    lpszFormatName[n] = 0;
    return n;
}

BOOL OpenClipboard(HWND hWndNewOwner) {
    (void)hWndNewOwner;
    if (g_open)
        return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_open)
        return FALSE;
    g_open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_open)
        return FALSE;
    for (auto& [fmt, h] : Contents())
        delete Block(h);
    Contents().clear();
    afxwnd::EnsureApp();
    if (wxTheClipboard && wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    if (!g_open || !hMem)
        return nullptr;
    auto& slot = Contents()[uFormat];
    if (slot && slot != hMem)
        delete Block(slot);
    slot = hMem;
    // Offer it to the desktop too; a headless run has none, and the copy kept here serves.
    afxwnd::EnsureApp();
    if (wxTheClipboard && wxTheClipboard->Open()) {
        GlobalBlock* b = Block(hMem);
        if (uFormat == CF_TEXT) {
            wxTheClipboard->SetData(
                new wxTextDataObject(afxwnd::ToWx(reinterpret_cast<const char*>(b->bytes.data()))));
        } else if (!NameOf(uFormat).empty()) {
            auto* obj = new wxCustomDataObject(WxFormatOf(uFormat));
            obj->SetData(b->bytes.size(), b->bytes.data());
            wxTheClipboard->SetData(obj);
        }
        wxTheClipboard->Close();
    }
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
    if (!g_open)
        return nullptr;
    auto it = Contents().find(uFormat);
    if (it != Contents().end() && it->second)
        return it->second;
    // Data that another program put on the desktop clipboard.
    afxwnd::EnsureApp();
    if (!wxTheClipboard || !wxTheClipboard->Open())
        return nullptr;
    HGLOBAL h = nullptr;
    if (uFormat == CF_TEXT && wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text)) {
            const std::string s(text.GetText().utf8_str());
            h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
            std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
            GlobalUnlock(h);
        }
    } else if (!NameOf(uFormat).empty() && wxTheClipboard->IsSupported(WxFormatOf(uFormat))) {
        wxCustomDataObject obj(WxFormatOf(uFormat));
        if (wxTheClipboard->GetData(obj)) {
            h = GlobalAlloc(GMEM_MOVEABLE, obj.GetSize());
            if (obj.GetSize())
                std::memcpy(GlobalLock(h), obj.GetData(), obj.GetSize());
            GlobalUnlock(h);
        }
    }
    wxTheClipboard->Close();
    if (h)
        Contents()[uFormat] = h;
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    auto it = Contents().find(format);
    if (it != Contents().end() && it->second)
        return TRUE;
    afxwnd::EnsureApp();
    if (!wxTheClipboard)
        return FALSE;
    if (format == CF_TEXT)
        return wxTheClipboard->IsSupported(wxDF_TEXT);
    return !NameOf(format).empty() && wxTheClipboard->IsSupported(WxFormatOf(format));
}

UINT EnumClipboardFormats(UINT format) {
    bool next = format == 0;
    for (const auto& [fmt, h] : Contents()) {
        if (!h)
            continue;
        if (next)
            return fmt;
        if (fmt == format)
            next = true;
    }
    return 0;
}

// Drop handles: a block with the DROPFILES header of 20 bytes and the names after it.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    GlobalBlock* b = Block(hDrop);
    DWORD offset = 0;
    // The header's numbers are little-endian, as the block's writer puts them.
    // A list that starts inside the header would read the header's own numbers as names.
    if (!b || b->bytes.size() < 20 || !ReadLE32(b->bytes, 0, offset) || offset < 20)
        return 0;
    std::vector<std::string> names;
    for (size_t p = offset; p < b->bytes.size() && b->bytes[p] != 0;) {
        std::string name(reinterpret_cast<const char*>(&b->bytes[p]),
                         strnlen(reinterpret_cast<const char*>(&b->bytes[p]), b->bytes.size() - p));
        p += name.size() + 1;
        names.push_back(name);
    }
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (iFile >= names.size())
        return 0;
    const std::string& n = names[iFile];
    if (!lpszFile || cch == 0)
        return static_cast<UINT>(n.size());
    const size_t len = std::min<size_t>(cch - 1, n.size());
    std::memcpy(lpszFile, n.data(), len);
    lpszFile[len] = 0;
    return static_cast<UINT>(len);
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    GlobalBlock* b = Block(hDrop);
    DWORD x = 0, y = 0, nc = 0;
    if (!b || b->bytes.size() < 20 || !lppt || !ReadLE32(b->bytes, 4, x) ||
        !ReadLE32(b->bytes, 8, y) || !ReadLE32(b->bytes, 12, nc))
        return FALSE;
    lppt->x = static_cast<LONG>(x);
    lppt->y = static_cast<LONG>(y);
    return nc == 0;
}

namespace {
// The drop handle the toolkit's drop is being handed out with: its owner frees it afterwards,
// so a handler's DragFinish only marks it done.
HDROP g_dispatchedDrop = nullptr;
} // namespace

void DragFinish(HDROP hDrop) {
    if (hDrop && hDrop == g_dispatchedDrop)
        return;
    GlobalFree(hDrop);
}

namespace afxwnd {

HDROP MakeDropHandle(const std::vector<std::string>& names, POINT pt) {
    size_t bytes = 20 + 1;
    for (const std::string& n : names)
        bytes += n.size() + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* b = Block(h);
    if (!b)
        return nullptr;
    auto put32 = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i)
            b->bytes[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(0, 20);
    put32(4, static_cast<DWORD>(pt.x));
    put32(8, static_cast<DWORD>(pt.y));
    // fNC and fWide stay 0: a client point, narrow names.
    size_t at = 20;
    for (const std::string& n : names) {
        // A name cannot hold the terminator; one that does ends there, as a reader sees it.
        std::memcpy(&b->bytes[at], n.data(), n.size());
        at += n.size() + 1;
    }
    return static_cast<HDROP>(h);
}

void DispatchDrop(HWND hWnd, HDROP hDrop) {
    if (!hDrop)
        return;
    HDROP outer = g_dispatchedDrop;
    g_dispatchedDrop = hDrop;
    struct Restore {
        HDROP outer;
        HDROP drop;
        ~Restore() {
            g_dispatchedDrop = outer;
            GlobalFree(drop);
        }
    } restore{outer, hDrop};
    ::SendMessage(hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
}

} // namespace afxwnd
