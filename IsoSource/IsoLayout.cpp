/*
 * Lays out an ISO 9660 session, with optional Joliet tree and boot image, and then writes it in
 * strictly rising sector order. Start collects the items and calls Layout, which gives files
 * blocks counted from the start of the file area, builds directories and path tables, and only
 * then knows how many sectors come before the files and can make the positions absolute. Write
 * sends the finished sector lists, the boot image and the files to the transfer. It depends on a
 * successful Start, and its list order has to match the sector plan made there.
 */
#include "IsoSource/IsoLayout.h"

#include "IsoSource/BootImageItem.h"
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/VolumeDescriptors.h"
#include "formats/Bytes.h"
#include "formats/IsoFormat.h"
#include "interfaces/Transfer.h"

#include <algorithm>
#include <climits>
#include <new>
#include <span>
#include <vector>

using iso::kSectorBytes;

namespace {

// Progress phases of the layout.
constexpr int kPhaseReadDirectories = 1;
constexpr int kPhaseCreateDirectories = 2;

// Zero sectors the image always ends with.
constexpr int kTailSectors = 155;

// The bitmap of the file area never needs more sectors than a sub-header map can hold.
constexpr unsigned long kMaxCapacity = CSectorMap::kLimit;

// Begins a phase on a progress interface and ends it with the scope.
class CPhase {
public:
    // Works without a progress interface: then no phase is opened and none is ended.
    CPhase(CBurnProgress* progress, int code)
        : m_progress(progress), m_handle(progress ? progress->BeginPhase(code) : nullptr) {}
    ~CPhase() {
        if (m_progress)
            m_progress->EndPhase(m_handle);
    }
    // A copy would end the same phase a second time.
    CPhase(const CPhase&) = delete;
    CPhase& operator=(const CPhase&) = delete;
    // Falls back to the outer interface when BeginPhase returned no handle of its own.
    CBurnProgress* Handle() const { return m_handle ? m_handle : m_progress; }

private:
    CBurnProgress* m_progress;
    CBurnProgress* m_handle;
};

// Rounds a byte count up to whole sectors, with one sector as the minimum: 0 and 1 give 2048, 2049
// gives 4096. Placement, writing and the sub-header map all use it, so they agree that an empty
// file takes one sector.
long long Rounded(long long bytes) {
    long long sectors = bytes <= 0 ? 1 : (bytes + kSectorBytes - 1) / kSectorBytes;
    return sectors * kSectorBytes;
}

} // namespace

// The layout lives only for this call, and its destructor frees the plan and the sector lists.
// What remains is the result and the positions stored in the caller's items.
int ISOGeneratorStart(Gen2FEProcRec* proc, const ISOInfoRec* info, const JolietInfoRec* joliet,
                      unsigned long capacity) {
    CIsoLayout layout;
    return layout.Start(proc, info, joliet, capacity);
}

CIsoLayout::CIsoLayout() = default;

CIsoLayout::~CIsoLayout() {
    Cleanup();
}

// A procedure record takes precedence over the compilation, even when it has no callback; the list
// is then empty. Otherwise list 1 holds the items to write and list 0 the extra ones.
CIsoFileItem* CIsoLayout::FirstItem(int list) const {
    if (m_proc)
        return m_proc->GetFirstItem ? m_proc->GetFirstItem(list) : nullptr;
    if (!m_compilation)
        return nullptr;
    if (list == 1)
        return m_compilation->GetFirstWriteItem();
    if (list == 0)
        return m_compilation->GetFirstExtraItem();
    return nullptr;
}

// Prepares everything Write needs. On failure all partial results are released again; on success
// the sector lists, the plan and the item lists stay in the object.
int CIsoLayout::Start(Gen2FEProcRec* proc, const ISOInfoRec* info, const JolietInfoRec* joliet,
                      unsigned long capacity) {
    Cleanup();
    if (!info)
        return -1;
    m_proc = proc;
    m_info = *info;
    m_sessionStart = info->nSessionStart;
    // A zero version character means the usual file version 1.
    m_version = info->cVersion ? info->cVersion : '1';

    try {
        // Each list is walked twice, first to count and then to fill, so the vector gets its
        // memory in one step. Entries without an ISO item are left out, which lets the later code
        // use entry.item directly.
        for (int list = 0; list <= 1; ++list) {
            size_t count = 0;
            for (CIsoFileItem* file = FirstItem(list); file; file = file->GetNextItem())
                ++count;
            m_lists[list].reserve(count);
            for (CIsoFileItem* file = FirstItem(list); file; file = file->GetNextItem())
                if (CIsoItem* item = IsoItemOf(file))
                    m_lists[list].push_back({file, item});
        }
    } catch (const std::bad_alloc&) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        Cleanup();
        return kIsoGenNoMemory;
    }
    // Items that the layout places start from block 0 again on every run.
    for (const ListItem& entry : m_lists[1]) {
        // Only items the layout places itself are reset. The block of a fixed item is input from
        // the caller and has to survive.
        if (entry.file->GetPlacement() == kPlaceAllocate)
            *entry.item->GetDiscBlockWord() = 0;
        if (entry.file->GetAssociatedPlacement() == kPlaceAllocate)
            *entry.item->GetLocationWord() = 0;
    }

    m_bitmap.reset(new (std::nothrow) CSectorAllocator);
    m_sectorMap.reset(new (std::nothrow) CSectorMap);
    // The requested capacity is cut to what the sector map can address, which also keeps the
    // conversion to int within range.
    if (!m_bitmap || !m_sectorMap ||
        !m_bitmap->Create(static_cast<int>(std::min(capacity, kMaxCapacity)))) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        Cleanup();
        return kIsoGenNoMemory;
    }

    JolietInfoRec none{};
    int result;
    try {
        // Without a Joliet record a zeroed one is passed, whose bJoliet of 0 switches the Joliet
        // tree off.
        result = Layout(joliet ? *joliet : none);
    } catch (CDirRcdPtr::Exception) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        result = kIsoGenNoMemory;
    } catch (const std::bad_alloc&) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        result = kIsoGenNoMemory;
    }
    if (result != 0)
        Cleanup();
    return result;
}

// Works in two steps because positions depend on sizes not yet known. File blocks are first
// numbered from 0 at the start of the file area. Once the directories and path tables exist, their
// sector counts fix where that area begins, and the numbers are shifted to absolute sectors.
int CIsoLayout::Layout(const JolietInfoRec& joliet) {
    const int S = m_sessionStart;
    m_joliet = joliet.bJoliet != 0;
    m_xa = m_compilation && m_compilation->IsXA();
    m_duplicate = false;
    m_directoriesDone = 0;
    m_directoriesTotal = 0;
    m_plan = Plan{};

    {
        CPhase phase(m_progress, kPhaseReadDirectories);
        // The Joliet descriptor gets its sector now, although it is filled much later, because
        // LayoutBootImage counts the descriptors to find the sector of the boot catalog.
        if (!m_primary.Add() || (m_joliet && !m_jolietDescriptor.Add())) {
            new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
            return kIsoGenNoMemory;
        }
        // The boot image asks for its blocks before the files do. Write also sends it before them
        // and cannot go back, so it has to lie in front.
        if (int result = LayoutBootImage())
            return result;
        if (int result = AllocateFileArea())
            return result;

        IsoTreeContext context;
        context.progress = phase.Handle();
        context.xa = m_xa;
        context.defaultVersion = m_version;
        context.directoriesDone = &m_directoriesDone;
        context.directoriesTotal = &m_directoriesTotal;
        context.streamFiles = m_streamFiles;
        if (!IsUnsetDate(m_info.creation))
            context.volumeDate = m_info.creation;
        // Without a compilation the root is null, and the trees are built from that.
        CIsoItem* root = m_compilation ? m_compilation->GetRootItem() : nullptr;
        CIsoItem* first = nullptr;
        CIsoItem* second = nullptr;
        m_isoTree = std::make_unique<CIsoTree>(kIsoNameIso, context);
        m_isoTree->Build(root, &first, &second);
        if (m_joliet) {
            m_jolietTree = std::make_unique<CIsoTree>(kIsoNameJoliet, context);
            m_jolietTree->Build(root, &first, &second);
        }
        // Both trees report into the same pair, so one check covers a name clash in either of
        // them. The return waits until the block has closed, after the phase has ended.
        if (first && second) {
            new CIsoGenDuplicateError(kIsoSourceName, __LINE__, first, second);
            m_duplicate = true;
        }
    }
    if (m_duplicate)
        return -1;

    CPhase phase(m_progress, kPhaseCreateDirectories);
    // Only the count of finished directories starts again; the total stays as the first phase left
    // it.
    m_directoriesDone = 0;
    if (int result = m_isoTree->WriteRecords(m_isoDirs))
        return result;
    if (m_joliet)
        if (int result = m_jolietTree->WriteRecords(m_jolietDirs))
            return result;
    int tooManyFolders = 0;
    m_isoPathTableBytes = m_isoTree->BuildPathTables(m_isoTypeL, m_isoTypeM, &tooManyFolders);
    // Skipped when the first tree already has too many folders, so the count in the error is the
    // one that caused it.
    if (m_joliet && tooManyFolders == 0)
        m_jolietPathTableBytes =
            m_jolietTree->BuildPathTables(m_jolietTypeL, m_jolietTypeM, &tooManyFolders);
    if (tooManyFolders != 0) {
        new CIsoGenTooManyFoldersError(kIsoSourceName, __LINE__, tooManyFolders);
        return kIsoGenTooManyFolders;
    }
    // A negative length signals a failed build. Without Joliet its length is still the 0 set by
    // Cleanup and passes.
    if (m_isoPathTableBytes < 0 || m_jolietPathTableBytes < 0) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }

    // The sector plan.
    Plan& p = m_plan;
    // Each start is the previous start plus the previous list's sector count, and empty lists take
    // no room. With S = 0, Joliet, no boot image and one sector in each directory and path table
    // list: primary 16, Joliet 17, terminator 18, directories 19, path tables 20 and 21, Joliet
    // directories 22, its tables 23 and 24, files from 25.
    p.terminator = S + 17 + m_bootRecord.GetCount() + m_jolietDescriptor.GetCount();
    p.catalog = p.terminator + 1;
    p.dirBase = p.catalog + m_catalog.GetCount();
    p.pathTableL = p.dirBase + m_isoDirs.GetCount();
    p.pathTableM = p.pathTableL + m_isoTypeL.GetCount();
    p.jolietDirBase = p.pathTableM + m_isoTypeM.GetCount();
    p.jolietPathTableL = p.jolietDirBase + m_jolietDirs.GetCount();
    p.jolietPathTableM = p.jolietPathTableL + m_jolietTypeL.GetCount();
    p.fileBase = p.jolietPathTableM + m_jolietTypeM.GetCount();
    // The end is a length counted from the session start, not an absolute sector. A bitmap end of
    // 100 with files from sector 25 and S = 0 gives 125; without appended data the 155 tail
    // sectors make an image of 280 blocks.
    p.filesEnd = m_bitmap->End() + p.fileBase - S;
    long long imageBlocks =
        p.filesEnd + static_cast<long long>(m_appendedBytes / kSectorBytes) + kTailSectors;
    // Brings a short image up to the required minimum. With 280 blocks planned and 300 wanted, the
    // 20 missing ones are claimed in the bitmap, and Write later fills what no file covers with
    // zeros. The tree plan reads the bitmap's end only after this.
    if (imageBlocks < static_cast<long long>(m_minimumBlocks)) {
        int unused = 0;
        m_bitmap->Allocate(CSectorAllocator::kFirstFit, &unused,
                           (static_cast<long long>(m_minimumBlocks) - imageBlocks) * kSectorBytes);
        imageBlocks = static_cast<long long>(m_minimumBlocks);
    }
    // Sector numbers are kept as int from here on, so the last one of the session has to fit,
    // counted from sector 0 of the disc.
    if (S + imageBlocks > INT_MAX) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    p.imageBlocks = static_cast<int>(imageBlocks);

    // Relocation: extents become absolute sectors.
    if (!CIsoTree::RelocatePathTables(m_isoTypeL, m_isoTypeM, m_isoPathTableBytes, p.dirBase) ||
        (m_joliet && !CIsoTree::RelocatePathTables(m_jolietTypeL, m_jolietTypeM,
                                                   m_jolietPathTableBytes, p.jolietDirBase))) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    IsoTreePlan treePlan;
    treePlan.dirBase = p.dirBase;
    treePlan.fileBase = p.fileBase;
    treePlan.bitmapEnd = m_bitmap->End();
    treePlan.sessionStart = S;
    if (int result = m_isoTree->Relocate(m_isoDirs, treePlan, true))
        return result;
    // The boot catalog still holds the block relative to the file area. Adding fileBase makes it
    // absolute: block 0 with files from sector 25 becomes 25. The boot item gets the same number,
    // because Write places the image by the item and not by the catalog.
    if (m_bootItem) {
        const std::span<unsigned char> catalog(m_catalog.GetSector(0), kSectorBytes);
        constexpr std::size_t kLoadBlock = kBootEntryOffset + kBootEntryLoadBlock;
        std::uint32_t block = 0;
        const bool read = ReadLE32(catalog, kLoadBlock, block);
        block += static_cast<std::uint32_t>(p.fileBase);
        if (!read || !PutLE32(catalog, kLoadBlock, block)) {
            new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
            return kIsoGenNoMemory;
        }
        *m_bootItem->GetDiscBlockWord() = static_cast<int>(block);
    }
    if (m_joliet) {
        // Only the directory base differs. Both trees describe the same files, so the rest of the
        // plan stays.
        treePlan.dirBase = p.jolietDirBase;
        if (int result = m_jolietTree->Relocate(m_jolietDirs, treePlan, false))
            return result;
    }

    // The descriptors. The volume space covers the disc from sector 0 to the session's end:
    // a later session's tree points at files of the earlier ones, and every sector a volume
    // refers to lies inside its space.
    VolumePlan volume{};
    // An absolute end and not the length of the session: a session that starts at 12000 with 280
    // blocks gets 12280.
    volume.spaceSize = static_cast<std::uint32_t>(S + p.imageBlocks);
    volume.xa = m_xa;
    if (m_joliet) {
        volume.pathTableBytes = static_cast<std::uint32_t>(m_jolietPathTableBytes);
        volume.pathTableL = static_cast<std::uint32_t>(p.jolietPathTableL);
        volume.pathTableM = static_cast<std::uint32_t>(p.jolietPathTableM);
        volume.rootExtent = static_cast<std::uint32_t>(p.jolietDirBase);
        volume.rootLength = static_cast<std::uint32_t>(m_jolietTree->GetRootLength());
        volume.rootDate = m_jolietTree->GetRootDate();
        if (!BuildJolietDescriptor(m_jolietDescriptor.GetSector(0), m_info, joliet, volume)) {
            new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
            return kIsoGenNoMemory;
        }
    }
    // The same structure is used again for the primary descriptor. The fields that belong to one
    // tree are all replaced, while the space size and the XA flag hold for both volumes.
    volume.pathTableBytes = static_cast<std::uint32_t>(m_isoPathTableBytes);
    volume.pathTableL = static_cast<std::uint32_t>(p.pathTableL);
    volume.pathTableM = static_cast<std::uint32_t>(p.pathTableM);
    volume.rootExtent = static_cast<std::uint32_t>(p.dirBase);
    volume.rootLength = static_cast<std::uint32_t>(m_isoTree->GetRootLength());
    volume.rootDate = m_isoTree->GetRootDate();
    if (!BuildPrimaryDescriptor(m_primary.GetSector(0), m_info, volume)) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }

    // The multisession information file is found through the disc marker, not the directory.
    if (CIsoFileItem* info = m_compilation ? m_compilation->GetMultiSessionInfoItem() : nullptr) {
        CIsoItem* item = IsoItemOf(info);
        if (int result = m_isoTree->Hide(m_isoDirs, item))
            return result;
        if (m_joliet)
            if (int result = m_jolietTree->Hide(m_jolietDirs, item))
                return result;
    }

    // The terminator is added late, but the plan has already kept one sector for it. Its place on
    // the disc follows from the list order in Write and not from when it is built.
    unsigned char* terminator = m_terminator.Add();
    if (!terminator) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    BuildTerminator(terminator);
    // The target that Write pads to, and the total handed to the transfer with each call for
    // progress.
    m_imageBytes = static_cast<unsigned long>(p.imageBlocks) * kSectorBytes;
    // Only a CD-ROM XA track asks for sub-headers.
    return m_xa ? BuildSubHeaderMap() : 0;
}

// Builds the boot record, the catalog sector and the item for the boot image. Without a boot
// catalog it returns at once and both lists stay empty, so the plan leaves no gap for them. The
// primary and Joliet descriptors must have been added before.
int CIsoLayout::LayoutBootImage() {
    unsigned char* catalog = m_compilation ? m_compilation->GetBootCatalog() : nullptr;
    if (!catalog)
        return 0;
    PFile* image = m_compilation->GetBootImageFile();
    unsigned char* record = m_bootRecord.Add();
    unsigned char* sector = m_catalog.Add();
    if (!record || !sector) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    // Has to give the same sector as p.catalog in Layout. The boot record is already counted here:
    // with S = 0 and Joliet, 17 + 1 + 1 + 1 = 20, behind the primary at 16, boot record at 17,
    // Joliet at 18 and terminator at 19.
    const int catalogSector =
        m_sessionStart + 17 + m_bootRecord.GetCount() + m_jolietDescriptor.GetCount() + 1;
    if (!BuildBootRecordDescriptor(record, static_cast<std::uint32_t>(catalogSector))) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    // The interface hands over the 64-byte record; nothing behind it is read.
    CopyBootCatalog(sector, catalog, kBootCatalogBytes);
    // Points into the image's own catalog sector, so changes to the entry go onto the disc and
    // leave the compilation's record as it was.
    unsigned char* entry = sector + kBootEntryOffset;
    m_bootItem.reset(new (std::nothrow) CBootImageItem(image, entry, m_compilation->GetBootText()));
    if (!m_bootItem) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    // Each way the image can be unusable has its own error and result code. No blocks have been
    // claimed for it at this point.
    switch (m_bootItem->GetErrorState()) {
    case CBootImageItem::kNone:
        break;
    case CBootImageItem::kNoObject:
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    case CBootImageItem::kImageFailed:
        new CIsoGenBootImageError(kIsoSourceName, __LINE__);
        return kIsoGenBootImage;
    case CBootImageItem::kBadMediaType:
        new CIsoGenBootMediaError(kIsoSourceName, __LINE__, m_bootItem->GetMediaType());
        return kIsoGenBootMedia;
    case CBootImageItem::kWrongFloppySize:
        new CIsoGenBootSizeError(kIsoSourceName, __LINE__, m_bootItem->GetImageBytes(),
                                 CBootImageItem::FloppyBytes(m_bootItem->GetMediaType()));
        return kIsoGenBootSize;
    case CBootImageItem::kEmptyImage:
        new CIsoGenNoBootSectorsError(kIsoSourceName, __LINE__);
        return kIsoGenNoBootSectors;
    case CBootImageItem::kDiskTooLarge:
        new CIsoGenBootDiskSizeError(kIsoSourceName, __LINE__, m_bootItem->GetImageBytes());
        return kIsoGenBootDiskSize;
    default:
        return -1;
    }
    int start = 0;
    // A boot image the capacity cannot hold makes the compilation too large for the disc.
    if (!m_bitmap->Allocate(CSectorAllocator::kFirstFit, &start, m_bootItem->GetSize()))
        return NoRoom();
    // Stores the block relative to the file area, since the start of that area is not yet known.
    // Layout reads it back and adds fileBase.
    if (!PutLE32(std::span(sector, kSectorBytes), kBootEntryOffset + kBootEntryLoadBlock,
                 static_cast<std::uint32_t>(start))) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    // The system type repeats the partition type of the emulated hard disk, which the item
    // took from the image's boot sector; images without a partition table keep the
    // catalog's traditional 6.
    entry[kBootEntrySystemType] = m_bootItem->GetMediaType() == kBootMediaHardDisk
                                      ? static_cast<unsigned char>(m_bootItem->GetPartitionType())
                                      : 6;
    return 0;
}

// Reports how many blocks were wanted and how many the bitmap has. It counts everything from the
// start, not just the item that failed: a boot image of 1474560 bytes adds 720 and a file of 5000
// bytes adds 3. Members of interleave groups count by their own size, without gaps.
int CIsoLayout::NoRoom() {
    // What the boot image and the files to place need, each rounded to whole blocks, against
    // the file area.
    long long needed = m_bootItem ? Rounded(m_bootItem->GetSize()) / kSectorBytes : 0;
    for (int list = 0; list <= 1; ++list)
        for (const ListItem& entry : m_lists[list]) {
            CIsoFileItem* file = entry.file;
            if (file->GetAssociatedPlacement() == kPlaceAllocate && file->GetAssociatedSize() > 0)
                needed += Rounded(file->GetAssociatedSize()) / kSectorBytes;
            const int placement = file->GetPlacement();
            if ((placement == kPlaceAllocate || placement == kPlaceFixed) && file->GetSize() >= 0)
                needed += std::max<long long>(1, Rounded(file->GetSize()) / kSectorBytes);
        }
    new CIsoGenNoRoomError(kIsoSourceName, __LINE__, needed, m_bitmap->GetCount());
    return kIsoGenNoRoom;
}

// Gives blocks to all associated parts and files that need them, list 0 before list 1. The blocks
// are relative to the file area until Layout relocates them. A first-fit request that finds no
// room ends the layout through NoRoom.
int CIsoLayout::AllocateFileArea() {
    // An interleave group collects its members before one run is allocated for all of them.
    struct Group {
        std::vector<ListItem> members;
        int wanted = 0;
        int firstUnit = 0;
        long long bytes = 0;
    } group;

    for (int list = 0; list <= 1; ++list) {
        for (const ListItem& entry : m_lists[list]) {
            CIsoFileItem* file = entry.file;
            CIsoItem* item = entry.item;
            int assoc = file->GetAssociatedSize();
            // The associated part is placed separately and ahead of the main part, and also when
            // the main part needs no placement.
            if (file->GetAssociatedPlacement() == kPlaceAllocate && assoc > 0) {
                int start = 0;
                if (!m_bitmap->Allocate(CSectorAllocator::kFirstFit, &start, assoc))
                    return NoRoom();
                *item->GetLocationWord() = start;
            }
            int placement = file->GetPlacement();
            // Items with another placement take no blocks here and keep the position they came
            // with.
            if (placement != kPlaceAllocate && placement != kPlaceFixed)
                continue;
            int size = file->GetSize();
            int unit = file->GetInterleaveUnit();
            if (unit > 0) {
                long long sectors = Rounded(size) / kSectorBytes;
                if (group.members.empty()) {
                    // The gap between two units of a file holds one unit of each other member. A
                    // unit of 2048 and a gap of 6144 make 6144 / 2048 + 1 = 4 members; 16 is the
                    // limit.
                    int members = file->GetInterleaveGap() / unit + 1;
                    if (members > 16) {
                        new CIsoGenInterleaveError(kIsoSourceName, __LINE__, item);
                        return kIsoGenInterleave;
                    }
                    group.wanted = members;
                    group.firstUnit = unit;
                    group.bytes = sectors * members * kSectorBytes;
                } else {
                    // A later member starts some units into the run, so its reach includes that
                    // offset. Ten sectors as the second of four members with a unit of 2048 need
                    // 40 + 1 = 41 sectors. The largest reach decides the size of the run.
                    long long bytes = sectors * group.wanted * kSectorBytes +
                                      static_cast<long long>(unit) * group.members.size();
                    group.bytes = std::max(group.bytes, bytes);
                }
                group.members.push_back(entry);
                // Blocks are claimed only when the last member has arrived, as any of them can
                // raise the size. Members then start one unit apart: a run at 100 with a unit of
                // 4096 gives 100, 102, 104 and so on.
                if (static_cast<int>(group.members.size()) == group.wanted) {
                    int start = 0;
                    if (!m_bitmap->Allocate(CSectorAllocator::kFirstFit, &start, group.bytes))
                        return NoRoom();
                    for (size_t i = 0; i < group.members.size(); ++i)
                        *group.members[i].item->GetDiscBlockWord() =
                            start + static_cast<int>(i) * (group.firstUnit / kSectorBytes);
                    group = Group{};
                }
                continue;
            }
            // A negative size means there is no main part to place, whereas a size of 0 still gets
            // its block.
            if (size < 0)
                continue;
            if (placement == kPlaceAllocate) {
                int start = 0;
                if (!m_bitmap->Allocate(CSectorAllocator::kFirstFit, &start, size))
                    return NoRoom();
                *item->GetDiscBlockWord() = start;
            } else {
                // A fixed file hands in the block its item already holds, through start, and does
                // not receive a new one.
                int start = item->GetDiscBlock();
                m_bitmap->Allocate(CSectorAllocator::kFixed, &start, size);
            }
        }
    }
    return 0;
}

// Records sub-header values by absolute sector for an XA image. It runs at the end of Layout
// because it needs the final plan and the final positions of the items.
int CIsoLayout::BuildSubHeaderMap() {
    const Plan& p = m_plan;
    const int S = m_sessionStart;
    // The range is half open: first is included and end is not, so a single sector n is given as n
    // and n + 1.
    auto set = [this](int first, int end, int submode) {
        CSectorMap::SubHeader value = CSectorMap::Make(0, 0, submode);
        m_sectorMap->Insert(first, end, value.data());
    };
    set(S + 16, p.terminator, 0x01);
    set(p.terminator, p.terminator + 1, 0x81);
    set(p.dirBase, p.fileBase, 0x00);
    // Pairs of first sector and sector count, used to find the last sector of each list.
    // Directories from 19 with 3 sectors mark sector 21; empty lists mark nothing.
    const int listEnds[][2] = {
        {p.dirBase, m_isoDirs.GetCount()},
        {p.pathTableL, m_isoTypeL.GetCount()},
        {p.pathTableM, m_isoTypeM.GetCount()},
        {p.jolietDirBase, m_jolietDirs.GetCount()},
        {p.jolietPathTableL, m_jolietTypeL.GetCount()},
        {p.jolietPathTableM, m_jolietTypeM.GetCount()},
    };
    for (const auto& list : listEnds)
        if (list[1] > 0)
            set(list[0] + list[1] - 1, list[0] + list[1], 0x81);
    for (int list = 1; list >= 0; --list) {
        for (const ListItem& entry : m_lists[list]) {
            CIsoFileItem* file = entry.file;
            CIsoItem* item = entry.item;
            if (int size = file->GetSize(); size >= 0) {
                // Marks the last sector of the file's rounded length: block 100 with 5000 bytes
                // takes three sectors, so 102. The sum is made in 64 bits and checked against the
                // map's limit before it is narrowed to int.
                long long last = item->GetDiscBlock() + Rounded(size) / kSectorBytes - 1;
                if (last >= 0 && last < CSectorMap::kLimit)
                    set(static_cast<int>(last), static_cast<int>(last) + 1, 0x80);
            }
            if (int assoc = file->GetAssociatedSize(); assoc > 0) {
                long long last = item->GetLocation() + Rounded(assoc) / kSectorBytes - 1;
                if (last >= 0 && last < CSectorMap::kLimit)
                    set(static_cast<int>(last), static_cast<int>(last) + 1, 0x80);
            }
        }
    }
    return 0;
}

// Brings the object back to an empty layout, for the destructor, for a failed Start and before a
// new one. The lists have to be emptied because the plan adds up their counts, and leftover
// sectors would shift every later position.
void CIsoLayout::Cleanup() {
    m_bitmap.reset();
    m_sectorMap.reset();
    for (CSectorList* list :
         {&m_primary, &m_bootRecord, &m_jolietDescriptor, &m_terminator, &m_catalog, &m_isoDirs,
          &m_isoTypeL, &m_isoTypeM, &m_jolietDirs, &m_jolietTypeL, &m_jolietTypeM})
        list->Free();
    m_isoTree.reset();
    m_jolietTree.reset();
    m_bootItem.reset();
    m_isoPathTableBytes = 0;
    m_jolietPathTableBytes = 0;
    m_lists[0].clear();
    m_lists[1].clear();
}

// The position moves on before the call, so the transfer is told the progress including these
// sectors. WriteExtent, in contrast, reports the position at which its extent begins.
int CIsoLayout::WriteSectors(const void* data, int count) {
    m_currentSector += count;
    int result = m_transfer->IsoWrite(
        data, static_cast<unsigned long>(count) * kSectorBytes, m_progress,
        static_cast<unsigned long>(m_currentSector - m_sessionStart) * kSectorBytes, m_imageBytes);
    if (result != 0)
        m_transfer->ReportError(kIsoSourceName, __LINE__, result);
    return result;
}

// Fills the gap up to a sector with zeros, one sector at a time. It does nothing when the writer
// is already there or beyond.
int CIsoLayout::PadTo(int sector) {
    while (m_currentSector < sector)
        if (int result = WriteSectors(m_zeroSector, 1))
            return result;
    return 0;
}

// Writes one extent at its planned sector, after filling any gap before it. Mode 1 stands for the
// item's main data and 0 for its associated part. Returns 1 when the progress interface asks to
// stop.
int CIsoLayout::WriteExtent(CIsoFileItem* file, CIsoItem* item, int mode, int start,
                            long long size) {
    // An extent behind the writer would land where no record points and shift everything
    // after it.
    if (start < m_currentSector) {
        new CIsoGenPlaceError(kIsoSourceName, __LINE__, item);
        return kIsoGenBadPlace;
    }
    if (int result = PadTo(start))
        return result;
    // The transfer is asked for whole sectors, so a file of 5000 bytes is requested as 6144 and
    // the position stays on a sector boundary.
    long long bytes = Rounded(size);
    if (m_progress) {
        CItemKind* kind = item ? ItemKindOf(item) : nullptr;
        if (kind && m_progress->StartItem(kind))
            return 1;
        if (m_progress->Progress(m_currentSector - m_sessionStart,
                                 static_cast<int>(m_imageBytes / kSectorBytes)))
            return 1;
    }
    int result = m_transfer->IsoWriteFile(
        file, mode, static_cast<unsigned long>(bytes), m_progress,
        static_cast<unsigned long>(m_currentSector - m_sessionStart) * kSectorBytes, m_imageBytes);
    if (result != 0) {
        m_transfer->ReportError(kIsoSourceName, __LINE__, result);
        return result;
    }
    // Counted only after success, in the same rounding that the blocks were allocated with.
    m_currentSector += static_cast<int>(bytes / kSectorBytes);
    return 0;
}

// Merges the two lists into one rising sequence of extents. Only the next extent of each list is
// compared, so each list has to be in rising order by itself; an extent that comes too late is
// refused by WriteExtent.
int CIsoLayout::WriteFiles() {
    struct Extent {
        // An extent without a file marks an exhausted list. Its start of INT_MAX makes the other
        // list win every comparison from then on.
        int start = INT_MAX;
        CIsoFileItem* file = nullptr;
        int mode = 0;
        long long size = 0;
        CIsoItem* item = nullptr;
    };
    // Walks one list: each item offers its associated part, then its main part.
    struct Cursor {
        const std::vector<ListItem>& items;
        size_t index = 0;
        int stage = 0;
        // The stage is kept between calls, so an item can hand out two extents in turn. Parts with
        // a negative block, or without data to write, are passed over.
        Extent Next() {
            while (index < items.size()) {
                CIsoFileItem* file = items[index].file;
                CIsoItem* item = items[index].item;
                if (stage == 0) {
                    stage = 1;
                    int assoc = file->GetAssociatedSize();
                    if (item && item->GetLocation() >= 0 && assoc > 0)
                        return {item->GetLocation(), file, 0, assoc, item};
                }
                if (stage == 1) {
                    stage = 2;
                    int size = file->GetSize();
                    if (item && item->GetDiscBlock() >= 0 && size >= 0)
                        return {item->GetDiscBlock(), file, 1, size, item};
                }
                ++index;
                stage = 0;
            }
            return {};
        }
    };
    Cursor lists[2] = {{m_lists[0]}, {m_lists[1]}};
    Extent offered[2] = {lists[0].Next(), lists[1].Next()};
    auto take = [&]() {
        // The lower start first; list 1 on equal starts.
        int from = offered[0].start < offered[1].start ? 0 : 1;
        Extent e = offered[from];
        // The taken offer is replaced at once, so both slots always show the next extent of their
        // list.
        offered[from] = lists[from].Next();
        return e;
    };

    while (offered[0].file || offered[1].file) {
        Extent e = take();
        int unit = e.file->GetInterleaveUnit();
        // Interleaving applies to main data only; an associated part of the same item is written
        // as an ordinary extent.
        if (unit <= 0 || e.mode != 1) {
            if (int result = WriteExtent(e.file, e.item, e.mode, e.start, e.size))
                return result;
            continue;
        }
        // An interleave group goes to the transfer as a whole.
        int count = e.file->GetInterleaveGap() / unit + 1;
        std::vector<CIsoFileItem*> members{e.file};
        // The run is as long as its largest member requires: ten sectors with a unit of 2048 and
        // four members give (10 + 1) * 4 = 44 sectors.
        long long span = (Rounded(e.size) + unit) * count;
        while (static_cast<int>(members.size()) < count && (offered[0].file || offered[1].file)) {
            Extent m = take();
            members.push_back(m.file);
            span = std::max(span, (Rounded(m.size) + unit) * count);
        }
        if (int result = PadTo(e.start))
            return result;
        int result = m_transfer->IsoWriteInterleaved(static_cast<int>(members.size()),
                                                     members.data(), unit, static_cast<int>(span));
        if (result != 0)
            return result;
        m_currentSector += static_cast<int>(span / kSectorBytes);
    }
    return 0;
}

// Sends the planned session to the transfer from its first sector to its last. It needs a
// successful Start and a transfer that is set, and it stops at the first result that is not 0.
int CIsoLayout::Write(CIsoLayoutHooks& hooks) {
    const int S = m_sessionStart;
    m_currentSector = S;
    if (int result = hooks.WriteSystemArea(0, iso::kSystemAreaSectors, m_transfer))
        return result;
    // The hook writes the system area itself, so the position is set to the sector behind it,
    // where the primary descriptor belongs.
    m_currentSector = S + iso::kSystemAreaSectors;
    // This order has to be the one the plan in Layout adds up. A list moved here alone would put
    // its sectors where no descriptor or path table points.
    for (CSectorList* list :
         {&m_primary, &m_bootRecord, &m_jolietDescriptor, &m_terminator, &m_catalog, &m_isoDirs,
          &m_isoTypeL, &m_isoTypeM, &m_jolietDirs, &m_jolietTypeL, &m_jolietTypeM})
        for (int i = 0; i < list->GetCount(); ++i)
            if (int result = WriteSectors(list->GetSector(i), 1))
                return result;

    // Comes ahead of the files because its blocks were claimed first and the writer only moves
    // forward.
    if (m_bootItem)
        if (int result = WriteExtent(m_bootItem.get(), m_bootItem.get(), 1,
                                     m_bootItem->GetDiscBlock(), m_bootItem->GetSize()))
            return result;
    if (int result = WriteFiles())
        return result;

    const int beforeAppended = m_currentSector;
    int result = hooks.WriteAppendedData(m_progress, m_transfer);
    // The hook gets the transfer directly, so its sectors are not counted by WriteSectors. The
    // position is moved by the planned size, 20480 bytes being 10 sectors, and never backwards.
    m_currentSector = std::max(m_currentSector,
                               beforeAppended + static_cast<int>(m_appendedBytes / kSectorBytes));

    // The closing zeros are to carry zero sub-headers instead of entries from the map. The option
    // is cleared again after a failure too, so it does not stay set in the transfer.
    m_transfer->SetOption(TRFOPT_ZEROSUBHEADERS, 1);
    if (result == 0)
        while (result == 0 &&
               static_cast<unsigned long>(m_currentSector - S) * kSectorBytes < m_imageBytes)
            result = WriteSectors(m_zeroSector, 1);
    m_transfer->SetOption(TRFOPT_ZEROSUBHEADERS, 0);
    return result;
}
