// Sense data of SCSI and MMC drives: named triples (sense key, additional sense code, qualifier)
// for the conditions the drivers and the emulated drives meet, and the fixed-format sense block
// that carries one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mmc {

struct CSenseTriple {
    std::uint8_t key = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;

    friend constexpr bool operator==(const CSenseTriple&, const CSenseTriple&) = default;
};

// Sense keys
constexpr std::uint8_t kKeyNoSense = 0x0;
constexpr std::uint8_t kKeyRecoveredError = 0x1;
constexpr std::uint8_t kKeyNotReady = 0x2;
constexpr std::uint8_t kKeyMediumError = 0x3;
constexpr std::uint8_t kKeyHardwareError = 0x4;
constexpr std::uint8_t kKeyIllegalRequest = 0x5;
constexpr std::uint8_t kKeyUnitAttention = 0x6;
constexpr std::uint8_t kKeyDataProtect = 0x7;
constexpr std::uint8_t kKeyAbortedCommand = 0xB;

// Additional sense codes that drivers test on their own, whatever the key and qualifier.
constexpr std::uint8_t kAscNotReady = 0x04;
constexpr std::uint8_t kAscResetOccurred = 0x29; // power on, reset or bus device reset
constexpr std::uint8_t kAscWriteAppendError = 0x50;

// clang-format off
constexpr CSenseTriple kNoSense                         {0x00, 0x00, 0x00};
constexpr CSenseTriple kNotReadyBecomingReady           {0x02, 0x04, 0x01};
constexpr CSenseTriple kNotReadyInitCommandRequired    {0x02, 0x04, 0x02};
constexpr CSenseTriple kNotReadyOperationInProgress     {0x02, 0x04, 0x07};
constexpr CSenseTriple kNotReadyLongWriteInProgress     {0x02, 0x04, 0x08};
constexpr CSenseTriple kNotReadyMediumAbsent            {0x02, 0x3A, 0x00};
constexpr CSenseTriple kNotReadyMediumAbsentTrayClosed  {0x02, 0x3A, 0x01};
constexpr CSenseTriple kNotReadyMediumAbsentTrayOpen    {0x02, 0x3A, 0x02};
constexpr CSenseTriple kMediumWriteError                {0x03, 0x0C, 0x00};
constexpr CSenseTriple kMediumLossOfStreaming           {0x03, 0x0C, 0x09};
constexpr CSenseTriple kMediumUnrecoveredReadError      {0x03, 0x11, 0x00};
constexpr CSenseTriple kHardwareErrorTimeout            {0x04, 0x3E, 0x02};
constexpr CSenseTriple kHardwareInternalTargetFailure   {0x04, 0x44, 0x00};
constexpr CSenseTriple kIllegalParameterListLength      {0x05, 0x1A, 0x00};
constexpr CSenseTriple kIllegalInvalidOpcode            {0x05, 0x20, 0x00};
constexpr CSenseTriple kIllegalLbaOutOfRange            {0x05, 0x21, 0x00};
constexpr CSenseTriple kIllegalInvalidAddressForWrite   {0x05, 0x21, 0x02};
constexpr CSenseTriple kIllegalInvalidFieldInCdb        {0x05, 0x24, 0x00};
constexpr CSenseTriple kIllegalLunNotSupported          {0x05, 0x25, 0x00};
constexpr CSenseTriple kIllegalInvalidFieldInParameters {0x05, 0x26, 0x00};
constexpr CSenseTriple kIllegalCommandSequenceError     {0x05, 0x2C, 0x00};
constexpr CSenseTriple kIllegalCannotWriteMedium        {0x05, 0x30, 0x05};
constexpr CSenseTriple kIllegalSavingNotSupported       {0x05, 0x39, 0x00};
constexpr CSenseTriple kIllegalMediumRemovalPrevented   {0x05, 0x53, 0x02};
constexpr CSenseTriple kIllegalEndOfUserArea            {0x05, 0x63, 0x00};
constexpr CSenseTriple kIllegalModeForTrack             {0x05, 0x64, 0x00};
constexpr CSenseTriple kUnitAttentionMediumChanged      {0x06, 0x28, 0x00};
constexpr CSenseTriple kUnitAttentionPowerOnReset       {0x06, 0x29, 0x00};
constexpr CSenseTriple kUnitAttentionBusDeviceReset     {0x06, 0x29, 0x03};
constexpr CSenseTriple kDataProtectWriteProtected       {0x07, 0x27, 0x00};
constexpr CSenseTriple kAbortedCommand                  {0x0B, 0x00, 0x00};
// clang-format on

// Fixed-format sense data: the response code in byte 0 (0x70 a current error, bit 7 when the
// information field is valid), the key in byte 2, the information field in bytes 3-6, the
// additional length in byte 7, code and qualifier in bytes 12 and 13.
// clang-format off
constexpr std::size_t  kFixedSenseBytes        = 18;
constexpr std::size_t  kSenseResponseCode      = 0;
constexpr std::uint8_t kSenseCurrentError      = 0x70;
constexpr std::uint8_t kSenseInformationValid  = 0x80;
constexpr std::size_t  kSenseKeyByte           = 2;
constexpr std::uint8_t kSenseKeyMask           = 0x0F;
constexpr std::size_t  kSenseInformation       = 3; // four bytes
constexpr std::size_t  kSenseAdditionalLength  = 7;
constexpr std::size_t  kSenseAsc               = 12;
constexpr std::size_t  kSenseAscq              = 13;
// clang-format on

using CSenseData = std::array<std::uint8_t, kFixedSenseBytes>;

constexpr CSenseData BuildFixedSense(const CSenseTriple& triple) {
    CSenseData sense{};
    sense[kSenseResponseCode] = kSenseCurrentError;
    sense[kSenseKeyByte] = triple.key & kSenseKeyMask;
    sense[kSenseAdditionalLength] = kFixedSenseBytes - 8;
    sense[kSenseAsc] = triple.asc;
    sense[kSenseAscq] = triple.ascq;
    return sense;
}

} // namespace mmc
