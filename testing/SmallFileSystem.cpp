#include "testing/SmallFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kelotest {

SmallFileSystem::SmallFileSystem(const std::filesystem::path& mountPoint, std::size_t bytes)
    : m_path(mountPoint) {
    std::error_code error;
    std::filesystem::create_directories(m_path, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("kelotest", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
    else
        m_problem = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
}

SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        umount2(m_path.c_str(), MNT_DETACH);
}

bool SmallFileSystem::MakeAppendOnly() {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        flags |= FS_APPEND_FL;
        set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!set)
        m_problem = std::string("cannot make the folder append-only: ") + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return set;
}

void SmallFileSystem::FillLeaving(std::size_t room) const {
    const std::string filler = (m_path / "filler").string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::vector<char> block(4096, 'f');
    for (;;) {
        struct statvfs st {};
        if (fstatvfs(fd, &st) != 0)
            break;
        const unsigned long long free = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
        if (free <= room)
            break;
        const std::size_t piece =
            static_cast<std::size_t>(std::min<unsigned long long>(block.size(), free - room));
        if (::write(fd, block.data(), piece) <= 0)
            break;
    }
    ::close(fd);
}

void LimitFileSize(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::size_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_previous = limit.rlim_cur;
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(bytes), limit.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_previous);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

} // namespace kelotest
