// Block-level helpers of the transfer engine: its own track-mode table, the rule that says when a
// source format must be converted, byte and word swapping, the CRC of the Q sub-channel and the
// Mode 2 builders of the ISO track. Plain functions without state.
//
// Track modes 9 to 13 are 2352-byte raw blocks followed by 16 bytes of Q sub-channel:
//   byte 0      control << 4 | ADR
//   byte 1      track number (BCD; 0 in the lead-in)
//   byte 2      index (BCD); in the lead-in the POINT of the TOC entry
//   bytes 3-5   relative time, MSF BCD
//   byte 6      0
//   bytes 7-9   absolute time, MSF BCD (in the lead-in the entry's P-MIN, P-SEC, P-FRAME)
//   bytes 10-11 CRC-16 of bytes 0-9, inverted, most significant byte first
//   bytes 12-14 0
//   byte 15     P channel flag: 0x80 or 0
#pragma once

#include "formats/Bytes.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

constexpr int kRawBlockSize = 2352;
constexpr int kSubQBytes = 16;
constexpr int kRawSubQBlockSize = kRawBlockSize + kSubQBytes; // 2368
constexpr int kMode2BlockSize = 2336;
constexpr int kDataBlockSize = 2048;
constexpr int kTransferModeCount = 14; // modes 0 to 13

// Header kinds of generated raw blocks.
constexpr int kHeaderTrackData = 0;
constexpr int kHeaderBeforeTrack1 = 1; // the minute byte carries 0x60 less
constexpr int kHeaderPregap = 2;
constexpr int kHeaderLeadOut = 3;

// Block addresses the lead-in carries: the blocks before track 1 end at 281100 and the Q
// sub-channel's relative time of the lead-in counts 168750 blocks further.
constexpr long kLeadInEnd = 281100;
constexpr long kLeadInRelativeOffset = 168750;
// The largest block count an MSF address can hold (99:59:74).
constexpr long kMaxMsfBlocks = kMsfClockBlocks - 1;

struct TransferModeRow {
    int blockSize; // bytes per block of the source format
    int swapMask;  // swaps the format allows: bit 0 byte swap, bit 1 word swap
    int control;   // control nibble of cue sheets: 4 data, 0 audio, 1 audio with pre-emphasis
};

// The row of a track mode, or null for a mode outside 0 to 13.
const TransferModeRow* TransferModeOf(int mode);

// 1 for the Mode 1 group (0, 5, 9), 2 for the Mode 2 group (1, 2, 3, 6, 10, 11), else 0.
int ModeGroupOf(int mode);

// Bytes the raw builder writes for a mode: 2352 (0, 1, 2, 5, 6), 2368 (9 to 13), 0 for the modes
// it leaves alone (3, 7, 8), -1 for a mode it refuses (4 and anything outside 0 to 13).
int RawBytesOfMode(int mode);

// 1 when a block of the source mode must be converted for the write mode.
int ConversionNeeded(int sourceMode, int writeMode);

// Exchanges the bytes of every 16-bit unit (bit 0 of a ^ b) and the 16-bit halves of every
// 32-bit unit (bit 1); lengths below 4 are left alone by the word swap.
void SwapBlock(BYTE* data, std::size_t length, unsigned a, unsigned b);

// The Q sub-channel CRC: CRC-16 with x^16 + x^12 + x^5 + 1 over bytes 0-9, inverted.
WORD QSubChannelCrc(const BYTE* q);

// A Mode 2 Form 1 block of 2336 bytes from an 8-byte sub-header and 2048 data bytes (a raw
// sector with a zero header, without its first 16 bytes). 1 built, 0 failed.
int BuildMode2Form1Block(const BYTE* data2048, const BYTE* subHeader, BYTE* out2336);

// A raw Mode 2 Form 2 sector in place: sync, header (the minute less 0x60 for header kind 1), the
// sub-header and the data as they stand, EDC over bytes 16-2347 at 2348, no parity. False when the
// EDC could not be stored.
[[nodiscard]] bool EncodeMode2Form2InPlace(BYTE* sector, const BYTE* header, int headerKind);

// The raw header of a block address: its MSF in BCD (an address before the pregap of track 1
// as 00:00:00) and the mode byte. False when the header could not be written.
[[nodiscard]] bool RawHeaderOf(long address, BYTE modeByte, BYTE* header4);

// A raw Mode 2 sector (sync, header, the 2336 bytes); kRawBlockSize bytes at out.
void RawMode2FromBlock(const BYTE* block2336, const BYTE* header4, BYTE* out);
