#include "IsoSource/IsoGenerator.h"

#include "IsoSource/IsoGeneratorError.h"
#include "IsoSource/IsoLayout.h"
#include "formats/MultiSessionMarker.h"
#include "interfaces/Transfer.h"

#include <cstring>
#include <new>

namespace {

constexpr int kPhaseGenerate = 5;
constexpr int kPhaseCleanup = 6;
constexpr unsigned long kDryRunCapacity = 360000;
constexpr unsigned long kLeadInBlocks = 150;
// The size answered for a compilation that cannot be laid out: far above any disc.
constexpr unsigned long kTooBigBlocks = 0xFFFFF + kLeadInBlocks;

// The writer's way to the generator's hooks, which the hybrid generator replaces.
class CGeneratorHooks final : public CIsoLayoutHooks {
public:
    explicit CGeneratorHooks(CIsoGenerator& generator) : m_generator(generator) {}
    int WriteSystemArea(int firstSector, int sectorCount, CTransfer* transfer) override {
        return m_generator.WriteSystemArea(firstSector, sectorCount, transfer);
    }
    int WriteAppendedData(CBurnProgress* progress, CTransfer* transfer) override {
        return m_generator.WriteAppendedData(progress, transfer);
    }

private:
    CIsoGenerator& m_generator;
};

// A volume record as the compilation fills it in: what it leaves alone is zero and its dates are
// unset.
void EmptyVolumeRecord(ISOInfoRec* info) {
    std::memset(info, 0, sizeof *info);
    for (ISOTM* date : {&info->creation, &info->modification, &info->expiration, &info->effective})
        date->tm_mon = -1;
}

} // namespace

// What a size query was asked of and what it answered. A generator serves one burn, and the
// compilation does not change while it runs (the program's main window is disabled for it); yet
// the burn asks the size in blocks, then in bytes, then again for the image file's room, and
// each answer would lay the whole image out again. An answer serves the next query while the
// compilation, its volume record, the Joliet choice, the transfer's minimum and the size of the
// data behind the files are those it was made of; new stream files drop it.
struct CIsoGenerator::SizeAnswer {
    CCompilationInterface* compilation = nullptr;
    ISOInfoRec info{};
    int joliet = 0;
    unsigned long minimumBlocks = 0;
    unsigned long appendedBytes = 0;
    unsigned long imageBlocks = 0;

    // The question about compilation as it stands; false for a compilation the generator does
    // not lay out.
    bool Ask(CCompilationInterface* of, unsigned long minimum, unsigned long appended) {
        if (!of || !of->IsKind(kCompilationIso))
            return false;
        auto* iso = static_cast<CIsoCompilationInterface*>(of);
        compilation = of;
        EmptyVolumeRecord(&info);
        iso->FillISOInfoRec(&info);
        JolietInfoRec names{};
        iso->FillJolietInfoRec(&names);
        joliet = names.bJoliet;
        minimumBlocks = minimum;
        appendedBytes = appended;
        return true;
    }
    bool Answers(const SizeAnswer& question) const {
        return compilation == question.compilation && joliet == question.joliet &&
               minimumBlocks == question.minimumBlocks && appendedBytes == question.appendedBytes &&
               std::memcmp(&info, &question.info, sizeof info) == 0;
    }
};

// One generation: the compilation's volume records, the progress interface that Prepare was
// given and the layout built from them. Prepare makes it and Cleanup ends it.
class CIsoGeneration {
public:
    CIsoGeneration() {
        EmptyVolumeRecord(&info);
        std::memset(&joliet, 0, sizeof joliet);
    }

    ISOInfoRec info;
    JolietInfoRec joliet;
    CBurnProgress* progress = nullptr;
    bool prepared = false; // the layout is built
    CIsoLayout layout;
};

CIsoGenerator::CIsoGenerator() = default;
CIsoGenerator::~CIsoGenerator() = default;

void CIsoGenerator::SetStreamFiles(IsoStreamFiles files) {
    m_streamFiles = std::move(files);
    m_sizeAnswer.reset();
}

const CIsoLayout* CIsoGenerator::GetLayout() const {
    return m_run ? &m_run->layout : nullptr;
}

CIsoLayout* CIsoGenerator::Layout() {
    return m_run ? &m_run->layout : nullptr;
}

int CIsoGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                           CTransfer* /*transfer*/, unsigned long capacity) {
    // A new run: nothing of an earlier one (its dialog, its compilation, its layout) stays.
    m_run.reset();
    m_run.reset(new (std::nothrow) CIsoGeneration);
    if (!m_run) {
        new CIsoGenNoMemoryError(kIsoSourceName, __LINE__);
        new CIsoGenPrepareError(kIsoSourceName, __LINE__);
        return kIsoGenNoMemory;
    }
    CIsoGeneration& run = *m_run;
    CIsoLayout& layout = run.layout;
    layout.m_appendedBytes = GetAppendedSize();
    layout.m_minimumBlocks = m_minimumBlocks;
    layout.m_progress = progress;
    layout.m_streamFiles = m_streamFiles.empty() ? nullptr : &m_streamFiles;
    run.progress = progress;
    int result = -1;
    if (compilation && compilation->IsKind(kCompilationIso)) {
        auto* iso = static_cast<CIsoCompilationInterface*>(compilation);
        layout.m_compilation = iso;
        if (progress) {
            progress->Reserved3(2, 1, 1);
        }
        iso->FillISOInfoRec(&run.info);
        iso->FillJolietInfoRec(&run.joliet);
        if (run.info.nSessionStart >= 0) {
            result = layout.Start(nullptr, &run.info, &run.joliet, capacity);
            m_imageBlocks = layout.GetImageBytes() / 2048;
            run.prepared = result == 0;
        }
    }
    if (result != 0)
        new CIsoGenPrepareError(kIsoSourceName, __LINE__);
    return result;
}

int CIsoGenerator::Generate(CBurnProgress* /*progress*/, CTransfer* transfer, int, int) {
    CBurnProgress* progress = m_run ? m_run->progress : nullptr;
    CBurnProgress* phase = progress ? progress->BeginPhase(kPhaseGenerate) : nullptr;
    auto finish = [&](int result) {
        if (progress)
            progress->EndPhase(phase);
        if (m_run)
            m_run->layout.m_progress = progress;
        return result;
    };

    unsigned long version = 0;
    if (!transfer || transfer->GetOption(TRFOPT_VERSION, &version) != 0 ||
        version != kTransferInterfaceVersion)
        return finish(-1);
    // Only a run whose layout was built has an image to send: after a failed Prepare or
    // after Cleanup there is none, and nothing goes out.
    if (!m_run || !m_run->prepared) {
        new CIsoGenPrepareError(kIsoSourceName, __LINE__);
        return finish(kIsoGenPrepareFailed);
    }
    CIsoLayout& layout = m_run->layout;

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
        CGeneratorHooks hooks(*this);
        result = layout.Write(hooks);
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
    if (!m_run)
        return 0;
    // The run is over: its progress object and compilation may be destroyed from here on.
    const std::unique_ptr<CIsoGeneration> run = std::move(m_run);
    CBurnProgress* progress = run->progress;
    CBurnProgress* phase = progress ? progress->BeginPhase(kPhaseCleanup) : nullptr;
    run->layout.Cleanup();
    if (progress)
        progress->EndPhase(phase);
    return 0;
}

int CIsoGenerator::ReportError(const char* /*sourceFile*/, int /*line*/, int /*code*/) {
    return 0;
}

int CIsoGenerator::GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                   unsigned long* blocks) {
    unsigned long minimum = 0;
    if (transfer && transfer->GetOption(TRFOPT_MINISOTRACK, &minimum) == 0)
        m_minimumBlocks = minimum;
    m_imageBlocks = 0;
    SizeAnswer question;
    const bool asked = question.Ask(compilation, m_minimumBlocks, GetAppendedSize());
    if (asked && m_sizeAnswer && m_sizeAnswer->Answers(question)) {
        m_imageBlocks = m_sizeAnswer->imageBlocks;
        if (blocks)
            *blocks = m_imageBlocks + kLeadInBlocks;
        return 0;
    }
    m_sizeAnswer.reset();
    int result = Prepare(nullptr, compilation, nullptr, kDryRunCapacity);
    unsigned long answer = kTooBigBlocks;
    if (result == 0) {
        answer = m_imageBlocks + kLeadInBlocks;
        if (asked && m_run) {
            // The size of the data behind the files that the layout took, which a generator
            // with such data may only know once Prepare has looked at the compilation.
            question.appendedBytes = m_run->layout.m_appendedBytes;
            question.imageBlocks = m_imageBlocks;
            m_sizeAnswer.reset(new (std::nothrow) SizeAnswer(question));
        }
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
    CIsoLayout* run = Layout();
    if (!run || !run->m_zeroSector)
        return -1;
    CIsoLayout& layout = *run;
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
