#include "base/ItemArray.h"
#include "Kelo/foundation/SortKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Chunk { // the disc image reader's 12-byte record
    int first;
    int count;
    int flags;
};

template <class T> std::vector<int> Firsts(CItemArray<T>& a) {
    std::vector<int> v;
    for (int i = 0; i < a.GetSize(); ++i)
        v.push_back(a.ElementAt(i)->first);
    return v;
}

TEST(ItemArray, CapacityRule) {
    const struct {
        int count;
        int capacity;
    } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {40, 64}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(CItemArray<int>::CapacityFor(c.count), c.capacity) << c.count;
}

TEST(ItemArray, GrowsAndShrinksInSteps) {
    CItemArray<Chunk> a;
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(a.Add({i, i * 2, 0}), 1);
    EXPECT_EQ(a.GetCapacity(), 16);
    ASSERT_EQ(a.Add({15, 30, 0}), 1); // the 16th element
    EXPECT_EQ(a.GetCapacity(), 32);
    ASSERT_EQ(a.RemoveAt(15), 1);
    EXPECT_EQ(a.GetCapacity(), 16);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(a.GetAt(i).count, i * 2);
    while (a.GetSize() > 0)
        a.RemoveAt(0);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.ElementAt(0), nullptr); // the block is freed
}

TEST(ItemArray, InsertAndRemoveBounds) {
    CItemArray<Chunk> a;
    EXPECT_EQ(a.InsertAt({1, 0, 0}, 1), 0);
    EXPECT_EQ(a.InsertAt({1, 0, 0}, 0), 1);
    EXPECT_EQ(a.InsertAt({3, 0, 0}, 1), 1); // index = count appends
    EXPECT_EQ(a.InsertAt({2, 0, 0}, 1), 1);
    EXPECT_EQ(a.InsertAt({9, 0, 0}, 4), 0); // count + 1
    EXPECT_EQ(a.InsertAt({9, 0, 0}, -1), 0);
    EXPECT_EQ(Firsts(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.RemoveAt(-1), 0);
    EXPECT_EQ(a.RemoveAt(3), 0);
    EXPECT_EQ(Firsts(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.RemoveAt(1), 1);
    EXPECT_EQ(Firsts(a), (std::vector<int>{1, 3}));
    EXPECT_EQ(a.RemoveAll(), 0);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

// Inserting an element of the array itself while the block moves must copy the value first.
TEST(ItemArray, InsertingItsOwnElementAcrossAReallocation) {
    CItemArray<Chunk> a;
    for (int i = 0; i < 16; ++i)
        a.Add({i, 0, 0});
    ASSERT_EQ(a.GetCapacity(), 32);
    for (int i = 16; i < 31; ++i)
        a.Add({i, 0, 0});
    ASSERT_EQ(a.InsertAt(*a.ElementAt(5), 0), 1); // 32 elements: the block moves to 64
    EXPECT_EQ(a.GetCapacity(), 64);
    EXPECT_EQ(a.GetAt(0).first, 5);
    EXPECT_EQ(a.GetAt(6).first, 5);
}

TEST(ItemArray, SetSize) {
    CItemArray<Chunk> a;
    for (int i = 0; i < 10; ++i)
        a.Add({i, 0, 0});
    EXPECT_EQ(a.SetSize(-1), FALSE);
    EXPECT_EQ(a.SetSize(40), TRUE);
    EXPECT_EQ(a.GetSize(), 40);
    EXPECT_EQ(a.GetCapacity(), 64);
    EXPECT_EQ(Firsts(a).at(9), 9);
    EXPECT_EQ(a.SetSize(3), TRUE);
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(Firsts(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.SetSize(0), TRUE);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(ItemArray, PointerElements) {
    int x = 1, y = 2;
    CItemArray<int*> a;
    a.Add(&x);
    a.Add(&y);
    EXPECT_EQ(a.GetAt(1), &y);
    *a.ElementAt(0) = &y;
    EXPECT_EQ(a.GetAt(0), &y);
}

std::vector<int> SortedKeys(std::vector<int> keys) {
    CSortedItemArray<CSortKey> a;
    for (size_t i = 0; i < keys.size(); ++i)
        a.Add(CSortKey(keys[i], static_cast<int>(i), 0));
    a.Sort(0, a.GetSize() - 1);
    std::vector<int> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(a.GetAt(i).m_nKey);
    return out;
}

TEST(SortedItemArray, Sort) {
    const std::vector<std::vector<int>> cases = {
        {},
        {7},
        {3, 3, 3},
        {2, 1, 3},
        {1, 2, 3, 4},
        {4, 3, 2, 1},
        {5, -5, 0, 5, -5, 0, 2},
        {1, 1, 1, 0},
        {0, 1, 1, 1},
    };
    for (const auto& keys : cases) {
        std::vector<int> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedKeys(keys), expected);
    }

    std::vector<int> large;
    for (int i = 0; i < 5000; ++i)
        large.push_back(i); // sorted input: the worst case for the pivot choice
    EXPECT_EQ(SortedKeys(large), large);
    for (int i = 0; i < 5000; ++i)
        large[i] = (i * 7919) % 1013 - 500;
    std::vector<int> expected = large;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedKeys(large), expected);
}

TEST(SortedItemArray, SortsOnlyTheGivenRange) {
    CSortedItemArray<int> a;
    for (int v : {9, 4, 3, 2, 1, 0})
        a.Add(v);
    a.Sort(1, 4);
    std::vector<int> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(a.GetAt(i));
    EXPECT_EQ(out, (std::vector<int>{9, 1, 2, 3, 4, 0}));
}

} // namespace
