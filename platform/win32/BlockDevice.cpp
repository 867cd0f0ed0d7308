#include "platform/win32/BlockDevice.h"

#include "platform/win32/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

CBlockDevice::~CBlockDevice() {
    Close();
}

bool CBlockDevice::Open(const std::string& path, bool lock, DWORD* error, DWORD* lockError) {
    Close();
    *error = 0;
    if (lockError)
        *lockError = 0;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        *error = Win32ErrorFromErrno(errno);
        return false;
    }
    m_block = S_ISBLK(info.st_mode);
    if (!m_block && !S_ISREG(info.st_mode)) {
        *error = ERROR_INVALID_FUNCTION;
        return false;
    }
    // O_EXCL on a block device asks for it alone: refused (EBUSY) while it is mounted.
    if (m_block && lock) {
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_EXCL);
        m_locked = m_fd >= 0;
        if (!m_locked && lockError)
            *lockError = Win32ErrorFromErrno(errno);
    }
    if (m_fd < 0)
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = Win32ErrorFromErrno(errno);
        return false;
    }
    if (m_block) {
        int sector = 0;
        std::uint64_t bytes = 0;
        if (ioctl(m_fd, BLKSSZGET, &sector) != 0 || ioctl(m_fd, BLKGETSIZE64, &bytes) != 0) {
            *error = Win32ErrorFromErrno(errno);
            Close();
            return false;
        }
        m_sectorSize = sector > 0 ? static_cast<unsigned>(sector) : 512;
        m_size = bytes;
    } else {
        m_sectorSize = 512;
        m_size = static_cast<std::uint64_t>(info.st_size);
    }
    // A file system that has no direct I/O (tmpfs) refuses the flag; reads then all go through
    // the page cache.
    m_directFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    return true;
}

void CBlockDevice::Close() {
    if (m_directFd >= 0)
        close(m_directFd);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = m_directFd = -1;
    m_locked = false;
}

long long CBlockDevice::ReadAt(std::uint64_t offset, void* buffer, std::size_t length,
                               DWORD* error) {
    *error = 0;
    if (m_fd < 0) {
        *error = ERROR_INVALID_HANDLE;
        return -1;
    }
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer);
    const bool aligned = m_directFd >= 0 && offset % m_sectorSize == 0 &&
                         length % m_sectorSize == 0 && address % m_sectorSize == 0;
    std::size_t done = 0;
    while (done < length) {
        const int fd = aligned ? m_directFd : m_fd;
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = Win32ErrorFromErrno(errno);
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}
