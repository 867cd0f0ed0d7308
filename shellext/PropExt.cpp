#include "shellext/PropExt.h"

#include "Kelo/devices/MountDriver.h"
#include "platform/win32/Volume.h"
#include "shellext/ShxModule.h"
#include "shellext/ShxResource.h"
#include "shellext/VolumePage.h"

#include <memory>
#include <new>

// {6F3B0C52-8E1A-4D7B-9C3E-2A5D41B7E0F4}
const CLSID CLSID_KeloShellExt = {
    0x6F3B0C52, 0x8E1A, 0x4D7B, {0x9C, 0x3E, 0x2A, 0x5D, 0x41, 0xB7, 0xE0, 0xF4}};

std::atomic<int> CPropExt::s_objects{0};

CPropExt::CPropExt() {
    ++s_objects;
}

CPropExt::~CPropExt() {
    --s_objects;
}

HRESULT CPropExt::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellExtInit)
        *ppv = static_cast<IShellExtInit*>(this);
    else if (riid == IID_IShellPropSheetExt)
        *ppv = static_cast<IShellPropSheetExt*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CPropExt::AddRef() {
    return ++m_refs;
}

ULONG CPropExt::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CPropExt::Initialize(LPCITEMIDLIST, IDataObject* pDataObj, HKEY_COM) {
    if (!pDataObj)
        return E_FAIL;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(pDataObj->GetData(&format, &medium)))
        return E_FAIL;
    HRESULT hr = E_FAIL;
    if (QueryDroppedFile(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0) == 1 &&
        QueryDroppedFile(medium.hGlobal, 0, m_szPath, sizeof m_szPath) > 0) {
        const int drive = (m_szPath[0] & ~0x20) - 'A';
        std::unique_ptr<CMountDriver> mount(CreateMountDriver(kMountClientShell));
        if (drive >= 0 && drive < 26 && mount) {
            if (mount->IsActive(drive))
                hr = mount->ServesDrive(drive) ? S_OK : E_FAIL;
            else if (GetDriveType(m_szPath) == DRIVE_CDROM)
                ShowErrorMessage(nullptr, IDS_SHX_NO_DRIVER, MB_OK);
        }
    }
    ReleaseStgMedium(&medium);
    return hr;
}

HRESULT CPropExt::AddPages(LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) {
    const CString title = LoadLocalizedString(IDS_SHX_PAGE_TITLE);
    UINT nTemplate = IDD_SHX_VOLUMES;
    switch (ShxUserLanguage() & 0x3FF) {
    case kLangChinese:
        nTemplate = IDD_SHX_VOLUMES_CHINESE;
        break;
    case kLangJapanese:
        nTemplate = IDD_SHX_VOLUMES_JAPANESE;
        break;
    default:
        break;
    }
    const int drive = (m_szPath[0] & ~0x20) - 'A';
    auto* page = new (std::nothrow) CVolumePage(nTemplate, title, drive);
    if (!page)
        return NOERROR;
    m_hPage = page;
    if (!pfnAddPage || !pfnAddPage(page, lParam)) {
        delete page;
        m_hPage = nullptr;
    }
    return NOERROR;
}

HRESULT CPropExt::ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) {
    return E_NOTIMPL;
}
