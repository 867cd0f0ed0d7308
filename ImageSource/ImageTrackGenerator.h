// The generator of disc images: writes the tracks of a kind-9 compilation (a disc image file, an
// HFS partition, a CD copy read into an image) through the transfer engine. Its own work is to
// prepare the tracks for the place where they go: an ISO 9660 file system in a track is
// relocated to the session's start address, and for disc-at-once the cue sheet and disc-at-once
// information are built from the tracks. The transfer engine reads the blocks from the tracks.
#pragma once

#include "interfaces/TrackGenerator.h"
#include "interfaces/TrackRecords.h"

class CImageTrack;

class CImageTrackGenerator : public CTrackGenerator {
public:
    CImageTrackGenerator() = default;
    ~CImageTrackGenerator() override = default;
    CImageTrackGenerator(const CImageTrackGenerator&) = delete;
    CImageTrackGenerator& operator=(const CImageTrackGenerator&) = delete;

    // The capacity is not looked at: the image is what it is.
    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char*, int, int) override { return 0; }
    int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                       unsigned long* bytes) override;
    int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                        unsigned long* blocks) override;
    // TRM_DATA_MODE1 when the first track holds data, else TRM_AUDIO_NOPRE.
    int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) override;
    // 8: leaves the bytes of the image file's chunk area in the error list.
    virtual int ReportImageChunks();

private:
    // Moves an ISO 9660 file system in the track to start; 0 or -9 (recorded).
    int RelocationStep(CBurnProgress* progress, CImageTrack* track, int start);
    void FreeLayout();

    CTransfer* m_pTransfer = nullptr;
    CImageTrack* m_pFirstTrack = nullptr;
    unsigned long m_nImageSize = 0;
    DAOINFO* m_pDaoInfo = nullptr;
    CUESHEET* m_pCueSheet = nullptr;
    unsigned long m_nCueBytes = 0;
};
