// Operation codes of the SCSI primary commands and the Multimedia Commands that the recorder
// drivers send and the emulated drives answer, and the vendor codes of the recorders the drivers
// know. There is one list so that a driver and an emulated drive name a command alike; what a
// command carries is in MmcCdb.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mmc {

// The length of a command block as its opcode's group fixes it: 6 bytes for group 0, 10 for
// groups 1 and 2, 16 for group 4, 12 for group 5; 0 where the group does not fix it (the
// variable-length group 3 and the vendor groups 6 and 7).
constexpr std::size_t CdbLengthOf(std::uint8_t opcode) {
    constexpr std::size_t kLengths[8] = {6, 10, 10, 0, 16, 12, 0, 0};
    return kLengths[opcode >> 5];
}

// clang-format off
constexpr std::uint8_t kOpTestUnitReady      = 0x00;
constexpr std::uint8_t kOpRezeroUnit         = 0x01;
constexpr std::uint8_t kOpRequestSense       = 0x03;
constexpr std::uint8_t kOpRead6              = 0x08;
constexpr std::uint8_t kOpWrite6             = 0x0A;
constexpr std::uint8_t kOpSeek6              = 0x0B;
constexpr std::uint8_t kOpInquiry            = 0x12;
constexpr std::uint8_t kOpModeSelect6        = 0x15;
constexpr std::uint8_t kOpReserve6           = 0x16;
constexpr std::uint8_t kOpRelease6           = 0x17;
constexpr std::uint8_t kOpModeSense6         = 0x1A;
constexpr std::uint8_t kOpStartStopUnit      = 0x1B;
constexpr std::uint8_t kOpPreventAllow       = 0x1E;
constexpr std::uint8_t kOpReadCapacity       = 0x25;
constexpr std::uint8_t kOpRead10             = 0x28;
constexpr std::uint8_t kOpSeek10             = 0x2B;
constexpr std::uint8_t kOpWrite10            = 0x2A;
constexpr std::uint8_t kOpVerify10           = 0x2F;
constexpr std::uint8_t kOpSynchronizeCache   = 0x35;
constexpr std::uint8_t kOpReadSubChannel     = 0x42;
constexpr std::uint8_t kOpReadToc            = 0x43;
constexpr std::uint8_t kOpStopPlayScan       = 0x4E;
constexpr std::uint8_t kOpReadDiscInfo       = 0x51;
constexpr std::uint8_t kOpReadTrackInfo      = 0x52;
constexpr std::uint8_t kOpModeSelect10       = 0x55;
constexpr std::uint8_t kOpModeSense10        = 0x5A;
constexpr std::uint8_t kOpCloseTrackSession  = 0x5B;
constexpr std::uint8_t kOpReadBufferCapacity = 0x5C;
constexpr std::uint8_t kOpSendCueSheet       = 0x5D;
constexpr std::uint8_t kOpRead16             = 0x88;
constexpr std::uint8_t kOpServiceActionIn16  = 0x9E; // READ CAPACITY(16): service action 0x10
constexpr std::uint8_t kOpBlank              = 0xA1;
constexpr std::uint8_t kOpRead12             = 0xA8;
constexpr std::uint8_t kOpWrite12            = 0xAA;
constexpr std::uint8_t kOpSetCdSpeed         = 0xBB;
constexpr std::uint8_t kOpReadCd             = 0xBE;

// Vendor commands. READ CD-DA by address and by MSF of the older recorders; the command queued
// before an abandoned disc-at-once write is ended; the cue layout and the two disc-at-once
// values of the recorders that take a cue sheet in their own layout.
constexpr std::uint8_t kOpVendorReadCdda     = 0xD8;
constexpr std::uint8_t kOpVendorReadCddaMsf  = 0xD9;
// READ CD-DA of the readers whose command block is ten bytes long.
constexpr std::uint8_t kOpVendorReadCdda10   = 0xD4;
constexpr std::uint8_t kOpVendorAbortDao     = 0xE2;
constexpr std::uint8_t kOpVendorCue          = 0xED;
constexpr std::uint8_t kOpVendorDaoValues    = 0xEE;
// clang-format on

// The name of a command as the standards (or, for a vendor code, this list) call it, for the
// records of a failed command; null for a code without one.
constexpr const char* CommandName(std::uint8_t opcode) {
    switch (opcode) {
    case kOpTestUnitReady:
        return "TEST UNIT READY";
    case kOpRezeroUnit:
        return "REZERO UNIT";
    case kOpRequestSense:
        return "REQUEST SENSE";
    case kOpRead6:
        return "READ(6)";
    case kOpWrite6:
        return "WRITE(6)";
    case kOpInquiry:
        return "INQUIRY";
    case kOpModeSelect6:
        return "MODE SELECT(6)";
    case kOpModeSense6:
        return "MODE SENSE(6)";
    case kOpStartStopUnit:
        return "START STOP UNIT";
    case kOpPreventAllow:
        return "PREVENT ALLOW MEDIUM REMOVAL";
    case kOpReadCapacity:
        return "READ CAPACITY";
    case kOpRead10:
        return "READ(10)";
    case kOpWrite10:
        return "WRITE(10)";
    case kOpSynchronizeCache:
        return "SYNCHRONIZE CACHE";
    case kOpReadSubChannel:
        return "READ SUB-CHANNEL";
    case kOpReadToc:
        return "READ TOC";
    case kOpReadDiscInfo:
        return "READ DISC INFORMATION";
    case kOpReadTrackInfo:
        return "READ TRACK INFORMATION";
    case kOpModeSelect10:
        return "MODE SELECT(10)";
    case kOpModeSense10:
        return "MODE SENSE(10)";
    case kOpCloseTrackSession:
        return "CLOSE TRACK/SESSION";
    case kOpReadBufferCapacity:
        return "READ BUFFER CAPACITY";
    case kOpSendCueSheet:
        return "SEND CUE SHEET";
    case kOpBlank:
        return "BLANK";
    case kOpRead12:
        return "READ(12)";
    case kOpWrite12:
        return "WRITE(12)";
    case kOpSetCdSpeed:
        return "SET CD SPEED";
    case kOpReadCd:
        return "READ CD";
    case kOpVendorAbortDao:
        return "vendor disc-at-once abort";
    case kOpVendorCue:
        return "vendor cue layout";
    case kOpVendorDaoValues:
        return "vendor disc-at-once values";
    default:
        return nullptr;
    }
}

} // namespace mmc
