// The HFS volume of a hybrid disc as an item of the ISO item model: the smallest file item that
// lets the transfer engine copy a PFile into the ISO track (IsoWriteFile opens it through
// OpenData) and lets the write-status dialog name it ("HFS"). It has no name, no place in any
// directory and no date; it is written behind all other data.
#pragma once

#include "interfaces/CompilationInterfaces.h"
#include "interfaces/IsoItems.h"

class PFile;

class CHfsPartitionItem : public CItemKind, public CIsoItem, public CIsoFileItem {
public:
    // The volume stays the caller's; the item only clones it for readers.
    explicit CHfsPartitionItem(PFile* volume) : m_volume(volume) {}
    ~CHfsPartitionItem() override = default;
    CHfsPartitionItem(const CHfsPartitionItem&) = delete;
    CHfsPartitionItem& operator=(const CHfsPartitionItem&) = delete;

    // CItemKind
    int IsKind(int) override { return 0; }
    const char* GetName() override { return "HFS"; }

    // CIsoItem
    CIsoItem* Clone() override;
    int GetChildCount() override { return 0; }
    CIsoItem* GetFirstChild() override { return nullptr; }
    CIsoItem* GetNextChild(CIsoItem*) override { return nullptr; }
    CIsoName* GetName(int) override { return nullptr; }
    void ReleaseName(int) override {}
    int GetDate(ISOTM* date) override;
    int GetLocation() override { return 0; }
    int* GetLocationWord() override;
    int GetDiscBlock() override { return 0; }
    int* GetDiscBlockWord() override;
    std::uint32_t GetFileType() override { return 0; }
    std::uint32_t GetCreator() override { return 0; }
    int GetFlags() override { return 0; }
    CIsoFileItem* GetFileItem() override { return this; }

    // CIsoFileItem
    CIsoFileItem* GetNextItem() override { return nullptr; }
    int GetAssociatedSize() override { return -1; }
    // The volume's size; 0 when it cannot say.
    int GetSize() override;
    char GetVersion() override { return 0; }
    int GetPlacement() override { return kPlaceBehindFiles; }
    int GetAssociatedPlacement() override { return kPlaceBehindFiles; }
    int NeedsCaching() override { return 0; }
    int GetInterleaveUnit() override { return 0; }
    int GetInterleaveGap() override { return 0; }
    // A clone of the volume, which the caller deletes; null without a volume or memory.
    PFile* OpenData() override;
    PFile* OpenAssociated() override { return nullptr; }
    int SetNextItem(CIsoFileItem*) override { return 0; }

private:
    PFile* m_volume;
};
