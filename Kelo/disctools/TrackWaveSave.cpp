#include "Kelo/disctools/TrackWaveSave.h"

#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/SaveTrackFolder.h"
#include "Kelo/disctools/TrackSaveProgress.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/DiscCopyEngine.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kLineRoom = 256;
// The copy engine's code of a block it could not read.
constexpr int kUnreadAudio = -12;

// Progress on the program's one thread: the wait cursor shows the work; nothing cancels it.
class CWaveProgress : public CProgressCallback {
public:
    int Progress(int, int) override { return 0; }
    int IsCancelled() override { return 0; }
    // The copy goes on over damaged audio; the save decides afterwards by the options.
    int AskReadError(int, int) override { return 1; }
};

// All description lines of a record joined by "\n"; empty when it has none.
CString RecordText(const CKeloError& record) {
    CString text;
    for (int n = 0;; ++n) {
        char line[kLineRoom] = {};
        record.GetDescriptionLine(n, line, kLineRoom - 1);
        if (!line[0])
            break;
        if (n > 0)
            text += "\n";
        text += line;
    }
    return text;
}

} // namespace

int SaveTrackAsWaveTo(CDRDriver* driver, int index, const CString& path,
                      const CSaveTrackOptions& options, const CAudioCorrection& correction,
                      CProgressCallback* progress) {
    if (!driver || index < 0 || path.IsEmpty())
        return -1;
    CString partial = path + ".part";
    DeleteFile(partial);
    CDiscCopy* engine = OpenDiscCopy(COPY_WAVE, nullptr);
    if (!engine)
        return -1;
    COPYSETTINGS settings{};
    engine->GetCopySettings(settings);
    engine->SetCopySettings(WaveCopySettings(settings, options, correction));
    if (options.readSpeed > 0)
        engine->SetReadSpeed(options.readSpeed);
    CWaveProgress quiet;
    int result = 0;
    {
        WinPFile file(partial, kPFileReadWrite);
        file.ShowAs(path); // a failure names the file the user chose
        result = engine->Run(driver, driver, &file, nullptr, progress ? progress : &quiet, 0);
        if (result == 0)
            result = engine->StartTrack(index);
        if (result == 0)
            result = engine->CopyTrack(index, 1);
        // The engine puts silence where audio could not be read and records where. Unless the
        // user chose to go on over read errors, such a file is not the track: the save fails
        // with that record.
        if (result == 0 && !options.ignoreReadErr && engine->GetUnsoundBlocks() > 0)
            result = kUnreadAudio;
        // The track is ended also after a failure: the engine restores the drive's read mode.
        int ended = engine->EndTrack(index);
        if (result == 0)
            result = ended;
        engine->Close();
        CloseDiscCopy(engine);
        if (file.Close() != 0 && result == 0)
            result = -1;
    }
    if (result == 0 &&
        !MoveFileEx(partial, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        result = -1;
    if (result != 0)
        DeleteFile(partial);
    return result;
}

CString WaveFailureText(int code, unsigned long long after) {
    // The first record of the save that has a text and is of the kind wanted.
    const auto first = [after](auto wanted) {
        for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
            if (e->GetSerial() > after && wanted(*e))
                if (CString text = RecordText(*e); !text.IsEmpty())
                    return text;
        return CString();
    };
    // What ended the save is told before the drive's records of reads that failed on the way:
    // audio that could not be read in the copy engine's words, which name the block; a file
    // that could not be written in the file's, which name it.
    CString text;
    if (code == kUnreadAudio)
        text = first([code](const CKeloError& e) {
            return e.GetError() == code && std::strcmp(e.GetTypeName(), "DISCCOPY") == 0;
        });
    if (text.IsEmpty())
        text = first(
            [](const CKeloError& e) { return std::strcmp(e.GetTypeName(), "WINPFILE") == 0; });
    if (text.IsEmpty())
        text = first([](const CKeloError&) { return true; });
    return text;
}

int SaveTrackAsWave(CDRDriver* driver, int index, int trackNumber, CWnd* parent) {
    CString name;
    name.Format("Track%02d.wav", trackNumber);
    CFileDialog dialog(FALSE, "wav", name,
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT,
                       "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||", parent);
    const CString folder = GetSaveTrackFolder();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return 0;
    RememberSaveTrackFolder(dialog.GetPathName());
    // The drive leaves records of reads that failed on the way also when the save works in the
    // end; they go with the save, so that a later failure is told by its own.
    CKeloError* mark = CKeloError::GetLast();
    const unsigned long long serial = mark ? mark->GetSerial() : 0;
    AfxGetApp()->BeginWaitCursor();
    int result = 0;
    {
        // The copy goes on over damaged audio; the save decides afterwards by the options.
        CTrackSaveProgress progress(parent, dialog.GetPathName(), 1);
        result = SaveTrackAsWaveTo(driver, index, dialog.GetPathName(), GetSaveTrackOptions(),
                                   GetAudioCorrection(), &progress);
    }
    AfxGetApp()->EndWaitCursor();
    if (result == 0 || result == 1)
        CKeloError::RollbackTo(mark);
    if (result == 0) {
        CString format, text;
        format.LoadString(IDS_TRACK_SAVED);
        text.Format(format, static_cast<LPCSTR>(dialog.GetPathName()));
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (result == 1)
        return 0;
    CString text = WaveFailureText(result, serial);
    if (text.IsEmpty())
        AfxMessageBox(IDS_WAVE_NOT_WRITTEN, MB_OK | MB_ICONSTOP);
    else
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    CKeloError::ClearErrors();
    return result;
}
