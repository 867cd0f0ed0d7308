// Files, folders, searches and temporary files over POSIX. Paths are POSIX paths; a path may
// also use backslashes as separators and a drive letter ("C:\dir\file"), which MapDosPath turns
// into the mapped POSIX path. Every failure sets GetLastError to the mapped Win32 code.
#pragma once

#include "platform/win32/Clock.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Overlapped I/O is not supported: ReadFile and WriteFile refuse a non-null record.
struct OVERLAPPED {
    std::uintptr_t Internal;
    std::uintptr_t InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// Access, sharing, creation dispositions and attributes of CreateFile.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
// The move returns once the file's contents and its new name are on the disk: a file put in
// place of another after it was written survives a failure of the machine whole or not at all.
#define MOVEFILE_WRITE_THROUGH 0x00000008

// Opens or creates a file; INVALID_HANDLE_VALUE on failure. A file opened for writing by one
// handle without FILE_SHARE_WRITE refuses a second writer (ERROR_SHARING_VIOLATION) within this
// process; folders open only with FILE_FLAG_BACKUP_SEMANTICS (for GetFileInformationByHandle),
// otherwise ERROR_ACCESS_DENIED. A FIFO or a socket is never opened (ERROR_ACCESS_DENIED): the
// call does not wait for a writer at the other end. With
// FILE_ATTRIBUTE_TEMPORARY a new file is readable by its owner only (mode 0600) and a symbolic link
// is never followed.
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                  LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);

// ReadFile at the end of the file succeeds with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);

// Moves the file pointer; with distanceHigh the distance is the 64-bit value of both parts and
// the new high part is stored back. Returns the new low part, or INVALID_SET_FILE_POINTER with
// ERROR_NEGATIVE_SEEK for a position before the start (the pointer stays where it was).
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                      DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
// The low part of the size (INVALID_FILE_SIZE on failure; check GetLastError when the size
// itself may be 0xFFFFFFFF) and the high part in sizeHigh.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
// The volume serial number and the file index together name one file of the machine (the device
// and inode numbers), whatever path it was opened by.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);

BOOL DeleteFile(LPCSTR fileName);
// Fails with ERROR_ALREADY_EXISTS when the target exists (MoveFileEx can replace it).
BOOL MoveFile(LPCSTR existingName, LPCSTR newName);
BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags);
// Copies contents and modification time; with failIfExists an existing target gives
// ERROR_FILE_EXISTS. The copy is written beside the target and renamed into place.
BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR pathName);

// FILE_ATTRIBUTE_DIRECTORY, _READONLY (no write permission), _HIDDEN (a name starting with '.'),
// _DEVICE (neither a regular file nor a folder: a FIFO, a socket, a device, a link to nothing),
// _REPARSE_POINT (a symbolic link; the other attributes are its target's) or _NORMAL;
// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributes(LPCSTR fileName);
// Only FILE_ATTRIBUTE_READONLY has an effect (it clears the write permissions).
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);

// Both return the characters placed, or the size needed (terminator included) when the buffer
// is too small, or 0 on failure.
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR pathName);
// The absolute POSIX path of a name, with "." and ".." resolved by text; filePart (when given)
// points at the last component inside buffer, or is null when the path ends with '/'.
DWORD GetFullPathName(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart);

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATA*;

// Searches a folder for names matching the last component of pattern ('*' and '?', without
// case; "*.*" matches every name, "." and ".." included as the system lists them outside a
// root). "*.dll" in the program folder lists the shared libraries (*.so) there. A pattern
// without wildcards finds that one entry. Returns INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (nothing matches) or ERROR_PATH_NOT_FOUND (no such folder).
// Names longer than MAX_PATH - 1 are skipped. Attributes as GetFileAttributes gives them.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA findData);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA findData);
BOOL FindClose(HANDLE search);

// True when name matches a Win32 wildcard pattern ('*', '?'), without case.
bool MatchWildcard(const char* pattern, const char* name);

// $TMPDIR (when it names a folder) or /tmp, with a trailing '/'. Returns the characters placed,
// or the size needed (terminator included) when the buffer is too small.
DWORD GetTempPath(DWORD size, LPSTR buffer);
// With unique 0: makes "<path>/<first 3 characters of prefix><12 random hex digits>.tmp" in
// tempFileName (MAX_PATH bytes) and creates the file empty, new (never through a link) and
// readable by its owner only (mode 0600); returns a non-zero number. Otherwise the name is only
// formed from unique, "<prefix><hex of unique's low 16 bits>.tmp", and that is returned.
// Returns 0 on failure.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
