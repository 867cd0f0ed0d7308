// The pool of equal cells: cells that do not overlap and keep their contents while the pool
// grows over several slabs (some of them with large pages), cells given back and given out
// again, slabs going back to the system as they empty, and threads sharing one pool.
#include "base/ObjectPool.h"
#include "platform/win32/Slab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The cells needed to fill this many slabs of a pool of cell bytes and begin one more.
std::size_t CellsOver(std::size_t slabs, std::size_t cellBytes) {
    return slabs * (slab::kSlabBytes / cellBytes) + 1;
}

} // namespace

TEST(ObjectPoolTest, CellsKeepTheirContentsAcrossSlabsAndSlabsGoBackAsTheyEmpty) {
    CObjectPool pool(200);
    EXPECT_EQ(pool.CellBytes() % alignof(std::max_align_t), 0u);
    EXPECT_GE(pool.CellBytes(), 200u);
    const std::size_t count = CellsOver(CObjectPool::kSmallSlabs + 2, pool.CellBytes());
    std::vector<unsigned char*> cells;
    for (std::size_t i = 0; i < count; ++i) {
        auto* cell = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(cell) % alignof(std::max_align_t), 0u);
        std::memset(cell, static_cast<int>(i & 0xFF), 200);
        cells.push_back(cell);
    }
    // No two cells overlap, and each still holds what was written into it.
    std::vector<unsigned char*> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(static_cast<std::size_t>(sorted[i] - sorted[i - 1]), 200u);
    for (std::size_t i = 0; i < count; i += 997)
        EXPECT_EQ(cells[i][199], static_cast<unsigned char>(i & 0xFF)) << i;
    if (CObjectPool::kSlabs) {
        EXPECT_EQ(pool.SlabCount(), CObjectPool::kSmallSlabs + 3);
    }

    // Every other cell back, then as many again: the freed cells serve before new slabs.
    for (std::size_t i = 0; i < count; i += 2) {
        pool.Free(cells[i]);
        cells[i] = nullptr;
    }
    for (std::size_t i = 0; i < count; i += 2)
        cells[i] = static_cast<unsigned char*>(pool.Allocate());
    if (CObjectPool::kSlabs) {
        EXPECT_EQ(pool.SlabCount(), CObjectPool::kSmallSlabs + 3);
    }

    // All back: one slab is kept for the next cells.
    for (unsigned char* cell : cells)
        pool.Free(cell);
    if (CObjectPool::kSlabs) {
        EXPECT_EQ(pool.SlabCount(), 1u);
    }
    void* again = pool.Allocate();
    EXPECT_NE(again, nullptr);
    pool.Free(again);
    pool.Free(nullptr);
}

TEST(ObjectPoolTest, ThreadsShareAPool) {
    CObjectPool pool(64);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, &wrong, t] {
            std::vector<std::uint64_t*> held;
            for (int i = 0; i < kRounds; ++i) {
                auto* cell = static_cast<std::uint64_t*>(pool.Allocate());
                *cell = static_cast<std::uint64_t>(t) << 32 | static_cast<std::uint32_t>(i);
                held.push_back(cell);
                // Give back older cells now and then, so that threads free into slabs that
                // others allocate from.
                if (i % 3 == 2) {
                    std::uint64_t* old = held[held.size() / 2];
                    if (*old >> 32 != static_cast<std::uint64_t>(t))
                        ++wrong[t];
                    held.erase(held.begin() + static_cast<long>(held.size() / 2));
                    pool.Free(old);
                }
            }
            for (std::uint64_t* cell : held) {
                if (*cell >> 32 != static_cast<std::uint64_t>(t))
                    ++wrong[t];
                pool.Free(cell);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
    if (CObjectPool::kSlabs) {
        EXPECT_EQ(pool.SlabCount(), 1u);
    }
}

TEST(ObjectPoolTest, SlabsAreAlignedToTheirLength) {
    for (bool large : {false, true}) {
        void* piece = slab::Allocate(large);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % slab::kSlabBytes, 0u);
        auto* bytes = static_cast<unsigned char*>(piece);
        bytes[0] = 1;
        bytes[slab::kSlabBytes - 1] = 2;
        EXPECT_EQ(bytes[0] + bytes[slab::kSlabBytes - 1], 3);
        slab::Free(piece);
    }
}
