// Folders listed on a few threads of their own ahead of a scan of a tree: the scan asks for the
// listings of the folders it takes next as soon as it knows them, and takes each when it gets
// there. The status of every entry is what a listing costs, and a scan has little else to do.
// The scan alone reads the entries, in its own order.
#pragma once

#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CFolderLister {
public:
    // One folder's listing as FindFirstFile answers it: the search and its first entry, or
    // INVALID_HANDLE_VALUE and the error.
    struct Listing {
        HANDLE search = INVALID_HANDLE_VALUE;
        WIN32_FIND_DATA first{};
        DWORD error = ERROR_SUCCESS;
    };

    CFolderLister();
    // Closes the listings asked for and never taken (a folder skipped, a scan that failed).
    ~CFolderLister();
    CFolderLister(const CFolderLister&) = delete;
    CFolderLister& operator=(const CFolderLister&) = delete;

    // Queues the listing of the folder at path (a POSIX path), unless it was asked for already.
    void Ask(const std::string& path);
    // The folder's listing: the one a lister made (waited for when it is under way), or one made
    // now. The caller closes its search.
    Listing Take(const std::string& path);

private:
    static constexpr unsigned kListers = 3;
    struct Request {
        bool started = false;
        bool done = false;
        Listing listing;
    };

    static Listing List(const std::string& path);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::shared_ptr<Request>> m_requests;
    std::deque<std::pair<std::string, std::shared_ptr<Request>>> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start with everything above in place
};
