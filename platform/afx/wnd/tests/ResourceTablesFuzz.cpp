// The fuzz entry point of a language module's resource tables: the input is decoded into the
// tables a module exports (strings, one menu, one dialog, accelerators, a tool bar), which are
// registered for this program and read through the class library's lookups, as a language module
// that someone else built is read. A module may lie about lengths and counts or leave arrays
// out; the lookups must answer without reading beyond what the tables hold.
//
// Input (little-endian, missing bytes read as 0):
//   u8 cbSize kind (0 every member, 1 the strings only, 2 too small to use), u8 null arrays
//   (bit 0 menu items, 1 dialog items, 2 accelerators, 3 tool-bar ids),
//   u8 n strings   { u16 id, u8 stated length, u8 n, n bytes of text }
//   u16 n menu rows { u8 flags, u16 id, u16 repeat (the row n + 1 times), u8 n, n bytes }
//   u8 n dialog items { u16 id, u8 n, n bytes }
//   u8 n accelerators { u8 fVirt, u16 key, u16 cmd }
//   u8 n tool-bar ids { u16 id }
//   u8 buffer size of the LoadString calls
#include "platform/afx/CString.h"
#include "platform/afx/Resources.h"
#include "platform/afx/wnd/WndResources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    unsigned U8() { return m_at < m_size ? m_data[m_at++] : 0u; }
    unsigned U16() { return U8() | U8() << 8; }
    std::string Text() {
        const unsigned n = U8();
        std::string s;
        for (unsigned i = 0; i < n && m_at < m_size; ++i)
            s += static_cast<char>(m_data[m_at++]);
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Every text is held in a block of its own, exactly as long as it is, so that a read beyond it
// is caught.
struct Texts {
    std::deque<std::vector<char>> blocks;
    const char* Hold(const std::string& s) {
        const std::string cut(s.c_str()); // up to the first zero, as a compiled text is
        blocks.emplace_back(cut.begin(), cut.end());
        blocks.back().push_back('\0');
        return blocks.back().data();
    }
};

// The rows of a menu tree.
std::size_t CountRows(const std::vector<AfxMenuItem>& items) {
    std::size_t n = items.size();
    for (const AfxMenuItem& item : items)
        n += CountRows(item.children);
    return n;
}

constexpr std::size_t kMaxMenuRows = 200000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Texts texts;
    const unsigned sizeKind = in.U8();
    const unsigned nulls = in.U8();

    std::vector<AfxStringResource> strings(in.U8());
    for (AfxStringResource& s : strings) {
        s.id = in.U16();
        s.length = in.U8();
        s.text = texts.Hold(in.Text());
    }
    std::vector<AfxMenuItemResource> menuRows;
    for (unsigned n = in.U16(); n > 0; --n) {
        const AfxMenuItemResource row{in.U8(), in.U16(), nullptr};
        const unsigned repeat = in.U16();
        const char* text = texts.Hold(in.Text());
        for (unsigned r = 0; r <= repeat && menuRows.size() < kMaxMenuRows; ++r)
            menuRows.push_back({row.flags, row.id, text});
    }
    std::vector<AfxDialogItemResource> dialogItems(in.U8());
    for (AfxDialogItemResource& item : dialogItems) {
        item = AfxDialogItemResource{"Button", nullptr, 0, 0, 0, 0, 0, 10, 10};
        item.id = static_cast<int>(in.U16());
        item.text = texts.Hold(in.Text());
    }
    std::vector<AfxAccelResource> accels(in.U8());
    for (AfxAccelResource& a : accels) {
        a.fVirt = static_cast<BYTE>(in.U8());
        a.key = static_cast<WORD>(in.U16());
        a.cmd = static_cast<WORD>(in.U16());
    }
    std::vector<UINT> toolIds(in.U8());
    for (UINT& id : toolIds)
        id = in.U16();
    const int bufferSize = static_cast<int>(in.U8() % 64) + 1;

    const AfxMenuResource menu{100, nullptr, nulls & 1 ? nullptr : menuRows.data(),
                               static_cast<UINT>(menuRows.size())};
    const AfxDialogResource dialog{100,
                                   nullptr,
                                   0,
                                   0,
                                   0,
                                   0,
                                   100,
                                   50,
                                   "Probe",
                                   nullptr,
                                   8,
                                   nullptr,
                                   nulls & 2 ? nullptr : dialogItems.data(),
                                   static_cast<UINT>(dialogItems.size())};
    const AfxAccelTableResource accelTable{100, nullptr, nulls & 4 ? nullptr : accels.data(),
                                           static_cast<UINT>(accels.size())};
    const AfxToolBarResource toolBar{100,
                                     nullptr,
                                     16,
                                     15,
                                     nulls & 8 ? nullptr : toolIds.data(),
                                     static_cast<UINT>(toolIds.size())};
    AfxResourceTables tables{};
    tables.cbSize = sizeKind % 3 == 0   ? sizeof(AfxResourceTables)
                    : sizeKind % 3 == 1 ? offsetof(AfxResourceTables, dialogs)
                                        : 4;
    tables.version = KELO_RESOURCE_TABLES_VERSION;
    tables.strings = strings.data();
    tables.stringCount = static_cast<UINT>(strings.size());
    tables.dialogs = &dialog;
    tables.dialogCount = 1;
    tables.menus = &menu;
    tables.menuCount = 1;
    tables.accelerators = &accelTable;
    tables.acceleratorCount = 1;
    tables.toolbars = &toolBar;
    tables.toolbarCount = 1;

    const void* anchor = reinterpret_cast<const void*>(&LLVMFuzzerTestOneInput);
    AfxResourceRegistration registration(anchor, &tables);
    const HINSTANCE module = AfxGetModuleOfAddress(anchor);

    std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + 1, 'X');
    for (const AfxStringResource& s : strings) {
        for (UINT id : {s.id, s.id + 1}) {
            UINT length = 0;
            const char* text = AfxFindStringResource(module, id, &length);
            const int copied = LoadString(module, id, buffer.data(), bufferSize);
            Require(copied >= 0 && copied < bufferSize && buffer[std::size_t(copied)] == '\0');
            Require(text != nullptr || copied == 0);
            CString loaded;
            loaded.LoadString(id);
            if (text) {
                Require(static_cast<std::size_t>(copied) <= std::strlen(text));
                Require(length <= std::strlen(text));
                Require(static_cast<std::size_t>(loaded.GetLength()) <= std::strlen(text));
            }
        }
    }
    if (const AfxMenuTemplate* m = AfxFindMenuTemplate(module, MAKEINTRESOURCE(100)))
        Require(CountRows(m->items) <= menuRows.size());
    if (const AfxDialogTemplate* d = AfxFindDialogTemplate(module, MAKEINTRESOURCE(100)))
        Require(d->items.size() <= dialogItems.size());
    if (const auto* a = AfxFindAccelerators(module, MAKEINTRESOURCE(100)))
        Require(a->size() <= accels.size());
    if (const AfxToolBarTemplate* t = AfxFindToolBarTemplate(module, MAKEINTRESOURCE(100)))
        Require(t->ids.size() <= toolIds.size());
    return 0;
}
