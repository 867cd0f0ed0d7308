/*
 * Plays the shell's part towards a property sheet extension, from the class factory to the closed
 * dialog. Load fills the entry points, Initialize uses them to make the object held in m_pInit,
 * and AddPages asks that object for its pages. The object and the pages have separate lifetimes:
 * the object can go as soon as the pages are added, while m_pages keeps the pages for deletion
 * after the dialog. ShowDriveProperties runs these steps in order.
 */
#include "apps/KeloShxHost/ShxHost.h"

#include "platform/afx/wnd/AfxWnd.h"
#include "platform/afx/wnd/CPropertySheet.h"
#include "platform/win32/Volume.h"

#include <cstdio>

// {6F3B0C52-8E1A-4D7B-9C3E-2A5D41B7E0F4}
const CLSID kKeloShxClassId = {
    0x6F3B0C52, 0x8E1A, 0x4D7B, {0x9C, 0x3E, 0x2A, 0x5D, 0x41, 0xB7, 0xE0, 0xF4}};

// Both calls do nothing when already made. m_library is destroyed only after this body, so it
// outlasts them.
CShxHost::~CShxHost() {
    ReleaseExtension();
    DestroyPages();
}

bool CShxHost::Load() {
    if (!m_library.Load("KELOSHX.DLL", Entry("DllGetClassObject", m_getClassObject),
                        Entry("DllCanUnloadNow", m_canUnloadNow))) {
        m_error = m_library.Error().Describe();
        return false;
    }
    return true;
}

// Can be called again, even after a failure, since the former object is released first. Without a
// successful Load it gives E_FAIL.
HRESULT CShxHost::Initialize(const std::vector<std::string>& paths) {
    ReleaseExtension();
    if (!m_getClassObject)
        return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        m_getClassObject(kKeloShxClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // A success code with a null pointer counts as E_FAIL.
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : E_FAIL;
    hr = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&m_pInit));
    factory->Release();
    if (FAILED(hr) || !m_pInit)
        return FAILED(hr) ? hr : E_FAIL;
    IDataObject* data = CreatePathDataObject(paths);
    if (!data)
        return E_OUTOFMEMORY;
    hr = m_pInit->Initialize(nullptr, data, nullptr);
    // Gives up the host's own reference, whatever the result; by COM's rules an extension that
    // keeps the data object holds its own.
    data->Release();
    return hr;
}

// The extension calls this back for each page it offers; sheet is the CPropertySheet pointer that
// AddPages passed along as an LPARAM.
BOOL CShxHost::AddPageToSheet(HPROPSHEETPAGE page, LPARAM sheet) {
    if (!page || !sheet)
        return FALSE;
    reinterpret_cast<CPropertySheet*>(sheet)->AddPage(page);
    return TRUE;
}

int CShxHost::AddPages(CPropertySheet& sheet) {
    if (!m_pInit)
        return 0;
    IShellPropSheetExt* ext = nullptr;
    if (FAILED(m_pInit->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&ext))))
        return 0;
    // Pages already on the sheet are neither counted nor recorded for deletion: with 2 before and
    // 3 after, only index 2 is taken and 1 returned.
    const int before = sheet.GetPageCount();
    ext->AddPages(&CShxHost::AddPageToSheet, reinterpret_cast<LPARAM>(&sheet));
    ext->Release();
    for (int i = before; i < sheet.GetPageCount(); ++i)
        m_pages.push_back(sheet.GetPage(i));
    return sheet.GetPageCount() - before;
}

void CShxHost::ReleaseExtension() {
    if (m_pInit)
        m_pInit->Release();
    m_pInit = nullptr;
}

void CShxHost::DestroyPages() {
    for (HPROPSHEETPAGE page : m_pages)
        delete page;
    // Leaves no deleted pointers behind for the destructor to delete again.
    m_pages.clear();
}

HRESULT CShxHost::CanUnloadNow() const {
    // Without a loaded library nothing stands against unloading, hence S_OK.
    return m_canUnloadNow ? m_canUnloadNow() : S_OK;
}

std::string DriveRootOf(const std::string& arg) {
    // Clearing bit 0x20 makes a small letter a capital: 'd' (0x64) becomes 'D' (0x44), so "d:"
    // gives "D:\".
    if (arg.size() >= 2 && arg[1] == ':')
        return std::string(1, char(arg[0] & ~0x20)) + ":\\";
    // An empty mount point is passed over because every path begins with the empty string.
    for (const VolumeEntry& volume : GetVolumeTable())
        if (!volume.mountPoint.empty() && arg.rfind(volume.mountPoint, 0) == 0)
            return std::string(1, volume.letter) + ":\\";
    return arg;
}

namespace {

// Why a path is not taken: it names no CD drive. The CD drives there are, or that there are none.
std::string NoCdDriveText(const std::string& root) {
    std::string drives;
    for (const VolumeEntry& volume : GetVolumeTable())
        if (volume.driveType == DRIVE_CDROM)
            drives += (drives.empty() ? "" : ", ") + std::string(1, volume.letter) + ":\\";
    return "There is no CD drive at " + root + ". " +
           (drives.empty() ? std::string("This computer has no CD drive.")
                           : "The CD drives are " + drives + ".");
}

} // namespace

int ShowDriveProperties(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: KeloShxHost DRIVE...\n");
        return 2;
    }
    CShxHost host;
    if (!host.Load()) {
        std::fprintf(stderr, "KeloShxHost: %s\n", host.Error().c_str());
        return 1;
    }
    std::vector<std::string> paths;
    for (const std::string& arg : args)
        paths.push_back(DriveRootOf(arg));
    // The first path alone decides here; Initialize still receives them all.
    if (GetDriveType(paths[0].c_str()) != DRIVE_CDROM) {
        const std::string why = NoCdDriveText(paths[0]);
        std::fprintf(stderr, "KeloShxHost: %s\n", why.c_str());
        AfxMessageBox(why.c_str(), MB_OK | MB_ICONSTOP);
        return 1;
    }
    // The extension says why where there is something to say (a drive its mount driver does not
    // serve).
    if (FAILED(host.Initialize(paths)))
        return 1;
    CPropertySheet sheet((paths[0] + " Properties").c_str());
    host.AddPages(sheet);
    // The open dialog needs only the pages, which DestroyPages deletes once DoModal has returned.
    host.ReleaseExtension();
    if (sheet.GetPageCount() > 0)
        sheet.DoModal();
    host.DestroyPages();
    return 0;
}
