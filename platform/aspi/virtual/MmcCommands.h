// The parts of the Multimedia Commands every emulated CD drive answers alike, whether it only
// reads (CMmcDevice) or also writes (CMmcRecorder): the common opcodes and mode pages, the
// medium check, the tray movement of START STOP UNIT and the framing of MODE SENSE answers.
// Each drive keeps its own state and passes in what the command needs.
#pragma once

#include "formats/Bytes.h"
#include "platform/aspi/virtual/ScsiTask.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace aspi {

constexpr BYTE kOpStartStopUnit = 0x1B;
constexpr BYTE kOpModeSense6 = 0x1A;
constexpr BYTE kOpPreventAllow = 0x1E;
constexpr BYTE kOpReadCapacity = 0x25;
constexpr BYTE kOpRead10 = 0x28;
constexpr BYTE kOpModeSense10 = 0x5A;
constexpr BYTE kOpRead12 = 0xA8;

// Mode pages
constexpr BYTE kPageErrorRecovery = 0x01;
constexpr BYTE kPageCapabilities = 0x2A;
constexpr BYTE kPageAll = 0x3F;

// Page control field of MODE SENSE
constexpr BYTE kPcCurrent = 0;
constexpr BYTE kPcChangeable = 1;
constexpr BYTE kPcSaved = 3;

constexpr std::size_t kBlockDescriptorBytes = 8;

// 1x for CD in the kB/s of the capabilities page (75 blocks of 2352 bytes a second).
constexpr unsigned kCdSpeed1x = 176;

// False, with NOT READY sense, when the tray is open or holds no disc.
inline bool CheckMediumPresent(CScsiTask& task, bool trayOpen, bool hasDisc) {
    if (trayOpen) {
        task.CheckCondition(kNotReadyMediumAbsentTrayOpen);
        return false;
    }
    if (!hasDisc) {
        task.CheckCondition(kNotReadyMediumAbsent);
        return false;
    }
    return true;
}

// The LoEj half of START STOP UNIT: Start closes the tray, otherwise it opens unless the
// initiator has prevented medium removal.
inline void MoveTray(CScsiTask& task, bool start, bool prevent, bool& trayOpen) {
    if (start)
        trayOpen = false;
    else if (prevent)
        task.CheckCondition(kIllegalMediumRemovalPrevented);
    else
        trayOpen = true;
}

// The fields of a MODE SENSE(6) or (10) command block.
struct ModeSenseCdb {
    bool disableBlockDescriptors = false;
    BYTE control = 0; // page control: kPcCurrent, kPcChangeable, 2 default, kPcSaved
    BYTE page = 0;
    std::size_t allocation = 0;
};

// False when the command block is too short for its fields.
[[nodiscard]] inline bool ParseModeSense(std::span<const BYTE> cdb, bool tenByte,
                                         ModeSenseCdb& fields) {
    BYTE dbd = 0, pageControl = 0, shortAllocation = 0;
    std::uint16_t allocation = 0;
    if (!ReadU8(cdb, 1, dbd) || !ReadU8(cdb, 2, pageControl) ||
        !(tenByte ? ReadBE16(cdb, 7, allocation) : ReadU8(cdb, 4, shortAllocation)))
        return false;
    fields.disableBlockDescriptors = dbd & 0x08;
    fields.control = static_cast<BYTE>(pageControl >> 6);
    fields.page = static_cast<BYTE>(pageControl & 0x3F);
    fields.allocation = tenByte ? allocation : shortAllocation;
    return true;
}

// Calls appendPage(code) for the one page asked for, or for every code when all pages are;
// true when at least one page was appended.
template <class AppendPage> bool AppendModePages(BYTE page, AppendPage&& appendPage) {
    if (page != kPageAll)
        return appendPage(page);
    bool found = false;
    for (BYTE each = 0; each < kPageAll; ++each)
        found = appendPage(each) || found;
    return found;
}

// Fills the mode parameter header at the front of data once pages and descriptors are in.
// The six-byte header counts its length in one byte; the caller checks that it fits. False when
// data has no room for the header.
[[nodiscard]] inline bool PutModeHeader(std::vector<BYTE>& data, bool tenByte,
                                        std::size_t descriptorBytes) {
    if (tenByte)
        return data.size() >= 2 && PutBE16(data, 0, static_cast<std::uint32_t>(data.size() - 2)) &&
               PutBE16(data, 6, static_cast<std::uint32_t>(descriptorBytes));
    return data.size() >= 1 && PutU8(data, 0, static_cast<std::uint32_t>(data.size() - 1)) &&
           PutU8(data, 3, static_cast<std::uint32_t>(descriptorBytes));
}

} // namespace aspi
