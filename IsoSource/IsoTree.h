// One directory tree of an ISO image (the ISO tree or the Joliet tree): built from the item tree,
// sorted by the name rules of its kind, written as directory records into a sector list, turned
// into path tables, and relocated once the sector plan is known. Extents are first relative to
// the tree's directory area.
#pragma once

#include "IsoSource/SectorList.h"
#include "interfaces/IsoItems.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class CBurnProgress;

// A file whose data lies in Mode 2 Form 2 sectors of another track (a Video-CD's MPEG streams):
// in a CD-ROM XA image its record says Form 2 with the stream's file number, and its data length
// counts the sectors at 2048 bytes each, as ISO 9660 counts a file's sectors.
struct IsoStreamFile {
    int fileNumber = 0;
    std::uint32_t sectors = 0;
};
using IsoStreamFiles = std::map<const CIsoItem*, IsoStreamFile>;

// What a tree needs of the generation around it.
struct IsoTreeContext {
    CBurnProgress* progress = nullptr; // the phase's progress interface, or null
    bool xa = false;                   // CD-ROM XA fields in every record
    char defaultVersion = '1';         // version character of files without their own
    int* directoriesDone = nullptr;    // directory progress counter shared by both trees
    int* directoriesTotal = nullptr;
    // The date of a directory that has none of its own (the volume's creation date).
    ISOTM volumeDate{0, 0, 0, 0, -1, 0, 0, 0, 0};
    const IsoStreamFiles* streamFiles = nullptr; // or null: none
};

// A path table record names its parent folder by number in 16 bits.
constexpr int kMaxPathTableParent = 0xFFFF;

// Where the sectors of a tree lie, for relocation.
struct IsoTreePlan {
    int dirBase = 0;   // first sector of the tree's directory area
    int fileBase = 0;  // first sector of the file area
    int bitmapEnd = 0; // one past the last allocated sector of the file area (relative)
    int sessionStart = 0;
};

class CIsoTree {
public:
    // Result of a step: 0, or the layout code (-4, -5).
    struct DirNode;
    // The names stay with the items: each is asked for when it is needed and released again.
    struct Slot {
        CIsoItem* item = nullptr;
        CIsoFileItem* file = nullptr; // null for a directory
        std::unique_ptr<DirNode> node;
        CDirRcdPtr::Pos record;
        CDirRcdPtr::Pos assocRecord;
    };
    struct DirNode {
        CIsoItem* item = nullptr; // the directory
        ISOTM date{};             // of its "." record and its children's ".."
        int number = 0;           // in the path table
        int location = 0;         // relative sector
        int dotLength = 0;        // data length of "."
        CDirRcdPtr::Pos dot;
        CDirRcdPtr::Pos dotdot;
        std::vector<Slot> children;
    };

    CIsoTree(int kind, const IsoTreeContext& context);

    // Builds and sorts the tree below root. The first two equal names of a directory are
    // answered in *first and *second (when both are still null). Throws std::bad_alloc.
    void Build(CIsoItem* root, CIsoItem** first, CIsoItem** second);

    // Writes the directory records into list; 0, or -5 or -4 (with its record). May throw
    // CDirRcdPtr::Exception.
    int WriteRecords(CSectorList& list);
    // Builds the type L and M path tables; answers their size in bytes, or -1 when a sector
    // cannot be added or a folder with subfolders is numbered above kMaxPathTableParent (its
    // number then in *tooManyFolders, else 0).
    long BuildPathTables(CSectorList& typeL, CSectorList& typeM, int* tooManyFolders);
    // Adds dirBase to every extent of the path tables; false when an extent could not be
    // rewritten.
    [[nodiscard]] static bool RelocatePathTables(CSectorList& typeL, CSectorList& typeM, long size,
                                                 int dirBase);
    // Relocates the records; the ISO tree also relocates the items' words. 0, or -5 or -4
    // (recorded).
    int Relocate(CSectorList& list, const IsoTreePlan& plan, bool relocateItems);
    // Lets the record before item's record in the root absorb it; 0 or -5 (recorded) when the
    // two records cannot be joined. An item that is not a child of the root changes nothing.
    int Hide(CSectorList& list, CIsoItem* item);

    int GetRootLength() const { return m_root ? m_root->dotLength : 0; }
    // The date of the root's "." record (valid once the records are written).
    ISOTM GetRootDate() const { return m_root ? m_root->date : m_context.volumeDate; }
    const DirNode* GetRoot() const { return m_root.get(); }

private:
    void BuildNode(CIsoItem* dir, DirNode& node, CIsoItem** first, CIsoItem** second);
    void Sort(DirNode& node, CIsoItem** first, CIsoItem** second);
    int LayoutDirectory(DirNode& node, int parentSector, const ISOTM& parentDate,
                        CDirRcdPtr& cursor);
    // The item's date; the volume's for an item without one (a directory's "." and ".." never
    // go without a date).
    ISOTM DateOf(CIsoItem* item) const;
    int RelocateNode(DirNode& node, CSectorList& list, const IsoTreePlan& plan, bool relocateItems);
    // The stream file an item stands for in an XA image, or null.
    const IsoStreamFile* StreamOf(const CIsoItem* item) const;
    // Formats a record into rec; its length, or 0 when it does not fit 255 bytes. The date is
    // the item's, or *date when given.
    int FormatRecord(unsigned char* rec, std::uint32_t extent, std::uint32_t length, CIsoItem* item,
                     std::string_view name, int flags, int unit, int gap, bool directory,
                     char version, const ISOTM* date = nullptr) const;

    int m_kind;
    IsoTreeContext m_context;
    std::unique_ptr<DirNode> m_root;
};
