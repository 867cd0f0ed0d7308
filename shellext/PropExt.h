// The shell extension object: the shell's initialisation with the selected drive and the
// property-sheet extension that adds the Volumes page.
#pragma once

#include "platform/com/Com.h"

#include <atomic>

// The product's class identifier, as the installer registers it.
extern const CLSID CLSID_KeloShellExt;

class CPropExt final : public IShellExtInit, public IShellPropSheetExt {
public:
    CPropExt();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Initialize(LPCITEMIDLIST pidlFolder, IDataObject* pDataObj,
                       HKEY_COM hKeyProgID) override;
    HRESULT AddPages(LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) override;
    HRESULT ReplacePage(UINT uPageID, LPFNADDPROPSHEETPAGE pfnReplaceWith, LPARAM lParam) override;

    // Live extension objects and factories of the module.
    static std::atomic<int> s_objects;

private:
    ~CPropExt();

    std::atomic<ULONG> m_refs{1};
    HPROPSHEETPAGE m_hPage = nullptr;
    char m_szPath[260] = {};
};
