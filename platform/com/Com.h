// The small part of COM that a shell extension and its host speak: class and interface
// identifiers, IUnknown and the class factory, the data object through which the host hands over
// the selected paths (CF_HDROP), and the two shell interfaces of a property-sheet extension.
//
// There is no COM runtime here: the host loads the extension library by name, asks its exported
// DllGetClassObject for the factory and calls the interfaces directly. Reference counting and
// QueryInterface follow the COM rules, so an extension written for them works unchanged.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT NOERROR = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    bool operator==(const GUID& other) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// The registry form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in upper case.
std::string GuidToString(const GUID& guid);

// The identifiers of the interfaces below, with their system values.
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDataObject;
extern const IID IID_IShellExtInit;
extern const IID IID_IShellPropSheetExt;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// Clipboard formats, aspects and storage kinds of the data object.
constexpr WORD CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;

struct FORMATETC {
    WORD cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    HANDLE hGlobal; // a CF_HDROP medium: the dropped-file list (QueryDroppedFile reads it)
    IUnknown* pUnkForRelease;
};

struct IDataObject : IUnknown {
    // CF_HDROP in an HGLOBAL is the one format a shell selection offers; the caller releases
    // the medium with ReleaseStgMedium.
    virtual HRESULT GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) = 0;

protected:
    ~IDataObject() = default;
};

// The drop-file query of a CF_HDROP medium (the system's DragQueryFile): with iFile 0xFFFFFFFF the
// number of files; else copies the path of file iFile (at most cch - 1 bytes, terminated) and
// returns its length, or 0 when there is no such file. A null buffer answers the length alone.
UINT QueryDroppedFile(HANDLE hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void ReleaseStgMedium(STGMEDIUM* pMedium);

// A data object over a list of paths, as the file manager's selection: reference counted, made
// with one reference.
IDataObject* CreatePathDataObject(const std::vector<std::string>& paths);

// Property-sheet pages travel between an extension and its host as the page objects of the
// class library: the extension makes the page, the host adds it to its sheet and owns it from
// then on; a page the host refuses is destroyed by the extension.
class CPropertyPage;
using HPROPSHEETPAGE = CPropertyPage*;
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM lParam);

using LPCITEMIDLIST = const void*;
using HKEY_COM = void*;

struct IShellExtInit : IUnknown {
    virtual HRESULT Initialize(LPCITEMIDLIST pidlFolder, IDataObject* pDataObj,
                               HKEY_COM hKeyProgID) = 0;

protected:
    ~IShellExtInit() = default;
};

struct IShellPropSheetExt : IUnknown {
    virtual HRESULT AddPages(LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) = 0;
    virtual HRESULT ReplacePage(UINT uPageID, LPFNADDPROPSHEETPAGE pfnReplaceWith,
                                LPARAM lParam) = 0;

protected:
    ~IShellPropSheetExt() = default;
};

// The entry points of an in-process server.
extern "C" {
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID rclsid, REFIID riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
}
