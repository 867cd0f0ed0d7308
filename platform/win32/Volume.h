// The volume table: drive letters for the machine's volumes and optical drives. C: is "/",
// further letters go to the real file systems of /proc/mounts and then to the optical drives
// (/dev/sr*) that are not mounted, or to the optical drives of a bus that stands in for the
// machine's. Drive roots are written "C:\" as Kelo writes them.
#pragma once

#include "platform/win32/Clock.h"
#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_READ_ONLY_VOLUME 0x00080000

struct VolumeEntry {
    char letter = 0;        // 'C' .. 'Z'
    std::string mountPoint; // empty for an optical drive without a mounted disc
    UINT driveType = DRIVE_FIXED;
    std::string device;     // "/dev/sr0", or empty
    std::string label;      // empty: the last component of the mount point
    std::string fileSystem; // "ext4", "iso9660", ...
    DWORD serial = 0;       // 0: derived from the device number of the mount point
    bool readOnly = false;
};

// The current table (built from the system on first use).
std::vector<VolumeEntry> GetVolumeTable();
// Installs a table for a test; an empty table goes back to the system's.
void SetVolumeTableForTesting(const std::vector<VolumeEntry>& table);
// The optical drives of a bus that stands in for the machine's (the virtual bus of a run): they
// take the letters of the machine's optical drives, after its volumes, in the order given; each
// is named by the text it answers as its device. A table a test installed stays as it is.
void SetBusOpticalDrives(const std::vector<std::string>& devices);

// The POSIX path for a Win32-style path: backslashes become '/', and a drive letter ("C:\x",
// "c:x", "C:") is replaced by the letter's mount point. A path without a drive letter is only
// converted; a letter outside the table, or an optical drive without a disc, gives an empty
// string. A path behind the literal prefix (below) is answered as it is.
std::string MapDosPath(const char* path);
// A path as the user knows it, for a message: MapDosPath's answer, or the path as it stands where
// that is empty (a letter outside the table). Empty for null.
std::string ShownPath(const char* path);

// "\\?\" in front of a path turns the mapping off, as that prefix turns off all parsing on
// the system Kelo was designed for: what follows is a POSIX path taken byte for byte, of any
// length. On Linux a backslash is an ordinary character of a name, so every path that comes from
// the file system itself (a folder being read, a file found in it) travels in this form.
constexpr char kLiteralPathPrefix[] = "\\\\?\\";
// The literal form of a POSIX path.
std::string LiteralPath(const std::string& posixPath);

// The drive letter whose mount point holds a POSIX path (the longest match), or 0.
char DriveLetterOfPath(const std::string& posixPath);

// Bit 0 for A:, bit 2 for C:, ...
DWORD GetLogicalDrives();
// "C:\\\0D:\\\0\0"; returns the characters placed without the final zero, or the size needed
// when the buffer is too small.
DWORD GetLogicalDriveStrings(DWORD size, LPSTR buffer);
// For a root "C:\" (or "C:", or null for the current folder's drive); DRIVE_NO_ROOT_DIR for a
// letter outside the table or a path that is not a root.
UINT GetDriveType(LPCSTR rootPathName);

// Free space of the volume holding a root or folder; ERROR_NOT_READY for an optical drive
// without a disc. GetDiskFreeSpace reports clusters of the file system's block size in 512-byte
// sectors, the counts held to 32 bits; posing as Windows 95 it caps both sizes just below 2 GB
// as that system did.
BOOL GetDiskFreeSpace(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                      LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters);
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable,
                        PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);

// Label (the file system's label from /dev/disk/by-label where known, else the last component
// of the mount point, "" for "/"), serial number, maximum name length, flags and file-system
// name ("EXT4", "ISO9660", ...; "CDFS" for an ISO 9660 disc as the system names it).
BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                          LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                          LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                          DWORD fileSystemNameSize);
