// Reading the disc-at-once information a host hands to a driver (interfaces/TrackRecords.h):
// what the drivers that build a cue sheet or a write list from it share.
#pragma once

#include "interfaces/TrackRecords.h"

#include <cstddef>

namespace daorecords {

// True when the first length characters are all NUL, or there is no text: a catalog number or
// ISRC not given.
bool AllZero(const char* text, std::size_t length);

// The number of track records the information claims, 0 for none, or -1 when they do not fit
// its stated size: the record may come from a file, and a short one must not be read beyond
// its end.
int TrackRecords(const DAOINFO* info);

} // namespace daorecords
