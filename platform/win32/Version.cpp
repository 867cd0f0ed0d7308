#include "platform/win32/Version.h"

#include "platform/win32/Errors.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstring>

namespace {

struct Identity {
    DWORD major, minor, build, platform;
    const char* csd;
};

Identity IdentityOf(PlatformIdentity id) {
    switch (id) {
    case PlatformIdentity::Windows95:
        return {4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, ""};
    case PlatformIdentity::Windows95OSR2:
        return {4, 0, 1111, VER_PLATFORM_WIN32_WINDOWS, " B"};
    case PlatformIdentity::Win32s:
        return {3, 10, 0, VER_PLATFORM_WIN32s, ""};
    case PlatformIdentity::WindowsNT4:
        break;
    }
    return {4, 0, 1381, VER_PLATFORM_WIN32_NT, "Service Pack 6"};
}

std::atomic<PlatformIdentity> g_identity{PlatformIdentity::WindowsNT4};

} // namespace

DWORD GetVersion() {
    Identity id = IdentityOf(g_identity.load());
    DWORD version = id.major | (id.minor << 8);
    if (id.platform == VER_PLATFORM_WIN32_NT)
        return version | ((id.build & 0x7FFF) << 16);
    return version | 0x80000000u;
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Identity id = IdentityOf(g_identity.load());
    info->dwMajorVersion = id.major;
    info->dwMinorVersion = id.minor;
    // Windows 95 keeps the version in the high word of the build number.
    info->dwBuildNumber = id.platform == VER_PLATFORM_WIN32_WINDOWS
                              ? (id.build | (id.major << 24) | (id.minor << 16))
                              : id.build;
    info->dwPlatformId = id.platform;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    std::strncpy(info->szCSDVersion, id.csd, sizeof(info->szCSDVersion) - 1);
    return TRUE;
}

void SetPlatformIdentityForTesting(PlatformIdentity identity) {
    g_identity.store(identity);
}

PlatformIdentity GetPlatformIdentity() {
    return g_identity.load();
}

std::string GetSystemNameAndRelease() {
    utsname names{};
    if (uname(&names) != 0)
        return std::string();
    std::string text = names.sysname;
    if (names.release[0] != '\0')
        text += std::string(" ") + names.release;
    return text;
}
