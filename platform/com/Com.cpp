#include "platform/com/Com.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

// clang-format off
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellPropSheetExt = {0x000214E9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// clang-format on

std::string GuidToString(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

struct DROPFILES_LIST {
    std::vector<std::string> paths;
};

UINT QueryDroppedFile(HANDLE hMedium, UINT iFile, LPSTR lpszFile, UINT cch) {
    auto* hDrop = static_cast<DROPFILES_LIST*>(hMedium);
    if (!hDrop)
        return 0;
    if (iFile == 0xFFFFFFFFu)
        return UINT(hDrop->paths.size());
    if (iFile >= hDrop->paths.size())
        return 0;
    const std::string& path = hDrop->paths[iFile];
    if (!lpszFile)
        return UINT(path.size());
    if (cch == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = '\0';
    return UINT(n);
}

void ReleaseStgMedium(STGMEDIUM* pMedium) {
    if (!pMedium)
        return;
    if (pMedium->pUnkForRelease)
        pMedium->pUnkForRelease->Release();
    else
        delete static_cast<DROPFILES_LIST*>(pMedium->hGlobal);
    pMedium->hGlobal = nullptr;
    pMedium->pUnkForRelease = nullptr;
    pMedium->tymed = 0;
}

namespace {

class CPathDataObject final : public IDataObject {
public:
    explicit CPathDataObject(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override {
        if (!pFormat || !pMedium)
            return E_INVALIDARG;
        if (pFormat->cfFormat != CF_HDROP || !(pFormat->tymed & TYMED_HGLOBAL) ||
            pFormat->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        auto* list = new (std::nothrow) DROPFILES_LIST{m_paths};
        if (!list)
            return E_OUTOFMEMORY;
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = list;
        pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }

private:
    ~CPathDataObject() = default;

    std::atomic<ULONG> m_refs{1};
    std::vector<std::string> m_paths;
};

} // namespace

IDataObject* CreatePathDataObject(const std::vector<std::string>& paths) {
    return new (std::nothrow) CPathDataObject(paths);
}
