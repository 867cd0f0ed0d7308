#include "Kelo/disctools/TrackImageSave.h"

#include "Kelo/compilation/burn/BurnResource.h"
#include "Kelo/devices/TrackFile.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/SaveTrackFolder.h"
#include "Kelo/disctools/SaveTrackOptions.h"
#include "Kelo/disctools/TrackSaveProgress.h"
#include "Kelo/disctools/TrackSaver.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/DiscCopyEngine.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Volume.h"

namespace {

constexpr DWORD kBlock = 2048;

// Progress of the save for the status of the waiting user; cancellation comes from the caller.
class CSaveProgress : public CProgressCallback {
public:
    int Progress(int, int) override { return 0; }
    int IsCancelled() override { return 0; }
    int AskReadError(int, int) override { return 0; }
};

CString FolderOf(const CString& path) {
    std::string p = path.Str();
    std::size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? CString(".") : CString(p.substr(0, slash + 1).c_str());
}

} // namespace

CString PartialImageName(const CString& path) {
    return path + ".part";
}

UINT TrackSaveMessage(int code) {
    switch (code) {
    case TRK_SAVE_NO_MEMORY:
        return IDS_TRK_NO_MEMORY;
    case TRK_SAVE_OUTSIDE_TRACK:
        return IDS_TRK_LINKED;
    case TRK_SAVE_READ:
        return IDS_TRK_READ_ERROR;
    case TRK_SAVE_WRITE:
        return IDS_TRK_WRITE_ERROR;
    case TRK_SAVE_OPTIONAL_PATH_TABLES:
        return IDS_TRK_OPTIONAL_TABLES;
    case TRK_SAVE_CORRUPT:
        return IDS_TRK_CORRUPT;
    case TRK_SAVE_CANCELLED:
        return IDS_TRK_ABORTED;
    case TRK_SAVE_BLOCK_SIZE:
        return IDS_TRK_BLOCK_SIZE;
    case TRK_SAVE_BAD_ARGUMENTS:
        return IDS_TRK_NO_EXTENT;
    default:
        return 0;
    }
}

int SaveTrackImageTo(CDRDriver* driver, CTrackInfo* info, int index, const CString& path,
                     int retries, int ignoreErrors, const std::function<bool()>& confirmUnknownEnd,
                     CProgressCallback* progress) {
    if (!driver || !info || index < 0 || index >= info->TrackCount() || info->Length(index) < 2)
        return TRK_SAVE_BAD_ARGUMENTS;
    DWORD first = DWORD(info->Start(index));
    DWORD last = first + DWORD(info->Length(index)) - 1;
    // The table of contents counts the run-out blocks of a track written at once, which no
    // read gets past: the copy engine finds the last block worth reading.
    unsigned long end = 0;
    if (FindTrackEnd(driver, info, unsigned(index), end, 1) == 0 && end != 0) {
        if (end < first + 1 || end > last)
            return TRK_SAVE_BAD_ARGUMENTS;
        last = DWORD(end);
    } else if (!confirmUnknownEnd || !confirmUnknownEnd()) {
        return TRK_SAVE_CANCELLED;
    }
    unsigned long long bytes = (unsigned long long)(last - first + 1) * kBlock;

    // The space is checked before anything is written; the existing file stays until the new
    // one is complete, so its room does not count.
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceEx(FolderOf(path), &available, nullptr, nullptr) &&
        bytes + 4096 >= available.QuadPart)
        return -1;

    CString partial = PartialImageName(path);
    CKeloError* mark = CKeloError::GetLast();
    int code = -2;
    {
        // Read and written: the addresses are rewritten in place after the copy. A partial file
        // left by an earlier run is emptied first.
        WinPFile image(partial, kPFileReadWrite);
        image.ShowAs(path);
        image.SetEndOfFile();
        CTrackFile track(driver, first, last, kBlock, retries, ignoreErrors);
        CSaveProgress quiet;
        driver->LockMedium(1);
        try {
            // A drive that refuses the block size or the speed may still read at the size it
            // uses: the reads tell.
            CTrackSaver saver(&track, first, last, &image, progress ? progress : &quiet);
            saver.Run();
        } catch (EX_TRK_SAVE thrown) {
            code = thrown;
        }
        driver->LockMedium(0);
        image.Close();
    }
    if (code == -2 &&
        !MoveFileEx(partial, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        code = TRK_SAVE_WRITE;
    if (code != -2)
        DeleteFile(partial);
    CKeloError::RollbackTo(mark);
    return code == -2 ? 0 : code;
}

void SaveTrackImage(CDRDriver* driver, CTrackInfo* info, int index, CWnd* owner) {
    CString filter;
    filter.LoadString(IDS_IMAGE_FILTER);
    CFileDialog dialog(FALSE, "kdg", "Image.kdg",
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT, filter);
    CString title;
    title.LoadString(IDS_SAVE_IMAGE_TITLE);
    dialog.m_ofn.lpstrTitle = title;
    const CString folder = GetSaveTrackFolder();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    RememberSaveTrackFolder(dialog.GetPathName());
    AfxGetApp()->BeginWaitCursor();
    CSaveTrackOptions options = GetSaveTrackOptions();
    int code = 0;
    {
        CTrackSaveProgress progress(owner, dialog.GetPathName(), 0);
        code = SaveTrackImageTo(
            driver, info, index, dialog.GetPathName(), options.retries, options.ignoreReadErr,
            [] { return AfxMessageBox(IDS_NO_TRACK_END, MB_YESNO | MB_ICONEXCLAMATION) == IDYES; },
            &progress);
    }
    AfxGetApp()->EndWaitCursor();
    if (code == 0) {
        CString format, text;
        format.LoadString(IDS_TRACK_SAVED);
        text.Format(format, static_cast<LPCSTR>(dialog.GetPathName()));
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (code == -1) {
        unsigned long long needed =
            ((unsigned long long)info->Length(index) * kBlock + (1 << 20) - 1) >> 20;
        ULARGE_INTEGER available{};
        GetDiskFreeSpaceEx(FolderOf(dialog.GetPathName()), &available, nullptr, nullptr);
        CString format, text;
        format.LoadString(IDS_NO_DISK_SPACE);
        text.Format(format, int(needed), int((available.QuadPart + (1 << 20) - 1) >> 20));
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return;
    }
    UINT message = TrackSaveMessage(code);
    if (message) {
        CString text;
        text.LoadString(message);
        // A file that could not be written is named: the one the user chose (the partial one
        // beside it is gone, and the file of that name is as it was).
        if (code == TRK_SAVE_WRITE)
            text += "\n" + dialog.GetPathName();
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    } else
        AfxMessageBox("!!!??? Program error !!!???", MB_OK | MB_ICONSTOP);
}
