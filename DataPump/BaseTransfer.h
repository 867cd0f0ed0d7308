// CBaseTransfer: everything of the transfer except the ISO data track. It starts and ends
// sessions in track-at-once or disc-at-once mode, writes whole tracks from CTrack sources through
// the driver's buffers, converts blocks to the recorder's format, writes pregaps, short-track
// padding, the raw blocks before track 1 and the raw lead-out of a disc-at-once write, fixates
// track-at-once sessions and runs the two cache passes.
//
// Synchronous and single-threaded: every operation runs to completion on the caller's thread and
// the only way to stop a long one is the abort answer of the progress interface.
#pragma once

#include "DataPump/SectorFormat.h"
#include "interfaces/Capabilities.h"
#include "interfaces/Transfer.h"

#include <cstdint>

class CBuffer;
class PFile;

class CBaseTransfer : public CTransfer {
public:
    explicit CBaseTransfer(CDRDriver* driver);
    ~CBaseTransfer() override;
    CBaseTransfer(const CBaseTransfer&) = delete;
    CBaseTransfer& operator=(const CBaseTransfer&) = delete;

    int BuildDAOLayout(CTrack* first, const char* catalog, unsigned char sessionFormat,
                       int finalize, DAOINFO** info, CUESHEET** cue,
                       unsigned long* cueBytes) override;
    void FreeDAOLayout(void* block) override;
    void SetDriver(CDRDriver* driver) override { m_pDriver = driver; }
    int GetOption(int option, unsigned long* value) override;
    int SetOption(int option, unsigned long value) override;
    void RecordError(const char* file, int line, int code) override;
    int StartDisk(CBurnProgress*) override { return 0; }
    int StartSessionDAO(CBurnProgress* progress, DAOINFO* info, CUESHEET* cue,
                        int cueBytes) override;
    int StartSessionTAO(CBurnProgress* progress, int reserved, int sessionFormat,
                        int discArgument) override;
    int StartTrack(CBurnProgress* progress, TRACKINFO* info, CTrack* source) override;
    int WriteTrack(CBurnProgress* progress, CTrack* source) override;
    int EndTrack(CBurnProgress* progress, int aborted) override;
    int EndSession(CBurnProgress* progress) override;
    int EndDisk(CBurnProgress*) override { return 0; }
    int Reserved15(int) override { return 0; }
    int IsoStartTrack(unsigned long, unsigned long, int, int) override { return -2; }
    int IsoEndTrack(int, CBurnProgress*) override { return -2; }
    void ReportError(const char* file, int line, int code) override;
    int Finish(CBurnProgress* progress, int aborted) override;
    int WriteMemory(CBurnProgress* progress, const void* data, unsigned long bytes) override;
    int CopySource(CBurnProgress* progress, CIsoFileItem* file, int openMode,
                   unsigned long bytes) override;

    // Sector formatting of the blocks the driver receives.

    // Converts one block of the source mode into the write mode at block address; the result
    // is scrambled afterwards when scramble is set. 0, or -1 when the pair has no conversion or
    // a buffer is too small for it.
    int ConvertBlock(const BYTE* source, int sourceBytes, BYTE* target, int targetBytes,
                     int sourceMode, int writeMode, long address, int trackFlags, int scramble,
                     int headerKind);
    // Puts sync, header, EDC and parity (and for modes 9 to 13 the Q sub-channel) on a block of
    // the mode at block address, then scrambles it when scramble is set. generated marks a block
    // the transfer made itself (pregap, the blocks before track 1, lead-out, padding): raw Mode 2
    // blocks of those become Form 2 blocks. A block smaller than the mode's raw form is not a
    // raw block and is left alone. 0, or -1 for a mode without a raw form or a failed encoding.
    int BuildRawBlock(BYTE* block, int blockBytes, int mode, long address, int scramble,
                      int headerKind, int generated);
    // Block size of the disc-at-once write format of a mode (capability 65, then 61): 1 when the
    // format differs from the mode and its blocks are 2352 bytes, else 0 (size 0 on failure).
    int WriteFormatBlockSize(int dao, int* size, int mode);
    // The lead-in TOC from the session's cue sheet: 1 built, 0 failed.
    int BuildLeadInToc(int cueBytes, const DAOINFO* info, const CUESHEET* cue);
    // The TOC entry that a block of the current phase belongs to, or -1.
    int FindTocEntry(long address);
    // The 16 bytes of Q sub-channel of a block: 1, or 0 without a disc-at-once session, TOC or
    // entry.
    int QSubChannel(BYTE* out, long address);
    // The P channel flag of a block: 0x80 or 0.
    int PFlag(int entry, long address);

    // Phases of the raw blocks being written, for headers and sub-channel.
    enum Phase : int { kPhaseNone = 0, kPhaseLeadIn, kPhasePregap, kPhaseData, kPhaseLeadOut };

    int GetPhase() const { return m_nPhase; }
    void SetPhase(int phase) { m_nPhase = phase; }
    int GetTrackCounter() const { return m_nTrackCounter; }
    long GetAddress() const { return m_lAddress; }
    int GetBlocksDone() const { return m_nBlocksDone; }
    int GetBlocksTotal() const { return m_nBlocksTotal; }

    // The largest amount of data handed to the driver in one write.
    static constexpr int kChunkBytes = 61440;
    // Tracks shorter than this are padded in track-at-once sessions.
    static constexpr int kMinTrackBlocks = 300;
    static constexpr int kTocEntries = 299;
    // Progress reports while writing zero pregap blocks.
    static constexpr int kZeroBlockProgressEvery = 64;

protected:
    // Records of this class carry this source name.
    static constexpr const char* kSourceName = "Transfer.cpp";

    // A record of the transfer's own class (CTransferError), or with a file name and system
    // error (CTransferFileError) when name is given.
    void Record(const char* source, int line, int code);
    void RecordFile(const char* source, int line, int code, int systemError, const char* name);
    // Logs a failed driver call through the driver's own error records.
    void LogDriver(int line, int code);

    // Capability id of the driver for a track mode; the answer, or fallback when the driver has
    // no answer.
    CAPVALUE ModeCapability(int id, int mode, CAPVALUE fallback);
    // Reads the write format of a mode (64/67 or 65/68) into m_bScramble and m_wSwapBits.
    int ReadFormat(int writeMode, int dao, int maskBySwap);

    // Writes one zero block of blockBytes with a raw header of headerMode (-1: none) at
    // headerAddress, scrambled and swapped by the current format, through WriteDAO (dao) or
    // WriteTrack. 0, -23 (no locked buffer), -20 (the write failed) or -1 (no raw form).
    int WriteZeroBlock(int blockBytes, int headerMode, long headerAddress, int headerKind, int dao);
    // The chunk write: into the cache file in the cache pass, else to the driver; blocksDone
    // and address grow by blocks in both cases.
    int WriteChunk(CBuffer* buffer, unsigned bytes, int blocks, int cacheIt);
    // Reads bytes from the cache file; 0, or the number of bytes still missing, or -1.
    int ReadCache(BYTE* data, unsigned bytes);
    // Asks the progress interface; 1 when the user cancelled.
    int AskProgress(CBurnProgress* progress);
    void FreeToc();
    bool CacheLimitReached() const {
        return m_nCacheLimit != 0 && m_llCacheUsed >= static_cast<std::int64_t>(m_nCacheLimit);
    }
    bool CacheLimitExceeded() const {
        return m_nCacheLimit != 0 && m_llCacheUsed > static_cast<std::int64_t>(m_nCacheLimit);
    }

    CDRDriver* m_pDriver;
    int m_bTrackOpen = 0;
    int m_bCachePass = 0;
    int m_bFromCache = 0;
    int m_bCacheFull = 0;
    std::int64_t m_llCacheUsed = 0;
    unsigned long m_nCacheLimit = 0;
    std::int64_t m_llCacheUsedBeforeTrack = 0;
    int m_nSourceBlockSize = kDataBlockSize;
    int m_nDriverBlockSize = kDataBlockSize;
    PFile* m_pCacheFile = nullptr;
    int m_bDaoSession = 0;
    const DAOINFO* m_pDaoInfo = nullptr;
    int m_bTrackStarted = 0;
    int m_bTrackWritten = 0;
    // A track of the session being written failed or was cancelled: a track-at-once session is
    // not closed, a disc-at-once one gets no lead-out.
    int m_bSessionFailed = 0;
    int m_bFixate = 1;
    int m_bFinalize = 0;
    int m_bScramble = 0;
    unsigned m_wSwapBits = 0;
    int m_nBlocksDone = 0;
    int m_nBlocksTotal = 0;
    long m_lStartAddress = -1;
    long m_lAddress = -1;
    int m_nLeadInBlocks = 0;
    int m_nLeadOutBlocks = 0;
    int m_nPhase = kPhaseNone;
    int m_nTrackCounter = 0;
    CUESHEET* m_pToc = nullptr;
    int m_nTocCount = 0;
    int m_nTocCursor = 0;
    long m_lLeadOutStart = -1;

private:
    // WriteTrack without the note of a failure in the session.
    int WriteSourceTrack(CBurnProgress* progress, CTrack* source);
    // The data pump of WriteTrack between StartTrack and EndTrack.
    int PumpTrack(CBurnProgress* progress, CTrack* source, const TRACKINFO& info, int target,
                  int needsCaching, int readCache);
    // Reads a track chunk from its source until it is full or the source ends.
    int ReadTrackChunk(CTrack* source, const TRACKINFO& info, BYTE* data, unsigned bytes,
                       int lastChunk);
    int PadTrack(CBurnProgress* progress, const TRACKINFO& info, int convert);
    int WriteLeadIn(const DAOINFO* info);
    int WriteLeadOut(const DAOINFO* info);
};

// A track description whose counts and modes can be used without overrunning a table: index
// count 0 to 99, index lengths from 0 to what an MSF address holds, in sum too, a write mode of
// 0 to 13 and, when sourceToo, a source mode of 0 to 13 with a block size.
bool TrackInfoInRange(const TRACKINFO& info, bool sourceToo);
// The sum of the index lengths from index `from` to indexCount (of a description in range).
long IndexLengthSum(const TRACKINFO& info, int from);

// Set while a disc-at-once session is open whose driver takes raw blocks with sub-channel and
// needs track starts and ends (capability 73). One such session per process at a time.
extern int g_bRawDao;
