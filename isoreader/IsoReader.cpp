// The exports of the ISO file-system reader.
#include "interfaces/IsoFileSystem.h"
#include "isoreader/SectorCache.h"

#include <memory>
#include <new>

namespace {

// The blocks of the cache: 1 MB of sectors, deep enough for any real tree.
constexpr unsigned kCacheBlocks = 64;

// The open file system; its items reach the disc through its cache.
ISO9660FS* g_current = nullptr;

} // namespace

CFileSystem* OpenFileSystem(CDRDriver* driver, std::uint32_t sessionStart) {
    // A second file system would leave the items of the first reading through a cache that is
    // not theirs to rely on; the caller closes one before it opens the next.
    if (g_current)
        return nullptr;
    std::unique_ptr<CSectorCache> cache(new (std::nothrow) CSectorCache(driver, kCacheBlocks));
    if (!cache)
        return nullptr;
    ISO9660FS* fileSystem = nullptr;
    try {
        fileSystem = new (std::nothrow) ISO9660FS(cache.get(), sessionStart);
    } catch (CSectorCache::Exception) {
        throw ISO9660FS::kNoMemory;
    }
    if (!fileSystem)
        return nullptr;
    cache.release(); // the file system's now
    g_current = fileSystem;
    return fileSystem;
}

void CloseFileSystem(CFileSystem*) {
    delete g_current;
    g_current = nullptr;
}
