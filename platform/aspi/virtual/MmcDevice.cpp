#include "platform/aspi/virtual/MmcDevice.h"

#include "formats/Bytes.h"

#include <algorithm>

namespace aspi {

namespace {

// A medium error that names the block (information field valid).
CSenseData MediumErrorAt(std::uint32_t lba) {
    CSenseData sense = BuildFixedSense(kMediumUnrecoveredReadError);
    if (PutBE32(sense, 3, lba))
        sense[0] |= 0x80;
    return sense;
}

} // namespace

CMmcDevice::CMmcDevice() : CVirtualDevice(kTypeCdDvd, true) {
    SetIdentity("KELO", "VIRTUAL CD-ROM", "1.0");
    On(kOpTestUnitReady, &CMmcDevice::TestUnitReady);
    On(kOpReadCapacity, &CMmcDevice::ReadCapacity);
    On(kOpRead10, &CMmcDevice::Read10);
    On(kOpRead12, &CMmcDevice::Read12);
    On(kOpModeSense6, &CMmcDevice::ModeSense6);
    On(kOpModeSense10, &CMmcDevice::ModeSense10);
    On(kOpStartStopUnit, &CMmcDevice::StartStopUnit);
    On(kOpPreventAllow, &CMmcDevice::PreventAllow);
}

CMmcDevice::~CMmcDevice() = default;

void CMmcDevice::InsertDisc(std::unique_ptr<CDiscImage> disc, bool announce) {
    m_disc = std::move(disc);
    m_trayOpen = false;
    if (announce)
        RaiseUnitAttention(kUnitAttentionMediumChanged);
}

std::unique_ptr<CDiscImage> CMmcDevice::RemoveDisc() {
    return std::move(m_disc);
}

bool CMmcDevice::MediumReady(CScsiTask& task) {
    return CheckMediumPresent(task, m_trayOpen, m_disc != nullptr);
}

void CMmcDevice::OnReset() {
    m_prevent = false;
}

void CMmcDevice::TestUnitReady(CScsiTask& task) {
    MediumReady(task);
}

void CMmcDevice::ReadCapacity(CScsiTask& task) {
    std::span<const BYTE> cdb = task.Cdb();
    // Without PMI the address must be 0.
    BYTE pmi = 0;
    std::uint32_t lba = 0;
    if (!ReadU8(cdb, 8, pmi) || !ReadBE32(cdb, 2, lba) || (!(pmi & 0x01) && lba != 0)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!MediumReady(task))
        return;
    std::array<BYTE, 8> data{};
    if (!PutBE32(data, 0, m_disc->Blocks() - 1) || !PutBE32(data, 4, CDiscImage::kBlockBytes)) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    task.SendData(data);
}

void CMmcDevice::Read10(CScsiTask& task) {
    std::uint32_t lba = 0;
    std::uint16_t count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE16(task.Cdb(), 7, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    ReadBlocks(task, lba, count);
}

void CMmcDevice::Read12(CScsiTask& task) {
    std::uint32_t lba = 0, count = 0;
    if (!ReadBE32(task.Cdb(), 2, lba) || !ReadBE32(task.Cdb(), 6, count)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    ReadBlocks(task, lba, count);
}

void CMmcDevice::ReadBlocks(CScsiTask& task, std::uint32_t lba, std::uint32_t count) {
    if (!MediumReady(task))
        return;
    if (lba > m_disc->Blocks() || count > m_disc->Blocks() - lba) {
        task.CheckCondition(kIllegalLbaOutOfRange);
        return;
    }
    if (count == 0)
        return;
    std::uint64_t bytes = std::uint64_t{count} * CDiscImage::kBlockBytes;
    // The initiator's buffer bounds what is read, never the CDB alone.
    if (!task.FitsDataIn(bytes))
        return;
    std::vector<BYTE> data(bytes);
    if (!m_disc->Read(lba, count, data)) {
        task.CheckCondition(MediumErrorAt(lba));
        return;
    }
    task.SendData(data);
}

bool CMmcDevice::ModePage(BYTE page, BYTE control, std::vector<BYTE>& out) {
    std::vector<BYTE> bytes;
    switch (page) {
    case kPageErrorRecovery:
        // Error recovery parameter 0, read retry count 5.
        bytes = {kPageErrorRecovery, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x00, 0, 0, 0};
        break;
    case kPageCapabilities: {
        bytes.assign(22, 0);
        bytes[0] = kPageCapabilities;
        bytes[1] = 0x14;
        bytes[2] = 0x03; // reads CD-R and CD-RW
        bytes[3] = 0x00; // writes nothing
        bytes[4] = 0x71; // audio play, mode 2 form 1 and form 2, multisession
        bytes[5] = 0x03; // CD-DA commands, CD-DA stream accurate
        // Lock, eject, tray loading; lock state as it is now.
        bytes[6] = static_cast<BYTE>(0x01 | 0x08 | 0x20 | (m_prevent ? 0x02 : 0x00));
        bytes[7] = 0x03; // separate volume and mute per channel
        if (!PutBE16(bytes, 8, m_maxReadSpeed) || !PutBE16(bytes, 10, 256) || // volume levels
            !PutBE16(bytes, 12, 256) ||                                       // buffer, kB
            !PutBE16(bytes, 14, m_maxReadSpeed))
            return false;
        break;
    }
    default:
        return false;
    }
    // No parameter can be changed.
    if (control == kPcChangeable)
        std::fill(bytes.begin() + 2, bytes.end(), BYTE{0});
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

void CMmcDevice::ModeSense6(CScsiTask& task) {
    ModeSense(task, false);
}

void CMmcDevice::ModeSense10(CScsiTask& task) {
    ModeSense(task, true);
}

void CMmcDevice::ModeSense(CScsiTask& task, bool tenByte) {
    ModeSenseCdb cdb;
    BYTE subpage = 0;
    if (!ParseModeSense(task.Cdb(), tenByte, cdb) || !ReadU8(task.Cdb(), 3, subpage)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    bool blockDescriptor = !cdb.disableBlockDescriptors;
    if (cdb.control == kPcSaved) {
        task.CheckCondition(kIllegalSavingNotSupported);
        return;
    }
    if (subpage != 0) { // no subpages
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }

    std::size_t header = tenByte ? 8 : 4;
    std::vector<BYTE> data(header, 0);
    if (blockDescriptor) {
        std::array<BYTE, kBlockDescriptorBytes> descriptor{};
        if (cdb.control != kPcChangeable &&
            (!PutBE24(descriptor, 1,
                      m_disc && !m_trayOpen ? std::min(m_disc->Blocks(), 0xFFFFFFu) : 0) ||
             !PutBE24(descriptor, 5, CDiscImage::kBlockBytes))) {
            task.CheckCondition(kAbortedCommand);
            return;
        }
        data.insert(data.end(), descriptor.begin(), descriptor.end());
    }
    bool found =
        AppendModePages(cdb.page, [&](BYTE each) { return ModePage(each, cdb.control, data); });
    if (!found) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }

    // The six-byte header counts its length in one byte.
    if (!tenByte && data.size() > 0x100) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    if (!PutModeHeader(data, tenByte, blockDescriptor ? kBlockDescriptorBytes : 0)) {
        task.CheckCondition(kAbortedCommand);
        return;
    }
    Answer(task, data, cdb.allocation);
}

void CMmcDevice::StartStopUnit(CScsiTask& task) {
    BYTE flags = 0;
    if (!ReadU8(task.Cdb(), 4, flags)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    bool start = flags & 0x01;
    bool loadEject = flags & 0x02;
    if (flags & 0xF0) // a power condition; nothing to change in this drive
        return;
    if (loadEject) {
        MoveTray(task, start, m_prevent, m_trayOpen);
        return;
    }
    // Spinning up needs a disc; stopping always succeeds.
    if (start)
        MediumReady(task);
}

void CMmcDevice::PreventAllow(CScsiTask& task) {
    BYTE prevent = 0;
    if (!ReadU8(task.Cdb(), 4, prevent)) {
        task.CheckCondition(kIllegalInvalidFieldInCdb);
        return;
    }
    m_prevent = prevent & 0x01;
}

} // namespace aspi
