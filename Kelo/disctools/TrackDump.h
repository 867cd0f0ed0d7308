// What the track display shows of one block: the block's bytes as dump lines, the times of
// block addresses, the position a scroll request or a jump leads to. No windows here, so that
// the rules can be checked on their own.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

// "MM:SS.FF" of an absolute block address counted with the 150 blocks before the first track.
CString BlockTimeText(long block);

// The dump of size bytes: one line per 16 bytes, "%04X:" of the offset, a tab and two hex digits
// per byte, " ", then a tab and the byte as a character per byte (bytes below 32 as "."). A
// short last line shows the bytes there are.
std::vector<CString> DumpLines(const BYTE* bytes, std::size_t size);

// A dump line as the display's list shows it: the hex bytes spaced, the characters together.
CString DumpDisplayText(const CString& line);

// A 2336-byte Mode 2 block (everything after the header) as the 2352-byte raw sector it came
// from: sync, the header's BCD address of block (counted with the 150 lead-in blocks) and mode 2.
void BuildRawMode2Sector(const BYTE* block2336, long block, BYTE* sector2352);

// Scroll requests of the display's scroll bar (the class library's SB_ codes).
struct DisplayScroll {
    long position;   // the new position
    bool showAtOnce; // thumb tracking shows the block while the thumb moves
};
// The position after request code (thumb = the thumb's place, 0 to 10000) from position, in a
// track of d + 1 blocks.
DisplayScroll ScrollDisplay(UINT code, int thumb, long position, long d);
// The scroll bar's place for a position: position / d x 10000, at most 10000 (0 when d is 0).
int DisplayThumb(long position, long d);

// A jump to an absolute MSF value (minutes x 4500 + seconds x 75 + frames): the position inside
// the track first..last, or -1 when the address is not a block of the track (an address below
// 00:02.00 never is).
long MsfJumpPosition(long msfValue, long first, long last);
// A jump to a block relative to the track's start: the position, or -1 beyond the track's d.
long RelativeJumpPosition(long block, long d);
// What the user typed to jump within the track: a block of the track counted from its start
// ("16"), or a move from the block shown ("+5", "-3"); spaces around are allowed. The position
// asked for (not checked against the track), or false for any other text.
bool ParseRelativeJump(const std::string& text, long shown, long* position);
