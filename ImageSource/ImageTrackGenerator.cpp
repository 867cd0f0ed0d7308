#include "ImageSource/ImageTrackGenerator.h"

#include "ImageSource/ImageSourceError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/ImageCompilationBase.h"
#include "interfaces/ImageTrack.h"
#include "interfaces/Transfer.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Progress phases of the write-status dialog.
constexpr int kPhasePrepare = 16;
constexpr int kPhaseDisc = 17;
constexpr int kPhaseTrack = 18;
constexpr int kPhaseFinishing = 19;
constexpr int kPhaseRelocation = 47;

// A chunk area larger than this is no image's trailer; it is not copied into the error list.
constexpr int kMaxChunkDump = 1 << 20;

void Record(int line, int code, const char* detail = "") {
    new CImageSourceError(kImageSourceName, line, code, detail);
}

CImageCompilationBase* AsImage(CCompilationInterface* compilation) {
    return compilation && compilation->IsKind(kCompilationImage)
               ? static_cast<CImageCompilationBase*>(compilation)
               : nullptr;
}

CImageTrack* AsImageTrack(CTrack* track) {
    return track && track->IsKind(kTrackImage) ? static_cast<CImageTrack*>(track) : nullptr;
}

CBurnProgress* BeginPhase(CBurnProgress* progress, int code) {
    return progress ? progress->BeginPhase(code) : nullptr;
}

void EndPhase(CBurnProgress* progress, CBurnProgress* phase) {
    if (progress)
        progress->EndPhase(phase);
}

} // namespace

int CImageTrackGenerator::RelocationStep(CBurnProgress* progress, CImageTrack* track, int start) {
    int result = 0;
    if (track->NeedsRelocation(start)) {
        CBurnProgress* phase = BeginPhase(progress, kPhaseRelocation);
        if (!track->Relocate(start)) {
            Record(__LINE__, kImageSourceRelocation);
            result = kImageSourceRelocation;
        }
        if (phase)
            phase->Progress(100, 100);
        EndPhase(progress, phase);
    } else if (!track->Relocate(start)) {
        // Not needed here; the call drops what an earlier burn at another start left behind.
        Record(__LINE__, kImageSourceRelocation);
        result = kImageSourceRelocation;
    }
    track->Seek(0);
    return result;
}

void CImageTrackGenerator::FreeLayout() {
    if (m_pTransfer) {
        m_pTransfer->FreeDAOLayout(m_pDaoInfo);
        m_pTransfer->FreeDAOLayout(m_pCueSheet);
    }
    m_pDaoInfo = nullptr;
    m_pCueSheet = nullptr;
}

int CImageTrackGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                                  CTransfer* transfer, unsigned long) {
    m_pTransfer = transfer;
    CBurnProgress* phase = BeginPhase(progress, kPhasePrepare);
    int result = 0;
    int start = 0;
    CImageCompilationBase* image = AsImage(compilation);
    if (!image) {
        result = kImageSourceWrongType;
    } else if (!image->GetStartAddress(&start)) {
        result = kImageSourceRelocation;
    } else {
        CImageTrack* first = AsImageTrack(image->GetFirstTrack());
        if (!first) {
            result = kImageSourceRelocation;
        } else {
            result = RelocationStep(progress, first, start);
            int size = 0;
            if (result == 0) {
                if (image->GetSizeInBytes(&size) != 0)
                    result = kImageSourceRelocation;
                else
                    m_nImageSize = static_cast<unsigned long>(size);
            }
            m_pFirstTrack = first;
        }
    }

    FreeLayout();
    m_nCueBytes = 0;
    if (result == 0 && image->IsDiscAtOnce()) {
        const unsigned char discType =
            static_cast<unsigned char>(image->HasTocType() ? image->GetTocType() : 0);
        if (!transfer || !transfer->BuildDAOLayout(m_pFirstTrack, image->GetCatalogNumber(),
                                                   discType, image->GetFinalize(), &m_pDaoInfo,
                                                   &m_pCueSheet, &m_nCueBytes))
            result = kImageSourceDaoLayout;
    }

    for (CImageTrack* track = m_pFirstTrack; result == 0 && track;) {
        if (progress)
            progress->StartItem(track);
        CImageTrack* next = AsImageTrack(track->GetNext());
        if (next)
            result = RelocationStep(progress, next, start);
        track = next;
    }

    if (result != 0)
        Record(__LINE__, result);
    EndPhase(progress, phase);
    return result;
}

int CImageTrackGenerator::Generate(CBurnProgress* progress, CTransfer* transfer, int, int) {
    CImageCompilationBase* image = m_pFirstTrack ? m_pFirstTrack->GetCompilation() : nullptr;
    if (!transfer || !image) {
        Record(__LINE__, kImageSourceUnknown);
        return kImageSourceUnknown;
    }
    // The first failure is the pass's result; the steps behind it still close what was opened.
    int result = 0;
    auto fail = [&result](int line, int code, const char* detail = "") {
        Record(line, code, detail);
        if (result == 0)
            result = code;
    };
    CBurnProgress* disc = BeginPhase(progress, kPhaseDisc);
    if (transfer->StartDisk(disc) != 0)
        fail(__LINE__, kImageSourceStartDisk);

    int rc = 0;
    if (image->IsDiscAtOnce())
        rc =
            transfer->StartSessionDAO(disc, m_pDaoInfo, m_pCueSheet, static_cast<int>(m_nCueBytes));
    else
        rc = transfer->StartSessionTAO(disc, 1, image->HasTocType() ? image->GetTocType() : 255, 0);
    if (rc != 0)
        fail(__LINE__, kImageSourceStartSession);

    CBurnProgress* trackPhase = disc ? disc->BeginPhase(kPhaseTrack) : nullptr;
    unsigned long blocks = 0;
    if (GetSizeInBlocks(transfer, image, &blocks) == 0)
        transfer->SetOption(TRFOPT_TOTALBLOCKS, blocks);
    else if (result == 0)
        result = kImageSourceUnknown;
    transfer->SetOption(TRFOPT_BLOCKSDONE, 0);

    for (CImageTrack* track = m_pFirstTrack; result == 0 && track;
         track = AsImageTrack(track->GetNext())) {
        track->Seek(0);
        char name[264];
        const char* trackName = track->GetName();
        std::snprintf(name, sizeof(name), "%s", trackName ? trackName : "???");
        int reason = 0;
        if (!track->CheckSource(&reason)) {
            // A track left out would leave a disc without it, and a disc-at-once cue sheet that
            // still lists it: the pass fails.
            fail(__LINE__,
                 reason == 1   ? kImageSourceMissingFile
                 : reason == 2 ? kImageSourceWrongType
                               : kImageSourceUnknown,
                 name);
            break;
        }
        if (disc && disc->StartItem(track) != 0) {
            result = kImageSourceUserAbort;
            break;
        }
        rc = transfer->WriteTrack(trackPhase, track);
        if (rc == 1)
            result = kImageSourceUserAbort; // the user cancelled inside the track
        else if (rc != 0)
            fail(__LINE__, kImageSourceWrite, name);
    }
    if (disc)
        disc->EndPhase(trackPhase);

    if (transfer->EndSession(disc) != 0)
        fail(__LINE__, kImageSourceEndSession);
    if (transfer->EndDisk(disc) != 0)
        fail(__LINE__, kImageSourceEndDisk);
    EndPhase(progress, disc);
    EndPhase(progress, BeginPhase(progress, kPhaseFinishing));

    if (result != 0)
        ReportImageChunks();
    return result;
}

int CImageTrackGenerator::Cleanup(CBurnProgress*) {
    m_pFirstTrack = nullptr;
    FreeLayout();
    m_pTransfer = nullptr;
    m_nCueBytes = 0;
    return 0;
}

int CImageTrackGenerator::GetSizeInBytes(CTransfer*, CCompilationInterface* compilation,
                                         unsigned long* bytes) {
    CImageCompilationBase* image = AsImage(compilation);
    if (!bytes)
        return -1;
    *bytes = static_cast<unsigned long>(-1);
    if (!image)
        return -1;
    int size = 0;
    const int rc = image->GetSizeInBytes(&size);
    if (rc != 0)
        return rc;
    *bytes = static_cast<unsigned long>(size);
    return 0;
}

int CImageTrackGenerator::GetSizeInBlocks(CTransfer*, CCompilationInterface* compilation,
                                          unsigned long* blocks) {
    CImageCompilationBase* image = AsImage(compilation);
    if (!blocks)
        return -1;
    *blocks = static_cast<unsigned long>(-1);
    int count = 0;
    if (!image || image->GetSizeInBlocks(&count) != 0)
        return -1;
    *blocks = static_cast<unsigned long>(count);
    return 0;
}

int CImageTrackGenerator::GetFirstTrackMode(CCompilationInterface* compilation, int*) {
    CImageCompilationBase* image = AsImage(compilation);
    CImageTrack* first = image ? AsImageTrack(image->GetFirstTrack()) : nullptr;
    return first && (first->IsMode1Data() || first->IsMode2Data()) ? TRM_DATA_MODE1
                                                                   : TRM_AUDIO_NOPRE;
}

int CImageTrackGenerator::ReportImageChunks() {
    CImageCompilationBase* image = m_pFirstTrack ? m_pFirstTrack->GetCompilation() : nullptr;
    int bytes = 0;
    if (!image || !image->GetChunkAreaSize(&bytes) || bytes <= 0 || bytes > kMaxChunkDump)
        return 0;
    std::unique_ptr<unsigned char[]> area(new (std::nothrow) unsigned char[bytes]);
    if (!area || !image->ReadChunkArea(area.get(), bytes))
        return 0;
    new CImageSourceError(kImageSourceName, __LINE__, kImageSourceChunkDump, "", area.get(), bytes,
                          image->IsDiscAtOnce());
    return 0;
}
