// The document of a Video-CD compilation (".kdv"): it owns the ISO part and the MPEG part and
// offers the burn routine the Video-CD compilation interface through which the Video-CD
// generator reaches both. Its file keeps the MPEG files in their order, the ISO part's texts and
// options and the burn settings; an empty file, as the first versions saved, opens as an empty
// compilation.
#pragma once

#include "Kelo/compilation/CompilationDoc.h"
#include "interfaces/VideoCd.h"
#include "platform/afx/CString.h"

#include <vector>

class CMPEGDoc;
class CVCDIsoDoc;
class CVCDDoc;

class CVCDCompilationInterface : public CVCDCompilationBase {
public:
    explicit CVCDCompilationInterface(CVCDDoc& doc) : m_doc(doc) {}

    CCompilationInterface* GetPart(int kind) override;
    int GetPartSizeInBytes(int* out, int part) override;
    int GetPartSizeInBlocks(int* out, int part) override;
    CTrack* GetFirstTrack(int kind) override;
    CTrack* GetNextTrack(int kind, CTrack* track) override;
    int GetTrackCount(int kind) override;
    int BuildEntriesTable(int write) override;
    void ClearFileBlocks() override;

private:
    CVCDDoc& m_doc;
};

class CVCDDoc : public CCompilationDoc {
    DECLARE_DYNCREATE(CVCDDoc)
public:
    CVCDDoc();
    ~CVCDDoc() override;

    // The compilation file; a damaged one throws and leaves the document as it was, and MPEG
    // files that are no longer there are named in a message and left out.
    void Serialize(CArchive& ar) override;
    // Builds the ISO part's tree for the write: "VIDEOCDSOURCE.DLL", or null.
    const char* GetGeneratorName() override;
    void OnBurnFinished(int written) override;
    int GetSizeInBytes(int* bytes) override;
    int GetSizeInBlocks(int* blocks) override;
    int IsEmpty() override { return 1; }
    void CopySettingsFrom(CCompilationDoc* source) override;
    void AddPropertyPages(CNewDlog*, int) override {}
    int UsesSourceFiles() override { return 1; }
    int NeedsEmptyDisc() override { return 1; }
    // The generator writes disc-at-once: the entries table in track 1 names the sectors of the
    // later tracks, which only disc-at-once fixes before they are written.
    int NeedsDiscAtOnce() override { return 1; }
    // The Video-CD generator writes the disc disc-at-once only.
    int GetWriteModeSupport() override { return kWriteModeDaoOnly; }
    // Write CD (the compilation window's): a written run marks the document changed.
    BOOL PrepareWrite() override;
    CCompilationInterface* GetWriteCompilation() override;
    // A Video-CD without an MPEG track has nothing to play: the generator would refuse it.
    BOOL CanWriteCD() override;

    // Files dropped at a 1-based position of the MPEG list: added from the last to the first at
    // that position, so that they stand in the dropped order; a last name "\\?\RBUTTONUP" (a
    // drop with the right button) is no file; the first refused file ends the drop. Position 0
    // (the ISO row) adds at the front. Marks the document modified and updates its views.
    void DropFiles(const std::vector<CString>& names, int position);
    bool HasPart(const CDocument* doc) const override;

    CVCDIsoDoc* GetIsoPart() { return m_pIsoPart; }
    CMPEGDoc* GetMPEGPart() { return m_pMpegPart; }
    CVCDCompilationInterface* GetInterface() { return &m_interface; }

    CString m_strIsoLabel = "ISO 9660 Track";

private:
    void StoreFile(CArchive& ar);
    void LoadFile(CArchive& ar);

    CVCDCompilationInterface m_interface{*this};
    CVCDIsoDoc* m_pIsoPart = nullptr;
    CMPEGDoc* m_pMpegPart = nullptr;
};
