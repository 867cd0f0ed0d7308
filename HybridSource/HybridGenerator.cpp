#include "HybridSource/HybridGenerator.h"

#include "HybridSource/HfsPartitionItem.h"
#include "HybridSource/HybridError.h"
#include "HybridSource/HybridMapSector.h"
#include "IsoSource/IsoLayout.h"
#include "base/PFile.h"
#include "formats/IsoFormat.h"
#include "formats/PartitionMap.h"
#include "interfaces/IsoCompilation.h"
#include "interfaces/Transfer.h"

#include <cstring>
#include <new>

namespace {

constexpr unsigned long kSectorBytes = 2048;

unsigned long RoundToSectors(unsigned long bytes) {
    return (bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
}

// The volume's size in bytes; false when the file cannot say.
bool VolumeSize(PFile* volume, unsigned long* bytes) {
    int size = 0;
    if (!volume || volume->GetSize(&size) != 0 || size < 0)
        return false;
    *bytes = static_cast<unsigned long>(size);
    return true;
}

} // namespace

CHybridGenerator::~CHybridGenerator() = default;

int CHybridGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                              CTransfer* transfer, unsigned long capacity) {
    if (!compilation || !compilation->IsKind(kCompilationIso)) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridInternal);
        return -1;
    }
    auto* iso = static_cast<CIsoCompilationInterface*>(compilation);
    m_hfsVolume = iso->GetHybridPartition();
    if (!m_hfsVolume) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridInternal);
        return -1;
    }

    // The ISO layout asks GetAppendedSize first, so the volume is part of the image size.
    if (int result = CIsoGenerator::Prepare(progress, compilation, transfer, capacity))
        return result;

    const int filesEnd = Layout()->GetPlan().filesEnd;
    unsigned long hfsBytes = 0;
    if (!VolumeSize(m_hfsVolume, &hfsBytes))
        return -1;

    // A Prepare that follows another without a Cleanup replaces the sector.
    m_mapSector.reset();
    ISOInfoRec info;
    std::memset(&info, 0, sizeof info);
    iso->FillISOInfoRec(&info);
    std::unique_ptr<unsigned char[]> sector(
        new (std::nothrow) unsigned char[kHybridMapSectorBytes]);
    if (!sector) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridNoMemory);
        return -1;
    }
    try {
        BuildHybridMapSector(sector.get(), info.szVolumeId, static_cast<unsigned>(filesEnd),
                             static_cast<unsigned>(hfsBytes));
    } catch (PartitionMap::Exception e) {
        new CHybridError(kHybridSourceName, __LINE__,
                         e == PartitionMap::kNoMemory ? kHybridNoMemory : kHybridInternal);
        return -1;
    }
    m_mapSector = std::move(sector);
    return 0;
}

int CHybridGenerator::Cleanup(CBurnProgress* progress) {
    m_mapSector.reset();
    return CIsoGenerator::Cleanup(progress);
}

int CHybridGenerator::WriteSystemArea(int, int, CTransfer*) {
    CIsoLayout* run = Layout();
    // Only a prepared generation has a map to write.
    if (!m_mapSector || !run || !run->m_zeroSector) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridInternal);
        return kHybridInternal;
    }
    CIsoLayout& layout = *run;
    if (int result = layout.WriteSectors(m_mapSector.get(), 1)) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridWriteError);
        return result;
    }
    for (int i = 1; i < iso::kSystemAreaSectors; ++i) {
        if (int result = layout.WriteSectors(layout.m_zeroSector, 1)) {
            new CHybridError(kHybridSourceName, __LINE__, kHybridWriteError);
            return result;
        }
    }
    return 0;
}

int CHybridGenerator::WriteAppendedData(CBurnProgress* progress, CTransfer* transfer) {
    // The layout and the partition map were made for the size the volume had in Prepare. A volume
    // that cannot say its size now, or says another, would leave the HFS partition of the disc
    // empty or cut while the run reports success.
    unsigned long hfsBytes = 0;
    const bool sized = VolumeSize(m_hfsVolume, &hfsBytes);
    const unsigned long bytes = sized ? RoundToSectors(hfsBytes) : 0;
    const CIsoLayout* run = Layout();
    if (!sized || !run || bytes != run->m_appendedBytes) {
        new CHybridError(kHybridSourceName, __LINE__, kHybridReadError);
        return kHybridReadError;
    }

    CHfsPartitionItem item(m_hfsVolume);
    if (progress)
        if (int answer = progress->StartItem(&item))
            return answer;
    if (!transfer)
        return -1;
    return transfer->IsoWriteFile(&item, 1, bytes, progress, 0, 0);
}

unsigned long CHybridGenerator::GetAppendedSize() {
    unsigned long bytes = 0;
    if (!VolumeSize(m_hfsVolume, &bytes))
        return 0;
    return RoundToSectors(bytes);
}
