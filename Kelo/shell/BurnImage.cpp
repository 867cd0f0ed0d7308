#include "Kelo/shell/BurnImage.h"

#include "Kelo/compilation/burn/BurnResource.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/shell/DlgForeignImageSettings.h"
#include "Kelo/shell/ShellResource.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"

#include <climits>
#include <cstdio>

namespace {

// The track mode of an image the compilation cannot recognise.
constexpr DWORD kUnknownTrackMode = 14;

BurnImageDocumentMaker& DocumentMaker() {
    static BurnImageDocumentMaker maker;
    return maker;
}

ChooseRecorderRunner& RecorderRunner() {
    static ChooseRecorderRunner runner;
    return runner;
}

BOOL HasRecorderWithDriver() {
    CRecorder* recorder = GetCurrentRecorder();
    return recorder != nullptr && recorder->GetDriver() != nullptr;
}

// Tells the user why the image file cannot be opened, naming it: a folder, or the system's text
// for the error.
void TellCannotOpen(const CString& path, int error) {
    CString text;
    const DWORD attributes = GetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        text.Format(LoadText(IDS_IMAGE_IS_FOLDER), static_cast<LPCSTR>(path));
    } else {
        char reason[256] = {};
        if (FormatSystemMessage(static_cast<DWORD>(error), reason, sizeof(reason)) == 0)
            std::snprintf(reason, sizeof(reason), "Error %d", error);
        CString because = reason;
        because.TrimRight();
        text.Format(LoadText(IDS_CANNOT_OPEN_IMAGE), static_cast<LPCSTR>(path),
                    static_cast<LPCSTR>(because));
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Opens the image file for reading; null after telling the user why it cannot be opened. The
// failure's record goes: the message box has said it.
std::unique_ptr<WinPFile> OpenImageFile(const CString& path) {
    CKeloError* mark = CKeloError::GetLast();
    auto file = std::make_unique<WinPFile>(path, kPFileRead);
    if (file->GetError() == 0)
        return file;
    const int error = file->GetError();
    file.reset();
    CKeloError::RollbackTo(mark);
    TellCannotOpen(path, error);
    return nullptr;
}

} // namespace

void SetBurnImageDocumentMaker(BurnImageDocumentMaker maker) {
    DocumentMaker() = std::move(maker);
}
BurnImageDocumentMaker GetBurnImageDocumentMaker() {
    return DocumentMaker();
}
void SetChooseRecorderRunner(ChooseRecorderRunner runner) {
    RecorderRunner() = std::move(runner);
}
ChooseRecorderRunner GetChooseRecorderRunner() {
    return RecorderRunner();
}

BOOL AskForeignImageParameters(DWORD trackLength, CForeignImageSettings& remembered,
                               BOOL canDiscAtOnce, CWnd* parent, CForeignImageParameters& out) {
    CDlgForeignImageFile question(LoadText(IDS_FOREIGN_IMAGE_QUESTION), parent);
    if (question.DoModal() != IDOK)
        return FALSE;
    for (;;) {
        CDlgForeignImageSettings settings(remembered, canDiscAtOnce, parent);
        if (settings.DoModal() != IDOK)
            return FALSE;
        const CForeignImageSettings& v = settings.GetValues();
        out.mode = settings.GetMode();
        out.raw = v.raw;
        out.header = v.header;
        out.trailer = v.trailer;
        out.scrambled = v.scrambled ? 8 : 0;
        out.swapped = v.swapped ? 2 : 0;
        out.blockSize = static_cast<WORD>(settings.GetBlockSize());

        // Header and trailer that together pass the end of the image leave no data: the
        // settings are refused instead of the length wrapping around.
        const long long skipped = static_cast<long long>(out.header) + out.trailer;
        if (skipped > static_cast<long long>(trackLength)) {
            AfxMessageBox(IDS_HEADER_TRAILER_TOO_LONG, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        const long long net = static_cast<long long>(trackLength) - skipped;
        if (out.mode == kForeignModeAudio &&
            AfxMessageBox(IDS_SINGLE_AUDIO_TRACK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return FALSE;
        const long long rest = net % out.blockSize;
        if (rest == 0)
            return TRUE;
        CDlgForeignImageFile mismatch(LoadText(IDS_BLOCK_SIZE_MISMATCH), parent);
        mismatch.SetButtonTexts(LoadText(IDS_BUTTON_CORRECT), LoadText(IDS_BUTTON_IGNORE));
        if (mismatch.DoModal() == IDOK)
            continue; // correct it: the settings again, with the values just entered
        if (out.trailer + rest > INT_MAX) {
            AfxMessageBox(IDS_HEADER_TRAILER_TOO_LONG, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        out.trailer += static_cast<int>(rest);
        return TRUE;
    }
}

void BurnImage(LPCSTR file, CForeignImageSettings& remembered, CWnd* parent) {
    // A file named on the command line or by opening it is checked first, so that the user
    // learns what is wrong with it even before a recorder is chosen.
    std::unique_ptr<WinPFile> raw;
    if (file != nullptr && *file != '\0') {
        raw = OpenImageFile(file);
        if (!raw)
            return;
    }
    if (!HasRecorderWithDriver()) {
        const ChooseRecorderRunner run = GetChooseRecorderRunner();
        if (!run || !run(parent) || !HasRecorderWithDriver())
            return;
    }

    CString path = file ? file : "";
    if (path.IsEmpty()) {
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                           LoadText(IDS_IMAGE_FILTER), parent);
        if (dialog.DoModal() != IDOK)
            return;
        path = dialog.GetPathName();
    }

    // The file lives longer than the document, which reads it.
    if (!raw)
        raw = OpenImageFile(path);
    if (!raw)
        return;
    const BurnImageDocumentMaker make = GetBurnImageDocumentMaker();
    std::unique_ptr<CBurnImageDocument> document = make ? make() : nullptr;
    if (!document) {
        AfxMessageBox(IDS_IMAGE_WRITE_UNAVAILABLE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!document->ReadImage(raw.get())) {
        CKeloError::ClearErrors();
        AfxMessageBox(IDS_NOT_A_KELO_IMAGE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CKeloError::ClearErrors();

    // The track record: start, length, flags and mode, big-endian.
    BYTE record[12] = {};
    std::uint32_t length = 0;
    std::uint16_t mode = 0;
    if (document->GetTrackCount() == 1 && document->GetTrackRecord(0, record) &&
        ReadBE32(record, 4, length) && ReadBE16(record, 10, mode) && mode == kUnknownTrackMode) {
        CForeignImageParameters parameters;
        CRecorder* recorder = GetCurrentRecorder();
        const BOOL canDao = recorder != nullptr && recorder->CanDiscAtOnce();
        if (!AskForeignImageParameters(length, remembered, canDao, parent, parameters))
            return;
        if (document->SetForeignImageParameters(parameters) != 0)
            return;
        document->MarkForeignImage();
    }

    if (document->GetWriteModeSupport() == 3)
        AfxMessageBox(IDS_CANNOT_BURN_IMAGE, MB_OK | MB_ICONEXCLAMATION);
    else
        document->WriteCD();
}
