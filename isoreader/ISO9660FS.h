// The trees of the ISO 9660 file system: one per primary or supplementary volume descriptor,
// each owning its root directory item.
#pragma once

#include "interfaces/IsoFileSystem.h"
#include "isoreader/ISO9660Items.h"

#include <cstdint>
#include <memory>

class ISO9660Tree : public CFileSystemTree {
public:
    // The tree of the descriptor in that sector, whose names are of nameType
    // (CTreeContext); the root is its root directory record, or null when that record failed
    // its check.
    ISO9660Tree(CSectorCache* cache, std::uint32_t descriptorSector, int nameType = kIsoNameIso);
    ~ISO9660Tree() override;

    int IsJoliet() override { return 0; }
    CIsoItem* GetRoot() override { return m_root.get(); }
    std::uint32_t GetDescriptorSector() override { return m_descriptorSector; }

    // Makes the root item and keeps it when it passes its check. Throws CFileSystem::Exception
    // when its sectors cannot be read.
    void ReadRoot();

private:
    CTreeContext m_context;
    std::uint32_t m_descriptorSector;
    std::unique_ptr<ISO9660DirectoryItem> m_root;
};

// Every supplementary descriptor counts as Joliet: its escape sequences are not examined.
class ISO9660JolietTree : public ISO9660Tree {
public:
    using ISO9660Tree::ISO9660Tree;
    int IsJoliet() override { return 1; }
};
