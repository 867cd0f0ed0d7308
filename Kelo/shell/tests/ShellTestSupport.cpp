#include "Kelo/shell/tests/ShellTestSupport.h"

#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/ProfileStore.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Registry.h"

#include <cstdlib>
#include <filesystem>

namespace shelltest {

namespace {
CProfileStore Store() {
    return CProfileStore((CString("Software\\") + kKeloMakerName + "\\" + kKeloAppTitle));
}
} // namespace

ScopedConfig::ScopedConfig(bool emptyStore) {
    SetEnvironmentVariable("XDG_CONFIG_HOME", m_dir.Str().c_str());
    ResetRegistryForTesting();
    // The new-compilation sheet at start would stand before every window a test opens.
    if (!emptyStore)
        Store().WriteInt("General", "StartWithNew", 0);
    // The settings file is there for a program the test starts.
    FlushRegistry();
}

ScopedConfig::~ScopedConfig() {
    SetEnvironmentVariable("XDG_CONFIG_HOME", m_previous ? m_previous->c_str() : nullptr);
    ResetRegistryForTesting();
}

void ScopedConfig::KnowEmulatedReader() const {
    std::filesystem::create_directories(m_dir / "kelo");
    std::filesystem::copy_file(
        std::filesystem::path(KELO_SOURCE_DIR) / "Kelo/shell/tests/data/CDROM.CFG",
        m_dir / "kelo/CDROM.CFG", std::filesystem::copy_options::overwrite_existing);
}

std::string ScopedConfig::RegistryFile() const {
    return (m_dir / "kelo/HKEY_CURRENT_USER.reg").string();
}

std::string RegText(const char* section, const char* entry) {
    return Store().GetString(section, entry, "<missing>").Str();
}

long long RegNumber(const char* section, const char* entry) {
    CProfileStore store = Store();
    if (!store.HasInt(section, entry))
        return -999999;
    return store.GetInt(section, entry, 0);
}

} // namespace shelltest
