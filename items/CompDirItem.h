// A folder item of the ISO item model that owns a list of child items: how the main program shows
// files and folders that are not entries of an ISO compilation to the generators and readers.
// CCompItem (one local file) builds on it.
#pragma once

#include "base/ItemArray.h"
#include "interfaces/IsoItems.h"
#include "platform/win32/Clock.h"

#include <string>

class CCompDirItem;

// The children-owning level: deletes every child through its virtual destructor.
class CCompItemList : public CItemArray<CCompDirItem*> {
public:
    CCompItemList() = default;
    ~CCompItemList() override;
};

class CCompDirItem : public CCompItemList,
                     public virtual CItemKind,
                     public virtual CIsoFileItem,
                     public virtual CIsoItem {
public:
    // An empty folder: no children, no name, location and disc block 0, stamped with now.
    CCompDirItem();
    // Copies name, location, disc block, spare and next file; not the children.
    CCompDirItem(const CCompDirItem& other);
    CCompDirItem& operator=(const CCompDirItem&) = delete;
    ~CCompDirItem() override;

    // Appends a child that the folder then owns; 1 added, 0 when there is no memory.
    int AddChild(CCompDirItem* child) { return Add(child); }
    const FILETIME& GetTime() const { return m_time; }
    void SetTime(const FILETIME& time) { m_time = time; }
    const std::string& GetItemName() const { return m_name; }
    void SetItemName(const std::string& name) { m_name = name; }

    // Adds to *size the size of every file below folder; the first non-zero answer of a walk
    // ends it; -1 for a null folder.
    static int GetTreeSize(CIsoItem* folder, int* size);

    // CItemKind
    int IsKind(int kind) override { return kind == kItemCompFolder; }
    const char* GetName() override { return nullptr; }

    // CIsoItem
    CIsoItem* Clone() override;
    int GetChildCount() override { return CCompItemList::GetSize(); }
    CIsoItem* GetFirstChild() override;
    CIsoItem* GetNextChild(CIsoItem* child) override;
    CIsoName* GetName(int kind) override;
    void ReleaseName(int) override {}
    // UTC calendar fields of the item's time; answers the year field.
    int GetDate(ISOTM* date) override;
    int GetLocation() override { return m_location; }
    int* GetLocationWord() override { return &m_location; }
    int GetDiscBlock() override { return m_discBlock; }
    int* GetDiscBlockWord() override { return &m_discBlock; }
    std::uint32_t GetFileType() override { return 0; }
    std::uint32_t GetCreator() override { return 0; }
    int GetFlags() override { return 0; }
    CIsoFileItem* GetFileItem() override { return nullptr; }

    // CIsoFileItem
    CIsoFileItem* GetNextItem() override { return m_nextFile; }
    int GetAssociatedSize() override { return -1; }
    int GetSize() override { return 0; }
    char GetVersion() override { return 0; }
    int GetPlacement() override { return kPlaceAllocate; }
    int GetAssociatedPlacement() override { return kPlaceAllocate; }
    int NeedsCaching() override { return 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    PFile* OpenData() override { return nullptr; }
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem* next) override {
        m_nextFile = next;
        return 1;
    }

protected:
    FILETIME m_time;
    CIsoFileItem* m_nextFile = nullptr;
    std::string m_name;
    int m_location = 0;
    int m_discBlock = 0;
    int m_spare = 0;
    int m_childCursor = -1;
};
