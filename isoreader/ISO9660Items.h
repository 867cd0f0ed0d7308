// The items of an ISO 9660 or Joliet tree on the disc. An item is nothing but the position of
// its directory record: every query locks that position in the sector cache, reads the record
// and releases it. A directory walks its extent lazily, one child at a time, and owns the child
// it handed out last until the next step of the walk.
//
// Every record is bounded by its sector and every walk by its directory's sectors, so a damaged
// disc gives an exception, never a read outside the cached block. A tree on a hostile disc may
// point a directory back at an ancestor or share one directory between several records; the
// walk refuses both, so a tree read through these items is always a finite tree.
#pragma once

#include "interfaces/IsoFileSystem.h"
#include "interfaces/IsoItems.h"
#include "isoreader/SectorCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

// What the items of one tree share: the cache and, for every directory handed out, the extent of
// the directory that listed it (a directory of a tree has exactly one parent).
struct CTreeContext {
    // The type of every name of the tree when its descriptor fixes the character set.
    static constexpr int kNameTypeByBytes = -1;

    CTreeContext(CSectorCache* sectorCache, int treeNameType)
        : cache(sectorCache), nameType(treeNameType) {}
    CSectorCache* cache;
    // kIsoNameIso in a primary tree, kIsoNameJoliet in a tree whose descriptor names UCS-2;
    // kNameTypeByBytes in a supplementary tree of another character set.
    int nameType;
    std::map<std::uint32_t, std::uint32_t> parentOf;
};

// The walk through the records of one directory extent. It holds one pin, on the sector of its
// position, from its creation to its destruction.
class DirRecordCursor {
public:
    // Throws CFileSystem::Exception when the first sector cannot be read, or kDamagedRecord when
    // the extent runs beyond the sectors a position can name.
    DirRecordCursor(CSectorCache& cache, std::uint32_t extent, std::uint32_t dataLength);
    ~DirRecordCursor();
    DirRecordCursor(const DirRecordCursor&) = delete;
    DirRecordCursor& operator=(const DirRecordCursor&) = delete;

    // The current record (its length is its first byte), or empty when the walk has ended.
    // Throws kDamagedRecord for a record that does not fit its sector or its identifier.
    std::span<const unsigned char> Current() const;
    // As Current, but answers a damaged record as empty and sets *damaged.
    std::span<const unsigned char> Peek(bool* damaged) const;
    const SectorPosition& Position() const { return m_position; }
    // The first sector after the directory's sectors.
    std::uint32_t EndSector() const { return m_endSector; }
    // To the next record, across zero padding and sector ends, as far as the directory's data
    // length allows. Needs a current record.
    void Step();

private:
    CSectorCache& m_cache;
    const unsigned char* m_record = nullptr; // null once the walk has ended
    SectorPosition m_position;
    std::uint32_t m_bytesLeft;
    std::uint32_t m_endSector = 0;
    bool m_pinned = false;
};

class ISO9660FileSystemItem : public CItemKind, public CIsoItem, public CIsoName {
public:
    // record: the first byte of the item's directory record; directoryEnd: the first sector
    // after the directory that holds it.
    ISO9660FileSystemItem(CTreeContext* context, SectorPosition record, std::uint32_t directoryEnd);
    ~ISO9660FileSystemItem() override;
    ISO9660FileSystemItem(const ISO9660FileSystemItem&) = delete;
    ISO9660FileSystemItem& operator=(const ISO9660FileSystemItem&) = delete;

    // CItemKind
    int IsKind(int kind) override { return kind == 0; }
    const char* GetName() override { return "ISO9660FileSystemItem"; }

    // CIsoItem
    int GetChildCount() override { return 0; }
    CIsoItem* GetFirstChild() override { return nullptr; }
    CIsoItem* GetNextChild(CIsoItem*) override { return nullptr; }
    CIsoName* GetName(int kind) override;
    void ReleaseName(int kind) override;
    int GetDate(ISOTM* date) override;
    int GetLocation() override;
    int* GetLocationWord() override;
    int GetDiscBlock() override;
    int* GetDiscBlockWord() override;
    std::uint32_t GetFileType() override;
    std::uint32_t GetCreator() override;
    int GetFlags() override;
    CIsoFileItem* GetFileItem() override { return nullptr; }

    // CIsoName: the raw identifier, valid between GetName and ReleaseName.
    const char* GetText() override;
    int GetLength() override;
    int GetType() override;

    const SectorPosition& Position() const { return m_position; }

protected:
    // The data length of the record, or of the record that follows an associated-file record.
    std::uint32_t DataSize();
    std::uint32_t OwnDataLength();

    CTreeContext* m_context;
    SectorPosition m_position;
    std::uint32_t m_directoryEnd;

private:
    struct DataFields {
        std::uint32_t extent = 0;
        std::uint32_t size = 0;
    };
    DataFields DataOf();

    const unsigned char* m_nameRecord = nullptr;
    int m_namePins = 0;
};

class ISO9660DirectoryItem : public ISO9660FileSystemItem {
public:
    // lineage: the extents of the directories above this one and of this one, the root first;
    // empty for a root.
    ISO9660DirectoryItem(CTreeContext* context, SectorPosition record, std::uint32_t directoryEnd,
                         std::vector<std::uint32_t> lineage);
    ~ISO9660DirectoryItem() override;

    CIsoItem* Clone() override;
    int GetChildCount() override;
    CIsoItem* GetFirstChild() override;
    CIsoItem* GetNextChild(CIsoItem* previous) override;

    // The record is a sound directory record whose extent starts with "." naming that extent
    // and "..", and which lies inside the directory ".." names (or ".." names the directory
    // itself, as for a root). Throws CFileSystem::Exception when a sector cannot be read.
    bool IsValidDirectory();

private:
    CIsoItem* StepToNextChild();
    std::uint32_t Extent();

    std::vector<std::uint32_t> m_lineage;
    std::unique_ptr<DirRecordCursor> m_walk;
    std::unique_ptr<ISO9660FileSystemItem> m_child;
    std::set<std::uint32_t> m_listed; // directory extents handed out in this walk
};

class ISO9660FileItem : public ISO9660FileSystemItem, public CIsoFileItem {
public:
    using ISO9660FileSystemItem::ISO9660FileSystemItem;

    CIsoItem* Clone() override;
    CIsoFileItem* GetFileItem() override { return this; }

    // CIsoFileItem
    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override;
    int GetSize() override;
    char GetVersion() override { return 0; }
    int GetPlacement() override { return 1; }
    int GetAssociatedPlacement() override { return 1; }
    int NeedsCaching() override { return 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    // The reader's files cannot be opened for reading.
    PFile* OpenData() override { return nullptr; }
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 0; }
};

// Locks a position, turning the cache's exceptions into CFileSystem::Exception.
unsigned char* LockPosition(CSectorCache& cache, const SectorPosition& position);

// A single directory record: long enough for its identifier and sound in its fields (both-endian
// copies agree), or with no date at all; a date that cannot be a date does not make it unsound.
// record holds the bytes up to the end of its sector.
bool IsValidDirectoryRecord(std::span<const unsigned char> record);
