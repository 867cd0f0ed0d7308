#include "platform/afx/Resources.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <vector>

namespace {

struct Registration {
    const void* anchor;
    const AfxResourceTables* tables;
    HINSTANCE module; // found from the anchor on first use
};

struct ResourceState {
    std::mutex lock;
    std::vector<Registration> registrations;
    HINSTANCE resourceHandle = nullptr;
};

ResourceState& State() {
    static ResourceState* state = new ResourceState; // outlives every module's destructors
    return *state;
}

bool TablesUsable(const AfxResourceTables* pTables) {
    return pTables != nullptr && pTables->version >= 1 &&
           pTables->cbSize >= offsetof(AfxResourceTables, stringCount) + sizeof(UINT) &&
           (pTables->strings != nullptr || pTables->stringCount == 0);
}

// True when h is a module the dynamic loader holds, so that it may be handed to dlsym.
bool IsLoadedModule(HINSTANCE h) {
    void* self = reinterpret_cast<void*>(AfxGetInstanceHandle());
    struct link_map* map = nullptr;
    if (self == nullptr || dlinfo(self, RTLD_DI_LINKMAP, &map) != 0)
        return false;
    while (map != nullptr && map->l_prev != nullptr)
        map = map->l_prev;
    for (; map != nullptr; map = map->l_next) {
        if (reinterpret_cast<HINSTANCE>(map) == h)
            return true;
    }
    return false;
}

} // namespace

AfxResourceRegistration::AfxResourceRegistration(const void* moduleAddress,
                                                 const AfxResourceTables* pTables)
    : m_pTables(pTables) {
    ResourceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.registrations.push_back(Registration{moduleAddress, pTables, nullptr});
}

AfxResourceRegistration::~AfxResourceRegistration() {
    ResourceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& regs = s.registrations;
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [this](const Registration& r) { return r.tables == m_pTables; }),
               regs.end());
}

HINSTANCE AFXAPI AfxGetModuleOfAddress(const void* address) {
    Dl_info info;
    struct link_map* map = nullptr;
    if (address == nullptr ||
        dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return reinterpret_cast<HINSTANCE>(map);
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    // The program's own handle; the loader keeps it for the life of the process.
    static HINSTANCE s_hInstance = reinterpret_cast<HINSTANCE>(dlopen(nullptr, RTLD_LAZY));
    return s_hInstance;
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    ResourceState& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.resourceHandle != nullptr)
            return s.resourceHandle;
    }
    return AfxGetInstanceHandle();
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    ResourceState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resourceHandle = hInstResource;
}

const AfxResourceTables* AFXAPI AfxFindResourceTables(HINSTANCE hInstance) {
    if (hInstance == nullptr)
        return nullptr;
    {
        ResourceState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        for (Registration& r : s.registrations) {
            if (r.module == nullptr)
                r.module = AfxGetModuleOfAddress(r.anchor);
            if (r.module == hInstance)
                return TablesUsable(r.tables) ? r.tables : nullptr;
        }
    }
    // A module that exports its tables; the symbol must be its own, not a dependency's.
    if (!IsLoadedModule(hInstance))
        return nullptr;
    void* sym = dlsym(reinterpret_cast<void*>(hInstance), KELO_RESOURCE_TABLES_SYMBOL);
    if (sym == nullptr || AfxGetModuleOfAddress(sym) != hInstance)
        return nullptr;
    const AfxResourceTables* pTables = reinterpret_cast<AfxResourceTablesProc>(sym)();
    return TablesUsable(pTables) ? pTables : nullptr;
}

LPCSTR AFXAPI AfxFindStringResource(HINSTANCE hInstance, UINT nID, UINT* pLength) {
    if (pLength != nullptr)
        *pLength = 0;
    const AfxResourceTables* pTables = AfxFindResourceTables(hInstance);
    if (pTables == nullptr)
        return nullptr;
    const AfxStringResource* first = pTables->strings;
    const AfxStringResource* last = first + pTables->stringCount;
    const AfxStringResource* it = std::lower_bound(
        first, last, nID, [](const AfxStringResource& e, UINT id) { return e.id < id; });
    if (it == last || it->id != nID || it->text == nullptr)
        return nullptr;
    // A module's stated length is trusted only up to the text's terminator.
    if (pLength != nullptr)
        *pLength = static_cast<UINT>(strnlen(it->text, it->length));
    return it->text;
}

LPCSTR AFXAPI AfxFindCurrentString(UINT nID, UINT* pLength) {
    const HINSTANCE current = AfxGetResourceHandle();
    LPCSTR text = AfxFindStringResource(current, nID, pLength);
    if ((text == nullptr || *text == '\0') && current != AfxGetInstanceHandle())
        text = AfxFindStringResource(AfxGetInstanceHandle(), nID, pLength);
    return text;
}

namespace {

// Copies a string of a table into a caller's buffer the way LoadString does.
int CopyResourceString(LPCSTR text, UINT length, LPSTR lpBuffer, int nBufferMax) {
    if (text == nullptr) {
        lpBuffer[0] = '\0';
        return 0;
    }
    size_t n = std::min<size_t>(length, static_cast<size_t>(nBufferMax) - 1);
    // Cut before a character, never inside one.
    if (n < length) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(lpBuffer, text, n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int nBufferMax) {
    if (lpBuffer == nullptr || nBufferMax <= 0)
        return 0;
    UINT length = 0;
    // The current resource module stands for the program's texts: what it lacks, the program has.
    LPCSTR text = hInstance != nullptr && hInstance == AfxGetResourceHandle()
                      ? AfxFindCurrentString(uID, &length)
                      : AfxFindStringResource(hInstance, uID, &length);
    return CopyResourceString(text, length, lpBuffer, nBufferMax);
}

int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf) {
    const int nMax = nMaxBuf > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(nMaxBuf);
    if (lpszBuf == nullptr || nMax <= 0)
        return 0;
    UINT length = 0;
    LPCSTR text = AfxFindCurrentString(nIDS, &length);
    return CopyResourceString(text, length, lpszBuf, nMax);
}
