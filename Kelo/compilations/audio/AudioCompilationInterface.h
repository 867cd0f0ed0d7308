// The compilation interface of kind 3 inside the audio document: what the audio generator asks
// about the compilation.
#pragma once

#include "interfaces/AudioCompilation.h"

class CAudioDoc;

class CAudioCompilationInterface : public CAudioCompilationBase {
public:
    explicit CAudioCompilationInterface(CAudioDoc* doc) : m_pDoc(doc) {}
    ~CAudioCompilationInterface() override = default;
    CAudioCompilationInterface(const CAudioCompilationInterface&) = delete;
    CAudioCompilationInterface& operator=(const CAudioCompilationInterface&) = delete;

    const char* GetTypeName() override { return "Audio Compilation"; }
    CTrack* GetFirstTrack() override;
    int GetCompilationBytes() override;
    int IsDiscAtOnce() override;
    int BuildDAOLayout(DAOINFO** info, CUESHEET** cue, unsigned* cueBytes) override;
    void FreeDAOLayout(void* block) override;

private:
    CAudioDoc* m_pDoc;
};
