#include "platform/aspi/BusDrives.h"

#include "platform/mount/EmulatedMountLayer.h"
#include "platform/mount/LinuxMountLayer.h"
#include "platform/win32/Volume.h"

namespace aspi {

namespace {

constexpr BYTE kTypeWriteOnce = 4;
constexpr BYTE kTypeCdRom = 5;
constexpr BYTE kBusScsi = 1;

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

} // namespace

std::vector<BusDrive> OpticalDrivesOf(CVirtualBus& bus) {
    std::vector<BusDrive> drives;
    const DWORD info = bus.SupportInfo();
    if (HIBYTE(info) != SS_COMP)
        return drives;
    for (int adapter = 0; adapter < LOBYTE(info); ++adapter)
        for (BYTE target = 0; target < CVirtualBus::kTargets; ++target)
            for (BYTE lun = 0; lun < CVirtualBus::kLuns; ++lun) {
                const CVirtualDevice* device = bus.Device(adapter, target, lun);
                if (!device || (device->PeripheralType() != kTypeWriteOnce &&
                                device->PeripheralType() != kTypeCdRom))
                    continue;
                drives.push_back({adapter, target, lun, device->PeripheralType(),
                                  Trimmed(device->Vendor()), Trimmed(device->Product())});
            }
    return drives;
}

std::string BusDeviceText(const BusDrive& drive) {
    return "virtual bus " + std::to_string(drive.adapter) + ":" + std::to_string(drive.target) +
           ":" + std::to_string(drive.lun);
}

void PresentBusDrives(CVirtualBus& bus) {
    const std::vector<BusDrive> drives = OpticalDrivesOf(bus);
    std::vector<std::string> devices;
    for (const BusDrive& drive : drives)
        devices.push_back(BusDeviceText(drive));
    SetBusOpticalDrives(devices);

    auto mount = std::make_shared<mountlayer::CEmulatedMountLayer>(
        mountlayer::CEmulatedMountLayer::Shape::NT, mountlayer::CLinuxMountLayer::kVersion);
    for (const VolumeEntry& volume : GetVolumeTable()) {
        const int index = volume.letter - 'A';
        bool served = false;
        for (const BusDrive& drive : drives)
            if (volume.device == BusDeviceText(drive)) {
                mount->AddDrive(index, {drive.vendor, drive.product, BYTE(drive.adapter),
                                        BYTE(drive.target), BYTE(drive.lun), kBusScsi});
                served = true;
            }
        if (!served)
            mount->AddVolume(index);
    }
    mountlayer::InstallMountLayerIfNone(mount);
}

} // namespace aspi
