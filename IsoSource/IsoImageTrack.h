// The ISO generator's image as one track among others: for the generators of discs that hold an
// ISO 9660 data track beside other tracks (a Video-CD's MPEG tracks, a mixed-mode disc's audio
// tracks), which hand all their tracks to the transfer alike, track-at-once or disc-at-once.
//
// Render runs one pass of a prepared ISO generator into a temporary file, capturing what the
// generator sends through the transfer's ISO operations: 2048-byte Mode 1 blocks, or for a
// CD-ROM XA image 2336-byte Mode 2 Form 1 blocks (sub-header, data, EDC and parity) with the
// sub-headers of the generator's sector map. The object then reads those blocks back as a
// CTrack: source and write mode 0 (Mode 1) or 3 (Mode 2, 2336 bytes), a pregap of 150 blocks.
#pragma once

#include "interfaces/CompilationInterfaces.h"
#include "interfaces/TrackRecords.h"

#include <memory>
#include <string>

class CIsoGenerator;
class PFile;

class CIsoImageTrack : public CTrack {
public:
    CIsoImageTrack();
    ~CIsoImageTrack() override;
    CIsoImageTrack(const CIsoImageTrack&) = delete;
    CIsoImageTrack& operator=(const CIsoImageTrack&) = delete;

    // One pass of generator (prepared) into a temporary file in folder; xa: the image is
    // CD-ROM XA. 0, 1 for a cancel, or the generator's or a file failure (recorded).
    int Render(CIsoGenerator& generator, CBurnProgress* progress, bool xa,
               const std::string& folder);
    // A volume that covers more than this track (a Video-CD's, whose files lie in the tracks
    // behind it): the volume space size that the volume descriptors of the rendered image get,
    // in blocks; 0 keeps the generator's.
    void SetVolumeBlocks(long blocks) { m_volumeBlocks = blocks; }
    // Blocks of the rendered image.
    long GetBlocks() const { return m_blocks; }
    int GetBlockSize() const { return m_xa ? 2336 : 2048; }
    void SetNext(CTrack* next) { m_next = next; }
    // The track mode the recorder is to get the blocks in when it is not the image's own (raw
    // sectors, which the transfer makes from the image's blocks); -1 for the image's own.
    void SetWriteMode(int mode) { m_writeMode = mode; }

    // CTrack
    int IsKind(int kind) override { return kind == kTrackImage; }
    const char* GetName() override { return "ISO 9660 Track"; }
    int Open() override;
    int Read(void* buffer, unsigned bytes, unsigned* got) override;
    int Close() override { return 0; }
    int GetTrackInfo(TRACKINFO* info) override;
    int NeedsCaching() override { return 0; }
    CTrack* GetNext() override { return m_next; }
    void SetTrackInfo(const TRACKINFO*) override {}
    int SetPregap(int) override { return 0; }

private:
    std::unique_ptr<PFile> m_file;
    long m_blocks = 0;
    bool m_xa = false;
    long m_volumeBlocks = 0;
    int m_writeMode = -1;
    CTrack* m_next = nullptr;
};
