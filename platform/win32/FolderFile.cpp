#include "platform/win32/FolderFile.h"

#include <cerrno>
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

int ReadFromDescriptor(int fd, void* at, unsigned long want, unsigned long* got) {
    auto* bytes = static_cast<unsigned char*>(at);
    *got = 0;
    while (*got < want) {
        const ssize_t n = ::read(fd, bytes + *got, want - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno ? errno : EIO;
        if (n == 0)
            break;
        *got += static_cast<unsigned long>(n);
    }
    return 0;
}

void CloseDescriptor(int fd) {
    if (fd >= 0)
        ::close(fd);
}

int ReadWholeFile(const std::string& path, std::string& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (!RegularFileSize(fd, nullptr)) {
        ::close(fd);
        return EACCES;
    }
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            ::close(fd);
            return error;
        }
        data.append(chunk, static_cast<size_t>(got));
    }
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncToDisk(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return err;
}
