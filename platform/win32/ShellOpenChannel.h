// Opening a file in the Kelo that already runs. The running program listens on a local socket
// in its settings folder; a second start of the program with a file hands the file over and
// ends instead of opening a second main window, as the shell's open of a registered file type
// goes to the running program. Only processes of the same user are heard, and a request is one
// absolute path: nothing else crosses the socket. Requests are read on a thread of the channel's
// own, so a sender that connects and hangs never holds up the program's window thread.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CShellOpenChannel {
public:
    // path: the socket's file; empty takes ShellOpenSocketPath() when Listen is called.
    explicit CShellOpenChannel(std::string path = std::string());
    ~CShellOpenChannel();
    CShellOpenChannel(const CShellOpenChannel&) = delete;
    CShellOpenChannel& operator=(const CShellOpenChannel&) = delete;

    // Starts to listen. False when another program listens on the socket already, or when the
    // socket cannot be made (no settings folder, a path too long for a socket). A socket file
    // that nobody listens on is left from a program that is gone and is replaced.
    bool Listen();
    bool IsListening() const { return m_fd >= 0; }
    // A descriptor that turns readable when whole requests wait, for the event loop to watch;
    // -1 when closed.
    int Descriptor() const { return m_wake[0]; }
    // The whole requests that wait, without blocking: the absolute paths asked for, in the order
    // they were completed.
    std::vector<std::string> TakeRequests();
    // Stops listening and removes the socket file.
    void Close();

    const std::string& Path() const { return m_path; }

    // Hands file (made absolute against the current folder) to the program listening on
    // socketPath (empty: ShellOpenSocketPath()). True once that program has taken it.
    static bool Send(const std::string& file, const std::string& socketPath = std::string());

private:
    // The reader: accepts senders and reads their requests until Close.
    void Serve();
    static void ClosePipe(int (&ends)[2]);

    std::string m_path;
    int m_fd = -1;
    int m_wake[2] = {-1, -1}; // the reader tells the event loop of whole requests
    int m_stop[2] = {-1, -1}; // Close tells the reader to end
    std::thread m_reader;
    std::mutex m_lock;
    std::vector<std::string> m_ready; // under m_lock
};

// "<settings folder>/shell-open": one listener per settings folder, so that programs with
// settings of their own (tests, a second user) never take each other's files. Empty without a
// settings folder.
std::string ShellOpenSocketPath();
