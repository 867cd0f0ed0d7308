// The sector cache of the ISO file-system reader: every byte the reader looks at comes through
// it. It reads the disc in blocks of eight consecutive 2048-byte sectors (16 KB, aligned to
// multiples of eight) and hands out pointers into cached blocks. Where a track ends inside a
// block, the block holds the sectors before the first one that cannot be read, and a position
// past them fails as an unreadable sector does. A block stays in memory while any
// pointer into it is in use: Lock pins it, Release unpins it, and only unpinned blocks are
// evicted, the least recently locked first. Nothing is written back and nothing invalidated: the
// disc does not change while a file system is open.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

class CDRDriver;

// A byte address on the disc packed into 32 bits: the byte offset inside a 2048-byte sector in
// bits 0-10 and the absolute sector in bits 11-31, so its value is sector * 2048 + offset.
class SectorPosition {
public:
    static constexpr std::uint32_t kSectorBytes = 2048;
    // The sectors a position can name (21 bits).
    static constexpr std::uint32_t kMaxSectors = 1u << 21;

    SectorPosition() = default;
    // The sector must be below kMaxSectors; its high bits are lost otherwise.
    SectorPosition(std::uint32_t offset, std::uint32_t sector) { Set(offset, sector); }

    void Set(std::uint32_t offset, std::uint32_t sector) {
        m_value = (sector << 11) | (offset & (kSectorBytes - 1));
    }
    std::uint32_t Sector() const { return m_value >> 11; }
    std::uint32_t Offset() const { return m_value & (kSectorBytes - 1); }
    std::uint32_t Value() const { return m_value; }
    // Moves n bytes on: the offset wraps at the sector end and the sector grows by the carry.
    void Advance(std::uint32_t n) { m_value += n; }
    // The key of the cached block that holds the position: the sector rounded down to a
    // multiple of eight, counted in blocks.
    std::uint32_t BlockKey() const { return m_value >> 14; }

    friend bool operator==(const SectorPosition&, const SectorPosition&) = default;

private:
    std::uint32_t m_value = 0;
};

class CSectorCache {
public:
    enum Exception {
        kNoMemory = 0,   // a block, the list or the map could not be allocated, or no buffer
        kAllPinned = 1,  // the cache is full and every block in it is pinned
        kReadFailed = 2, // the driver failed to read the block
    };
    static constexpr std::uint32_t kBlockSectors = 8;
    static constexpr std::uint32_t kBlockBytes = kBlockSectors * SectorPosition::kSectorBytes;

    // The driver is not owned; maxBlocks bounds the memory at maxBlocks * 16 KB.
    CSectorCache(CDRDriver* driver, unsigned maxBlocks);
    ~CSectorCache();
    CSectorCache(const CSectorCache&) = delete;
    CSectorCache& operator=(const CSectorCache&) = delete;

    // The byte at pos inside its cached block, read from the disc when the block is not cached;
    // the bytes up to the end of its sector may be read through it until the matching Release
    // (up to the end of the block when the block was read whole).
    // Each call pins the block once more. Throws CSectorCache::Exception; the cache is unchanged
    // then, except that a block evicted to make room stays evicted.
    unsigned char* Lock(const SectorPosition& pos);
    // Takes one pin from the block that holds pos; nothing when that block is not cached or not
    // pinned. Recency is the order of the last Lock, so Release does not change it.
    void Release(const SectorPosition& pos);

    // What the cache holds, for its owner's checks and for tests.
    unsigned CachedBlocks() const { return unsigned(m_usage.size()); }
    unsigned PinnedBlocks() const;
    // The pins on the block that holds pos; -1 when it is not cached.
    int Pins(const SectorPosition& pos) const;

private:
    struct CacheBlock {
        std::uint32_t key = 0;
        int pins = 0;
        std::uint32_t sectors = 0; // the sectors read from the start of the block
        unsigned char data[kBlockBytes];
    };
    using Usage = std::list<std::unique_ptr<CacheBlock>>;

    void EvictOne();
    // A new unpinned block with the disc's bytes; throws CSectorCache::Exception.
    std::unique_ptr<CacheBlock> ReadBlock(std::uint32_t key);

    Usage m_usage;                                     // least recently locked first
    std::map<std::uint32_t, Usage::iterator> m_lookup; // block key to place in m_usage
    unsigned m_maxBlocks;
    CDRDriver* m_driver;
};
