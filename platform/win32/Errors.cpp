/*
 * Keeps a last-error value per thread and turns errno values into Win32 codes, and codes into
 * English text, through two constant tables. FormatMessage checks the flags and leaves the text to
 * FormatSystemMessage, allocating the buffer first when asked. Failures in formatting or
 * allocating are stored as the last error too, so describing a code can replace the stored one:
 * read it before formatting. Allocated blocks come from the C heap and pass to the caller.
 */
#include "platform/win32/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each thread starts at ERROR_SUCCESS and sees only its own value, so no lock is needed.
// Formatting and allocation do not clear it on success, so after them it counts only when they
// report failure.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Several errno values share a code, such as EPERM, EACCES and EISDIR under ERROR_ACCESS_DENIED,
// so code that must tell them apart has to look at errno itself.
struct ErrnoMapping {
    int err;
    DWORD code;
};

// clang-format off
const ErrnoMapping kErrnoMap[] = {
    {0,            ERROR_SUCCESS},
    {EPERM,        ERROR_ACCESS_DENIED},
    {ENOENT,       ERROR_FILE_NOT_FOUND},
    {EIO,          ERROR_IO_DEVICE},
    {ENXIO,        ERROR_NOT_READY},
    {E2BIG,        ERROR_INVALID_PARAMETER},
    {EBADF,        ERROR_INVALID_HANDLE},
    {EAGAIN,       ERROR_SHARING_VIOLATION},
    {ENOMEM,       ERROR_NOT_ENOUGH_MEMORY},
    {EACCES,       ERROR_ACCESS_DENIED},
    {EFAULT,       ERROR_INVALID_PARAMETER},
    {EBUSY,        ERROR_BUSY},
    {EEXIST,       ERROR_FILE_EXISTS},
    {EXDEV,        ERROR_NOT_SAME_DEVICE},
    {ENODEV,       ERROR_BAD_UNIT},
    {ENOTDIR,      ERROR_PATH_NOT_FOUND},
    {EISDIR,       ERROR_ACCESS_DENIED},
    {EINVAL,       ERROR_INVALID_PARAMETER},
    {ENFILE,       ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE,       ERROR_TOO_MANY_OPEN_FILES},
    {ETXTBSY,      ERROR_SHARING_VIOLATION},
    {EFBIG,        ERROR_DISK_FULL},
    {ENOSPC,       ERROR_DISK_FULL},
    {ESPIPE,       ERROR_SEEK},
    {EROFS,        ERROR_WRITE_PROTECT},
    {EMLINK,       ERROR_TOO_MANY_OPEN_FILES},
    {EPIPE,        ERROR_BROKEN_PIPE},
    {EDQUOT,       ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY,    ERROR_DIR_NOT_EMPTY},
    {ELOOP,        ERROR_CANT_RESOLVE_FILENAME},
    {ENOSYS,       ERROR_CALL_NOT_IMPLEMENTED},
    {EOPNOTSUPP,   ERROR_NOT_SUPPORTED},
    {ETIMEDOUT,    ERROR_SEM_TIMEOUT},
    {ENOMEDIUM,    ERROR_NOT_READY},
    {ECANCELED,    ERROR_OPERATION_ABORTED},
    {EINTR,        ERROR_OPERATION_ABORTED},
};

// The text is stored without its closing line break, which FormatSystemMessage adds. Markers such
// as %1 stay as they are, because nothing here replaces them.
struct MessageText {
    DWORD code;
    const char* text;
};

// The system's own texts for the codes Kelo can meet.
const MessageText kMessages[] = {
    {ERROR_SUCCESS,              "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION,     "Incorrect function."},
    {ERROR_FILE_NOT_FOUND,       "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND,       "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES,  "The system cannot open the file."},
    {ERROR_ACCESS_DENIED,        "Access is denied."},
    {ERROR_INVALID_HANDLE,       "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY,    "Not enough storage is available to process this command."},
    {ERROR_INVALID_DRIVE,        "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY,    "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE,      "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES,        "There are no more files."},
    {ERROR_WRITE_PROTECT,        "The media is write protected."},
    {ERROR_BAD_UNIT,             "The system cannot find the device specified."},
    {ERROR_NOT_READY,            "The device is not ready."},
    {ERROR_CRC,                  "Data error (cyclic redundancy check)."},
    {ERROR_SEEK,                 "The drive cannot locate a specific area or track on the disk."},
    {ERROR_SECTOR_NOT_FOUND,     "The drive cannot find the sector requested."},
    {ERROR_WRITE_FAULT,          "The system cannot write to the specified device."},
    {ERROR_READ_FAULT,           "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE,          "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,    "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,       "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF,           "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL,     "The disk is full."},
    {ERROR_NOT_SUPPORTED,        "The request is not supported."},
    {ERROR_FILE_EXISTS,          "The file exists."},
    {ERROR_CANNOT_MAKE,          "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER,    "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE,          "The pipe has been ended."},
    {ERROR_OPEN_FAILED,          "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW,      "The file name is too long."},
    {ERROR_DISK_FULL,            "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT,          "The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER,  "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME,         "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND,        "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND,       "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK,        "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY,        "The directory is not empty."},
    {ERROR_BUSY,                 "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS,       "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT,       "%1 is not a valid Win32 application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE,       "The file is too large for this operation."},
    {ERROR_MORE_DATA,            "More data is available."},
    {ERROR_NO_MORE_ITEMS,        "No more data is available."},
    {ERROR_DIRECTORY,            "The directory name is invalid."},
    {ERROR_MR_MID_NOT_FOUND,     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_OPERATION_ABORTED,    "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_BADDB,                "The configuration registry database is corrupt."},
    {ERROR_BADKEY,               "The configuration registry key is invalid."},
    {ERROR_CANTOPEN,             "The configuration registry key could not be opened."},
    {ERROR_CANTREAD,             "The configuration registry key could not be read."},
    {ERROR_CANTWRITE,            "The configuration registry key could not be written."},
    {ERROR_INVALID_FLAGS,        "Invalid flags."},
    {ERROR_KEY_DELETED,          "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_MEDIA_IN_DRIVE,    "No media in drive."},
    {ERROR_IO_DEVICE,            "The request could not be performed because of an I/O device error."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {ERROR_TIMEOUT,              "This operation returned because the timeout period expired."},
};
// clang-format on

const char* MessageFor(DWORD code) {
    // The texts are literals, so the pointer stays valid and is never freed. A named code without
    // an entry, such as ERROR_NOT_OWNER, gives null just as an unknown number does.
    for (const auto& m : kMessages)
        if (m.code == code)
            return m.text;
    return nullptr;
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

// Does not touch the last error; the caller stores the result. As later library calls may change
// errno, it must be saved before any clean-up. Zero maps to ERROR_SUCCESS, not to the fallback.
DWORD Win32ErrorFromErrno(int err) {
    for (const auto& m : kErrnoMap)
        if (m.err == err)
            return m.code;
    return ERROR_GEN_FAILURE;
}

DWORD FormatSystemMessage(DWORD code, LPSTR buf, DWORD size) {
    // Looked up before the buffer is checked, so an unknown code with a null buffer gives
    // ERROR_MR_MID_NOT_FOUND.
    const char* text = MessageFor(code);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Size 0 must stop here: size - 1 below is unsigned and would wrap to 4294967295, letting the
    // copy run past the buffer.
    if (!buf || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string full = std::string(text) + "\r\n";
    DWORD n = static_cast<DWORD>(full.size());
    // One place is kept for the terminator. "Access is denied." has 17 characters, 19 with the
    // line break: size 20 takes it whole, while size 10 cuts it to "Access is" and returns 9. A
    // cut sets no error.
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buf, full.data(), n);
    buf[n] = '\0';
    return n;
}

DWORD FormatMessage(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
                    LPSTR buf, DWORD size, void* /*arguments*/) {
    // The system table is the one source, so its flag is required, and a string or module source
    // is refused even beside it.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!buf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Here buf is really the address of the caller's pointer, which is written only once the block
    // exists; on failure it keeps its old value.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Finding the text first gives the length to allocate and leaves no block to free for an
        // unknown code.
        const char* text = MessageFor(messageId);
        if (!text) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        // The 3 covers the line break and the terminator: ERROR_ACCESS_DENIED needs 17 + 3 = 20
        // bytes, and a size of 256 raises that to 256.
        DWORD need = static_cast<DWORD>(std::strlen(text)) + 3;
        if (need < size)
            need = size; // size is the minimum to allocate in this form
        auto* block = static_cast<char*>(LocalAlloc(LPTR, need));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // The block fits the whole text, so nothing is cut. From here it belongs to the caller,
        // who ends it with LocalFree.
        DWORD n = FormatSystemMessage(messageId, block, need);
        *reinterpret_cast<LPSTR*>(buf) = block;
        return n;
    }
    return FormatSystemMessage(messageId, buf, size);
}

// Only the LMEM_ZEROINIT bit is examined. A request for 0 bytes becomes 1, because malloc and
// calloc may answer 0 with null, which would read here as a lack of memory.
HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                      : std::malloc(bytes ? bytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

// Freeing null does nothing. The null result means success, so a caller can assign it back to
// clear its pointer.
HLOCAL LocalFree(HLOCAL mem) {
    std::free(mem);
    return nullptr;
}
