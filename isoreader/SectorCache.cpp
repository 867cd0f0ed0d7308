#include "isoreader/SectorCache.h"

#include "interfaces/CdrDriver.h"

#include <cstring>
#include <new>

namespace {

// What went wrong inside one block read; Lock turns it into its own exception.
enum class BufferFailure { kReadFailed, kNoBuffer };

// Reads count sectors from first through the driver's transfer buffer into data.
void ReadThroughDriver(CDRDriver& driver, std::uint32_t first, std::uint32_t count,
                       unsigned char* data) {
    const std::uint32_t bytes = count * SectorPosition::kSectorBytes;
    CBuffer* buffer = driver.AllocBuffer(bytes);
    if (!buffer)
        throw BufferFailure::kNoBuffer;
    if (driver.Read(buffer, int(first), int(count)) != 0) {
        driver.DiscardBuffer(buffer);
        throw BufferFailure::kReadFailed;
    }
    unsigned char* read = driver.LockBuffer(buffer);
    if (!read) {
        driver.DiscardBuffer(buffer);
        throw BufferFailure::kNoBuffer;
    }
    std::memcpy(data, read, bytes);
    driver.UnlockBuffer(buffer);
    driver.DiscardBuffer(buffer);
}

// Reads the block from first into data and answers how many of its sectors were read. A track
// may end inside a block (an image written without padding, a layout with its directories
// last): when the whole block cannot be read, the sectors before the first unreadable one are
// read one by one, and the block holds just those.
std::uint32_t ReadBlockSectors(CDRDriver& driver, std::uint32_t first, unsigned char* data) {
    try {
        ReadThroughDriver(driver, first, CSectorCache::kBlockSectors, data);
        return CSectorCache::kBlockSectors;
    } catch (BufferFailure failure) {
        if (failure != BufferFailure::kReadFailed)
            throw;
    }
    std::uint32_t read = 0;
    for (; read < CSectorCache::kBlockSectors; ++read) {
        try {
            ReadThroughDriver(driver, first + read, 1,
                              data + std::size_t(read) * SectorPosition::kSectorBytes);
        } catch (BufferFailure failure) {
            if (failure != BufferFailure::kReadFailed)
                throw;
            break;
        }
    }
    std::memset(data + std::size_t(read) * SectorPosition::kSectorBytes, 0,
                std::size_t(CSectorCache::kBlockSectors - read) * SectorPosition::kSectorBytes);
    return read;
}

} // namespace

CSectorCache::CSectorCache(CDRDriver* driver, unsigned maxBlocks)
    : m_maxBlocks(maxBlocks), m_driver(driver) {}

CSectorCache::~CSectorCache() = default;

unsigned char* CSectorCache::Lock(const SectorPosition& pos) {
    const std::uint32_t key = pos.BlockKey();
    const std::uint32_t inBlock = pos.Value() & (kBlockBytes - 1);
    const std::uint32_t sectorInBlock = pos.Sector() % kBlockSectors;
    auto found = m_lookup.find(key);
    if (found != m_lookup.end()) {
        CacheBlock& block = **found->second;
        if (sectorInBlock >= block.sectors)
            throw kReadFailed; // past the end of what the drive could read of this block
        m_usage.splice(m_usage.end(), m_usage, found->second);
        ++block.pins;
        return block.data + inBlock;
    }

    // The victim goes before anything is read, so a failed read leaves the cache one block
    // smaller but consistent.
    if (m_usage.size() >= m_maxBlocks)
        EvictOne();
    std::unique_ptr<CacheBlock> block = ReadBlock(key);
    if (sectorInBlock >= block->sectors)
        throw kReadFailed;
    try {
        m_usage.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        throw kNoMemory;
    }
    try {
        m_lookup.emplace(key, std::prev(m_usage.end()));
    } catch (const std::bad_alloc&) {
        m_usage.pop_back();
        throw kNoMemory;
    }
    CacheBlock& cached = *m_usage.back();
    ++cached.pins;
    return cached.data + inBlock;
}

void CSectorCache::Release(const SectorPosition& pos) {
    auto found = m_lookup.find(pos.BlockKey());
    if (found == m_lookup.end())
        return;
    CacheBlock& block = **found->second;
    if (block.pins > 0)
        --block.pins;
}

unsigned CSectorCache::PinnedBlocks() const {
    unsigned pinned = 0;
    for (const auto& block : m_usage)
        if (block->pins > 0)
            ++pinned;
    return pinned;
}

int CSectorCache::Pins(const SectorPosition& pos) const {
    auto found = m_lookup.find(pos.BlockKey());
    return found == m_lookup.end() ? -1 : (*found->second)->pins;
}

void CSectorCache::EvictOne() {
    for (auto it = m_usage.begin(); it != m_usage.end(); ++it) {
        if ((*it)->pins == 0) {
            m_lookup.erase((*it)->key);
            m_usage.erase(it);
            return;
        }
    }
    throw kAllPinned;
}

std::unique_ptr<CSectorCache::CacheBlock> CSectorCache::ReadBlock(std::uint32_t key) {
    std::unique_ptr<CacheBlock> block(new (std::nothrow) CacheBlock);
    if (!block)
        throw kNoMemory;
    block->key = key;
    if (!m_driver)
        throw kReadFailed;
    try {
        block->sectors = ReadBlockSectors(*m_driver, key * kBlockSectors, block->data);
    } catch (BufferFailure failure) {
        throw failure == BufferFailure::kReadFailed ? kReadFailed : kNoMemory;
    }
    return block;
}
