// Test support of the shell: a private settings folder per test and the registry values read
// back as the program stored them.
#pragma once

#include "platform/afx/CString.h"
#include "testing/TestSupport.h"

#include <memory>
#include <optional>
#include <string>

namespace shelltest {

// Points XDG_CONFIG_HOME at a fresh folder for the lifetime of the object, so that the registry
// store and the instance locks start empty; the previous value comes back afterwards.
class ScopedConfig {
public:
    // The program starts as for a user who turned "Start with new compilation" off, unless
    // the store is to stay empty (tests of the defaults and of the start).
    explicit ScopedConfig(bool emptyStore = false);
    ~ScopedConfig();
    const kelotest::TempDir& Dir() const { return m_dir; }
    std::string RegistryFile() const;
    // Puts the CD-ROM parameters of the emulated reader (data/CDROM.CFG) into the settings
    // folder, as the CD-ROM autodetection would have saved them.
    void KnowEmulatedReader() const;

private:
    kelotest::TempDir m_dir;
    std::optional<std::string> m_previous;
};

// The values of the program's key: REG_DWORD as a number, REG_SZ as text; "<missing>" when the
// value is not there (or of the other type).
std::string RegText(const char* section, const char* entry);
long long RegNumber(const char* section, const char* entry); // -999999 when missing

} // namespace shelltest
