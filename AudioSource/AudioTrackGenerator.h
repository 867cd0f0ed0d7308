// The generator of audio compilations (kind 3): orders the transfer engine's disc, session and
// track operations for the tracks of the compilation, track-at-once or disc-at-once with the
// layout the compilation builds. The transfer engine opens and reads every track through its
// CTrack; the generator never touches sample data.
#pragma once

#include "interfaces/TrackGenerator.h"

#include <cstddef>
#include <vector>

class CAudioItem;
class CTrack;

class CAudioTrackGenerator : public CTrackGenerator {
public:
    CAudioTrackGenerator() = default;
    ~CAudioTrackGenerator() override = default;
    CAudioTrackGenerator(const CAudioTrackGenerator&) = delete;
    CAudioTrackGenerator& operator=(const CAudioTrackGenerator&) = delete;

    // The transfer and the capacity are not looked at; 3 for a compilation of another kind, and
    // kAudioSourceTooManyTracks when the tracks, behind those before them, pass a CD's 99.
    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    // One pass; startSession 0 leaves a track-at-once session to the caller.
    int Generate(CBurnProgress* progress, CTransfer* transfer, int startSession, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char*, int, int) override { return 0; }
    int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                       unsigned long* bytes) override;
    // The raw blocks of every track (at least the shortest track length) and of their pauses.
    int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                        unsigned long* blocks) override;
    // TRM_AUDIO_NOPRE.
    int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) override;
    // The tracks another generator writes before these on the same disc (a mixed-mode CD's data
    // track): they count against the 99 a CD holds.
    void SetTracksBefore(int count) { m_nTracksBefore = count; }

    // Disc-at-once, for this generator and for one that writes these tracks behind its own in
    // one session: the session is laid out from the tracks' lengths before any is sent, and the
    // recorder takes exactly the stream its cue sheet announces. MeasureTracks measures every
    // prepared track's file before the layout is built (the tracks describe themselves with the
    // lengths so found) and keeps the lengths: 0, or the code of a track that cannot be written,
    // every such track recorded by its file's name, as leaving one out would leave a hole in the
    // layout.
    int MeasureTracks();
    // 0 when track, the index-th of the tracks measured, is still as it was laid out; else the
    // code recorded by its file's name: the file has gone, or has changed since (its stream would
    // not be the one the cue sheet announced).
    int CheckMeasured(CTrack* track, std::size_t index);

private:
    CAudioItem* m_pFirstTrack = nullptr;
    CCompilationInterface* m_pCompilation = nullptr;
    int m_nTracksBefore = 0;
    std::vector<unsigned> m_measuredBlocks;
};
