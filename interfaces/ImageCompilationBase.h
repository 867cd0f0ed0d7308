// The compilation interface of kind 9, a disc image: what the image generator asks of the image
// compilation, the CD copy compilation and the HFS compilation. It extends CCompilationInterface
// from slot 7 on; like every interface that crosses library boundaries its slot order is fixed:
// never insert, remove or reorder an operation, only append.
#pragma once

#include "interfaces/CompilationInterfaces.h"

class CTrack;

class CImageCompilationBase : public CCompilationInterface {
public:
    // 0: kind 9 only (the HFS compilation answers the same).
    int IsKind(int kind) override { return kind == kCompilationImage; }

    // 7
    virtual ~CImageCompilationBase() = default;
    // 8: the first track (a CTrack of kind 10), null when there is none.
    virtual CTrack* GetFirstTrack() = 0;
    // 9: the 13-character media catalog number, zero-terminated.
    virtual const char* GetCatalogNumber() = 0;
    // 10: the image is to be written disc-at-once.
    virtual int IsDiscAtOnce() = 0;
    // 11: close the disc after writing.
    virtual int GetFinalize() = 0;
    // 12, 13: the TOC type of the session (0x00 CD-DA or CD-ROM, 0x20 CD-ROM XA) and whether the
    // image gave one.
    virtual int HasTocType() = 0;
    virtual int GetTocType() = 0;
    // 14, 15: 0 on success.
    virtual int GetSizeInBytes(int* bytes) = 0;
    virtual int GetSizeInBlocks(int* blocks) = 0;
    // 16: the first block of the session to write; non-zero on success.
    virtual int GetStartAddress(int* address) = 0;
    // 17: non-zero with the size of the image file's chunk list and tail when there is one.
    virtual int GetChunkAreaSize(int* bytes) = 0;
    // 18: reads the whole chunk area (length must be its size); non-zero when all was read.
    virtual int ReadChunkArea(void* buffer, int length) = 0;
};
