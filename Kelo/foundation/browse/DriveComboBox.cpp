#include "Kelo/foundation/browse/DriveComboBox.h"

#include "Kelo/foundation/browse/BrowseResource.h"
#include "Kelo/foundation/browse/BrowseSettings.h"
#include "Kelo/foundation/browse/DisplayFormat.h"
#include "Kelo/foundation/browse/ShellIconSource.h"
#include "loader/PluginLibrary.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"

#include <map>
#include <string>

namespace {

constexpr DWORD kMaxLabel = 64;

// Windows 95 from release B on, whose GetDiskFreeSpace stops at 2 GB.
bool IsWindows95OSR2() {
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info))
        return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion >= 4 &&
           info.szCSDVersion[0] != '\0' && info.szCSDVersion[1] > 'A';
}

// Drive speeds can be tested on Windows 95, and on Windows NT by a user who may write below
// HKEY_LOCAL_MACHINE.
bool CanReadPartitions() {
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info))
        return false;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    static const char kTestKey[] = "SOFTWARE\\Kelo Software\\AccessTest";
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &hKey, &disposition) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    RegDeleteKey(HKEY_LOCAL_MACHINE, kTestKey);
    return true;
}

// The shell's icon of a drive root, made once: the box borrows its icons.
HICON SharedDriveIcon(const CString& root) {
    static auto* icons = new std::map<std::string, HICON>;
    auto found = icons->find(root.Str());
    if (found != icons->end())
        return found->second;
    HICON hIcon = GetShellIconSource()->GetDriveIcon(root);
    if (hIcon != nullptr)
        (*icons)[root.Str()] = hIcon;
    return hIcon;
}

} // namespace

void ListDriveEntries(BOOL bAll, BOOL bShellIcons, std::vector<CDriveBoxEntry>& entries) {
    entries.clear();
    const DWORD mask = GetLogicalDrives();
    const bool speedColumn = CanReadPartitions();
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) == 0)
            continue;
        const char letter = static_cast<char>('A' + i);
        CDriveBoxEntry entry;
        entry.root.Format("%c:\\", letter);
        // The user knows the drive by where it is mounted ("/", "/home"), not by its letter.
        std::string mounted = MapDosPath(entry.root);
        if (mounted.size() > 1 && mounted.back() == '/')
            mounted.pop_back();
        const CString shown = mounted.empty() ? entry.root : CString(mounted.c_str());
        const UINT type = GetDriveType(entry.root);
        const bool floppy = type == DRIVE_REMOVABLE && (letter == 'A' || letter == 'B');

        bool described = false;
        if (!floppy && (type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_REMOTE ||
                        type == DRIVE_RAMDISK)) {
            char label[kMaxLabel + 1] = {};
            DWORD serial = 0;
            DWORD maxName = 0;
            DWORD flags = 0;
            if (GetVolumeInformation(entry.root, label, kMaxLabel, &serial, &maxName, &flags,
                                     nullptr, 0)) {
                DWORD sectorsPerCluster = 0;
                DWORD bytesPerSector = 0;
                DWORD freeClusters = 0;
                DWORD totalClusters = 0;
                double megabytes = 0;
                if (GetDiskFreeSpaceCompat(entry.root, &sectorsPerCluster, &bytesPerSector,
                                           &freeClusters, &totalClusters))
                    megabytes = static_cast<double>(freeClusters) * bytesPerSector *
                                sectorsPerCluster / 1048576.0;
                const CString free = FormatGroupedNumber(static_cast<long>(megabytes));
                if (label[0] != '\0')
                    entry.text.Format("%s [%s]\t?\t%s MB", static_cast<LPCTSTR>(shown), label,
                                      static_cast<LPCTSTR>(free));
                else
                    entry.text.Format("%s\t?\t%s MB", static_cast<LPCTSTR>(shown),
                                      static_cast<LPCTSTR>(free));
                described = true;
            }
        }
        if (!described)
            entry.text.Format("%s\t?\t?", static_cast<LPCTSTR>(shown));
        if (!speedColumn)
            entry.text.Delete(entry.text.Find('\t') + 1);

        if (bShellIcons) {
            if ((type == DRIVE_CDROM || floppy) && !bAll)
                continue;
            entry.nBitmapId = 0;
        } else {
            switch (type) {
            case DRIVE_REMOVABLE:
                if (floppy && !bAll)
                    continue;
                entry.nBitmapId = floppy ? IDB_DRIVE_FLOPPY : IDB_DRIVE_REMOVABLE;
                break;
            case DRIVE_FIXED:
                entry.nBitmapId = IDB_DRIVE_FIXED;
                break;
            case DRIVE_REMOTE:
                entry.nBitmapId = IDB_DRIVE_REMOTE;
                break;
            case DRIVE_RAMDISK:
                entry.nBitmapId = IDB_DRIVE_RAMDISK;
                break;
            case DRIVE_CDROM:
                if (!bAll)
                    continue;
                entry.nBitmapId = IDB_DRIVE_CDROM;
                break;
            default:
                continue;
            }
        }
        entries.push_back(entry);
    }
}

int CDriveComboBox::FillDrives(BOOL bAll) {
    ResetContent();
    std::vector<CDriveBoxEntry> entries;
    ListDriveEntries(bAll, GetDisplayShellIcons(), entries);
    m_roots.clear();
    for (const CDriveBoxEntry& entry : entries) {
        m_roots.push_back(entry.root);
        if (entry.nBitmapId != 0)
            AddItem(entry.text, entry.nBitmapId);
        else
            AddItem(entry.text, SharedDriveIcon(entry.root));
    }
    return 0;
}

CString CDriveComboBox::GetRoot(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_roots.size() ? m_roots[static_cast<size_t>(row)]
                                                                 : CString();
}

int CDriveComboBox::FindRoot(const CString& root) const {
    for (size_t i = 0; i < m_roots.size(); ++i)
        if (m_roots[i].CompareNoCase(root) == 0)
            return static_cast<int>(i);
    return -1;
}

BOOL GetDiskFreeSpaceCompat(LPCTSTR root, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector,
                            LPDWORD pFreeClusters, LPDWORD pTotalClusters) {
    if (root == nullptr || pSectorsPerCluster == nullptr || pBytesPerSector == nullptr ||
        pFreeClusters == nullptr || pTotalClusters == nullptr)
        return FALSE;
    if (!GetDiskFreeSpace(root, pSectorsPerCluster, pBytesPerSector, pFreeClusters, pTotalClusters))
        return FALSE;
    if (!IsWindows95OSR2())
        return TRUE;
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER totalFree{};
    if (!CallGetDiskFreeSpaceEx(root, &available, &total, &totalFree))
        return FALSE;
    const ULONGLONG clusterSize =
        static_cast<ULONGLONG>(*pBytesPerSector) * static_cast<ULONGLONG>(*pSectorsPerCluster);
    if (clusterSize == 0)
        return FALSE;
    *pFreeClusters = static_cast<DWORD>(available.QuadPart / clusterSize);
    *pTotalClusters = static_cast<DWORD>(total.QuadPart / clusterSize);
    return TRUE;
}

BOOL CallGetDiskFreeSpaceEx(LPCTSTR root, PULARGE_INTEGER pAvailableToCaller,
                            PULARGE_INTEGER pTotalBytes, PULARGE_INTEGER pTotalFreeBytes) {
    if (root == nullptr || pAvailableToCaller == nullptr || pTotalBytes == nullptr ||
        pTotalFreeBytes == nullptr || !IsWindows95OSR2())
        return FALSE;
    using GetDiskFreeSpaceExProc =
        BOOL (*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    GetDiskFreeSpaceExProc proc = nullptr;
    CPluginLibrary kernel;
    if (!kernel.Load("KERNEL32.DLL", Entry("GetDiskFreeSpaceExA", proc)))
        return FALSE;
    return proc(root, pAvailableToCaller, pTotalBytes, pTotalFreeBytes);
}
