#include "Kelo/devices/MountDriver.h"

#include "formats/Bytes.h"
#include "platform/mount/MountIoctl.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Module.h"
#include "platform/win32/Version.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>

namespace {

constexpr int kDrives = 26;

// Requests of the mount driver.
constexpr DWORD kReqDriverValue = 3;
constexpr DWORD kReqServedDrives = 4;
constexpr DWORD kReqMount = 5;
constexpr DWORD kReqDriveByte = 6;
constexpr DWORD kReqFirstSwitch = 7;
constexpr DWORD kReqSecondSwitch = 8;
constexpr DWORD kReqVersion = 9;
constexpr DWORD kReqParameterBlock = 10;
constexpr DWORD kReqRequestBlock = 11;
constexpr DWORD kReqDriverState = 12;
constexpr DWORD kReqDriveInfo = 13;
constexpr DWORD kReqSendValue = 14;
constexpr DWORD kReqRegister = 15;
constexpr DWORD kReqDriveFlag = 16;
constexpr DWORD kReqAnnounced = 17;
constexpr DWORD kReqDriverData = 18;

bool PlatformBitSet() {
    return (GetVersion() & 0x80000000u) != 0;
}

// The 12-byte record of a mount request; false when a number could not be written.
[[nodiscard]] bool PutMountRecord(std::span<BYTE, 12> record, int drive, BYTE a, BYTE b, int c,
                                  int d) {
    std::fill(record.begin(), record.end(), BYTE(0));
    record[0] = BYTE(drive);
    record[1] = a;
    record[2] = b;
    return PutLE32(record, 4, DWORD(c)) && PutLE32(record, 8, DWORD(d));
}

std::mutex g_sinkLock;
VolumeArrivalSink g_sink;

} // namespace

void SetVolumeArrivalSink(VolumeArrivalSink sink) {
    std::lock_guard guard(g_sinkLock);
    g_sink = std::move(sink);
}

// ---------------------------------------------------------------------------------------------
// The base: every operation a stub.

CMountDriver::CMountDriver() = default;
CMountDriver::~CMountDriver() = default;

BOOL CMountDriver::IsActive(int) {
    return FALSE;
}
BOOL CMountDriver::Mount(int, BYTE, BYTE, int, int) {
    return FALSE;
}
BOOL CMountDriver::ReadDriveByte(int, BYTE*) {
    return FALSE;
}
BOOL CMountDriver::GetServedDrives(DWORD*) {
    return FALSE;
}
BOOL CMountDriver::ServesDrive(int) {
    return FALSE;
}
BOOL CMountDriver::SetFirstSwitch(DWORD, DWORD, DWORD*) {
    return FALSE;
}
BOOL CMountDriver::GetFirstSwitches(DWORD*) {
    return FALSE;
}
BOOL CMountDriver::IsFirstSwitchOn(int) {
    return FALSE;
}
BOOL CMountDriver::SetSecondSwitch(DWORD, DWORD, DWORD*) {
    return FALSE;
}
BOOL CMountDriver::GetSecondSwitches(DWORD*) {
    return FALSE;
}
BOOL CMountDriver::IsSecondSwitchOn(int) {
    return FALSE;
}
BOOL CMountDriver::PassRequestBlock(int, DWORD) {
    return FALSE;
}
BOOL CMountDriver::SetDriverState(DWORD) {
    return FALSE;
}
BOOL CMountDriver::GetDriveInfo(int, BYTE*) {
    return FALSE;
}
BOOL CMountDriver::QueryDriveFlag(int, BOOL*) {
    return FALSE;
}
int CMountDriver::FindDrive(int, int, int) {
    return kNoDrive;
}
BOOL CMountDriver::QueryDriverData(DWORD, void*, DWORD) {
    return FALSE;
}
BOOL CMountDriver::InstallDriver() {
    return FALSE;
}
BOOL CMountDriver::CanInstallDriver() {
    return FALSE;
}

void CMountDriver::RefreshDrive(int drive) {
    if (drive < 0 || drive >= kDrives)
        return;
    char pattern[] = "A:\\*.*";
    pattern[0] = char('A' + drive);
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(pattern, &data);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

CString CMountDriver::GetDriverFilePath() {
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, sizeof(path));
    CString folder(path);
    folder = folder.Left(folder.ReverseFind('/') + 1);
    return folder + (PlatformBitSet() ? "ZIRUVE95.VUV" : "DAZAZADI.ZIR");
}

BOOL CMountDriver::IsVersionCompatible(int clientType, WORD version) {
    bool win95 = PlatformBitSet();
    WORD minimum;
    switch (clientType) {
    case kMountClientProgram:
        minimum = win95 ? 0x010F : 0x0200;
        break;
    case kMountClientShell:
        minimum = win95 ? 0x010E : 0x0201;
        break;
    case kMountClientReserved:
        minimum = win95 ? 0x0201 : 0x0200;
        break;
    default:
        minimum = 0x010F;
        break;
    }
    return HIBYTE(version) == HIBYTE(minimum) && LOBYTE(version) >= LOBYTE(minimum);
}

void CMountDriver::AnnounceVolume(int drive) {
    BYTE record[20] = {};
    if (!PutLE32(record, 0, 20) ||                 // size
        !PutLE32(record, 4, 2) ||                  // a volume
        !PutLE32(record, 12, DWORD(1) << drive) || // unit mask
        !PutU8(record, 16, 1))                     // media arrived
        return;
    std::lock_guard guard(g_sinkLock);
    if (g_sink)
        g_sink(record, sizeof(record));
}

// ---------------------------------------------------------------------------------------------
// Windows 95: the driver device.

CMountDriver95::CMountDriver95(int clientType) {
    m_hDevice = CreateDeviceFile(MOUNT_DEVICE_95, 0, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE);
    if (m_hDevice == INVALID_HANDLE_VALUE)
        return;
    BYTE in[4];
    BYTE out[2] = {};
    DWORD returned = 0;
    WORD version = 0;
    if (!PutLE32(in, 0, DWORD(clientType)) ||
        !Ioctl(kReqVersion, in, sizeof(in), out, sizeof(out), &returned) || returned < 2 ||
        !ReadLE16(out, 0, version) || !IsVersionCompatible(clientType, version)) {
        CloseHandle(m_hDevice);
        m_hDevice = INVALID_HANDLE_VALUE;
    }
}

CMountDriver95::~CMountDriver95() {
    if (m_hDevice != INVALID_HANDLE_VALUE)
        CloseHandle(m_hDevice);
}

BOOL CMountDriver95::Ioctl(DWORD request, const void* in, DWORD inSize, void* out, DWORD outSize,
                           DWORD* returned) {
    DWORD count = 0;
    BOOL ok = DeviceIoControl(m_hDevice, request, const_cast<void*>(in), inSize, out, outSize,
                              &count, nullptr);
    if (returned != nullptr)
        *returned = count;
    return ok;
}

BOOL CMountDriver95::IsActive(int) {
    return m_hDevice != INVALID_HANDLE_VALUE;
}

BOOL CMountDriver95::Mount(int drive, BYTE a, BYTE b, int c, int d) {
    if (!IsActive(drive) || drive < 0 || drive >= kDrives)
        return FALSE;
    RefreshDrive(drive);
    BYTE record[12];
    if (!PutMountRecord(record, drive, a, b, c, d) ||
        !Ioctl(kReqMount, record, sizeof(record), nullptr, 0))
        return FALSE;
    AnnounceVolume(drive);
    return TRUE;
}

BOOL CMountDriver95::ReadDriveByte(int drive, BYTE* out) {
    if (!IsActive(drive) || out == nullptr)
        return FALSE;
    BYTE in = BYTE(drive);
    DWORD returned = 0;
    return Ioctl(kReqDriveByte, &in, 1, out, 1, &returned) && returned >= 1;
}

BOOL CMountDriver95::GetServedDrives(DWORD* mask) {
    if (!IsActive(0) || mask == nullptr)
        return FALSE;
    BYTE out[4] = {};
    DWORD returned = 0;
    if (!Ioctl(kReqServedDrives, nullptr, 0, out, sizeof(out), &returned) || returned < 4 ||
        !ReadLE32(out, 0, *mask))
        return FALSE;
    return TRUE;
}

BOOL CMountDriver95::ServesDrive(int drive) {
    DWORD mask = 0;
    if (drive < 0 || drive >= kDrives || !GetServedDrives(&mask))
        return FALSE;
    return (mask >> drive & 1) != 0;
}

BOOL CMountDriver95::SetSwitch(DWORD request, DWORD drives, DWORD values, DWORD* previous) {
    if (!IsActive(0))
        return FALSE;
    BYTE in[8];
    BYTE out[4] = {};
    DWORD returned = 0;
    DWORD before = 0;
    if (!PutLE32(in, 0, drives) || !PutLE32(in, 4, values) ||
        !Ioctl(request, in, sizeof(in), out, sizeof(out), &returned) || returned < 4 ||
        !ReadLE32(out, 0, before))
        return FALSE;
    if (previous != nullptr)
        *previous = before;
    return TRUE;
}

BOOL CMountDriver95::GetSwitches(DWORD request, DWORD* mask) {
    DWORD answer = 0;
    if (!SetSwitch(request, 0, 0, &answer))
        return FALSE;
    if (mask != nullptr)
        *mask = answer;
    return TRUE;
}

BOOL CMountDriver95::SetFirstSwitch(DWORD drives, DWORD values, DWORD* previous) {
    return SetSwitch(kReqFirstSwitch, drives, values, previous);
}
BOOL CMountDriver95::GetFirstSwitches(DWORD* mask) {
    return GetSwitches(kReqFirstSwitch, mask);
}
BOOL CMountDriver95::IsFirstSwitchOn(int drive) {
    if (!IsActive(drive))
        return FALSE;
    DWORD mask = 0;
    if (!GetFirstSwitches(&mask))
        return TRUE; // a driver that cannot say is taken as watching
    return drive >= 0 && drive < kDrives && (mask >> drive & 1) != 0;
}
BOOL CMountDriver95::SetSecondSwitch(DWORD drives, DWORD values, DWORD* previous) {
    return SetSwitch(kReqSecondSwitch, drives, values, previous);
}
BOOL CMountDriver95::GetSecondSwitches(DWORD* mask) {
    return GetSwitches(kReqSecondSwitch, mask);
}
BOOL CMountDriver95::IsSecondSwitchOn(int drive) {
    if (!IsActive(drive))
        return FALSE;
    DWORD mask = 0;
    if (!GetSecondSwitches(&mask))
        return TRUE;
    return drive >= 0 && drive < kDrives && (mask >> drive & 1) != 0;
}

BOOL CMountDriver95::PassRequestBlock(int drive, DWORD value) {
    if (!IsActive(drive))
        return FALSE;
    BYTE in[8] = {BYTE(drive)};
    return PutLE32(in, 4, value) && Ioctl(kReqRequestBlock, in, sizeof(in), nullptr, 0);
}

BOOL CMountDriver95::SetDriverState(DWORD value) {
    BYTE in[4];
    return PutLE32(in, 0, value) && Ioctl(kReqDriverState, in, sizeof(in), nullptr, 0);
}

BOOL CMountDriver95::GetDriveInfo(int drive, BYTE* record) {
    if (!IsActive(drive) || record == nullptr)
        return FALSE;
    BYTE in = BYTE(drive);
    BYTE out[kDriveRecordSize] = {};
    DWORD returned = 0;
    // A short answer is no record.
    if (!Ioctl(kReqDriveInfo, &in, 1, out, sizeof(out), &returned) || returned < sizeof(out))
        return FALSE;
    std::memcpy(record, out, sizeof(out));
    return TRUE;
}

BOOL CMountDriver95::QueryDriveFlag(int drive, BOOL* out) {
    if (!IsActive(drive))
        return FALSE;
    BYTE in = BYTE(drive);
    BYTE answer = 0;
    DWORD returned = 0;
    if (!Ioctl(kReqDriveFlag, &in, 1, &answer, 1, &returned) || returned < 1)
        return FALSE;
    if (out != nullptr)
        *out = answer != 0;
    return TRUE;
}

BOOL CMountDriver95::QueryDriverData(DWORD value, void* out, DWORD size) {
    BYTE in[4];
    return PutLE32(in, 0, value) && Ioctl(kReqDriverData, in, sizeof(in), out, size);
}

BOOL CMountDriver95::InstallDriver() {
    // The driver would go into the system's own folder; this platform has none to install
    // into, and Kelo changes nothing system-wide by itself.
    return FALSE;
}

BOOL CMountDriver95::CanInstallDriver() {
    DWORD attributes = GetFileAttributes(GetDriverFilePath());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

DWORD CMountDriver95::QueryDriverValue() {
    if (!IsActive(0))
        return 0;
    BYTE out[4] = {};
    DWORD returned = 0;
    DWORD value = 0;
    if (!Ioctl(kReqDriverValue, nullptr, 0, out, sizeof(out), &returned) || returned < 4 ||
        !ReadLE32(out, 0, value))
        return 0;
    return value;
}

BOOL CMountDriver95::SendParameterBlock(const BYTE* in, BYTE* out) {
    if (!IsActive(0) || in == nullptr || out == nullptr)
        return FALSE;
    return Ioctl(kReqParameterBlock, in, 48, out, 4);
}

BOOL CMountDriver95::SendDriverValue(DWORD value) {
    if (!IsActive(0))
        return FALSE;
    BYTE in[4];
    return PutLE32(in, 0, value) && Ioctl(kReqSendValue, in, sizeof(in), nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Windows NT: requests on each CD drive's volume.

CMountDriverNT::CMountDriverNT(int clientType) {
    for (HANDLE& h : m_hDrives)
        h = INVALID_HANDLE_VALUE;
    for (int drive = 0; drive < kDrives; ++drive) {
        char root[] = "A:\\";
        root[0] = char('A' + drive);
        if (GetDriveType(root) != DRIVE_CDROM)
            continue;
        bool served = false;
        BYTE in[4];
        BYTE answer[2] = {};
        DWORD returned = 0;
        WORD version = 0;
        if (PutLE32(in, 0, DWORD(clientType)) &&
            DriveIoctl(drive, kReqVersion, in, sizeof(in), answer, sizeof(answer), TRUE,
                       &returned) &&
            returned >= 2 && ReadLE16(answer, 0, version) &&
            IsVersionCompatible(clientType, version)) {
            BYTE address[8] = {};
            if (DriveIoctl(drive, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, address, sizeof(address),
                           FALSE, &returned) &&
                returned >= sizeof(address)) {
                // Port, path, target, LUN, drive.
                BYTE registration[5] = {address[4], address[5], address[6], address[7],
                                        BYTE(drive)};
                served = DriveIoctl(drive, kReqRegister, registration, sizeof(registration),
                                    nullptr, 0, TRUE);
            }
        }
        if (served)
            m_nServed |= DWORD(1) << drive;
        else
            m_bAllServed = FALSE;
    }
}

CMountDriverNT::~CMountDriverNT() {
    for (int drive = 0; drive < kDrives; ++drive)
        CloseDrive(drive);
}

BOOL CMountDriverNT::OpenDrive(int drive) {
    if (drive < 0 || drive >= kDrives)
        return FALSE;
    if (m_hDrives[drive] != INVALID_HANDLE_VALUE)
        return TRUE;
    char name[] = "\\\\.\\A:";
    name[4] = char('A' + drive);
    m_hDrives[drive] =
        CreateDeviceFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
    return m_hDrives[drive] != INVALID_HANDLE_VALUE;
}

void CMountDriverNT::CloseDrive(int drive) {
    if (drive < 0 || drive >= kDrives || m_hDrives[drive] == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(m_hDrives[drive]);
    m_hDrives[drive] = INVALID_HANDLE_VALUE;
}

BOOL CMountDriverNT::DriveIoctl(int drive, DWORD request, const void* in, DWORD inSize, void* out,
                                DWORD outSize, BOOL numbered, DWORD* returned) {
    if (returned != nullptr)
        *returned = 0;
    if (drive < 0 || drive >= kDrives || !OpenDrive(drive))
        return FALSE;
    DWORD code = numbered ? MountRequestCode(int(request)) : request;
    DWORD count = 0;
    BOOL ok = DeviceIoControl(m_hDrives[drive], code, const_cast<void*>(in), inSize, out, outSize,
                              &count, nullptr);
    CloseDrive(drive);
    if (returned != nullptr)
        *returned = count;
    return ok;
}

BOOL CMountDriverNT::IsActive(int drive) {
    if (drive == kAllDrives)
        return m_bAllServed;
    if (drive >= 0 && drive < kDrives)
        return ServesDrive(drive);
    return FALSE;
}

BOOL CMountDriverNT::ServesDrive(int drive) {
    return drive >= 0 && drive < kDrives && (m_nServed >> drive & 1) != 0;
}

BOOL CMountDriverNT::GetServedDrives(DWORD* mask) {
    if (mask != nullptr)
        *mask = m_nServed;
    return TRUE;
}

BOOL CMountDriverNT::Mount(int drive, BYTE a, BYTE b, int c, int d) {
    if (!IsActive(drive))
        return FALSE;
    BYTE record[12];
    if (!PutMountRecord(record, drive, a, b, c, d) ||
        !DriveIoctl(drive, kReqMount, record, sizeof(record), nullptr, 0, TRUE))
        return FALSE;
    // Let the drive settle on the new session before asking whether the volume was announced.
    for (int i = 0; i < 5; ++i) {
        BYTE answer[4];
        DriveIoctl(drive, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, answer, sizeof(answer), FALSE);
    }
    BYTE in[4];
    BYTE out[4] = {};
    DWORD returned = 0;
    DWORD announced = 0;
    if (PutLE32(in, 0, 1) &&
        DriveIoctl(drive, kReqAnnounced, in, sizeof(in), out, sizeof(out), TRUE, &returned) &&
        returned >= 4 && ReadLE32(out, 0, announced) && announced != 0)
        return TRUE;
    AnnounceVolume(drive);
    return TRUE;
}

BOOL CMountDriverNT::ReadDriveByte(int drive, BYTE* out) {
    if (!IsActive(drive) || out == nullptr)
        return FALSE;
    BYTE in = BYTE(drive);
    DWORD returned = 0;
    return DriveIoctl(drive, kReqDriveByte, &in, 1, out, 1, TRUE, &returned) && returned >= 1;
}

BOOL CMountDriverNT::SetSwitch(int request, DWORD drives, DWORD values, DWORD* previous) {
    DWORD before = 0;
    // A driver that serves no drive answers nothing.
    BOOL all = m_nServed != 0;
    for (int drive = 0; drive < kDrives; ++drive) {
        if ((drives >> drive & 1) == 0 || !ServesDrive(drive))
            continue;
        BYTE in[8];
        BYTE out[4] = {};
        DWORD returned = 0;
        DWORD state = 0;
        if (PutLE32(in, 0, DWORD(drive) * 65536 + 1) && PutLE32(in, 4, values >> drive & 1) &&
            DriveIoctl(drive, DWORD(request), in, sizeof(in), out, sizeof(out), TRUE, &returned) &&
            returned >= 4 && ReadLE32(out, 0, state))
            before |= (state & 1) << drive;
        else
            all = FALSE;
        RefreshDrive(drive);
    }
    if (previous != nullptr)
        *previous = before;
    return all;
}

BOOL CMountDriverNT::GetSwitches(int request, DWORD* mask) {
    DWORD states = 0;
    BOOL all = m_nServed != 0;
    for (int drive = 0; drive < kDrives; ++drive) {
        if (!ServesDrive(drive))
            continue;
        BYTE in[8];
        BYTE out[4] = {};
        DWORD returned = 0;
        DWORD state = 0;
        if (PutLE32(in, 0, DWORD(drive) * 65536) && PutLE32(in, 4, 0) &&
            DriveIoctl(drive, DWORD(request), in, sizeof(in), out, sizeof(out), TRUE, &returned) &&
            returned >= 4 && ReadLE32(out, 0, state))
            states |= (state & 1) << drive;
        else
            all = FALSE;
    }
    if (mask != nullptr)
        *mask = states;
    return all;
}

BOOL CMountDriverNT::SetFirstSwitch(DWORD drives, DWORD values, DWORD* previous) {
    return SetSwitch(int(kReqFirstSwitch), drives, values, previous);
}
BOOL CMountDriverNT::GetFirstSwitches(DWORD* mask) {
    return GetSwitches(int(kReqFirstSwitch), mask);
}
BOOL CMountDriverNT::IsFirstSwitchOn(int drive) {
    if (!IsActive(drive))
        return FALSE;
    DWORD mask = 0;
    if (!GetFirstSwitches(&mask))
        return TRUE; // a driver that cannot say is taken as watching
    return (mask >> drive & 1) != 0;
}
BOOL CMountDriverNT::SetSecondSwitch(DWORD drives, DWORD values, DWORD* previous) {
    return SetSwitch(int(kReqSecondSwitch), drives, values, previous);
}
BOOL CMountDriverNT::GetSecondSwitches(DWORD* mask) {
    return GetSwitches(int(kReqSecondSwitch), mask);
}
BOOL CMountDriverNT::IsSecondSwitchOn(int drive) {
    if (!IsActive(drive))
        return FALSE;
    DWORD mask = 0;
    if (!GetSecondSwitches(&mask))
        return TRUE;
    return (mask >> drive & 1) != 0;
}

BOOL CMountDriverNT::PassRequestBlock(int drive, DWORD value) {
    if (!IsActive(drive))
        return FALSE;
    BYTE in[8] = {BYTE(drive)};
    return PutLE32(in, 4, value) &&
           DriveIoctl(drive, kReqRequestBlock, in, sizeof(in), nullptr, 0, TRUE);
}

BOOL CMountDriverNT::GetDriveInfo(int drive, BYTE* record) {
    if (!IsActive(drive) || record == nullptr)
        return FALSE;
    BYTE in = BYTE(drive);
    BYTE out[kDriveRecordSize] = {};
    DWORD returned = 0;
    // A short answer is no record.
    if (!DriveIoctl(drive, kReqDriveInfo, &in, 1, out, sizeof(out), TRUE, &returned) ||
        returned < sizeof(out))
        return FALSE;
    std::memcpy(record, out, sizeof(out));
    return TRUE;
}

BOOL CMountDriverNT::QueryDriveFlag(int drive, BOOL* out) {
    if (!IsActive(drive))
        return FALSE;
    BYTE in = BYTE(drive);
    BYTE answer = 0;
    DWORD returned = 0;
    if (!DriveIoctl(drive, kReqDriveFlag, &in, 1, &answer, 1, TRUE, &returned) || returned < 1)
        return FALSE;
    if (out != nullptr)
        *out = answer != 0;
    return TRUE;
}

int CMountDriverNT::FindDrive(int host, int target, int lun) {
    for (int drive = 0; drive < kDrives; ++drive) {
        BYTE record[kDriveRecordSize];
        if (ServesDrive(drive) && GetDriveInfo(drive, record) && record[24] == host &&
            record[25] == target && record[26] == lun)
            return drive;
    }
    return kNoDrive;
}

CMountDriver* CreateMountDriver(int clientType) {
    if (PlatformBitSet())
        return new (std::nothrow) CMountDriver95(clientType);
    return new (std::nothrow) CMountDriverNT(clientType);
}
