#include "platform/win32/HomeFolder.h"

#include "platform/win32/Environment.h"

#include <pwd.h>
#include <unistd.h>

std::string GetHomeFolder() {
    if (std::string home = GetEnvironmentValueOr("HOME", ""); !home.empty() && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return std::string();
}
