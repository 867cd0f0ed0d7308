/*
 * Carries out the PFile operations with Win32 calls on one handle. The constructor opens the file;
 * Write, Read and Seek go through Open first, which returns at once while the handle is live in
 * the same mode and otherwise tries the path again. GetPosition, GetSize and SetEndOfFile take the
 * handle as it stands. A failed Win32 call ends in Fail, which stores the code and makes a record;
 * SetEndOfFile only stores it. Bad arguments are turned away without a record.
 */
#include "base/WinPFile.h"

#include "base/WinPFileError.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The source that WinPFile's records name, and the lines they carry.
constexpr const char* kSource = "winpfile.cpp";
// One number for each recorded operation, so that a record tells which call failed; they do not
// follow the position of the code here.
constexpr int kLineOpen = 89;
constexpr int kLineWrite = 144;
constexpr int kLineRead = 180;
constexpr int kLineSeek = 222;
constexpr int kLineGetPosition = 255;
constexpr int kLineGetSize = 281;
constexpr int kLineClose = 307;
constexpr int kLineDelete = 331;

} // namespace

WinPFile::WinPFile(const char* path, int mode) : WinPFile(path, mode, FILE_ATTRIBUTE_NORMAL) {}

WinPFile::WinPFile(const char* path, int mode, DWORD attributes)
    : m_hFile(INVALID_HANDLE_VALUE), m_pszPath(strdup(path ? path : "")),
      m_dwAttributes(attributes) {
    Open(mode);
}

WinPFile::~WinPFile() {
    // Inside a destructor the call stays with this class, so the handle of a CScratchPFile, whose
    // own Close does nothing, is closed here too.
    if (IsOpen())
        Close();
    free(m_pszPath);
    free(m_pszShown);
}

void WinPFile::ShowAs(const char* path) {
    free(m_pszShown);
    m_pszShown = path ? strdup(path) : nullptr;
}

bool WinPFile::IsOpen() const {
    return m_hFile != INVALID_HANDLE_VALUE;
}

int WinPFile::Fail(int line) {
    // Must come first: making the record may run calls that change the thread's last error.
    m_nError = static_cast<int>(GetLastError());
    if (m_nError == 0)
        m_nError = ERROR_GEN_FAILURE; // a failure must never read as success
    new CWinPFileError(kSource, line, m_nError, m_pszShown ? m_pszShown : m_pszPath);
    return m_nError;
}

int WinPFile::Open(int mode) {
    if (mode == m_nMode && IsOpen())
        return 0;
    // The old handle must go before the new open, since the writing modes share the file with
    // nobody.
    Close();
    m_nMode = mode;
    m_nError = 0;
    switch (mode) {
    case kPFileRead:
        m_hFile = CreateFile(m_pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             m_dwAttributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        break;
    // CREATE_ALWAYS applies to a reopen as well: a Write after Close starts again with an empty
    // file.
    case kPFileWrite:
        m_hFile = CreateFile(m_pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             m_dwAttributes | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        break;
    case kPFileReadWrite:
        m_hFile = CreateFile(m_pszPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             m_dwAttributes | FILE_FLAG_RANDOM_ACCESS, nullptr);
        break;
    default:
        m_hFile = INVALID_HANDLE_VALUE;
        // No system call has failed here, so the code that Fail will read is set by hand.
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    }
    if (!IsOpen())
        return Fail(kLineOpen);
    return GetError();
}

PFile* WinPFile::Clone() {
    // The clone opens the path itself and has its own handle and position, starting at 0. It is
    // returned even when that open failed; its GetError tells.
    return new (std::nothrow) WinPFile(m_pszPath, m_nMode);
}

int WinPFile::Write(const void* buf, unsigned len, unsigned* written) {
    if (written)
        *written = 0;
    // A null buffer is accepted with a length of 0.
    if (!buf && len != 0)
        return -1;
    if (Open(m_nMode) != 0)
        return m_nError;
    DWORD done = 0;
    if (!WriteFile(m_hFile, buf, len, &done, nullptr))
        return Fail(kLineWrite);
    if (written)
        *written = done;
    m_nError = 0;
    return 0;
}

int WinPFile::Read(void* buf, unsigned len, unsigned* read) {
    if (!buf || !read)
        return -1;
    // A short read leaves zeros behind the data: 16 bytes asked of a 10-byte file give read 10 and
    // six zero bytes, and still return 0.
    memset(buf, 0, len);
    *read = 0;
    if (Open(m_nMode) != 0)
        return m_nError;
    DWORD done = 0;
    if (!ReadFile(m_hFile, buf, len, &done, nullptr))
        return Fail(kLineRead);
    *read = done;
    m_nError = 0;
    return 0;
}

int WinPFile::Seek(int origin, int offset) {
    if (Open(m_nMode) != 0)
        return m_nError;
    DWORD method;
    switch (origin) {
    // Even this origin has opened a closed file by now.
    case kPFileNoMove:
        return 0;
    case kPFileBegin:
        method = FILE_BEGIN;
        break;
    case kPFileEnd:
        method = FILE_END;
        break;
    case kPFileCurrent:
        method = FILE_CURRENT;
        break;
    default:
        return 1;
    }
    // INVALID_SET_FILE_POINTER alone does not prove a failure; the last error decides, so a stale
    // one must be cleared first.
    SetLastError(0);
    if (SetFilePointer(m_hFile, offset, nullptr, method) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)
        return Fail(kLineSeek);
    m_nError = 0;
    return 0;
}

int WinPFile::GetPosition(int* pos) {
    if (!pos)
        return -1;
    SetLastError(0);
    DWORD position = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != 0)
        return Fail(kLineGetPosition);
    *pos = static_cast<int>(position);
    m_nError = 0;
    return 0;
}

int WinPFile::GetSize(int* size) {
    if (!size)
        return -1;
    SetLastError(0);
    DWORD high = 0;
    DWORD bytes = GetFileSize(m_hFile, &high);
    if (bytes == INVALID_FILE_SIZE && GetLastError() != 0)
        return Fail(kLineGetSize);
    // A size the answer cannot hold is refused: cut to an int, a file of 4.5 GB read as one of
    // 205 MB and a file of 2.5 GB as one of a negative size.
    if (high != 0 || bytes > static_cast<DWORD>(INT_MAX)) {
        // GetFileSize succeeded and left no error, so Fail needs this code to report the real
        // reason.
        SetLastError(ERROR_FILE_TOO_LARGE);
        return Fail(kLineGetSize);
    }
    *size = static_cast<int>(bytes);
    m_nError = 0;
    return 0;
}

int WinPFile::SetEndOfFile() {
    // The :: reaches the Win32 function, which this method's own name hides.
    if (!::SetEndOfFile(m_hFile)) {
        m_nError = static_cast<int>(GetLastError());
        if (m_nError == 0)
            m_nError = ERROR_GEN_FAILURE;
        return m_nError;
    }
    m_nError = 0;
    return 0;
}

int WinPFile::Close() {
    if (!IsOpen())
        return 0;
    HANDLE handle = m_hFile;
    // Cleared before the call, so a handle whose closing fails is not closed a second time.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle))
        return Fail(kLineClose);
    return 0;
}

int WinPFile::Delete() {
    // The handle was opened without delete sharing, so DeleteFile would fail while it is open.
    Close();
    if (!DeleteFile(m_pszPath))
        return Fail(kLineDelete);
    m_nError = 0;
    return 0;
}

char* WinPFile::GetName(char* buf) {
    if (!buf)
        return nullptr;
    const char* path = m_pszPath ? m_pszPath : "";
    size_t length = strnlen(path, MAX_PATH - 1);
    memcpy(buf, path, length);
    buf[length] = '\0';
    return buf;
}
