// The Windows version the process reports. Kelo runs as on Windows NT 4.0, so its NT branches
// run; tests may pose as another platform to reach the other branches.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize; // set by the caller to sizeof(OSVERSIONINFO)
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFO = OSVERSIONINFO*;

// Bits 0-7 major, 8-15 minor; for NT the build in bits 16-30, for the others bit 31 set.
DWORD GetVersion();
// FALSE with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is not sizeof(OSVERSIONINFO).
BOOL GetVersionEx(LPOSVERSIONINFO info);

enum class PlatformIdentity {
    WindowsNT4,    // 4.0.1381, "Service Pack 6"
    Windows95,     // 4.0.950, ""
    Windows95OSR2, // 4.0.1111, " B"
    Win32s,        // 3.10 on Windows 3.1
};
void SetPlatformIdentityForTesting(PlatformIdentity identity);
PlatformIdentity GetPlatformIdentity();

// The name and release of the system the process really runs on, for what a person reads
// ("Linux 6.1.0-18-amd64"); the Windows identity above is what Kelo's code branches on. Empty
// when the system does not tell.
std::string GetSystemNameAndRelease();
