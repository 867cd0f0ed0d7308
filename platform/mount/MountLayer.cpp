#include "platform/mount/MountLayer.h"

#include "formats/Bytes.h"
#include "platform/mount/LinuxMountLayer.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace mountlayer {

namespace {

// Copies a text into a blank-padded field.
void PutText(std::span<BYTE> field, const std::string& text) {
    std::fill(field.begin(), field.end(), BYTE(' '));
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

constexpr std::string_view kDevice95 = "kelocd95";

// The request number of an NT control code of the driver, or -1.
int RequestOfCode(DWORD code) {
    if (code < MountRequestCode(0) || code > MountRequestCode(0x7FF))
        return -1;
    if ((code - MountRequestCode(0)) % 4 != 0)
        return -1;
    return int((code - MountRequestCode(0)) / 4);
}

} // namespace

void CDriveRecord::Put(std::span<BYTE, kDriveRecordBytes> out) const {
    PutText(out.subspan(0, 8), vendor);
    PutText(out.subspan(8, 16), product);
    out[24] = host;
    out[25] = target;
    out[26] = lun;
    out[27] = bus;
}

CDriveRecord CDriveRecord::Read(std::span<const BYTE, kDriveRecordBytes> in) {
    CDriveRecord record;
    record.vendor.assign(reinterpret_cast<const char*>(in.data()), 8);
    record.product.assign(reinterpret_cast<const char*>(in.data() + 8), 16);
    record.host = in[24];
    record.target = in[25];
    record.lun = in[26];
    record.bus = in[27];
    return record;
}

bool CMountRequest::Read(std::span<const BYTE, kMountRequestBytes> in, CMountRequest& request) {
    request.drive = in[0];
    request.track = in[1];
    request.adrControl = in[2];
    return ReadLE32(in, 4, request.start) && ReadLE32(in, 8, request.end);
}

int DriveOfVolumeName(const std::string& device) {
    if (device.size() != 2 || device[1] != ':')
        return -1;
    int letter = std::toupper(static_cast<unsigned char>(device[0]));
    if (letter < 'A' || letter > 'Z')
        return -1;
    return letter - 'A';
}

CMountLayer::CMountLayer() = default;
CMountLayer::~CMountLayer() = default;

void CMountLayer::OnHandshake(int, DWORD) {}
bool CMountLayer::OnRegister(int, const SCSI_ADDRESS&) {
    return true;
}
void CMountLayer::OnSwitch(int, int, bool) {}
DWORD CMountLayer::AnnouncedAfterMount(int) const {
    return 0;
}
BYTE CMountLayer::DriveBusy(int) const {
    return 0;
}
bool CMountLayer::OnRequestBlock(int, std::uint32_t) {
    return false;
}
void CMountLayer::OnDriverState(DWORD) {}
void CMountLayer::OnDriverValue(DWORD) {}

bool CMountLayer::SwitchOn(int drive, int which) const {
    std::lock_guard guard(m_lock);
    if (drive < 0 || drive >= kDriveCount || which < 1 || which > 2)
        return false;
    return m_drives[std::size_t(drive)].switches[which - 1];
}

bool CMountLayer::Registered(int drive) const {
    std::lock_guard guard(m_lock);
    return drive >= 0 && drive < kDriveCount && m_drives[std::size_t(drive)].registered;
}

void CMountLayer::SetRegistered(int drive, bool registered) {
    std::lock_guard guard(m_lock);
    if (drive >= 0 && drive < kDriveCount)
        m_drives[std::size_t(drive)].registered = registered;
}

DWORD CMountLayer::ServedMask() const {
    DWORD mask = 0;
    for (int d = 0; d < kDriveCount; ++d) {
        if (m_drives[std::size_t(d)].registered)
            mask |= DWORD(1) << d;
    }
    return mask;
}

void CMountLayer::SetSwitch(int drive, int which, bool on) {
    bool& state = m_drives[std::size_t(drive)].switches[which - 1];
    if (state == on)
        return;
    state = on;
    OnSwitch(drive, which, on);
}

DWORD CMountLayer::Open(const std::string& device) {
    std::lock_guard guard(m_lock);
    if (device == kDevice95)
        return HasDevice95() ? ERROR_SUCCESS : DWORD(ERROR_FILE_NOT_FOUND);
    int drive = DriveOfVolumeName(device);
    if (drive < 0 || !IsVolume(drive))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

DWORD CMountLayer::Control(const std::string& device, DWORD code, std::span<const BYTE> in,
                           std::span<BYTE> out, DWORD* returned) {
    std::lock_guard guard(m_lock);
    *returned = 0;
    if (device == kDevice95)
        return HasDevice95() ? Control95(code, in, out, returned) : DWORD(ERROR_INVALID_HANDLE);
    int drive = DriveOfVolumeName(device);
    if (drive < 0 || !IsVolume(drive))
        return ERROR_INVALID_HANDLE;
    return ControlNT(drive, code, in, out, returned);
}

DWORD CMountLayer::ControlNT(int drive, DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                             DWORD* returned) {
    Drive& state = m_drives[std::size_t(drive)];

    if (code == IOCTL_SCSI_GET_ADDRESS) {
        SCSI_ADDRESS address{};
        if (!GetAddress(drive, address))
            return ERROR_INVALID_FUNCTION;
        if (out.size() < 8 || !PutLE32(out, 0, 8))
            return ERROR_INSUFFICIENT_BUFFER;
        out[4] = address.PortNumber;
        out[5] = address.PathId;
        out[6] = address.TargetId;
        out[7] = address.Lun;
        *returned = 8;
        return ERROR_SUCCESS;
    }
    if (code == IOCTL_STORAGE_CHECK_VERIFY)
        return IsCdDrive(drive) ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_INVALID_FUNCTION);

    int request = RequestOfCode(code);
    if (request < 0 || !DriverPresent() || !IsCdDrive(drive))
        return ERROR_INVALID_FUNCTION;

    // Every request but the handshake and the registration is for a registered drive.
    if (request != 9 && request != 15 && !state.registered)
        return ERROR_INVALID_FUNCTION;

    switch (request) {
    case 9: {
        // The client's type in, the driver's version (little-endian) out.
        DWORD client = 0;
        if (!ReadLE32(in, 0, client))
            return ERROR_INVALID_PARAMETER;
        if (out.size() < 2)
            return ERROR_INSUFFICIENT_BUFFER;
        OnHandshake(drive, client);
        if (!PutLE16(out, 0, DriverVersion()))
            return ERROR_INSUFFICIENT_BUFFER;
        *returned = 2;
        return ERROR_SUCCESS;
    }
    case 15: {
        if (in.size() < kRegistrationBytes || in[4] != drive)
            return ERROR_INVALID_PARAMETER;
        SCSI_ADDRESS address{8, in[0], in[1], in[2], in[3]};
        if (!OnRegister(drive, address))
            return ERROR_INVALID_FUNCTION;
        state.registered = true;
        return ERROR_SUCCESS;
    }
    case 7:
    case 8: {
        DWORD select = 0, value = 0;
        if (!ReadLE32(in, 0, select) || !ReadLE32(in, 4, value))
            return ERROR_INVALID_PARAMETER;
        if (out.size() < 4)
            return ERROR_INSUFFICIENT_BUFFER;
        if (int(select >> 16) != drive)
            return ERROR_INVALID_PARAMETER;
        int which = request - 6;
        if (!PutLE32(out, 0, state.switches[which - 1] ? 1 : 0))
            return ERROR_INSUFFICIENT_BUFFER;
        *returned = 4;
        if (select & 1)
            SetSwitch(drive, which, value != 0);
        return ERROR_SUCCESS;
    }
    case 13: {
        if (out.size() < kDriveRecordBytes)
            return ERROR_INSUFFICIENT_BUFFER;
        CDriveRecord record;
        if (!GetDriveRecord(drive, record))
            return ERROR_INVALID_FUNCTION;
        record.Put(out.first<kDriveRecordBytes>());
        *returned = DWORD(kDriveRecordBytes);
        return ERROR_SUCCESS;
    }
    case 5: {
        CMountRequest mount;
        if (in.size() < kMountRequestBytes ||
            !CMountRequest::Read(in.first<kMountRequestBytes>(), mount) || mount.drive != drive)
            return ERROR_INVALID_PARAMETER;
        if (!OnMount(mount))
            return ERROR_NOT_READY;
        state.mountedTrack = mount.track;
        return ERROR_SUCCESS;
    }
    case 6:
    case 16:
        if (in.size() < 1 || in[0] != drive)
            return ERROR_INVALID_PARAMETER;
        if (out.size() < 1)
            return ERROR_INSUFFICIENT_BUFFER;
        out[0] = request == 6 ? state.mountedTrack : DriveBusy(drive);
        *returned = 1;
        return ERROR_SUCCESS;
    case 17:
        if (in.size() < 4)
            return ERROR_INVALID_PARAMETER;
        if (!PutLE32(out, 0, AnnouncedAfterMount(drive)))
            return ERROR_INSUFFICIENT_BUFFER;
        *returned = 4;
        return ERROR_SUCCESS;
    case 11: {
        DWORD block = 0;
        if (in.size() < 8 || in[0] != drive || !ReadLE32(in, 4, block))
            return ERROR_INVALID_PARAMETER;
        return OnRequestBlock(drive, block) ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_SUPPORTED);
    }
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

DWORD CMountLayer::Control95(DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                             DWORD* returned) {
    if (!DriverPresent())
        return ERROR_INVALID_FUNCTION;

    // The requests that name a drive in their first input byte.
    auto servedDrive = [&](int& drive) {
        if (in.size() < 1 || in[0] >= kDriveCount)
            return false;
        drive = in[0];
        return m_drives[std::size_t(drive)].registered;
    };
    auto answer32 = [&](DWORD value) {
        if (!PutLE32(out, 0, value))
            return DWORD(ERROR_INSUFFICIENT_BUFFER);
        *returned = 4;
        return DWORD(ERROR_SUCCESS);
    };

    int drive = 0;
    switch (code) {
    case 9: {
        // The client's type in, the driver's version (little-endian) out.
        DWORD client = 0;
        if (!ReadLE32(in, 0, client))
            return ERROR_INVALID_PARAMETER;
        if (out.size() < 2)
            return ERROR_INSUFFICIENT_BUFFER;
        OnHandshake(-1, client);
        if (!PutLE16(out, 0, DriverVersion()))
            return ERROR_INSUFFICIENT_BUFFER;
        *returned = 2;
        return ERROR_SUCCESS;
    }
    case 3:
        return answer32(DriverValue());
    case 4:
        return answer32(ServedMask());
    case 7:
    case 8: {
        DWORD drives = 0, values = 0;
        if (!ReadLE32(in, 0, drives) || !ReadLE32(in, 4, values))
            return ERROR_INVALID_PARAMETER;
        int which = int(code) - 6;
        DWORD previous = 0;
        for (int d = 0; d < kDriveCount; ++d) {
            if (m_drives[std::size_t(d)].registered && m_drives[std::size_t(d)].switches[which - 1])
                previous |= DWORD(1) << d;
        }
        DWORD result = answer32(previous);
        if (result != ERROR_SUCCESS)
            return result;
        for (int d = 0; d < kDriveCount; ++d) {
            if ((drives >> d & 1) && m_drives[std::size_t(d)].registered)
                SetSwitch(d, which, (values >> d & 1) != 0);
        }
        return ERROR_SUCCESS;
    }
    case 5: {
        CMountRequest mount;
        if (in.size() < kMountRequestBytes ||
            !CMountRequest::Read(in.first<kMountRequestBytes>(), mount) || !servedDrive(drive))
            return ERROR_INVALID_PARAMETER;
        if (!OnMount(mount))
            return ERROR_NOT_READY;
        m_drives[std::size_t(drive)].mountedTrack = mount.track;
        return ERROR_SUCCESS;
    }
    case 6:
    case 16:
        if (!servedDrive(drive))
            return ERROR_INVALID_PARAMETER;
        if (out.size() < 1)
            return ERROR_INSUFFICIENT_BUFFER;
        out[0] = code == 6 ? m_drives[std::size_t(drive)].mountedTrack : DriveBusy(drive);
        *returned = 1;
        return ERROR_SUCCESS;
    case 13: {
        if (!servedDrive(drive))
            return ERROR_INVALID_PARAMETER;
        if (out.size() < kDriveRecordBytes)
            return ERROR_INSUFFICIENT_BUFFER;
        CDriveRecord record;
        if (!GetDriveRecord(drive, record))
            return ERROR_INVALID_FUNCTION;
        record.Put(out.first<kDriveRecordBytes>());
        *returned = DWORD(kDriveRecordBytes);
        return ERROR_SUCCESS;
    }
    case 10:
        if (in.size() < 48)
            return ERROR_INVALID_PARAMETER;
        return answer32(0);
    case 11: {
        DWORD block = 0;
        if (in.size() < 8 || !servedDrive(drive) || !ReadLE32(in, 4, block))
            return ERROR_INVALID_PARAMETER;
        return OnRequestBlock(drive, block) ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_SUPPORTED);
    }
    case 12:
    case 14: {
        DWORD value = 0;
        if (!ReadLE32(in, 0, value))
            return ERROR_INVALID_PARAMETER;
        if (code == 12)
            OnDriverState(value);
        else
            OnDriverValue(value);
        return ERROR_SUCCESS;
    }
    case 18:
        if (in.size() < 4)
            return ERROR_INVALID_PARAMETER;
        std::fill(out.begin(), out.end(), BYTE(0));
        *returned = DWORD(out.size());
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

namespace {

std::mutex g_activeLock;
std::shared_ptr<CMountLayer> g_installed;
std::shared_ptr<CMountLayer> g_linux;

} // namespace

std::shared_ptr<CMountLayer> ActiveMountLayer() {
    std::lock_guard guard(g_activeLock);
    if (g_installed)
        return g_installed;
    if (!g_linux)
        g_linux = std::make_shared<CLinuxMountLayer>();
    return g_linux;
}

std::shared_ptr<CMountLayer> InstallMountLayer(std::shared_ptr<CMountLayer> layer) {
    std::lock_guard guard(g_activeLock);
    std::shared_ptr<CMountLayer> previous = std::move(g_installed);
    g_installed = std::move(layer);
    return previous;
}

bool InstallMountLayerIfNone(std::shared_ptr<CMountLayer> layer) {
    std::lock_guard guard(g_activeLock);
    if (g_installed)
        return false;
    g_installed = std::move(layer);
    return true;
}

} // namespace mountlayer
