#include "platform/win32/FolderFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenFolderForFiles(const std::string& path) {
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int OpenFileInFolder(int folder, const std::string& name, const std::string& path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (folder >= 0 && !name.empty() && name.find('/') == std::string::npos)
        return ::openat(folder, name.c_str(), flags);
    return ::open(path.c_str(), flags);
}

bool RegularFileSize(int fd, long long* size) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = static_cast<long long>(st.st_size);
    return true;
}

void CloseDescriptor(int fd) {
    if (fd >= 0)
        ::close(fd);
}
