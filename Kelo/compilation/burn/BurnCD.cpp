// The burn routine: one synchronous run that connects the compilation document, a generator
// library loaded by name, the transfer engine and the driver of the current recorder, and takes
// the user through the disc prompts, the capacity check, the optional cache pass, the speed
// measurement through the image recorder, the simulation and the write passes.
//
// The run is strictly sequential. "Stopped" means m_nStop is non-zero; every step after the first
// stop is skipped unless it says otherwise, and every run ends with End (the document is told the
// outcome, the status dialog finishes) and CleanUp (everything opened is closed again).
#include "Kelo/compilation/CompilationDoc.h"
#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/compilation/burn/BurnPrompts.h"
#include "Kelo/compilation/burn/BurnResource.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilation/burn/DiscFit.h"
#include "Kelo/compilation/burn/DriverCalls.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "base/TempPFile.h"
#include "base/WinPFile.h"
#include "base/WinPFileError.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/TrackGenerator.h"
#include "interfaces/Transfer.h"
#include "loader/PluginLibrary.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ReplacementFile.h"
#include "platform/win32/Volume.h"

#include <limits>
#include <memory>
#include <new>

namespace {

// The source name of every failure this routine forwards to a driver.
constexpr const char kBurnSource[] = "Burncd";

// Phase codes of the run beside those of the passes (BurnStatus.h).
constexpr int kPhaseTooLarge = 41;
constexpr int kPhasePrepareFailed = 56;
// The done, failed and aborted phases follow the start phase.
constexpr int kPhaseDone = 1;
constexpr int kPhaseFailed = 2;
constexpr int kPhaseAborted = 3;

// Stop codes of the run's own.
constexpr int kStopped = 1;
constexpr int kWrongDisc = -1;
// A pass that returned success but left a fatal record (a file that could not be read and went
// onto the disc as zeros, for instance) has not written the compilation.
constexpr int kSpoiledPass = -2;

constexpr unsigned kDefaultCapacity = 360000;
// What a round of the disc check answers when it asks for no other disc.
constexpr UINT kDiscCheckOver = 0;
// MB a session's lead-in and lead-out take, for the message of a full multisession disc.
constexpr int kFirstSessionMB = 23;
constexpr int kNextSessionMB = 14;

constexpr unsigned long kTransferVersion = 0x20006;
constexpr double kCacheLimitMax = 2097152000.0;
constexpr int kCacheClustersMin = 4;
// At most this many speeds are walked; a driver that never answers 0 cannot hold the run.
constexpr int kMaxSpeedSteps = 64;
constexpr UINT kSaveImageFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT;
static_assert(kSaveImageFlags == 0x406);
constexpr UINT kSystemCheckBox = MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2;
static_assert(kSystemCheckBox == 0x114);

// The newest fatal record of the list, walking towards older ones.
CKeloError* NewestFatal() {
    for (CKeloError* e = CKeloError::GetLast(); e; e = e->GetPrevious())
        if (e->Fatal())
            return e;
    return nullptr;
}

// True when a fatal record is newer than mark (the whole list for a null mark). A mark that was
// trimmed away ends the walk at the list's oldest record.
bool FatalSince(const CKeloError* mark) {
    for (CKeloError* e = CKeloError::GetLast(); e && e != mark; e = e->GetPrevious())
        if (e->Fatal())
            return true;
    return false;
}

// The drive of a path as the volume functions take it: "X:\" for a path with a drive letter,
// else the folder itself.
CString VolumeOf(const CString& path, bool isFile) {
    if (path.GetLength() >= 2 && path[1] == ':')
        return path.Left(2) + "\\";
    if (!isFile)
        return path;
    CString folder = FolderOfPath(path);
    return folder.IsEmpty() ? CString(".") : folder;
}

// Free bytes of a volume, or false when they cannot be read.
bool FreeSpace(const CString& volume, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
               DWORD* freeClusters) {
    DWORD total = 0;
    return GetDiskFreeSpace(volume, sectorsPerCluster, bytesPerSector, freeClusters, &total) != 0;
}

// The recorder's write speeds from speed downwards, walked while they are faster than rate; the
// last one reached. A 0 answer or one that is not slower ends the walk.
int WriteSpeedDownTo(CRecorder& recorder, int speed, int rate) {
    for (int i = 0; i < kMaxSpeedSteps && rate < speed; ++i) {
        const int lower = recorder.GetLowerWriteSpeed(speed);
        if (lower == 0 || lower >= speed)
            break;
        speed = lower;
    }
    return speed;
}

// The speed asked for, at most the recorder's fastest: the settings' "as fast as it can" and a
// speed kept from a faster recorder are this recorder's top speed, as the write sheet shows them.
int OfferedWriteSpeed(CRecorder& recorder, int speed) {
    const int fastest = recorder.GetMaxWriteSpeed();
    return fastest > 0 && speed > fastest ? fastest : speed;
}

// The slowest write speed the recorder offers from speed down (speed itself when it offers none
// below).
int SlowestWriteSpeed(CRecorder& recorder, int speed) {
    return WriteSpeedDownTo(recorder, speed, std::numeric_limits<int>::min());
}

// A document of the CD copy (which derives from the image document) is recognised by its
// registered class.
bool IsDiscCopyDocument(CCompilationDoc* document) {
    const CRuntimeClass* copy = CRuntimeClass::FromName("CDiscCopyDoc");
    return copy && document->IsKindOf(copy);
}

} // namespace

class CBurnRun {
public:
    CBurnRun(CCompilationDoc& document, CCompilationInterface* compilation)
        : m_doc(document), m_pCompilation(compilation) {}

    void Run();

private:
    bool Stopped() const { return m_nStop != 0; }
    bool Cancelled() const { return m_pStatus && m_pStatus->GetCancel(); }
    bool AnyPass() const {
        return m_settings.m_bDetermineSpeed || m_settings.m_bSimulate || m_settings.m_bWrite;
    }

    // Failures of the driver that are only logged.
    void Log(CDRDriver* driver, int line, int code) {
        if (driver && code != 0)
            driver->LogError(kBurnSource, line, code);
    }
    void Phase(int code) {
        if (m_pProgress)
            m_pProgress->PostPhaseMessage(code);
    }
    // The frame's closing phase: aborted, failed or done.
    void EndPass(int startPhase, int result) {
        if (Cancelled())
            Phase(startPhase + kPhaseAborted);
        else if (result != 0)
            Phase(startPhase + kPhaseFailed);
        else
            Phase(startPhase + kPhaseDone);
    }
    // Modal dialogs of the run keep the status dialog's list still.
    void Inactive() {
        if (m_pStatus)
            m_pStatus->SetActive(0);
    }
    void Active() {
        if (m_pStatus)
            m_pStatus->SetActive(1);
    }
    int Box(UINT id, UINT type) {
        Inactive();
        const int answer = AfxMessageBox(id, type);
        Active();
        return answer;
    }
    int WaitForDisc(UINT id, CCDStamp* stamp) {
        Inactive();
        const int result = RunWaitForDisc(id, stamp);
        Active();
        return result;
    }
    int FirstTrackMode() {
        int unused = 0;
        return m_pGenerator->GetFirstTrackMode(m_pCompilation, &unused);
    }
    void RewindCache() {
        if (m_pCacheFile)
            m_pCacheFile->Seek(kPFileBegin, 0);
    }
    // One Generate of a pass; a success that left a fatal record counts as spoiled.
    int Generate() {
        const CKeloError* mark = CKeloError::GetLast();
        int result = m_pGenerator->Generate(m_pProgress, m_pTransfer, 1, 1);
        if (result == 0 && FatalSince(mark))
            result = kSpoiledPass;
        return result;
    }
    // The run did not end as asked: a pass failed or was cancelled.
    bool Failed() const { return m_nStop != 0 || Cancelled(); }
    // The disc takes its writing where it took it when the run began: a pass that failed before
    // it wrote anything left it as it was, for the next run to use (ejected, it waited in an
    // open tray while the next run asked for it).
    bool DiscUnchanged() {
        const CKeloError* mark = CKeloError::GetLast();
        int lba = 0;
        const bool same = m_pDriver->FirstWriteableAddress(FirstTrackMode(), &lba) == 0 &&
                          lba == m_doc.m_nStartAddress;
        CKeloError::RollbackTo(mark);
        return same;
    }
    // The document learns the outcome of a run that asked for the generator name.
    void TellDocument(int written) {
        if (!m_bNameAsked || m_bDocumentTold)
            return;
        m_bDocumentTold = true;
        Inactive();
        m_doc.OnBurnFinished(written);
        Active();
    }

    void SetUp();
    void CheckRecorder();
    void OpenGenerator();
    bool FirstPrompt();
    bool CheckDisc();
    UINT ExamineDisc();
    bool ReadStartAddress();
    bool FinalizeToFit();
    bool ExchangeDisc(UINT message);
    void ReportFullMultisessionDisc();
    void ChooseTarget();
    void ChooseImageFile();
    void KeepImage();
    void SystemCheck();
    bool Prepare();
    void OpenCache();
    void CachePass();
    void MeasureSpeed();
    void ApplyWriteSpeed();
    void Simulate();
    void ChangeOver();
    void WritePasses();
    void End();
    void CleanUp();

    CCompilationDoc& m_doc;
    CCompilationInterface* m_pCompilation;
    CBurnSettings m_settings;
    int m_nMonitoringSuspended = 0;
    CRecorder* m_pRecorder = nullptr;
    CDRDriver* m_pDriver = nullptr;
    CCDStamp* m_pStamp = nullptr;
    CBurnStatus* m_pStatus = nullptr;
    CBurnProgress* m_pProgress = nullptr;
    CPluginLibrary m_generatorLibrary;
    CTrackGenerator* m_pGenerator = nullptr;
    PFN_CloseGenerator m_pfnCloseGenerator = nullptr;
    CTransfer* m_pTransfer = nullptr;
    int m_nStop = 0;
    bool m_bNameAsked = false;
    bool m_bDocumentTold = false;
    bool m_bMediumLocked = false;
    bool m_bEjectAtEnd = false;
    bool m_bPrepared = false;
    int m_nCopiesWritten = 0;
    unsigned m_nDiscCapacity = kDefaultCapacity;
    unsigned long m_nBlocks = 0;
    unsigned long m_nBytes = 0;
    unsigned m_nFree = 0;
    unsigned m_nCapacity = kDefaultCapacity;
    WinPFile* m_pImageFile = nullptr;
    std::unique_ptr<CReplacementFile> m_pImageTarget; // where m_pImageFile grows, and its name
    CString m_strImagePath;
    TempPFile* m_pCacheFile = nullptr;
    bool m_bCaching = false;
    unsigned long m_nCacheLimit = 0;
    int m_nMeasuredSpeed = 0;
};

int CCompilationDoc::BurnCD(CCompilationInterface* compilation) {
    CBurnRun run(*this, compilation);
    run.Run();
    return 0;
}

void CBurnRun::Run() {
    SetUp();
    if (!Stopped())
        CheckRecorder();
    if (!Stopped())
        OpenGenerator();
    if (!Stopped() && !FirstPrompt()) {
        CleanUp();
        return;
    }
    if (!Stopped() && AnyPass()) {
        m_bMediumLocked = true;
        if (int result = m_pDriver->LockMedium(1)) {
            Log(m_pDriver, __LINE__, result);
            m_nStop = result;
        }
    }
    if (!Stopped() && !CheckDisc()) {
        CleanUp();
        return;
    }
    if (!Stopped() && AnyPass()) {
        int capacity = 0;
        m_nStop = m_pDriver->GetCapacity(&capacity);
        m_nCapacity = static_cast<unsigned>(capacity);
    }
    if (!Stopped())
        ChooseTarget();
    if (!Stopped() && !Cancelled()) {
        if (!Prepare()) {
            CleanUp();
            return;
        }
        if (!Stopped()) {
            OpenCache();
            CachePass();
        }
        if (!Stopped() && !Cancelled()) {
            m_nMeasuredSpeed = m_settings.m_nWriteSpeed;
            MeasureSpeed();
            ApplyWriteSpeed();
            Simulate();
            ChangeOver();
            WritePasses();
        }
        if (m_bPrepared)
            m_pGenerator->Cleanup(m_pProgress);
    }
    End();
    CleanUp();
}

// Monitoring, the settings copy, the driver, the stamp and the status dialog.
void CBurnRun::SetUp() {
    m_nMonitoringSuspended = SuspendDriveMonitoring(nullptr);
    m_settings = m_doc.m_burnSettings;
    m_pRecorder = GetCurrentRecorder();
    m_pDriver = m_pRecorder ? m_pRecorder->GetDriver() : nullptr;
    m_pStamp = m_doc.GetPreviousDiscStamp();
    if (CWnd* main = AfxGetMainWnd())
        main->EnableWindow(FALSE);

    m_pStatus = m_doc.CreateStatusDialog();
    m_doc.m_pStatusDlg = m_pStatus;
    if (!m_pStatus)
        m_nStop = kStopped;
    else
        m_pProgress = m_pStatus->GetProgress();
}

// What the recorder can do.
void CBurnRun::CheckRecorder() {
    if (!m_pDriver) {
        Box(IDS_RECORDER_NOT_AVAILABLE, MB_ICONSTOP);
        m_nStop = kStopped;
        return;
    }
    CAPVALUE methods = 0;
    m_pDriver->GetCapability(CDRCAP_DAOMODES, &methods);
    if (m_doc.NeedsDiscAtOnce() && (methods & 3) == 0) {
        Box(IDS_NO_DISC_AT_ONCE, MB_ICONSTOP);
        m_nStop = kStopped;
        return;
    }
    CAPVALUE canSimulate = -1;
    CAPVALUE canWrite = -1;
    m_pDriver->GetCapability(CDRCAP_TESTWRITE, &canSimulate);
    m_pDriver->GetCapability(CDRCAP_WRITE, &canWrite);
    if (canSimulate != 1)
        m_settings.m_bSimulate = 0;
    if (canWrite != 1)
        m_settings.m_bWrite = 0;
    SetProgress(*m_pDriver, m_pProgress);
}

// The generator library, the generator and the transfer.
void CBurnRun::OpenGenerator() {
    m_bNameAsked = true;
    const char* name = m_doc.GetGeneratorName();
    if (!name) {
        m_nStop = kStopped;
        return;
    }
    m_settings.m_nWriteSpeed = OfferedWriteSpeed(*m_pRecorder, m_doc.m_burnSettings.m_nWriteSpeed);

    PFN_OpenGenerator open = nullptr;
    if (m_generatorLibrary.Load(name, Entry("OpenGenerator", open),
                                Entry("CloseGenerator", m_pfnCloseGenerator))) {
        m_pGenerator = open();
        if (m_pProgress)
            m_pTransfer = OpenTransfer(m_pDriver, kTransferVersion);
    } else {
        // The status list says which library or entry point failed; the message stays general.
        const CPluginError& error = m_generatorLibrary.Error();
        new CDebugInfo(__FILE__, __LINE__, error.Describe().c_str(), int(error.code));
    }
    if (!m_pGenerator || !m_pProgress || !m_pTransfer) {
        Box(IDS_CANT_CONNECT_TRF, MB_ICONSTOP);
        m_nStop = kStopped;
    }
}

// The first disc prompt. False when the run ends at once.
bool CBurnRun::FirstPrompt() {
    if (!AnyPass())
        return true;
    UINT message;
    if (m_settings.m_bWrite)
        message = m_pStamp                 ? IDS_INSERT_MULTISESSION_CD
                  : m_doc.NeedsEmptyDisc() ? IDS_INSERT_EMPTY_CD
                                           : IDS_INSERT_CD;
    else
        message = m_pStamp                 ? IDS_INSERT_MULTISESSION_SIM
                  : m_doc.NeedsEmptyDisc() ? IDS_INSERT_EMPTY_CD_SIMULATION
                                           : IDS_INSERT_CD_SIMULATION;
    if (WaitForDisc(message, m_pStamp) == kWaitDiscReady) {
        // The disc is the one continued; whether it still ends where the document left it is
        // the document's to judge before anything is written.
        if (!m_pStamp || !m_settings.m_bWrite || m_doc.CheckContinuedDisc())
            return true;
        TellDocument(0);
        return false;
    }
    if (IsDiscCopyDocument(&m_doc)) {
        Phase(kPhaseUserAbort);
        m_nStop = kStopped;
        return true;
    }
    // The user cancelled: nothing to report, but the document releases what it prepared.
    TellDocument(0);
    return false;
}

// The disc check loop: a disc the compilation cannot go onto is exchanged for another until one
// takes it or the user gives up. False when the run ends at once.
bool CBurnRun::CheckDisc() {
    if (!AnyPass()) {
        m_doc.m_nStartAddress = 0;
        return true;
    }
    for (;;) {
        const CKeloError* mark = CKeloError::GetLast();
        const UINT message = ExamineDisc();
        if (message == kDiscCheckOver)
            return true;
        // A rejected disc leaves no records.
        CKeloError::RollbackTo(mark);
        if (!ExchangeDisc(message))
            return false;
    }
}

// One look at the disc in the drive: kDiscCheckOver when the run goes on with it or has stopped,
// else the message that asks for another disc.
UINT CBurnRun::ExamineDisc() {
    m_nDiscCapacity = kDefaultCapacity;
    m_nBlocks = m_nBytes = 0;
    m_nFree = 0;

    CAPVALUE nominal = 0;
    int result = m_pDriver->GetCapability(CDRCAP_DISCCAPACITY, &nominal);
    if (result == 0) {
        m_nDiscCapacity = static_cast<unsigned>(nominal);
        result = m_pDriver->Rezero();
    }
    Log(m_pDriver, __LINE__, result);

    if (!ReadStartAddress())
        return IDS_CD_NOT_WRITABLE;
    if (m_doc.NeedsEmptyDisc() && !IsBlankDiscStart(m_doc.m_nStartAddress))
        return IDS_CD_NOT_EMPTY;

    result = m_pGenerator->GetSizeInBlocks(m_pTransfer, m_pCompilation, &m_nBlocks);
    if (result == 0)
        result = m_pGenerator->GetSizeInBytes(m_pTransfer, m_pCompilation, &m_nBytes);
    if (result != 0) {
        if (result == -20)
            Phase(kPhaseTooLarge);
        m_nStop = result;
        return kDiscCheckOver;
    }
    m_pStatus->SetSizes(static_cast<int>(m_nBlocks), static_cast<int>(m_nBytes));
    if (m_nDiscCapacity < m_nBlocks) {
        Phase(kPhaseTooLarge);
        m_nStop = kStopped;
        return kDiscCheckOver;
    }
    int free = 0;
    result = m_pDriver->GetCapacity(&free);
    m_nFree = static_cast<unsigned>(free);
    if (result != 0) {
        Log(m_pDriver, __LINE__, result);
        return IDS_NOT_ENOUGH_SPACE;
    }

    switch (FitOnDisc(m_nBlocks, m_doc.m_nStartAddress, m_nFree)) {
    case DiscFit::kFits:
        return kDiscCheckOver;
    case DiscFit::kOnlyFinalized:
        return FinalizeToFit() ? kDiscCheckOver : IDS_NOT_ENOUGH_SPACE;
    case DiscFit::kTooLarge:
        break;
    }
    return IDS_NOT_ENOUGH_SPACE;
}

// The disc's first writable block, kept in the document and given to the transfer with the raw
// blocks the driver writes around a disc-at-once session. False when the disc cannot be written.
bool CBurnRun::ReadStartAddress() {
    int start = 0;
    const int result = m_pDriver->FirstWriteableAddress(FirstTrackMode(), &start);
    m_doc.m_nStartAddress = start;
    if (result != 0) {
        Log(m_pDriver, __LINE__, result);
        return false;
    }
    m_pTransfer->SetOption(TRFOPT_STARTADDRESS, static_cast<unsigned long>(start));
    // A vendor query that most recorders refuse: a refusal means 0, and the records it left go,
    // so that the report of a good write holds no errors from it.
    auto probe = [this](int id) {
        const CKeloError* before = CKeloError::GetLast();
        CAPVALUE value = 0;
        if (m_pDriver->GetCapability(id, &value) != 0) {
            CKeloError::RollbackTo(before);
            value = 0;
        }
        return value;
    };
    const CAPVALUE leadIn = probe(CDRCAP_DAOVALUE1);
    const CAPVALUE leadOut = probe(CDRCAP_DAOVALUE2);
    m_pTransfer->SetOption(TRFOPT_LEADINBLOCKS, static_cast<unsigned long>(leadIn));
    m_pTransfer->SetOption(TRFOPT_LEADOUTBLOCKS, static_cast<unsigned long>(leadOut));
    return true;
}

// A compilation that fits only on a finalized disc: a simulation, or a run that finalizes anyway,
// goes on; a write asks first. True when the disc will be finalized.
bool CBurnRun::FinalizeToFit() {
    if (m_settings.m_bWrite && !m_settings.m_bFinalize &&
        Box(IDS_FINALIZE_TO_FIT, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    m_settings.m_bFinalize = 1;
    return true;
}

// The disc-exchange dialogue after a rejected disc. True when another disc is in the drive and
// the check goes round again; false when the run ends at once.
bool CBurnRun::ExchangeDisc(UINT message) {
    if (m_pStamp) {
        // The disc of a multisession continuation cannot be changed.
        ReportFullMultisessionDisc();
        TellDocument(0);
        Log(m_pDriver, __LINE__, m_pDriver->LockMedium(0));
        m_bMediumLocked = false;
        m_pDriver->Eject(0);
        return false;
    }
    Log(m_pDriver, __LINE__, m_pDriver->LockMedium(0));
    m_bMediumLocked = false;
    Log(m_pDriver, __LINE__, m_pDriver->Eject(0));
    m_bEjectAtEnd = false;
    if (WaitForDisc(message, nullptr) != kWaitDiscReady) {
        TellDocument(0);
        return false;
    }
    m_bMediumLocked = true;
    Log(m_pDriver, __LINE__, m_pDriver->LockMedium(1));
    return true;
}

// Why a multisession disc takes no further session: its free space, the data and what the
// session's lead-in and lead-out need, in MB.
void CBurnRun::ReportFullMultisessionDisc() {
    const int start = m_doc.m_nStartAddress;
    const unsigned freeMB = (m_nFree - static_cast<unsigned>(start)) >> 9;
    const unsigned long kb = (m_nBytes + 1023) >> 10;
    const unsigned long dataMB = (kb + 1023) / 1024;
    CString text;
    text.Format(IDS_MULTISESSION_CD_FULL, static_cast<int>(freeMB), static_cast<int>(dataMB),
                IsBlankDiscStart(start) ? kFirstSessionMB : kNextSessionMB);
    Inactive();
    AfxMessageBox(text, MB_OK);
    Active();
}

// An image file for the image recorder, or the system check for a real one.
void CBurnRun::ChooseTarget() {
    CAPVALUE simulationFile = 0;
    CAPVALUE imageFile = 0;
    if (m_settings.m_bSimulate)
        m_pDriver->GetCapability(CDRCAP_SIMULATIONFILE, &simulationFile);
    if (m_settings.m_bWrite)
        m_pDriver->GetCapability(CDRCAP_IMAGEFILE, &imageFile);
    if (simulationFile == 1 || imageFile == 1)
        ChooseImageFile();
    else if (imageFile == 0)
        SystemCheck();
}

void CBurnRun::ChooseImageFile() {
    CString filter;
    filter.LoadString(IDS_IMAGE_FILTER);
    CString title;
    title.LoadString(IDS_SAVE_IMAGE_TITLE);
    CFileDialog dialog(FALSE, "kdg", "Image.kdg", kSaveImageFlags, filter, AfxGetMainWnd());
    dialog.m_ofn.lpstrTitle = title;
    Inactive();
    const INT_PTR answer = dialog.DoModal();
    Active();
    if (answer != IDOK) {
        Phase(kPhaseUserAbort);
        m_nStop = kStopped;
        return;
    }
    const CString path = dialog.GetPathName();
    m_nStop = m_pGenerator->GetSizeInBytes(m_pTransfer, m_pCompilation, &m_nBytes);
    if (Stopped())
        return;
    // An image of that name stays until the new one is whole, so its room does not count.
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    if (FreeSpace(VolumeOf(path, true), &sectorsPerCluster, &bytesPerSector, &freeClusters)) {
        const double free = static_cast<double>(bytesPerSector) * freeClusters * sectorsPerCluster;
        if (free <= static_cast<double>(m_nBytes)) {
            Box(IDS_NO_SPACE_FOR_IMAGE, MB_OK);
            Phase(kPhaseUserAbort);
            m_nStop = kStopped;
            return;
        }
    }
    // The image grows beside the file of its name and takes the name when the run wrote it
    // whole (KeepImage): a run that fails, is cancelled or is killed leaves an older image as
    // it was, and no half image under the name.
    m_strImagePath = path;
    m_pImageTarget = std::make_unique<CReplacementFile>(MapDosPath(path));
    if (!m_pImageTarget->Made()) {
        m_nStop = static_cast<int>(m_pImageTarget->GetError());
        new CWinPFileError(kBurnSource, __LINE__, m_nStop, path);
        m_pImageTarget.reset();
        return;
    }
    // The file stays where the replacement made it, locked by it while the run lasts; the
    // image recorder empties it when the write pass begins.
    m_pImageFile =
        new (std::nothrow) WinPFile(LiteralPath(m_pImageTarget->Path()).c_str(), kPFileWrite);
    if (!m_pImageFile || m_pImageFile->GetError() != 0) {
        m_nStop = m_pImageFile ? m_pImageFile->GetError() : kStopped;
        delete m_pImageFile;
        m_pImageFile = nullptr;
        m_pImageTarget.reset();
        return;
    }
    m_pImageFile->ShowAs(path);
}

// The image a write pass made whole takes its name; any other is deleted by CleanUp and the file
// of that name, if any, stays as it was.
void CBurnRun::KeepImage() {
    if (!m_pImageFile || !m_pImageTarget || m_nCopiesWritten == 0 || NewestFatal())
        return;
    int result = m_pImageFile->Close();
    if (result == 0 && !m_pImageTarget->Commit()) {
        result = static_cast<int>(m_pImageTarget->GetError());
        new CWinPFileError(kBurnSource, __LINE__, result, m_strImagePath);
    }
    if (result != 0) {
        m_nStop = result;
        return;
    }
    delete m_pImageFile;
    m_pImageFile = nullptr;
    m_pImageTarget.reset();
}

void CBurnRun::SystemCheck() {
    CBurnApp* app = GetBurnApp();
    const bool autoInsert = app && app->IsAutoInsertNotificationOn() && !m_nMonitoringSuspended;
    const bool noDisconnect = app && !app->IsDisconnectOn();
    UINT message = 0;
    if (autoInsert && noDisconnect)
        message = IDS_AUTO_INSERT_DISCONNECT;
    else if (autoInsert)
        message = IDS_AUTO_INSERT_ON;
    else if (noDisconnect)
        message = IDS_DISCONNECT_OFF;
    if (message != 0 && Box(message, kSystemCheckBox) != IDYES) {
        Phase(kPhaseUserAbort);
        m_nStop = kStopped;
    }
}

// The generator's preparation and the multisession information file. False when the
// run ends at once.
bool CBurnRun::Prepare() {
    m_bCaching = m_settings.m_bCacheNetFiles || m_settings.m_bCacheSmallFiles;
    int result = m_pGenerator->Prepare(m_pProgress, m_pCompilation, m_pTransfer, m_nCapacity);
    m_bPrepared = result == 0;
    if (!m_doc.UpdateMultiSessionInfo()) {
        Box(IDS_MULTISESSION_INFO_FAILED, MB_OK);
        if (m_bPrepared)
            m_pGenerator->Cleanup(m_pProgress);
        m_bPrepared = false;
        if (m_bMediumLocked) {
            m_pDriver->LockMedium(0);
            m_bMediumLocked = false;
        }
        TellDocument(0);
        return false;
    }
    if (result != 0) {
        if (CKeloError::GetErrorCount() == 0)
            Phase(kPhasePrepareFailed);
        // The generator failed: the run has written nothing.
        m_nStop = result;
        return true;
    }
    result =
        m_pTransfer->SetOption(TRFOPT_FINALIZE, static_cast<unsigned long>(m_settings.m_bFinalize));
    if (result != 0)
        m_nStop = result;
    return true;
}

// The cache file, in the cache folder, with room left for the reserve.
void CBurnRun::OpenCache() {
    if (!m_bCaching)
        return;
    CString folder;
    DWORD reserve = 0;
    GetBurnCacheFolder(folder, reserve);
    if (folder.IsEmpty()) {
        char temp[MAX_PATH] = {};
        const DWORD length = GetTempPath(sizeof temp, temp);
        folder = length > 0 && length < sizeof temp ? temp : "C:\\";
    }
    m_bCaching = false;
    m_nCacheLimit = 0;
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    if (FreeSpace(VolumeOf(folder, false), &sectorsPerCluster, &bytesPerSector, &freeClusters)) {
        const DWORD clusterBytes = bytesPerSector * sectorsPerCluster;
        const DWORD reserved = clusterBytes ? reserve / clusterBytes : 0;
        const int remaining = static_cast<int>(freeClusters - reserved);
        if (remaining > kCacheClustersMin) {
            double limit = static_cast<double>(remaining) * bytesPerSector * sectorsPerCluster;
            if (limit > kCacheLimitMax)
                limit = kCacheLimitMax;
            m_nCacheLimit = static_cast<unsigned long>(limit);
            m_bCaching = true;
        }
    }
    if (!m_bCaching)
        return;
    char path[MAX_PATH] = {};
    if (GetTempFileName(folder, "KELO", 0, path) != 0)
        m_pCacheFile = new (std::nothrow) TempPFile(path, kPFileReadWrite);
    if (!m_pCacheFile || m_pCacheFile->GetError() != 0) {
        delete m_pCacheFile;
        m_pCacheFile = nullptr;
        m_bCaching = false;
    }
}

// The cache pass.
void CBurnRun::CachePass() {
    if (!m_bCaching) {
        m_pTransfer->SetOption(TRFOPT_CACHEPASS, 0);
        m_pTransfer->SetOption(TRFOPT_FROMCACHE, 0);
        if (m_settings.m_bCacheNetFiles || m_settings.m_bCacheSmallFiles)
            Phase(kPhaseCacheStart + kPhaseFailed);
        return;
    }
    m_pTransfer->SetOption(TRFOPT_CACHEFILE,
                           reinterpret_cast<unsigned long>(static_cast<PFile*>(m_pCacheFile)));
    m_pTransfer->SetOption(TRFOPT_CACHEPASS, 1);
    m_pTransfer->SetOption(TRFOPT_FROMCACHE, 0);
    m_pTransfer->SetOption(TRFOPT_CACHELIMIT, m_nCacheLimit);
    Phase(kPhaseCacheStart);
    m_nStop = Generate();
    EndPass(kPhaseCacheStart, m_nStop);
    m_pTransfer->SetOption(TRFOPT_CACHEPASS, 0);
    m_pTransfer->SetOption(TRFOPT_FROMCACHE, 1);
}

// The speed measurement through the image recorder.
void CBurnRun::MeasureSpeed() {
    if (!m_settings.m_bDetermineSpeed)
        return;
    const int slowest = SlowestWriteSpeed(*m_pRecorder, m_settings.m_nWriteSpeed);

    CRecorder* image = new (std::nothrow) CRecorder;
    CDRDriver* imageDriver = nullptr;
    if (image) {
        image->SetUp("", "Image.DLL", -1, 0, 0);
        image->SetSpeed(1);
        imageDriver = image->Connect();
    }
    if (!imageDriver) {
        // Without the image recorder nothing can be measured: a failed measurement.
        delete image;
        Phase(kPhaseMeasureStart);
        Phase(kPhaseMeasureStart + kPhaseFailed);
        m_settings.m_bSimulate = 0;
        m_settings.m_bWrite = 0;
        return;
    }
    SetTableProvider(*imageDriver, m_pDriver);
    m_pStatus->SetMeasuringDriver(imageDriver);
    m_pTransfer->SetDriver(imageDriver);
    Log(imageDriver, __LINE__, SetTestWrite(*imageDriver, true));
    Log(imageDriver, __LINE__, SetMinimumRate(*imageDriver, slowest));
    if (!m_settings.m_bSimulate && !m_settings.m_bWrite)
        m_pTransfer->SetOption(TRFOPT_STARTADDRESS, 0);

    Phase(kPhaseMeasureStart);
    RewindCache();
    const int result = Generate();
    EndPass(kPhaseMeasureStart, result);
    if (result != 0 || Cancelled()) {
        m_settings.m_bSimulate = 0;
        m_settings.m_bWrite = 0;
    }

    m_nStop = SetMinimumRate(*imageDriver, 0);
    Log(imageDriver, __LINE__, m_nStop);
    m_nMeasuredSpeed = m_pStatus->GetSpeed();
    SetTableProvider(*imageDriver, nullptr);
    m_pStatus->SetMeasuringDriver(nullptr);
    image->Disconnect();
    delete image;
    m_pDriver = m_pRecorder->GetDriver();
    m_pTransfer->SetDriver(m_pDriver);
}

// The write speed the measurement allows, given to the driver.
void CBurnRun::ApplyWriteSpeed() {
    if (m_settings.m_bSimulate || m_settings.m_bWrite) {
        m_settings.m_nWriteSpeed =
            WriteSpeedDownTo(*m_pRecorder, m_settings.m_nWriteSpeed, m_nMeasuredSpeed);
        m_pStatus->SetSpeed(m_settings.m_nWriteSpeed);
    }
    if (!Stopped() && !Cancelled() && m_nMeasuredSpeed != 0) {
        m_nStop = SetWriteSpeed(*m_pDriver, m_settings.m_nWriteSpeed);
        Log(m_pDriver, __LINE__, m_nStop);
    }
    SetProgress(*m_pDriver, m_pProgress);
    m_pDriver->AbortQueue();
}

// The simulation pass.
void CBurnRun::Simulate() {
    if (Stopped() || Cancelled() || !m_settings.m_bSimulate)
        return;
    m_nStop = SetTestWrite(*m_pDriver, true);
    Log(m_pDriver, __LINE__, m_nStop);
    Phase(kPhaseSimulateStart);
    m_bEjectAtEnd = true;
    RewindCache();
    if (!Stopped()) {
        CAPVALUE simulationFile = 0;
        m_pDriver->GetCapability(CDRCAP_SIMULATIONFILE, &simulationFile);
        if (simulationFile)
            SetSimulationFile(*m_pDriver, m_pImageFile);
        m_nStop = Generate();
        if (simulationFile)
            SetSimulationFile(*m_pDriver, nullptr);
    }
    EndPass(kPhaseSimulateStart, m_nStop);
    SetTestWrite(*m_pDriver, false);
}

// From the simulation to writing.
void CBurnRun::ChangeOver() {
    if (Stopped() || Cancelled())
        return;
    bool askAboutFatal = m_settings.m_bWrite && !m_settings.m_bSimulate;
    if (m_settings.m_bSimulate && m_settings.m_bWrite) {
        CAPVALUE rezero = -1;
        CAPVALUE canLoad = -1;
        m_pDriver->GetCapability(CDRCAP_REZEROAFTERSIM, &rezero);
        m_pDriver->GetCapability(CDRCAP_LOAD, &canLoad);
        if (rezero == 1) {
            m_nStop = m_pDriver->Rezero();
            Log(m_pDriver, __LINE__, m_nStop);
            askAboutFatal = true;
        } else {
            const UINT message = canLoad != 0 ? IDS_EJECT_RELOAD
                                 : m_pStamp   ? IDS_EJECT_REINSERT_MULTISESSION
                                              : IDS_EJECT_REINSERT;
            m_bMediumLocked = false;
            Log(m_pDriver, __LINE__, m_pDriver->LockMedium(0));
            m_pDriver->Eject(0);
            m_bEjectAtEnd = false;
            if (canLoad == 1)
                m_pDriver->Load(1);
            if (WaitForDisc(message, m_pStamp) == kWaitDiscReady) {
                m_bMediumLocked = true;
                m_pDriver->LockMedium(1);
                int lba = 0;
                m_nStop = m_pDriver->FirstWriteableAddress(FirstTrackMode(), &lba);
                if (m_nStop == 0 && lba != m_doc.m_nStartAddress)
                    m_nStop = kWrongDisc;
            } else {
                m_settings.m_bWrite = 0;
                m_nStop = 0;
                m_pStatus->SetCancel(1);
            }
        }
    }
    if (askAboutFatal && !Stopped() && !Cancelled() && NewestFatal()) {
        if (Box(IDS_CONTINUE_BURN, MB_YESNO | MB_ICONQUESTION) != IDYES)
            m_pStatus->SetCancel(1);
    }
    m_pDriver->AbortQueue();
}

// One write pass for each copy.
void CBurnRun::WritePasses() {
    while (!Stopped() && !Cancelled() && m_settings.m_bWrite && m_settings.m_nCopies != 0) {
        m_bEjectAtEnd = true;
        RewindCache();
        Phase(kPhaseWriteStart);
        CAPVALUE imageFile = 0;
        m_pDriver->GetCapability(CDRCAP_IMAGEFILE, &imageFile);
        if (imageFile)
            SetImageFile(*m_pDriver, m_pImageFile);
        if (!Stopped())
            m_nStop = Generate();
        if (imageFile)
            SetImageFile(*m_pDriver, nullptr);
        EndPass(kPhaseWriteStart, m_nStop);
        if (Stopped())
            break;
        ++m_nCopiesWritten;

        --m_settings.m_nCopies;
        if (m_settings.m_nCopies == 0)
            break;
        m_bMediumLocked = false;
        Log(m_pDriver, __LINE__, m_pDriver->LockMedium(0));
        Log(m_pDriver, __LINE__, m_pDriver->Eject(0));
        m_bEjectAtEnd = false;
        if (WaitForDisc(IDS_INSERT_NEXT_CD, nullptr) == kWaitDiscReady) {
            m_bMediumLocked = true;
            m_pDriver->LockMedium(1);
            int lba = 0;
            m_nStop = m_pDriver->FirstWriteableAddress(FirstTrackMode(), &lba);
            if (m_nStop == 0 && lba != m_doc.m_nStartAddress)
                m_nStop = kWrongDisc;
        } else {
            // Declining a further copy ends the run as a success of the copies written.
            m_nStop = 0;
            m_settings.m_bWrite = 0;
            m_pStatus->SetCancel(0);
        }
    }
}

// The outcome.
void CBurnRun::End() {
    KeepImage();
    // Written: a write pass went through and nothing stopped the run. A further copy the user
    // declined leaves the copies written; a run cancelled before its first write pass has none.
    TellDocument(m_nStop == 0 && m_nCopiesWritten > 0 ? 1 : 0);
    if (m_pDriver) {
        if (m_bMediumLocked)
            Log(m_pDriver, __LINE__, m_pDriver->LockMedium(0));
        m_bMediumLocked = false;
        if (m_bEjectAtEnd && !(Failed() && DiscUnchanged()))
            m_pDriver->Eject(0);
    }
    ResumeDriveMonitoring(nullptr);
    const bool fatal = NewestFatal() != nullptr;
    if (m_pStatus)
        m_pStatus->Finish(m_nStop != 0 || fatal ? 1 : 0);
}

// Everything the run opened is closed, whichever way it ended.
void CBurnRun::CleanUp() {
    if (m_pDriver)
        m_pDriver->AbortQueue();
    delete m_pCacheFile;
    m_pCacheFile = nullptr;
    if (m_pImageFile) {
        // An image the run did not make whole: the file under its own name goes.
        m_pImageFile->Delete();
        delete m_pImageFile;
        m_pImageFile = nullptr;
    }
    m_pImageTarget.reset();
    if (CWnd* main = AfxGetMainWnd())
        main->EnableWindow(TRUE);
    if (m_pDriver)
        SetProgress(*m_pDriver, nullptr);
    delete m_pStatus;
    m_pStatus = nullptr;
    m_pProgress = nullptr;
    m_doc.m_pStatusDlg = nullptr;
    ERRClearErrors();
    if (m_pGenerator && m_pfnCloseGenerator)
        m_pfnCloseGenerator(m_pGenerator);
    m_pGenerator = nullptr;
    m_generatorLibrary.Free();
    if (m_pTransfer)
        CloseTransfer(m_pTransfer);
    m_pTransfer = nullptr;
    ResumeDriveMonitoring(nullptr);
}
