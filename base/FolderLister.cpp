/*
 * Opens folder searches ahead of their use and hands each over by its path. Ask puts one shared
 * request both in the map, where Take finds it, and in the queue, from which Run takes the oldest.
 * Whichever of Take and Run first sets started under the mutex does the listing, so no request is
 * listed twice. The listing itself runs unlocked, so the threads can list at the same time.
 */
#include "base/FolderLister.h"

#include "base/HelperThreads.h"
#include "platform/win32/Volume.h"

CFolderLister::CFolderLister() {
    // Beside the scan, which lists what no lister has taken yet itself.
    for (unsigned i = 0; i < HelperThreads(kListers); ++i)
        m_threads.emplace_back([this] { Run(); });
}

CFolderLister::~CFolderLister() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    // The threads are joined, so the map is read without the lock. Take removes what it hands out,
    // so only searches nobody received are closed here.
    for (auto& [path, request] : m_requests)
        if (request->done && request->listing.search != INVALID_HANDLE_VALUE)
            FindClose(request->listing.search);
}

void CFolderLister::Ask(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto request = std::make_shared<Request>();
        if (!m_requests.emplace(path, request).second)
            return;
        m_queue.push_back({path, request});
    }
    m_changed.notify_one();
}

CFolderLister::Listing CFolderLister::Take(const std::string& path) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_requests.find(path);
    if (it == m_requests.end()) {
        lock.unlock();
        return List(path);
    }
    std::shared_ptr<Request> request = it->second;
    // Once out of the map, the search is the caller's to close, and the same path can be asked for
    // afresh.
    m_requests.erase(it);
    if (!request->started) {
        // Not taken by a lister yet: listed here rather than waited for.
        request->started = true;
        lock.unlock();
        return List(path);
    }
    m_changed.wait(lock, [&] { return request->done; });
    return request->listing;
}

CFolderLister::Listing CFolderLister::List(const std::string& path) {
    Listing listing;
    listing.search = FindFirstFile(LiteralPath(path + "/*").c_str(), &listing.first);
    if (listing.search == INVALID_HANDLE_VALUE)
        listing.error = GetLastError();
    return listing;
}

void CFolderLister::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        auto [path, request] = std::move(m_queue.front());
        m_queue.pop_front();
        if (request->started)
            continue; // the scan listed it itself
        request->started = true;
        lock.unlock();
        Listing listing = List(path);
        lock.lock();
        request->listing = listing;
        request->done = true;
        // Idle listers and Take wait on the same condition, so waking just one might miss the Take
        // that needs this result.
        m_changed.notify_all();
    }
}
