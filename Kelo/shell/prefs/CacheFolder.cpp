#include "Kelo/shell/prefs/CacheFolder.h"

#include "Kelo/compilations/hfs/DriveSpeedTest.h"
#include "Kelo/shell/KeloSettings.h"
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

CacheFolderCheck CheckCacheFolder(CString& path) {
    path.TrimLeft(" \t");
    path.TrimRight(" \t");
    if (path.GetLength() < 2)
        return CacheFolderCheck::TooShort;
    const char separator = path[0] == '/' ? '/' : '\\';
    const char last = path[path.GetLength() - 1];
    if (last != '/' && last != '\\')
        path += separator;
    if (IsDrivePath(path)) {
        path.SetAt(0, static_cast<char>(toupper(static_cast<unsigned char>(path[0]))));
        if (path[0] == 'A' || path[0] == 'B')
            return CacheFolderCheck::FloppyDrive;
    }

    // The volume that holds the folder decides whether anything can be written there at all.
    const std::string posix = MapDosPath(path);
    if (posix.empty())
        return CacheFolderCheck::NoFolder;
    if (const char letter = DriveLetterOfPath(posix)) {
        CString root;
        root.Format("%c:\\", letter);
        DWORD flags = 0;
        if (GetDriveType(root) == DRIVE_CDROM ||
            (GetVolumeInformation(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
             (flags & FILE_READ_ONLY_VOLUME) != 0))
            return CacheFolderCheck::ReadOnlyVolume;
    }
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return CacheFolderCheck::NoFolder;
    if (!CanCreateFileIn(path))
        return CacheFolderCheck::NotWritable;
    return CacheFolderCheck::Ok;
}

int MeasureDriveReadSpeed(LPCSTR root) {
    return CDriveSpeedTest(root).Measure();
}
