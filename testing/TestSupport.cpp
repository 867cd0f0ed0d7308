#include "testing/TestSupport.h"

#include "platform/win32/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelotest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelotest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

namespace {

// No outside tool judges a test's fixture for minutes: one that runs this long hangs (xorriso
// has been seen to, after a crash of its own), and it is stopped with all it started so that
// the test fails naming it instead of waiting until the test runner ends the whole program.
constexpr int kToolSeconds = 300;

ToolResult RunToolOnce(const std::string& commandLine) {
    ToolResult result;
    // timeout runs the command line in a process group of its own and signals the whole group;
    // a tool that ignores the signal is killed ten seconds later. Nothing reads the test's input.
    const std::string wrapped = "timeout -k 10 " + std::to_string(kToolSeconds) + " sh -c " +
                                Quote(commandLine + " 2>&1") + " </dev/null 2>&1";
    FILE* pipe = popen(wrapped.c_str(), "r");
    if (!pipe)
        return result;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        result.output.append(buf, n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.exitCode == 124 || result.exitCode == 137)
        result.output += "\n[stopped by a time limit (a test's tool is stopped after " +
                         std::to_string(kToolSeconds) + " s): " + commandLine + "]\n";
    return result;
}

} // namespace

ToolResult RunTool(const std::string& commandLine) {
    // xorriso now and then dies of a crash of its own on a loaded machine, catches it and says
    // so; such a run says nothing about the input, so it is run again (a second crash stands).
    ToolResult result = RunToolOnce(commandLine);
    if (result.exitCode != 0 && result.output.find("UNIX-SIGNAL:") != std::string::npos)
        result = RunToolOnce(commandLine);
    return result;
}

bool HaveTool(const std::string& program) {
    return RunTool("command -v " + Quote(program) + " >/dev/null").exitCode == 0;
}

std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::filesystem::path> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& path) {
    std::string text = ReadFileText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

void MakeFifo(const std::filesystem::path& path) {
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo failed: " + path.string());
}

void MakeSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + name);
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    // The bound name stays in the folder after the socket is closed.
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    if (bound != 0)
        throw std::runtime_error("bind failed: " + name);
}

void WriteFileBytes(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteFileText(const std::filesystem::path& path, const std::string& text) {
    WriteFileBytes(path, text.data(), text.size());
}

std::string CompareGolden(const std::filesystem::path& golden, const std::string& actual) {
    if (GetEnvironmentValueOr("KELO_UPDATE_GOLDEN", "")[0] == '1') {
        WriteFileText(golden, actual);
        return {};
    }
    if (!std::filesystem::exists(golden))
        return "golden file missing: " + golden.string();
    std::string expected = ReadFileText(golden);
    if (expected == actual)
        return {};
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    std::ostringstream s;
    s << "differs from " << golden << " at byte " << i << ": expected \"" << expected.substr(i, 60)
      << "\", got \"" << actual.substr(i, 60) << "\"";
    return s.str();
}

std::filesystem::path ArtifactsDir() {
    const std::string dir = GetEnvironmentValueOr("KELO_TEST_ARTIFACTS", "");
    std::filesystem::path p = !dir.empty()
                                  ? std::filesystem::path(dir)
                                  : std::filesystem::temp_directory_path() / "kelo-artifacts";
    std::filesystem::create_directories(p);
    return p;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : m_name(name), m_previous(GetEnvironmentValue(name)) {
    SetEnvironmentVariable(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariable(m_name.c_str(), m_previous ? m_previous->c_str() : nullptr);
}

} // namespace kelotest
