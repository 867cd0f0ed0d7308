// A pool of equal cells for the objects of one class that a document holds by the hundred
// thousand. The cells lie in slabs of the system's (platform/win32/Slab.h); once the pool has
// grown past a few slabs, new slabs may be backed by large pages, and a large tree's objects
// then cost a few page faults instead of one every few objects, the larger part of building a
// document of 200,000 entries. A slab whose cells are all free again goes back to the system
// (the last one is kept). Any thread may allocate and free.
//
// In a build with the address sanitizer the pool takes each cell from the allocator, so that
// the sanitizer still sees every object's life.
#pragma once

#include <cstddef>
#include <mutex>

class CObjectPool {
public:
    explicit CObjectPool(std::size_t cellBytes);
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;
    // Gives the slabs back; every cell must have been freed.
    ~CObjectPool();

    // A cell of the pool's size; throws std::bad_alloc as operator new does.
    void* Allocate();
    // A cell from Allocate of this pool (null does nothing).
    void Free(void* cell);

    std::size_t CellBytes() const { return m_cellBytes; }
    // Slabs the pool holds now.
    std::size_t SlabCount() const;

    // Slabs held before new ones may take large pages.
    static constexpr std::size_t kSmallSlabs = 2;
    // False in a build with the address sanitizer, whose pools hold no slabs.
    static const bool kSlabs;

private:
    struct Slab;
    void Link(Slab* slab);
    void Unlink(Slab* slab);

    const std::size_t m_cellBytes;
    mutable std::mutex m_lock;
    Slab* m_open = nullptr; // slabs with a cell to give, newest use first
    std::size_t m_slabs = 0;
};
