#include "Kelo/shell/InstanceLock.h"

#include "platform/win32/Environment.h"
#include "platform/win32/SettingsFolder.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

// True when some process holds the file locked. The probe takes the lock only for an instant.
bool IsLockedByOther(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool locked = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = errno == EWOULDBLOCK;
    else
        flock(fd, LOCK_UN);
    close(fd);
    return locked;
}

} // namespace

CInstanceLock::CInstanceLock(std::string folder)
    : m_folder(std::move(folder)), m_bOwnFolder(m_folder.empty()) {}

std::string CInstanceLock::CurrentFolder() const {
    // Without a folder of its own the lock follows the settings, wherever they are now.
    if (m_bOwnFolder && m_fd < 0) {
        const std::string settings = GetSettingsFolder();
        return settings.empty() ? settings : settings + "/instances"; // no home: no lock
    }
    return m_folder;
}

CInstanceLock::~CInstanceLock() {
    Release();
}

bool CInstanceLock::Acquire() {
    if (m_fd >= 0)
        return true;
    m_folder = CurrentFolder();
    if (m_folder.empty())
        return false;
    MakeFolders(m_folder);
    m_path = m_folder + "/" + std::to_string(getpid()) + ".lock";
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return false;
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

void CInstanceLock::Release() {
    if (m_fd < 0)
        return;
    unlink(m_path.c_str());
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

bool CInstanceLock::OtherInstanceRunning() const {
    const std::string folder = CurrentFolder();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool running = false;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".lock") != 0)
            continue;
        const std::string path = folder + "/" + name;
        if (path == m_path && m_fd >= 0)
            continue;
        if (IsLockedByOther(path))
            running = true;
        else
            unlink(path.c_str()); // left by a process that is gone
    }
    closedir(dir);
    return running;
}

bool IsStaleTempFileName(const std::string& name) {
    // "kel" + hex digits + ".tmp", as the temporary-file names of the burn cache are made: 12
    // random digits, or 1 to 4 for a name formed from a number.
    if (name.size() < 8 || (name.size() > 11 && name.size() != 19))
        return false;
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    if (lower(name[0]) != 'k' || lower(name[1]) != 'e' || lower(name[2]) != 'l')
        return false;
    const size_t dot = name.size() - 4;
    if (name[dot] != '.' || lower(name[dot + 1]) != 't' || lower(name[dot + 2]) != 'm' ||
        lower(name[dot + 3]) != 'p')
        return false;
    for (size_t i = 3; i < dot; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int DeleteStaleTempFiles(const std::string& folder, const CInstanceLock& instances) {
    if (folder.empty() || instances.OtherInstanceRunning())
        return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int deleted = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.' || !IsStaleTempFileName(name))
            continue;
        std::string path = folder;
        if (path.back() != '/')
            path += '/';
        path += name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())
            continue;
        if (IsLockedByOther(path))
            continue;
        if (unlink(path.c_str()) == 0)
            ++deleted;
    }
    closedir(dir);
    return deleted;
}
