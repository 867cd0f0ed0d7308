// The compilation interface of kind 3, an audio compilation: what the audio generator asks of
// the audio document. It extends CCompilationInterface from slot 7 on; like every interface that
// crosses library boundaries its slot order is fixed: never insert, remove or reorder an
// operation, only append.
#pragma once

#include "interfaces/CompilationInterfaces.h"
#include "interfaces/TrackRecords.h"

class CTrack;

class CAudioCompilationBase : public CCompilationInterface {
public:
    // 0: kind 3 only.
    int IsKind(int kind) override { return kind == kCompilationAudio; }

    // 7
    virtual ~CAudioCompilationBase() = default;
    // 8: the first track (a CTrack of kind 4), null for an empty compilation.
    virtual CTrack* GetFirstTrack() = 0;
    // 9: the size of the compilation in bytes, -1 when it cannot be measured.
    virtual int GetCompilationBytes() = 0;
    // 10: the compilation is to be written disc-at-once.
    virtual int IsDiscAtOnce() = 0;
    // 11: builds the disc-at-once information and the cue sheet; non-zero on success. Both
    // blocks go back through FreeDAOLayout.
    virtual int BuildDAOLayout(DAOINFO** info, CUESHEET** cue, unsigned* cueBytes) = 0;
    // 12: frees a block from BuildDAOLayout; null is ignored.
    virtual void FreeDAOLayout(void* block) = 0;
};
