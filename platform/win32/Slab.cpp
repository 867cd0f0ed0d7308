#include "platform/win32/Slab.h"

#include <cstdint>
#include <sys/mman.h>

namespace slab {

void* Allocate(bool largePages) {
    // Twice the length is mapped so that an aligned piece lies inside; the rest goes back.
    void* mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + 2 * kSlabBytes - (aligned + kSlabBytes);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + kSlabBytes), tail);
    void* piece = reinterpret_cast<void*>(aligned);
    // Only advice: where the system keeps no large pages the piece works as well.
    if (largePages)
        madvise(piece, kSlabBytes, MADV_HUGEPAGE);
    return piece;
}

void Free(void* piece) {
    if (piece)
        munmap(piece, kSlabBytes);
}

} // namespace slab
