#include "platform/win32/ReplacementFile.h"

#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name of up to 255 bytes keeps room for the random part and ".tmp".
constexpr size_t kLongestStem = 200;
// The random part: six bytes in lower-case hexadecimal.
constexpr size_t kRandomDigits = 12;
constexpr char kSuffix[] = ".tmp";
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomPart() {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Only the name's uniqueness rests on it; O_EXCL still refuses a name in use.
        static unsigned counter = 0;
        const unsigned mixed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mixed >> (i * 5));
    }
    char text[2 * sizeof bytes + 1] = {};
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

// Whether name is that of a new version of the file whose name starts with stem:
// "<stem>.<12 lower-case hexadecimal digits>.tmp", or of a new version of such a file in turn
// (a writer that writes its result through another, as the burn routine does for KeloMkIso).
bool IsNewVersionOf(const std::string& name, const std::string& stem) {
    constexpr size_t kPart = 1 + kRandomDigits + kSuffixLength;
    if (name.size() <= stem.size() || (name.size() - stem.size()) % kPart != 0 ||
        name.compare(0, stem.size(), stem) != 0)
        return false;
    for (size_t part = stem.size(); part < name.size(); part += kPart) {
        if (name[part] != '.' ||
            name.compare(part + 1 + kRandomDigits, kSuffixLength, kSuffix) != 0)
            return false;
        for (size_t i = part + 1; i < part + 1 + kRandomDigits; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (!std::isxdigit(c) || std::isupper(c))
                return false;
        }
    }
    return true;
}

// Removes the new versions of a file that writers killed before their Commit or Discard left
// beside it. A writer holds its file locked while it lives, so the file of one at work (in this
// process or another) is left alone; so is anything that is not a regular file of this user.
void RemoveLeftovers(const std::string& folder, const std::string& stem) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int at = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsNewVersionOf(name, stem))
            continue;
        const int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // The lock is taken on the file that still bears the name, or nothing is removed.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlinkat(at, name.c_str(), 0);
        ::close(fd);
    }
    closedir(dir);
}

// Copies the whole of from into to (both at their starts); errno is kept on failure.
bool CopyAll(int from, int to) {
    for (;;) {
        const ssize_t moved = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (moved == 0)
            return true;
        if (moved > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    // The kernel cannot copy between these two: through a buffer, from where it stopped.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
        }
    }
}

} // namespace

CReplacementFile::CReplacementFile(const std::string& target, Start start, unsigned newFileMode)
    : m_target(target) {
    if (m_target.empty()) {
        m_error = ERROR_PATH_NOT_FOUND;
        return;
    }
    struct stat st {};
    if (lstat(m_target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The file the link leads to is the one replaced; the link stays a link.
        if (char* real = realpath(m_target.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
    }
    if (stat(m_target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            m_inPlace = true;
            m_made = true;
            return;
        }
        // Renaming needs only the folder: a file this user may not write stays as it is.
        if (access(m_target.c_str(), W_OK) != 0) {
            Fail(errno);
            return;
        }
        m_replaces = true;
        m_mode = st.st_mode & 07777;
        m_owner = st.st_uid;
        m_group = st.st_gid;
    } else if (errno != ENOENT) {
        Fail(errno);
        return;
    }
    m_folder = FolderOfPath(m_target);
    const std::string stem = NameOf(m_target).substr(0, kLongestStem);
    RemoveLeftovers(m_folder, stem);
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && m_fd < 0 && err == EEXIST; ++attempt) {
        const std::string name = m_folder + "/" + stem + "." + RandomPart() + kSuffix;
        // A new file takes the mode the creation mask gives; a replacing one is private until
        // it takes the old file's mode.
        m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      m_replaces ? 0600 : newFileMode);
        if (m_fd >= 0) {
            m_temporary = name;
            // Held until the file has its place or is gone: the mark of a writer at work.
            (void)flock(m_fd, LOCK_EX | LOCK_NB);
        } else {
            err = errno;
        }
    }
    if (m_fd < 0) {
        Fail(err);
        if (err == ENOENT) // no such folder: the name the system gives a path that is not there
            m_error = ERROR_PATH_NOT_FOUND;
        return;
    }
    if (start == Start::kCopyOfOld && m_replaces) {
        const int old = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC);
        const bool copied = old >= 0 && CopyAll(old, m_fd);
        const int copyError = errno;
        if (old >= 0)
            ::close(old);
        if (!copied) {
            Discard();
            Fail(copyError);
            return;
        }
    }
    m_made = true;
}

CReplacementFile::~CReplacementFile() {
    Discard();
}

bool CReplacementFile::Fail(int err) {
    m_error = Win32ErrorFromErrno(err != 0 ? err : EIO);
    return false;
}

void CReplacementFile::Discard() {
    // Removed while still locked, so that no other writer takes it for one left by a kill.
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_made = m_inPlace && m_made;
}

bool CReplacementFile::Commit() {
    if (m_inPlace)
        return m_made;
    if (m_temporary.empty())
        return false;
    // The file now under the temporary name is the new version: a writer may have made it anew
    // there (the burn routine creates its image file afresh), so it is opened by the name, and
    // only as the regular file it must be.
    int err = 0;
    const int written = ::open(m_temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat held {};
    if (written < 0)
        err = errno;
    else if (fstat(written, &held) != 0)
        err = errno;
    else if (!S_ISREG(held.st_mode))
        err = EACCES;
    if (err == 0 && m_replaces) {
        if (held.st_uid != m_owner || held.st_gid != m_group)
            (void)fchown(written, m_owner, m_group); // only as far as the system lets this user
        if (fchmod(written, m_mode) != 0)
            err = errno;
    }
    if (err == 0 && fsync(written) != 0 && errno != EINVAL)
        err = errno;
    if (written >= 0 && ::close(written) != 0 && err == 0 && errno != EINTR)
        err = errno;
    // The temporary file stays locked until it has the target's name; the flush above has
    // made its contents lasting, whatever the close says.
    if (err == 0 && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        Discard();
        return Fail(err);
    }
    m_temporary.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The new name is made lasting too; the file is in its place already, whatever this says.
    (void)SyncToDisk(m_folder, true);
    return true;
}

std::string CReplacementFile::DescribeError() const {
    char text[256] = "";
    FormatSystemMessage(m_error, text, sizeof text);
    std::string said = text;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

bool ReplaceFileContents(const std::string& path, const std::string& data, unsigned newFileMode) {
    CReplacementFile file(path, CReplacementFile::Start::kEmpty, newFileMode);
    int err = 0;
    if (file.Made() && file.InPlace()) {
        // A device is no place for a settings file.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    for (size_t done = 0; file.Made() && done < data.size() && err == 0;) {
        const ssize_t put = ::write(file.Fd(), data.data() + done, data.size() - done);
        if (put > 0)
            done += static_cast<size_t>(put);
        else if (put == 0)
            err = ENOSPC;
        else if (errno != EINTR)
            err = errno;
    }
    if (!file.Made() || (err == 0 && !file.Commit())) {
        SetLastError(file.GetError());
        return false;
    }
    if (err != 0) {
        SetLastError(Win32ErrorFromErrno(err));
        return false;
    }
    return true;
}
