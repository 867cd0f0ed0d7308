#include "platform/afx/CFile.h"

#include "platform/afx/CException.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// LONG is 32 bits wide, as on Windows; the C library's LONG_MAX is that of a 64-bit long.
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

int Fd(UINT hFile) {
    return static_cast<int>(hFile);
}

void FillStatus(const struct stat& st, LPCTSTR lpszFileName, CFileStatus& rStatus) {
    rStatus = CFileStatus();
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    rStatus.m_size = st.st_size > kLongMax ? kLongMax : static_cast<LONG>(st.st_size);
    BYTE attribute = CFile::normal;
    if (S_ISDIR(st.st_mode))
        attribute |= CFile::directory;
    if ((st.st_mode & S_IWUSR) == 0)
        attribute |= CFile::readOnly;
    if (lpszFileName != nullptr) {
        const char* slash = std::strrchr(lpszFileName, '/');
        const char* name = slash != nullptr ? slash + 1 : lpszFileName;
        if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            attribute |= CFile::hidden;
        char* full = realpath(lpszFileName, nullptr);
        const char* shown = full != nullptr ? full : lpszFileName;
        std::snprintf(rStatus.m_szFullName, sizeof rStatus.m_szFullName, "%s", shown);
        std::free(full);
    }
    rStatus.m_attribute = attribute;
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(int hFile) : m_hFile(static_cast<UINT>(hFile)), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (pError != nullptr)
        pError->Clear();
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName = lpszFileName;

    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3) {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        if (pError != nullptr) {
            pError->m_cause = CFileException::generic;
            pError->m_lOsError = 87; // invalid parameter
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    if (nOpenFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }

    int err = 0;
    int fd = -1;
    if (lpszFileName == nullptr || *lpszFileName == '\0') {
        err = ENOENT;
    } else {
        // Without O_NONBLOCK, opening a FIFO named like a file waits for a writer that may never
        // come, and with it the window thread; the status below refuses it before anything is read.
        do {
            fd = ::open(lpszFileName, flags | O_NONBLOCK, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            err = errno == ENXIO ? EACCES : errno; // ENXIO: a socket, or a FIFO without a reader
        } else {
            // Win32 does not open folders, pipes or sockets as files.
            struct stat st;
            if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
                S_ISSOCK(st.st_mode)) {
                ::close(fd);
                fd = -1;
                err = EISDIR;
            } else {
                // Reads and writes of files and devices wait as they always do.
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            }
        }
    }
    if (fd < 0) {
        if (pError != nullptr) {
            pError->m_cause = CFileException::ErrnoToException(err);
            pError->m_lOsError = CFileException::ErrnoToOsError(err);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = static_cast<UINT>(fd);
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

CString CFile::GetFileName() const {
    int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    m_strFileName = lpszNewName;
}

void CFile::ThrowErrno(int nErrno) const {
    CFileException::ThrowErrno(nErrno, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(Fd(m_hFile), lOff, whence);
    if (pos < 0)
        ThrowErrno(errno == EINVAL ? ESPIPE : errno);
    if (pos > kLongMax)
        AfxThrowFileException(CFileException::badSeek, 131, m_strFileName);
    return static_cast<LONG>(pos);
}

DWORD CFile::GetPosition() const {
    off_t pos = ::lseek(Fd(m_hFile), 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    if (pos > static_cast<off_t>(0xFFFFFFFFu))
        AfxThrowFileException(CFileException::badSeek, 131, m_strFileName);
    return static_cast<DWORD>(pos);
}

DWORD CFile::GetLength() const {
    struct stat st;
    if (fstat(Fd(m_hFile), &st) != 0)
        ThrowErrno(errno);
    if (st.st_size > static_cast<off_t>(0xFFFFFFFFu))
        AfxThrowFileException(CFileException::badSeek, 131, m_strFileName);
    return static_cast<DWORD>(st.st_size);
}

void CFile::SetLength(DWORD dwNewLen) {
    if (::ftruncate(Fd(m_hFile), static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    UINT done = 0;
    BYTE* p = static_cast<BYTE*>(lpBuf);
    while (done < nCount) {
        ssize_t n = ::read(Fd(m_hFile), p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    UINT done = 0;
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    while (done < nCount) {
        ssize_t n = ::write(Fd(m_hFile), p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            ThrowErrno(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

void CFile::LockRange(DWORD dwPos, DWORD dwCount) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = dwPos;
    lock.l_len = dwCount;
    if (::fcntl(Fd(m_hFile), F_SETLK, &lock) != 0) {
        if (errno == EACCES || errno == EAGAIN || errno == EBADF)
            AfxThrowFileException(CFileException::lockViolation, 33, m_strFileName);
        ThrowErrno(errno);
    }
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = dwPos;
    lock.l_len = dwCount;
    if (::fcntl(Fd(m_hFile), F_SETLK, &lock) != 0)
        ThrowErrno(errno);
}

void CFile::Flush() {
    if (m_hFile == hFileNull)
        return;
    if (::fsync(Fd(m_hFile)) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close() {
    int err = 0;
    if (m_hFile != hFileNull && ::close(Fd(m_hFile)) != 0 && errno != EINTR)
        err = errno;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (err != 0)
        CFileException::ThrowErrno(err, nullptr);
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        ::close(Fd(m_hFile));
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CFile* CFile::Duplicate() const {
    if (m_hFile == hFileNull)
        return new CFile;
    int fd = ::fcntl(Fd(m_hFile), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowErrno(errno);
    CFile* pFile = new CFile(fd);
    pFile->m_bCloseOnDelete = TRUE;
    pFile->m_strFileName = m_strFileName;
    return pFile;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    struct stat st;
    if (m_hFile == hFileNull || fstat(Fd(m_hFile), &st) != 0) {
        rStatus = CFileStatus();
        return FALSE;
    }
    FillStatus(st, m_strFileName.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strFileName), rStatus);
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    struct stat st;
    if (lpszFileName == nullptr || ::stat(lpszFileName, &st) != 0) {
        rStatus = CFileStatus();
        return FALSE;
    }
    FillStatus(st, lpszFileName, rStatus);
    return TRUE;
}

void CFile::SetStatus(LPCTSTR lpszFileName, const CFileStatus& status) {
    struct stat st;
    if (::stat(lpszFileName, &st) != 0)
        CFileException::ThrowErrno(errno, lpszFileName);
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (status.m_attribute & readOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(lpszFileName, wanted) != 0)
        CFileException::ThrowErrno(errno, lpszFileName);
    if (status.m_mtime.GetTime() != 0) {
        struct timespec times[2];
        times[0].tv_sec =
            status.m_atime.GetTime() != 0 ? status.m_atime.GetTime() : status.m_mtime.GetTime();
        times[0].tv_nsec = 0;
        times[1].tv_sec = status.m_mtime.GetTime();
        times[1].tv_nsec = 0;
        if (::utimensat(AT_FDCWD, lpszFileName, times, 0) != 0)
            CFileException::ThrowErrno(errno, lpszFileName);
    }
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    // Win32 MoveFile does not replace an existing file.
    struct stat st;
    if (::lstat(lpszNewName, &st) == 0)
        CFileException::ThrowErrno(EEXIST, lpszOldName);
    if (::rename(lpszOldName, lpszNewName) != 0)
        CFileException::ThrowErrno(errno, lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
    if (::unlink(lpszFileName) != 0)
        CFileException::ThrowErrno(errno, lpszFileName);
}
