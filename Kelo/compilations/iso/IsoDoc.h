// The document of an ISO, boot or hybrid compilation: the entry tree with the folder tree of its
// sources, the volume and name options, the boot and hybrid settings, the multisession state and
// a one-step undo. It names the entries by the ISO 9660 and Joliet rules, saves and loads the
// compilation file (.kdi, .kdb, .kdh; also the multisession information file on a disc) and
// hands the compilation to the ISO generator through its compilation interface.
#pragma once

#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/BurnStampArray.h"
#include "Kelo/compilation/burn/MultiSessionInfoFile.h"
#include "Kelo/compilations/iso/IsoDocInterface.h"
#include "Kelo/compilations/iso/IsoList.h"
#include "Kelo/compilations/iso/IsoListEntry.h"
#include "Kelo/compilations/iso/IsoSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCDStamp;
class CCmdUI;
class CDC;
class CPrintInfo;
class CProgressCallback;
class CDRDriver;
class CIsoInfoFileEntry;
class CPathTree;
class CTrackInfo;
class PFile;

// The view hints of the document.
constexpr LPARAM kHintRebuild = 0;
constexpr LPARAM kHintRepaint = 67;
constexpr LPARAM kHintEntryGoing = 68;
constexpr LPARAM kHintEntriesRemoved = 69;
constexpr LPARAM kHintEntryBack = 70;

// The character-conversion table the name rules apply (UTF-8 text): the user's pairs are
// applied in every character set, once each; the built-in pairs in the ISO 9660 and DOS sets,
// every occurrence. The application sets them when it loads its table.
struct CIsoConversionLists {
    std::vector<std::pair<std::string, std::string>> user;
    std::vector<std::pair<std::string, std::string>> builtIn;
};
void SetIsoConversionLists(const CIsoConversionLists& lists);
const CIsoConversionLists& GetIsoConversionLists();
// The same pairs as ANSI bytes, the form the name rules replace in (made when they are set).
const CIsoConversionLists& GetIsoAnsiConversionLists();

// The defaults a new document takes from the application's settings.
struct CIsoDocDefaults {
    int joliet = 1;
    int xa = 0;
    int multiSessionType = kMultiSessionNone;
    // The multisession options: replace changed files, how a change is told (the replace kinds
    // of IsoRefresh.h), remove entries whose source is gone, add new files of source folders,
    // ask before refreshing a continued compilation.
    int multiSessionReplace = 1;
    int multiSessionReplaceKind = 1;
    int multiSessionRemove = 0;
    int multiSessionAdd = 1;
    int multiSessionAsk = 0;
};
void SetIsoDocDefaults(const CIsoDocDefaults& defaults);
const CIsoDocDefaults& GetIsoDocDefaults();
// Told when a document changes the defaults (a compilation made from the settings of another);
// the application writes them into its settings.
void SetIsoDocDefaultsListener(std::function<void(const CIsoDocDefaults&)> listener);

// Search criteria of the Find dialog and the last hit.
struct CIsoFindCriteria {
    CIsoListEntry* entry = nullptr;
    CIsoList* list = nullptr;
    int index = 0;
    int kind = 0;
    std::uint64_t size = 0;
    CString text;
};

// What ends the import of a session beside the reader's own failures: a file of 2 GB or more, a
// folder of more entries than a compilation holds in one folder, a tree larger or deeper than a
// compilation holds. The session cannot be continued; the last record names what it holds.
constexpr int kImportFileTooLarge = 93;
constexpr int kImportFolderTooLarge = 94;
constexpr int kImportTreeTooLarge = 95;

class CIsoDoc : public CCompilationDoc, public CInfoFileSource {
    DECLARE_DYNCREATE(CIsoDoc)
public:
    CIsoDoc();
    ~CIsoDoc() override;
    CIsoDoc(const CIsoDoc&) = delete;
    CIsoDoc& operator=(const CIsoDoc&) = delete;

    // The file's version string.
    static constexpr char kVersion[] = "KeloISO0.02.03";

    // ---- CCompilationDoc
    // Prepares the run: boot image or HFS partition, ISO and Joliet names, the write order;
    // "ISOSOURCE.DLL", "HYBRIDSOURCE.DLL" or null (records say why).
    const char* GetGeneratorName() override;
    void OnBurnFinished(int written) override;
    int UpdateMultiSessionInfo() override;
    // int forms for the burn routine, held to INT_MAX; GetTotalBytes is the 64-bit sum.
    int GetSizeInBytes(int* bytes) override;
    int GetSizeInBlocks(int* blocks) override;
    void SetCompilationType(int type) override;
    int IsEmpty() override;
    CCDStamp* GetPreviousDiscStamp() override { return m_pPreviousStamp.get(); }
    void CopySettingsFrom(CCompilationDoc* source) override;
    // The compilation's pages of the sheet; the pages' library installs how they are made.
    void AddPropertyPages(CNewDlog* sheet, int isNew) override;
    using PropertyPageAdder = std::function<void(CIsoDoc& doc, CNewDlog* sheet, int isNew)>;
    static void SetPropertyPageAdder(PropertyPageAdder adder);
    int UsesSourceFiles() override { return 1; }
    int NeedsEmptyDisc() override { return 0; }
    int NeedsDiscAtOnce() override { return 0; }
    int GetBlockSize() override { return 2048; }
    // A compilation that continues a disc imports the session the user picks from the disc in
    // the current recorder; 0 when the new document must be given up.
    int ContinuePreviousSession() override;

    // ---- CDocument
    void Serialize(CArchive& ar) override;
    void DeleteContents() override {}
    BOOL OnNewDocument() override;
    // Loads the file, then refreshes the compilation against its sources without a message.
    BOOL OnOpenDocument(LPCTSTR pathName) override;
    // While the information file of a disc is opened, a file that cannot be read is named as
    // the disc's file (the copy opened is the program's own).
    void ReportSaveLoadException(LPCTSTR pathName, CException* e, BOOL saving,
                                 UINT defaultId) override;

    // ---- CInfoFileSource
    void SetInfoFileFlag(int on) override { m_bInfoFile = on; }
    void SerializeCompilation(CArchive& ar) override { Serialize(ar); }

    CIsoCompilationInterface* GetInterface() { return &m_interface; }

    // ---- the tree
    CIsoListEntry* GetRoot() const { return m_pRoot; }
    CIsoList* GetRootList() const { return m_pRoot->GetChildren(); }
    CPathTree& GetPathTree() { return *m_pPathTree; }
    CBurnStampArray& GetBurnStamps() { return *m_pStamps; }
    // The path tree entries refer to while they are archived (the new tree during a load).
    CPathTree& GetArchivePathTree() { return m_pArchiveTree ? *m_pArchiveTree : *m_pPathTree; }
    CIsoListEntry* GetFirstWrite() const { return m_pFirstWrite; }

    // Adds the file or folder at a POSIX path to list (the root list for null) with its whole
    // subtree; 1 when it was added. Refusals are recorded (CIsoDocError).
    int AddLocalPath(const char* path, CIsoList* list = nullptr);
    // Adds what a folder on disk holds to list (the root list for null), recursively.
    int AddFolderContentsOf(const char* folder, CIsoList* list = nullptr);
    // Scans folder into list (the children of an entry whose source is folder). A folder that
    // would lie deeper than kMaxFolderNesting is left out with a record.
    int ScanFolderInto(const std::string& folder, CIsoList* list);
    // The level of list's entries in the compilation: 1 for the root list's.
    int LevelOfEntries(const CIsoList* list) const;
    int CountEntries(CIsoList* list = nullptr) const;
    int CountFolders(CIsoList* list = nullptr) const;
    void DeleteEntryList(CIsoList* list, BOOL deleteList);
    BOOL BuildEntryPath(CString& path, CIsoListEntry* entry, CIsoList* list = nullptr);
    void RemoveEntry(CIsoListEntry* entry, CIsoList* list, int index);
    // Records an addition for Undo (the caller has put entry into list).
    void RecordAdded(CIsoListEntry* entry, CIsoList* list);
    // Records the fields of an entry before its marks or priority change, for Undo.
    void RecordChanged(CIsoListEntry* entry);
    void Undo();
    void ClearUndo();
    BOOL CanUndo() const { return !m_undo.empty(); }
    int HasMissingEntries(CIsoList* list = nullptr);
    void GetEntryStatistics(CIsoListEntry* entry, std::uint64_t* bytes, std::uint64_t* blockBytes,
                            int* files, int* folders);
    std::uint64_t SumNewSizes(CIsoList* list, std::uint64_t* blockBytes);
    std::uint64_t SumOldSizes(CIsoList* list, std::uint64_t* blockBytes);
    // The bytes the compilation takes: files rounded to 2048, the boot image, the partition.
    std::uint64_t GetTotalBytes();
    int FindNextEntry(CIsoFindCriteria& criteria, std::vector<CIsoList*>& pending);

    // ---- names
    void GetIsoName(CIsoListEntry* entry, CString& out, int view);
    void GetIsoName(CIsoListEntry* entry, CString& out);
    void MakeVolumeLabel(CString& label);
    void MakeIsoName(CString& name, short number, BOOL folder);
    BOOL IsValidIsoName(CString& name, BOOL folder);
    // Works on the name's ANSI bytes (one byte a character).
    std::string FitIsoName(const std::string& ansiName, int number, BOOL folder) const;
    void NumberDuplicateNames(CIsoList* children);
    std::uint64_t GenerateIsoNames(CIsoList* folder);
    void SanitizeDescriptorField(CString& text, int width, BOOL dCharacters, BOOL allowDot,
                                 BOOL allowSemicolon, BOOL toOem);
    // The name the desktop shows of an entry: what the user renamed it to, else its long name.
    static const CString& JolietSourceOf(const CIsoListEntry* entry);
    // The Joliet name of an entry: JolietSourceOf as UCS-2, each character Joliet keeps out of
    // names as "_" (and bytes that are no UTF-8 as U+FFFD); a name over 64 characters, or one
    // so changed with a number above 1, is shortened as ISO names are (extension kept, no
    // trailing blank or dot, number - 1 appended when number is above 1). True when shortened
    // or changed.
    static bool MakeJolietName(CIsoListEntry* entry, int number = 1);
    // Makes every Joliet name; shortened or changed names are numbered until they differ (case
    // aside) from their siblings' and are listed in one CMakeJolietNamesError warning. TRUE.
    BOOL CheckJolietNames();
    void ClearIsoNames(CIsoList* folder = nullptr);
    void ClearJolietNames();
    CIsoListEntry* CreateNewFolder(CIsoList* children, int position);
    BOOL RenameEntry(CIsoListEntry* entry, CIsoList* siblings, const CString& newName);
    // The files of the tree chained in write order (priority 0, 1, 2; tree order within one).
    void SortByPriority();

    // ---- settings: one record, handed out whole and set whole
    const CIsoSettings& GetSettings() const { return m_settings; }
    void SetSettings(const CIsoSettings& settings) { m_settings = settings; }
    // ---- the settings as the property pages see them; every setter stores only what differs
    // and answers TRUE when anything changed.
    // level: 0 = Level 1 (stored 1), 1 = Level 2 (stored 3); a stored level of another value
    // leaves *level as it is, and a level of another value is not stored.
    void GetFileOptions(int* level, int* charSet, int* joliet, int* deepPaths, int* longPaths,
                        int* xa) const;
    BOOL SetFileOptions(int level, int charSet, int joliet, int deepPaths, int longPaths, int xa);
    void GetDescriptorTexts(CString texts[kTextCount]) const;
    BOOL SetDescriptorTexts(const CString texts[kTextCount]);
    void GetVolumeDates(std::int64_t dates[kDateCount]) const;
    BOOL SetVolumeDates(const std::int64_t dates[kDateCount]);
    // radio: 0 date of each file, 1 date of the write, 2 the fixed date (the stored modes 0,
    // 2, 1). The fixed date is stored without counting as a change.
    void GetDateMode(int* radio, std::int64_t* fixedDate) const;
    BOOL SetDateMode(int radio, std::int64_t fixedDate);
    void GetMultisessionOptions(int* type, int* replace, int* replaceKind, int* removeDeleted,
                                int* addNew, int* alwaysAsk) const;
    BOOL SetMultisessionOptions(int type, int replace, int replaceKind, int removeDeleted,
                                int addNew, int alwaysAsk);
    // A folder came into the tree (the count the file keeps of them).
    void CountFolderAdded() { ++m_nFolderCounter; }

    // ---- writing and continuing a disc
    // Write CD (the compilation window's): after the write sheet the test of the path limits;
    // a written run marks the document changed. Afterwards the document goes on from the disc's
    // last session when the user chose to, and one that can no longer continue its disc is
    // closed, its changes saved or dropped as the user says.
    BOOL PrepareWrite() override;
    CCompilationInterface* GetWriteCompilation() override;
    void AfterWrite() override;
    // A recorder that writes what the compilation needs (XA, a real drive for a multisession
    // disc), and something to write.
    BOOL CanWriteCD() override;
    // Tests the folder depth and path lengths against the disc format's limits; with
    // violations the user sees them and may lift the limits (TRUE) or stop (FALSE).
    BOOL CheckPathLimits();
    // Shows the folders too deep and the paths too long; IDOK goes on. The compilation's
    // dialog installs itself; without it a message box asks.
    using PathLimitQuestion =
        std::function<int(const std::vector<CString>& deep, const std::vector<CString>& long_)>;
    static void SetPathLimitQuestion(PathLimitQuestion question);
    // The multisession information file's entry in the root list while a run lasts, or null.
    CIsoInfoFileEntry* GetInfoFileEntry() const { return m_pInfoEntry; }
    // Set when the disc could not be identified after a written run: the document cannot go
    // on continuing that disc.
    int MustClose() const { return m_bMustClose; }
    // Every entry's status after a written run or an import: 0 without data on an earlier
    // session, else 1 with its local source and 2 without one.
    void RefreshEntryStatus();
    // A written run: a burn stamp of now, which the root refers to as its last write.
    void StampWrite();
    int GetSelectedTrack() const { return m_nSelectedTrack; }
    // Before a session that continues a disc is written: the disc in the recorder must still
    // end with the session this compilation was continued from (the same fingerprint, and the
    // same start and volume descriptor of its last data track). When it does not, the user is
    // told and may have the disc's current last session taken in after the run; 0 stops the run
    // before anything is written.
    int CheckContinuedDisc() override;
    // Where the continued session starts and the check value of its first volume descriptor;
    // -1 when the compilation does not know (an older file, or not continuing a disc).
    int GetSessionStart() const { return m_nSessionStart; }
    DWORD GetSessionCheck() const { return m_dwSessionCheck; }
    // Replaces the tree with the last session of the disc in the current recorder, as a new
    // compilation continuing that disc would take it; 1 when it was taken in.
    int TakeInLastSession();
    // The source paths of entries the user removed: a refresh does not bring them back until
    // the user adds them again.
    const std::set<std::string>& GetRemovedSources() const { return m_removedSources; }
    bool IsRemovedSource(const std::string& path) const { return m_removedSources.count(path); }
    void ForgetRemovedSources(const std::string& path);

    // Picks the track of the disc that a continued compilation goes on from: the index into
    // tracks and IDOK, or another answer to give up. Without one the last data track is taken.
    using TrackChooser = std::function<int(CDRDriver* driver, CTrackInfo* tracks, int* index)>;
    static void SetTrackChooser(TrackChooser chooser);
    // Imports a session that carries no information file through the ISO file-system reader:
    // the descriptor texts and the tree of the session starting at startBlock. Answers 1 when
    // imported; throws an int message code (90, 91, 92, or one of kImportFileTooLarge to
    // kImportTreeTooLarge with a record that names the file or folder) when not. Without one the
    // reader library ISOREADER.DLL is loaded for the import (ReadSessionThroughIsoReader).
    using SessionReader = std::function<int(CIsoDoc& doc, CDRDriver* driver, int startBlock)>;
    static void SetSessionReader(SessionReader reader);
    // Clears the archive attribute of a source file after it was written; the program's file
    // layer installs its own, tests watch the calls.
    using ArchiveBitClearer = std::function<void(const CString& posixPath)>;
    static void SetArchiveBitClearer(ArchiveBitClearer clearer);

    // Opens the HFS partition of a hybrid compilation for a run; null when it cannot be read.
    // The program's hard-disk reader installs itself here; tests install a file.
    using PartitionOpener = std::function<PFile*(const CIsoDoc& doc)>;
    static void SetPartitionOpener(PartitionOpener opener);

    // What the HFS partition's file of a hybrid compilation holds, by the HFS or HFS Plus volume
    // header 1024 bytes in: the bytes the volume occupies (claimed) against the file's (size).
    // The generator copies the partition as bytes, so a file that holds no whole volume makes a
    // disc whose Mac side no Mac mounts. The file is left at its start.
    struct HybridVolume {
        enum Kind { kWhole, kUnreadable, kNoHeader, kCutShort } kind = kUnreadable;
        std::uint64_t claimed = 0;
        std::uint64_t size = 0;
    };
    static HybridVolume ExamineHybridVolume(PFile& volume);

    // ---- document commands
    // Compilation Info names a boot or hybrid compilation under its own template.
    int GetInfoType() override;
    // "Refresh Compilation" (always enabled).
    void OnRefreshCompilation();
    void OnUpdateRefreshCompilation(CCmdUI* pCmdUI);
    // Refreshes the whole tree against the source files and reports the removed and added
    // counts; silent: no message and no view update (the refresh that follows every open).
    void RefreshCompilation(BOOL silent);
    // Refreshes folder (the root list for null, which also resets the counters) and everything
    // below it; a continued compilation is refreshed against its previous session instead. 1
    // when the refresh ran to its end.
    int RefreshFolder(CIsoList* folder, int* added, int* removed, BOOL silent);
    // Removes the entries with status 2 (no local source), children before their folder.
    void RemoveMissing(CIsoList* folder, int* removed);
    // Gives status 3 to the folders above new or changed entries; TRUE when folder holds any.
    BOOL MarkChangedFolders(CIsoList* folder);
    // The refresh of a continued compilation: every entry against its source by the
    // multisession options, then the statuses, and the counts in a message when any is
    // non-zero. 1 when the walk went through.
    int RefreshAgainstPreviousSession(BOOL silent);

    // The refresh's progress window (a CDlgRefreshProgress in the program); null: none.
    using RefreshProgressFactory = std::function<std::shared_ptr<CProgressCallback>(CWnd* parent)>;
    static void SetRefreshProgressFactory(RefreshProgressFactory factory);
    // A started progress window of that factory, or null.
    static std::shared_ptr<CProgressCallback> MakeRefreshProgress();
    // "Replace Files" before a continued compilation is refreshed (with the always-ask option):
    // may change the document's multisession options; IDOK goes on. Without one the refresh
    // goes on with the options as they are.
    using ReplaceOptionsQuestion = std::function<int(CIsoDoc& doc)>;
    static void SetReplaceOptionsQuestion(ReplaceOptionsQuestion question);

    // ---- printing of the tree (the ISO views call it)
    // One page: the header, the tree's lines of the page and, with a title, the footer with
    // the title and the page number. pInfo->m_lpUserData points at the lines per page (int).
    void PrintPage(CDC* pDC, CPrintInfo* pInfo);
    // The lines of the tree a page of the device holds below the header and above the footer.
    static int PrintLinesPerPage(CDC* pDC, const CRect& page);
    // Where a page is printed: the page less its margins.
    static CRect PrintArea(CDC* pDC, const CRect& page);
    // The tree's lines of the page from *y on, numbering lines from *lines over the whole tree.
    void PrintTree(CDC* pDC, CPrintInfo* pInfo, CIsoList* folder, int* y, int* lines);
    // The page header.
    static constexpr char kPrintHeader[] = "kelo - caldra";

private:
    friend class CIsoDocInterface;
    struct UndoRecord {
        CIsoListEntry* entry = nullptr;
        std::unique_ptr<CIsoListEntry> saved;
        CIsoList* list = nullptr;
        int index = -1;
        int kind = 0; // 0 added, 1 removed, 3 renamed
    };

    void StoreFile(CArchive& ar);
    void LoadFile(CArchive& ar);
    void ReadTags(CArchive& ar);
    void FreeRunFiles();
    void ResetNewFileLocations();
    BOOL InsertInfoFile();
    void RemoveInfoFile();
    int ImportFromInfoFile(CDRDriver* driver, PFile& track, int start, int blocks,
                           const unsigned char* marker);
    // Takes over the session of track index of the disc (ContinuePreviousSession without the
    // choice of the track).
    int ContinueTrack(CDRDriver* driver, CTrackInfo* tracks, int index);
    // Keeps where the session at start lies and the check value of its volume descriptor.
    void KeepSessionIdentity(CDRDriver* driver, int start);
    void RememberRemovedSources(CIsoListEntry* entry);
    void ConfirmSourceFolders();
    std::uint64_t GenerateFolderNames(CIsoList* folder, int& done, int total, int& lastPercent);
    // Numbers the children's names as NumberDuplicateNames does and puts, in firstNames, the
    // disc name of each child that keeps number 1 (empty for the others).
    void NumberDuplicateNames(CIsoList* children, std::vector<std::string>* firstNames);
    void NumberNames(CIsoList* children) { NumberDuplicateNames(children); }
    std::string IsoNameOf(const CString& utf8, short number, bool folder);
    std::string FittedIsoNameOf(const CString& utf8, short number, bool folder);

    CIsoSettings m_settings;
    // The lists of the tree as the file counts them, and the folders added.
    DWORD m_dwListCount = 0;
    int m_nFolderCounter = 0;
    CIsoDocInterface m_interface{*this};
    CIsoListEntry* m_pRoot = nullptr;
    std::unique_ptr<CPathTree> m_pPathTree;
    CPathTree* m_pArchiveTree = nullptr;
    std::vector<UndoRecord> m_undo;
    CIsoListEntry* m_pFirstWrite = nullptr;
    std::unique_ptr<CBurnStampArray> m_pStamps;
    int m_bInfoFile = 0;
    std::unique_ptr<CCDStamp> m_pPreviousStamp;
    PFile* m_pBootFile = nullptr;
    PFile* m_pHybridFile = nullptr;
    CIsoInfoFileEntry* m_pInfoEntry = nullptr;
    int m_bMustClose = 0;
    int m_nSelectedTrack = -1;
    int m_nSessionStart = -1;
    DWORD m_dwSessionCheck = 0;
    std::set<std::string> m_removedSources;
    // The user asked, in the stale-disc warning, for the disc's last session to be taken in.
    bool m_bTakeInAfterRun = false;
    // The refresh's progress window while a refresh runs.
    std::shared_ptr<CProgressCallback> m_pRefreshProgress;
    // Set while the multisession information file is opened: its sources are confirmed first.
    int m_bOpeningInfoFile = 0;
    // The information file's name on the disc, while it is opened.
    std::string m_openingInfoFile;
    void PrintTreeLines(CDC* pDC, CPrintInfo* pInfo, CIsoList* folder, int depth, int* y,
                        int* lines);
    int RefreshSession(BOOL walkStatus, int* removed, int* added, unsigned* replaced);
};

// The message of a continued compilation's refresh with its three counts and the files it
// added (AddedFilesText).
void ShowSessionRefreshCounts(int removed, int added, unsigned replaced, const CString& addedFiles);
// The tree paths ("\\Docs\\a.txt") of the compilation's files.
std::set<std::string> CompilationFilePaths(CIsoDoc& doc);
// The files of the compilation not among before, named for a refresh's message (empty when
// there are none).
CString AddedFilesText(const std::set<std::string>& before, CIsoDoc& doc);
constexpr char kSessionRefreshComplete[] =
    "Refresh complete !\n\n%ld files have been removed,\n%ld files have been added\nand %ld "
    "files have been replaced.";

// The reader road of a continued disc through the ISO file-system reader library: the
// descriptor texts and the tree of the session at startBlock (the Joliet tree when the document
// writes Joliet names and the disc has one). Answers 1; throws 90, 91 or 92 as the seam says.
int ReadSessionThroughIsoReader(CIsoDoc& doc, CDRDriver* driver, int startBlock);
