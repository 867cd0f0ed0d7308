// The picture of an MPEG-1 system stream: its video stream's first sequence header, found in the
// payload of the first video packets. A Video-CD's INFO.VCD flags the tracks whose pictures are
// PAL (352 x 288 at 25 frames a second).
//
// Packet payload read here (ISO/IEC 11172-1, behind the 6-byte packet start and length):
//   stuffing  up to 16 bytes 0xFF
//   buffer    '01' STD scale and size, 2 bytes (optional)
//   stamps    '0010' PTS, 5 bytes; '0011' PTS and DTS, 10 bytes; or the byte 0x0F
// Sequence header (ISO/IEC 11172-2): 00 00 01 B3, width 12 bits, height 12 bits, aspect ratio
// 4 bits, frame rate code 4 bits (3 is 25 frames a second).
//
// The stream is outside input: every field is read through the byte toolkit, a packet whose
// header does not parse is passed over, and only the first packs are looked at.
#pragma once

#include "mpeg/MpegPackReader.h"

struct MpegVideoFormat {
    int width = 0;
    int height = 0;
    int frameRateCode = 0; // 3: 25 frames a second
};

// The first sequence header within the first maxPacks packs; false when there is none (or the
// stream cannot be read).
bool ReadMpegVideoFormat(const CMpegPackReader::ReadFn& read, MpegVideoFormat& format,
                         int maxPacks = 64);

// 352 x 288 at 25 frames a second.
bool IsPalVideoCdPicture(const MpegVideoFormat& format);
