#include "isoreader/ISO9660FS.h"

#include "formats/IsoFormat.h"

#include <cstring>
#include <new>

namespace {

// Real descriptor sets hold a handful of descriptors; a disc whose every sector after 16 looks
// like one is not walked to its end.
constexpr int kMaxDescriptors = 256;

// kNone ends the descriptor set: its terminator, or a sector that is no descriptor. kOther is a
// descriptor of the set that holds no tree of ours (a boot record, a partition descriptor, an
// enhanced descriptor of ISO 9660:1999): the set goes on behind it, and writers put the Joliet
// descriptor of a bootable disc behind its boot record.
enum class DescriptorKind { kNone, kPrimary, kSupplementary, kOther };

DescriptorKind KindOf(const unsigned char* sector) {
    if (std::memcmp(sector + iso::kVdStandard, "CD001", 5) != 0 || sector[iso::kVdType] == 255)
        return DescriptorKind::kNone;
    if (sector[iso::kVdVersion] != 1)
        return DescriptorKind::kOther;
    switch (sector[iso::kVdType]) {
    case 1:
        return DescriptorKind::kPrimary;
    case 2:
        return DescriptorKind::kSupplementary;
    default:
        return DescriptorKind::kOther;
    }
}

// The type of the names of a supplementary descriptor's tree: UCS-2 when its escape sequences
// name one of the three UCS-2 levels, else decided name by name.
int SupplementaryNameType(const unsigned char* sector) {
    const unsigned char* escapes = sector + iso::kVdEscapes;
    for (int at = 0; at + 3 <= 32; ++at)
        if (escapes[at] == '%' && escapes[at + 1] == '/' &&
            (escapes[at + 2] == '@' || escapes[at + 2] == 'C' || escapes[at + 2] == 'E'))
            return kIsoNameJoliet;
    return CTreeContext::kNameTypeByBytes;
}

[[noreturn]] void ThrowOpenFailure(CSectorCache::Exception failure) {
    switch (failure) {
    case CSectorCache::kNoMemory:
    case CSectorCache::kAllPinned:
        throw ISO9660FS::kNoMemory;
    case CSectorCache::kReadFailed:
        throw ISO9660FS::kReadFailed;
    }
    throw ISO9660FS::kCacheFailed;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Trees

ISO9660Tree::ISO9660Tree(CSectorCache* cache, std::uint32_t descriptorSector, int nameType)
    : m_context(cache, nameType), m_descriptorSector(descriptorSector) {}

ISO9660Tree::~ISO9660Tree() = default;

void ISO9660Tree::ReadRoot() {
    // The root record lies in the descriptor itself; the descriptor is its "directory".
    auto root = std::make_unique<ISO9660DirectoryItem>(
        &m_context, SectorPosition(iso::kVdRootRecord, m_descriptorSector), m_descriptorSector + 1,
        std::vector<std::uint32_t>{});
    try {
        if (root->IsValidDirectory())
            m_root = std::move(root);
    } catch (CFileSystem::Exception failure) {
        // A root whose extent cannot be read fails like the descriptor; a damaged one is only
        // an invalid root.
        if (failure == CFileSystem::kReadFailed)
            throw ISO9660FS::kReadFailed;
        if (failure == CFileSystem::kNoMemory)
            throw ISO9660FS::kNoMemory;
        if (failure != CFileSystem::kDamagedRecord)
            throw ISO9660FS::kCacheFailed;
    }
}

// ---------------------------------------------------------------------------------------------
// ISO9660FS

ISO9660FS::ISO9660FS(CSectorCache* cache, std::uint32_t sessionStart) : m_cache(cache) {
    try {
        std::uint64_t sector = std::uint64_t(sessionStart) + iso::kSystemAreaSectors;
        for (int n = 0; n < kMaxDescriptors; ++n, ++sector) {
            if (sector >= SectorPosition::kMaxSectors)
                throw ISO9660FS::kReadFailed; // past every sector a position can name
            const SectorPosition position(0, std::uint32_t(sector));
            DescriptorKind kind = DescriptorKind::kNone;
            int nameType = kIsoNameIso;
            try {
                const unsigned char* bytes = cache->Lock(position);
                kind = KindOf(bytes);
                if (kind == DescriptorKind::kSupplementary)
                    nameType = SupplementaryNameType(bytes);
            } catch (CSectorCache::Exception failure) {
                ThrowOpenFailure(failure);
            }
            cache->Release(position);
            if (kind == DescriptorKind::kNone)
                break;
            if (kind == DescriptorKind::kOther)
                continue;
            std::unique_ptr<ISO9660Tree> tree =
                kind == DescriptorKind::kPrimary
                    ? std::make_unique<ISO9660Tree>(cache, std::uint32_t(sector))
                    : std::make_unique<ISO9660JolietTree>(cache, std::uint32_t(sector), nameType);
            tree->ReadRoot();
            m_trees.push_back(tree.get());
            tree.release();
        }
    } catch (const std::bad_alloc&) {
        DeleteTrees();
        throw ISO9660FS::kNoMemory;
    } catch (...) {
        DeleteTrees();
        throw;
    }
}

ISO9660FS::~ISO9660FS() {
    // The items release their pins in the cache as they go, so the cache goes last.
    DeleteTrees();
    delete m_cache;
}

void ISO9660FS::DeleteTrees() {
    for (CFileSystemTree* tree : m_trees)
        delete tree;
    m_trees.clear();
}

CSectorCache* ISO9660FS::GetCache() {
    return m_cache;
}

int ISO9660FS::GetTreeCount() {
    return int(m_trees.size());
}

CFileSystemTree* ISO9660FS::GetTree(int index) {
    if (index < 0 || index >= int(m_trees.size()))
        return nullptr;
    return m_trees[std::size_t(index)];
}
