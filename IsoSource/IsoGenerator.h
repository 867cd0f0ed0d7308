// The generator of ISO 9660 data tracks, with Joliet, El Torito and CD-ROM XA as the compilation
// asks. It runs the layout in Prepare and sends the image through the transfer in each Generate.
// Its three hooks (system area, data behind the files and its size) are what the hybrid
// generator replaces.
#pragma once

#include "IsoSource/IsoTree.h"
#include "interfaces/TrackGenerator.h"

#include <memory>

class CIsoCompilationInterface;
class CIsoGeneration;
class CIsoLayout;

class CIsoGenerator : public virtual CTrackGenerator {
public:
    CIsoGenerator();
    ~CIsoGenerator() override;

    int Prepare(CBurnProgress* progress, CCompilationInterface* compilation, CTransfer* transfer,
                unsigned long capacity) override;
    int Generate(CBurnProgress* progress, CTransfer* transfer, int, int) override;
    int Cleanup(CBurnProgress* progress) override;
    int ReportError(const char* sourceFile, int line, int code) override;
    int GetSizeInBytes(CTransfer* transfer, CCompilationInterface* compilation,
                       unsigned long* bytes) override;
    int GetSizeInBlocks(CTransfer* transfer, CCompilationInterface* compilation,
                        unsigned long* blocks) override;
    int GetFirstTrackMode(CCompilationInterface* compilation, int* startAddress) override;

    // The layout hooks.
    // The 16 sectors of the system area, with the disc marker in sector 15 when the compilation
    // has a multisession information file.
    virtual int WriteSystemArea(int firstSector, int sectorCount, CTransfer* transfer);
    // Data behind the files: nothing in a plain ISO image.
    virtual int WriteAppendedData(CBurnProgress* progress, CTransfer* transfer);
    virtual unsigned long GetAppendedSize();

    unsigned long GetImageBlocks() const { return m_imageBlocks; }
    // The files of the compilation's tree whose data lies in Form 2 sectors of other tracks,
    // for the layouts from now on.
    void SetStreamFiles(IsoStreamFiles files);
    // The layout of the run that Prepare made, until Cleanup ends it; null outside a run.
    const CIsoLayout* GetLayout() const;

protected:
    // The hooks write through the layout of the current run; null outside a run.
    CIsoLayout* Layout();

    CTransfer* m_transfer = nullptr;
    unsigned long m_imageBlocks = 0;

private:
    // The smallest image the transfer of the last size query accepts, in blocks.
    unsigned long m_minimumBlocks = 0;
    // Everything of one generation, from Prepare to Cleanup.
    std::unique_ptr<CIsoGeneration> m_run;
    // The answer of the last size query and what it was asked of (see GetSizeInBlocks).
    struct SizeAnswer;
    std::unique_ptr<SizeAnswer> m_sizeAnswer;
    IsoStreamFiles m_streamFiles;
};
