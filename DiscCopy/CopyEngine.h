// The copy engine behind CDiscCopy: analyses the source disc, works out each track's extent,
// lays out the image file, reads data tracks with EDC/ECC checks and repair and audio tracks
// with jitter correction, and finishes the image with its chunks or the WAV file with its
// header.
#pragma once

#include "DiscCopy/BlockMap.h"
#include "formats/CueSheetBuilder.h"
#include "interfaces/DiscCopyEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDiscInfo;

class CCopyEngine final : public CDiscCopy {
public:
    CCopyEngine(COPYOPTION option, HostMessageProc host);
    ~CCopyEngine() override;

    int Seek(int block) override;
    int Run(CDRDriver* source, CDRDriver* second, PFile* output, CBurnProgress* progress,
            CProgressCallback* callback, int capacity) override;
    int Close() override;
    int StartTrack(int track) override;
    int EndTrack(int track) override;
    int CopyTrack(int track, int single) override;
    int CopyAudioTrack(int track, int single) override;
    int CopyDataTrack(int track, int single) override;
    int ReadBlocks(void* buffer, int block, int count, int blockSize) override;
    int WriteImageFooter() override;
    int SetReadSpeed(int kbPerSecond) override;
    int SetCopySettings(const COPYSETTINGS& settings) override;
    unsigned long GetTotalSize() override;
    CDRDriver* GetDriver() override { return m_driver; }
    int ReadAudioBlocks(void* buffer, int block, int count, int blockSize) override;
    int GetUnsoundBlocks() override { return m_unsound; }
    int GetTotalBlocks() override { return int(m_totalBlocks); }
    int GetTrackCount() override { return m_trackCount; }
    void GetCopySettings(COPYSETTINGS& settings) override { settings = m_settings; }
    int GetFilledBlocks(long* first, long* last) override;

    const COPYSETTINGS& Settings() const { return m_settings; }
    // The disc-at-once record and cue sheet of the source as the footer carries them.
    const std::vector<std::uint8_t>& DaoInfo() const { return m_dao; }
    const std::vector<cuesheet::Entry>& CueSheet() const { return m_cue.Entries(); }

    struct Extent {
        long pregapStart = 0;
        long start = 0;
        long end = 0; // exclusive
        // Where reading the pregap begins: blocks before it were already written as filler
        // when the previous track's unreadable tail became part of this pregap.
        long readFrom = 0;
    };
    const std::vector<Extent>& Extents() const { return m_extents; }
    // Where the image holds block (the 150 lead-in blocks first).
    long long ImageOffset(long block) const;

private:
    bool WholeDisc() const { return m_option != COPY_WAVE; }
    bool Generator() const { return m_option == COPY_ON_THE_FLY; }
    int AnalyzeDisc();
    // The mode the drive reads a track of that mode in for a copy; -1 when it has none.
    int CopyReadMode(int mode) const;
    int ComputeExtents(bool probe);
    int CheckSpace(bool capacity, bool disk);
    void BuildCueSheet();
    void FillDaoInfo();
    bool Cancelled();
    void ReportProgress(long done, long total);
    void ClearRun();

    // The first block of the part (0 pregap, 1 main, 2 post-gap) and the one after it.
    long PartFirst(int track, int part) const;
    long PartEnd(int track, int part) const;
    long NextPregapStart(int track) const;
    int BlockSize(int track) const;
    int ReadMode(int track) const { return m_dao[22 + 30 * std::size_t(track) + 14]; }
    int ReadFlags(int track) const { return m_dao[22 + 30 * std::size_t(track) + 15]; }
    bool RawMode(int track) const;
    // An entry of the track's index at block; one the sheet cannot take (a sheet full, an index
    // out of order) is left out.
    void AddCueEntry(int track, int index, long block);
    void AddCueEntry(int track, unsigned number, unsigned index, long block);
    // The newest cue entry belongs to the track.
    bool LastCueIsTrack(int track) const;

    // Output.
    int Write(const void* data, unsigned bytes);
    // Writes out what Write holds back; -3 (recorded) when the output refuses it. Every other
    // use of the output (its position, a seek, a read) comes after it.
    int FlushOutput();
    int SeekOutput(long long offset);
    int WriteFillerBlocks(int track, long block, long count, bool absolute);

    // Data tracks.
    int ReadDataRange(int track, int part);
    bool CheckBlock(int track, std::uint8_t* block, bool correct, bool* unknown);
    int CheckUnreadableTail(int track);
    int RepairBadBlocks(int track);
    int SlowDown();

    // Blocks that could not be read and went into the copy as zeros; the record the user sees
    // for them when the copy is not to go on past them.
    void Filled(long block);
    void NotFilled(long block);
    void RecordUnreadable(long first);

    // Audio tracks.
    int ReadAudioPart(int track, int part, int kind);
    // Turns the byte order round when the run reads as audio only that way (kept for the rest
    // of the track); true once the run told the order.
    bool CheckAudioByteOrder(std::uint8_t* run, std::size_t bytes, long block);
    int ReadAudioRun(std::uint8_t* buffer, long block, int count, int kind);
    void KeepQ(const std::uint8_t* q, long block);
    void AddTrackCueEntries(int track);
    int WriteAudio(const std::uint8_t* data, std::size_t bytes);
    // Generator mode: one read of blocks with the read kind (0 the plain read, else READ CD-DA
    // without sub-channel); the driver's code.
    int ReadRun(std::uint8_t* buffer, long block, int count, int blockSize, int kind);
    // Generator mode: blocks of a run that failed, read one at a time; those that still fail
    // stay zero.
    int ReadBlockByBlock(std::uint8_t* buffer, long block, int count, int blockSize, int kind);

    COPYOPTION m_option;
    HostMessageProc m_host;
    COPYSETTINGS m_settings{};
    int m_readSpeed = 300;

    CDRDriver* m_driver = nullptr;
    CDRDriver* m_second = nullptr;
    PFile* m_output = nullptr;
    // The image goes out in writes that end on 1 MiB boundaries of the file: its data starts
    // behind a pregap on no large boundary, and the page cache takes writes that start and end
    // off such boundaries a page at a time, at a far higher cost. What waits for the next
    // boundary is held here; it belongs at m_pendingAt.
    std::vector<std::uint8_t> m_pending;
    long long m_pendingAt = 0;
    CBurnProgress* m_progress = nullptr;
    CProgressCallback* m_callback = nullptr;
    int m_capacity = 0;

    CTrackInfo* m_trackInfo = nullptr;
    int m_trackCount = 0;
    long m_totalBlocks = 0;
    std::vector<Extent> m_extents;
    std::vector<std::uint8_t> m_dao;
    cuesheet::Builder m_cue;
    CBlockMap m_edcErrors;
    CBlockMap m_unreadable;
    long m_progressTotal = 0;

    // The current track.
    int m_currentTrack = 0;
    int m_audioKind = -1;
    bool m_byteSwap = false;
    bool m_wordSwap = false;
    long m_firstBlock = 0;
    long m_lastBlock = 0;
    long m_pregapFirst = 0; // where the track's pregap begins
    long m_wavHeaderEnd = 0;
    bool m_ignoreAll = false;
    int m_unsound = 0;
    std::vector<long> m_filled; // ascending

    // Audio: the last block written, for the continuity test, and the saved Q records.
    std::vector<std::uint8_t> m_lastAudio;
    std::vector<std::array<std::uint8_t, 12>> m_qTable;
    long m_stopAt = -1; // the WAV job stops the part at the next track's index
};

// The engine behind OpenDiscCopy: null for an unknown option or without memory.
CDiscCopy* CreateCopyEngine(COPYOPTION option, HostMessageProc host);
// The track end finder behind FindTrackEnd.
int FindTrackEndOf(CDRDriver* driver, CTrackInfo* info, unsigned track, unsigned long& end,
                   int probe);
