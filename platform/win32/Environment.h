// The process environment: the variables the program reads (its own switches such as
// KELO_EXIT_AFTER_START, the locale, the desktop's DISPLAY and PATH) and the folder where the
// per-user settings live. Code above the platform layers reads the environment only through here.
#pragma once

#include "platform/win32/WinTypes.h"

#include <optional>
#include <string>

// The value of a variable; nothing when it is not set (an empty value is a value).
std::optional<std::string> GetEnvironmentValue(const char* name);

// The value of a variable when it is set and not empty; fallback otherwise.
std::string GetEnvironmentValueOr(const char* name, const std::string& fallback);

// Sets a variable for this process and the children it starts; a null value removes it.
// FALSE with ERROR_INVALID_PARAMETER for a null, empty or '='-holding name.
BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value);
