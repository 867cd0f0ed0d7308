#include "IsoSource/IsoGenerator.h"

#include "DataPump/Transfer.h"
#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/IsoLayout.h"
#include "Kelo/compilation/MultiSessionMarker.h"

#include <cstring>
#include <new>

namespace {

constexpr int kPhaseGenerate = 5;
constexpr int kPhaseCleanup = 6;
constexpr unsigned long kDryRunCapacity = 360000;
constexpr unsigned long kLeadInBlocks = 150;
// The size answered for a compilation that cannot be laid out: far above any disc.
constexpr unsigned long kTooBigBlocks = 0xFFFFF + kLeadInBlocks;

// The process-wide records of a generation.
ISOInfoRec g_info;
JolietInfoRec g_joliet;
bool g_recordsReady = false;

CIsoFileItem* GetFirstItem(int list) {
    CIsoCompilationInterface* compilation = CIsoLayout::Get().m_compilation;
    if (!compilation)
        return nullptr;
    if (list == 1)
        return compilation->GetFirstWriteItem();
    if (list == 0)
        return compilation->GetFirstExtraItem();
    return nullptr;
}

CBurnProgress* g_generationProgress = nullptr;

int ForwardProgress(int done, int total) {
    return g_generationProgress ? g_generationProgress->Progress(done, total) : 0;
}

Gen2FEProcRec g_proc = {0, GetFirstItem, ForwardProgress, 0};

void InitRecords() {
    std::memset(&g_info, 0, sizeof g_info);
    for (ISOTM* date :
         {&g_info.creation, &g_info.modification, &g_info.expiration, &g_info.effective})
        date->tm_mon = -1;
    std::memset(&g_joliet, 0, sizeof g_joliet);
    g_recordsReady = true;
}

} // namespace

CIsoGenerator::~CIsoGenerator() = default;

int CIsoGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                           CTransfer* /*transfer*/, unsigned long capacity) {
    CIsoLayout& layout = CIsoLayout::Get();
    layout.m_appendedBytes = GetAppendedSize();
    // Nothing of an earlier run may stay reachable: its dialog and compilation are gone.
    layout.m_compilation = nullptr;
    layout.m_progress = progress;
    g_generationProgress = progress;
    int result = -1;
    if (compilation && compilation->IsKind(kCompilationIso)) {
        auto* iso = static_cast<CIsoCompilationInterface*>(compilation);
        layout.m_compilation = iso;
        if (progress) {
            progress->Reserved3(2, 1, 1);
        }
        if (!g_recordsReady)
            InitRecords();
        iso->FillISOInfoRec(&g_info);
        iso->FillJolietInfoRec(&g_joliet);
        if (g_info.nSessionStart >= 0) {
            result = ISOGeneratorStart(&g_proc, &g_info, &g_joliet, capacity);
            m_imageBlocks = layout.GetImageBytes() / 2048;
        }
    }
    if (result != 0)
        new CIsoGenPrepareError(kIsoSourceName, __LINE__);
    return result;
}

int CIsoGenerator::Generate(CBurnProgress* /*progress*/, CTransfer* transfer, int, int) {
    CIsoLayout& layout = CIsoLayout::Get();
    CBurnProgress* progress = g_generationProgress;
    CBurnProgress* phase = progress ? progress->BeginPhase(kPhaseGenerate) : nullptr;
    auto finish = [&](int result) {
        if (progress)
            progress->EndPhase(phase);
        layout.m_progress = progress;
        return result;
    };

    unsigned long version = 0;
    if (!transfer || transfer->GetOption(TRFOPT_VERSION, &version) != 0 ||
        version != kTransferInterfaceVersion)
        return finish(-1);

    unsigned char* zero = new (std::nothrow) unsigned char[2048]();
    if (!zero) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        return finish(kIsoGenNoMemory);
    }
    m_transfer = transfer;
    layout.m_transfer = transfer;
    layout.m_zeroSector = zero;
    layout.m_progress = phase ? phase : progress;

    const bool xa = layout.m_compilation && layout.m_compilation->IsXA();
    transfer->SetOption(TRFOPT_XA, xa ? 1 : 0);
    transfer->SetOption(TRFOPT_SUBHEADERS,
                        xa ? reinterpret_cast<unsigned long>(
                                 static_cast<CSubHeaderProvider*>(layout.GetSectorMap()))
                           : 0);

    int result = transfer->IsoStartTrack(static_cast<unsigned long>(layout.GetSessionStart()),
                                         layout.GetImageBytes(), xa ? 32 : 0, 0);
    if (result != 0) {
        transfer->ReportError(kIsoSourceName, __LINE__, result);
    } else {
        result = layout.Write(*this);
        if (result != 0)
            ReportError(kIsoSourceName, __LINE__, result);
    }
    int end = transfer->IsoEndTrack(result, layout.m_progress);
    if (end != 0) {
        transfer->ReportError(kIsoSourceName, __LINE__, end);
        if (result == 0)
            result = end;
    }
    layout.m_zeroSector = nullptr;
    delete[] zero;
    return finish(result);
}

int CIsoGenerator::Cleanup(CBurnProgress* /*progress*/) {
    CBurnProgress* progress = g_generationProgress;
    CBurnProgress* phase = progress ? progress->BeginPhase(kPhaseCleanup) : nullptr;
    CIsoLayout& layout = CIsoLayout::Get();
    layout.Cleanup();
    if (progress)
        progress->EndPhase(phase);
    // The run is over: its progress object and compilation may be destroyed from here on.
    g_generationProgress = nullptr;
    layout.m_progress = nullptr;
    layout.m_compilation = nullptr;
    return 0;
}

int CIsoGenerator::ReportError(const char* /*sourceFile*/, int /*line*/, int /*code*/) {
    return 0;
}

int CIsoGenerator::GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                   unsigned long* blocks) {
    CIsoLayout& layout = CIsoLayout::Get();
    unsigned long minimum = 0;
    if (transfer && transfer->GetOption(TRFOPT_MINISOTRACK, &minimum) == 0)
        layout.m_minimumBlocks = minimum;
    m_imageBlocks = 0;
    int result = Prepare(nullptr, compilation, nullptr, kDryRunCapacity);
    unsigned long answer = kTooBigBlocks;
    if (result == 0) {
        answer = layout.GetImageBytes() / 2048 + kLeadInBlocks;
        Cleanup(nullptr);
    }
    if (blocks)
        *blocks = answer;
    return result;
}

int CIsoGenerator::GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                                  unsigned long* bytes) {
    unsigned long blocks = 0;
    int result = GetSizeInBlocks(transfer, compilation, &blocks);
    if (bytes)
        *bytes = (blocks - kLeadInBlocks) * 2048;
    return result;
}

int CIsoGenerator::GetFirstTrackMode(CCompilationInterface* /*compilation*/,
                                     int* /*startAddress*/) {
    return 0; // TRM_DATA_MODE1
}

int CIsoGenerator::WriteSystemArea(int /*firstSector*/, int sectorCount, CTransfer* /*transfer*/) {
    CIsoLayout& layout = CIsoLayout::Get();
    CIsoFileItem* info =
        layout.m_compilation ? layout.m_compilation->GetMultiSessionInfoItem() : nullptr;
    CIsoItem* item = info ? IsoItemOf(info) : nullptr;
    for (int i = 0; i < sectorCount; ++i) {
        const void* data = layout.m_zeroSector;
        unsigned char marker[2048];
        if (i == kMarkerSector && item) {
            const char* name = nullptr;
            int length = 0;
            CIsoName* isoName = item->GetName(kIsoNameIso);
            if (isoName) {
                name = isoName->GetText();
                length = isoName->GetLength();
            }
            const bool built = BuildMultiSessionMarker(
                marker, name, length, static_cast<std::uint32_t>(item->GetDiscBlock()),
                static_cast<std::uint32_t>(info->GetSize()));
            if (isoName)
                item->ReleaseName(kIsoNameIso);
            if (!built) {
                new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
                return kIsoGenNoMemory;
            }
            data = marker;
        }
        if (int result = layout.WriteSectors(data, 1))
            return result;
    }
    return 0;
}

int CIsoGenerator::WriteAppendedData(CBurnProgress* /*progress*/, CTransfer* /*transfer*/) {
    return 0;
}

unsigned long CIsoGenerator::GetAppendedSize() {
    return 0;
}
