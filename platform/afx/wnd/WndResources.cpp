// The window resources of the modules: registered in code or compiled from resource scripts.
#include "platform/afx/wnd/GdiImpl.h"

#include <wx/mstream.h>

#include <algorithm>

using namespace afxwnd;

std::string AfxResourceKey(LPCSTR lpszName) {
    if (!lpszName)
        return "#0";
    if (IS_INTRESOURCE(lpszName))
        return "#" +
               std::to_string(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(lpszName)));
    std::string s(lpszName);
    if (!s.empty() && s[0] == '#')
        return "#" + std::to_string(std::strtoul(s.c_str() + 1, nullptr, 10));
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

namespace {

template <class T> struct Table {
    std::map<std::pair<HINSTANCE, std::string>, T> items;
    void Put(HINSTANCE h, LPCSTR name, T value) {
        items[{h, AfxResourceKey(name)}] = std::move(value);
    }
    const T* Find(HINSTANCE h, LPCSTR name) const {
        auto it = items.find({h, AfxResourceKey(name)});
        return it == items.end() ? nullptr : &it->second;
    }
};

// Where a lookup searches: the module asked for, or the current resource module; then, when
// that is the current resource module, the program's own, so that a language module that lacks
// a resource shows the program's. What was registered in code comes before the compiled
// tables, what was registered without a module (tests) before them too when none was asked for.
template <class T, class Compiled>
const T* Lookup(const Table<T>& table, HINSTANCE hInst, LPCSTR name, Compiled compiled) {
    std::vector<HINSTANCE> modules{hInst ? hInst : AfxGetResourceHandle()};
    if (modules.front() == AfxGetResourceHandle() && modules.front() != AfxGetInstanceHandle())
        modules.push_back(AfxGetInstanceHandle());
    for (HINSTANCE m : modules)
        if (const T* t = table.Find(m, name))
            return t;
    if (!hInst)
        if (const T* t = table.Find(nullptr, name))
            return t;
    for (HINSTANCE m : modules)
        if (const T* t = compiled(m))
            return t;
    return nullptr;
}

Table<AfxDialogTemplate>& Dialogs() {
    static Table<AfxDialogTemplate> t;
    return t;
}
Table<AfxMenuTemplate>& Menus() {
    static Table<AfxMenuTemplate> t;
    return t;
}
Table<std::vector<AfxAccelEntry>>& Accels() {
    static Table<std::vector<AfxAccelEntry>> t;
    return t;
}
Table<std::vector<BYTE>>& Bitmaps() {
    static Table<std::vector<BYTE>> t;
    return t;
}
Table<std::vector<BYTE>>& Icons() {
    static Table<std::vector<BYTE>> t;
    return t;
}
Table<AfxToolBarTemplate>& ToolBars() {
    static Table<AfxToolBarTemplate> t;
    return t;
}

} // namespace

void AFXAPI AfxRegisterDialogTemplate(HINSTANCE hInst, LPCSTR lpszName,
                                      const AfxDialogTemplate& tmpl) {
    Dialogs().Put(hInst, lpszName, tmpl);
}
void AFXAPI AfxRegisterMenuTemplate(HINSTANCE hInst, LPCSTR lpszName, const AfxMenuTemplate& tmpl) {
    Menus().Put(hInst, lpszName, tmpl);
}
void AFXAPI AfxRegisterAccelerators(HINSTANCE hInst, LPCSTR lpszName,
                                    const std::vector<AfxAccelEntry>& table) {
    Accels().Put(hInst, lpszName, table);
}
void AFXAPI AfxRegisterBitmapResource(HINSTANCE hInst, LPCSTR lpszName,
                                      std::vector<BYTE> fileBytes) {
    Bitmaps().Put(hInst, lpszName, std::move(fileBytes));
}
void AFXAPI AfxRegisterIconResource(HINSTANCE hInst, LPCSTR lpszName, std::vector<BYTE> fileBytes) {
    Icons().Put(hInst, lpszName, std::move(fileBytes));
}
void AFXAPI AfxRegisterToolBarTemplate(HINSTANCE hInst, LPCSTR lpszName,
                                       const AfxToolBarTemplate& tmpl) {
    ToolBars().Put(hInst, lpszName, tmpl);
}

// ---- the compiled tables of the modules ----

// Equality of converted resources, member by member (found by argument lookup, so at the top
// level).
static bool operator==(const AfxDialogItem& a, const AfxDialogItem& b) {
    return a.className == b.className && a.text == b.text && a.id == b.id && a.style == b.style &&
           a.exStyle == b.exStyle && a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}
static bool operator==(const AfxDialogTemplate& a, const AfxDialogTemplate& b) {
    return a.style == b.style && a.exStyle == b.exStyle && a.x == b.x && a.y == b.y &&
           a.cx == b.cx && a.cy == b.cy && a.caption == b.caption && a.fontName == b.fontName &&
           a.fontSize == b.fontSize && a.menu == b.menu && a.items == b.items;
}
static bool operator==(const AfxMenuItem& a, const AfxMenuItem& b) {
    return a.flags == b.flags && a.id == b.id && a.text == b.text && a.children == b.children;
}
static bool operator==(const AfxMenuTemplate& a, const AfxMenuTemplate& b) {
    return a.items == b.items;
}
static bool operator==(const AfxAccelEntry& a, const AfxAccelEntry& b) {
    return a.fVirt == b.fVirt && a.key == b.key && a.cmd == b.cmd;
}
static bool operator==(const AfxToolBarTemplate& a, const AfxToolBarTemplate& b) {
    return a.width == b.width && a.height == b.height && a.ids == b.ids;
}

namespace {

// Does a compiled resource's name match a requested one?
bool NameMatches(UINT id, const char* name, LPCSTR lpszName) {
    const std::string want = AfxResourceKey(lpszName);
    if (name)
        return AfxResourceKey(name) == want;
    return want == "#" + std::to_string(id);
}

template <class T, class Get> const T* FindCompiled(HINSTANCE hInst, LPCSTR lpszName, Get get) {
    const AfxResourceTables* t = hInst ? AfxFindResourceTables(hInst) : nullptr;
    if (!t)
        return nullptr;
    const T* first = nullptr;
    UINT count = 0;
    get(t, first, count);
    for (UINT i = 0; first && i < count; ++i)
        if (NameMatches(first[i].id, first[i].name, lpszName))
            return &first[i];
    return nullptr;
}

// The converted copy of a compiled resource. The copy is kept, so that what a caller was given
// stays valid, but it is made again from the resource at every lookup: a module unloaded and
// another loaded at the same address (another language) must not be answered with the first
// one's resources.
template <class K, class V> const V* Converted(const K* key, V fresh) {
    static std::map<const K*, V> cache;
    V& held = cache[key];
    if (!(held == fresh))
        held = std::move(fresh);
    return &held;
}

// Menus nest a few levels; a module that nests deeper has its deeper levels left out rather than
// taking the stack.
constexpr int kMaxMenuDepth = 32;

// Consumes the rows of one level and of everything below it without keeping them.
void SkipMenuLevel(const AfxMenuItemResource* items, UINT count, UINT& at) {
    std::vector<bool> lastOfLevel; // for each pop-up opened here: was it the last of its level?
    while (at < count) {
        const UINT flags = items[at++].flags;
        if (flags & MF_POPUP) {
            lastOfLevel.push_back((flags & 0x80) != 0);
            continue;
        }
        if (!(flags & 0x80))
            continue;
        // The row ends its level; so does every enclosing level whose pop-up was its last row.
        for (;;) {
            if (lastOfLevel.empty())
                return;
            const bool last = lastOfLevel.back();
            lastOfLevel.pop_back();
            if (!last)
                break;
        }
    }
}

void BuildMenuLevel(const AfxMenuItemResource* items, UINT count, UINT& at,
                    std::vector<AfxMenuItem>& out, int depth) {
    while (items && at < count) {
        const AfxMenuItemResource& r = items[at++];
        AfxMenuItem item;
        item.flags = r.flags & ~0x80u;
        item.id = r.id;
        item.text = r.text ? r.text : "";
        if ((r.flags & MF_POPUP) && depth < kMaxMenuDepth)
            BuildMenuLevel(items, count, at, item.children, depth + 1);
        else if (r.flags & MF_POPUP)
            SkipMenuLevel(items, count, at);
        out.push_back(std::move(item));
        if (r.flags & 0x80)
            return;
    }
}

} // namespace

// Conversions of compiled resources to the layer's templates.
namespace {

// A module may state counts for arrays it left out: those are taken as empty.
const AfxDialogTemplate* DialogOf(const AfxDialogResource* r) {
    if (!r)
        return nullptr;
    AfxDialogTemplate d;
    d.style = r->style;
    d.exStyle = r->exStyle;
    d.x = r->x;
    d.y = r->y;
    d.cx = r->cx;
    d.cy = r->cy;
    d.caption = r->caption ? r->caption : "";
    d.fontName = r->fontName ? r->fontName : "";
    d.fontSize = r->fontSize;
    d.menu = r->menu ? r->menu : "";
    for (UINT i = 0; r->items && i < r->itemCount; ++i) {
        const AfxDialogItemResource& it = r->items[i];
        d.items.push_back(AfxDialogItem{it.className ? it.className : "", it.text ? it.text : "",
                                        it.id, it.style, it.exStyle, it.x, it.y, it.cx, it.cy});
    }
    return Converted(r, std::move(d));
}

const AfxMenuTemplate* MenuOf(const AfxMenuResource* r) {
    if (!r)
        return nullptr;
    AfxMenuTemplate m;
    UINT at = 0;
    BuildMenuLevel(r->items, r->itemCount, at, m.items, 0);
    return Converted(r, std::move(m));
}

const std::vector<AfxAccelEntry>* AccelsOf(const AfxAccelTableResource* r) {
    if (!r)
        return nullptr;
    std::vector<AfxAccelEntry> v;
    for (UINT i = 0; r->entries && i < r->count; ++i)
        v.push_back(AfxAccelEntry{r->entries[i].fVirt, r->entries[i].key, r->entries[i].cmd});
    return Converted(r, std::move(v));
}

const std::vector<BYTE>* FileOf(const AfxBinaryResource* r) {
    if (!r)
        return nullptr;
    std::vector<BYTE> v;
    if (r->data)
        v.assign(r->data, r->data + r->size);
    return Converted(r, std::move(v));
}

const AfxToolBarTemplate* ToolBarOf(const AfxToolBarResource* r) {
    if (!r)
        return nullptr;
    AfxToolBarTemplate tb;
    tb.width = r->width;
    tb.height = r->height;
    if (r->ids)
        tb.ids.assign(r->ids, r->ids + r->count);
    return Converted(r, std::move(tb));
}

} // namespace

const AfxDialogTemplate* AFXAPI AfxFindDialogTemplate(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(Dialogs(), hInst, lpszName, [lpszName](HINSTANCE m) {
        return DialogOf(FindCompiled<AfxDialogResource>(
            m, lpszName, [](const AfxResourceTables* t, const AfxDialogResource*& f, UINT& n) {
                if (AFX_TABLES_HAVE(t, dialogCount)) {
                    f = t->dialogs;
                    n = t->dialogCount;
                }
            }));
    });
}

const AfxMenuTemplate* AFXAPI AfxFindMenuTemplate(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(Menus(), hInst, lpszName, [lpszName](HINSTANCE m) {
        return MenuOf(FindCompiled<AfxMenuResource>(
            m, lpszName, [](const AfxResourceTables* t, const AfxMenuResource*& f, UINT& n) {
                if (AFX_TABLES_HAVE(t, menuCount)) {
                    f = t->menus;
                    n = t->menuCount;
                }
            }));
    });
}

const std::vector<AfxAccelEntry>* AFXAPI AfxFindAccelerators(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(Accels(), hInst, lpszName, [lpszName](HINSTANCE m) {
        return AccelsOf(FindCompiled<AfxAccelTableResource>(
            m, lpszName, [](const AfxResourceTables* t, const AfxAccelTableResource*& f, UINT& n) {
                if (AFX_TABLES_HAVE(t, acceleratorCount)) {
                    f = t->accelerators;
                    n = t->acceleratorCount;
                }
            }));
    });
}

static const std::vector<BYTE>* FindFile(HINSTANCE hInst, LPCSTR lpszName, bool icon) {
    return FileOf(FindCompiled<AfxBinaryResource>(
        hInst, lpszName, [icon](const AfxResourceTables* t, const AfxBinaryResource*& f, UINT& n) {
            if (icon && AFX_TABLES_HAVE(t, iconCount)) {
                f = t->icons;
                n = t->iconCount;
            } else if (!icon && AFX_TABLES_HAVE(t, bitmapCount)) {
                f = t->bitmaps;
                n = t->bitmapCount;
            }
        }));
}

const std::vector<BYTE>* AFXAPI AfxFindBitmapResource(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(Bitmaps(), hInst, lpszName,
                  [lpszName](HINSTANCE m) { return FindFile(m, lpszName, false); });
}

const std::vector<BYTE>* AFXAPI AfxFindIconResource(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(Icons(), hInst, lpszName,
                  [lpszName](HINSTANCE m) { return FindFile(m, lpszName, true); });
}

const AfxToolBarTemplate* AFXAPI AfxFindToolBarTemplate(HINSTANCE hInst, LPCSTR lpszName) {
    return Lookup(ToolBars(), hInst, lpszName, [lpszName](HINSTANCE m) {
        return ToolBarOf(FindCompiled<AfxToolBarResource>(
            m, lpszName, [](const AfxResourceTables* t, const AfxToolBarResource*& f, UINT& n) {
                if (AFX_TABLES_HAVE(t, toolbarCount)) {
                    f = t->toolbars;
                    n = t->toolbarCount;
                }
            }));
    });
}

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    EnsureApp();
    const std::vector<BYTE>* bytes = AfxFindBitmapResource(hInstance, lpBitmapName);
    if (!bytes || bytes->empty())
        return nullptr;
    wxMemoryInputStream in(bytes->data(), bytes->size());
    wxImage img;
    {
        wxLogNull quiet;
        if (!img.LoadFile(in, wxBITMAP_TYPE_ANY))
            return nullptr;
    }
    if (img.HasAlpha())
        img.ClearAlpha();
    return afxgdi::NewBitmap(wxBitmap(img, 24), FALSE);
}
