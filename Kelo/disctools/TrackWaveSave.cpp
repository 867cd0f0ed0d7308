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

#include <memory>

namespace {

constexpr int kLineRoom = 256;

// Progress on the program's one thread: the wait cursor shows the work; nothing cancels it.
class CWaveProgress : public CProgressCallback {
public:
    int Progress(int, int) override { return 0; }
    int IsCancelled() override { return 0; }
    // Damaged audio is kept as read: the options decide over retries.
    int AskReadError(int, int) override { return 1; }
};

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

CString WaveFailureText() {
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext()) {
        char line[kLineRoom] = {};
        e->GetDescriptionLine(0, line, kLineRoom - 1);
        if (!line[0])
            continue;
        CString text(line);
        for (int n = 1;; ++n) {
            char next[kLineRoom] = {};
            e->GetDescriptionLine(n, next, kLineRoom - 1);
            if (!next[0])
                break;
            text += "\n";
            text += next;
        }
        return text;
    }
    return CString();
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
    AfxGetApp()->BeginWaitCursor();
    int result = 0;
    {
        // Damaged audio is kept as read: the options decide over retries.
        CTrackSaveProgress progress(parent, dialog.GetPathName(), 1);
        result = SaveTrackAsWaveTo(driver, index, dialog.GetPathName(), GetSaveTrackOptions(),
                                   GetAudioCorrection(), &progress);
    }
    AfxGetApp()->EndWaitCursor();
    if (result == 0) {
        CString format, text;
        format.LoadString(IDS_TRACK_SAVED);
        text.Format(format, static_cast<LPCSTR>(dialog.GetPathName()));
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (result == 1)
        return 0;
    CString text = WaveFailureText();
    if (text.IsEmpty())
        AfxMessageBox(IDS_WAVE_NOT_WRITTEN, MB_OK | MB_ICONSTOP);
    else
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    CKeloError::ClearErrors();
    return result;
}
