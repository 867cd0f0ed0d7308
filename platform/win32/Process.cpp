#include "platform/win32/Process.h"

#include "platform/win32/Environment.h"
#include "platform/win32/Registry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindProgramOnPath(const std::string& name) {
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const std::optional<std::string> path = GetEnvironmentValue("PATH");
    if (!path)
        return {};
    const std::string& dirs = *path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

CChildProcess::~CChildProcess() {
    CloseOutput();
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          const Options& options) {
    if (m_pid > 0 || program.empty())
        return false;
    int fds[2] = {-1, -1};
    if (options.captureOutput && pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A child of Kelo's own may read the settings: what this process changed is written first.
    FlushRegistry();
    // Everything the child needs is prepared before the fork: after it only exec-safe calls.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.diesWithParent) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
        }
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            if (fds[1] >= 0)
                dup2(fds[1], 1);
            else if (!options.inheritOutput)
                dup2(null, 1);
            if (!options.inheritOutput)
                dup2(null, 2);
        }
        setpgid(0, 0);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (fds[1] >= 0)
        close(fds[1]);
    if (pid < 0) {
        if (fds[0] >= 0)
            close(fds[0]);
        return false;
    }
    setpgid(pid, pid); // as the child does, whichever runs first
    m_pid = pid;
    m_output = fds[0];
    return true;
}

void CChildProcess::ReadOutput(std::string& output, int timeoutMs, std::size_t maxBytes) {
    Read(output, timeoutMs, output.size() + maxBytes, false);
    CloseOutput();
}

bool CChildProcess::ReadAnswer(std::string& output, std::size_t count, int timeoutMs) {
    const std::size_t want = output.size() + count;
    Read(output, timeoutMs, want, true);
    return output.size() >= want;
}

bool CChildProcess::Read(std::string& output, int timeoutMs, std::size_t maxBytes, bool stopAtMax) {
    if (m_output < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // An answer takes no more from the pipe than it asks for; what follows stays for the next.
    char buf[512];
    for (;;) {
        if (stopAtMax && output.size() >= maxBytes)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{m_output, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const std::size_t room = stopAtMax ? maxBytes - output.size() : sizeof(buf);
        const ssize_t n = read(m_output, buf, std::min(room, sizeof(buf)));
        if (n <= 0)
            return n == 0;
        if (output.size() < maxBytes)
            output.append(buf, std::min(static_cast<std::size_t>(n), maxBytes - output.size()));
    }
}

int CChildProcess::Wait(int timeoutMs, long* maxRssKb) {
    if (m_pid <= 0)
        return -1;
    const pid_t pid = m_pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, timeoutMs < 0 ? 0 : WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            m_pid = -1;
            return -1;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            m_pid = -1;
            return -1;
        }
        if (timeoutMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    if (maxRssKb)
        *maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CChildProcess::Terminate() {
    if (m_pid > 0)
        kill(-m_pid, SIGTERM);
}

void CChildProcess::CloseOutput() {
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
}

int RunProcess(const std::string& program, const std::vector<std::string>& args,
               std::string* output, int timeoutMs) {
    CChildProcess child;
    CChildProcess::Options options;
    options.captureOutput = output != nullptr;
    options.diesWithParent = true;
    if (!child.Start(program, args, options))
        return -1;
    if (output)
        child.ReadOutput(*output, timeoutMs);
    return child.Wait(timeoutMs);
}
