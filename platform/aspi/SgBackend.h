// The SG_IO back end: the machine's SCSI generic devices. Each Linux SCSI host and channel with
// at least one /dev/sg* device becomes a host adapter (in host, then channel order); the
// device's target and LUN keep their numbers. An execute request runs on a worker thread, so its
// status reads SS_PENDING until the kernel answers.
//
// The kernel has scanned the logical units of every target already and offers no way to address
// one it did not find, so a command to a missing LUN of a present target gets the answer such a
// target gives: INQUIRY reports peripheral type 0x7F, everything else ILLEGAL REQUEST / LOGICAL
// UNIT NOT SUPPORTED. The adapter's own SCSI id is not shown by the kernel; it is 7, or the
// highest id no device of the adapter uses. Its largest transfer is the smallest that the
// kernel allows any of its devices (BLKSECTGET on the device, else the block queue's
// max_sectors_kb in sysfs, else 64 KB).
//
// The kernel offers no abort of one command: an abort detaches the request (it reads
// SS_ABORTED at once and is never touched again) while the worker waits out the kernel's answer
// into its own buffers. A device reset is SG_SCSI_RESET.
#pragma once

#include "platform/aspi/AspiBackend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aspi {

class ASPI_CLASS CSgBackend final : public CAspiBackend {
public:
    // The kernel's time limit for one command; it then fails the command itself.
    static constexpr unsigned kCommandTimeoutMs = 3600000;

    // sysClass and dev are the folders that stand for /sys/class and /dev (tests point them at
    // a made-up tree).
    explicit CSgBackend(std::string sysClass = "/sys/class", std::string dev = "/dev");
    ~CSgBackend() override;

    DWORD SupportInfo() override;
    std::string Describe() const override;
    BYTE HostAdapterInquiry(SRB_HAInquiry& srb) override;
    BYTE GetDeviceType(SRB_GDEVBlock& srb) override;
    BYTE ExecScsiCommand(SRB_ExecSCSICmd& srb) override;
    BYTE AbortRequest(SRB_Abort& srb) override;
    BYTE ResetDevice(SRB_BusDeviceReset& srb) override;

    // The host status of an SG_IO answer (DID_*) as a host-adapter status (HASTAT_*). Host
    // adapter drivers report a data phase the buffer did not fit (more data than room) as
    // DID_ERROR, so on a command with data that is HASTAT_DO_DU.
    static BYTE MapHostStatus(unsigned hostStatus, unsigned driverStatus, bool withData = false);

private:
    struct Device {
        std::string node; // /dev/sgN
        BYTE type = 0x1F;
        int fd = -1;
        DWORD largestTransfer = 0; // 0: unknown
    };
    struct Adapter {
        unsigned host = 0;
        unsigned channel = 0;
        std::string identifier;
        BYTE scsiId = 7;
        DWORD largestTransfer = 0x10000;
        std::map<std::pair<BYTE, BYTE>, Device> devices;
    };
    struct Core;
    struct Job;

    void Scan();
    // The device's open descriptor, or -1.
    int OpenDevice(Device& device);
    Device* FindDevice(BYTE ha, BYTE target, BYTE lun);
    // Whether the adapter has any logical unit at that target.
    bool TargetPresent(BYTE ha, BYTE target) const;
    // The transfer limit of a device from the kernel, or 0.
    DWORD DeviceTransferLimit(const Device& device, const std::string& address) const;
    static void RunJob(std::shared_ptr<Core> core, std::shared_ptr<Job> job);

    std::string m_sysClass;
    std::string m_dev;
    std::vector<Adapter> m_adapters;
    std::shared_ptr<Core> m_core;
};

} // namespace aspi
