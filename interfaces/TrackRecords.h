// The records that travel between track sources, generators, the transfer engine and the
// recorder drivers: the track description TRACKINFO, the disc-at-once cue sheet CUESHEET, the
// disc-at-once information DAOINFO and the fixation request FIXINFO. They cross library
// boundaries, so their byte layouts are fixed and pinned below.
//
// TRACKINFO and FIXINFO hold little-endian integers in their natural places; DAOINFO holds
// big-endian fields and is read and written only through the helpers at the end.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstring>

// clang-format off
struct TRACKINFO {
    LONG  nSize;              //   0: 512
    BYTE  trackNumber;        //   4: 0 = not set
    BYTE  control;            //   5: control nibble: 2 copy permitted, 4 data; 0 audio
    BYTE  reserved6[2];       //   6
    LONG  sourceMode;         //   8: track mode the source delivers (14 = not set)
    LONG  writeMode;          //  12: track mode to write (14 = not set)
    LONG  blockSize;          //  16: block size of the source data; the driver writes its own back
    WORD  flags;              //  20: bit 0 copy permitted, 1 byte-swapped, 2 word-swapped, 3 scrambled
    WORD  reserved22;         //  22
    LONG  sourceHasPregap;    //  24: the source data begins with the pregap
    LONG  pregapToSend;       //  28: pregap blocks the host must send
    char  isrc[12];           //  32: not terminated; first byte 0 = none
    LONG  indexCount;         //  44: the track has indices 0 .. indexCount
    LONG  indexLength[100];   //  48: [0] the pregap (pause), [1..indexCount] the indices
    BYTE  reserved448[64];    // 448
};
// clang-format on
static_assert(sizeof(TRACKINFO) == 512);
static_assert(offsetof(TRACKINFO, trackNumber) == 4);
static_assert(offsetof(TRACKINFO, sourceMode) == 8);
static_assert(offsetof(TRACKINFO, writeMode) == 12);
static_assert(offsetof(TRACKINFO, blockSize) == 16);
static_assert(offsetof(TRACKINFO, flags) == 20);
static_assert(offsetof(TRACKINFO, sourceHasPregap) == 24);
static_assert(offsetof(TRACKINFO, pregapToSend) == 28);
static_assert(offsetof(TRACKINFO, isrc) == 32);
static_assert(offsetof(TRACKINFO, indexCount) == 44);
static_assert(offsetof(TRACKINFO, indexLength) == 48);
static_assert(offsetof(TRACKINFO, reserved448) == 448);

constexpr WORD kTrackFlagCopy = 0x0001;

// A fresh description: all zero but the size and the two "not set" modes.
inline void InitTrackInfo(TRACKINFO* info) {
    std::memset(info, 0, sizeof(*info));
    info->nSize = sizeof(TRACKINFO);
    info->sourceMode = 14;
    info->writeMode = 14;
}

// One 8-byte entry of a cue sheet in the layout of the multimedia command standard.
// clang-format off
struct CUESHEET {
    BYTE ctlAdr;   // 0: control nibble << 4 | ADR
    BYTE track;    // 1: BCD; 0x00 lead-in, 0xAA lead-out
    BYTE index;    // 2: BCD
    BYTE dataForm; // 3
    BYTE scms;     // 4: serial copy byte
    BYTE minute;   // 5: BCD, absolute time (block address + 150)
    BYTE second;   // 6: BCD
    BYTE frame;    // 7: BCD
};
// clang-format on
static_assert(sizeof(CUESHEET) == 8);

// Disc-at-once information: a 22-byte header followed by one 30-byte DAOTRACK per track.
// clang-format off
struct DAOINFO {
    BYTE size[4];       //  0: BE, size of the whole record
    char catalog[13];   //  4: media catalog number, all zero = none
    BYTE zero17;        // 17
    BYTE sessionFormat; // 18: 0x00, 0x10 or 0x20
    BYTE finalize;      // 19: non-zero = no further session
    BYTE firstTrack;    // 20
    BYTE lastTrack;     // 21
};
struct DAOTRACK {
    char isrc[12];       //  0: all zero = none
    BYTE blockSize[2];   // 12: BE, block size of the write mode
    BYTE writeMode;      // 14
    BYTE flags;          // 15: bit 0 copy, 1 byte swap, 2 word swap, 3 scramble
    BYTE zero16;         // 16
    BYTE indexCount;     // 17
    BYTE index0Offset[4]; // 18: BE, byte offset of index 0 in the data stream
    BYTE index1Offset[4]; // 22: BE
    BYTE endOffset[4];   // 26: BE
};
// clang-format on
static_assert(sizeof(DAOINFO) == 22);
static_assert(offsetof(DAOINFO, catalog) == 4);
static_assert(offsetof(DAOINFO, sessionFormat) == 18);
static_assert(offsetof(DAOINFO, lastTrack) == 21);
static_assert(sizeof(DAOTRACK) == 30);
static_assert(offsetof(DAOTRACK, blockSize) == 12);
static_assert(offsetof(DAOTRACK, writeMode) == 14);
static_assert(offsetof(DAOTRACK, indexCount) == 17);
static_assert(offsetof(DAOTRACK, endOffset) == 26);

constexpr std::size_t kDaoHeaderBytes = sizeof(DAOINFO);
constexpr std::size_t kDaoTrackBytes = sizeof(DAOTRACK);

// The record of the track with index i (0 = the first track) behind the header.
inline DAOTRACK* DaoTrack(DAOINFO* info, int i) {
    return reinterpret_cast<DAOTRACK*>(reinterpret_cast<BYTE*>(info) + kDaoHeaderBytes +
                                       kDaoTrackBytes * static_cast<std::size_t>(i));
}
inline const DAOTRACK* DaoTrack(const DAOINFO* info, int i) {
    return DaoTrack(const_cast<DAOINFO*>(info), i);
}

inline DWORD GetDaoBE32(const BYTE* p) {
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
inline WORD GetDaoBE16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}
inline void PutDaoBE32(BYTE* p, DWORD v) {
    p[0] = BYTE(v >> 24);
    p[1] = BYTE(v >> 16);
    p[2] = BYTE(v >> 8);
    p[3] = BYTE(v);
}
inline void PutDaoBE16(BYTE* p, WORD v) {
    p[0] = BYTE(v >> 8);
    p[1] = BYTE(v);
}

// The fixation request, handed to Fixation with the size 12.
struct FIXINFO {
    LONG nSize;       // 0: 12
    LONG discType;    // 4: 2 CD-ROM or audio session, 3 CD-ROM XA session
    LONG nextSession; // 8: 1 leaves the disc open, 0 finalizes it
};
static_assert(sizeof(FIXINFO) == 12);
