// The transfer engine's interface. A generator decides what the disc holds and calls a CTransfer
// to start and end the disc, the session and each track and to hand over data; the transfer
// converts the data to the block format the recorder driver wants, fills the driver's buffers in
// chunks and calls its track-at-once or disc-at-once operations.
//
// The object comes from OpenTransfer and goes back with CloseTransfer of the same library. It
// crosses library boundaries, so the order of the virtual operations is fixed for the whole
// system: never insert, remove or reorder one.
//
// Results are int codes: 0 success, 1 user abort, the negative codes of TransferError.h, and 2 to
// 5 for file and cache-file problems, unless an operation says otherwise.
#pragma once

#include "interfaces/TrackRecords.h"

#define DATAPUMP_API __attribute__((visibility("default")))

class CDRDriver;
class CTrack;
class CBurnProgress;
class CIsoFileItem;

// The one interface version OpenTransfer accepts; option 0 answers it.
constexpr unsigned long kTransferInterfaceVersion = 0x20006;

// Option numbers of GetOption and SetOption.
enum TransferOption : int {
    TRFOPT_VERSION = 0,         // get: 0x20006; read-only
    TRFOPT_CONSTANT = 1,        // get: 1; read-only
    TRFOPT_CACHELIMIT = 3,      // cache size limit in bytes, 0 = none
    TRFOPT_CACHEPASS = 4,       // the pass writes cached tracks into the cache file
    TRFOPT_FROMCACHE = 5,       // the pass reads cached tracks back from the cache file
    TRFOPT_CACHEFILE = 6,       // PFile* owned by the caller
    TRFOPT_FIXATE = 8,          // set only: a track-at-once session ends with a fixation
    TRFOPT_FINALIZE = 9,        // set only: the fixation closes the disc
    TRFOPT_TOTALBLOCKS = 11,    // set only: denominator of progress reports
    TRFOPT_BLOCKSDONE = 12,     // set only: numerator of progress reports
    TRFOPT_MINAUDIOTRACK = 13,  // get: 300; read-only
    TRFOPT_MINISOTRACK = 14,    // get: 300; read-only
    TRFOPT_STARTADDRESS = 15,   // set only: block address where the session's data begins
    TRFOPT_LEADINBLOCKS = 16,   // set only: raw blocks before track 1 in disc-at-once
    TRFOPT_LEADOUTBLOCKS = 17,  // set only: raw lead-out blocks in disc-at-once
    TRFOPT_CONVERTS = 18,       // get: in (source mode << 16 | write mode), out 1 or 0
    TRFOPT_XA = 19,             // the ISO track is Mode 2 in 2336-byte blocks
    TRFOPT_SUBHEADERS = 20,     // CSubHeaderProvider* of the ISO track
    TRFOPT_ZEROSUBHEADERS = 21, // the ISO track's sub-headers are all zero
    // get: in (disc-at-once flag << 16 | track mode), out the track mode in which the driver
    // takes data of that mode (its capability 65 for disc-at-once, 64 for track-at-once); the
    // driver's code when it does not say
    TRFOPT_WRITEFORMAT = 22,
    // get: 1 when a disc-at-once write may mix tracks of different block sizes, 0 when all its
    // tracks must share one (the driver's capability 78; 1 when the driver does not say)
    TRFOPT_MIXEDBLOCKSIZES = 23,
};

// Codes of GetOption and SetOption that are not recorded in the error list.
constexpr int kTransferUnknownOption = -2;
constexpr int kTransferReadOnlyOption = -12;

class CTransfer {
public:
    // 0: frees the object and everything it allocated.
    virtual ~CTransfer() = default;
    // 1: builds the disc-at-once record and cue sheet of the track chain starting at first;
    // 1 built, 0 failed (both pointers null). Free both blocks with FreeDAOLayout.
    virtual int BuildDAOLayout(CTrack* first, const char* catalog, unsigned char sessionFormat,
                               int finalize, DAOINFO** info, CUESHEET** cue,
                               unsigned long* cueBytes) = 0;
    // 2: frees a block from BuildDAOLayout; null is ignored.
    virtual void FreeDAOLayout(void* block) = 0;
    // 3: replaces the driver (the host swaps in the image recorder for some passes and back).
    virtual void SetDriver(CDRDriver* driver) = 0;
    // 4, 5: the options above; -2 for an unknown number, -12 for writing a read-only one.
    virtual int GetOption(int option, unsigned long* value) = 0;
    virtual int SetOption(int option, unsigned long value) = 0;
    // 6: appends a transfer error record for a non-zero code.
    virtual void RecordError(const char* file, int line, int code) = 0;
    // 7
    virtual int StartDisk(CBurnProgress* progress) = 0;
    // 8: sends the cue sheet and writes the raw blocks before track 1.
    virtual int StartSessionDAO(CBurnProgress* progress, DAOINFO* info, CUESHEET* cue,
                                int cueBytes) = 0;
    // 9: resets the counters and starts the disc at the driver.
    virtual int StartSessionTAO(CBurnProgress* progress, int reserved, int sessionFormat,
                                int discArgument) = 0;
    // 10: opens a track at the driver and writes its pregap.
    virtual int StartTrack(CBurnProgress* progress, TRACKINFO* info, CTrack* source) = 0;
    // 11: writes one whole track from its source.
    virtual int WriteTrack(CBurnProgress* progress, CTrack* source) = 0;
    // 12: closes (aborted 0) or abandons the open track at the driver.
    virtual int EndTrack(CBurnProgress* progress, int aborted) = 0;
    // 13: lead-out and end of disc-at-once, or the track-at-once fixation.
    virtual int EndSession(CBurnProgress* progress) = 0;
    // 14
    virtual int EndDisk(CBurnProgress* progress) = 0;
    // 15: does nothing.
    virtual int Reserved15(int) = 0;
    // 16: begins the ISO data track, or a nested extent of it.
    virtual int IsoStartTrack(unsigned long firstSector, unsigned long imageBytes,
                              int sessionFormat, int discArgument) = 0;
    // 17: memory data as 2048-byte sectors of the ISO track; the last two arguments are unused.
    virtual int IsoWrite(const void* data, unsigned long bytes, CBurnProgress* progress,
                         unsigned long, unsigned long) = 0;
    // 18: bytes of a file's contents (rounded up to whole 2048-byte sectors by the caller);
    // openMode 1 opens the data, 0 the associated part; the last two arguments are unused.
    virtual int IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes,
                             CBurnProgress* progress, unsigned long, unsigned long) = 0;
    // 19: not implemented: -2.
    virtual int IsoWriteInterleaved(int count, CIsoFileItem** items, int unit, int span) = 0;
    // 20: pads and closes the extent; after the outermost one ends the track and fixates.
    virtual int IsoEndTrack(int result, CBurnProgress* progress) = 0;
    // 21: records an error the caller met.
    virtual void ReportError(const char* file, int line, int code) = 0;
    // The operations below answer -2 unless a transfer implements them (the shipped one does).
    // 22-24: not implemented.
    virtual int Reserved22() { return -2; }
    virtual int Reserved23() { return -2; }
    virtual int Reserved24() { return -2; }
    // 25: ends an open track as EndTrack does and, in a track-at-once session with fixation
    // on, fixates (disc type 2, the finalize option).
    virtual int Finish(CBurnProgress*, int /*aborted*/) { return -2; }
    // 26: memory data as whole blocks of the source block size, the last one ending in zeros.
    virtual int WriteMemory(CBurnProgress*, const void*, unsigned long) { return -2; }
    // 27: a file's data (openMode 1) or associated part (0) of that many bytes, in blocks of
    // the source block size.
    virtual int CopySource(CBurnProgress*, CIsoFileItem*, int /*openMode*/, unsigned long) {
        return -2;
    }
    // 28: not implemented.
    virtual int Reserved28() { return -2; }
};

// The sub-header provider of an XA track (the generator's sector map), handed over as option 20.
// The transfer only calls Get, the third operation.
class CSubHeaderProvider {
public:
    virtual ~CSubHeaderProvider() = default;
    // Sets sectors [first, end) to the 4-byte sub-header value.
    virtual void Insert(int first, int end, const unsigned char* value) = 0;
    // The 8 sub-header bytes of a sector (the 4-byte value twice); valid until the next Get.
    virtual const unsigned char* Get(int sector) = 0;
};

extern "C" {
// A transfer bound to driver, or null: a version other than 0x20006 records -10, a null driver
// records -9, and no memory records nothing.
DATAPUMP_API CTransfer* OpenTransfer(CDRDriver* driver, unsigned long version);
// Deletes a transfer of this library; null is ignored.
DATAPUMP_API void CloseTransfer(CTransfer* transfer);
}

using PFN_OpenTransfer = CTransfer* (*)(CDRDriver*, unsigned long);
using PFN_CloseTransfer = void (*)(CTransfer*);
