#include "IsoSource/mkiso/PlainIsoTransfer.h"

#include "IsoSource/mkiso/MkIsoItems.h"
#include "base/FileReadAhead.h"
#include "base/WinPFile.h"
#include "interfaces/IsoItems.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kBufferBytes = 1u << 20;
// Files from this size on are passed through by the kernel.
constexpr unsigned long kPassThroughBytes = 1u << 20;
constexpr unsigned long kSector = 2048;

// How a source shows up in the tool's messages: its path on disk, else the item's name.
std::string SourceName(CIsoFileItem* file, PFile* source) {
    if (auto* disk = dynamic_cast<WinPFile*>(source))
        return MapDosPath(disk->GetPath());
    if (CItemKind* kind = ItemKindOf(IsoItemOf(file)))
        if (const char* name = kind->GetName())
            return name;
    return "(a file without a name)";
}

bool WriteAll(int fd, const unsigned char* data, size_t bytes, std::uint64_t offset) {
    while (bytes > 0) {
        ssize_t n = ::pwrite(fd, data, bytes, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        bytes -= static_cast<size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

// A block of the image on its way out: sectors copied in by the generator, and small files of
// the folder on disk, which the readers open and read into their places (each read's user mark
// is its item).
struct COutputBlock : CReadBatch {
    std::unique_ptr<unsigned char[]> data{new unsigned char[kBufferBytes]};
    size_t used = 0;
    std::uint64_t offset = 0;

    void Clear() {
        used = 0;
        CReadBatch::Clear();
    }
};

// Writes the blocks handed to it, in order, each at its offset in the image, beside the threads
// that fill the next ones. An image written anew over an earlier one is emptied first, while the
// compilation is still laid out: dropping a large file's pages can take as long as the layout.
class CBackgroundWriter {
public:
    CBackgroundWriter(int fd, bool empty)
        : m_fd(fd), m_empty(empty), m_queued(empty ? 1 : 0), m_thread([this] { Run(); }) {}
    ~CBackgroundWriter() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CBackgroundWriter(const CBackgroundWriter&) = delete;
    CBackgroundWriter& operator=(const CBackgroundWriter&) = delete;

    void Queue(const COutputBlock* block) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blocks.push_back(block);
            ++m_queued;
        }
        m_changed.notify_all();
    }
    // Waits until all but the last `left` blocks handed over are written; the system's error
    // number of the first failure, or 0.
    int Wait(std::uint64_t left = 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_written + left >= m_queued || m_error != 0; });
        return m_error;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_empty) {
            // The first task: every wait is a wait for it too.
            if (::ftruncate(m_fd, 0) != 0)
                m_error = errno ? errno : EIO;
            ++m_written;
            m_changed.notify_all();
        }
        for (;;) {
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_stop; });
            if (m_blocks.empty())
                return;
            const COutputBlock* block = m_blocks.front();
            // After a failure the rest is not written: the run fails with the first.
            const bool failed = m_error != 0;
            lock.unlock();
            int error = 0;
            if (!failed && !WriteAll(m_fd, block->data.get(), block->used, block->offset))
                error = errno ? errno : EIO;
            lock.lock();
            m_blocks.pop_front();
            if (m_error == 0)
                m_error = error;
            ++m_written;
            m_changed.notify_all();
        }
    }

    int m_fd;
    bool m_empty;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<const COutputBlock*> m_blocks;
    std::uint64_t m_queued = 0;
    std::uint64_t m_written = 0;
    bool m_stop = false;
    int m_error = 0;
    std::thread m_thread; // last: it starts with everything above in place
};

namespace {

// The system's words for a Win32 error code, as the rest of Kelo shows them.
std::string SystemText(int code) {
    char text[256] = {};
    if (code <= 0 || FormatSystemMessage(static_cast<DWORD>(code), text, sizeof text) == 0)
        return "error " + std::to_string(code);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    return reason;
}

std::string Reason(int err) {
    return SystemText(static_cast<int>(Win32ErrorFromErrno(err)));
}

} // namespace

CPlainIsoTransfer::CPlainIsoTransfer(const std::string& path, bool absolute,
                                     const std::string& shownAs)
    : m_shownAs(shownAs.empty() ? path : shownAs), m_absolute(absolute) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat st {};
    if (m_fd < 0)
        Fail("cannot create " + m_shownAs + ": " + Reason(errno));
    m_blocks[0] = std::make_unique<COutputBlock>();
    // An image written anew over a regular file is emptied by the writer, before what it writes;
    // a device is written as it is.
    const bool regular = m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    if (m_fd >= 0)
        m_writer =
            std::make_unique<CBackgroundWriter>(m_fd, regular && st.st_size > 0 && !absolute);
}

void CPlainIsoTransfer::Fail(const std::string& text) {
    if (m_failure.empty())
        m_failure = text;
}

CPlainIsoTransfer::~CPlainIsoTransfer() {
    StopReads();
    m_readers.reset();
    m_writer.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

int CPlainIsoTransfer::GetOption(int option, unsigned long* value) {
    switch (option) {
    case TRFOPT_VERSION:
        *value = kTransferInterfaceVersion;
        return 0;
    case TRFOPT_CONSTANT:
        *value = 1;
        return 0;
    case TRFOPT_MINAUDIOTRACK:
    case TRFOPT_MINISOTRACK:
        *value = 300;
        return 0;
    case TRFOPT_XA:
        *value = m_xa;
        return 0;
    case TRFOPT_SUBHEADERS:
        *value = reinterpret_cast<unsigned long>(m_subHeaders);
        return 0;
    case TRFOPT_ZEROSUBHEADERS:
        *value = m_zeroSubHeaders;
        return 0;
    default:
        return kTransferUnknownOption;
    }
}

int CPlainIsoTransfer::SetOption(int option, unsigned long value) {
    if (m_recordCalls)
        m_calls.push_back({"SetOption", static_cast<unsigned long>(option), value});
    switch (option) {
    case TRFOPT_XA:
        m_xa = value != 0;
        return 0;
    case TRFOPT_SUBHEADERS:
        m_subHeaders = reinterpret_cast<CSubHeaderProvider*>(value);
        return 0;
    case TRFOPT_ZEROSUBHEADERS:
        m_zeroSubHeaders = value != 0;
        return 0;
    case TRFOPT_VERSION:
    case TRFOPT_CONSTANT:
    case TRFOPT_MINAUDIOTRACK:
    case TRFOPT_MINISOTRACK:
        return kTransferReadOnlyOption;
    default:
        return kTransferUnknownOption;
    }
}

void CPlainIsoTransfer::RecordError(const char*, int, int code) {
    if (code != 0)
        m_reported.push_back(code);
}

void CPlainIsoTransfer::ReportError(const char*, int, int code) {
    if (code != 0)
        m_reported.push_back(code);
}

int CPlainIsoTransfer::IsoStartTrack(unsigned long firstSector, unsigned long imageBytes,
                                     int sessionFormat, int) {
    if (m_recordCalls)
        m_calls.push_back({"IsoStartTrack", firstSector, imageBytes});
    (void)sessionFormat;
    if (m_fd < 0)
        return -9;
    m_trackOpen = true;
    m_firstSector = firstSector;
    m_imageBytes = imageBytes;
    m_sectorsWritten = 0;
    DropBlock();
    m_fileOffset = m_absolute ? static_cast<std::uint64_t>(firstSector) * kSector : 0;
    m_submodes.clear();
    return 0;
}

void CPlainIsoTransfer::NoteSectors(unsigned long count) {
    // With XA the transfer asks the sub-header of every sector, in order.
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long sector = m_firstSector + m_sectorsWritten + i;
        if (!m_xa)
            continue;
        std::uint8_t submode = 0;
        if (!m_zeroSubHeaders && m_subHeaders)
            submode = m_subHeaders->Get(static_cast<int>(sector))[2];
        if (m_submodes.size() <= sector)
            m_submodes.resize(sector + 1, 0);
        m_submodes[sector] = submode;
    }
    m_sectorsWritten += count;
}

int CPlainIsoTransfer::Flush() {
    COutputBlock& block = Block();
    if (block.used == 0)
        return 0;
    block.offset = m_fileOffset;
    m_fileOffset += block.used;
    if (!block.reads.empty()) {
        if (!m_readers)
            m_readers = std::make_unique<CFileReadAhead>();
        m_readers->Queue(&block);
    }
    ++m_filling;
    int result = 0;
    while (m_filling - m_handed > kReadAhead)
        if (const int handed = HandOver(); result == 0)
            result = handed;
    // The next block is filled again once the writer is done with it.
    if (m_filling >= kBlocks)
        if (const int error = m_writer->Wait(m_handed - (m_filling - kBlocks + 1))) {
            Fail("cannot write the image " + m_shownAs + ": " + Reason(error));
            result = kWriteFailed;
        }
    std::unique_ptr<COutputBlock>& next = m_blocks[m_filling % kBlocks];
    if (!next)
        next = std::make_unique<COutputBlock>();
    next->Clear();
    return result;
}

int CPlainIsoTransfer::HandOver() {
    COutputBlock& block = *m_blocks[m_handed % kBlocks];
    ++m_handed;
    int result = 0;
    if (!block.reads.empty()) {
        m_readers->Wait(block);
        for (size_t i = 0; result == 0 && i < block.reads.size(); ++i) {
            const CFileRead& read = block.reads[i];
            if (!read.opened) // opened as any other source, which names the file
                result = CopySource(static_cast<CIsoFileItem*>(read.user), 1, read.at, read.total);
            else if (read.listed >= 0 && read.size != read.listed)
                result = FailResized(read.Path(), read.size, read.listed);
            else if (read.error != 0)
                result = FailRead(read.Path(), read.error);
            else if (read.got < read.want)
                result = FailShort(read.Path(), read.got, read.want);
        }
    }
    // Written all the same: a failed run takes the image back whole.
    m_writer->Queue(&block);
    return result;
}

int CPlainIsoTransfer::HandOverAll() {
    int result = Flush();
    while (m_handed < m_filling)
        if (const int handed = HandOver(); result == 0)
            result = handed;
    return result;
}

bool CPlainIsoTransfer::ReadsPending() {
    for (std::uint64_t n = m_handed; n <= m_filling; ++n)
        if (!m_blocks[n % kBlocks]->reads.empty())
            return true;
    return false;
}

int CPlainIsoTransfer::FailResized(const std::string& path, long long size, long long listed) {
    if (size > listed) {
        Fail(path + " has grown to " + std::to_string(size) + " bytes from the " +
             std::to_string(listed) +
             " it was listed with: it changed while the image was written");
        return kGrownSource;
    }
    return FailShort(path, static_cast<unsigned long>(size), static_cast<unsigned long>(listed));
}

int CPlainIsoTransfer::FailShort(const std::string& path, unsigned long got, unsigned long of) {
    m_shortFile = path;
    Fail(path + " ended after " + std::to_string(got) + " of its " + std::to_string(of) +
         " bytes: it changed while the image was written");
    return kShortSource;
}

int CPlainIsoTransfer::FailRead(const std::string& path, int error) {
    Fail("cannot read " + path + ": " + Reason(error));
    return kReadFailed;
}

int CPlainIsoTransfer::Drain() {
    const int result = HandOverAll();
    if (!m_writer || result != 0)
        return result;
    if (const int error = m_writer->Wait()) {
        Fail("cannot write the image " + m_shownAs + ": " + Reason(error));
        return kWriteFailed;
    }
    return 0;
}

void CPlainIsoTransfer::DropBlock() {
    Block().Clear();
}

void CPlainIsoTransfer::StopReads() {
    DropBlock();
    for (std::uint64_t n = m_handed; n < m_filling; ++n)
        if (m_readers)
            m_readers->Wait(*m_blocks[n % kBlocks]);
}

int CPlainIsoTransfer::Reserve(unsigned long bytes) {
    if (Block().used + bytes > kBufferBytes)
        return Flush();
    return 0;
}

int CPlainIsoTransfer::IsoWrite(const void* data, unsigned long bytes, CBurnProgress*,
                                unsigned long, unsigned long) {
    if (!m_trackOpen)
        return -4;
    if (m_recordCalls)
        m_calls.push_back({"IsoWrite", m_firstSector + m_sectorsWritten, bytes});
    const auto* p = static_cast<const unsigned char*>(data);
    unsigned long sectors = (bytes + kSector - 1) / kSector;
    for (unsigned long i = 0; i < sectors; ++i) {
        if (int result = Reserve(kSector))
            return result;
        COutputBlock& block = Block();
        unsigned long n = std::min(kSector, bytes - i * kSector);
        std::memcpy(block.data.get() + block.used, p + i * kSector, n);
        std::memset(block.data.get() + block.used + n, 0, kSector - n);
        block.used += kSector;
    }
    NoteSectors(sectors);
    return 0;
}

int CPlainIsoTransfer::IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes,
                                    CBurnProgress*, unsigned long, unsigned long) {
    if (!m_trackOpen)
        return -4;
    if (m_recordCalls)
        m_calls.push_back({"IsoWriteFile", m_firstSector + m_sectorsWritten, bytes});
    if (auto* onDisk = dynamic_cast<mkiso::CFileItem*>(file); onDisk && openMode) {
        int result = WriteDiskFile(file, onDisk->GetSourceFolder(), onDisk->GetItemName(),
                                   file->GetSize(), bytes);
        if (result >= 0)
            return result;
    }
    // What is read ahead goes out first, so that the files not opened are named in order.
    if (ReadsPending())
        if (const int result = HandOverAll())
            return result;
    const unsigned long total = (bytes + kSector - 1) / kSector * kSector;
    int result = 0;
    if (total <= kBufferBytes && total < kPassThroughBytes) {
        if (Block().used + total > kBufferBytes)
            result = Flush();
        if (result == 0) {
            COutputBlock& block = Block();
            result = CopySource(file, openMode, block.data.get() + block.used, total);
            block.used += total;
        }
    } else {
        result = StreamSource(file, openMode, total);
    }
    if (result == 0)
        NoteSectors(total / kSector);
    return result;
}

int CPlainIsoTransfer::CopySource(CIsoFileItem* file, int openMode, unsigned char* at,
                                  unsigned long total) {
    PFile* source = OpenSource(file, openMode);
    const unsigned long expected = Expected(file, openMode, total);
    unsigned long delivered = 0;
    int result = 0;
    while (source && delivered < total) {
        unsigned got = 0;
        if (source->Read(at + delivered, static_cast<unsigned>(total - delivered), &got) != 0) {
            Fail("cannot read " + SourceName(file, source) + ": " + SystemText(source->GetError()));
            result = kReadFailed;
            break;
        }
        delivered += got;
        if (got == 0 || delivered < total)
            break; // it ended
    }
    std::memset(at + delivered, 0, total - delivered);
    if (result == 0 && source && delivered < expected)
        result = FailShort(SourceName(file, source), delivered, expected);
    if (source) {
        source->Close();
        delete source;
    }
    return result;
}

PFile* CPlainIsoTransfer::OpenSource(CIsoFileItem* file, int openMode) {
    PFile* source = openMode ? file->OpenData() : file->OpenAssociated();
    if (!source || source->GetError() != 0) {
        // Its sectors become zeros, and the run names it.
        m_filesNotOpened.push_back(SourceName(file, source));
        delete source;
        source = nullptr;
    }
    return source;
}

unsigned long CPlainIsoTransfer::Expected(CIsoFileItem* file, int openMode, unsigned long total) {
    // The directory record gives the file the size it was listed with: every byte of it must
    // come, or the disc holds zeros where the file's data should be. The sectors give the bound
    // when the size is not known.
    const int listed = openMode ? file->GetSize() : file->GetAssociatedSize();
    return listed >= 0 ? std::min(static_cast<unsigned long>(listed), total)
                       : (total > 0 ? total - kSector + 1 : 0);
}

int CPlainIsoTransfer::StreamSource(CIsoFileItem* file, int openMode, unsigned long total) {
    PFile* source = OpenSource(file, openMode);
    int result = 0;
    unsigned long remaining = total;
    const unsigned long expected = Expected(file, openMode, total);
    unsigned long delivered = 0;
    bool ended = !source;
    if (source) {
        long long copied = PassThrough(source, remaining);
        if (copied == -2)
            result = kWriteFailed;
        else if (copied >= 0) {
            remaining -= static_cast<unsigned long>(copied);
            delivered += static_cast<unsigned long>(copied);
            ended = true; // what is left of the sectors is zeros
        }
    }
    while (result == 0 && remaining > 0) {
        if (Block().used == kBufferBytes)
            if ((result = Flush()) != 0)
                break;
        COutputBlock& block = Block();
        unsigned long chunk = std::min<unsigned long>(remaining, kBufferBytes - block.used);
        unsigned char* at = block.data.get() + block.used;
        unsigned got = 0;
        if (!ended) {
            if (source->Read(at, static_cast<unsigned>(chunk), &got) != 0) {
                Fail("cannot read " + SourceName(file, source) + ": " +
                     SystemText(source->GetError()));
                result = kReadFailed;
                break;
            }
            delivered += got;
            if (got < chunk)
                ended = true;
        }
        if (got < chunk)
            std::memset(at + got, 0, chunk - got);
        block.used += chunk;
        remaining -= chunk;
    }
    if (result == 0 && source && delivered < expected)
        result = FailShort(SourceName(file, source), delivered, expected);
    if (source) {
        source->Close();
        delete source;
    }
    return result;
}

int CPlainIsoTransfer::WriteDiskFile(CIsoFileItem* file, const std::string& folder,
                                     const std::string& name, long long listed,
                                     unsigned long bytes) {
    const unsigned long total = (bytes + kSector - 1) / kSector * kSector;
    if (folder != m_folderPath || !m_folder) {
        m_folder = std::make_shared<CFolderHandle>(OpenFolderForFiles(folder), folder);
        m_folderPath = folder;
    }
    if (total < kPassThroughBytes) {
        // Opened and read by the readers into its place in the block, which waits for it
        // before it goes out.
        if (Block().used + total > kBufferBytes)
            if (const int result = Flush())
                return result;
        COutputBlock& block = Block();
        block.reads.push_back(
            {m_folder, &name, listed, block.data.get() + block.used, total, file});
        block.used += total;
        NoteSectors(total / kSector);
        return 0;
    }
    // A large file: what was read ahead goes out first, so that failures are told in order.
    if (const int result = HandOverAll())
        return result;
    const std::string path = folder + "/" + name;
    // Something else in the file's place (a FIFO) does not hold the run.
    int fd = OpenFileInFolder(m_folder->fd, name, path);
    if (fd < 0)
        return -1; // opened as any other source, which names it
    long long size = 0;
    if (!RegularFileSize(fd, &size)) {
        CloseDescriptor(fd);
        return -1;
    }
    // The directory record gives the file the size the layout listed: a file that changed since
    // would be cut or padded with zeros on the disc.
    if (listed >= 0 && size != listed) {
        ::close(fd);
        return FailResized(path, size, listed);
    }
    const auto want = static_cast<unsigned long>(std::min<long long>(size, total));
    unsigned long delivered = 0;
    int result = 0;
    if (want >= kPassThroughBytes) {
        long long copied = PassThrough(fd, path, want);
        if (copied == -2)
            result = kWriteFailed;
        else if (copied > 0)
            delivered = static_cast<unsigned long>(copied);
        if (copied >= 0 && delivered < want)
            ::lseek(fd, static_cast<off_t>(delivered), SEEK_SET);
    }
    // What was not passed through is read straight into the buffer, as much at a time as the
    // buffer takes.
    while (result == 0 && delivered < want) {
        if (Block().used == kBufferBytes)
            if ((result = Flush()) != 0)
                break;
        COutputBlock& block = Block();
        unsigned long chunk = std::min<unsigned long>(want - delivered, kBufferBytes - block.used);
        ssize_t got = ::read(fd, block.data.get() + block.used, chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result = FailRead(path, errno);
            break;
        }
        if (got == 0) {
            result = FailShort(path, delivered, want);
            break;
        }
        block.used += static_cast<size_t>(got);
        delivered += static_cast<unsigned long>(got);
    }
    ::close(fd);
    // The rest of the last sector is zeros.
    for (unsigned long left = total - delivered; result == 0 && left > 0;) {
        if (Block().used == kBufferBytes)
            if ((result = Flush()) != 0)
                break;
        COutputBlock& block = Block();
        unsigned long chunk = std::min<unsigned long>(left, kBufferBytes - block.used);
        std::memset(block.data.get() + block.used, 0, chunk);
        block.used += chunk;
        left -= chunk;
    }
    if (result == 0)
        NoteSectors(total / kSector);
    return result;
}

long long CPlainIsoTransfer::PassThrough(PFile* source, unsigned long bytes) {
    auto* file = dynamic_cast<WinPFile*>(source);
    if (!file || !*file->GetPath())
        return -1;
    // The whole path, as the source was opened by it: a path cut to some buffer would name
    // another file.
    const std::string path = MapDosPath(file->GetPath());
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    long long copied = PassThrough(fd, path, bytes);
    ::close(fd);
    return copied;
}

// Copies from the start of fd, which stays open.
long long CPlainIsoTransfer::PassThrough(int fd, const std::string& path, unsigned long bytes) {
    long long copied = 0;
    if (Flush() != 0 || Drain() != 0)
        return -2;
    loff_t in = 0;
    auto out = static_cast<loff_t>(m_fileOffset);
    while (copied < static_cast<long long>(bytes)) {
        ssize_t n =
            ::copy_file_range(fd, &in, m_fd, &out,
                              static_cast<size_t>(bytes - static_cast<unsigned long>(copied)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && copied == 0)
            return -1; // the file systems cannot pass it through: it is read instead
        if (n < 0) {
            Fail("cannot copy " + path + " into the image " + m_shownAs + ": " + Reason(errno));
            return -2;
        }
        if (n == 0)
            break; // the file ended
        copied += n;
    }
    m_fileOffset = static_cast<std::uint64_t>(out);
    return copied;
}

int CPlainIsoTransfer::IsoWriteInterleaved(int, CIsoFileItem**, int, int) {
    m_reported.push_back(-2);
    return -2;
}

int CPlainIsoTransfer::IsoEndTrack(int result, CBurnProgress*) {
    if (m_recordCalls)
        m_calls.push_back({"IsoEndTrack", static_cast<unsigned long>(result), 0});
    if (!m_trackOpen)
        return 0;
    static const unsigned char kZero[kSector] = {};
    if (result == 0)
        while (m_sectorsWritten * kSector < m_imageBytes)
            if ((result = IsoWrite(kZero, kSector, nullptr, 0, 0)) != 0)
                break;
    m_trackOpen = false;
    int flushed = Flush();
    if (flushed == 0)
        flushed = Drain();
    if (result == 0 && flushed != 0)
        return flushed;
    if (result == 0 && !m_absolute && ::ftruncate(m_fd, static_cast<off_t>(m_fileOffset)) != 0) {
        Fail("cannot write the image " + m_shownAs + ": " + Reason(errno));
        return kWriteFailed;
    }
    return 0;
}
