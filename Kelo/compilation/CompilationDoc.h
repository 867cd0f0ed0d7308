// The base of every compilation document (ISO, boot, hybrid, audio, mixed mode, Video-CD, HFS,
// disc image, CD copy): the burn-related state they share (the parent document of a two-part
// compilation, the burn settings, the status dialog of a running burn, the start address of the
// inserted disc) and the operations through which the burn routine, the write sheet and the
// application ask a document about its burn. BurnCD is the burn routine itself.
#pragma once

#include "Kelo/compilation/burn/BurnSettings.h"
#include "interfaces/CompilationInterfaces.h"
#include "platform/afx/wnd/CDocument.h"

class CBurnStatus;
class CCDRomReader;
class CCDStamp;
class CCompilationDoc;
class CCompilationInterface;
class CDC;
class CNewDlog;
class CPrintInfo;
class CRecorder;
class CView;

// Makes the status dialog of a document's burn. The program installs its write-status dialog;
// without one (tests, tools) a plain status object serves.
using StatusDialogFactory = CBurnStatus* (*)(CCompilationDoc* document);
void SetStatusDialogFactory(StatusDialogFactory factory);

class CCompilationDoc : public CDocument {
public:
    CCompilationDoc();
    ~CCompilationDoc() override;
    CCompilationDoc(const CCompilationDoc&) = delete;
    CCompilationDoc& operator=(const CCompilationDoc&) = delete;

    // 1
    virtual void SetParentDocument(CCompilationDoc* parent);
    // 2: the parent's views when there is a parent, else this document's.
    virtual void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // 3: prepares the burn and names the generator library ("ISOSOURCE.DLL", ...); null stops
    // the burn.
    virtual const char* GetGeneratorName() = 0;
    // 4: told after every burn that asked for the generator name; written = 1 when the run
    // ended without error with the write pass on.
    virtual void OnBurnFinished(int written) = 0;
    // 5: 1 when there is nothing to do or the multisession information file was refreshed; 0
    // stops the burn.
    virtual int UpdateMultiSessionInfo();
    // 6, 7: 0 and the size, or -1.
    virtual int GetSizeInBytes(int* bytes) = 0;
    virtual int GetSizeInBlocks(int* blocks) = 0;
    // 8: documents that serve several templates switch their kind.
    virtual void SetCompilationType(int templateNumber);
    // 9
    virtual int IsEmpty() = 0;
    // 10: the stamp of a multisession disc to continue, or null.
    virtual CCDStamp* GetPreviousDiscStamp();
    // 11
    virtual void CopySettingsFrom(CCompilationDoc* source) = 0;
    // 12: the document's own pages of the write or new-compilation sheet.
    virtual void AddPropertyPages(CNewDlog* sheet, int isNew) = 0;
    // 13: 1 enables the cache options of the Burn page.
    virtual int UsesSourceFiles();
    // 14: 1 disables the Burn page's Finalize box.
    virtual int MustFinalize();
    // 15: 1 selects the empty-disc prompts and rejects a used disc.
    virtual int NeedsEmptyDisc();
    // 16: 1 requires a recorder with disc-at-once support.
    virtual int NeedsDiscAtOnce();
    // The write modes the compilation can be written in: kWriteModeDaoOnly, kWriteModeTaoOnly,
    // kWriteModeBoth, or kWriteModeNeither when the document cannot tell (the recorder decides).
    // Here track-at-once only. The Burn page offers the modes the recorder writes too and shows
    // the one that will be used.
    virtual int GetWriteModeSupport();
    // 17: the source drive of a CD copy on the fly, else null.
    virtual CCDRomReader* GetSourceDrive();
    // 18: the write-status dialog of a burn; the burn routine deletes it.
    virtual CBurnStatus* CreateStatusDialog();
    // 19: 2048 for ISO documents, 2352 for audio documents, 0 here.
    virtual int GetBlockSize();
    // 20: 1; the ISO document imports the last session of the disc here.
    virtual int ContinuePreviousSession();
    // After the disc of a multisession continuation is in the drive and before a session is
    // written onto it: 1 goes on (here, always); 0 ends the run without writing, the document
    // having told the user why.
    virtual int CheckContinuedDisc();

    // Writes the compilation to the current recorder or an image file; returns 0.
    int BurnCD(CCompilationInterface* compilation);

    // Write CD (CCompilationFrame::WriteCompilation) asks the document, in this order: before
    // the write sheet, what the sheet starts from;
    virtual void BeforeWriteSheet();
    // once the sheet was left with OK, what follows from what it took;
    virtual void AfterWriteSheet();
    // with at least one pass chosen, the kind's own checks and preparations: FALSE writes
    // nothing;
    virtual BOOL PrepareWrite();
    // the compilation the burn routine hands the generator (null: nothing is written);
    virtual CCompilationInterface* GetWriteCompilation();
    // and after the burn routine, what the run leaves to the document. Nothing of these here.
    virtual void AfterWrite();
    // Whether Write CD can run: here, when the compilation holds something.
    virtual BOOL CanWriteCD();
    // The template number Compilation Info shows the compilation under: here its template's; a
    // document that serves several templates answers the one of its kind.
    virtual int GetInfoType();

    // The burn settings are the last item of every compilation file.
    void Serialize(CArchive& ar) override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    // Starts the Save As dialog in the application's working folder.
    BOOL DoSave(LPCTSTR pathName, BOOL replace = TRUE) override;
    // A saved file's folder becomes the working folder.
    BOOL OnSaveDocument(LPCTSTR pathName) override;

    CCompilationDoc* GetParentDocument() const { return m_pParentDoc; }
    // A document whose parts are shown by the views of the part documents (the mixed-mode
    // compilation) prints for them: the views of a part ask their parent first.
    // BeginPartsPrinting sets the page count and answers the lines per page (0: the document
    // prints nothing for its parts); PrintPartsPage prints a page (FALSE: it did not).
    virtual int BeginPartsPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/, int /*linesWanted*/) {
        return 0;
    }
    virtual BOOL PrintPartsPage(CDC* /*pDC*/, CPrintInfo* /*pInfo*/, int /*linesPerPage*/) {
        return FALSE;
    }
    // The tracks the disc holds before the tracks of a part (the mixed-mode compilation's data
    // track): a part's view numbers its tracks after them and shows their positions as offsets
    // into the part.
    virtual int TracksBeforeParts() const { return 0; }
    // The help topic of the window that shows the parts; 0: each part's own.
    virtual DWORD GetPartsHelpContext() const { return 0; }
    // Whether doc is one of this document's parts. Compares the pointer only: doc may be a
    // document that was closed.
    virtual bool HasPart(const CDocument* /*doc*/) const { return false; }
    CBurnSettings& GetBurnSettings() { return m_burnSettings; }
    const CBurnSettings& GetBurnSettings() const { return m_burnSettings; }
    CBurnStatus* GetStatusDialog() const { return m_pStatusDlg; }
    // A two-part compilation hands its run's status dialog to its parts.
    void SetStatusDialog(CBurnStatus* dialog) { m_pStatusDlg = dialog; }
    int GetStartAddress() const { return m_nStartAddress; }
    void SetStartAddress(int address) { m_nStartAddress = address; }

protected:
    CCompilationDoc* m_pParentDoc = nullptr;
    // While a part's change goes to this document's views through UpdateAllViews: that part, so
    // that a document of several parts tells the views of the part that changed (another part's
    // views read the hints as their own).
    CCompilationDoc* m_pUpdatingPart = nullptr;
    CBurnSettings m_burnSettings;
    CBurnStatus* m_pStatusDlg = nullptr;
    int m_nStartAddress = 0;

    friend class CBurnRun;
};

// The folder of a file path: the path up to its last separator (backslash or slash), without
// it; "" when there is none.
CString FolderOfPath(LPCSTR path);

// Around disc operations the mount driver stops watching the recorder's drive letter (and the
// other drives' monitoring switch). A null recorder is the current recorder. Both answer
// non-zero when the mount driver took the requests, 0 without a mount driver.
int SuspendDriveMonitoring(CRecorder* recorder);
int ResumeDriveMonitoring(CRecorder* recorder);
