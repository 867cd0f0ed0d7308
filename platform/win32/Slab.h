// Pieces of memory for pools of small objects: each kSlabBytes long and aligned to its length,
// so that an object finds the piece it lies in from its own address.
#pragma once

#include <cstddef>

namespace slab {

constexpr std::size_t kSlabBytes = std::size_t{2} << 20;

// A new piece whose pages are taken from the system only as they are first written, or null
// when there is no memory for it. With largePages the system may back it by its large pages
// (one fault then brings in the whole piece), which suits a pool that has grown large.
void* Allocate(bool largePages);
// Gives a piece from Allocate back to the system.
void Free(void* piece);

} // namespace slab
