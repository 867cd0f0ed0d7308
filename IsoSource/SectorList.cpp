#include "IsoSource/SectorList.h"

#include <cstdlib>
#include <cstring>
#include <new>

void CSectorList::FreeSlab::operator()(unsigned char* slab) const {
    std::free(slab);
}

unsigned char* CSectorList::Add() {
    const size_t index = static_cast<size_t>(m_count);
    if (index / kSlabSectors >= m_slabs.size()) {
        auto* slab = static_cast<unsigned char*>(std::calloc(kSlabSectors, kBytes));
        if (!slab)
            return nullptr;
        try {
            m_slabs.emplace_back(slab);
        } catch (const std::bad_alloc&) {
            std::free(slab);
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
