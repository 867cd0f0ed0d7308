// The mount layer: what stands in for the outside mount driver. It answers the driver's numbered
// requests in both shapes Kelo speaks, the NT shape (request n on a volume "X:" with the control
// code MountRequestCode(n)) and the Windows 95 shape (request n as the code itself on the
// device "kelocd95"), and keeps the driver's state: the drives registered with it, the two
// per-drive switches and the track whose session each drive presents.
//
// What the requests do to the machine is left to a subclass: CLinuxMountLayer mounts sessions
// with mount(2) and suspends the block layer's media polling; CEmulatedMountLayer (tests)
// records every request. Only one layer is active in the process at a time.
#pragma once

#include "platform/mount/MountIoctl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace mountlayer {

constexpr int kDriveCount = 26;
constexpr std::size_t kDriveRecordBytes = 28;
constexpr std::size_t kMountRequestBytes = 12;
constexpr std::size_t kRegistrationBytes = 5;

// clang-format off
// The drive record of request 13, 28 bytes:
//   0-7   vendor (INQUIRY text, blank padded, not terminated)
//   8-23  product
//   24    host adapter   25 target   26 LUN   27 bus (1 SCSI, 2 IDE)
// clang-format on
struct CDriveRecord {
    std::string vendor;
    std::string product;
    BYTE host = 0;
    BYTE target = 0;
    BYTE lun = 0;
    BYTE bus = 0;

    void Put(std::span<BYTE, kDriveRecordBytes> out) const;
    static CDriveRecord Read(std::span<const BYTE, kDriveRecordBytes> in);
};

// clang-format off
// Request 5, 12 bytes: 0 drive index, 1 track number, 2 ADR/control byte, 3 reserved,
// 4-7 first block of the session, 8-11 last block (little-endian).
// clang-format on
struct CMountRequest {
    BYTE drive = 0;
    BYTE track = 0;
    BYTE adrControl = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    // False when the record's numbers could not be read.
    [[nodiscard]] static bool Read(std::span<const BYTE, kMountRequestBytes> in,
                                   CMountRequest& request);
};

class KELOMOUNT_API CMountLayer {
public:
    CMountLayer();
    virtual ~CMountLayer();
    CMountLayer(const CMountLayer&) = delete;
    CMountLayer& operator=(const CMountLayer&) = delete;

    // A device name without the "\\.\" prefix: "E:" or "kelocd95". 0 or a Win32 error.
    DWORD Open(const std::string& device);
    // One request on an opened device; 0 with *returned set, or a Win32 error.
    DWORD Control(const std::string& device, DWORD code, std::span<const BYTE> in,
                  std::span<BYTE> out, DWORD* returned);

    // The state of a drive's switches (1 first, 2 second) and its registration.
    bool SwitchOn(int drive, int which) const;
    bool Registered(int drive) const;

protected:
    // The driver's version (major byte high), answered by request 9.
    virtual WORD DriverVersion() const = 0;
    // Whether the driver answers numbered requests at all; false acts as a missing driver.
    virtual bool DriverPresent() const = 0;
    // Whether the Windows 95 device "kelocd95" exists.
    virtual bool HasDevice95() const { return false; }
    // Whether "X:" names a volume that opens, and whether it is a CD drive.
    virtual bool IsVolume(int drive) const = 0;
    virtual bool IsCdDrive(int drive) const = 0;
    virtual bool GetAddress(int drive, SCSI_ADDRESS& address) const = 0;
    virtual bool GetDriveRecord(int drive, CDriveRecord& record) const = 0;
    // Request 9 came from a client of that type.
    virtual void OnHandshake(int drive, DWORD clientType);
    // Request 15: whether the driver takes the drive at that address.
    virtual bool OnRegister(int drive, const SCSI_ADDRESS& address);
    // A switch of a drive changed.
    virtual void OnSwitch(int drive, int which, bool on);
    // Request 5: whether the session could be presented.
    virtual bool OnMount(const CMountRequest& request) = 0;
    // Request 17 after a mount: non-zero when the volume was announced to the system already.
    virtual DWORD AnnouncedAfterMount(int drive) const;
    // Request 16: non-zero when the drive is not to be read now.
    virtual BYTE DriveBusy(int drive) const;
    // Request 11: a caller's request block for the drive; the address is never followed.
    virtual bool OnRequestBlock(int drive, std::uint32_t value);
    // Windows 95 requests 3, 10, 12, 14 and 18 with their caller values.
    virtual DWORD DriverValue() const { return 0; }
    virtual void OnDriverState(DWORD value);
    virtual void OnDriverValue(DWORD value);

    // Windows 95 drivers serve their drives from the start; NT drives are registered by
    // request 15.
    void SetRegistered(int drive, bool registered);

    mutable std::recursive_mutex m_lock;

private:
    struct Drive {
        bool registered = false;
        bool switches[2] = {true, true};
        BYTE mountedTrack = 0;
    };

    DWORD ControlNT(int drive, DWORD code, std::span<const BYTE> in, std::span<BYTE> out,
                    DWORD* returned);
    DWORD Control95(DWORD code, std::span<const BYTE> in, std::span<BYTE> out, DWORD* returned);
    // Sets a switch and tells the subclass when it changed.
    void SetSwitch(int drive, int which, bool on);
    DWORD ServedMask() const;

    std::array<Drive, kDriveCount> m_drives;
};

// The layer requests go to now: the installed one, else the Linux layer (made on first use).
KELOMOUNT_API std::shared_ptr<CMountLayer> ActiveMountLayer();
// Installs a layer for the rest of the run (a test's emulated driver); null goes back to the
// Linux layer. Returns the layer that was installed before (null for the Linux layer).
KELOMOUNT_API std::shared_ptr<CMountLayer> InstallMountLayer(std::shared_ptr<CMountLayer> layer);
// Installs a layer unless one is installed already (a test's stays); whether it did.
KELOMOUNT_API bool InstallMountLayerIfNone(std::shared_ptr<CMountLayer> layer);

// The drive index 0-25 of a volume name "E:" (either case), or -1.
KELOMOUNT_API int DriveOfVolumeName(const std::string& device);

} // namespace mountlayer
