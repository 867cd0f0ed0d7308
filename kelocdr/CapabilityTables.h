// The capability tables every driver library shares, compiled into each of them and into the
// image recorder: the pause table a model gets when its list names none, the pause groups of the
// track modes and the block sizes the writing path accepts.
#pragma once

#include "interfaces/Capabilities.h"

// The table a model gets when its list names none.
extern const PAUSETABLE g_DefaultPauseTable;

// Pause group of a track mode: 0 audio, 1 Mode 1, 2 Mode 2 with sub-header, 3 Mode 2 without,
// 4 no track (TRM_ILLEGAL_MODE). A mode outside 0..14 has no group: -1.
int PauseGroupOfMode(int trackMode);

// The block sizes the writing path accepts.
bool IsWriteBlockSize(int blockSize);
