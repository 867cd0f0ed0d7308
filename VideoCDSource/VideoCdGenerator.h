// The generator of Video-CD 2.0 discs. The disc is written disc-at-once, so that every track
// lies where the entries table, written in the first track, says it lies:
//
//   track 1   the ISO 9660 part in Mode 2 Form 1 (2336-byte blocks), laid out by the ISO
//             generator: the fixed Video-CD tree, INFO.VCD at sector 150 and ENTRIES.VCD at
//             151, "CD-XA001" in the primary descriptor, the AVSEQ files' extents pointing at
//             their MPEG tracks
//   track n+1 the n-th MPEG file in Mode 2 Form 2: a pregap of 150 empty sectors, a front
//             margin of 30 empty sectors, one sector per MPEG pack (2324 bytes of the pack,
//             zeros behind it) and an empty sector for each sector's worth of zeros that the
//             stream keeps between its packs, a rear margin of 45 empty sectors
//
// Sub-headers of the MPEG tracks (file 1): a video pack channel 1, sub-mode 0x62, coding 0x0F;
// an audio pack channel 1, sub-mode 0x64, coding 0x7F; an empty sector or a pack without
// video or audio channel 0, sub-mode 0x60, coding 0. The entries table names each MPEG track's
// first pack (its track number in BCD and the sector as MSF).
#pragma once

#include "IsoSource/IsoGenerator.h"
#include "IsoSource/IsoImageTrack.h"
#include "interfaces/TrackGenerator.h"

#include <memory>
#include <string>
#include <vector>

class CMPEGTrack;
class CVCDCompilationBase;
class CIsoCompilationInterface;
class CIsoItem;
class CVcdSequenceTrack;

constexpr int kVcdPregap = 150;
constexpr int kVcdFrontMargin = 30;
constexpr int kVcdRearMargin = 45;
constexpr int kVcdPostgap = 150;

class CVideoCdGenerator final : public CTrackGenerator {
public:
    CVideoCdGenerator();
    ~CVideoCdGenerator() override;

    // Reads every MPEG file through (one sector a pack or a sector's worth of zeros), lays the ISO
    // part out around the tracks and fills the entries table.
    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    // Renders the ISO track, then writes the disc disc-at-once.
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char*, int, int) override { return 0; }
    int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                       unsigned long* bytes) override;
    // The disc's blocks with the 150 before track 1.
    int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                        unsigned long* blocks) override;
    // Mode 2 (2336-byte blocks).
    int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) override;

    // For tests: the first sector (LBA) of each MPEG track's index 1, from the last Prepare.
    const std::vector<long>& GetTrackStarts() const { return m_starts; }
    long GetIsoBlocks() const { return m_isoBlocks; }

private:
    int Layout(CBurnProgress* progress, CTransfer* transfer, unsigned long capacity);
    // The write mode of every track, by what the transfer's recorder takes (recorded failure).
    int ChooseWriteMode(CTransfer* transfer);
    void Release();

    CIsoGenerator m_iso;
    CIsoImageTrack m_isoTrack;
    CVCDCompilationBase* m_vcd = nullptr;
    CIsoCompilationInterface* m_isoPart = nullptr;
    std::vector<std::unique_ptr<CVcdSequenceTrack>> m_tracks;
    std::vector<long> m_starts;
    // The files at fixed places with the disc blocks the part gave them.
    struct FixedItem {
        CIsoItem* item;
        int discBlock;
    };
    std::vector<FixedItem> m_fixed;
    long m_isoBlocks = 0;
    bool m_prepared = false;
    // The streams read through in this generator's life, by their track, file name and size,
    // with their sector counts: a burn asks for the size (each question a run of its own) before
    // it prepares, and a stream of the same name and size is not read through again.
    struct ReadStream {
        const CMPEGTrack* track;
        std::string name;
        int size;
        long sectors;
    };
    std::vector<ReadStream> m_read;
};
