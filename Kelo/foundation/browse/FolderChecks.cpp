#include "Kelo/foundation/browse/FolderChecks.h"

#include "platform/win32/Clock.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

#include <cctype>
#include <vector>

namespace {

bool IsDrivePath(const CString& path) {
    return path.GetLength() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

} // namespace

BOOL CanCreateFileIn(LPCSTR folder) {
    if (folder == nullptr || *folder == '\0')
        return FALSE;
    char name[MAX_PATH];
    if (GetTempFileName(folder, "KELO", 0, name) == 0)
        return FALSE;
    HANDLE h = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const BOOL ok = h != INVALID_HANDLE_VALUE;
    if (ok)
        CloseHandle(h);
    DeleteFile(name);
    return ok;
}

FolderCheck CheckWritableFolder(CString& path) {
    path.TrimLeft(" \t");
    path.TrimRight(" \t");
    if (path.GetLength() < 2)
        return FolderCheck::TooShort;
    const char separator = path[0] == '/' ? '/' : '\\';
    const char last = path[path.GetLength() - 1];
    if (last != '/' && last != '\\')
        path += separator;
    if (IsDrivePath(path)) {
        path.SetAt(0, static_cast<char>(toupper(static_cast<unsigned char>(path[0]))));
        if (path[0] == 'A' || path[0] == 'B')
            return FolderCheck::FloppyDrive;
    }

    // The volume that holds the folder decides whether anything can be written there at all.
    const std::string posix = MapDosPath(path);
    if (posix.empty())
        return FolderCheck::NoFolder;
    if (const char letter = DriveLetterOfPath(posix)) {
        CString root;
        root.Format("%c:\\", letter);
        DWORD flags = 0;
        if (GetDriveType(root) == DRIVE_CDROM ||
            (GetVolumeInformation(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
             (flags & FILE_READ_ONLY_VOLUME) != 0))
            return FolderCheck::ReadOnlyVolume;
    }
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return FolderCheck::NoFolder;
    if (!CanCreateFileIn(path))
        return FolderCheck::NotWritable;
    return FolderCheck::Ok;
}
