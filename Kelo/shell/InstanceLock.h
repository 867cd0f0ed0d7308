// Every running Kelo holds a lock file of its own, "<pid>.lock" in the folder "instances" beside
// the settings, locked with flock for as long as the process lives (the kernel drops the lock
// when the process ends, however it ends). Another instance is running when some other lock
// file of the folder is locked; a lock file nobody holds is left over from a crash and removed.
#pragma once

#include <string>

class CInstanceLock {
public:
    // folder: where the lock files lie; empty takes "${XDG_CONFIG_HOME:-~/.config}/kelo/instances"
    // as it is when the lock is taken.
    explicit CInstanceLock(std::string folder = std::string());
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Makes and locks this process's lock file; false when the folder cannot take it.
    bool Acquire();
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // True when another process holds a lock file of the folder.
    bool OtherInstanceRunning() const;

    std::string Folder() const { return CurrentFolder(); }

private:
    std::string CurrentFolder() const;

    std::string m_folder;
    bool m_bOwnFolder;
    std::string m_path;
    int m_fd = -1;
};

// The stale-file rule of start-up: deletes, in folder, the burn-cache and import files an earlier
// run left ("KEL", twelve or one to four hexadecimal digits, ".tmp", in any case), skipping a file
// that some process holds locked. Nothing is deleted while another instance runs, since the files
// may be its own. Returns the number of files deleted.
int DeleteStaleTempFiles(const std::string& folder, const CInstanceLock& instances);
// The name rule alone.
bool IsStaleTempFileName(const std::string& name);
