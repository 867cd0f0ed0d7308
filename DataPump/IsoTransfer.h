// CIsoTransfer: the transfer every OpenTransfer makes. Beside everything of CBaseTransfer it
// writes the one ISO 9660 data track whose content the ISO generator produces piecewise: sectors
// from memory (descriptors, path tables, directories) and sectors from files, in image order. The
// track is Mode 1 in 2048-byte blocks, or with the XA option Mode 2 in 2336-byte blocks whose
// sub-headers come from the generator's provider. The generator announces the image size up
// front; the transfer writes the pregap, takes the sectors, pads the track to the announced size
// and ends it with the fixation.
//
// Small files of the generator's list that lie on disk (items that say so through CDiskFileItem)
// are read ahead on a few threads while the generator writes the files before them: opening
// many small files costs more than their bytes. A file read ahead whole, at the size it was
// listed with, goes out as it would have; any other (one that could not be opened or read, or
// changed size) is opened again when its turn comes, so that what the list records of it, and
// when, is what it always was.
#pragma once

#include "DataPump/BaseTransfer.h"

#include <memory>

struct CFileRead;

class CIsoTransfer : public CBaseTransfer {
public:
    explicit CIsoTransfer(CDRDriver* driver);
    ~CIsoTransfer() override;

    int GetOption(int option, unsigned long* value) override;
    int SetOption(int option, unsigned long value) override;
    // Both append a CTransferError under the transfer's own source name for a non-zero code,
    // unless the newest record of the list already carries that code.
    void RecordError(const char* file, int line, int code) override;
    void ReportError(const char* file, int line, int code) override;
    int IsoStartTrack(unsigned long firstSector, unsigned long imageBytes, int sessionFormat,
                      int discArgument) override;
    int IsoWrite(const void* data, unsigned long bytes, CBurnProgress* progress, unsigned long,
                 unsigned long) override;
    int IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes, CBurnProgress* progress,
                     unsigned long, unsigned long) override;
    int IsoWriteInterleaved(int count, CIsoFileItem** items, int unit, int span) override;
    int IsoEndTrack(int result, CBurnProgress* progress) override;

    // Mode 2 Form 1 blocks of 2336 bytes from blocks of 2048 data bytes, each with the next
    // sector's sub-header (zero with the zero-sub-header option): 1 done, 0 failed.
    int AddSubHeaders(const void* data, void* out, int blocks);

    static constexpr const char* kIsoSourceName = "Isotrf.cpp";

private:
    struct Extent {
        Extent* next;
        int blocksCounted;
        unsigned long size;
    };

    int BlockSize() const { return m_bXa ? kMode2BlockSize : kDataBlockSize; }
    void PopExtent();
    int StartIsoTrack(unsigned long firstSector, unsigned long imageBytes, int sessionFormat,
                      int discArgument);
    int WriteMemory(const void* data, unsigned long bytes, CBurnProgress* progress);
    int WriteFile(CIsoFileItem* file, int openMode, unsigned long bytes, CBurnProgress* progress);
    int EndIsoTrack(int result, CBurnProgress* progress);
    // Chooses where a file's data comes from: the cache file, the file itself (opened), or
    // nothing (a cache pass that does not store it). 0, or the failure.
    int OpenFileSource(CIsoFileItem* file, int openMode, unsigned long bytes, int needsCaching,
                       PFile** source, int* fromCache);
    // Reads one chunk of a file; 0 or the failure (recorded).
    // Reads want bytes of the source (the rest of the file, or the whole chunk) into a chunk of
    // bytes and clears the rest of the chunk; a file of known size costs one read.
    int ReadFileChunk(PFile* source, int fromCache, BYTE* data, unsigned bytes, unsigned want,
                      int lastChunk);

    // Counts the bytes of a file that the cache holds or would hold.
    void CountCacheUse(unsigned long bytes, int needsCaching);
    // The file read ahead whole for a write of bytes, or null when it was not (it is then opened
    // as always); the read stays valid until the next call.
    const CFileRead* TakeReadAhead(CIsoFileItem* file, unsigned long bytes);
    // Writes a file read ahead into the track.
    int WriteReadAhead(const CFileRead& read, int blocks, int needsCaching,
                       CBurnProgress* progress);
    // Forgets every file read ahead, once its reads are done.
    void StopReadAhead();

    struct ReadAhead;
    std::unique_ptr<ReadAhead> m_pReadAhead;
    Extent* m_pExtents = nullptr;
    int m_bZeroSubHeaders = 0;
    int m_bXa = 0;
    CSubHeaderProvider* m_pSubHeaders = nullptr;
    long m_lSectorNumber = 0;
    int m_bDriverTrack = 0; // the driver's ISO track is open
};
