#include "Kelo/shell/BurnImage.h"

#include "Kelo/compilation/burn/BurnResource.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/WinPFile.h"
#include "Kelo/shell/DlgForeignImageSettings.h"
#include "Kelo/shell/ShellResource.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"

#include <climits>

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

CString LoadText(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

BOOL HasRecorderWithDriver() {
    CRecorder* recorder = GetCurrentRecorder();
    return recorder != nullptr && recorder->GetDriver() != nullptr;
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
    std::unique_ptr<WinPFile> raw(new WinPFile(path, kPFileRead));
    if (raw->GetError() != 0)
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
