#include "platform/win32/ShellOpenChannel.h"

#include "platform/win32/SettingsFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// short: only a program that hangs makes either side wait this long, and the listener waits on
// its own thread, never on the window's.
constexpr int kRequestWaitMs = 5000;
// Senders heard at once; more wait in the socket's backlog.
constexpr std::size_t kMaxPeers = 16;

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

// A request is complete with its zero byte; it is good when it is an absolute path of at most
// PATH_MAX bytes.
bool GoodRequest(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.size() <= PATH_MAX;
}

void DrainPipe(int fd) {
    char sink[64];
    while (read(fd, sink, sizeof(sink)) > 0) {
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
    if (!bound || listen(fd, 8) != 0 || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    if (pipe2(m_stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        ClosePipe(m_wake);
        return false;
    }
    m_fd = fd;
    m_reader = std::thread([this] { Serve(); });
    return true;
}

void CShellOpenChannel::Serve() {
    struct Peer {
        int fd;
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<Peer> peers;
    const auto drop = [&peers](std::size_t at) {
        close(peers[at].fd);
        peers.erase(peers.begin() + std::ptrdiff_t(at));
    };
    for (;;) {
        std::vector<pollfd> watched{{m_stop[0], POLLIN, 0}, {m_fd, POLLIN, 0}};
        int timeout = -1;
        const auto now = std::chrono::steady_clock::now();
        for (const Peer& peer : peers) {
            watched.push_back({peer.fd, POLLIN, 0});
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(peer.deadline - now).count();
            timeout = timeout < 0 ? int(std::max<long long>(left, 0))
                                  : std::min(timeout, int(std::max<long long>(left, 0)));
        }
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            return;
        if (watched[0].revents != 0)
            return; // Close asks the reader to end
        // Peers first, from the back, so that dropping one keeps the others' places.
        for (std::size_t at = peers.size(); at-- > 0;) {
            const short events = watched[at + 2].revents;
            if (events == 0) {
                if (std::chrono::steady_clock::now() >= peers[at].deadline)
                    drop(at); // a sender that never finishes its request
                continue;
            }
            char buffer[512];
            const ssize_t n = recv(peers[at].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                drop(at); // ended before the zero byte
                continue;
            }
            std::string& bytes = peers[at].bytes;
            const char* end = static_cast<const char*>(std::memchr(buffer, '\0', size_t(n)));
            bytes.append(buffer, end ? size_t(end - buffer) : size_t(n));
            if (end == nullptr) {
                if (bytes.size() > PATH_MAX)
                    drop(at);
                continue;
            }
            if (GoodRequest(bytes)) {
                {
                    std::lock_guard guard(m_lock);
                    m_ready.push_back(bytes);
                }
                (void)send(peers[at].fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                const char wake = 1;
                (void)write(m_wake[1], &wake, 1);
            }
            drop(at);
        }
        if (watched[1].revents == 0)
            continue;
        for (;;) {
            const int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                if (errno == EINTR)
                    continue;
                break; // nothing more waits
            }
            if (!PeerIsThisUser(peer) || peers.size() >= kMaxPeers) {
                close(peer);
                continue;
            }
            peers.push_back(
                {peer,
                 {},
                 std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestWaitMs)});
        }
    }
}

std::vector<std::string> CShellOpenChannel::TakeRequests() {
    std::vector<std::string> files;
    if (m_fd < 0)
        return files;
    DrainPipe(m_wake[0]);
    std::lock_guard guard(m_lock);
    files.swap(m_ready);
    return files;
}

void CShellOpenChannel::Close() {
    if (m_fd < 0)
        return;
    const char stop = 1;
    (void)write(m_stop[1], &stop, 1);
    if (m_reader.joinable())
        m_reader.join();
    close(m_fd);
    m_fd = -1;
    ClosePipe(m_stop);
    ClosePipe(m_wake);
    unlink(m_path.c_str());
}

void CShellOpenChannel::ClosePipe(int (&ends)[2]) {
    for (int& end : ends) {
        if (end >= 0)
            close(end);
        end = -1;
    }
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
