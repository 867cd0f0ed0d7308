#include "Kelo/compilations/vcd/VcdIsoDoc.h"

#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/vcd/MpegDoc.h"
#include "Kelo/compilations/vcd/VcdTree.h"
#include "platform/win32/Module.h"

#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace {

// Every child of a folder, collected before anything walks into them (the cursor is single).
std::vector<CIsoItem*> ChildrenOf(CIsoItem* folder) {
    std::vector<CIsoItem*> children;
    const int count = folder->GetChildCount();
    CIsoItem* child = folder->GetFirstChild();
    for (int i = 0; child && i < count; ++i) {
        children.push_back(child);
        child = folder->GetNextChild(child);
    }
    return children;
}

// The child whose kind data is name.
CIsoItem* ChildNamed(CIsoItem* folder, const char* name) {
    for (CIsoItem* child : ChildrenOf(folder)) {
        CItemKind* kind = ItemKindOf(child);
        const char* text = kind ? kind->GetName() : nullptr;
        if (text && std::strncmp(text, name, 255) == 0)
            return child;
    }
    return nullptr;
}

// Files of the tree, depth first in child order: placement 0 to ordinary, 1 and 2 to fixed.
void CollectFileChains(CIsoItem* folder, std::vector<CIsoFileItem*>& ordinary,
                       std::vector<CIsoFileItem*>& fixed) {
    for (CIsoItem* child : ChildrenOf(folder)) {
        CIsoFileItem* file = child->GetFileItem();
        if (!file) {
            CollectFileChains(child, ordinary, fixed);
            continue;
        }
        const int placement = file->GetPlacement();
        if (placement == kPlaceAllocate)
            ordinary.push_back(file);
        else if (placement == kPlaceFixed || placement == kPlacePreviousSession)
            fixed.push_back(file);
    }
}

bool LinkChain(const std::vector<CIsoFileItem*>& chain) {
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (!chain[i]->SetNextItem(i + 1 < chain.size() ? chain[i + 1] : nullptr))
            return false;
    return true;
}

// Today at midnight, local time, in seconds since 1970.
std::int64_t TodayMidnight() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The entry's track byte: the disc's track number of the i-th MPEG track in BCD, as players
// read it (the ISO track is track 1, so the first MPEG track is track 2); 0 beyond track 99,
// which SetEntry's caller then refuses.
int TrackByte(int i) {
    const int track = i + 2;
    return track <= 99 ? ((track / 10) << 4) | (track % 10) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The ISO compilation interface of the part

CVCDIsoInterface::CVCDIsoInterface(CVCDIsoDoc& part) : CIsoDocInterface(part), m_part(part) {}

CIsoItem* CVCDIsoInterface::GetRootItem() {
    return m_part.GetRoot();
}

CIsoFileItem* CVCDIsoInterface::GetFirstWriteItem() {
    return m_part.GetOrdinaryChain();
}

CIsoFileItem* CVCDIsoInterface::GetFirstExtraItem() {
    return m_part.GetFixedChain();
}

void CVCDIsoInterface::FillISOInfoRec(ISOInfoRec* record) {
    CIsoDocInterface::FillISOInfoRec(record);
    std::memcpy(record->szApplicationUse, "CD-XA001", 9);
}

// ---------------------------------------------------------------------------------------------
// CVCDIsoDoc

CVCDIsoDoc::CVCDIsoDoc() {
    CIsoSettings settings = GetSettings();
    settings.m_texts[kTextSystem] = kVcdSystemId;
    const std::int64_t today = TodayMidnight();
    settings.m_dates[kDateCreation] = settings.m_dates[kDateModification] = today;
    settings.m_dates[kDateExpiration] = settings.m_dates[kDateEffective] = kNoDate;
    settings.m_nFileDateMode = kDateOfFile;
    settings.m_fixedFileDate = today;
    settings.m_bXA = 1;
    SetSettings(settings);
}

CVCDIsoDoc::~CVCDIsoDoc() {
    DeleteTree();
}

void CVCDIsoDoc::DeleteTree() {
    delete m_pRoot;
    m_pRoot = nullptr;
    m_pOrdinaryChain = nullptr;
    m_pFixedChain = nullptr;
}

void CVCDIsoDoc::OnBurnFinished(int) {
    DeleteTree();
}

int CVCDIsoDoc::GetSizeInBytes(int* bytes) {
    *bytes = 0;
    if (!m_pRoot || m_pRoot->GetChildCount() == 0)
        return -1;
    int size = 0;
    const int result = CCompDirItem::GetTreeSize(m_pRoot, &size);
    *bytes = size;
    return result;
}

int CVCDIsoDoc::GetSizeInBlocks(int* blocks) {
    const int result = GetSizeInBytes(blocks);
    *blocks /= 2048;
    return result;
}

void CVCDIsoDoc::CopySettingsFrom(CCompilationDoc* source) {
    if (source)
        m_burnSettings = source->GetBurnSettings();
}

const char* CVCDIsoDoc::PrepareVideoCD(CMPEGCompilation* mpeg) {
    // The ISO part's clock, which tests can fix.
    CIsoSettings settings = GetSettings();
    settings.m_writeDate = FileTimeSeconds(NowFileTime());
    SetSettings(settings);
    if (m_pStatusDlg && m_pStatusDlg->GetCancel())
        return nullptr;
    if (!BuildTree(mpeg))
        return nullptr;
    return "VIDEOCDSOURCE.DLL";
}

CCompDirItem* CVCDIsoDoc::BuildTree(CMPEGCompilation* mpeg) {
    DeleteTree();
    m_pRoot = new (std::nothrow) CCompDirItem;
    if (!m_pRoot)
        return nullptr;
    auto* vcd = new (std::nothrow) CVCDFolder;
    if (!vcd || !m_pRoot->AddChild(vcd)) {
        delete vcd;
        return nullptr;
    }
    auto* cdi = new (std::nothrow) CCDIFolder;
    if (!cdi || !m_pRoot->AddChild(cdi)) {
        delete cdi;
        return nullptr;
    }
    auto* mpegav = new (std::nothrow) CMPEGAVFolder;
    if (!mpegav || !m_pRoot->AddChild(mpegav)) {
        delete mpegav;
        return nullptr;
    }
    if (!vcd->Fill() || !cdi->Fill(m_cdiFolder.empty() ? GetProgramFolder() : m_cdiFolder) ||
        !mpegav->Fill(mpeg))
        return nullptr;
    // A PAL disc says so: a player shows each track at its own frame rate.
    if (CVCDFileEntry* info = vcd->GetInfoFile())
        info->SetPalFlags(PalFlagsOf(mpeg));

    std::vector<CIsoFileItem*> ordinary;
    std::vector<CIsoFileItem*> fixed;
    CollectFileChains(m_pRoot, ordinary, fixed);
    if (!LinkChain(ordinary) || !LinkChain(fixed))
        return nullptr;
    m_pOrdinaryChain = ordinary.empty() ? nullptr : ordinary.front();
    m_pFixedChain = fixed.empty() ? nullptr : fixed.front();
    if (!BuildEntriesTable(mpeg, 0))
        return nullptr;
    StampTree(m_pRoot, FileTimeOfSeconds(GetSettings().m_writeDate));
    return m_pRoot;
}

// The folders and the files the tree makes itself carry the write's time; the CD-i files keep
// their own.
void CVCDIsoDoc::StampTree(CIsoItem* folder, const FILETIME& time) {
    if (auto* item = dynamic_cast<CCompDirItem*>(folder))
        item->SetTime(time);
    if (!folder || folder->GetFileItem())
        return;
    for (CIsoItem* child : ChildrenOf(folder))
        if (dynamic_cast<CVcdTreeItem*>(child))
            StampTree(child, time);
}

void CVCDIsoDoc::ClearFileBlocksBelow(CIsoItem* folder) {
    if (!folder)
        return;
    for (CIsoItem* child : ChildrenOf(folder)) {
        CIsoFileItem* file = child->GetFileItem();
        if (!file)
            ClearFileBlocksBelow(child);
        else if (file->GetPlacement() == kPlaceAllocate)
            *child->GetDiscBlockWord() = 0;
    }
}

void CVCDIsoDoc::ClearFileBlocks() {
    ClearFileBlocksBelow(m_pRoot);
}

int CVCDIsoDoc::BuildEntriesTable(CMPEGCompilation* mpeg, int write) {
    if (!mpeg || !m_pRoot)
        return 0;
    CIsoItem* vcd = ChildNamed(m_pRoot, "VCD");
    CIsoItem* mpegav = ChildNamed(m_pRoot, "MPEGAV");
    if (!vcd || !mpegav)
        return 0;
    // The table is built in the item's own entries file (a copy opened through the item would
    // take the table with it when it goes).
    auto* entriesItem = dynamic_cast<CVCDFileEntry*>(ChildNamed(vcd, "ENTRIES.VCD"));
    CVCDEntriesFile* entries = entriesItem ? entriesItem->GetEntriesFile() : nullptr;
    char name[MAX_PATH] = {};
    if (!entries || std::strcmp(entries->GetName(name), kEntriesFileName) != 0)
        return 0;

    const std::vector<CIsoItem*> files = ChildrenOf(mpegav);
    if (!entries->SetEntryCount(static_cast<int>(files.size())))
        return 0;
    int previousBlocks = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        CVCDMpegItem* item = i < static_cast<std::size_t>(mpeg->GetSize())
                                 ? mpeg->GetAt(static_cast<int>(i))
                                 : nullptr;
        if (!item || (write && TrackByte(static_cast<int>(i)) == 0))
            return 0;
        if (write == 0) {
            // Provisional: the generator sets the final blocks before it writes the table.
            *files[i]->GetDiscBlockWord() = 152 + item->GetPause() + previousBlocks;
            int size = 0;
            if (item->GetFileSize(&size) != 0)
                return 0;
            const int blockSize = item->GetBlockSize();
            previousBlocks = blockSize > 0 ? size / blockSize : 0;
        } else if (!entries->SetEntry(static_cast<int>(i), TrackByte(static_cast<int>(i)),
                                      files[i]->GetDiscBlock())) {
            return 0;
        }
    }
    if (write)
        entries->Commit();
    return 1;
}
