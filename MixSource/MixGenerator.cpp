#include "MixSource/MixGenerator.h"

#include "MixSource/MixSourceError.h"
#include "interfaces/AudioCompilation.h"
#include "interfaces/Capabilities.h"
#include "interfaces/IsoCompilation.h"
#include "interfaces/Transfer.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kLeadBlocks = 150;
constexpr int kSessionFormatCdRom = 0x00;
constexpr int kSessionFormatXa = 0x20;

} // namespace

CMixGenerator::CMixGenerator() = default;
CMixGenerator::~CMixGenerator() {
    Cleanup(nullptr);
}

bool CMixGenerator::Parts(CCompilationInterface* compilation, CIsoCompilationInterface** iso,
                          CAudioCompilationBase** audio) {
    *iso = nullptr;
    *audio = nullptr;
    if (compilation && compilation->IsKind(kCompilationIso) &&
        compilation->IsKind(kCompilationAudio) &&
        std::strcmp(compilation->GetTypeName(), kMixedCompilationTypeName) == 0) {
        CCompilationInterface* isoPart = compilation->GetIsoPart();
        CCompilationInterface* audioPart = compilation->GetAudioPart();
        if (isoPart && isoPart->IsKind(kCompilationIso) && audioPart &&
            audioPart->IsKind(kCompilationAudio)) {
            *iso = static_cast<CIsoCompilationInterface*>(isoPart);
            *audio = static_cast<CAudioCompilationBase*>(audioPart);
            return true;
        }
    }
    new CMixSourceError(kMixSourceName, __LINE__, kMixNotMixed);
    return false;
}

int CMixGenerator::Prepare(CBurnProgress* progress, CCompilationInterface* compilation,
                           CTransfer* transfer, unsigned long capacity) {
    Cleanup(nullptr);
    if (!Parts(compilation, &m_isoPart, &m_audioPart))
        return kMixNotMixed;
    if (!m_audioPart->GetFirstTrack()) {
        new CMixSourceError(kMixSourceName, __LINE__, kMixNoAudio);
        return kMixNoAudio;
    }
    // The data track is the disc's first: the audio tracks number from 2.
    m_audio.SetTracksBefore(1);
    int result = m_iso.Prepare(progress, m_isoPart, transfer, capacity);
    if (result == 0)
        result = m_audio.Prepare(progress, m_audioPart, transfer, capacity);
    m_prepared = result == 0;
    return result;
}

int CMixGenerator::Generate(CBurnProgress* progress, CTransfer* transfer, int startSession, int) {
    if (!m_prepared || !transfer) {
        new CMixSourceError(kMixSourceName, __LINE__, kMixUnknown);
        return kMixUnknown;
    }
    const bool xa = m_isoPart->IsXA() != 0;
    // Disc-at-once the audio tracks are laid out with the data track: their files are measured
    // before the data track is rendered, so that a track that cannot be written stops the run
    // before the disc is touched, and the layout takes the files' present lengths, not those
    // the compilation remembered.
    if (m_audioPart->IsDiscAtOnce()) {
        if (const int unwritable = m_audio.MeasureTracks(); unwritable != 0)
            return unwritable;
    }
    int result = m_isoTrack.Render(m_iso, progress, xa, std::string());
    if (result != 0)
        return result;
    m_isoTrack.SetNext(m_audioPart->GetFirstTrack());
    if (m_audioPart->IsDiscAtOnce())
        return GenerateDiscAtOnce(progress, transfer, xa);
    m_isoTrack.SetWriteMode(-1);

    // Track-at-once: the data track opens the session, the audio generator writes the audio
    // tracks and ends it.
    if (transfer->StartDisk(progress) != 0) {
        new CMixSourceError(kMixSourceName, __LINE__, kMixStartDisk);
        return kMixStartDisk;
    }
    if (startSession && transfer->StartSessionTAO(
                            progress, 1, xa ? kSessionFormatXa : kSessionFormatCdRom, 0) != 0) {
        new CMixSourceError(kMixSourceName, __LINE__, kMixStartDisk);
        transfer->EndDisk(progress);
        return kMixStartDisk;
    }
    if (progress && progress->StartItem(&m_isoTrack) != 0)
        result = kMixUserAbort;
    else
        result = transfer->WriteTrack(progress, &m_isoTrack);
    if (result != 0) {
        if (result != kMixUserAbort)
            new CMixSourceError(kMixSourceName, __LINE__, kMixWrite);
        // The disc is left open, not fixated over a broken data track.
        transfer->EndDisk(progress);
        return result;
    }
    return m_audio.Generate(progress, transfer, 0, 1);
}

// A transfer or driver that does not say keeps the image's blocks. A recorder that cannot mix
// block sizes in one disc-at-once write gets the data track as raw sectors, as big as the audio
// tracks' blocks.
int CMixGenerator::ChooseDataWriteMode(CTransfer* transfer, bool xa) {
    const unsigned long own = xa ? TRM_DATA_MODE2_2336 : TRM_DATA_MODE1;
    const unsigned long raw = xa ? TRM_DATA_RAW_MODE2 : TRM_DATA_RAW_MODE1;
    auto takes = [transfer](unsigned long mode, unsigned long* format) {
        *format = (1ul << 16) | mode;
        return transfer->GetOption(TRFOPT_WRITEFORMAT, format) == 0;
    };
    unsigned long format = own;
    int mode = -1;
    if (takes(own, &format)) {
        unsigned long mixable = 1;
        if (transfer->GetOption(TRFOPT_MIXEDBLOCKSIZES, &mixable) != 0)
            mixable = 1;
        if (format == own && !mixable && !(takes(raw, &format) && format == raw))
            format = TRM_ILLEGAL_MODE;
        if (format != own && format != raw) {
            new CMixSourceError(kMixSourceName, __LINE__, kMixNoWriteFormat);
            return kMixNoWriteFormat;
        }
        if (format == raw)
            mode = static_cast<int>(raw);
    }
    m_isoTrack.SetWriteMode(mode);
    return 0;
}

int CMixGenerator::GenerateDiscAtOnce(CBurnProgress* progress, CTransfer* transfer, bool xa) {
    if (const int chosen = ChooseDataWriteMode(transfer, xa); chosen != 0)
        return chosen;
    DAOINFO* info = nullptr;
    CUESHEET* cue = nullptr;
    unsigned long cueBytes = 0;
    if (!transfer->BuildDAOLayout(
            &m_isoTrack, nullptr,
            static_cast<unsigned char>(xa ? kSessionFormatXa : kSessionFormatCdRom), 1, &info, &cue,
            &cueBytes)) {
        new CMixSourceError(kMixSourceName, __LINE__, kMixDaoLayout);
        return kMixDaoLayout;
    }
    int result = 0;
    auto fail = [&result](int line, int code) {
        if (result == 0) {
            new CMixSourceError(kMixSourceName, line, code);
            result = code;
        }
    };
    if (transfer->StartDisk(progress) != 0 ||
        transfer->StartSessionDAO(progress, info, cue, static_cast<int>(cueBytes)) != 0)
        fail(__LINE__, kMixStartDisk);
    std::size_t audioIndex = 0;
    for (CTrack* track = &m_isoTrack; result == 0 && track; track = track->GetNext()) {
        // An audio file that changed after the layout stops the run at its track (recorded).
        if (track != &m_isoTrack) {
            result = m_audio.CheckMeasured(track, audioIndex++);
            if (result != 0)
                break;
        }
        if (progress && progress->StartItem(track) != 0) {
            result = kMixUserAbort;
            break;
        }
        if (transfer->WriteTrack(progress, track) != 0)
            fail(__LINE__, kMixWrite);
    }
    if (transfer->EndSession(progress) != 0)
        fail(__LINE__, kMixEndDisk);
    if (transfer->EndDisk(progress) != 0)
        fail(__LINE__, kMixEndDisk);
    transfer->FreeDAOLayout(info);
    transfer->FreeDAOLayout(cue);
    return result;
}

int CMixGenerator::Cleanup(CBurnProgress* progress) {
    m_iso.Cleanup(progress);
    m_audio.Cleanup(progress);
    m_isoTrack.SetNext(nullptr);
    m_prepared = false;
    return 0;
}

int CMixGenerator::GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                                   unsigned long* blocks) {
    if (blocks)
        *blocks = 0;
    CIsoCompilationInterface* iso = nullptr;
    CAudioCompilationBase* audio = nullptr;
    if (!Parts(compilation, &iso, &audio))
        return kMixNotMixed;
    unsigned long isoBlocks = 0;
    unsigned long audioBlocks = 0;
    int result = m_iso.GetSizeInBlocks(transfer, iso, &isoBlocks);
    if (result == 0)
        result = m_audio.GetSizeInBlocks(transfer, audio, &audioBlocks);
    if (result == 0 && blocks)
        *blocks = isoBlocks + audioBlocks;
    return result;
}

int CMixGenerator::GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                                  unsigned long* bytes) {
    unsigned long blocks = 0;
    const int result = GetSizeInBlocks(transfer, compilation, &blocks);
    if (bytes)
        *bytes = result == 0 && blocks >= kLeadBlocks ? (blocks - kLeadBlocks) * 2048 : 0;
    return result;
}

int CMixGenerator::GetFirstTrackMode(CCompilationInterface* compilation, int*) {
    CCompilationInterface* part = compilation ? compilation->GetIsoPart() : nullptr;
    auto* iso = part && part->IsKind(kCompilationIso) ? static_cast<CIsoCompilationInterface*>(part)
                                                      : nullptr;
    return iso && iso->IsXA() ? TRM_DATA_MODE2_2336 : TRM_DATA_MODE1;
}
