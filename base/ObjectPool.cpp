/*
 * Hands out cells of one size, cut from slabs that each begin with their own head. The open list
 * holds the slabs that still have a cell to give; a full slab leaves it and is found again only
 * through the address of one of its cells. Allocate and Free keep the list and the counts under
 * one lock. In a build with the address sanitizer, each cell is a separate heap block instead.
 */
#include "base/ObjectPool.h"

#include "platform/win32/Slab.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KELO_POOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELO_POOL_SANITIZED 1
#endif
#endif

namespace {

constexpr std::size_t kCellAlign = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t bytes, std::size_t to) {
    // With a step of 16, 20 bytes become 35 / 16 * 16 = 32; the division drops the remainder.
    return (bytes + to - 1) / to * to;
}

} // namespace

#ifdef KELO_POOL_SANITIZED
const bool CObjectPool::kSlabs = false;
#else
const bool CObjectPool::kSlabs = true;
#endif

// The head of each slab, in its first bytes; the cells follow.
struct CObjectPool::Slab {
    Slab* previous = nullptr; // in the list of open slabs
    Slab* next = nullptr;
    bool open = false;     // in that list
    void* freed = nullptr; // cells given back, each holding the next one's address
    char* fresh = nullptr; // the first cell never given out
    char* end = nullptr;
    // Cells given out and not yet back.
    std::size_t used = 0;
};

// A cell is at least a pointer wide, because a freed one stores the link to the next in its first
// bytes.
CObjectPool::CObjectPool(std::size_t cellBytes)
    : m_cellBytes(RoundUp(cellBytes < sizeof(void*) ? sizeof(void*) : cellBytes, kCellAlign)) {}

CObjectPool::~CObjectPool() {
    // Only open slabs are reached here. When every cell has been given back, at most one slab is
    // left, and it is open.
    while (Slab* slab = m_open) {
        Unlink(slab);
        slab::Free(slab);
    }
}

std::size_t CObjectPool::SlabCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_slabs;
}

void CObjectPool::Link(Slab* slab) {
    slab->previous = nullptr;
    slab->next = m_open;
    if (m_open)
        m_open->previous = slab;
    m_open = slab;
    slab->open = true;
}

void CObjectPool::Unlink(Slab* slab) {
    if (slab->previous)
        slab->previous->next = slab->next;
    else
        m_open = slab->next;
    if (slab->next)
        slab->next->previous = slab->previous;
    slab->previous = slab->next = nullptr;
    slab->open = false;
}

void* CObjectPool::Allocate() {
#ifdef KELO_POOL_SANITIZED
    return ::operator new(m_cellBytes);
#else
    // The cells begin behind the slab's head.
    constexpr std::size_t kHeadBytes = RoundUp(sizeof(Slab), kCellAlign);
    std::lock_guard<std::mutex> hold(m_lock);
    Slab* slab = m_open;
    if (!slab) {
        // A cell that does not fit in a slab behind the head ends in bad_alloc, just as a failed
        // slab does.
        void* piece = kHeadBytes + m_cellBytes <= slab::kSlabBytes
                          ? slab::Allocate(m_slabs >= kSmallSlabs)
                          : nullptr;
        if (!piece)
            throw std::bad_alloc();
        slab = new (piece) Slab;
        slab->fresh = static_cast<char*>(piece) + kHeadBytes;
        slab->end = static_cast<char*>(piece) + slab::kSlabBytes;
        ++m_slabs;
        Link(slab);
    }
    void* cell;
    // Returned cells go out again, last one first, before fresh space is cut.
    if (slab->freed) {
        cell = slab->freed;
        slab->freed = *static_cast<void**>(cell);
    } else {
        cell = slab->fresh;
        slab->fresh += m_cellBytes;
    }
    ++slab->used;
    // Unlinking a slab with its last cell keeps the rule that the head of the open list can always
    // serve, so Allocate never searches.
    if (!slab->freed && slab->fresh + m_cellBytes > slab->end)
        Unlink(slab);
    return cell;
#endif
}

void CObjectPool::Free(void* cell) {
    if (!cell)
        return;
#ifdef KELO_POOL_SANITIZED
    ::operator delete(cell);
#else
    std::lock_guard<std::mutex> hold(m_lock);
    // Clearing the low address bits gives the slab's head, which needs slabs aligned to their
    // size, a power of two. Were that 0x10000, a cell at 0x35040 would lead to 0x30000.
    auto* slab =
        reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(cell) & ~(slab::kSlabBytes - 1));
    *static_cast<void**>(cell) = slab->freed;
    slab->freed = cell;
    --slab->used;
    // The last slab is kept even when empty, so a lone cell taken and returned repeatedly does not
    // cost a slab each time.
    if (slab->used == 0 && m_slabs > 1) {
        // A slab that was full until this call is not in the list.
        if (slab->open)
            Unlink(slab);
        slab->~Slab();
        slab::Free(slab);
        --m_slabs;
        return;
    }
    if (!slab->open)
        Link(slab);
#endif
}
