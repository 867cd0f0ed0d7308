// A list of 2048-byte sectors that the layout keeps in memory (descriptors, catalog, directories,
// path tables), each zero-filled when added; and the cursor that writes directory records into
// such a list.
#pragma once

#include <memory>
#include <vector>

class CSectorList {
public:
    static constexpr int kBytes = 2048;

    CSectorList() = default;
    CSectorList(const CSectorList&) = delete;
    CSectorList& operator=(const CSectorList&) = delete;

    // Appends a zero sector; its data, or null when there is no memory.
    unsigned char* Add();
    int GetCount() const { return m_count; }
    unsigned char* GetSector(int index) {
        return m_slabs[static_cast<size_t>(index) / kSlabSectors].get() +
               static_cast<size_t>(index) % kSlabSectors * kBytes;
    }
    void Free() {
        m_slabs.clear();
        m_count = 0;
    }

    // A byte stream over the sectors: stream position pos lies in sector pos / 2048.
    unsigned char& At(long pos) { return GetSector(static_cast<int>(pos / kBytes))[pos % kBytes]; }

private:
    // Sectors are taken in slabs of this many, zeroed as a whole, not one small cleared
    // allocation a sector: a tree of 200,000 files has thousands of directory sectors. A slab
    // stays below the size the allocator maps from the system one by one (unmapping each costs
    // more than the heap), and slabs given back are kept for the next lists of the process (up
    // to 32 MiB).
    static constexpr size_t kSlabSectors = 32;
    struct FreeSlab {
        void operator()(unsigned char* slab) const;
    };
    std::vector<std::unique_ptr<unsigned char[], FreeSlab>> m_slabs;
    int m_count = 0;
};

// A cursor over the directory records of a sector list. A record is written where the cursor
// stands when it fits into the rest of the sector, otherwise at the start of the next sector;
// a sector is added whenever the cursor moves past the last one. When no sector can be added the
// cursor throws Exception.
class CDirRcdPtr {
public:
    enum Exception { kNoSector = 0 };

    // The position of a written record.
    struct Pos {
        int sector = -1;
        int offset = 0;
    };

    explicit CDirRcdPtr(CSectorList& list);

    // Moves to the start of the sector behind the cursor's sector (a new directory).
    void NextSector();
    // Writes a record of length bytes (at most 255); returns where it landed. After a record
    // that ends exactly at the sector's end the cursor stands in the next (empty) sector.
    Pos Write(const unsigned char* record, int length);
    int GetSector() const { return m_sector; }
    int GetOffset() const { return m_offset; }
    // The bytes of a written record.
    unsigned char* At(const Pos& pos) { return m_list.GetSector(pos.sector) + pos.offset; }

private:
    void EnsureSector(int index);

    CSectorList& m_list;
    int m_sector = 0;
    int m_offset = 0;
};
