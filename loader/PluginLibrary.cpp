/*
 * Loads a plug-in by bare name, looks up its entry points and keeps the reason when either fails.
 * Load drops the old library, then records the new name and clears the error before any check,
 * since Fail copies m_name into the error. ResolveAll works on the handle Load left and stops at
 * the first missing name; setting the callers' targets is left to the Resolve template.
 */
#include "loader/PluginLibrary.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Module.h"

#include <cstring>
#include <utility>

namespace {

// A module name names a file of the program folder, never a path.
bool IsBareName(const char* name) {
    return std::strpbrk(name, "/\\:") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

} // namespace

std::string CPluginError::Describe() const {
    const std::string name = library.empty() ? std::string("(no name)") : library;
    switch (code) {
    case 0:
        return name + ": loaded";
    case ERROR_PROC_NOT_FOUND:
        return name + ": no entry point " + entry;
    case ERROR_MOD_NOT_FOUND:
        return name + ": not found in the program folder";
    case ERROR_ACCESS_DENIED:
        return name + ": not a module name of the program folder";
    case ERROR_BAD_EXE_FORMAT:
        return name + ": the file does not load";
    default:
        return name + ": cannot be loaded (error " + std::to_string(code) + ")";
    }
}

CPluginLibrary::CPluginLibrary(CPluginLibrary&& other) noexcept
    : m_module(std::exchange(other.m_module, nullptr)), m_name(std::move(other.m_name)),
      m_error(std::move(other.m_error)) {}

CPluginLibrary& CPluginLibrary::operator=(CPluginLibrary&& other) noexcept {
    // Moving onto itself would otherwise free the library it is meant to keep.
    if (this != &other) {
        Free();
        m_module = std::exchange(other.m_module, nullptr);
        m_name = std::move(other.m_name);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool CPluginLibrary::Load(const char* name) {
    Free();
    // Null becomes an empty name, so the check below returns before IsBareName hands a null
    // pointer to strpbrk.
    m_name = name ? name : "";
    m_error = {};
    if (m_name.empty()) {
        Fail(nullptr, ERROR_MOD_NOT_FOUND);
        return false;
    }
    if (!IsBareName(name)) {
        Fail(nullptr, ERROR_ACCESS_DENIED);
        return false;
    }
    m_module = LoadLibrary(name);
    if (!m_module) {
        // Read at once, before Fail's string copies can disturb the thread's last error. A 0 is
        // replaced because code 0 means no error, and Describe would answer "loaded".
        const DWORD why = GetLastError();
        Fail(nullptr, why != 0 ? why : DWORD(ERROR_MOD_NOT_FOUND));
        return false;
    }
    return true;
}

void CPluginLibrary::Free() {
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
}

bool CPluginLibrary::ResolveAll(const char* const* names, FARPROC* procs, std::size_t count) {
    // An error from a failed Load is kept, so a name refused with ERROR_ACCESS_DENIED does not
    // turn into "not found".
    if (!m_module) {
        if (!m_error)
            Fail(nullptr, ERROR_MOD_NOT_FOUND);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        procs[i] = names[i] ? GetProcAddress(m_module, names[i]) : nullptr;
        if (!procs[i]) {
            Fail(names[i], ERROR_PROC_NOT_FOUND);
            return false;
        }
    }
    return true;
}

FARPROC CPluginLibrary::FindProc(const char* name) const {
    return m_module && name ? GetProcAddress(m_module, name) : nullptr;
}

void CPluginLibrary::Fail(const char* entry, DWORD code) {
    m_error.library = m_name;
    m_error.entry = entry ? entry : "";
    m_error.code = code;
}
