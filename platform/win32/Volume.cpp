#include "platform/win32/Volume.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Version.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <dirent.h>
#include <glob.h>

namespace {

struct VolumeState {
    std::mutex lock;
    bool built = false;
    bool testing = false;
    std::vector<VolumeEntry> table;
    // The optical drives of a bus that stands in for the machine's, or none.
    bool busDrives = false;
    std::vector<std::string> bus;
};

VolumeState& State() {
    static auto* state = new VolumeState;
    return *state;
}

// File systems that hold no user files of their own.
bool IsPseudoFileSystem(const std::string& type) {
    static const char* const kPseudo[] = {"proc",        "sysfs",
                                          "devtmpfs",    "devpts",
                                          "tmpfs",       "cgroup",
                                          "cgroup2",     "securityfs",
                                          "pstore",      "debugfs",
                                          "tracefs",     "mqueue",
                                          "hugetlbfs",   "configfs",
                                          "fusectl",     "bpf",
                                          "autofs",      "binfmt_misc",
                                          "overlay",     "nsfs",
                                          "rpc_pipefs",  "efivarfs",
                                          "squashfs",    "ramfs",
                                          "selinuxfs",   "fuse.gvfsd-fuse",
                                          "fuse.portal", "nfsd",
                                          "shm",         "none"};
    for (const char* p : kPseudo)
        if (type == p)
            return true;
    return false;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// /proc/mounts writes blanks and a few others as \ooo.
std::string UnescapeOctal(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// /dev/disk/by-label writes unsafe characters as \xHH.
std::string UnescapeHex(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf))
        return buf;
    return path;
}

std::string LabelOfDevice(const std::string& device) {
    if (device.empty() || device[0] != '/')
        return {};
    std::string real = RealPath(device);
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        if (RealPath(std::string("/dev/disk/by-label/") + e->d_name) == real) {
            label = UnescapeHex(e->d_name);
            break;
        }
    }
    closedir(dir);
    return label;
}

bool IsRemovableDevice(const std::string& device) {
    std::string real = RealPath(device);
    if (!StartsWith(real, "/dev/"))
        return false;
    std::string name = real.substr(5);
    // A partition's removable flag lives on its disk: strip the partition number.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::ifstream in("/sys/block/" + name + "/removable");
        int flag = 0;
        if (in >> flag)
            return flag == 1;
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
            name.pop_back();
        if (!name.empty() && name.back() == 'p' && StartsWith(name, "nvme"))
            name.pop_back();
    }
    return false;
}

UINT TypeOfMount(const std::string& device, const std::string& fsType) {
    if (fsType == "iso9660" || fsType == "udf" || StartsWith(device, "/dev/sr") ||
        StartsWith(RealPath(device), "/dev/sr"))
        return DRIVE_CDROM;
    static const char* const kRemote[] = {"nfs",        "nfs4",  "cifs", "smb3", "smbfs",
                                          "fuse.sshfs", "sshfs", "9p",   "afs",  "ceph"};
    for (const char* r : kRemote)
        if (fsType == r)
            return DRIVE_REMOTE;
    if (IsRemovableDevice(device))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of the letter after the table's last, added to the table; none after Z.
VolumeEntry* NextLetter(std::vector<VolumeEntry>& table) {
    if (table.back().letter == 'Z')
        return nullptr;
    VolumeEntry e;
    e.letter = static_cast<char>(table.back().letter + 1);
    table.push_back(e);
    return &table.back();
}

// An optical drive at the next letter; false when the letters are used up.
bool AddOpticalDrive(std::vector<VolumeEntry>& table, const std::string& device) {
    VolumeEntry* e = NextLetter(table);
    if (!e)
        return false;
    e->device = device;
    e->driveType = DRIVE_CDROM;
    return true;
}

std::vector<VolumeEntry> BuildSystemTable(bool busDrives, const std::vector<std::string>& bus) {
    std::vector<VolumeEntry> table;
    VolumeEntry root;
    root.letter = 'C';
    root.mountPoint = "/";
    root.driveType = DRIVE_FIXED;
    table.push_back(root);

    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, fsType, options;
        if (!(fields >> device >> mountPoint >> fsType >> options))
            continue;
        device = UnescapeOctal(device);
        mountPoint = UnescapeOctal(mountPoint);
        bool readOnly = options == "ro" || StartsWith(options, "ro,");
        if (mountPoint == "/") {
            table[0].device = device;
            table[0].fileSystem = fsType;
            table[0].readOnly = readOnly;
            continue;
        }
        if (IsPseudoFileSystem(fsType) || StartsWith(mountPoint, "/proc/") ||
            StartsWith(mountPoint, "/sys/") || StartsWith(mountPoint, "/dev/") ||
            StartsWith(mountPoint, "/run/") || mountPoint == "/proc" || mountPoint == "/sys" ||
            mountPoint == "/dev" || mountPoint == "/run" || !IsFolder(mountPoint))
            continue;
        auto same = std::find_if(table.begin(), table.end(),
                                 [&](const VolumeEntry& e) { return e.mountPoint == mountPoint; });
        if (same != table.end())
            continue;
        VolumeEntry* e = NextLetter(table);
        if (!e)
            break;
        e->mountPoint = mountPoint;
        e->device = device;
        e->fileSystem = fsType;
        e->driveType = TypeOfMount(device, fsType);
        e->readOnly = readOnly;
    }

    // The drives of a bus that stands in for the machine's take their places.
    for (const std::string& device : bus)
        if (!AddOpticalDrive(table, device))
            break;

    // Optical drives without a mounted disc still get their letter.
    glob_t found{};
    if (!busDrives && glob("/dev/sr[0-9]*", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::string device = found.gl_pathv[i];
            std::string real = RealPath(device);
            bool mounted = std::any_of(table.begin(), table.end(), [&](const VolumeEntry& e) {
                return !e.device.empty() && RealPath(e.device) == real;
            });
            if (!mounted)
                AddOpticalDrive(table, device);
        }
    }
    globfree(&found);

    for (auto& e : table)
        if (!e.mountPoint.empty())
            e.label = LabelOfDevice(e.device);
    return table;
}

std::vector<VolumeEntry> Table() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    if (!s.built) {
        s.table = BuildSystemTable(s.busDrives, s.bus);
        s.built = true;
    }
    return s.table;
}

bool FindEntry(char letter, VolumeEntry& out) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& e : Table())
        if (e.letter == letter) {
            out = e;
            return true;
        }
    return false;
}

bool HasDriveLetter(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// True for "C:", "C:\" and "C:/".
bool IsDriveRoot(const char* path) {
    return HasDriveLetter(path) &&
           (path[2] == '\0' || ((path[2] == '\\' || path[2] == '/') && path[3] == '\0'));
}

// The entry that a root or path names: a drive root by its letter, any other path by the
// longest mount point that holds it. Sets the error and returns false when there is none.
bool EntryForPath(LPCSTR path, VolumeEntry& out, std::string& posixPath) {
    if (!path) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd))) {
            SetLastError(Win32ErrorFromErrno(errno));
            return false;
        }
        posixPath = cwd;
    } else if (HasDriveLetter(path)) {
        if (!FindEntry(path[0], out)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        if (out.mountPoint.empty()) {
            SetLastError(ERROR_NOT_READY);
            return false;
        }
        posixPath = MapDosPath(path);
        return true;
    } else {
        posixPath = MapDosPath(path);
    }
    char letter = DriveLetterOfPath(posixPath);
    if (!letter || !FindEntry(letter, out)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::string FileSystemDisplayName(const std::string& type) {
    if (type == "iso9660")
        return "CDFS";
    if (type == "vfat" || type == "msdos")
        return "FAT";
    if (type == "ntfs" || type == "ntfs3")
        return "NTFS";
    std::string upper = type;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer)
        return true;
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

std::vector<VolumeEntry> GetVolumeTable() {
    return Table();
}

void SetBusOpticalDrives(const std::vector<std::string>& devices) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.busDrives = true;
    s.bus = devices;
    if (!s.testing)
        s.built = false;
}

void SetVolumeTableForTesting(const std::vector<VolumeEntry>& table) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.table = table;
    s.built = !table.empty();
    s.testing = !table.empty();
}

std::string LiteralPath(const std::string& posixPath) {
    return kLiteralPathPrefix + posixPath;
}

std::string MapDosPath(const char* path) {
    if (!path)
        return {};
    constexpr size_t kPrefixLength = sizeof kLiteralPathPrefix - 1;
    if (std::strncmp(path, kLiteralPathPrefix, kPrefixLength) == 0)
        return path + kPrefixLength;
    std::string converted(path);
    std::replace(converted.begin(), converted.end(), '\\', '/');
    if (!HasDriveLetter(path))
        return converted;
    VolumeEntry entry;
    if (!FindEntry(path[0], entry) || entry.mountPoint.empty())
        return {};
    std::string rest = converted.substr(2);
    std::string mount = entry.mountPoint;
    while (mount.size() > 1 && mount.back() == '/')
        mount.pop_back();
    if (rest.empty())
        return mount;
    if (rest[0] != '/')
        rest = "/" + rest;
    return mount == "/" ? rest : mount + rest;
}

std::string ShownPath(const char* path) {
    const std::string mapped = MapDosPath(path);
    return mapped.empty() && path ? path : mapped;
}

char DriveLetterOfPath(const std::string& posixPath) {
    char best = 0;
    size_t bestLength = 0;
    for (const auto& e : Table()) {
        if (e.mountPoint.empty())
            continue;
        std::string mount = e.mountPoint;
        while (mount.size() > 1 && mount.back() == '/')
            mount.pop_back();
        bool inside =
            mount == "/" ? posixPath.size() > 0 && posixPath[0] == '/'
                         : posixPath.compare(0, mount.size(), mount) == 0 &&
                               (posixPath.size() == mount.size() || posixPath[mount.size()] == '/');
        if (inside && (best == 0 || mount.size() > bestLength)) {
            best = e.letter;
            bestLength = mount.size();
        }
    }
    return best;
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const auto& e : Table())
        if (e.letter >= 'A' && e.letter <= 'Z')
            mask |= 1u << (e.letter - 'A');
    return mask;
}

DWORD GetLogicalDriveStrings(DWORD size, LPSTR buffer) {
    std::string all;
    for (const auto& e : Table()) {
        all += e.letter;
        all += ":\\";
        all += '\0';
    }
    DWORD length = static_cast<DWORD>(all.size());
    if (!buffer || size < length + 1)
        return length + 1;
    std::memcpy(buffer, all.data(), length);
    buffer[length] = '\0';
    return length;
}

UINT GetDriveType(LPCSTR rootPathName) {
    VolumeEntry entry;
    if (!rootPathName) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd)))
            return DRIVE_UNKNOWN;
        char letter = DriveLetterOfPath(cwd);
        return letter && FindEntry(letter, entry) ? entry.driveType : DRIVE_NO_ROOT_DIR;
    }
    if (IsDriveRoot(rootPathName))
        return FindEntry(rootPathName[0], entry) ? entry.driveType : DRIVE_NO_ROOT_DIR;
    // A POSIX mount point answers for its volume.
    std::string posix = MapDosPath(rootPathName);
    while (posix.size() > 1 && posix.back() == '/')
        posix.pop_back();
    for (const auto& e : Table())
        if (!e.mountPoint.empty() && e.mountPoint == posix)
            return e.driveType;
    return DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable,
                        PULARGE_INTEGER totalNumberOfBytes,
                        PULARGE_INTEGER totalNumberOfFreeBytes) {
    VolumeEntry entry;
    std::string posix;
    if (!EntryForPath(directoryName, entry, posix))
        return FALSE;
    struct statvfs fs {};
    if (statvfs(posix.c_str(), &fs) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (freeBytesAvailable)
        freeBytesAvailable->QuadPart = static_cast<ULONGLONG>(fs.f_bavail) * unit;
    if (totalNumberOfBytes)
        totalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(fs.f_blocks) * unit;
    if (totalNumberOfFreeBytes)
        totalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(fs.f_bfree) * unit;
    return TRUE;
}

BOOL GetDiskFreeSpace(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                      LPDWORD numberOfFreeClusters, LPDWORD totalNumberOfClusters) {
    VolumeEntry entry;
    std::string posix;
    if (!EntryForPath(rootPathName, entry, posix))
        return FALSE;
    struct statvfs fs {};
    if (statvfs(posix.c_str(), &fs) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    constexpr ULONGLONG kSector = 512;
    ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    ULONGLONG spc = std::max<ULONGLONG>(1, unit / kSector);
    ULONGLONG cluster = spc * kSector;
    ULONGLONG freeBytes = static_cast<ULONGLONG>(fs.f_bavail) * unit;
    ULONGLONG totalBytes = static_cast<ULONGLONG>(fs.f_blocks) * unit;
    PlatformIdentity id = GetPlatformIdentity();
    if (id == PlatformIdentity::Windows95 || id == PlatformIdentity::Windows95OSR2) {
        // Windows 95 never reported more than 2 GB less one 32 KB cluster.
        constexpr ULONGLONG kCap = 2147483648ULL - 32768ULL;
        freeBytes = std::min(freeBytes, kCap);
        totalBytes = std::min(totalBytes, kCap);
    }
    ULONGLONG freeClusters = std::min<ULONGLONG>(freeBytes / cluster, 0xFFFFFFFFULL);
    ULONGLONG totalClusters = std::min<ULONGLONG>(totalBytes / cluster, 0xFFFFFFFFULL);
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(spc);
    if (bytesPerSector)
        *bytesPerSector = static_cast<DWORD>(kSector);
    if (numberOfFreeClusters)
        *numberOfFreeClusters = static_cast<DWORD>(freeClusters);
    if (totalNumberOfClusters)
        *totalNumberOfClusters = static_cast<DWORD>(totalClusters);
    return TRUE;
}

BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                          LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                          LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                          DWORD fileSystemNameSize) {
    VolumeEntry entry;
    std::string posix;
    if (!EntryForPath(rootPathName, entry, posix))
        return FALSE;
    std::string label = entry.label;
    if (label.empty() && entry.mountPoint != "/") {
        auto slash = entry.mountPoint.find_last_of('/');
        label = slash == std::string::npos ? entry.mountPoint : entry.mountPoint.substr(slash + 1);
    }
    DWORD serial = entry.serial;
    if (serial == 0) {
        struct stat st {};
        if (stat(entry.mountPoint.c_str(), &st) == 0)
            serial = static_cast<DWORD>(st.st_dev ^ (static_cast<ULONGLONG>(st.st_dev) >> 32));
    }
    if (!CopyOut(label, volumeNameBuffer, volumeNameSize) ||
        !CopyOut(FileSystemDisplayName(entry.fileSystem), fileSystemNameBuffer, fileSystemNameSize))
        return FALSE;
    if (volumeSerialNumber)
        *volumeSerialNumber = serial;
    if (maximumComponentLength)
        *maximumComponentLength = 255;
    if (fileSystemFlags) {
        *fileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        if (entry.fileSystem != "vfat" && entry.fileSystem != "msdos" &&
            entry.fileSystem != "iso9660" && entry.fileSystem != "ntfs" &&
            entry.fileSystem != "ntfs3" && entry.fileSystem != "exfat")
            *fileSystemFlags |= FILE_CASE_SENSITIVE_SEARCH;
        if (entry.readOnly || entry.driveType == DRIVE_CDROM)
            *fileSystemFlags |= FILE_READ_ONLY_VOLUME;
    }
    return TRUE;
}
