// The generator of mixed-mode discs: one ISO 9660 data track followed by the audio tracks of an
// audio compilation, in one session.
//
//   track 1      the ISO part, laid out and written by the ISO generator (IsoSource/, compiled
//                in): Mode 1 in 2048-byte blocks, or Mode 2 Form 1 in 2336-byte blocks when the
//                ISO part asks for CD-ROM XA
//   tracks 2-n   the audio part's tracks with their pauses, as the audio generator writes them
//
// Track-at-once: the ISO track, then the audio generator's own pass over the audio tracks, which
// ends the session. Disc-at-once (when the audio part is set to it): one cue sheet for all
// tracks, built by the transfer from the chain of tracks; the data track goes in the form the
// recorder takes it (raw sectors where its driver takes data only so).
#pragma once

#include "AudioSource/AudioTrackGenerator.h"
#include "IsoSource/IsoGenerator.h"
#include "IsoSource/IsoImageTrack.h"
#include "interfaces/TrackGenerator.h"

class CAudioCompilationBase;
class CIsoCompilationInterface;

inline constexpr char kMixedCompilationTypeName[] = "MIX-MODECOMPILATION";

class CMixGenerator final : public CTrackGenerator {
public:
    CMixGenerator();
    ~CMixGenerator() override;

    // Lays the ISO part out and takes the audio part's tracks.
    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char*, int, int) override { return 0; }
    int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                       unsigned long* bytes) override;
    // The ISO track with the 150 blocks before it, and the audio tracks with their pauses.
    int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                        unsigned long* blocks) override;
    // Mode 1 (0), or Mode 2 (3) for a CD-ROM XA ISO part.
    int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) override;

private:
    // The two parts of a mixed-mode compilation, or false (recorded).
    bool Parts(CCompilationInterface* compilation, CIsoCompilationInterface** iso,
               CAudioCompilationBase** audio);
    int GenerateDiscAtOnce(CBurnProgress* progress, CTransfer* transfer, bool xa);
    // Asks the transfer in which form the recorder takes the data track disc-at-once and sets
    // the ISO track to it: the image's own blocks, or raw sectors the transfer makes from them.
    // 0, or kMixNoWriteFormat (recorded) when the recorder takes neither.
    int ChooseDataWriteMode(CTransfer* transfer, bool xa);

    CIsoGenerator m_iso;
    CAudioTrackGenerator m_audio;
    CIsoImageTrack m_isoTrack;
    CIsoCompilationInterface* m_isoPart = nullptr;
    CAudioCompilationBase* m_audioPart = nullptr;
    bool m_prepared = false;
};
