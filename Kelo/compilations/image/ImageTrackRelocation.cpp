// Relocation of an ISO 9660 file system inside an image track. An image made for block 0 that is
// written into a later session must point at its new place: every block address of the volume
// descriptors, path tables, directory records and El Torito boot entries gets the session's
// start added. The track's bytes stay as they are in the file; the addresses are found once and
// patched on every read (PatchedRead).
#include "Kelo/compilations/image/ImageTrackItem.h"

#include "formats/Bytes.h"
#include "interfaces/Capabilities.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <span>

namespace {

constexpr std::uint32_t kRelocationSectorBytes = 2048;
constexpr std::uint32_t kMinDirectoryRecord = 34;

} // namespace

// Reads track bytes at any position through a one-sector cache, for the small records of
// directories, path tables and the boot catalog.
class CImageTrackItem::CByteCursor {
public:
    explicit CByteCursor(CImageTrackItem& item) : m_item(item) {}

    // False when the bytes do not all lie in the track or cannot be read.
    bool Read(std::int64_t position, void* out, std::uint32_t length) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        while (length > 0) {
            const std::int64_t sector = position / kRelocationSectorBytes;
            if (sector != m_nSector && !Load(sector))
                return false;
            const std::uint32_t offset =
                static_cast<std::uint32_t>(position % kRelocationSectorBytes);
            if (offset >= m_nValid)
                return false;
            const std::uint32_t n = std::min(length, m_nValid - offset);
            std::memcpy(bytes, m_buffer + offset, n);
            bytes += n;
            position += n;
            length -= n;
        }
        return true;
    }

private:
    bool Load(std::int64_t sector) {
        m_nSector = -1;
        m_nValid = 0;
        if (m_item.ReadTrackBytes(sector * kRelocationSectorBytes, m_buffer, kRelocationSectorBytes,
                                  &m_nValid) != 0)
            return false;
        m_nSector = sector;
        return true;
    }

    CImageTrackItem& m_item;
    std::uint8_t m_buffer[kRelocationSectorBytes];
    std::int64_t m_nSector = -1;
    std::uint32_t m_nValid = 0;
};

// What one relocation has walked already.
struct CImageTrackItem::RelocationWalk {
    explicit RelocationWalk(CImageTrackItem& item) : cursor(item) {}

    CByteCursor cursor;
    std::set<std::uint32_t> directories; // root directory extents
    std::set<std::uint32_t> lTables;     // type L path table locations
    std::set<std::uint32_t> mTables;     // type M path table locations
};

int CImageTrackItem::Relocate(int start) {
    // Whatever an earlier relocation found no longer holds for this start.
    ClearPatches();
    if (!NeedsRelocation(start))
        return 1;
    // Raw Mode 1 blocks carry their header and EDC/ECC, which would no longer match patched
    // addresses; such a track cannot be moved.
    if (m_record.mode != TRM_DATA_MODE1)
        return 0;
    // No file system can be moved to before the disc's first block.
    if (start < 0)
        return 0;
    m_nRelocationDelta = start;
    m_nPosition = 0;
    bool done = false;
    try {
        RelocationWalk walk(*this);
        done = ScanVolumeDescriptors(walk);
    } catch (...) {
        done = false;
    }
    if (!done) {
        ClearPatches();
        return 0;
    }
    std::sort(m_patches.begin(), m_patches.end(),
              [](const Patch& a, const Patch& b) { return a.position < b.position; });
    m_nLastPatchPosition = m_patches.empty() ? 0 : m_patches.back().position;
    m_nPosition = 0;
    return 1;
}

void CImageTrackItem::ClearPatches() {
    m_patches.clear();
    m_patchPositions.clear();
    m_nRelocationDelta = 0;
    m_nLastPatchPosition = 0;
}

bool CImageTrackItem::AddPatch(std::int64_t position, int byteOrder) {
    if (!m_patchPositions.insert(position).second)
        return false; // an address reached twice: the tree is not a tree
    m_patches.push_back({position, byteOrder, 4});
    return true;
}

bool CImageTrackItem::ScanVolumeDescriptors(RelocationWalk& walk) {
    std::uint8_t d[kRelocationSectorBytes];
    for (int sector = 16;; ++sector) {
        if (!ReadUserSector(sector, d))
            return false;
        if (std::memcmp(d + 1, "CD001", 5) != 0 || d[0] == 255)
            return true;
        const std::int64_t at = std::int64_t(sector) * BlockSize() + HeaderSize();
        const std::span<const std::uint8_t> vd(d);
        if (d[0] == 1 || d[0] == 2) {
            // Primary and supplementary descriptors: path tables and the root directory.
            std::uint32_t optionalL = 0, optionalM = 0, tableSize = 0, root = 0, rootSize = 0;
            std::uint32_t l = 0, m = 0;
            if (!ReadLE32(vd, 144, optionalL) || !ReadBE32(vd, 152, optionalM) ||
                !ReadLE32(vd, 132, tableSize) || !ReadLE32(vd, 158, root) ||
                !ReadLE32(vd, 166, rootSize) || !ReadLE32(vd, 140, l) || !ReadBE32(vd, 148, m))
                return false;
            if (!AddPatch(at + 140, kLittleEndian) || !AddPatch(at + 148, kBigEndian) ||
                (optionalL && !AddPatch(at + 144, kLittleEndian)) ||
                (optionalM && !AddPatch(at + 152, kBigEndian)) ||
                !AddPatch(at + 158, kLittleEndian) || !AddPatch(at + 162, kBigEndian))
                return false;
            if (walk.directories.insert(root).second && !WalkDirectory(walk, root, rootSize))
                return false;
            if (walk.lTables.insert(l).second && !WalkPathTable(walk, l, tableSize, kLittleEndian))
                return false;
            if (walk.mTables.insert(m).second && !WalkPathTable(walk, m, tableSize, kBigEndian))
                return false;
            if (optionalL && walk.lTables.insert(optionalL).second &&
                !WalkPathTable(walk, optionalL, tableSize, kLittleEndian))
                return false;
            if (optionalM && walk.mTables.insert(optionalM).second &&
                !WalkPathTable(walk, optionalM, tableSize, kBigEndian))
                return false;
        } else if (d[0] == 0 && IsElToritoBootRecord(d)) {
            // The boot record has its fixed place; one anywhere else is not understood.
            std::uint32_t catalog = 0;
            if (sector != 17 || !ReadLE32(vd, 71, catalog) || !AddPatch(at + 71, kLittleEndian) ||
                !WalkBootCatalog(walk, catalog))
                return false;
        }
    }
}

bool CImageTrackItem::WalkDirectory(RelocationWalk& walk, std::uint32_t extent,
                                    std::uint32_t size) {
    // Depth-first without recursion: a hostile image may nest directories without end.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending{{extent, size}};
    while (!pending.empty()) {
        const auto [directory, bytes] = pending.back();
        pending.pop_back();
        if (directory > INT_MAX || bytes > INT_MAX)
            return false;
        const std::int64_t base = std::int64_t(directory) * kRelocationSectorBytes;
        std::uint32_t offset = 0;
        while (offset < bytes) {
            std::uint8_t record[255];
            if (!walk.cursor.Read(base + offset, record, 1))
                return false;
            const std::uint32_t length = record[0];
            if (length == 0) {
                offset = (offset / kRelocationSectorBytes + 1) * kRelocationSectorBytes;
                continue;
            }
            // A record ends in the sector where it begins and holds at least its fixed part
            // and its name.
            if (length < kMinDirectoryRecord ||
                offset % kRelocationSectorBytes + length > kRelocationSectorBytes ||
                offset + length > bytes || !walk.cursor.Read(base + offset, record, length) ||
                kMinDirectoryRecord - 1 + record[32] > length)
                return false;
            const std::span<const std::uint8_t> fields(record, length);
            std::uint32_t dataLength = 0, childExtent = 0;
            if (!ReadLE32(fields, 10, dataLength) || !ReadLE32(fields, 2, childExtent))
                return false;
            if (dataLength != 0 && (!AddPatch(base + offset + 2, kLittleEndian) ||
                                    !AddPatch(base + offset + 6, kBigEndian)))
                return false;
            const bool self = record[32] == 1 && (record[33] == 0 || record[33] == 1);
            if ((record[25] & 0x02) && !self)
                pending.emplace_back(childExtent, dataLength);
            offset += length;
        }
    }
    return true;
}

bool CImageTrackItem::WalkPathTable(RelocationWalk& walk, std::uint32_t location,
                                    std::uint32_t size, int byteOrder) {
    if (location > INT_MAX || size > INT_MAX)
        return false;
    const std::int64_t base = std::int64_t(location) * kRelocationSectorBytes;
    std::uint32_t offset = 0;
    while (offset < size) {
        std::uint8_t nameLength = 0;
        if (!walk.cursor.Read(base + offset, &nameLength, 1))
            return false;
        // The record length is counted in a byte, as the table's own records count it.
        const std::uint8_t length = static_cast<std::uint8_t>(nameLength + 8 + (nameLength & 1));
        if (length == 0)
            break;
        std::uint8_t record[256];
        if (!walk.cursor.Read(base + offset, record, length) ||
            !AddPatch(base + offset + 2, byteOrder))
            return false;
        offset += length;
    }
    return true;
}

bool CImageTrackItem::WalkBootCatalog(RelocationWalk& walk, std::uint32_t sector) {
    const int blockSize = BlockSize();
    if (sector > INT_MAX || blockSize <= 0)
        return false;
    const std::int64_t base = std::int64_t(sector) * blockSize;
    std::uint8_t entry[32];
    if (!walk.cursor.Read(base, entry, sizeof(entry)))
        return false;
    // The validation entry's sixteen little-endian words add up to 0.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < sizeof(entry); i += 2) {
        std::uint16_t word = 0;
        if (!ReadLE16(entry, i, word))
            return false;
        sum = static_cast<std::uint16_t>(sum + word);
    }
    if (sum != 0)
        return false;
    // The catalog's length: validation and default entry, then sections, each a header and as
    // many entries as it counts, up to the final header's entries.
    std::int64_t length = 64;
    for (;;) {
        if (!walk.cursor.Read(base + length, entry, sizeof(entry)))
            return false;
        std::uint16_t entries = 0;
        if (entry[0] != 0x90 && entry[0] != 0x91)
            break;
        if (!ReadLE16(entry, 2, entries))
            return false;
        length += 32 + 32 * std::int64_t(entries);
        if (entry[0] == 0x91)
            break;
    }
    for (std::int64_t at = 0; at < length; at += 32) {
        if (!walk.cursor.Read(base + at, entry, 1))
            return false;
        if ((entry[0] == 0x00 || entry[0] == 0x88) && !AddPatch(base + at + 8, kLittleEndian))
            return false;
    }
    return true;
}
