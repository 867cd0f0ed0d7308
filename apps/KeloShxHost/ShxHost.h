// What the desktop shell does for a drive's properties, for the shell extension KeloShx: load the
// library from the program folder, ask its class factory for the extension, initialise it with
// the drive's path as the selection, and collect the pages it adds for a property sheet.
#pragma once

#include "loader/PluginLibrary.h"
#include "platform/com/Com.h"

#include <string>
#include <vector>

class CPropertySheet;

class CShxHost {
public:
    CShxHost() = default;
    ~CShxHost();
    CShxHost(const CShxHost&) = delete;
    CShxHost& operator=(const CShxHost&) = delete;

    // Loads "KELOSHX.DLL" and resolves its entry points; false with Error() set.
    bool Load();
    const std::string& Error() const { return m_error; }

    // Makes an extension object through the class factory and initialises it with the paths.
    HRESULT Initialize(const std::vector<std::string>& paths);
    // Lets the extension add its pages to the sheet; the number added.
    int AddPages(CPropertySheet& sheet);
    // Releases the extension object (the pages stay with their sheet).
    void ReleaseExtension();
    // Deletes the pages added once their sheet is gone.
    void DestroyPages();
    HRESULT CanUnloadNow() const;

private:
    static BOOL AddPageToSheet(HPROPSHEETPAGE page, LPARAM sheet);

    CPluginLibrary m_library;
    PFN_DllGetClassObject m_getClassObject = nullptr;
    PFN_DllCanUnloadNow m_canUnloadNow = nullptr;
    IShellExtInit* m_pInit = nullptr;
    std::vector<HPROPSHEETPAGE> m_pages;
    std::string m_error;
};

// The extension's class identifier (shared with the installer).
extern const CLSID kKeloShxClassId;

// The drive root ("E:\") of a drive letter or of a path on a volume; the path itself otherwise.
std::string DriveRootOf(const std::string& arg);

// What the host does with the paths of its command line: the properties of the drive of the
// first, with the extension's pages. A path that names no CD drive is refused with a message
// that says so and names the CD drives there are. The extension is loaded first: on a bus that
// stands in for the machine's drives, loading it gives the bus's drives their letters. 0 when
// the properties were shown, 1 when not, 2 without a path.
int ShowDriveProperties(const std::vector<std::string>& args);
