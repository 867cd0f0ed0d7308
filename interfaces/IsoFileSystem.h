// The ISO file-system reader as its callers see it: the file system of one disc session, its
// trees (one per primary or supplementary volume descriptor) and the two plain entry points of
// the reader library (IsoReader.so, loaded as "ISOREADER.DLL").
//
// OpenFileSystem reads the volume descriptors of the session through the driver and answers the
// file system; the root of each tree is an item of the ISO item model (IsoItems.h), so a caller
// walks a tree on the disc exactly as it walks a compilation's own entries. Every tree, item and
// name stays valid until CloseFileSystem. At most one file system is open in a process.
//
// This reader reports every failure by throwing, also across the library boundary:
// ISO9660FS::Exception from OpenFileSystem, CFileSystem::Exception from the operations of the
// items. Both are plain enums, so their type identity does not depend on the library that
// threw them.
#pragma once

#include "interfaces/IsoItems.h"

#include <cstdint>
#include <vector>

#define ISOREADER_API __attribute__((visibility("default")))

class CDRDriver;
class CSectorCache;

class CFileSystemTree {
public:
    // 0
    virtual ~CFileSystemTree() = default;
    // 1: 1 for the tree of a supplementary (Joliet) descriptor, 0 for the primary tree.
    virtual int IsJoliet() = 0;
    // 2: the root directory, or null when its directory record failed the check.
    virtual CIsoItem* GetRoot() = 0;
    // 3: the absolute sector of the tree's volume descriptor.
    virtual std::uint32_t GetDescriptorSector() = 0;
};

class CFileSystem {
public:
    // What the operations of the items throw.
    enum Exception {
        kReadFailed = 0,       // a sector could not be read
        kNotCurrentChild = 1,  // GetNextChild was given an item other than the last child
        kInvalidDirectory = 2, // a child directory failed its check
        kNoMemory = 3,         // no memory, or every cache block pinned
        kCacheFailed = 4,      // any other failure of the sector cache
        kDamagedRecord = 5,    // a directory record runs past its sector or is shorter than its
                               // identifier, or a directory lies beyond the addressable disc
        kDirectoryLoop = 6,    // a directory lists one of its ancestors, lists a directory
                               // twice, or shares a directory with another directory
    };

    // 0
    virtual ~CFileSystem() = default;
    // 1: the sector cache every read goes through; null in the base.
    virtual CSectorCache* GetCache() { return nullptr; }
    // 2, 3: the trees in the order their descriptors stand on the disc.
    virtual int GetTreeCount() = 0;
    virtual CFileSystemTree* GetTree(int index) = 0;
};

// The ISO 9660 file system of one session: the sector cache and the trees of its descriptors.
// Only the reader constructs it; callers know it for its exception type.
class ISO9660FS : public CFileSystem {
public:
    // What OpenFileSystem throws.
    enum Exception {
        kNoMemory = 0,    // no memory, or every cache block pinned
        kReadFailed = 1,  // a sector could not be read
        kCacheFailed = 2, // any other failure of the sector cache
    };

    // Reads the descriptor set from sector sessionStart + 16 on; the cache stays the caller's
    // until the constructor returns, and is then the file system's.
    ISO9660FS(CSectorCache* cache, std::uint32_t sessionStart);
    ~ISO9660FS() override;
    ISO9660FS(const ISO9660FS&) = delete;
    ISO9660FS& operator=(const ISO9660FS&) = delete;

    CSectorCache* GetCache() override;
    int GetTreeCount() override;
    // Null for an index outside the trees.
    CFileSystemTree* GetTree(int index) override;

private:
    void DeleteTrees();

    CSectorCache* m_cache;
    std::vector<CFileSystemTree*> m_trees;
};

extern "C" {
// The file system of the session that starts at the absolute sector sessionStart, read through
// driver; null when there is no memory for it or another file system is still open. Throws
// ISO9660FS::Exception when the descriptors cannot be read.
ISOREADER_API CFileSystem* OpenFileSystem(CDRDriver* driver, std::uint32_t sessionStart);
// Closes the open file system (the argument is not needed: there is only one); nothing when
// none is open.
ISOREADER_API void CloseFileSystem(CFileSystem* fileSystem);
}

using PFN_OpenFileSystem = CFileSystem* (*)(CDRDriver*, std::uint32_t);
using PFN_CloseFileSystem = void (*)(CFileSystem*);
