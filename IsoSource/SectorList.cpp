#include "IsoSource/SectorList.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Slabs given back, kept for the next lists: one write lays the whole image out several times
// (each question for its size is a layout of its own), and every page of a slab fresh from the
// system costs a fault when it is first touched, where clearing a slab used before does not.
// The keeper is never destroyed, so that a list destroyed late still gives back; when the library
// goes (at unload, or at the process's end) it frees what it kept and frees what comes later.
class CSpareSlabs {
public:
    void Close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_count > 0)
            std::free(m_slabs[--m_count]);
        m_closed = true;
    }
    // A slab of bytes, zeroed; null when there is no memory.
    unsigned char* Take(size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_count > 0) {
                unsigned char* slab = m_slabs[--m_count];
                return static_cast<unsigned char*>(std::memset(slab, 0, bytes));
            }
        }
        return static_cast<unsigned char*>(std::calloc(1, bytes));
    }
    void Give(unsigned char* slab) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_closed && m_count < kKept) {
                m_slabs[m_count++] = slab;
                return;
            }
        }
        std::free(slab);
    }

private:
    // 32 MiB at most: the directories of a few hundred thousand files.
    static constexpr size_t kKept = 512;
    std::mutex m_mutex;
    unsigned char* m_slabs[kKept] = {};
    size_t m_count = 0;
    bool m_closed = false;
};

CSpareSlabs& Spares() {
    alignas(CSpareSlabs) static unsigned char place[sizeof(CSpareSlabs)];
    static CSpareSlabs* const spares = new (place) CSpareSlabs;
    return *spares;
}

struct CloseSpares {
    ~CloseSpares() { Spares().Close(); }
} g_closeSpares;

} // namespace

void CSectorList::FreeSlab::operator()(unsigned char* slab) const {
    Spares().Give(slab);
}

unsigned char* CSectorList::Add() {
    const size_t index = static_cast<size_t>(m_count);
    if (index / kSlabSectors >= m_slabs.size()) {
        auto* slab = Spares().Take(kSlabSectors * kBytes);
        if (!slab)
            return nullptr;
        try {
            m_slabs.emplace_back(slab);
        } catch (const std::bad_alloc&) {
            Spares().Give(slab);
            return nullptr;
        }
    }
    ++m_count;
    return GetSector(static_cast<int>(index));
}

CDirRcdPtr::CDirRcdPtr(CSectorList& list) : m_list(list) {
    EnsureSector(0);
}

void CDirRcdPtr::EnsureSector(int index) {
    while (m_list.GetCount() <= index)
        if (!m_list.Add())
            throw kNoSector;
}

void CDirRcdPtr::NextSector() {
    EnsureSector(m_sector + 1);
    ++m_sector;
    m_offset = 0;
}

CDirRcdPtr::Pos CDirRcdPtr::Write(const unsigned char* record, int length) {
    if (m_offset + length > CSectorList::kBytes)
        NextSector();
    Pos pos{m_sector, m_offset};
    std::memcpy(m_list.GetSector(m_sector) + m_offset, record, static_cast<size_t>(length));
    m_offset += length;
    if (m_offset == CSectorList::kBytes)
        NextSector();
    return pos;
}
