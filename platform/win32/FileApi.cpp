#include "platform/win32/FileApi.h"

#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"
#include "platform/win32/Module.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- paths ----

// The POSIX path of a caller's name; sets ERROR_PATH_NOT_FOUND and returns false for an empty
// name or a drive letter without a volume.
bool ToPosix(LPCSTR name, std::string& out) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    out = MapDosPath(name);
    if (out.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Win32 code for a failed call on a path: a missing file whose folder is missing too is
// ERROR_PATH_NOT_FOUND, as the system tells the two apart.
DWORD ErrorForPath(int err, const std::string& path) {
    if (err == ENOENT && !IsDirectory(ParentOf(path)))
        return ERROR_PATH_NOT_FOUND;
    return Win32ErrorFromErrno(err);
}

bool FailPath(int err, const std::string& path) {
    SetLastError(ErrorForPath(err, path));
    return false;
}

DWORD CopyString(const std::string& text, DWORD size, LPSTR buffer) {
    DWORD length = static_cast<DWORD>(text.size());
    if (!buffer || size < length + 1)
        return length + 1;
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string RealPathOr(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// ---- open files and sharing ----

struct OpenRecord {
    std::uint64_t id;
    DWORD access;
    DWORD share;
};

struct ShareTable {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, std::vector<OpenRecord>> open;
    std::uint64_t nextId = 1;
};

ShareTable& Shares() {
    static auto* table = new ShareTable;
    return *table;
}

bool Reads(DWORD access) {
    return access & (GENERIC_READ | GENERIC_ALL);
}
bool Writes(DWORD access) {
    return access & (GENERIC_WRITE | GENERIC_ALL);
}

// The Win32 sharing rule: a new open must allow what the others do and be allowed by them.
bool Compatible(const OpenRecord& existing, DWORD access, DWORD share) {
    if (Reads(access) && !(existing.share & FILE_SHARE_READ))
        return false;
    if (Writes(access) && !(existing.share & FILE_SHARE_WRITE))
        return false;
    if (Reads(existing.access) && !(share & FILE_SHARE_READ))
        return false;
    if (Writes(existing.access) && !(share & FILE_SHARE_WRITE))
        return false;
    return true;
}

// The temporary files this process made with GetTempFileName, each held open under a shared
// lock while its name still leads to it. A program that clears leftovers out of a shared folder
// then tells a file in use (locked) from one that a process that is gone left behind.
struct HeldTempFile {
    int fd;
    dev_t dev;
    ino_t ino;
};

struct TempHolds {
    std::mutex lock;
    std::map<std::string, HeldTempFile> files;
};

TempHolds& Holds() {
    // Never destroyed: a file may be deleted from a destructor that runs at exit.
    static TempHolds* holds = new TempHolds;
    return *holds;
}

void HoldTempFile(const std::string& path, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    auto& holds = Holds();
    std::lock_guard guard(holds.lock);
    holds.files[path] = {fd, st.st_dev, st.st_ino};
}

// Lets go of the files whose names no longer lead to them: deleted, renamed or replaced.
void ReleaseGoneTempFiles() {
    auto& holds = Holds();
    std::lock_guard guard(holds.lock);
    for (auto it = holds.files.begin(); it != holds.files.end();) {
        struct stat st {};
        if (lstat(it->first.c_str(), &st) == 0 && st.st_dev == it->second.dev &&
            st.st_ino == it->second.ino) {
            ++it;
            continue;
        }
        ::close(it->second.fd);
        it = holds.files.erase(it);
    }
}

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, DWORD access, std::pair<dev_t, ino_t> key,
               std::uint64_t shareId, bool deleteOnClose)
        : m_fd(fd), m_path(std::move(path)), m_access(access), m_key(key), m_shareId(shareId),
          m_deleteOnClose(deleteOnClose) {}

    ~FileObject() override {
        if (m_deleteOnClose)
            Unname();
        ::close(m_fd);
        auto& t = Shares();
        std::lock_guard guard(t.lock);
        auto it = t.open.find(m_key);
        if (it != t.open.end()) {
            auto& records = it->second;
            records.erase(std::remove_if(records.begin(), records.end(),
                                         [&](const OpenRecord& r) { return r.id == m_shareId; }),
                          records.end());
            if (records.empty())
                t.open.erase(it);
        }
    }

    int Fd() const { return m_fd; }
    DWORD Access() const { return m_access; }

    // Takes the file's name away while the descriptor keeps its contents, if the name still
    // leads to this file.
    void Unname() const {
        struct stat st {};
        if (stat(m_path.c_str(), &st) == 0 && st.st_dev == m_key.first &&
            st.st_ino == m_key.second && unlink(m_path.c_str()) == 0)
            ReleaseGoneTempFiles();
    }

private:
    int m_fd;
    std::string m_path;
    DWORD m_access;
    std::pair<dev_t, ino_t> m_key;
    std::uint64_t m_shareId;
    bool m_deleteOnClose;
};

FileObject* FileOf(HANDLE handle) {
    return LookupKernelObject<FileObject>(handle);
}

// The file behind a ReadFile or WriteFile call, once the call's arguments are checked: no
// overlapped I/O, a buffer whenever bytes are to move, and a handle opened for the direction
// (`permits` is Reads or Writes). Null, with the last error set, otherwise.
FileObject* FileForTransfer(HANDLE handle, const void* buffer, DWORD bytes, LPOVERLAPPED overlapped,
                            bool (*permits)(DWORD access)) {
    FileObject* f = FileOf(handle);
    if (!f)
        return nullptr;
    if (overlapped || (!buffer && bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!permits(f->Access())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return f;
}

// True when some open handle of this process on the file does not allow deleting it.
bool OpenWithoutDeleteShare(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    auto& t = Shares();
    std::lock_guard guard(t.lock);
    auto it = t.open.find({st.st_dev, st.st_ino});
    if (it == t.open.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const OpenRecord& r) { return !(r.share & FILE_SHARE_DELETE); });
}

// ---- find data ----

// What a folder entry is: its own status, or its target's for a symbolic link (link set).
struct EntryStat {
    struct stat st {};
    bool link = false;
};

// The part of an entry's status a search answers, kept for each name it found until the
// caller asks for it: a folder's listing holds these, not whole find records.
struct FoundStat {
    mode_t mode = 0;
    bool link = false;
    off_t size = 0;
    timespec written{};
    timespec accessed{};
};

FoundStat FoundStatOf(const EntryStat& entry) {
    return {entry.st.st_mode, entry.link, entry.st.st_size, entry.st.st_mtim, entry.st.st_atim};
}

void FillFindData(const std::string& name, const FoundStat& entry, WIN32_FIND_DATA& fd) {
    std::memset(&fd, 0, sizeof(fd));
    if (S_ISDIR(entry.mode))
        fd.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(entry.mode))
        fd.dwFileAttributes |= FILE_ATTRIBUTE_DEVICE; // nothing to read as a file's contents
    if (entry.link)
        fd.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!(entry.mode & S_IWUSR))
        fd.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        fd.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    if (fd.dwFileAttributes == 0)
        fd.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Linux keeps no creation time that survives a copy; the modification time stands in.
    fd.ftCreationTime = FileTimeFromUnixTime(entry.written.tv_sec, entry.written.tv_nsec);
    fd.ftLastAccessTime = FileTimeFromUnixTime(entry.accessed.tv_sec, entry.accessed.tv_nsec);
    fd.ftLastWriteTime = fd.ftCreationTime;
    if (!S_ISDIR(entry.mode)) {
        auto size = static_cast<ULONGLONG>(entry.size);
        fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        fd.nFileSizeLow = static_cast<DWORD>(size);
    }
    std::memcpy(fd.cFileName, name.c_str(), name.size() + 1);
}

void FillFindData(const std::string& name, const EntryStat& entry, WIN32_FIND_DATA& fd) {
    FillFindData(name, FoundStatOf(entry), fd);
}

// A link to nothing answers the link itself.
bool StatEntry(const std::string& path, EntryStat& entry) {
    if (lstat(path.c_str(), &entry.st) != 0)
        return false;
    entry.link = S_ISLNK(entry.st.st_mode);
    if (entry.link) {
        struct stat target {};
        if (stat(path.c_str(), &target) == 0)
            entry.st = target;
    }
    return true;
}

// The same for an entry of an open folder.
bool StatEntryAt(int folderFd, const std::string& name, EntryStat& entry) {
    if (fstatat(folderFd, name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.link = S_ISLNK(entry.st.st_mode);
    if (entry.link) {
        struct stat target {};
        if (fstatat(folderFd, name.c_str(), &target, 0) == 0)
            entry.st = target;
    }
    return true;
}

class FindObject : public KernelObject {
public:
    struct Found {
        std::string name;
        FoundStat stat;
    };
    std::vector<Found> entries;
    size_t next = 0;
};

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

bool MatchPlain(const char* p, const char* n) {
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*p == '*') {
            starP = p++;
            starN = n;
        } else if (*p == '?' || (*p && std::tolower(static_cast<unsigned char>(*p)) ==
                                           std::tolower(static_cast<unsigned char>(*n)))) {
            ++p;
            ++n;
        } else if (starP) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

// ---- copying ----

bool CopyContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

bool CopyFileImpl(const std::string& from, const std::string& to, bool failIfExists) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailPath(errno, from);
    struct stat st {};
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (failIfExists && Exists(to)) {
        ::close(in);
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    if (!IsDirectory(ParentOf(to))) {
        ::close(in);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Written beside the target and renamed into place, so that a failed copy never leaves a
    // half-written file under the target's name.
    std::string temp = to + ".kelocopyXXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    int out = mkstemp(tempName.data());
    if (out < 0) {
        int err = errno;
        ::close(in);
        return FailPath(err, to);
    }
    bool ok = CopyContents(in, out);
    int err = errno;
    if (ok) {
        fchmod(out, st.st_mode & 07777);
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
    }
    if (ok && ::close(out) != 0) {
        ok = false;
        err = errno;
    } else if (!ok) {
        ::close(out);
    }
    ::close(in);
    if (ok) {
        if (failIfExists) {
            // link refuses an existing target, so a file that appeared meanwhile survives.
            if (link(tempName.data(), to.c_str()) != 0) {
                ok = false;
                err = errno;
            }
            unlink(tempName.data());
        } else if (rename(tempName.data(), to.c_str()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        unlink(tempName.data());
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(err));
        return false;
    }
    return true;
}

} // namespace

// ---- handles and I/O ----

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                  LPSECURITY_ATTRIBUTES /*security*/, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
    std::string path;
    if (!ToPosix(fileName, path))
        return INVALID_HANDLE_VALUE;
    if (flagsAndAttributes & FILE_FLAG_OVERLAPPED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int mode = O_RDONLY;
    if (Reads(desiredAccess) && Writes(desiredAccess))
        mode = O_RDWR;
    else if (Writes(desiredAccess))
        mode = O_WRONLY;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the status
    // below refuses it before anything is read.
    mode |= O_CLOEXEC | O_NONBLOCK;
    mode_t perms = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (flagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) {
        // Scratch data is its owner's alone, and never reached through a link someone else
        // left in a shared folder.
        perms &= 0600;
        mode |= O_NOFOLLOW;
    }

    bool truncate = false;
    bool existed = false;
    int fd = -1;
    switch (creationDisposition) {
    case CREATE_NEW:
        fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            fd = ::open(path.c_str(), mode);
            truncate = creationDisposition == CREATE_ALWAYS;
        }
        break;
    case OPEN_EXISTING:
        fd = ::open(path.c_str(), mode);
        break;
    case TRUNCATE_EXISTING:
        if (!Writes(desiredAccess)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = ::open(path.c_str(), mode);
        truncate = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        int err = errno;
        if (err == EISDIR || err == ENXIO) // ENXIO: a socket, or a FIFO without a reader
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ErrorForPath(err, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    const bool folderAllowed = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    if (fstat(fd, &st) != 0 || (S_ISDIR(st.st_mode) && !folderAllowed) || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Reads and writes of devices wait as they always do (a regular file's never return early,
    // whatever the flag says, so a file costs no further calls here).
    if (!S_ISREG(st.st_mode))
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    std::uint64_t shareId;
    {
        auto& t = Shares();
        std::lock_guard guard(t.lock);
        auto& records = t.open[key];
        for (const auto& r : records) {
            if (!Compatible(r, desiredAccess, shareMode)) {
                ::close(fd);
                SetLastError(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
        }
        shareId = t.nextId++;
        records.push_back({shareId, desiredAccess, shareMode});
    }
    // The object owns the descriptor and its share record from here on.
    auto object = std::make_unique<FileObject>(fd, path, desiredAccess, key, shareId,
                                               (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE));
    if (truncate && ftruncate(fd, 0) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // A file to be deleted on close loses its name at once: only a handle that asked to share
    // its deletion could open it meanwhile, and a process killed before it closes the file
    // leaves nothing behind (scratch files hold up to a disc's worth).
    if ((flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) && S_ISREG(st.st_mode))
        object->Unname();
    HANDLE handle = NewKernelHandle(std::move(object));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    if (bytesRead)
        *bytesRead = 0;
    FileObject* f = FileForTransfer(file, buffer, bytesToRead, overlapped, Reads);
    if (!f)
        return FALSE;
    DWORD done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < bytesToRead) {
        ssize_t got = ::read(f->Fd(), bytes + done, bytesToRead - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (bytesRead)
                *bytesRead = done;
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten)
        *bytesWritten = 0;
    FileObject* f = FileForTransfer(file, buffer, bytesToWrite, overlapped, Writes);
    if (!f)
        return FALSE;
    DWORD done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < bytesToWrite) {
        ssize_t put = ::write(f->Fd(), bytes + done, bytesToWrite - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten)
                *bytesWritten = done;
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    LONGLONG base = 0;
    switch (moveMethod) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = lseek(f->Fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st {};
        if (fstat(f->Fd(), &st) != 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        base = st.st_size;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (base < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    LONGLONG target = 0;
    if (__builtin_add_overflow(base, distance.QuadPart, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    if (lseek(f->Fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (newPosition)
        newPosition->QuadPart = target;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod) {
    LARGE_INTEGER move;
    if (distanceHigh)
        move.QuadPart = static_cast<LONGLONG>(
            (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
            static_cast<DWORD>(distance));
    else
        move.QuadPart = distance; // sign-extended: a negative LONG moves backwards
    FileObject* f = FileOf(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    off_t before = lseek(f->Fd(), 0, SEEK_CUR);
    LARGE_INTEGER position;
    if (!SetFilePointerEx(file, move, &position, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (!distanceHigh && position.QuadPart > 0xFFFFFFFELL) {
        // Without a high part the caller could not see where the pointer went.
        lseek(f->Fd(), before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(position.QuadPart >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position.QuadPart);
}

BOOL SetEndOfFile(HANDLE file) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    if (!Writes(f->Access())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t position = lseek(f->Fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(f->Fd(), position) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (fstat(f->Fd(), &st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (size)
        size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL FlushFileBuffers(HANDLE file) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    if (fsync(f->Fd()) != 0 && errno != EINVAL) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (fstat(f->Fd(), &st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (creation)
        *creation = FileTimeFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (lastAccess)
        *lastAccess = FileTimeFromUnixTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (lastWrite)
        *lastWrite = FileTimeFromUnixTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    if (!information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (fstat(f->Fd(), &st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    WIN32_FIND_DATA fd;
    FillFindData("", EntryStat{st, false}, fd);
    std::memset(information, 0, sizeof *information);
    information->dwFileAttributes = fd.dwFileAttributes;
    information->ftCreationTime = fd.ftCreationTime;
    information->ftLastAccessTime = fd.ftLastAccessTime;
    information->ftLastWriteTime = fd.ftLastWriteTime;
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    information->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    information->nFileSizeHigh = fd.nFileSizeHigh;
    information->nFileSizeLow = fd.nFileSizeLow;
    information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    const auto index = static_cast<std::uint64_t>(st.st_ino);
    information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information->nFileIndexLow = static_cast<DWORD>(index);
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
    FileObject* f = FileOf(file);
    if (!f)
        return FALSE;
    auto toSpec = [](const FILETIME* ft) {
        timespec ts{};
        if (!ft) {
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        ULONGLONG q = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
        ts.tv_sec = UnixTimeFromFileTime(*ft);
        ts.tv_nsec = static_cast<long>((q % 10000000ULL) * 100);
        return ts;
    };
    timespec times[2] = {toSpec(lastAccess), toSpec(lastWrite)};
    if (futimens(f->Fd(), times) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// ---- names ----

BOOL DeleteFile(LPCSTR fileName) {
    std::string path;
    if (!ToPosix(fileName, path))
        return FALSE;
    if (OpenWithoutDeleteShare(path)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        int err = errno;
        SetLastError(err == EISDIR ? ERROR_ACCESS_DENIED : ErrorForPath(err, path));
        return FALSE;
    }
    ReleaseGoneTempFiles();
    return TRUE;
}

namespace {

// The end of a move through the disk: the new name, and with a copy its contents, lasting.
BOOL SyncMoved(const std::string& to, bool copied) {
    int err = copied ? SyncToDisk(to, false) : 0;
    if (err == 0)
        err = SyncToDisk(FolderOfPath(to), true);
    if (err != 0) {
        SetLastError(Win32ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags) {
    std::string from, to;
    if (!ToPosix(existingName, from) || !ToPosix(newName, to))
        return FALSE;
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0)
        return FailPath(errno, from);
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && Exists(to)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) && S_ISREG(st.st_mode);
    // The contents go to the disk before the name: a machine that fails between the two must
    // not leave the new name on an empty file in place of the old one.
    if (writeThrough) {
        if (const int err = SyncToDisk(from, false); err != 0)
            return FailPath(err, from);
    }
    if (rename(from.c_str(), to.c_str()) == 0) {
        ReleaseGoneTempFiles();
        return writeThrough ? SyncMoved(to, false) : TRUE;
    }
    int err = errno;
    if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(st.st_mode)) {
        if (!CopyFileImpl(from, to, !(flags & MOVEFILE_REPLACE_EXISTING)))
            return FALSE;
        if (writeThrough && !SyncMoved(to, true))
            return FALSE;
        if (unlink(from.c_str()) != 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        ReleaseGoneTempFiles();
        return TRUE;
    }
    if (err == EXDEV)
        SetLastError(ERROR_NOT_SAME_DEVICE);
    else if (err == EISDIR || err == ENOTEMPTY || err == EEXIST)
        SetLastError(ERROR_ACCESS_DENIED);
    else
        SetLastError(ErrorForPath(err, to));
    return FALSE;
}

BOOL MoveFile(LPCSTR existingName, LPCSTR newName) {
    // Files move across volumes as the system does; folders do not.
    return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
    std::string from, to;
    if (!ToPosix(existingName, from) || !ToPosix(newName, to))
        return FALSE;
    return CopyFileImpl(from, to, failIfExists) ? TRUE : FALSE;
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
    std::string path;
    if (!ToPosix(pathName, path))
        return FALSE;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (mkdir(path.c_str(), 0777) != 0) {
        int err = errno;
        SetLastError(err == EEXIST   ? ERROR_ALREADY_EXISTS
                     : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : Win32ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName) {
    std::string path;
    if (!ToPosix(pathName, path))
        return FALSE;
    if (rmdir(path.c_str()) != 0) {
        int err = errno;
        SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : ErrorForPath(err, path));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR fileName) {
    std::string path;
    if (!ToPosix(fileName, path))
        return INVALID_FILE_ATTRIBUTES;
    EntryStat st;
    if (!StatEntry(path, st)) {
        SetLastError(ErrorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    auto slash = trimmed.find_last_of('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    WIN32_FIND_DATA fd;
    FillFindData(name.substr(0, MAX_PATH - 1), st, fd);
    return fd.dwFileAttributes;
}

BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) {
    std::string path;
    if (!ToPosix(fileName, path))
        return FALSE;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return FailPath(errno, path);
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(path.c_str(), mode) != 0)
        return FailPath(errno, path);
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) {
        SetLastError(Win32ErrorFromErrno(errno));
        return 0;
    }
    return CopyString(cwd, size, buffer);
}

BOOL SetCurrentDirectory(LPCSTR pathName) {
    std::string path;
    if (!ToPosix(pathName, path))
        return FALSE;
    if (chdir(path.c_str()) != 0) {
        int err = errno;
        SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : ErrorForPath(err, path));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFullPathName(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (filePart)
        *filePart = nullptr;
    std::string path;
    if (!ToPosix(fileName, path))
        return 0;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd))) {
            SetLastError(Win32ErrorFromErrno(errno));
            return 0;
        }
        path = std::string(cwd) + "/" + path;
    }
    bool trailingSlash = path.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const auto& p : parts)
        full.append(1, '/').append(p);
    if (full.empty())
        full.assign(1, '/');
    else if (trailingSlash)
        full += "/";
    DWORD result = CopyString(full, size, buffer);
    if (result == full.size() && filePart && full.back() != '/')
        *filePart = buffer + full.find_last_of('/') + 1;
    return result;
}

// ---- searching ----

bool MatchWildcard(const char* pattern, const char* name) {
    if (!pattern || !name)
        return false;
    std::string p(pattern);
    if (p == "*.*" || p == "*")
        return true;
    if (MatchPlain(pattern, name))
        return true;
    // "name.*" also finds "name", and "name." finds names without an extension.
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0 &&
        MatchPlain(p.substr(0, p.size() - 2).c_str(), name))
        return true;
    if (p.size() >= 2 && p.back() == '.' && std::strchr(name, '.') == nullptr &&
        MatchPlain(p.substr(0, p.size() - 1).c_str(), name))
        return true;
    return false;
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA findData) {
    std::string path;
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!ToPosix(pattern, path))
        return INVALID_HANDLE_VALUE;
    if (path.back() == '/') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto slash = path.find_last_of('/');
    std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);

    auto search = std::make_unique<FindObject>();
    if (!HasWildcard(mask)) {
        EntryStat st;
        if (!StatEntry(path, st)) {
            SetLastError(ErrorForPath(errno, path));
            return INVALID_HANDLE_VALUE;
        }
        if (mask.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        search->entries.push_back({mask, FoundStatOf(st)});
    } else {
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            int err = errno;
            SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : Win32ErrorFromErrno(err));
            return INVALID_HANDLE_VALUE;
        }
        // In the program folder the libraries answer to "*.dll" under their real names.
        std::string altMask;
        if (EndsWithNoCase(mask, ".dll") && RealPathOr(folder) == RealPathOr(GetProgramFolder()))
            altMask = mask.substr(0, mask.size() - 4) + ".so";
        // The root lists no "." and ".." (asked of the open folder: no path to resolve).
        struct stat here {};
        struct stat root {};
        const bool isRoot = fstat(dirfd(dir), &here) == 0 && stat("/", &root) == 0 &&
                            here.st_dev == root.st_dev && here.st_ino == root.st_ino;
        // The names sorted without case as the system's own file system keeps them, so that
        // every run sees the same order; "." and ".." lead.
        struct Listed {
            int rank;
            std::string name;
            std::string folded; // the name in lower case, byte for byte: the sort's key
        };
        // The list is kept from one search to the next on a thread: a tree's folders are
        // searched one after another, and a list grown anew for each cost more than the search.
        thread_local std::vector<Listed> names;
        names.clear();
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (isRoot && (name == "." || name == ".."))
                continue;
            if (name.size() >= MAX_PATH)
                continue;
            if (MatchWildcard(mask.c_str(), name.c_str()) ||
                (!altMask.empty() && MatchWildcard(altMask.c_str(), name.c_str()))) {
                int rank = name == "." ? 0 : name == ".." ? 1 : 2;
                std::string folded(name.size(), '\0');
                for (size_t i = 0; i < name.size(); ++i)
                    folded[i] =
                        static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
                names.push_back({rank, std::move(name), std::move(folded)});
            }
        }
        // Each name is folded once: folding its bytes in every comparison made the sort the
        // larger part of listing a folder of similar names.
        std::sort(names.begin(), names.end(), [](const Listed& a, const Listed& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (const int order = a.folded.compare(b.folded))
                return order < 0;
            return a.name < b.name;
        });
        // Each entry's status relative to the open folder: no path to resolve again for each.
        const int folderFd = dirfd(dir);
        search->entries.reserve(names.size());
        for (auto& listed : names) {
            EntryStat st;
            if (!StatEntryAt(folderFd, listed.name, st))
                continue; // vanished meanwhile
            search->entries.push_back({std::move(listed.name), FoundStatOf(st)});
        }
        names.clear();
        if (names.capacity() > 4096)
            std::vector<Listed>().swap(names); // a huge folder's list is not kept
        closedir(dir);
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FillFindData(search->entries[0].name, search->entries[0].stat, *findData);
    search->next = 1;
    HANDLE handle = NewKernelHandle(std::move(search));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA findData) {
    auto* s = LookupKernelObject<FindObject>(search);
    if (!s)
        return FALSE;
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (s->next >= s->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const FindObject::Found& found = s->entries[s->next++];
    FillFindData(found.name, found.stat, *findData);
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    if (!LookupKernelObject<FindObject>(search))
        return FALSE;
    return CloseHandle(search);
}

// ---- temporary files ----

DWORD GetTempPath(DWORD size, LPSTR buffer) {
    std::string path = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env && *env && IsDirectory(env))
        path = env;
    if (path.back() != '/')
        path += '/';
    return CopyString(path, size, buffer);
}

UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    std::string folder;
    if (!tempFileName || !ToPosix(pathName, folder)) {
        if (!tempFileName)
            SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsDirectory(folder)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (folder.back() != '/')
        folder += '/';
    std::string prefix = prefixString ? std::string(prefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT number) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%X", number & 0xFFFF);
        return folder + prefix + hex + ".tmp";
    };
    if (unique != 0) {
        std::string name = nameFor(unique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique & 0xFFFF;
    }
    // The names are drawn at random, as mkstemp draws them: in a shared folder nobody can know
    // the next name in advance, take it first or make it point elsewhere. The file is made here,
    // never through a link, and only its owner may read it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            SetLastError(Win32ErrorFromErrno(errno));
            return 0;
        }
        char digits[16];
        std::snprintf(digits, sizeof digits, "%012llX",
                      static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFull));
        const std::string name = folder + prefix + digits + ".tmp";
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The file stays held while its name leads to it: a clean-up of leftovers in the
            // folder passes it over (it was made for a run under way).
            ReleaseGoneTempFiles();
            HoldTempFile(name, fd);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            const UINT number = static_cast<UINT>(random >> 48);
            return number != 0 ? number : 1;
        }
        if (errno != EEXIST) {
            SetLastError(Win32ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
