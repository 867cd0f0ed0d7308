#include "platform/aspi/vm/QemuGuest.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace aspivm {

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Versions compared as numbers where they are numbers: 6.1.0-10 sorts after 6.1.0-9.
bool VersionLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) &&
            isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            unsigned long x = std::stoul(a.substr(i, std::min<std::size_t>(ei - i, 9)));
            unsigned long y = std::stoul(b.substr(j, std::min<std::size_t>(ej - j, 9)));
            if (x != y)
                return x < y;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

} // namespace

bool FindKernel(KernelFiles& kernel) {
    std::error_code error;
    std::string best;
    for (const fs::directory_entry& entry : fs::directory_iterator("/boot", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("vmlinuz-", 0) != 0)
            continue;
        std::string version = name.substr(8);
        if (!fs::exists(fs::path("/lib/modules") / version / "modules.dep"))
            continue;
        if (best.empty() || VersionLess(best, version))
            best = version;
    }
    if (best.empty())
        return false;
    kernel.image = fs::path("/boot") / ("vmlinuz-" + best);
    kernel.modules = fs::path("/lib/modules") / best;
    return true;
}

std::vector<std::string> ModuleLoadOrder(const fs::path& modules,
                                         const std::vector<std::string>& names,
                                         std::string* error) {
    // modules.dep: "kernel/path/name.ko: dependency.ko ..." for every module of the tree.
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> byName;
    std::ifstream in(modules / "modules.dep");
    std::string line;
    auto nameOf = [](const std::string& path) {
        std::string name = fs::path(path).filename().string();
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    };
    while (std::getline(in, line)) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string path = line.substr(0, colon);
        std::istringstream rest(line.substr(colon + 1));
        std::vector<std::string> needs;
        for (std::string each; rest >> each;)
            needs.push_back(nameOf(each));
        byName[nameOf(path)] = {path, needs};
    }

    std::vector<std::string> order;
    std::set<std::string> placed;
    std::set<std::string> visiting;
    bool ok = true;
    auto place = [&](auto&& self, const std::string& wanted) -> void {
        std::string name = wanted;
        std::replace(name.begin(), name.end(), '-', '_');
        if (placed.count(name) || visiting.count(name))
            return;
        auto found = byName.find(name);
        if (found == byName.end()) {
            if (error)
                *error = "no module " + wanted + " in " + (modules / "modules.dep").string();
            ok = false;
            return;
        }
        visiting.insert(name);
        for (const std::string& need : found->second.second)
            self(self, need);
        visiting.erase(name);
        placed.insert(name);
        order.push_back(found->second.first);
    };
    for (const std::string& name : names)
        place(place, name);
    return ok ? order : std::vector<std::string>{};
}

GuestResult RunGuest(const GuestRun& run) {
    GuestResult result;
    // One processor is enough for the probe and keeps the machine light on a busy host.
    // clang-format off
    std::vector<std::string> args = {
        run.qemu,
        "-machine", "q35",
        "-accel", "tcg",
        "-m", "1024",
        "-smp", "1",
        "-display", "none",
        "-no-reboot",
        "-nodefaults",
        "-kernel", run.kernel.string(),
        "-initrd", run.initrd.string(),
        "-append", run.commandLine,
        "-serial", "file:" + run.console.string(),
        "-monitor", "stdio",
    };
    // clang-format on
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The monitor reads our commands from a pipe and answers into a file.
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return result;
    fs::path monitorLog = run.console.string() + ".monitor";
    int output = open(monitorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (output >= 0)
        close(output);
    if (spawned != 0) {
        close(input[1]);
        return result;
    }
    result.started = true;

    // QEMU may be gone when a command is written: the pipe breaks, and that must not end us.
    signal(SIGPIPE, SIG_IGN);
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + run.limit;
    std::vector<bool> done(run.reactions.size(), false);
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.killed = true;
            break;
        }
        std::string console = ReadAll(run.console);
        for (std::size_t i = 0; i < run.reactions.size(); ++i) {
            if (done[i] || console.find(run.reactions[i].marker) == std::string::npos)
                continue;
            std::string command = run.reactions[i].command + "\n";
            if (write(input[1], command.data(), command.size()) ==
                static_cast<ssize_t>(command.size()))
                result.sent.push_back(run.reactions[i].command);
            done[i] = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(input[1]);
    result.console = ReadAll(run.console);
    result.monitor = ReadAll(monitorLog);
    return result;
}

} // namespace aspivm
