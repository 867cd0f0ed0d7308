#include "Kelo/compilations/copy/DiscCopyDoc.h"

#include "Kelo/compilation/burn/BurnSettings.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/MultiTrackBurnStatusDlg.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/copy/pages/CopyOptionPage.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/compilations/copy/pages/CopyReadPage.h"
#include "Kelo/compilations/copy/pages/ImageFilePage.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "base/WinPFile.h"
#include "errlist/ErrorTable.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/DiscCopyEngine.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CWinApp.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

IMPLEMENT_DYNCREATE(CDiscCopyDoc, CDocument)

namespace {

// Phase messages of the write-status dialog.
constexpr int kPhaseImageRead = 20;
constexpr int kPhaseImageReady = 21;
constexpr int kPhaseFailed = 22;
constexpr int kPhaseCancelled = 23;
constexpr int kPhaseAnalyze = 48;
constexpr int kCancelledBetweenTracks = 40;

// clang-format off
const ERRMSGENTRY kDocRows[] = {
    { 1, 1, kIconError, "User aborted"},
    {-1, 1, kIconError, "Create image failed"},
    {-2, 1, kIconError, "Error open image file "},
    {-3, 1, kIconError, "Error writing image file "},
    {-4, 1, kIconError, "Error close image file "},
    {-5, 1, kIconError, "Image file is invalid"},
    {-6, 1, kIconError, "The format on the source CD isn't supported"},
    {-7, 1, kIconError, "This drive does not support audio extraction"},
    {-8, 0, kIconWarning, "Unreadable blocks filled with zeros:"},
};
// clang-format on

// The document's error record, type "DISCCOPYDOC", with a detail line when it has one.
class CDiscCopyDocError : public CKeloError {
public:
    CDiscCopyDocError(const char* file, int line, int code, std::string detail = {})
        : CKeloError(file, line, code), m_detail(std::move(detail)) {}
    const char* GetTypeName() const override { return "DISCCOPYDOC"; }
    int GetDescriptionLine(int line, char* buf, int size) const override {
        return line == 0   ? ERRTableLine(*this, Row(), buf, size)
               : line == 1 ? ERRCopyLine(buf, size, m_detail.c_str())
                           : ERRCopyLine(buf, size, "");
    }
    using CKeloError::GetDescriptionLine;
    int Fatal() const override { return Row().nFatal; }
    int GetErrorIcon() const override { return Row().nIcon; }

private:
    const ERRMSGENTRY& Row() const {
        for (const ERRMSGENTRY& row : kDocRows)
            if (row.nCode == GetError())
                return row;
        return kDocRows[0];
    }
    std::string m_detail;
};

// "mm:ss.ff" of a block, as the drive's clock counts it (the block plus 150).
std::string BlockTime(long block) {
    const Msf msf = LbaToMsf(static_cast<std::int32_t>(block));
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u.%02u", msf.minute, msf.second, msf.frame);
    return text;
}

void Record(int line, int code) {
    new CDiscCopyDocError("DiscCopyDoc", line, code);
}

// The image file in the folder of the stored image path, else in the temporary folder.
CString DefaultImagePath(const CString& stored) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(stored.Str()).parent_path();
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    CString name;
    if (!name.LoadString(IDS_COPY_IMAGE_NAME))
        name = "image.kdg";
    return CString((folder / name.Str()).string().c_str());
}

} // namespace

CDiscCopyDoc::CDiscCopyDoc(int copy) : m_strImagePath(DefaultImagePath("")), m_bCopy(copy) {
    // The copy belongs to the CD copy's template (the sheet shows its type by it), without
    // being listed there.
    if (CDocTemplate* copyTemplate = GetCopyTemplate())
        m_pDocTemplate = copyTemplate;
    m_copy.SetFinalize(1);
    GetBurnSettings().m_bFinalize = 1;
    if (m_bCopy) {
        LoadSettings();
        TakeCurrentDrives();
        // A copy is written disc-at-once wherever the recorder can: the source's pauses and
        // indices go onto the copy as they are.
        CAPVALUE modes = 0;
        GetBurnSettings().m_bDiscAtOnce =
            m_pRecorderDriver && m_pRecorderDriver->GetCapability(CDRCAP_DAOMODES, &modes) == 0 &&
                    (modes & 3) != 0
                ? 1
                : 0;
    }
}

void CDiscCopyDoc::LoadSettings() {
    CCompilationUiApp* app = GetCompilationUiApp();
    if (!app)
        return;
    const CDiscCopyChoice c = app->GetDiscCopyChoice();
    m_bDeleteImage = c.deleteImage;
    m_strImagePath = DefaultImagePath(c.imagePath);
    m_bOnTheFly = c.onTheFly ? 1 : 0;
    m_nReadSpeed = c.readSpeed;
    m_read.retries = c.retries;
    m_read.ignoreDataErrors = c.abortOnDataError ? 0 : 1;
    m_read.mode1Option = c.mode1Option >= 0 && c.mode1Option <= 2 ? c.mode1Option : 0;
    m_read.mode2Option = c.mode2Option >= 0 && c.mode2Option <= 2 ? c.mode2Option : 0;
    m_read.readSubchannel = c.readAudioSub;
    m_read.ignoreAudioErrors = c.ignoreAudioErrors;
    m_read.jitterCorrection = c.jitter == 0 || c.jitter == 1;
    m_read.jitterMode = m_read.jitterCorrection ? c.jitter : 2;
}

void CDiscCopyDoc::StoreSettings(bool withReadOptions) {
    CCompilationUiApp* app = GetCompilationUiApp();
    if (!app)
        return;
    CDiscCopyChoice c = app->GetDiscCopyChoice();
    c.deleteImage = m_bDeleteImage;
    c.onTheFly = m_bOnTheFly;
    c.readSpeed = m_nReadSpeed;
    if (withReadOptions) {
        c.retries = m_read.retries;
        c.abortOnDataError = m_read.ignoreDataErrors ? 0 : 1;
        c.mode1Option = m_read.mode1Option;
        c.mode2Option = m_read.mode2Option;
        c.readAudioSub = m_read.readSubchannel;
        c.ignoreAudioErrors = m_read.ignoreAudioErrors;
        c.jitter = m_read.jitterCorrection ? m_read.jitterMode : 2;
    }
    app->SetDiscCopyChoice(c);
}

void CDiscCopyDoc::TakeCurrentDrives(bool applyRule) {
    CCDRomReader* source = m_pSourceReader ? m_pSourceReader : GetCurrentSourceDrive();
    CRecorder* recorder = GetCurrentRecorder();
    const bool same = source && recorder && source->GetName() == recorder->GetName() &&
                      source->GetDriverFile() == recorder->GetDriverFile() &&
                      source->GetHost() == recorder->GetHost() &&
                      source->GetTarget() == recorder->GetTarget();
    CDRDriver* sourceDriver = source ? source->GetDriver() : nullptr;
    CDRDriver* recorderDriver = recorder ? recorder->GetDriver() : nullptr;
    if (applyRule) {
        SetDrives(sourceDriver, recorderDriver, same);
        return;
    }
    m_pSourceDriver = sourceDriver;
    m_pRecorderDriver = recorderDriver;
    m_bSameDevice = same;
    if (same)
        m_bOnTheFly = 0;
}

void CDiscCopyDoc::SetSourceDrive(CCDRomReader* reader) {
    m_pSourceReader = reader;
    TakeCurrentDrives(false);
}

CCDRomReader* CDiscCopyDoc::GetSourceDrive() {
    return m_pSourceReader ? m_pSourceReader : GetCurrentSourceDrive();
}

CBurnStatus* CDiscCopyDoc::CreateStatusDialog() {
    return new (std::nothrow) CMultiTrackBurnStatusDlg(nullptr, this);
}

void CDiscCopyDoc::AddPropertyPages(CNewDlog* sheet, int /*isNew*/) {
    if (!sheet || !m_bCopy)
        return;
    sheet->AddPage(new CImageFilePage(this));
    sheet->AddPage(new CCopyOptionPage(this));
    sheet->AddPage(new CCopyReadPage(this));
}

void CDiscCopyDoc::GetReadOptions(int* retries, int* ignoreData, int* raw1, int* choice1, int* raw2,
                                  int* choice2, int* subchannel, int* jitter, int* jitterChoice,
                                  int* ignoreAudio) const {
    // A Mode option 0 is user data; 1 and 2 are raw reading with the two error choices.
    auto mode = [](int option, int* raw, int* choice) {
        if (raw)
            *raw = option == 1 || option == 2;
        if (choice)
            *choice = option == 1 ? 0 : option == 2 ? 1 : -1;
    };
    if (retries)
        *retries = m_read.retries;
    if (ignoreData)
        *ignoreData = m_read.ignoreDataErrors;
    mode(m_read.mode1Option, raw1, choice1);
    mode(m_read.mode2Option, raw2, choice2);
    if (subchannel)
        *subchannel = m_read.readSubchannel;
    const bool corrected = m_read.jitterCorrection && m_read.jitterMode != 2;
    if (jitter)
        *jitter = corrected;
    if (jitterChoice)
        *jitterChoice = !corrected ? -1 : m_read.jitterMode == 1 ? 1 : 0;
    if (ignoreAudio)
        *ignoreAudio = m_read.ignoreAudioErrors;
}

void CDiscCopyDoc::SetReadOptions(int retries, int ignoreData, int raw1, int choice1, int raw2,
                                  int choice2, int subchannel, int jitter, int jitterChoice,
                                  int ignoreAudio) {
    m_read.retries = retries;
    m_read.ignoreDataErrors = ignoreData ? 1 : 0;
    m_read.mode1Option = !raw1 ? 0 : choice1 == 1 ? 2 : 1;
    m_read.mode2Option = !raw2 ? 0 : choice2 == 1 ? 2 : 1;
    m_read.readSubchannel = subchannel ? 1 : 0;
    m_read.jitterCorrection = jitter ? 1 : 0;
    m_read.jitterMode = !jitter ? 2 : jitterChoice != 0 ? 1 : 0;
    m_read.ignoreAudioErrors = ignoreAudio ? 1 : 0;
}

CDiscCopyDoc::~CDiscCopyDoc() {
    // The image goes as the user asked, unless the write failed: then it is kept for another try.
    if (m_pImageFile && m_bDeleteImage && m_bWritten)
        m_pImageFile->Delete();
    m_pImageFile.reset();
}

void CDiscCopyDoc::SetDrives(CDRDriver* source, CDRDriver* recorder, bool sameDevice) {
    m_pSourceDriver = source;
    m_pRecorderDriver = recorder;
    m_bSameDevice = sameDevice;
    if (sameDevice) {
        m_bOnTheFly = 0;
        return;
    }
    // A recorder that writes a file (the image recorder) always copies on the fly.
    CAPVALUE value = 0;
    if (recorder && recorder->GetCapability(CDRCAP_COPYONTHEFLY, &value) == 0 && value)
        m_bOnTheFly = 1;
}

bool CDiscCopyDoc::SetOnTheFly(int onTheFly) {
    if (onTheFly && m_bSameDevice)
        return false;
    m_bOnTheFly = onTheFly ? 1 : 0;
    return true;
}

void CDiscCopyDoc::GetImageFile(CString& path, int* deleteImage) const {
    path = m_strImagePath;
    if (deleteImage)
        *deleteImage = m_bDeleteImage;
}

void CDiscCopyDoc::SetImageFile(LPCSTR path, int deleteImage) {
    m_strImagePath = path ? path : "";
    m_bDeleteImage = deleteImage;
}

void CDiscCopyDoc::OnBurnFinished(int written) {
    m_bWritten = written;
    // Blocks that went into the copy as zeros are the last word on it: the status dialog ends
    // with how many they were and where, not with a copy done as if it were whole.
    if (CDiscCopy* engine = m_bOnTheFly ? m_copy.GetCopyEngine() : nullptr)
        m_nFilled = engine->GetFilledBlocks(&m_nFilledFirst, &m_nFilledLast);
    if (m_nFilled <= 0)
        return;
    std::string detail = m_nFilled == 1
                             ? "1 block at " + BlockTime(m_nFilledFirst)
                             : std::to_string(m_nFilled) + " blocks, " + BlockTime(m_nFilledFirst) +
                                   " to " + BlockTime(m_nFilledLast);
    new CDiscCopyDocError("DiscCopyDoc", __LINE__, -8, detail);
}

CBurnProgress* CDiscCopyDoc::Progress() {
    if (m_pProgress)
        return m_pProgress;
    CBurnStatus* status = GetStatusDialog();
    return status ? status->GetProgress() : nullptr;
}

void CDiscCopyDoc::DropImage() {
    if (m_pImageFile)
        m_pImageFile->Delete();
    m_pImageFile.reset();
}

void CDiscCopyDoc::BeforeWriteSheet() {
    GetBurnSettings().m_bFinalize = 1;
}

void CDiscCopyDoc::AfterWriteSheet() {
    // The copy options page may have chosen another source drive, which is connected anew.
    TakeCurrentDrives(false);
}

BOOL CDiscCopyDoc::PrepareWrite() {
    return TRUE;
}

const char* CDiscCopyDoc::GetGeneratorName() {
    m_nFilled = 0;
    if (m_bCopy)
        StoreSettings(false);
    CBurnProgress* progress = Progress();
    if (!m_pSourceDriver) {
        if (progress)
            progress->PostPhaseMessage(kPhaseCancelled);
        return nullptr;
    }
    if (!WaitForSourceDisc()) {
        if (progress)
            progress->PostPhaseMessage(kPhaseCancelled);
        return nullptr;
    }
    if (m_bOnTheFly && !m_bSameDevice) {
        CBurnSettings& settings = GetBurnSettings();
        // The source reads at the chosen speed, and the recorder writes below it, so that the
        // source keeps ahead of the recorder.
        CAPVALUE readSpeed = 0;
        ApplyReadSpeed(&readSpeed);
        CAPVALUE below = readSpeed;
        if (settings.m_nWriteSpeed >= readSpeed && m_pRecorderDriver &&
            m_pRecorderDriver->GetCapability(CDRCAP_NEXTWRITESPEED, &below) == 0)
            settings.m_nWriteSpeed = below != 0 ? int(below) : 150;
        m_copy.SetWriteMode(settings.m_bDiscAtOnce, 1);
        m_copy.SetFinalize(settings.m_bFinalize);
        return "DISCCOPY.DLL";
    }
    return PrepareImage(progress);
}

int CDiscCopyDoc::ApplyReadSpeed(CAPVALUE* speed) {
    // The speed chosen on the copy options page goes to the driver as it was chosen, in KB/s;
    // without a choice the drive reads as fast as it can.
    CAPVALUE kBps = m_nReadSpeed;
    int result = 0;
    if (m_nReadSpeed > 0) {
        result = m_pSourceDriver->SetSpeed(m_nReadSpeed);
    } else {
        if (m_pSourceDriver->GetCapability(CDRCAP_MAXREADSPEED, &kBps) != 0)
            kBps = 0;
        result = m_pSourceDriver->SetMaxReadSpeed();
    }
    if (speed)
        *speed = kBps;
    return result;
}

int CDiscCopyDoc::WaitForSourceDisc() {
    UINT ask = IDS_COPY_INSERT_ORIGINAL;
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        // A drive tells of a new disc (or a reset) once, on the next command, as a unit
        // attention: the command after it says whether the disc is ready.
        const bool ready =
            m_pSourceDriver->TestUnitReady() == 0 || m_pSourceDriver->TestUnitReady() == 0;
        CKeloError::RollbackTo(mark);
        if (ready) {
            if (CheckSourceDisc())
                return 1;
            // Out with the disc that cannot be copied, and in with another. A drive that cannot
            // eject leaves the swap to the user.
            mark = CKeloError::GetLast();
            if (m_pSourceDriver->Eject(0) != 0)
                CKeloError::RollbackTo(mark);
            ask = m_bCopy ? IDS_COPY_NOT_ORIGINAL : IDS_COPY_SAVE_NOT_ORIGINAL;
        }
        if (AskForSourceDisc(m_pSourceDriver, ask) != IDOK) {
            // Given up over a disc that was refused: the list says why nothing was copied.
            if (ask != IDS_COPY_INSERT_ORIGINAL)
                Record(__LINE__, -6);
            return 0;
        }
    }
}

bool CDiscCopyDoc::CheckSourceDisc() {
    // Asking the drive about its disc leaves no records: a refusal is this document's to say.
    CKeloError* mark = CKeloError::GetLast();
    std::unique_ptr<CDiscInfo> disc(m_pSourceDriver->CreateDiscInfo());
    bool accepted = disc != nullptr;
    if (accepted && m_bCopy) {
        // A drive of the reader library describes no disc type; any other must know it.
        CAPVALUE readerDriver = 0;
        if (m_pSourceDriver->GetCapability(CDRCAP_READER_EXT, &readerDriver) != 0)
            readerDriver = 0;
        if (!readerDriver && disc->DiscType() == kDiscTypeUnknown)
            accepted = false;
    }
    if (accepted) {
        std::unique_ptr<CSessionInfo> sessions(m_pSourceDriver->CreateSessionInfo());
        const int count = sessions ? sessions->SessionCount() : 1;
        // A copy takes the disc whole, as one session; saving a track needs one at least.
        accepted = m_bCopy ? count == 1 : count >= 1;
    }
    CKeloError::RollbackTo(mark);
    return accepted;
}

int CDiscCopyDoc::CopyTracksToImage(CDiscCopy* engine, CBurnProgress* progress) {
    for (int track = 0; track < engine->GetTrackCount(); ++track) {
        int result = engine->StartTrack(track);
        if (result == 0)
            result = engine->CopyTrack(track, 0);
        const int ended = engine->EndTrack(track);
        if (result == 0)
            result = ended;
        if (result != 0)
            return result;
        if (progress && progress->IsCancelled())
            return kCancelledBetweenTracks;
    }
    return engine->WriteImageFooter();
}

const char* CDiscCopyDoc::PrepareImage(CBurnProgress* progress) {
    if (progress)
        progress->PostPhaseMessage(kPhaseAnalyze);
    DropImage();
    // A new, empty file, then open for reading too: the engine reads a block back from the
    // image where a sector that failed its check cannot be read again.
    m_pImageFile = std::make_unique<WinPFile>(m_strImagePath, kPFileWrite);
    if (m_pImageFile->GetError() == 0) {
        m_pImageFile.reset();
        m_pImageFile = std::make_unique<WinPFile>(m_strImagePath, kPFileReadWrite);
    }
    if (m_pImageFile->GetError() != 0) {
        Record(__LINE__, -1);
        m_pImageFile.reset();
        return nullptr;
    }

    CDiscCopy* engine = OpenDiscCopy(COPY_IMAGE, nullptr);
    int result = engine ? 0 : -4;
    bool ran = false;
    if (engine) {
        COPYSETTINGS settings{};
        engine->GetCopySettings(settings);
        settings.retries = m_read.retries;
        settings.ignoreDataErrors = m_read.ignoreDataErrors;
        settings.mode1ReadOption = m_read.mode1Option;
        settings.mode2ReadOption = m_read.mode2Option;
        settings.readSubchannel = m_read.readSubchannel;
        settings.ignoreAudioErrors = m_read.ignoreAudioErrors;
        settings.jitterCorrection = m_read.jitterCorrection;
        settings.jitterRecovery = m_read.jitterMode;
        engine->SetCopySettings(settings);
        // The chosen speed goes to the drive before the disc is read, and the engine steps down
        // from it when reads fail.
        CAPVALUE readSpeed = 0;
        if (const int applied = ApplyReadSpeed(&readSpeed))
            m_pSourceDriver->LogError("DiscCopyDoc", __LINE__, applied);
        engine->SetReadSpeed(int(readSpeed));
        result =
            engine->Run(m_pSourceDriver, m_pSourceDriver, m_pImageFile.get(), progress, nullptr, 0);
        if (result == 0 && progress && progress->IsCancelled())
            result = 1;
        if (result == 0) {
            ran = true;
            // One bar over the copy: reading the disc is its first part, writing the image
            // (every pass of it) its second.
            auto* parts = dynamic_cast<CMultiTrackBurnStatusDlg*>(GetStatusDialog());
            const int sizes[] = {engine->GetTotalBlocks(), engine->GetTotalBlocks() + 150};
            if (parts) {
                parts->SetPartSizes(2, sizes);
                parts->BeginPart(0);
            }
            if (progress) {
                progress->PostPhaseMessage(kPhaseImageRead);
                progress->ShowSizes(engine->GetTotalBlocks() + 150, int(engine->GetTotalSize()));
            }
            result = CopyTracksToImage(engine, progress);
            if (parts)
                parts->BeginPart(result == 0 ? 1 : -1);
            m_nFilled = engine->GetFilledBlocks(&m_nFilledFirst, &m_nFilledLast);
        }
        const int closed = engine->Close();
        if (result == 0)
            result = closed;
        CloseDiscCopy(engine);
    }
    // The source disc has been read: out it comes, so that a copy from the recorder itself finds
    // its tray ready for the blank disc. A drive that cannot eject leaves no record of it.
    {
        CKeloError* mark = CKeloError::GetLast();
        if (m_pSourceDriver->Eject(0) != 0)
            CKeloError::RollbackTo(mark);
    }
    if (result != 0) {
        if (progress)
            progress->PostPhaseMessage(result == kCancelledBetweenTracks || result == 1 || !ran
                                           ? kPhaseCancelled
                                           : kPhaseFailed);
        DropImage();
        return nullptr;
    }

    if (m_bCopy)
        StoreSettings(true);
    // The image is read back as the image compilation the image generator writes.
    if (m_pImageFile->Close() != 0) {
        Record(__LINE__, -4);
        DropImage();
        return nullptr;
    }
    m_pImageFile = std::make_unique<WinPFile>(m_strImagePath, kPFileRead);
    if (m_pImageFile->GetError() != 0) {
        Record(__LINE__, -2);
        return nullptr;
    }
    CImageCompilation& image = GetCompilation();
    if (!image.ReadImage(m_pImageFile.get())) {
        Record(__LINE__, -5);
        return nullptr;
    }
    if (progress)
        progress->PostPhaseMessage(kPhaseImageReady);
    CBurnSettings& settings = GetBurnSettings();
    image.SetFinalize(settings.m_bFinalize);
    // Track-at-once because Disc-At-Once is not ticked, on a recorder that writes it, is the
    // user's choice: the questions say so rather than blame the recorder.
    CAPVALUE modes = 0;
    const bool chosen = !settings.m_bDiscAtOnce && m_pRecorderDriver &&
                        m_pRecorderDriver->GetCapability(CDRCAP_DAOMODES, &modes) == 0 &&
                        (modes & 3) != 0;
    const UINT minorLoss = chosen ? IDS_TAO_CHOSEN_MINOR_LOSS : IDS_NO_DAO_MINOR_LOSS;
    const UINT ownRisk = chosen ? IDS_TAO_CHOSEN_OWN_RISK : IDS_NO_DAO_OWN_RISK;
    const UINT impossible = chosen ? IDS_TAO_CHOSEN_ABORT_COPY : IDS_NO_DAO_ABORT_COPY;
    if (!image.SetWriteMode(settings.m_bDiscAtOnce, 1)) {
        if (!settings.m_bDiscAtOnce || !image.SetWriteMode(0, 1)) {
            AfxMessageBox(IDS_CANNOT_WRITE_COPY, MB_OK | MB_ICONSTOP);
            return nullptr;
        }
        if (AfxMessageBox(IDS_MUST_WRITE_TAO, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return nullptr;
        settings.m_bDiscAtOnce = 0;
    }
    if (!settings.m_bDiscAtOnce) {
        switch (image.GetTrackAtOnceFitness()) {
        case kTaoFaithful:
            break;
        case kTaoMinorLoss:
            if (AfxMessageBox(minorLoss, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return nullptr;
            break;
        case kTaoLikelyNeedsDao:
            if (AfxMessageBox(ownRisk, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return nullptr;
            break;
        default:
            AfxMessageBox(impossible, MB_OK | MB_ICONSTOP);
            return nullptr;
        }
        if (!image.SetWriteMode(0, 1))
            return nullptr;
    }
    return "IMAGESOURCE.DLL";
}
