// The clipboard block of audio tracks ("kelo CDAudio"): a u16 count, then one record per track,
// byte-packed and little-endian:
//   u16 folder length with its zero, the folder's tree path ("\a\b\"), 0 |
//   u16 name length, name, 0 | u16 title length, title, 0 | u16 ISRC length, ISRC, 0 |
//   u32 length in blocks | u16 pause in blocks | u32 index count word | u32 copy permitted |
//   u32 preemphasis | u32 the entry's last reserved word.
// The block is allocated zero-filled at 38 bytes plus the four string lengths per track, 4 more
// than a record needs. Index positions do not travel.
//
// The block comes from other processes: it is read whole before anything is pasted, every count
// and length is bounded by the bytes it holds, and a damaged block is refused whole.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <vector>

class CAudioDoc;
class CAudioListEntry;

inline constexpr char kAudioClipboardFormat[] = "kelo CDAudio";

// One track record read from a block, checked but not yet part of any compilation.
struct CAudioClipRecord {
    CString folder; // the tree path, with its trailing backslash
    CString name;
    CString title;
    CString isrc;
    DWORD length = 0;
    WORD pause = 0;
    DWORD indexCount = 0;
    DWORD copyPermitted = 0;
    DWORD preemphasis = 0;
    DWORD reserved = 0;
};

// The block of the entries of doc, in the order given.
std::vector<BYTE> MakeAudioClipboardBlock(CAudioDoc& doc,
                                          const std::vector<CAudioListEntry*>& entries);
// Reads every record of a block; false (records left empty) when any of it is damaged or short.
[[nodiscard]] bool ReadAudioClipboardBlock(const BYTE* data, std::size_t size,
                                           std::vector<CAudioClipRecord>& records);
// Inserts the records as new selected entries at position (appended past the end), in their
// order, after deselecting every track; stops with message 4007 at 99 tracks. The number
// pasted.
int PasteAudioRecords(CAudioDoc& doc, const std::vector<CAudioClipRecord>& records, int position);

// Through the program's clipboard: FALSE when the block could not be put there.
BOOL CopyTracksToClipboard(CAudioDoc& doc, const std::vector<CAudioListEntry*>& entries);
// -1 when the clipboard cannot be opened, holds no block or a damaged one (nothing pasted);
// else the number of tracks pasted.
int PasteTracksFromClipboard(CAudioDoc& doc, int position);
