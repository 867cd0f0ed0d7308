// The mode parameters of CD drives: the headers of MODE SENSE/SELECT (6) and (10), the block
// descriptor, and the fields of the write parameters page (0x05) and the capabilities page
// (0x2A). Offsets count from the start of their structure (a page from its page code byte); a
// flag names its bit, a field of several bits its mask. Multi-byte fields are big-endian and go
// through the byte toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mmc {

// ---------------------------------------------------------------------------------------------
// Page codes and page control

constexpr std::uint8_t kPageErrorRecovery = 0x01;
constexpr std::uint8_t kPageWriteParameters = 0x05;
constexpr std::uint8_t kPageCapabilities = 0x2A;
constexpr std::uint8_t kPageAll = 0x3F;
// The read speed page of the SCSI-2 CD-ROM readers: byte 2 is the speed code below.
constexpr std::uint8_t kPageReaderSpeed = 0x31;
constexpr std::uint8_t kReaderSpeedByte = 2;
constexpr std::uint8_t kReaderSpeed1x = 0x00;
constexpr std::uint8_t kReaderSpeed2x = 0x10;
constexpr std::uint8_t kReaderSpeed4x = 0x20;
constexpr std::uint8_t kReaderSpeedMax = 0xFF;
// The density code of the block descriptor under which those readers deliver CD-DA to READ.
constexpr std::uint8_t kDensityCdda = 0x82;
// Byte 0 of a page, and byte 2 of MODE SENSE: the page code in the low six bits.
constexpr std::uint8_t kPageCodeMask = 0x3F;
// Byte 0 of a page from MODE SENSE: the page can be saved.
constexpr std::uint8_t kPageSavable = 0x80;

// The page control of MODE SENSE, in the top two bits of byte 2.
constexpr std::uint8_t kPcCurrent = 0;
constexpr std::uint8_t kPcChangeable = 1;
constexpr std::uint8_t kPcDefault = 2;
constexpr std::uint8_t kPcSaved = 3;
constexpr std::uint8_t kPageControlShift = 6;

// ---------------------------------------------------------------------------------------------
// Mode parameter headers and the block descriptor

// clang-format off
constexpr std::size_t kModeHeader6Bytes         = 4;
constexpr std::size_t kHeader6DataLength        = 0; // one byte: the bytes after it
constexpr std::size_t kHeader6MediumType        = 1;
constexpr std::size_t kHeader6DeviceSpecific    = 2;
constexpr std::size_t kHeader6DescriptorLength  = 3; // one byte

constexpr std::size_t kModeHeader10Bytes        = 8;
constexpr std::size_t kHeader10DataLength       = 0; // two bytes: the bytes after them
constexpr std::size_t kHeader10MediumType       = 2;
constexpr std::size_t kHeader10DeviceSpecific   = 3;
constexpr std::size_t kHeader10DescriptorLength = 6; // two bytes

constexpr std::size_t kBlockDescriptorBytes     = 8;
constexpr std::size_t kDescriptorDensity        = 0;
constexpr std::size_t kDescriptorBlocks         = 1; // three bytes
constexpr std::size_t kDescriptorBlockLength    = 5; // three bytes
// clang-format on

// The classic six-byte form with its block descriptor, as one block of 12 bytes.
constexpr std::size_t kModeHeader6WithDescriptorBytes = kModeHeader6Bytes + kBlockDescriptorBytes;

// Byte 1 of every page: the bytes of the page after byte 1.
constexpr std::size_t kPageLength = 1;

// ---------------------------------------------------------------------------------------------
// Write parameters page (0x05)

namespace wp {

// clang-format off
constexpr std::size_t   kPageBytes          = 52;   // page code and length included
constexpr std::size_t   kWriteTypeByte      = 2;
constexpr std::uint8_t  kBufferUnderrunFree = 0x40;
constexpr std::uint8_t  kLinkSizeValid      = 0x20;
constexpr std::uint8_t  kTestWrite          = 0x10;
constexpr std::uint8_t  kWriteTypeMask      = 0x0F;
constexpr std::size_t   kTrackModeByte      = 3;
constexpr std::uint8_t  kMultiSessionMask   = 0xC0;
constexpr std::uint8_t  kMultiSessionShift  = 6;
constexpr std::uint8_t  kFixedPacket        = 0x20;
constexpr std::uint8_t  kCopy               = 0x10;
constexpr std::uint8_t  kTrackModeMask      = 0x0F; // the control nibble of the track's Q
constexpr std::size_t   kDataBlockTypeByte  = 4;
constexpr std::uint8_t  kDataBlockTypeMask  = 0x0F;
constexpr std::size_t   kLinkSizeByte       = 5;
constexpr std::size_t   kApplicationCodeByte = 7;
constexpr std::uint8_t  kApplicationCodeMask = 0x3F;
constexpr std::size_t   kSessionFormatByte  = 8;
constexpr std::size_t   kPacketSize         = 10;   // four bytes
constexpr std::size_t   kAudioPauseLength   = 14;   // two bytes, in blocks
constexpr std::size_t   kCatalogByte        = 16;   // MCVAL in bit 7
constexpr std::size_t   kCatalogDigits      = 17;   // 13 ASCII digits
constexpr std::size_t   kCatalogZero        = 30;
constexpr std::size_t   kCatalogFrame       = 31;   // AFRAME
constexpr std::size_t   kIsrcByte           = 32;   // TCVAL in bit 7
constexpr std::size_t   kIsrcCharacters     = 33;   // 12 ASCII characters
constexpr std::uint8_t  kValid              = 0x80; // MCVAL, TCVAL
constexpr std::size_t   kSubHeader          = 48;   // four bytes
// clang-format on

// Write types
constexpr std::uint8_t kWritePacket = 0;
constexpr std::uint8_t kWriteTrackAtOnce = 1;
constexpr std::uint8_t kWriteSessionAtOnce = 2;
constexpr std::uint8_t kWriteRaw = 3;

// Multi-session field values
constexpr std::uint8_t kMultiSessionNone = 0;        // the disc is finalized
constexpr std::uint8_t kMultiSessionNextB0 = 1;      // the B0 pointer says no further session
constexpr std::uint8_t kMultiSessionNextAllowed = 3; // another session may follow
constexpr std::uint8_t kMultiSessionOpen = kMultiSessionNextAllowed << kMultiSessionShift;

// Control nibble (track mode) bits
constexpr std::uint8_t kTrackData = 0x04;
constexpr std::uint8_t kTrackCopyPermitted = 0x02;
constexpr std::uint8_t kTrackPreEmphasis = 0x01;

} // namespace wp

// Data block types of the write parameters page.
// clang-format off
constexpr std::uint8_t kBlockRaw           = 0;  // 2352: raw
constexpr std::uint8_t kBlockRawPq         = 1;  // 2368: raw with P and Q sub-channel
constexpr std::uint8_t kBlockRawPw         = 2;  // 2448: raw with packed P-W
constexpr std::uint8_t kBlockRawPwRaw      = 3;  // 2448: raw with raw P-W
constexpr std::uint8_t kBlockMode1         = 8;  // 2048: Mode 1 user data
constexpr std::uint8_t kBlockMode2         = 9;  // 2336: Mode 2 formless
constexpr std::uint8_t kBlockMode2Form1    = 10; // 2048: Form 1 user data
constexpr std::uint8_t kBlockMode2Form1Sub = 11; // 2056: Form 1 with its sub-header
constexpr std::uint8_t kBlockMode2Form2    = 12; // 2324: Form 2 user data
constexpr std::uint8_t kBlockMode2Mixed    = 13; // 2332: Form 1 or 2 with the sub-header
// clang-format on

// The bytes the host sends per block of a data block type; 0 for a reserved or vendor type.
constexpr unsigned DataBlockBytes(std::uint8_t blockType) {
    // clang-format off
    constexpr unsigned kBytes[16] = {2352, 2368, 2448, 2448, 0,    0,    0, 0,
                                     2048, 2336, 2048, 2056, 2324, 2332, 0, 0};
    // clang-format on
    return kBytes[blockType & 0x0F];
}

// Session formats (write parameters byte 8, disc information byte 8, TOC point A0).
constexpr std::uint8_t kSessionCdda = 0x00; // CD-DA or CD-ROM
constexpr std::uint8_t kSessionCdi = 0x10;
constexpr std::uint8_t kSessionCdxa = 0x20;

// ---------------------------------------------------------------------------------------------
// Capabilities and mechanical status page (0x2A)

namespace caps {

// clang-format off
constexpr std::size_t  kPageBytes         = 22;   // page code and length included
constexpr std::size_t  kReadByte          = 2;
constexpr std::uint8_t kReadCdR           = 0x01;
constexpr std::uint8_t kReadCdRw          = 0x02;
constexpr std::size_t  kWriteByte         = 3;
constexpr std::uint8_t kWriteCdR          = 0x01;
constexpr std::uint8_t kWriteCdRw         = 0x02;
constexpr std::uint8_t kTestWrite         = 0x04;
constexpr std::size_t  kMediaByte         = 4;
constexpr std::uint8_t kAudioPlay         = 0x01;
constexpr std::uint8_t kMode2Form1        = 0x10;
constexpr std::uint8_t kMode2Form2        = 0x20;
constexpr std::uint8_t kMultiSession      = 0x40;
constexpr std::size_t  kCddaByte          = 5;
constexpr std::uint8_t kCddaCommands      = 0x01;
constexpr std::uint8_t kCddaAccurate      = 0x02;
constexpr std::uint8_t kIsrc              = 0x20;
constexpr std::uint8_t kCatalog           = 0x40;
constexpr std::size_t  kMechanismByte     = 6;
constexpr std::uint8_t kLock              = 0x01;
constexpr std::uint8_t kLockState         = 0x02;
constexpr std::uint8_t kEject             = 0x08;
constexpr std::uint8_t kLoadingMask       = 0xE0;
constexpr std::uint8_t kLoadingShift      = 5;
constexpr std::uint8_t kLoadingTray       = 1;
constexpr std::size_t  kAudioByte         = 7;
constexpr std::uint8_t kSeparateVolume    = 0x01;
constexpr std::uint8_t kSeparateMute      = 0x02;
constexpr std::size_t  kMaxReadSpeed      = 8;    // two bytes each, speeds in kB/s of raw data
constexpr std::size_t  kVolumeLevels      = 10;
constexpr std::size_t  kBufferKBytes      = 12;
constexpr std::size_t  kReadSpeed         = 14;
constexpr std::size_t  kMaxWriteSpeed     = 18;
constexpr std::size_t  kWriteSpeed        = 20;
// clang-format on

} // namespace caps

} // namespace mmc
