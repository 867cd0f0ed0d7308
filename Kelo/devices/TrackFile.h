// A range of blocks of the disc in a drive as a read-only PFile, so that code written for files
// (the track save engine, the disc fingerprint, the comparison of files with their copies on a
// continued disc, the multisession import) can read a track with Read and Seek. Reads go to the
// drive's CDRDriver in requests of at most 16 KB through one driver buffer per call.
//
// A failed set-up (no driver, a bad range, a block size outside 1 to 16384, a range too large
// for 32-bit positions, or a block size or read speed the driver refused) shows only in
// GetError; such a file still reads when the drive already uses the wanted block size. No error
// records remain after a Read, successful or not.
#pragma once

#include "base/PFile.h"
#include "platform/win32/WinTypes.h"

class CDRDriver;

// The largest block one driver read takes; also the driver buffer of one Read call.
constexpr DWORD kTrackFileBuffer = 16384;

class CTrackFile : public virtual PFile {
public:
    // The blocks first to last inclusive, blockSize bytes each (2048 for data tracks).
    CTrackFile(CDRDriver* driver, DWORD firstBlock, DWORD lastBlock, DWORD blockSize, int retries,
               int zeroFill);
    ~CTrackFile() override;
    CTrackFile(const CTrackFile&) = delete;
    CTrackFile& operator=(const CTrackFile&) = delete;

    // The same range on the same driver, with retries 0, no zero fill and position 0.
    PFile* Clone() override;
    // Refused: -1, nothing written.
    int Write(const void* buf, unsigned len, unsigned* written) override;
    // Reads from the position; bytes asked for beyond the last block come back as zeros and are
    // not counted. 0, the driver's code of a failed read, or -1 without driver or buffer.
    int Read(void* buf, unsigned len, unsigned* read) override;
    int GetError() override { return m_nError; }
    int GetPosition(int* pos) override;
    // Origins 1 (start) and 2 (end) take 0 <= offset < size, 3 adds the position first; the
    // position stays on -1.
    int Seek(int origin, int offset) override;
    int Close() override { return 0; }
    // "Volume".
    char* GetName(char* buf) override;
    int GetSize(int* size) override;
    int SetEndOfFile() override { return -1; }
    int Delete() override { return -1; }
    // Slot 12: the read options passed to every driver read; zero fill returns an unreadable
    // block as zeros instead of failing.
    virtual void SetReadOptions(int retries, int zeroFill);

private:
    CDRDriver* m_pDriver;
    DWORD m_nFirst;
    DWORD m_nLast;
    DWORD m_nBlockSize;
    int m_nPosition = 0;
    int m_nRetries;
    int m_nZeroFill;
    int m_nError = 0;
    int m_nSize = 0;
};
