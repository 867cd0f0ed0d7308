// The item model of ISO trees: the interfaces through which generators and readers walk a tree of
// files and folders without knowing the classes behind it. The ISO document's entries, the
// generators' own items (boot image, HFS partition) and the compilation file-system items
// implement them.
//
// Every item carries three interfaces: the kind interface CItemKind (CompilationInterfaces.h),
// the tree-item interface CIsoItem and, for a file, the file-item interface CIsoFileItem.
// Objects cross library boundaries, so the slot order of each interface is fixed for the whole
// system: never insert, remove or reorder an operation.
#pragma once

#include "interfaces/CompilationInterfaces.h"

#include <cstdint>

class PFile;

// A calendar record: the nine ints of a C tm in their order. Items and the volume record use it
// so that its size is the same everywhere (36 bytes); month -1 marks a date that is not set.
struct ISOTM {
    int tm_sec;   // 0-60
    int tm_min;   // 0-59
    int tm_hour;  // 0-23
    int tm_mday;  // 1-31
    int tm_mon;   // 0-11; -1 = no date
    int tm_year;  // years since 1900
    int tm_wday;  // 0-6, Sunday = 0
    int tm_yday;  // 0-365
    int tm_isdst; // daylight flag
};
static_assert(sizeof(ISOTM) == 36);

// Name kinds.
constexpr int kIsoNameIso = 0;    // 8-bit ISO 9660 name
constexpr int kIsoNameJoliet = 1; // UCS-2 big-endian Joliet name

// One name of an item: its bytes are not terminated.
class CIsoName {
public:
    virtual ~CIsoName() = default;     // 0
    virtual const char* GetText() = 0; // 1: the name's bytes
    virtual int GetLength() = 0;       // 2: length in bytes
    virtual int GetType() = 0;         // 3: kIsoNameIso or kIsoNameJoliet
};

// Item flags (CIsoItem::GetFlags).
constexpr int kIsoItemHidden = 0x4000;

// Placements of an item's data and of its associated part (CIsoFileItem::GetPlacement).
constexpr int kPlaceAllocate = 0;        // the layout allocates it
constexpr int kPlaceFixed = 1;           // its disc block is fixed
constexpr int kPlacePreviousSession = 2; // data of an earlier session; the disc block is kept
constexpr int kPlaceBehindFiles = 3;     // behind all other data

// The file-item interface: what the ISO generator and the transfer engine ask of one file of an
// ISO tree. There is no destructor slot: items are deleted through their tree-item interface.
class CIsoFileItem {
public:
    // 0: the next item of the generator's flat file list, or null.
    virtual CIsoFileItem* GetNextItem() = 0;
    // 1: size of the associated part in bytes; -1 or 0 = none.
    virtual int GetAssociatedSize() = 0;
    // 2: size of the data in bytes; -1 = no data.
    virtual int GetSize() = 0;
    // 3: version character; 0 = the volume default.
    virtual char GetVersion() = 0;
    // 4, 5: placement of the data and of the associated part: 0 allocated by the layout, 1 fixed
    // disc block, 2 data of an earlier session, 3 behind all other data.
    virtual int GetPlacement() = 0;
    virtual int GetAssociatedPlacement() = 0;
    // 6: non-zero: the transfer engine routes the data through its cache pass.
    virtual int NeedsCaching() = 0;
    // 7, 8: interleave unit and gap in bytes; 0 = none.
    virtual int GetInterleaveUnit() = 0;
    virtual int GetInterleaveGap() = 0;
    // 9, 10: a new PFile for reading the data or the associated part, which the caller deletes;
    // null when none can be made. PFile::GetError tells whether the open failed.
    virtual PFile* OpenData() = 0;
    virtual PFile* OpenAssociated() = 0;
    // 11: stores the link that GetNextItem answers.
    virtual int SetNextItem(CIsoFileItem* next) = 0;

protected:
    ~CIsoFileItem() = default;
};

// Item kinds of CItemKind::IsKind answered by the items of this model.
constexpr int kItemCompFolder = 34; // the compilation file-system items
constexpr int kItemBootImage = 237; // the El Torito boot image of the ISO generator

class CIsoItem {
public:
    // 0
    virtual ~CIsoItem() = default;
    // 1: a new item that the caller deletes; the document's entries answer null.
    virtual CIsoItem* Clone() = 0;
    // 2, 3, 4: the children. GetFirstChild resets the item's child cursor; the walk is single
    // and not reentrant.
    virtual int GetChildCount() = 0;
    virtual CIsoItem* GetFirstChild() = 0;
    virtual CIsoItem* GetNextChild(CIsoItem* child) = 0;
    // 5, 6: the name of a kind, or null; held until ReleaseName of the same kind.
    virtual CIsoName* GetName(int kind) = 0;
    virtual void ReleaseName(int kind) = 0;
    // 7: the item's date; month -1 means none.
    virtual int GetDate(ISOTM* date) = 0;
    // 8, 9: location of the associated part, and the word that holds it.
    virtual int GetLocation() = 0;
    virtual int* GetLocationWord() = 0;
    // 10, 11: disc block of the data (for a folder its extent), and the word that holds it.
    virtual int GetDiscBlock() = 0;
    virtual int* GetDiscBlockWord() = 0;
    // 12, 13: Apple file type and creator (4-byte codes), 0 = none.
    virtual std::uint32_t GetFileType() = 0;
    virtual std::uint32_t GetCreator() = 0;
    // 14: 16-bit flags (kIsoItemHidden).
    virtual int GetFlags() = 0;
    // 15: the file interface; null for a folder.
    virtual CIsoFileItem* GetFileItem() = 0;
};

// The interfaces of one item are bases of one object, so each reaches the others.
inline CIsoItem* IsoItemOf(CIsoFileItem* file) {
    return dynamic_cast<CIsoItem*>(file);
}
inline CItemKind* ItemKindOf(CIsoItem* item) {
    return dynamic_cast<CItemKind*>(item);
}
