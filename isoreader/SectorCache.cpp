#include "isoreader/SectorCache.h"

#include "interfaces/CdrDriver.h"

#include <cstring>
#include <new>

namespace {

// What went wrong inside one block read; Lock turns it into its own exception.
enum class BufferFailure { kReadFailed, kNoBuffer };

// Reads the eight sectors from first through the driver's transfer buffer into data.
void ReadThroughDriver(CDRDriver& driver, std::uint32_t first, unsigned char* data) {
    CBuffer* buffer = driver.AllocBuffer(CSectorCache::kBlockBytes);
    if (!buffer)
        throw BufferFailure::kNoBuffer;
    if (driver.Read(buffer, int(first), int(CSectorCache::kBlockSectors)) != 0) {
        driver.DiscardBuffer(buffer);
        throw BufferFailure::kReadFailed;
    }
    unsigned char* bytes = driver.LockBuffer(buffer);
    if (!bytes) {
        driver.DiscardBuffer(buffer);
        throw BufferFailure::kNoBuffer;
    }
    std::memcpy(data, bytes, CSectorCache::kBlockBytes);
    driver.UnlockBuffer(buffer);
    driver.DiscardBuffer(buffer);
}

} // namespace

CSectorCache::CSectorCache(CDRDriver* driver, unsigned maxBlocks)
    : m_maxBlocks(maxBlocks), m_driver(driver) {}

CSectorCache::~CSectorCache() = default;

unsigned char* CSectorCache::Lock(const SectorPosition& pos) {
    const std::uint32_t key = pos.BlockKey();
    const std::uint32_t inBlock = pos.Value() & (kBlockBytes - 1);
    auto found = m_lookup.find(key);
    if (found != m_lookup.end()) {
        m_usage.splice(m_usage.end(), m_usage, found->second);
        CacheBlock& block = **found->second;
        ++block.pins;
        return block.data + inBlock;
    }

    // The victim goes before anything is read, so a failed read leaves the cache one block
    // smaller but consistent.
    if (m_usage.size() >= m_maxBlocks)
        EvictOne();
    std::unique_ptr<CacheBlock> block = ReadBlock(key);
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
        ReadThroughDriver(*m_driver, key * kBlockSectors, block->data);
    } catch (BufferFailure failure) {
        throw failure == BufferFailure::kReadFailed ? kReadFailed : kNoMemory;
    }
    return block;
}
