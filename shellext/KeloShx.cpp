// The entry points of the shell extension's in-process server: the class factory of the
// extension object, the unload test that keeps the module while a page is open, and the
// registration of the class.
#include "Kelo/devices/MountDriver.h"
#include "platform/com/Com.h"
#include "platform/win32/Registry.h"
#include "shellext/PropExt.h"
#include "shellext/ShxAspi.h"
#include "shellext/ShxModule.h"

#include <memory>
#include <new>

namespace {

// The module's start and end: the drive map is made once, with a client of its own.
class CShellExtApp {
public:
    void InitInstance() {
        if (m_started)
            return;
        m_started = true;
        std::unique_ptr<CMountDriver> mount(CreateMountDriver(kMountClientShell));
        LoadASPI(mount.get()); // without a manager the drives go through the mount driver
    }
    ~CShellExtApp() { UnloadASPI(); }

private:
    bool m_started = false;
};

CShellExtApp theShellExtApp;

class CPropExtFactory final : public IClassFactory {
public:
    CPropExtFactory() { ++CPropExt::s_objects; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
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
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        auto* ext = new (std::nothrow) CPropExt;
        if (!ext)
            return E_OUTOFMEMORY;
        const HRESULT hr = ext->QueryInterface(riid, ppv);
        ext->Release();
        return hr;
    }
    HRESULT LockServer(BOOL fLock) override {
        fLock ? ++CPropExt::s_objects : --CPropExt::s_objects;
        return S_OK;
    }

private:
    ~CPropExtFactory() { --CPropExt::s_objects; }
    std::atomic<ULONG> m_refs{1};
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_KeloShellExt))
        return CLASS_E_CLASSNOTAVAILABLE;
    theShellExtApp.InitInstance();
    auto* factory = new (std::nothrow) CPropExtFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return (CPropExt::s_objects > 0 || g_shxPageCount > 0) ? S_FALSE : S_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return S_OK;
}
