// The track interface of kind 10: one track of a disc image, or the HFS volume of an HFS
// compilation, as the image generator reads it. It extends CTrack from slot 11 on; the slot
// order is fixed for the whole system: never insert, remove or reorder an operation.
#pragma once

#include "interfaces/CompilationInterfaces.h"

class CImageCompilationBase;

// Reasons that CImageTrack::CheckSource gives for a track that cannot be written.
constexpr int kSourceMissing = 1;   // the image file cannot be read
constexpr int kSourceWrongType = 2; // the file does not hold what the track describes

class CImageTrack : public CTrack {
public:
    int IsKind(int kind) override { return kind == kTrackImage; }

    // 11 to 16: answered alike by every track kind; nothing in the writing chain relies on them.
    virtual int QueryFlagA() = 0;
    virtual int QueryCode() = 0;
    // 13, 14: a value kept for the host; Get answers 1 with the value once one was set.
    virtual int SetRelocationStart(int value) = 0;
    virtual int GetRelocationStart(int* value) = 0;
    virtual int QueryFlagB() = 0;
    virtual int QueryFlagC() = 0;

    // 17: the compilation the track belongs to.
    virtual CImageCompilationBase* GetCompilation() = 0;
    // 18: 1 when an ISO 9660 file system in the track must be moved to start.
    virtual int NeedsRelocation(int start) = 0;
    // 19: makes the block addresses of the file system point at start; 1 done or not needed.
    virtual int Relocate(int start) = 0;
    // 20: moves the read position; 0 or -1.
    virtual int Seek(int position) = 0;
    // 21: 1 when the track's data can be written; else 0 and a reason (kSourceMissing, ...).
    virtual int CheckSource(int* reason) = 0;
    // 22, 23: the track holds Mode 1 or Mode 2 data.
    virtual int IsMode1Data() = 0;
    virtual int IsMode2Data() = 0;
};
