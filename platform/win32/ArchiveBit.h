// The archive attribute of a file (FILE_ATTRIBUTE_ARCHIVE): set when the file was written since
// the bit was last cleared. POSIX file systems keep no such bit, so clearing it stores the file's
// modification time and size in the user extended attribute "user.kelo.archive"; the bit reads as
// set while there is no such attribute or the file's time or size differ from it, so any later
// write sets it again. Where the file system holds no user extended attributes (or the file may
// not be written), the bit cannot be cleared and always reads as set. Paths are POSIX paths.
#pragma once

#include "platform/win32/WinTypes.h"

// TRUE when the archive bit of the file at path is set; FALSE when it is clear or the file does
// not exist (GetLastError is 0 for a clear bit).
BOOL IsArchiveBitSet(LPCSTR path);
// Clears the bit, leaving the file's times untouched. TRUE when it is clear afterwards; FALSE
// with the error of the file system when it cannot be cleared (no extended attributes there,
// no such file, no permission).
BOOL ClearArchiveBit(LPCSTR path);
// Sets the bit again (removes the stored stamp). TRUE also when it was set already.
BOOL SetArchiveBit(LPCSTR path);
