#include "Kelo/foundation/browse/FolderChecks.h"

#include "platform/win32/Clock.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

#include <cctype>
#include <vector>

namespace {

constexpr DWORD kChunkBytes = 64 * 1024;
constexpr DWORD kMaxBytes = 16 * 1024 * 1024;
constexpr DWORD kMaxMilliseconds = 5000;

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

int MeasureDriveReadSpeed(LPCSTR root) {
    if (root == nullptr || !isalpha(static_cast<unsigned char>(root[0])))
        return 0;
    const char letter = static_cast<char>(toupper(static_cast<unsigned char>(root[0])));
    std::string device;
    for (const VolumeEntry& entry : GetVolumeTable())
        if (entry.letter == letter)
            device = entry.device;
    if (device.empty())
        return 0;
    HANDLE file = CreateFile(LiteralPath(device).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    std::vector<unsigned char> buffer(kChunkBytes);
    const DWORD start = GetTickCount();
    DWORD elapsed = 0;
    unsigned long long total = 0;
    while (total < kMaxBytes && elapsed < kMaxMilliseconds) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), kChunkBytes, &got, nullptr) || got == 0)
            break;
        total += got;
        elapsed = GetTickCount() - start;
    }
    CloseHandle(file);
    if (total == 0)
        return 0;
    // A read quicker than the clock's step is taken as lasting one step.
    if (elapsed == 0)
        elapsed = 1;
    return static_cast<int>(total * 1000 / 1024 / elapsed);
}
