#include "platform/win32/ArchiveBit.h"

#include "platform/win32/Errors.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr char kAttributeName[] = "user.kelo.archive";

// What a clear remembers of the file: its modification time to the nanosecond and its size.
std::string StampOf(const struct stat& st) {
    char text[80];
    std::snprintf(text, sizeof(text), "%lld.%09ld:%lld", static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_size));
    return text;
}

BOOL Fail(int err) {
    SetLastError(Win32ErrorFromErrno(err));
    return FALSE;
}

} // namespace

BOOL IsArchiveBitSet(LPCSTR path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0)
        return Fail(path ? errno : ENOENT);
    SetLastError(0);
    char stored[80];
    const ssize_t length = getxattr(path, kAttributeName, stored, sizeof(stored) - 1);
    if (length < 0)
        return TRUE; // never cleared, or no extended attributes here
    stored[length] = '\0';
    return StampOf(st) == stored ? FALSE : TRUE;
}

BOOL ClearArchiveBit(LPCSTR path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0)
        return Fail(path ? errno : ENOENT);
    const std::string stamp = StampOf(st);
    if (setxattr(path, kAttributeName, stamp.data(), stamp.size(), 0) != 0)
        return Fail(errno);
    return TRUE;
}

BOOL SetArchiveBit(LPCSTR path) {
    struct stat st {};
    if (!path || stat(path, &st) != 0)
        return Fail(path ? errno : ENOENT);
    if (removexattr(path, kAttributeName) != 0 && errno != ENODATA && errno != ENOTSUP)
        return Fail(errno);
    return TRUE;
}
