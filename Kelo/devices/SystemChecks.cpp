#include "Kelo/devices/SystemChecks.h"

#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/MountDriver.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/ScsiScan.h"
#include "errlist/KeloError.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/mount/LinuxMountLayer.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Version.h"
#include "scsi/ScsiCmd.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// The dynamic-data root of Windows 95, where the configuration manager lists its devices.
HKEY const kDynData = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000006u));

// The NT miniport drivers by name; the first equal name gives the bus.
struct Miniport {
    const char* name;
    int bus;
};
// clang-format off
const Miniport kMiniports[] = {
    {"atapi", 2},   {"aic78xx", 1}, {"fd16_700", 1}, {"AHA-1X4", 1}, {"sparrow", 1},
    {"asc", 1},     {"amsint", 1},  {"atp850s", 1},  {"ini910", 1},  {"symc810", 1},
    {"flashpnt", 1}, {"Aha174x", 1}, {"Aha154x", 1}, {"arrow", 1},   {"GSNT", 1},
    {"c700", 1},    {"symc8xx", 1}, {"dcscsi", 1},
};
// clang-format on

struct WalkedDevice {
    CString name;
    int host;
    int target;
};

// Walks the bus for the given types; false when the SCSI layer does not start.
bool WalkDevices(const int* types, int count, std::vector<WalkedDevice>& devices) {
    if (SCSIInit(10) != 0)
        return false;
    int n = ScanScsiDevices(types, count);
    for (int i = 0; i < n; ++i) {
        WalkedDevice device{};
        char name[255] = {};
        GetScsiDevice(i, &device.host, &device.target, sizeof(name), name, 0, nullptr, 0, nullptr);
        TrimTrailingBlanks(name);
        device.name = name;
        devices.push_back(device);
    }
    FreeScsiDevices();
    SCSIExit();
    return true;
}

HKEY OpenKeyOf(const WalkedDevice& device, BOOL write) {
    CRecorder descriptor;
    descriptor.SetUp(device.name, "", device.host, device.target, -1);
    return OpenDeviceRegistryKey(descriptor, write);
}

// A decimal text value, or -1.
int ReadDecimalValue(HKEY key, const char* name) {
    char text[32] = {};
    DWORD size = sizeof(text) - 1;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS)
        return -1;
    text[std::min<DWORD>(size, sizeof(text) - 1)] = '\0';
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end == text ? -1 : int(value);
}

void ShowCheckMessage(const CString& text) {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void GetWindowsVersion(int* major, int* minor) {
    DWORD version = GetVersion();
    if (major != nullptr)
        *major = LOBYTE(LOWORD(version));
    if (minor != nullptr)
        *minor = HIBYTE(LOWORD(version));
}

BOOL IsWindowsNT() {
    return (GetVersion() & 0x80000000u) == 0;
}

BOOL IsWin32s() {
    int major = 0;
    GetWindowsVersion(&major, nullptr);
    return !IsWindowsNT() && major < 4;
}

BOOL IsWindows95() {
    int major = 0;
    GetWindowsVersion(&major, nullptr);
    return !IsWindowsNT() && major > 3;
}

BOOL IsWindows95OSR2() {
    if (!IsWindows95())
        return FALSE;
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info))
        return FALSE;
    return info.szCSDVersion[0] != '\0' && info.szCSDVersion[1] > 'A';
}

BOOL HasNTAdminRights() {
    if (!IsWindowsNT())
        return FALSE;
    HKEY key = nullptr;
    BOOL ok = RegCreateKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\KeloTest", &key) ==
              ERROR_SUCCESS;
    if (ok) {
        ok = RegSetValueEx(key, "Test", 0, REG_SZ, reinterpret_cast<const BYTE*>("42"), 3) ==
             ERROR_SUCCESS;
        RegCloseKey(key);
    }
    RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\KeloTest");
    return ok;
}

CString DeviceHardwareText(const CString& name) {
    // The blank after the eight vendor characters is dropped.
    CString text = CString("SCSI\\") + name.Left(8) + name.Mid(9);
    text.Replace(' ', '_');
    return text;
}

HKEY OpenDeviceRegistryKey(CRecorder& descriptor, BOOL write) {
    HKEY manager = nullptr;
    HKEY machine = nullptr;
    if (RegOpenKeyEx(kDynData, "Config Manager\\Enum", 0, KEY_READ, &manager) != ERROR_SUCCESS)
        return nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Enum", 0, KEY_READ, &machine) != ERROR_SUCCESS) {
        RegCloseKey(manager);
        return nullptr;
    }
    CString device = DeviceHardwareText(descriptor.GetName());
    HKEY found = nullptr;
    char subkey[MAX_PATH];
    for (DWORD index = 0;
         !found && RegEnumKey(manager, index, subkey, sizeof(subkey)) == ERROR_SUCCESS; ++index) {
        HKEY entry = nullptr;
        if (RegOpenKeyEx(manager, subkey, 0, KEY_READ, &entry) != ERROR_SUCCESS)
            continue;
        char hardware[301] = {};
        DWORD size = sizeof(hardware) - 1;
        DWORD type = 0;
        LONG read = RegQueryValueEx(entry, "HardwareKey", nullptr, &type,
                                    reinterpret_cast<BYTE*>(hardware), &size);
        RegCloseKey(entry);
        if (read != ERROR_SUCCESS)
            continue;
        hardware[std::min<DWORD>(size, sizeof(hardware) - 1)] = '\0';
        if (strncasecmp(hardware, device, std::size_t(device.GetLength())) != 0)
            continue;
        HKEY key = nullptr;
        if (RegOpenKeyEx(machine, hardware, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        // The adapter is not part of the entry: the first device with the target matches.
        if (ReadDecimalValue(key, "SCSILUN") != 0 ||
            ReadDecimalValue(key, "SCSITargetID") != descriptor.GetTarget()) {
            RegCloseKey(key);
            continue;
        }
        if (write) {
            RegCloseKey(key);
            key = nullptr;
            if (RegOpenKeyEx(machine, hardware, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
                continue;
        }
        found = key;
    }
    RegCloseKey(machine);
    RegCloseKey(manager);
    return found;
}

char FindMountDriverDrive(int host, int target, int lun) {
    if (IsWindowsNT())
        return 0;
    BYTE buffer[kMountInquiryBytes] = {};
    std::memcpy(buffer + kMountProbeOffset, kMountProbeText, sizeof(kMountProbeText));
    if (ScsiInquiryInto(host, target, lun, buffer, kMountInquiryBytes) != SCSI_COMP)
        return 0;
    if (std::memcmp(buffer + kMountProbeOffset, kMountReplyText, sizeof(kMountReplyText) - 1) !=
            0 ||
        buffer[kMountDriveIndexOffset] >= 26)
        return 0;
    return char('A' + buffer[kMountDriveIndexOffset]);
}

CString GetDriveLetterText(CRecorder& descriptor) {
    CString text;
    if (IsWindowsNT()) {
        if (CMountDriver* mount = GetMountDriver()) {
            CString vendor = descriptor.GetVendorText();
            CString product = descriptor.GetProductText();
            for (int drive = 0; drive < 26; ++drive) {
                BYTE record[kDriveRecordSize];
                if (!mount->GetDriveInfo(drive, record))
                    continue;
                const char* bytes = reinterpret_cast<const char*>(record);
                CString recordVendor(bytes, int(strnlen(bytes, 8)));
                CString recordProduct(bytes + 8, int(strnlen(bytes + 8, 16)));
                if (recordVendor.Compare(vendor) == 0 && recordProduct.Compare(product) == 0 &&
                    record[25] == descriptor.GetTarget() && record[26] == 0) {
                    text.Format("%c:\\", 'A' + drive);
                    return text;
                }
            }
        }
        // Without a mount driver the volume table knows the optical drives' letters.
        char letter =
            mountlayer::FindScsiDriveLetter(descriptor.GetHost(), descriptor.GetTarget(), 0);
        if (letter != 0)
            text.Format("%c:\\", letter);
        return text;
    }
    char letter = FindMountDriverDrive(descriptor.GetHost(), descriptor.GetTarget(), 0);
    if (letter != 0) {
        text.Format("%c:\\", letter);
        return text;
    }
    if (HKEY key = OpenDeviceRegistryKey(descriptor, FALSE)) {
        char value[8] = {};
        DWORD size = sizeof(value) - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, "CurrentDriveLetterAssignment", nullptr, &type,
                            reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            value[0] != '\0')
            text.Format("%c:\\", value[0]);
        RegCloseKey(key);
    }
    return text;
}

int GetDriveIndex(CRecorder& descriptor) {
    CString text = GetDriveLetterText(descriptor);
    if (text.IsEmpty())
        return -1;
    char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

int GetDriveBusType(CRecorder& descriptor) {
    if (IsWindowsNT()) {
        CString adapter = descriptor.GetAdapter();
        adapter.TrimRight(' ');
        for (const Miniport& miniport : kMiniports) {
            if (adapter.CompareNoCase(miniport.name) == 0)
                return miniport.bus;
        }
        // Adapters here are named after the Linux host drivers; sysfs knows the transport.
        return mountlayer::QueryScsiBusType(descriptor.GetHost(), descriptor.GetTarget(), 0);
    }
    CMountDriver* mount = GetMountDriver();
    if (IsWindows95() && mount != nullptr) {
        char letter = FindMountDriverDrive(descriptor.GetHost(), descriptor.GetTarget(), 0);
        BYTE record[kDriveRecordSize];
        if (letter != 0 && mount->GetDriveInfo(letter - 'A', record))
            return record[27] == 1 || record[27] == 2 ? record[27] : 0;
        return 0;
    }
    return IsWin32s() ? 1 : 0;
}

BOOL IsAutoInsertNotificationOn() {
    CKeloError* mark = CKeloError::GetLast();
    const int types[] = {4, 5};
    std::vector<WalkedDevice> devices;
    BOOL on = FALSE;
    if (WalkDevices(types, 2, devices)) {
        for (const WalkedDevice& device : devices) {
            HKEY key = OpenKeyOf(device, FALSE);
            if (key == nullptr)
                continue;
            BYTE value[4] = {};
            DWORD size = sizeof(value);
            DWORD type = 0;
            RegQueryValueEx(key, "AutoInsertNotification", nullptr, &type, value, &size);
            RegCloseKey(key);
            if (value[0] | value[1] | value[2] | value[3]) {
                on = TRUE;
                break;
            }
        }
    }
    CKeloError::RollbackTo(mark);
    return on;
}

void SetAutoInsertNotification(BOOL on) {
    CKeloError* mark = CKeloError::GetLast();
    const int types[] = {4, 5};
    std::vector<WalkedDevice> devices;
    if (WalkDevices(types, 2, devices)) {
        const BYTE value = on ? 1 : 0;
        for (const WalkedDevice& device : devices) {
            HKEY key = OpenKeyOf(device, TRUE);
            if (key == nullptr)
                continue;
            RegSetValueEx(key, "AutoInsertNotification", 0, REG_BINARY, &value, 1);
            RegCloseKey(key);
        }
    }
    CKeloError::RollbackTo(mark);
}

BOOL IsDisconnectOn() {
    CKeloError* mark = CKeloError::GetLast();
    const int types[] = {4, 5, 0};
    std::vector<WalkedDevice> devices;
    BOOL on = TRUE;
    if (WalkDevices(types, 3, devices)) {
        for (const WalkedDevice& device : devices) {
            HKEY key = OpenKeyOf(device, FALSE);
            if (key == nullptr)
                continue;
            // The bytes read replace the low bytes of a default of 1.
            BYTE value[4] = {1, 0, 0, 0};
            DWORD size = sizeof(value);
            DWORD type = 0;
            RegQueryValueEx(key, "Disconnect", nullptr, &type, value, &size);
            RegCloseKey(key);
            if ((value[0] | value[1] | value[2] | value[3]) == 0) {
                on = FALSE;
                break;
            }
        }
    }
    CKeloError::RollbackTo(mark);
    return on;
}

BOOL SetDisconnect(BOOL on) {
    const char* state = on ? "on" : "off";
    CKeloError* mark = CKeloError::GetLast();
    const int types[] = {4, 5, 0};
    std::vector<WalkedDevice> devices;
    if (!WalkDevices(types, 3, devices)) {
        CKeloError::RollbackTo(mark);
        CString text;
        text.Format("Can't turn %s Disconnect.\nPlease try it by yourself.", state);
        ShowCheckMessage(text);
        return FALSE;
    }
    BOOL all = TRUE;
    const BYTE wanted = on ? 1 : 0;
    for (const WalkedDevice& device : devices) {
        HKEY key = OpenKeyOf(device, TRUE);
        if (key == nullptr)
            continue; // nothing to set
        BYTE current = wanted;
        DWORD size = 1;
        DWORD type = REG_BINARY;
        // A value that cannot be read as one byte (missing, or longer) is left alone.
        if (RegQueryValueEx(key, "Disconnect", nullptr, &type, &current, &size) != ERROR_SUCCESS)
            current = wanted;
        if (current != wanted &&
            RegSetValueEx(key, "Disconnect", 0, type, &wanted, size) != ERROR_SUCCESS) {
            CString text;
            text.Format("Can't turn %s Disconnect for %s.\nPlease try it by yourself.", state,
                        static_cast<LPCSTR>(device.name));
            ShowCheckMessage(text);
            all = FALSE;
        }
        RegCloseKey(key);
    }
    CKeloError::RollbackTo(mark);
    return all;
}
