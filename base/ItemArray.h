// The main program's growable array of pointers and small plain records.
//
// The block is reallocated as a whole whenever the count crosses a capacity step, shrinking as
// well as growing: capacity 0 for an empty array, else the smallest power of two that is at
// least 16 and greater than the count. Elements are copied member by member and never
// destroyed, so T must be a plain record (trivially destructible).
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <new>
#include <type_traits>

template <class T> class CItemArray {
    static_assert(std::is_trivially_destructible_v<T>, "elements are never destroyed");

public:
    CItemArray() = default;
    CItemArray(const CItemArray&) = delete;
    CItemArray& operator=(const CItemArray&) = delete;
    virtual ~CItemArray() { Free(); }

    virtual int RemoveAll() {
        Free();
        return 0;
    }

    // 1, or 0 with the array unchanged when a needed block cannot be allocated.
    virtual int Add(const T& item) { return InsertAt(item, m_nCount); }

    // 0 for an index outside the array. When the smaller block cannot be allocated the element
    // is still removed and the old block kept.
    virtual int RemoveAt(int index) {
        if (index < 0 || index >= m_nCount)
            return 0;
        for (int i = index; i + 1 < m_nCount; ++i)
            Place(m_pItems, i, m_pItems[i + 1]);
        --m_nCount;
        if (m_nCount == 0)
            Free();
        else
            Reallocate(m_nCount);
        return 1;
    }

    // index may equal the count (append); 0 beyond it or when no memory.
    virtual int InsertAt(const T& item, int index) {
        if (index < 0 || index > m_nCount)
            return 0;
        const T copy = item; // item may live in the block that is about to move
        if (!Reallocate(m_nCount + 1))
            return 0;
        for (int i = m_nCount; i > index; --i)
            Place(m_pItems, i, m_pItems[i - 1]);
        Place(m_pItems, index, copy);
        ++m_nCount;
        return 1;
    }

    virtual int GetSize() const { return m_nCount; }
    // Neither checks the index: callers keep it below the count.
    virtual T GetAt(int index) const { return m_pItems[index]; }
    virtual T* ElementAt(int index) { return &m_pItems[index]; }

    // Applies a new count by the capacity rule, keeping the first min(count, n) elements; new
    // elements are default-initialised only (plain records stay uninitialised). 0 for n < 0 or
    // when no memory.
    BOOL SetSize(int n) {
        if (n < 0)
            return FALSE;
        if (n == 0) {
            Free();
            return TRUE;
        }
        if (!Reallocate(n))
            return FALSE;
        for (int i = m_nCount; i < n; ++i)
            new (&m_pItems[i]) T;
        m_nCount = n;
        return TRUE;
    }

    int GetCapacity() const { return m_nCapacity; }

    // The capacity that the rule gives for a count.
    static int CapacityFor(int count) {
        if (count <= 0)
            return 0;
        int capacity = 16;
        while (capacity <= count) {
            if (capacity > (1 << 29))
                return -1; // beyond what an int count can address
            capacity *= 2;
        }
        return capacity;
    }

protected:
    int m_nCount = 0;
    int m_nCapacity = 0;
    T* m_pItems = nullptr;

private:
    static void Place(T* block, int index, const T& value) { new (&block[index]) T(value); }

    void Free() {
        ::operator delete(m_pItems);
        m_pItems = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    // Moves to the block that the rule gives for newCount, copying the elements that fit.
    // False (nothing changed) when that block cannot be allocated.
    bool Reallocate(int newCount) {
        const int capacity = CapacityFor(newCount);
        if (capacity < 0)
            return false;
        if (capacity == m_nCapacity)
            return true;
        const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(T);
        if (bytes / sizeof(T) != static_cast<std::size_t>(capacity))
            return false;
        T* block = static_cast<T*>(::operator new(bytes, std::nothrow));
        if (!block)
            return false;
        const int keep = m_nCount < newCount ? m_nCount : newCount;
        for (int i = 0; i < keep; ++i)
            Place(block, i, m_pItems[i]);
        ::operator delete(m_pItems);
        m_pItems = block;
        m_nCapacity = capacity;
        return true;
    }
};

// A CItemArray with an in-place quicksort. T offers <, > and >=.
template <class T> class CSortedItemArray : public CItemArray<T> {
public:
    // Orders elements first..last (inclusive) ascending.
    void Sort(int first, int last) {
        // Recurse into the smaller part and loop over the larger, so the depth stays
        // logarithmic on already sorted lists; the parts are disjoint, so the order in which
        // they are sorted does not change the result.
        while (first < last) {
            T pivot;
            if (!FindPivot(first, last, pivot))
                return;
            const int split = Partition(first, last, pivot);
            if (split - first < last - split + 1) {
                Sort(first, split - 1);
                first = split;
            } else {
                Sort(split, last);
                last = split - 1;
            }
        }
    }

private:
    T& At(int index) { return this->m_pItems[index]; }

    // The larger of element first and the first element after it that differs; false when all
    // are equal.
    bool FindPivot(int first, int last, T& pivot) {
        for (int k = first + 1; k <= last; ++k) {
            if (At(k) > At(first)) {
                pivot = At(k);
                return true;
            }
            if (At(k) < At(first)) {
                pivot = At(first);
                return true;
            }
        }
        return false;
    }

    int Partition(int first, int last, const T& pivot) {
        int l = first;
        int r = last;
        do {
            T swap = At(l);
            At(l) = At(r);
            At(r) = swap;
            while (At(l) < pivot)
                ++l;
            while (At(r) >= pivot)
                --r;
        } while (r >= l);
        return l;
    }
};
