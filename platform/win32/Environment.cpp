/*
 * Wraps the C library's environment calls, returning copies of values, since a later change may
 * overwrite getenv's storage, and reporting failed changes as last errors.
 */
#include "platform/win32/Environment.h"

#include "platform/win32/Errors.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

std::optional<std::string> GetEnvironmentValue(const char* name) {
    if (!name || !*name)
        return std::nullopt;
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string GetEnvironmentValueOr(const char* name, const std::string& fallback) {
    std::optional<std::string> value = GetEnvironmentValue(name);
    return value && !value->empty() ? *value : fallback;
}

BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The 1 makes setenv replace an existing value; unsetenv also succeeds for a name that is not
    // set.
    const int result = value ? setenv(name, value, 1) : unsetenv(name);
    if (result != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
