#include "IsoSource/mkiso/PlainIsoTransfer.h"

#include "IsoSource/mkiso/MkIsoItems.h"
#include "base/WinPFile.h"
#include "interfaces/IsoItems.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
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

// Writes one buffer at a time at its offset in the image, beside the thread that fills the next.
class CBackgroundWriter {
public:
    explicit CBackgroundWriter(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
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

    void Start(const unsigned char* data, size_t bytes, std::uint64_t offset) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data = data;
            m_bytes = bytes;
            m_offset = offset;
            m_busy = true;
        }
        m_changed.notify_all();
    }
    // Waits for the buffer in hand; the system's error number of its failure, or 0.
    int Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_busy; });
        const int error = m_error;
        m_error = 0;
        return error;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_busy || m_stop; });
            if (!m_busy)
                return;
            const unsigned char* data = m_data;
            const size_t bytes = m_bytes;
            const std::uint64_t offset = m_offset;
            lock.unlock();
            const int error = WriteAll(m_fd, data, bytes, offset) ? 0 : (errno ? errno : EIO);
            lock.lock();
            m_error = error;
            m_busy = false;
            m_changed.notify_all();
        }
    }

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const unsigned char* m_data = nullptr;
    size_t m_bytes = 0;
    std::uint64_t m_offset = 0;
    bool m_busy = false;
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

CPlainIsoTransfer::CPlainIsoTransfer(const std::string& path, bool absolute)
    : m_path(path), m_absolute(absolute) {
    // Created here when it did not exist, so that a failed run knows it may remove it.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    m_created = m_fd >= 0;
    if (m_fd < 0 && errno == EEXIST)
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (absolute ? 0 : O_TRUNC));
    struct stat st {};
    if (m_fd < 0)
        Fail("cannot create " + path + ": " + Reason(errno));
    else if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_regular = true;
        m_lengthBefore = m_created || !absolute ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    m_buffer.reset(new unsigned char[kBufferBytes]);
    m_size = kBufferBytes;
}

void CPlainIsoTransfer::Fail(const std::string& text) {
    if (m_failure.empty())
        m_failure = text;
}

CPlainIsoTransfer::~CPlainIsoTransfer() {
    m_writer.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

Discarded CPlainIsoTransfer::Discard() {
    if (m_writer)
        m_writer->Wait(); // what it writes is taken back below
    if (m_fd < 0 || !m_regular)
        return Discarded::kNothing;
    m_trackOpen = false;
    m_used = 0;
    // A file that held earlier sessions keeps them. Another removes only while its name still
    // names the file written; else it is emptied.
    struct stat written {};
    struct stat named {};
    const bool removable = m_created || !m_absolute;
    if (removable && ::fstat(m_fd, &written) == 0 && ::lstat(m_path.c_str(), &named) == 0 &&
        named.st_dev == written.st_dev && named.st_ino == written.st_ino)
        return ::unlink(m_path.c_str()) == 0 ? Discarded::kRemoved : Discarded::kFailed;
    return ::ftruncate(m_fd, static_cast<off_t>(m_lengthBefore)) == 0 ? Discarded::kCutBack
                                                                      : Discarded::kFailed;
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
    m_used = 0;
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
    if (m_used == 0)
        return 0;
    if (!m_writer) {
        m_spare.reset(new unsigned char[kBufferBytes]);
        m_writer = std::make_unique<CBackgroundWriter>(m_fd);
    }
    if (int result = Drain())
        return result;
    m_writer->Start(m_buffer.get(), m_used, m_fileOffset);
    m_fileOffset += m_used;
    std::swap(m_buffer, m_spare);
    m_used = 0;
    return 0;
}

int CPlainIsoTransfer::Drain() {
    if (!m_writer)
        return 0;
    if (const int error = m_writer->Wait()) {
        Fail("cannot write the image " + m_path + ": " + Reason(error));
        return kWriteFailed;
    }
    return 0;
}

int CPlainIsoTransfer::Reserve(unsigned long bytes) {
    if (m_used + bytes > m_size)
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
        unsigned long n = std::min(kSector, bytes - i * kSector);
        std::memcpy(m_buffer.get() + m_used, p + i * kSector, n);
        std::memset(m_buffer.get() + m_used + n, 0, kSector - n);
        m_used += kSector;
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
        int result =
            WriteDiskFile(onDisk->GetSourceFolder(), onDisk->GetItemName(), file->GetSize(), bytes);
        if (result >= 0)
            return result;
    }
    PFile* source = openMode ? file->OpenData() : file->OpenAssociated();
    if (!source || source->GetError() != 0) {
        // Its sectors become zeros, and the run names it.
        m_filesNotOpened.push_back(SourceName(file, source));
        delete source;
        source = nullptr;
    }
    int result = 0;
    unsigned long remaining = (bytes + kSector - 1) / kSector * kSector;
    const unsigned long total = remaining;
    // The directory record gives the file the size it was listed with: every byte of it must
    // come, or the disc holds zeros where the file's data should be. The sectors give the bound
    // when the size is not known.
    const int listed = openMode ? file->GetSize() : file->GetAssociatedSize();
    const unsigned long expected = listed >= 0 ? std::min(static_cast<unsigned long>(listed), total)
                                               : (total > 0 ? total - kSector + 1 : 0);
    unsigned long delivered = 0;
    bool ended = !source;
    if (source && bytes >= kPassThroughBytes) {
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
        if (m_used == m_size)
            if ((result = Flush()) != 0)
                break;
        unsigned long chunk = std::min<unsigned long>(remaining, m_size - m_used);
        unsigned char* at = m_buffer.get() + m_used;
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
        m_used += chunk;
        remaining -= chunk;
    }
    if (result == 0 && source && delivered < expected) {
        m_shortFile = SourceName(file, source);
        Fail(m_shortFile + " ended after " + std::to_string(delivered) + " of its " +
             std::to_string(expected) + " bytes: it changed while the image was written");
        result = kShortSource;
    }
    if (source) {
        source->Close();
        delete source;
    }
    if (result == 0)
        NoteSectors(total / kSector);
    return result;
}

int CPlainIsoTransfer::WriteDiskFile(const std::string& folder, const std::string& name,
                                     long long listed, unsigned long bytes) {
    const unsigned long total = (bytes + kSector - 1) / kSector * kSector;
    const std::string path = folder + "/" + name;
    if (folder != m_folderPath || m_folderFd < 0) {
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_folderPath = folder;
    }
    // O_NONBLOCK: something else in the file's place (a FIFO) must not hold the run.
    int fd = m_folderFd >= 0 && name.find('/') == std::string::npos
                 ? ::openat(m_folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0)
        return -1; // opened as any other source, which names it
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The directory record gives the file the size the layout listed: a file that changed since
    // would be cut or padded with zeros on the disc.
    const auto size = static_cast<long long>(st.st_size);
    if (listed >= 0 && size != listed) {
        ::close(fd);
        if (size > listed) {
            Fail(path + " has grown to " + std::to_string(size) + " bytes from the " +
                 std::to_string(listed) +
                 " it was listed with: it changed while the image was "
                 "written");
            return kGrownSource;
        }
        m_shortFile = path;
        Fail(path + " ended after " + std::to_string(size) + " of its " + std::to_string(listed) +
             " bytes: it changed while the image was written");
        return kShortSource;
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
        if (m_used == m_size)
            if ((result = Flush()) != 0)
                break;
        unsigned long chunk = std::min<unsigned long>(want - delivered, m_size - m_used);
        ssize_t got = ::read(fd, m_buffer.get() + m_used, chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail("cannot read " + path + ": " + Reason(errno));
            result = kReadFailed;
            break;
        }
        if (got == 0) {
            m_shortFile = path;
            Fail(path + " ended after " + std::to_string(delivered) + " of its " +
                 std::to_string(want) + " bytes: it changed while the image was written");
            result = kShortSource;
            break;
        }
        m_used += static_cast<size_t>(got);
        delivered += static_cast<unsigned long>(got);
    }
    ::close(fd);
    // The rest of the last sector is zeros.
    for (unsigned long left = total - delivered; result == 0 && left > 0;) {
        if (m_used == m_size)
            if ((result = Flush()) != 0)
                break;
        unsigned long chunk = std::min<unsigned long>(left, m_size - m_used);
        std::memset(m_buffer.get() + m_used, 0, chunk);
        m_used += chunk;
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
            Fail("cannot copy " + path + " into the image " + m_path + ": " + Reason(errno));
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
        Fail("cannot write the image " + m_path + ": " + Reason(errno));
        return kWriteFailed;
    }
    return 0;
}
