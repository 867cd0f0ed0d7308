#include "base/FileReadAhead.h"

#include "base/HelperThreads.h"
#include "platform/win32/FolderFile.h"

#include <algorithm>
#include <cstring>

CFolderHandle::CFolderHandle(int descriptor, std::string folderPath)
    : fd(descriptor), path(std::move(folderPath)) {}

CFolderHandle::~CFolderHandle() {
    CloseDescriptor(fd);
}

void CReadBatch::Clear() {
    if (m_queuedOn)
        m_queuedOn->Wait(*this);
    reads.clear();
    m_next.store(0, std::memory_order_relaxed);
    m_finished.store(0, std::memory_order_relaxed);
}

void CFileReadAhead::Run(CFileRead& read) {
    if (!read.name)
        return; // a place held for a file that is not read
    // Something else in the file's place (a FIFO) does not hold the reader.
    const int fd = OpenFileInFolder(read.folder->fd, *read.name, read.Path());
    if (RegularFileSize(fd, &read.size))
        read.opened = true;
    // A file of another size than listed is not read: its user fails on it.
    if (read.opened && (read.listed < 0 || read.size == read.listed)) {
        read.want = static_cast<unsigned long>(
            std::min<long long>(read.size, static_cast<long long>(read.total)));
        read.error = ReadFromDescriptor(fd, read.at, read.want, &read.got);
    }
    std::memset(read.at + read.got, 0, read.total - read.got);
    CloseDescriptor(fd);
}

CFileReadAhead::CFileReadAhead() {
    for (unsigned i = 0; i < HelperThreads(kReaders); ++i)
        m_threads.emplace_back([this] { Work(); });
}

CFileReadAhead::~CFileReadAhead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    // The readers read all that was queued before they ended: nothing is left to wait for.
    for (CReadBatch* batch : m_unwaited)
        batch->m_queuedOn = nullptr;
}

void CFileReadAhead::Queue(CReadBatch* batch) {
    if (batch->reads.empty())
        return;
    if (batch->m_queuedOn != this) {
        batch->m_queuedOn = this;
        m_unwaited.push_back(batch);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batches.push_back(batch);
    }
    m_work.notify_all();
}

void CFileReadAhead::Wait(CReadBatch& batch) {
    for (size_t index;
         (index = batch.m_next.fetch_add(1, std::memory_order_relaxed)) < batch.reads.size();) {
        Run(batch.reads[index]);
        batch.m_finished.fetch_add(1, std::memory_order_acq_rel);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return batch.Done(); });
    // No reader may reach it once it is done: it is filled again later.
    m_batches.erase(std::remove(m_batches.begin(), m_batches.end(), &batch), m_batches.end());
    lock.unlock();
    batch.m_queuedOn = nullptr;
    m_unwaited.erase(std::remove(m_unwaited.begin(), m_unwaited.end(), &batch), m_unwaited.end());
}

void CFileReadAhead::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || !m_batches.empty(); });
        if (m_batches.empty())
            return; // stopped with nothing left to read
        CReadBatch* batch = m_batches.front();
        const size_t index = batch->m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch->reads.size()) {
            if (!m_batches.empty() && m_batches.front() == batch)
                m_batches.pop_front();
            continue;
        }
        const size_t count = batch->reads.size();
        lock.unlock();
        Run(batch->reads[index]);
        // The batch is not touched after its last read: its user may take it at once.
        const bool last = batch->m_finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count;
        lock.lock();
        if (last)
            m_done.notify_all();
    }
}
