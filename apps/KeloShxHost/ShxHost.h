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
