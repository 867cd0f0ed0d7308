// The ISO layout: turns the volume records and the item tree of an ISO compilation into a
// complete description of one session's data track (sectors held in memory, sectors assigned
// to items, zero sectors), then sends the image through the ISO operations of the transfer in
// ascending sector order, once per pass.
//
// A layout belongs to one generation: the generator's run holds it from Prepare through any
// number of writer runs to the clean-up, and two generations share nothing.
#pragma once

#include "IsoSource/IsoTree.h"
#include "IsoSource/SectorBitmap.h"
#include "IsoSource/SectorList.h"
#include "IsoSource/SectorMap.h"
#include "interfaces/IsoCompilation.h"

#include <memory>
#include <vector>

class CBootImageItem;
class CBurnProgress;
class CTransfer;

// The record handed to ISOGeneratorStart.
struct Gen2FEProcRec {
    int reserved0;
    // The first item of list 0 or 1, or null; items are chained by CIsoFileItem::GetNextItem.
    CIsoFileItem* (*GetFirstItem)(int list);
    // Forwards to the generation's progress interface; the layout does not call it.
    int (*Progress)(int done, int total);
    int reserved3;
};

// Lays out the items the record names in a layout of its own, which is released before it
// returns; the items keep the places it gave them.
extern "C" __attribute__((visibility("default"))) int ISOGeneratorStart(Gen2FEProcRec* proc,
                                                                        const ISOInfoRec* info,
                                                                        const JolietInfoRec* joliet,
                                                                        unsigned long capacity);

// What the writer asks of the generator that owns the layout: the system area and the data
// behind the files.
class CIsoLayoutHooks {
public:
    virtual int WriteSystemArea(int firstSector, int sectorCount, CTransfer* transfer) = 0;
    virtual int WriteAppendedData(CBurnProgress* progress, CTransfer* transfer) = 0;

protected:
    ~CIsoLayoutHooks() = default;
};

class CIsoLayout {
public:
    CIsoLayout();
    ~CIsoLayout();
    CIsoLayout(const CIsoLayout&) = delete;
    CIsoLayout& operator=(const CIsoLayout&) = delete;

    // State the generator sets before Start and the writer. Without a record for Start, the
    // items come from the compilation: list 1 its items to write, list 0 its second list.
    CIsoCompilationInterface* m_compilation = nullptr;
    CBurnProgress* m_progress = nullptr; // of the current phase, or null
    CTransfer* m_transfer = nullptr;
    unsigned long m_minimumBlocks = 0;
    unsigned long m_appendedBytes = 0;
    const unsigned char* m_zeroSector = nullptr;
    // Files of the tree whose data lies in Form 2 sectors of other tracks, or null.
    const IsoStreamFiles* m_streamFiles = nullptr;

    // Builds the layout from the items of proc (or, with none, of the compilation); 0, or 1 or
    // a negative code (everything is released then).
    int Start(Gen2FEProcRec* proc, const ISOInfoRec* info, const JolietInfoRec* joliet,
              unsigned long capacity);
    // Sends the whole image through the transfer, using the generator's hooks.
    int Write(CIsoLayoutHooks& hooks);
    // count sectors of 2048 bytes from data through IsoWrite.
    int WriteSectors(const void* data, int count);
    // Releases everything the layout built, each object once.
    void Cleanup();

    unsigned long GetImageBytes() const { return m_imageBytes; }
    int GetSessionStart() const { return m_sessionStart; }
    CSectorMap* GetSectorMap() { return m_sectorMap.get(); }
    const ISOInfoRec& GetInfo() const { return m_info; }
    CBootImageItem* GetBootItem() { return m_bootItem.get(); }

    // The sector plan of the last layout (absolute sectors).
    struct Plan {
        int terminator = 0;
        int catalog = 0;
        int dirBase = 0;
        int pathTableL = 0;
        int pathTableM = 0;
        int jolietDirBase = 0;
        int jolietPathTableL = 0;
        int jolietPathTableM = 0;
        int fileBase = 0;
        int filesEnd = 0; // relative to the session start
        int imageBlocks = 0;
    };
    const Plan& GetPlan() const { return m_plan; }

private:
    int Layout(const JolietInfoRec& joliet);
    int LayoutBootImage();
    int AllocateFileArea();
    // Records that the files do not fit, with the blocks they need and the room there is.
    int NoRoom();
    int BuildSubHeaderMap();
    int WriteFiles();
    int WriteExtent(CIsoFileItem* file, CIsoItem* item, int mode, int start, long long size);
    int PadTo(int sector);
    CIsoFileItem* FirstItem(int list) const;

    // The items of the compilation's two lists, each with its tree-item interface, taken once
    // per layout.
    struct ListItem {
        CIsoFileItem* file;
        CIsoItem* item;
    };
    std::vector<ListItem> m_lists[2];

    Gen2FEProcRec* m_proc = nullptr;
    ISOInfoRec m_info{};
    int m_sessionStart = 0;
    char m_version = '1';
    unsigned long m_imageBytes = 0;
    int m_currentSector = 0;
    bool m_xa = false;
    bool m_joliet = false;
    bool m_duplicate = false;
    int m_directoriesDone = 0;
    int m_directoriesTotal = 0;
    long m_isoPathTableBytes = 0;
    long m_jolietPathTableBytes = 0;
    Plan m_plan;

    std::unique_ptr<CSectorAllocator> m_bitmap;
    std::unique_ptr<CSectorMap> m_sectorMap;
    CSectorList m_primary, m_bootRecord, m_jolietDescriptor, m_terminator, m_catalog;
    CSectorList m_isoDirs, m_isoTypeL, m_isoTypeM, m_jolietDirs, m_jolietTypeL, m_jolietTypeM;
    std::unique_ptr<CIsoTree> m_isoTree;
    std::unique_ptr<CIsoTree> m_jolietTree;
    std::unique_ptr<CBootImageItem> m_bootItem;
};
