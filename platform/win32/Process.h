// Child processes: the helper programs of the desktop that the program starts (found on the
// PATH), and the programs that tests and benchmarks start beside themselves.
//
// A child reads from /dev/null and writes its errors to /dev/null; its output goes into a pipe
// when the caller wants to read it, else to /dev/null, unless the caller lets the child write
// where it writes itself. It runs in a process group of its own, so that a terminal's Ctrl+C
// reaches the program and not the helper, and so that ending the group ends whatever the helper
// started in turn.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

// The full path of an executable program of that name on the PATH; "" when none is there. A
// name with a '/' is answered as it is when it names an executable file.
std::string FindProgramOnPath(const std::string& name);

DWORD GetCurrentProcessId();

class CChildProcess {
public:
    struct Options {
        bool captureOutput = false;  // the child's output goes into a pipe for ReadOutput
        bool inheritOutput = false;  // the child writes to this process's output and errors
        bool diesWithParent = false; // the child gets SIGTERM when this process ends
    };

    CChildProcess() = default;
    // A child still running is killed and reaped.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts program (a path; see FindProgramOnPath) with args. False when a child is already
    // held or the process cannot be made; a program that cannot be executed shows as exit
    // code 127.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const Options& options);
    bool Start(const std::string& program, const std::vector<std::string>& args) {
        return Start(program, args, Options());
    }

    // Appends to output what the child writes until it closes its output or timeoutMs have
    // passed; at most maxBytes are kept (what comes beyond them is read and dropped, so that the
    // child never blocks on a full pipe). The pipe is closed afterwards.
    void ReadOutput(std::string& output, int timeoutMs, std::size_t maxBytes = 65536);

    // Appends to output the next count bytes the child writes, for a child that answers and goes
    // on running; false when it closed its output or timeoutMs passed first. The pipe stays open.
    bool ReadAnswer(std::string& output, std::size_t count, int timeoutMs);

    // Waits for the end; a negative timeoutMs waits as long as it takes, else the child is
    // killed when it takes longer. The exit code, or -1 when the child was killed, ended by a
    // signal, or never started. maxRssKb, when given, receives the child's peak memory.
    int Wait(int timeoutMs, long* maxRssKb = nullptr);

    // Sends SIGTERM to the child's process group; Wait reaps it.
    void Terminate();

    bool IsStarted() const { return m_pid > 0; }
    int GetId() const { return m_pid; }

private:
    // Reads until the pipe closes, timeoutMs pass or, with stopAtMax, maxBytes are kept; true
    // when the pipe closed or the bytes arrived.
    bool Read(std::string& output, int timeoutMs, std::size_t maxBytes, bool stopAtMax);
    void CloseOutput();

    int m_pid = -1;
    int m_output = -1;
};

// Runs a program to its end within timeoutMs (killed when it takes longer); the exit code, -1
// when it could not run or was killed, and, when output is given, what it printed.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               std::string* output, int timeoutMs);
