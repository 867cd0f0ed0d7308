// One file or folder of an ISO, boot or hybrid compilation. The generator, the other
// compilations and the views read it through the item interfaces (CIsoItem, CIsoFileItem and the
// kind interface); the document and its views also use the entry's own operations: sorting,
// priority and flag words, status, the per-entry record of the compilation file and the walk.
//
// A folder owns its child list (CIsoList) and through it its children. The source folder node
// belongs to the document's path tree; the chain link (the write order) is never owned.
#pragma once

#include "Kelo/compilations/iso/IsoNameString.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/DiskFileItem.h"
#include "interfaces/IsoItems.h"
#include "platform/afx/CObject.h"
#include "platform/afx/CString.h"
#include "platform/win32/Clock.h"
#include "platform/win32/FileApi.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CArchive;
class CIsoDoc;
class CIsoEntryVisitor;
class CIsoList;
class CPathTree;
class CPathTreeNode;

// Flag bits of an entry (the whole word is stored in the compilation file).
constexpr WORD kEntryPriorityMask = 0x0003; // write priority 0 low, 1 medium, 2 high
constexpr WORD kEntryOnDisc = 0x0004;       // the data already lies on the disc at the disc block
constexpr WORD kEntryDiscState1 = 0x0008;
constexpr WORD kEntryMonitor = 0x0010;    // "Monitor Folder"
constexpr WORD kEntrySubFolders = 0x0020; // "Include Sub-Folder"
constexpr WORD kEntryExpanded = 0x0040;   // open in the tree pane
constexpr WORD kEntryCache = 0x0080;      // copied into the burn cache before writing

// Entry status values.
constexpr int kStatusNormal = 0;
constexpr int kStatusChanged = 1;
constexpr int kStatusMissing = 2;
constexpr int kStatusRefreshed = 3;

// Sort kinds of Compare and CIsoList::Add.
constexpr int kSortNone = 0;
constexpr int kSortName = 1;
constexpr int kSortExtension = 2;
constexpr int kSortDate = 3;
constexpr int kSortSize = 4;

// The largest file an entry takes: the generator's file interface carries sizes as a signed
// 32-bit count, so a larger file is refused when it is added, never cut to its low bits.
constexpr std::uint64_t kMaxIsoFileSize = 0x7FFFFFFF;

// The kind an entry answers on its kind interface.
constexpr int kItemIsoListEntry = 5;

class CIsoListEntry : public CObject,
                      public CIsoItem,
                      public CIsoFileItem,
                      public CItemKind,
                      public CDiskFileItem {
    DECLARE_DYNCREATE(CIsoListEntry)
public:
    CIsoListEntry();
    explicit CIsoListEntry(CIsoDoc* doc);
    // An entry for a file or folder found on disk in folder (the node of the document's path
    // tree). The size is the found 64-bit size; the caller refuses what the disc cannot hold.
    // A folder's child list is made by the caller.
    CIsoListEntry(CIsoDoc* doc, CPathTreeNode* folder, const WIN32_FIND_DATA& found);
    // Deletes the entry only; its owner deletes the child list first (DeleteEntryList).
    ~CIsoListEntry() override;
    // A document holds its entries by the hundred thousand: they come from a pool of their own
    // (base/ObjectPool.h); a class derived from this one takes the allocator's.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* entry, std::size_t bytes);
    CIsoListEntry(const CIsoListEntry&) = delete;
    CIsoListEntry& operator=(const CIsoListEntry&) = delete;

    // ---- CItemKind
    int IsKind(int kind) override { return kind == kItemIsoListEntry; }
    // The long name.
    const char* GetName() override { return m_strLongName; }

    // ---- CIsoItem
    CIsoItem* Clone() override { return nullptr; }
    int GetChildCount() override;
    CIsoItem* GetFirstChild() override;
    // The child after child; null after the last, and null when child is not one of this
    // folder's children. The cursor belongs to the folder, so walks of different folders may
    // interleave (the generator walks nested folders); each step of a walk is constant time.
    CIsoItem* GetNextChild(CIsoItem* child) override;
    CIsoName* GetName(int kind) override;
    void ReleaseName(int) override {}
    int GetDate(ISOTM* date) override;
    int GetLocation() override { return m_nLocation; }
    int* GetLocationWord() override { return &m_nLocation; }
    int GetDiscBlock() override { return m_nDiscBlock; }
    int* GetDiscBlockWord() override { return &m_nDiscBlock; }
    std::uint32_t GetFileType() override { return 0; }
    std::uint32_t GetCreator() override { return 0; }
    int GetFlags() override;
    CIsoFileItem* GetFileItem() override;

    // ---- CIsoFileItem
    CIsoFileItem* GetNextItem() override;
    int GetAssociatedSize() override { return -1; }
    int GetSize() override;
    char GetVersion() override { return 0; }
    int GetPlacement() override { return (m_wFlags & kEntryOnDisc) ? kPlacePreviousSession : 0; }
    int GetAssociatedPlacement() override { return 0; }
    int NeedsCaching() override { return (m_wFlags & kEntryCache) ? 1 : 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    // A new file opened for reading on the source path; the caller deletes it and checks its
    // error state. Null only without memory.
    PFile* OpenData() override;
    PFile* OpenAssociated() override { return nullptr; }
    // A file added from disk: the folder it was found in and its name (OpenData opens that).
    bool GetDiskFile(std::string* folder, std::string* name) const override;
    int SetNextItem(CIsoFileItem* next) override;

    // ---- the entry's own operations
    // Negative when this entry sorts first: folders before files, then by the kind's key.
    virtual int Compare(CIsoListEntry* other, int sortKind);
    virtual int GetState() { return m_wFlags & kEntryPriorityMask; }
    // Replaces the priority bits; returns the previous flags word.
    virtual int SetState(int state);
    // Sets or clears the mask bits; returns the new flags word.
    virtual int SetFlags(BOOL on, WORD mask);
    virtual int TestFlags(WORD mask) { return (m_wFlags & mask) != 0 ? 1 : 0; }
    // 0 clears bits 2 and 3, 1 sets bit 3, 2 sets bit 2; other values change nothing.
    virtual int SetDiscState(int state);
    virtual void SetStatus(int status) { m_nStatus = status; }
    virtual int GetStatus() { return m_nStatus; }
    // Reads the entry's source folder on disk and adds what is not there yet (recursively).
    // 0 when the scan failed; refused files (too large, a full folder) are recorded and skipped.
    virtual int AddFolderContents();
    // Stores or loads the entry record. Loading throws CArchiveException for a damaged record.
    virtual void Archive(CArchive& ar, CIsoDoc* doc);
    virtual CString GetIsoNameText();

    // The source folder's path followed by the long name; the long name alone without a source
    // folder. A POSIX path.
    CString GetSourcePath() const;
    // True when the entry has a source folder and its file or folder exists there.
    bool HasLocalSource() const;
    // The status after a written run or an import: 0 without data on an earlier session (and
    // for a folder of the compilation's own), else 1 with a local source and 2 without; 1.
    int RefreshStatus();
    // Copies every field except the Joliet name and the document; the child list and chain
    // link pointers are copied as they are.
    void CopyFrom(const CIsoListEntry& other);
    // The folder at or below this one whose child list holds entry, or null.
    CIsoListEntry* FindParentFolder(CIsoListEntry* entry);
    // Visits the children in list order, depth first; 0 when a visit stopped the walk.
    int Walk(CIsoEntryVisitor& visitor);

    // Fields.
    bool IsFolder() const { return m_pChildren != nullptr; }
    CIsoList* GetChildren() const { return m_pChildren; }
    void SetChildren(CIsoList* list) { m_pChildren = list; }
    // Makes an empty child list (a folder); no-op when there is one.
    CIsoList* MakeChildList();
    const CString& GetLongName() const { return m_strLongName; }
    void SetLongName(const CString& name) { m_strLongName = name; }
    const CString& GetOverride() const { return m_strOverride; }
    void SetOverride(const CString& name) { m_strOverride = name; }
    CIsoNameString& IsoName() { return m_isoName; }
    CJolietNameString& JolietName() { return m_jolietName; }
    std::uint64_t GetSize64() const { return m_nSize; }
    void SetSize64(std::uint64_t size) { m_nSize = size; }
    DWORD GetAttributes() const { return m_dwAttributes; }
    void SetAttributes(DWORD attributes) { m_dwAttributes = attributes; }
    WORD GetFlagWord() const { return m_wFlags; }
    WORD GetDuplicateNumber() const { return m_nDuplicate; }
    void SetDuplicateNumber(WORD number) { m_nDuplicate = number; }
    WORD GetLastBurn() const { return m_wLastBurn; }
    void SetLastBurn(WORD index) { m_wLastBurn = index; }
    CPathTreeNode* GetSourceFolder() const { return m_pSourceFolder; }
    void SetSourceFolder(CPathTreeNode* node) { m_pSourceFolder = node; }
    CIsoListEntry* GetChainLink() const { return m_pNext; }
    void SetChainLink(CIsoListEntry* next) { m_pNext = next; }
    CIsoDoc* GetDocument() const { return m_pDoc; }
    void SetDocument(CIsoDoc* doc) { m_pDoc = doc; }
    void SetDiscBlock(int block) { m_nDiscBlock = block; }
    void SetLocation(int location) { m_nLocation = location; }
    BYTE GetCopyMark() const { return m_bCopyMark; }
    void SetCopyMark(BYTE mark) { m_bCopyMark = mark; }
    FILETIME m_ftCreation{};
    FILETIME m_ftWrite{};
    FILETIME m_ftAdded{};

private:
    // The small fields lie together at the end: a tree holds hundreds of thousands of entries.
    std::uint64_t m_nSize = 0;
    CIsoNameString m_isoName;
    CJolietNameString m_jolietName;
    CString m_strOverride;
    CPathTreeNode* m_pSourceFolder = nullptr;
    CString m_strLongName;
    CIsoList* m_pChildren = nullptr;
    CIsoListEntry* m_pNext = nullptr;
    CIsoDoc* m_pDoc = nullptr;
    DWORD m_dwAttributes = 0;
    int m_nLocation = 0;
    int m_nDiscBlock = 0;
    int m_nStatus = kStatusNormal;
    // The index of the child GetNextChild answered last (the folder's walk cursor).
    int m_nCursor = -1;
    WORD m_wLastBurn = 0;
    WORD m_wFlags = 0;
    WORD m_nDuplicate = 0;
    BYTE m_bCopyMark = 0;
};

// A test fixes the time the compilation takes as now (an empty function restores the clock).
void SetIsoClockForTesting(std::function<FILETIME()> now);
// The UTC time now as a FILETIME, and a FILETIME as 64-bit seconds since 1970 (either side).
FILETIME NowFileTime();
std::int64_t FileTimeSeconds(const FILETIME& time);
FILETIME FileTimeOfSeconds(std::int64_t seconds);
// The calendar fields of a count of seconds since 1970, read as they are (no zone applied).
ISOTM CalendarOfSeconds(std::int64_t seconds);
