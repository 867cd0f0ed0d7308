// The device class of the Mitsumi CR-2201CS library. The drive speaks its own command set:
// 0xE0 starts a track of a declared length, 0xE1 writes blocks, 0xE2 fixates, 0xE3 gives the
// next writable address, 0xE5 a track's extent, 0xEB the TOC and 0xEC the disc's capacity; its
// pages 0x21 (write method, block length), 0x22 (data form, test write) and 0x23 (speed).
#pragma once

#include "kelocdr/VendorDriver.h"

class CMitsumiDriver : public CVendorDriver<CCdrDriver> {
public:
    CMitsumiDriver(int hostAdapter, int target);
    ~CMitsumiDriver() override;

    // CDRDriver
    // The lead-out of 0xEC when the disc holds sessions and none is unfinished, else READ
    // CAPACITY.
    int GetCapacity(int* blocks) override;
    // The drive's own disc, session and track information (MitsumiInfo.h); the disc's and the
    // sessions' answers go to the trace.
    CDiscInfo* CreateDiscInfo() override;
    CSessionInfo* CreateSessionInfo() override;
    CTrackInfo* CreateTrackInfo(int identifyModes) override;
    int FirstWriteableAddress(int trackMode, int* lba) override;
    int StartTrack(int size, TRACKINFO* info) override;
    int EndTrack() override;
    int AbortTrack() override;
    int Fixation(int size, FIXINFO* info) override;
    int StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) override;
    int EndDAO() override;
    int AbortDAO() override;
    int SetBlockSize(int blockSize, int trackMode) override;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int) override;
    int SetReadMode(int trackMode, int flags) override;

    // CCdrDriver
    int ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) override;
    int ApplyWriteParameters() override;
    int ApplySpeeds(int forWriting) override;
    int DefaultMaxSpeed() override { return 4; }
    int WriteBuffer(CBuffer* buffer) override;

    // The mode code of 0xE0 for a track's write format and control byte (8 added when copying
    // is not permitted), or -103.
    static int StartTrackCode(int writeMode, int control);
    // The mode code of 0xE3 for a track mode, or -103.
    static int WritableCode(int trackMode);
    // The data form of page 0x22 and the block length of a write format; false for none.
    static bool TrackForm(int writeMode, int* form, int* blockSize);

private:
    // The lead-out the drive's capacity command reports, as blocks from address 0.
    int LeadOutCapacity(int* capacity);
    // A page (bytes long, its page part pageLength) read, changed by the caller, written back.
    template <class Change> int ChangePage(BYTE page, int bytes, int pageLength, Change change);
};
