// The document of a mixed-mode compilation (".kdm"): one data track and audio tracks. It owns an
// ISO compilation document for the data track and an audio compilation document for the audio
// tracks, and offers the burn routine the mixed-mode compilation interface through which the
// mixed-mode generator (MixSource) reaches both.
//
// File: the four bytes "MXMN", the audio part as an audio compilation file, the ISO part as an
// ISO compilation file (each part with its own copy of the burn settings). A file without the tag
// is of the older layout: the ISO part first, then the audio part, from the first byte.
#pragma once

#include "Kelo/compilation/CompilationDoc.h"
#include "interfaces/CompilationInterfaces.h"

#include <cstdint>
#include <functional>

class CAudioDoc;
class CIsoDoc;
class CMixModeDoc;

// The tag that opens a mixed-mode compilation file.
inline constexpr char kMixModeFileTag[4] = {'M', 'X', 'M', 'N'};

class CMixModeCompilationInterface : public CCompilationInterface {
public:
    explicit CMixModeCompilationInterface(CMixModeDoc& doc) : m_doc(doc) {}
    int IsKind(int kind) override { return kind == kCompilationIso || kind == kCompilationAudio; }
    const char* GetTypeName() override { return "MIX-MODECOMPILATION"; }
    CCompilationInterface* GetIsoPart() override;
    CCompilationInterface* GetAudioPart() override;

private:
    CMixModeDoc& m_doc;
};

class CMixModeDoc : public CCompilationDoc {
    DECLARE_DYNCREATE(CMixModeDoc)
public:
    CMixModeDoc();
    ~CMixModeDoc() override;

    // Prepares both parts with the mixed document's status dialog: "MIXSOURCE.DLL" when both
    // answered, else null.
    const char* GetGeneratorName() override;
    // Tells both parts (the ISO part lets go of what its run held).
    void OnBurnFinished(int written) override;
    // The sum of the parts' sizes (a part that fails adds nothing); the audio part's result.
    int GetSizeInBytes(int* bytes) override;
    int GetSizeInBlocks(int* blocks) override;
    // 1 when a part is missing or both parts are empty.
    int IsEmpty() override;
    // Each part from the source's part, then the burn settings.
    void CopySettingsFrom(CCompilationDoc* source) override;
    // The pages the windows' library installs (the info page, the ISO part's format pages and
    // the audio part's disc texts); none without it.
    void AddPropertyPages(CNewDlog* sheet, int isNew) override;
    using PropertyPageAdder = std::function<void(CMixModeDoc& doc, CNewDlog* sheet, int isNew)>;
    static void SetPropertyPageAdder(PropertyPageAdder adder);
    int UsesSourceFiles() override { return 1; }
    int NeedsEmptyDisc() override { return 1; }
    int NeedsDiscAtOnce() override { return 0; }
    // The mixed-mode generator writes the data track and the audio tracks track-at-once or
    // disc-at-once, as the user chooses.
    int GetWriteModeSupport() override { return kWriteModeBoth; }
    // The write-status dialog of a disc written as two parts (its bar runs over both).
    CBurnStatus* CreateStatusDialog() override;
    // The file as the header says; throws the archive's exceptions for a file it cannot read.
    void Serialize(CArchive& ar) override;
    // Opens the file, then checks both parts against their source files: the ISO part's
    // refresh (gone files removed, new files of its source folders added) and the audio part's
    // check (each missing track asked about). When anything changed the document is modified
    // and a message gives the sums. TRUE whenever the file opened.
    BOOL OnOpenDocument(LPCTSTR pathName) override;
    // Refresh Compilation: the same check, the views rebuilt, and the message with the sums
    // whatever they are.
    void RefreshCompilation();
    // The windows show the parts: a change of the compilation reaches the views of both parts,
    // a change of one part the views of that part. (The track list read the ISO part's hints as
    // rows of its own: one Undo there scrolled every track out of sight.)
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr) override;
    // Closes the windows that show the parts before the document goes.
    void OnCloseDocument() override;

    // Write CD can run: a current recorder with a driver, both parts with content, and the ISO
    // part's format one the recorder writes (CD-ROM XA needs a recorder that writes XA).
    BOOL CanWriteCD() override;
    // Write CD (the compilation window's): both parts take the sheet's settings; then the audio
    // part's checks (its changed sources, its pauses) and the ISO part's test of the disc
    // format's path limits, as each part's own Write CD runs them; a written run marks the
    // document changed.
    void AfterWriteSheet() override;
    BOOL PrepareWrite() override;
    CCompilationInterface* GetWriteCompilation() override;
    // The burn settings of this document given to both parts, as a write and a save need them.
    void CopyBurnSettingsToParts();

    // Printing for the views of both parts: the ISO part's tree, then the audio part's texts and
    // tracks, under a header with the product name and the title, over a footer with the page
    // number.
    int BeginPartsPrinting(CDC* pDC, CPrintInfo* pInfo, int linesWanted) override;
    BOOL PrintPartsPage(CDC* pDC, CPrintInfo* pInfo, int linesPerPage) override;
    // The printed lines with pages of linesPerPage: the ISO part's lines, then the audio part's
    // texts and tracks (begun on a new page when its texts and first track would not fit on the
    // page they start on).
    int GetPrintLineCount(int linesPerPage);

    // The data track comes before the audio part's tracks: the track list numbers them from 2
    // and shows their places as offsets into the audio part.
    int TracksBeforeParts() const override { return 1; }
    // F1 in a pane: the mixed-mode window's topic.
    DWORD GetPartsHelpContext() const override { return kMixModeWindowHelp; }
    bool HasPart(const CDocument* doc) const override;
    static constexpr DWORD kMixModeWindowHelp = 0x20009;

    // What the info page shows: the bytes of both parts, the ISO part's files and folders, the
    // audio part's tracks (-1 without an audio part).
    void GetInfoValues(std::uint64_t* bytes, long* isoFiles, long* isoFolders, long* audioTracks);

    CIsoDoc* GetIsoDoc() { return m_pIso; }
    CAudioDoc* GetAudioDoc() { return m_pAudio; }
    CCompilationInterface* GetInterface() { return &m_interface; }

private:
    // The check of both parts against their source files; the sums of what went and came.
    void RefreshParts(long* added, long* removed);
    static void ShowRefreshCounts(long removed, long added);
    // The line at which the audio part's texts start.
    int AudioPrintStart(int linesPerPage);

    CMixModeCompilationInterface m_interface{*this};
    CIsoDoc* m_pIso = nullptr;
    CAudioDoc* m_pAudio = nullptr;
};
