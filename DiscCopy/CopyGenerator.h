// The generator of an on-the-fly CD copy: the burn routine loads DiscCopy as the CD copy
// document's generator and drives this object like any other. Prepare lets a copy engine in
// generator mode analyse the source disc and hands it to the document's copy compilation, whose
// tracks read their blocks through the engine while the transfer engine writes them.
#pragma once

#include "interfaces/TrackGenerator.h"
#include "interfaces/TrackRecords.h"

class CCopyCompilationBase;
class CCopyEngine;

class CCopyGenerator final : public CTrackGenerator {
public:
    CCopyGenerator();
    ~CCopyGenerator() override;
    CCopyGenerator(const CCopyGenerator&) = delete;
    CCopyGenerator& operator=(const CCopyGenerator&) = delete;

    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char*, int, int) override { return 0; }
    // The engine's total size in bytes (0 before Prepare); 0.
    int GetSizeInBytes(CTransfer*, CCompilationInterface*, unsigned long* bytes) override;
    // The engine's total blocks; 0.
    int GetSizeInBlocks(CTransfer*, CCompilationInterface*, unsigned long* blocks) override;
    int GetFirstTrackMode(CCompilationInterface*, int*) override { return 0; }

    CCopyEngine* Engine() { return m_engine; }

private:
    int PrepareSteps(CBurnProgress* progress, CCompilationInterface* compilation,
                     unsigned long capacity);
    void FreeLayout();

    CCopyEngine* m_engine = nullptr;
    CTransfer* m_transfer = nullptr;
    CCopyCompilationBase* m_copy = nullptr;
    CCompilationInterface* m_compilation = nullptr;
    DAOINFO* m_daoInfo = nullptr;
    CUESHEET* m_cueSheet = nullptr;
    unsigned long m_cueBytes = 0;
};
