// A PFile over a file on disk. Failures keep the Win32 error code (read it with GetError) and
// append a CWinPFileError naming the path; nothing throws. A file that failed to open stays
// usable: every later Read, Write or Seek tries to open it again in the same mode.
#pragma once

#include "base/PFile.h"
#include "platform/win32/WinTypes.h"

// Open modes.
constexpr int kPFileRead = 1;      // an existing file, shared for reading
constexpr int kPFileWrite = 2;     // created, or emptied when it exists
constexpr int kPFileReadWrite = 3; // opened for update, created when missing

class WinPFile : public virtual PFile {
public:
    WinPFile(const char* path, int mode);
    ~WinPFile() override;
    WinPFile(const WinPFile&) = delete;
    WinPFile& operator=(const WinPFile&) = delete;

    // A new WinPFile on the same path and mode; null when there is no memory.
    PFile* Clone() override;
    int Write(const void* buf, unsigned len, unsigned* written) override;
    // Fills buf with len zero bytes first; -1 for a null buffer or count.
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return m_nError; }
    int GetPosition(int* pos) override;
    // Origin 0 returns 0 without moving; an origin above 3 returns 1.
    int Seek(int origin, int offset) override;
    // The next Read, Write or Seek opens the file again.
    int Close() override;
    // Copies at most MAX_PATH - 1 characters of the path: callers pass MAX_PATH buffers.
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    // Truncates at the current position; stores the error but records nothing.
    int SetEndOfFile() override;
    // Closes, then deletes the file.
    int Delete() override;

    int GetMode() const { return m_nMode; }
    // The whole path as given, never cut (GetName fills a MAX_PATH buffer).
    const char* GetPath() const { return m_pszPath ? m_pszPath : ""; }
    bool IsOpen() const;
    // The records of later failures name path rather than the file written: a new version that
    // grows under a temporary name beside the file it replaces is the user's file to them.
    void ShowAs(const char* path);

protected:
    // A file opened with these file attributes beside the mode's flags (TempPFile's scratch
    // files take FILE_ATTRIBUTE_TEMPORARY), now and whenever it is opened again.
    WinPFile(const char* path, int mode, DWORD attributes);
    // Opens the file in mode unless it is already open in it; 0 or the error.
    int Open(int mode);

private:
    int Fail(int line);

    int m_nMode = 0;
    int m_nError = 0;
    HANDLE m_hFile;
    char* m_pszPath = nullptr;
    char* m_pszShown = nullptr; // the path records name, when not m_pszPath
    DWORD m_dwAttributes;
};
