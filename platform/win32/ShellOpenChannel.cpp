#include "platform/win32/ShellOpenChannel.h"

#include "platform/win32/SettingsFolder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A request is the path and a terminating zero; the answer one byte.
constexpr char kTaken = 'y';
// How long either side waits for the other inside one request. The requests are local and
// short: only a program that hangs makes either side wait this long.
constexpr int kRequestWaitMs = 5000;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    if (!MakeAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The peer belongs to this user: a socket in a folder that only the user can enter says as much,
// and the kernel's word makes sure of it.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

bool WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    do
        r = poll(&p, 1, kRequestWaitMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events) != 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT))
            return false;
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads one request: an absolute path of at most PATH_MAX bytes, ended by a zero byte.
bool ReadRequest(int fd, std::string& path) {
    path.clear();
    char buffer[512];
    for (;;) {
        if (!WaitFor(fd, POLLIN))
            return false;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // ended before the zero byte
        const char* end = static_cast<const char*>(std::memchr(buffer, '\0', size_t(n)));
        path.append(buffer, end ? static_cast<size_t>(end - buffer) : static_cast<size_t>(n));
        if (path.size() > PATH_MAX)
            return false;
        if (end != nullptr)
            return !path.empty() && path[0] == '/';
    }
}

} // namespace

std::string ShellOpenSocketPath() {
    const std::string folder = GetSettingsFolder();
    return folder.empty() ? folder : folder + "/shell-open";
}

CShellOpenChannel::CShellOpenChannel(std::string path) : m_path(std::move(path)) {}

CShellOpenChannel::~CShellOpenChannel() {
    Close();
}

bool CShellOpenChannel::Listen() {
    if (m_fd >= 0)
        return true;
    if (m_path.empty())
        m_path = ShellOpenSocketPath();
    sockaddr_un address{};
    if (!MakeAddress(m_path, address))
        return false;
    // Someone answers on the socket: that program keeps it.
    if (const int other = ConnectTo(m_path); other >= 0) {
        close(other);
        return false;
    }
    // Only a socket is replaced, never a file of another kind that happens to have the name.
    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false;
        unlink(m_path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const mode_t before = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    umask(before);
    if (!bound || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

std::vector<std::string> CShellOpenChannel::TakeRequests() {
    std::vector<std::string> files;
    if (m_fd < 0)
        return files;
    for (;;) {
        const int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            break; // nothing more waits
        }
        std::string path;
        if (PeerIsThisUser(peer) && ReadRequest(peer, path)) {
            files.push_back(path);
            WriteAll(peer, &kTaken, 1);
        }
        close(peer);
    }
    return files;
}

void CShellOpenChannel::Close() {
    if (m_fd < 0)
        return;
    close(m_fd);
    m_fd = -1;
    unlink(m_path.c_str());
}

bool CShellOpenChannel::Send(const std::string& file, const std::string& socketPath) {
    const std::string path = socketPath.empty() ? ShellOpenSocketPath() : socketPath;
    if (file.empty())
        return false;
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(file, error).lexically_normal().string();
    if (error || absolute.size() > PATH_MAX)
        return false;
    const int fd = ConnectTo(path);
    if (fd < 0)
        return false;
    bool taken = PeerIsThisUser(fd) && WriteAll(fd, absolute.c_str(), absolute.size() + 1);
    if (taken) {
        char answer = 0;
        taken = WaitFor(fd, POLLIN) && recv(fd, &answer, 1, 0) == 1 && answer == kTaken;
    }
    close(fd);
    return taken;
}
