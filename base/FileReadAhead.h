// Small files of a tree on disk read ahead of the code that writes them out, on a few threads of
// their own. Opening many small files costs more than their bytes, so the readers spread the
// opening over the processors while their user goes on with other work. A batch is a list of
// files, each opened by its name in its open folder (the kernel then looks up one name, not the
// whole path) and read into its place; the user waits for a batch before it touches the places
// or the results, and a reader touches nothing of a batch once its last read is done.
//
// The readers only read: what came of each file (opened or not, its size, the bytes read, the
// error) is left in the batch for its user to judge and to report on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A folder of files on disk, open for its files to be opened by their names in it; the reads of
// its files hold it until they are done. fd is -1 when the folder could not be opened: its files
// are then opened by their paths.
struct CFolderHandle {
    CFolderHandle(int descriptor, std::string folderPath);
    ~CFolderHandle();
    CFolderHandle(const CFolderHandle&) = delete;
    CFolderHandle& operator=(const CFolderHandle&) = delete;
    const int fd;
    const std::string path;
};

// One file to open by its name in its folder and read into at, then zeros up to total bytes.
struct CFileRead {
    std::shared_ptr<const CFolderHandle> folder;
    const std::string* name; // lives as long as the batch's reads; null holds a place only
    long long listed;        // the size the file must have, or -1 for any
    unsigned char* at;
    unsigned long total;
    void* user = nullptr; // the user's own mark for the file

    // What came of it.
    bool opened = false; // a regular file that could be opened
    long long size = 0;  // its size when it was opened
    unsigned long want = 0;
    unsigned long got = 0;
    int error = 0; // the system's error number of a read that failed

    std::string Path() const { return folder->path + "/" + *name; }
    // Opened, of the listed size, read whole without an error.
    bool Whole() const {
        return opened && (listed < 0 || size == listed) && error == 0 && got == want;
    }
};

class CFileReadAhead;

class CReadBatch {
public:
    CReadBatch() = default;
    CReadBatch(const CReadBatch&) = delete;
    CReadBatch& operator=(const CReadBatch&) = delete;

    std::vector<CFileRead> reads;

    bool Done() const { return m_finished.load(std::memory_order_acquire) == reads.size(); }
    // Empties the batch to be filled again. One still queued is waited for first (Wait takes it
    // off the queue): its reads being done is not enough, as a reader that still found it queued
    // would take its next filling's first read for one of this.
    void Clear();

private:
    friend class CFileReadAhead;
    std::atomic<size_t> m_next{0};     // the next read a reader takes
    std::atomic<size_t> m_finished{0}; // reads done
    // The readers it is queued on until its user waits for it (or the readers end); only its
    // user touches this.
    CFileReadAhead* m_queuedOn = nullptr;
};

class CFileReadAhead {
public:
    CFileReadAhead();
    ~CFileReadAhead();
    CFileReadAhead(const CFileReadAhead&) = delete;
    CFileReadAhead& operator=(const CFileReadAhead&) = delete;

    // The batch's reads start in the order of its list; it must stay in place until Wait (or its
    // Clear, which waits for it), or until the readers end (they read what is queued first).
    void Queue(CReadBatch* batch);
    // Waits until the batch's reads are done, reading those no reader has taken yet itself: the
    // caller has nothing else to do, and on a busy machine a reader may wait for a processor.
    void Wait(CReadBatch& batch);

    // Opens and reads one file as the readers do.
    static void Run(CFileRead& read);

private:
    static constexpr unsigned kReaders = 3;

    void Work();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<CReadBatch*> m_batches;
    std::vector<CReadBatch*> m_unwaited; // queued and not waited for: the user's own list
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last: they start with everything above in place
};
