#include "apps/KeloMkIso/MkIsoDocument.h"

#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/compilation/burn/BurnPrompts.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/WaitForCD.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CFile.h"
#include "platform/afx/Resources.h"
#include "platform/afx/wnd/CDialog.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ReplacementFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace mkiso {

namespace {

// The application as the burn routine sees it: the image recorder is the current recorder and
// nothing is cached.
class CMkIsoApp : public CWinApp, public CDeviceApp, public CBurnApp {
public:
    CMkIsoApp() : CWinApp("KeloMkIso") {}
    CRecorder& GetRecorder() override { return m_recorder; }
    CCDRomReader& GetSourceDrive() override { return m_sourceDrive; }
    CMountDriver* GetMountDriver() override { return nullptr; }
    CString GetCdromCfgPath() override { return CString(); }
    void SetRecorderStatusText(LPCSTR) override {}
    void GetCacheSettings(CString& folder, DWORD& reserve, BOOL& all, DWORD& limit) override {
        folder.Empty();
        reserve = 0;
        all = FALSE;
        limit = 0;
    }
    BOOL GetCacheNetFilesDefault() override { return FALSE; }
    BOOL IsAutoInsertNotificationOn() override { return FALSE; }
    BOOL IsDisconnectOn() override { return TRUE; }
    void SetBurnRunning(int) override {}
    void MakeWorkingDirCurrent() override {}
    void SetWorkingDir(LPCSTR) override {}

    CRecorder m_recorder;
    CCDRomReader m_sourceDrive;
};

std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

long FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<long>(file.tellg()) : -1;
}

std::string Errors() {
    std::string text;
    for (CKeloError* e = CKeloError::GetFirst(); e; e = e->GetNext())
        text += e->Describe() + "\n";
    return text;
}

std::uint32_t BE32(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The data of the first track of a disc image of size bytes: its "TINF" record names where it
// lies. Only the chunk list at the end is read, which the last eight bytes ("KELO" and the
// list's offset) point at.
bool FirstTrackOfKdg(std::istream& kdg, std::uint64_t size, std::uint64_t* start,
                     std::uint64_t* length) {
    constexpr std::uint64_t kLongestList = 16u << 20;
    std::vector<unsigned char> tail(8);
    if (size < 8 || !kdg.seekg(static_cast<std::streamoff>(size - 8)) ||
        !kdg.read(reinterpret_cast<char*>(tail.data()), 8) ||
        std::string(tail.begin(), tail.begin() + 4) != "KELO")
        return false;
    const std::uint64_t listAt = BE32(tail, 4);
    if (listAt > size - 8 || size - 8 - listAt > kLongestList)
        return false;
    std::vector<unsigned char> list(size - 8 - listAt);
    if (!kdg.seekg(static_cast<std::streamoff>(listAt)) ||
        !kdg.read(reinterpret_cast<char*>(list.data()), static_cast<std::streamsize>(list.size())))
        return false;
    for (size_t at = 0; at + 8 <= list.size();) {
        const std::string id(list.begin() + static_cast<long>(at),
                             list.begin() + static_cast<long>(at) + 4);
        const size_t bytes = BE32(list, at + 4);
        if (bytes > list.size() - (at + 8))
            return false;
        if (id == "TINF" && bytes >= 12) {
            *start = BE32(list, at + 8);
            *length = BE32(list, at + 12);
            return *start <= listAt && *length <= listAt - *start;
        }
        if (id == "END!")
            return false;
        at += 8 + bytes;
    }
    return false;
}

// True when the file holds a whole HFS or HFS Plus volume; else false with what is wrong. The
// compilation keeps the volume's length, and a disc written from a file that holds no whole volume
// has a Mac side that no Mac mounts.
bool HfsVolumeIsWhole(const std::string& path, std::string* error) {
    WinPFile file(path.c_str(), kPFileRead);
    const CIsoDoc::HybridVolume found =
        file.GetError() == 0 ? CIsoDoc::ExamineHybridVolume(file) : CIsoDoc::HybridVolume{};
    switch (found.kind) {
    case CIsoDoc::HybridVolume::kWhole:
        return true;
    case CIsoDoc::HybridVolume::kUnreadable: {
        // The file interface of the writer counts in 32 bits: a larger volume is not read at all,
        // whatever its header says.
        std::error_code status;
        const std::uintmax_t bytes = std::filesystem::file_size(path, status);
        *error = "the HFS volume " + path + " cannot be read";
        if (!status && bytes > static_cast<std::uintmax_t>(INT_MAX))
            *error += ": it holds " + std::to_string(bytes) +
                      " bytes, more than the 2 GB an HFS partition of a hybrid disc can hold";
        return false;
    }
    case CIsoDoc::HybridVolume::kNoHeader:
        *error = "the HFS volume " + path + " has no HFS volume header 1024 bytes in";
        return false;
    case CIsoDoc::HybridVolume::kCutShort:
        break;
    }
    *error = "the HFS volume " + path + " is cut short: its header names " +
             std::to_string(found.claimed) + " bytes, the file holds " + std::to_string(found.size);
    return false;
}

// The run's disc image kdg becomes the plain image of its first track where it lies: the image
// recorder writes a single track from the start of the file, so the file is cut after the track
// and nothing is copied or held in memory. A disc image with anything before its track is
// refused; the message says what failed.
bool CutKdgToFirstTrack(const std::string& kdg, std::string* error) {
    std::uint64_t start = 0, length = 0;
    {
        std::ifstream in(kdg, std::ios::binary | std::ios::ate);
        if (!in) {
            *error = "cannot read the disc image " + kdg;
            return false;
        }
        const auto size = static_cast<std::uint64_t>(in.tellg());
        if (!FirstTrackOfKdg(in, size, &start, &length)) {
            *error = "the disc image " + kdg + " names no track";
            return false;
        }
    }
    if (start != 0) {
        *error = "the disc image " + kdg + " holds " + std::to_string(start) +
                 " bytes before its first track";
        return false;
    }
    std::error_code cut;
    std::filesystem::resize_file(kdg, length, cut);
    if (cut) {
        *error = "cannot cut the disc image " + kdg + " to its track: " + cut.message();
        return false;
    }
    return true;
}

// The run's status without a window; at the end it keeps what failed, before the burn routine
// clears the error list.
class CToolStatus : public CPlainBurnStatus {
public:
    using CPlainBurnStatus::CPlainBurnStatus;
    int Finish(int failed) override {
        s_failed = failed;
        s_errors = Errors();
        // The warnings of a write that succeeds are said as well (a hard-disk boot image whose
        // boot sector names no FAT type boots nothing), once each.
        for (std::string& warning : RecordedWarnings())
            if (std::find(s_warnings.begin(), s_warnings.end(), warning) == s_warnings.end())
                s_warnings.push_back(std::move(warning));
        return CPlainBurnStatus::Finish(failed);
    }
    static int s_failed;
    static std::string s_errors;
    static std::vector<std::string> s_warnings;
};
int CToolStatus::s_failed = -1;
std::string CToolStatus::s_errors;
std::vector<std::string> CToolStatus::s_warnings;

// The burn routine's disc prompt without a window: one poll of the recorder, the image
// recorder's disc is always there.
class CNoTimer : public CWaitTimer {
public:
    bool Start() override { return true; }
    void Stop() override {}
};

int PollRecorderOnce(UINT, const CCDStamp* expected) {
    CWaitForCDPoller poller(nullptr, expected);
    CNoTimer timer;
    poller.Open();
    const bool ready = poller.Poll(timer);
    poller.Close();
    return ready ? kWaitDiscReady : IDCANCEL;
}

// The texts the road's code loads (the burn routine's messages, the drive code's) are in this
// library's tables, not the program's: they are looked for here first while the road runs.
class CRoadTexts {
public:
    CRoadTexts() {
        AfxSetResourceHandle(AfxGetModuleOfAddress(reinterpret_cast<const void*>(&Errors)));
    }
    ~CRoadTexts() { AfxSetResourceHandle(nullptr); }
    CRoadTexts(const CRoadTexts&) = delete;
    CRoadTexts& operator=(const CRoadTexts&) = delete;
};

} // namespace

} // namespace mkiso

using namespace mkiso;

bool MkIsoSaveFolderCompilation(const MkIsoOptions& options, const std::string& hfsVolume,
                                const std::string& path, std::string* error) {
    CRoadTexts roadTexts;
    CIsoDoc doc;
    const std::string ext = Extension(path);
    // Only a boot compilation keeps a boot image: another would be saved without it.
    if (!options.bootImage.empty() && ext != ".kdb") {
        *error = "--boot makes a bootable disc only in a boot compilation (.kdb); " + path +
                 " would be saved without its boot image";
        return false;
    }
    // Only a hybrid compilation takes an HFS volume, the same way.
    if (!hfsVolume.empty() && ext != ".kdh") {
        *error = "--hfs makes a hybrid disc only in a hybrid compilation (.kdh); " + path +
                 " would be saved without its HFS volume";
        return false;
    }
    if (ext == ".kdb")
        doc.SetCompilationType(4);
    else if (ext == ".kdh")
        doc.SetCompilationType(5);
    CKeloError::ClearErrors();
    if (!options.source.empty() && !doc.AddFolderContentsOf(options.source.c_str())) {
        *error = "cannot read the folder " + options.source + "\n" + Errors();
        return false;
    }
    if (CKeloError::GetErrorCount() != 0) {
        // Refused entries (too large, a full folder): the compilation goes on without them.
        std::fprintf(stderr, "%s", Errors().c_str());
        CKeloError::ClearErrors();
    }
    doc.GetRoot()->SetLongName(options.volumeId.c_str());
    // The options are the compilation's settings, set as one record.
    CIsoSettings settings = doc.GetSettings();
    settings.m_nIsoLevel = options.level == kLevel1 ? kIsoLevel1 : kIsoLevel2;
    settings.m_bJoliet = options.joliet ? 1 : 0;
    settings.m_bDeepPaths = options.deepPaths ? 1 : 0;
    settings.m_bXA = options.xa ? 1 : 0;
    const std::string texts[] = {options.systemId, options.volumeSet,    options.publisher,
                                 options.preparer, options.application,  options.copyright,
                                 options.abstract, options.bibliographic};
    for (int i = 0; i < kTextCount; ++i)
        settings.m_texts[i] = texts[i].c_str();
    if (options.date >= 0)
        settings.m_dates[kDateCreation] = settings.m_dates[kDateModification] = options.date;
    if (settings.m_bBoot) {
        if (options.bootImage.empty()) {
            *error = "a boot compilation (.kdb) needs --boot IMAGE";
            return false;
        }
        if (!BootFieldsFit(options, error))
            return false;
        settings.m_nBootFromDrive = 0;
        settings.m_strBootImage = options.bootImage.c_str();
        settings.m_nBootMedia = options.bootMedia;
        settings.m_wLoadSegment = static_cast<WORD>(options.loadSegment);
        settings.m_wSectorCount = static_cast<WORD>(options.sectorCount);
        if (!options.bootText.empty())
            settings.m_strBootMessage = options.bootText.c_str();
    }
    if (settings.m_bHybrid) {
        // Only a file is opened: opening a FIFO would wait for a writer for ever.
        std::error_code status;
        if (!hfsVolume.empty() && !std::filesystem::is_regular_file(hfsVolume, status)) {
            *error = "the HFS volume " + hfsVolume + " is not a file";
            return false;
        }
        if (hfsVolume.empty()) {
            *error = "a hybrid compilation (.kdh) needs --hfs VOLUME";
            return false;
        }
        const long bytes = FileSize(hfsVolume);
        if (bytes <= 0) {
            *error = "the HFS volume " + hfsVolume + (bytes == 0 ? " is empty" : " cannot be read");
            return false;
        }
        if (!HfsVolumeIsWhole(hfsVolume, error))
            return false;
        settings.m_nHybridLength = static_cast<int>(bytes / 512);
    }
    doc.SetSettings(settings);
    // Saved as the window saves it: an older file of that name stays as it was unless the new
    // one is whole. What goes wrong is said in the message box, which here is the error text.
    std::string said;
    AfxSetMessageBoxHook([&said](const AfxMessageBoxRecord& box) {
        said = static_cast<LPCSTR>(box.text);
        return IDOK;
    });
    const bool saved = doc.OnSaveDocument(path.c_str()) != FALSE;
    AfxSetMessageBoxHook(nullptr);
    if (!saved)
        *error = "cannot write " + path + (said.empty() ? "" : ": " + said);
    return saved;
}

bool MkIsoWriteCompilationFile(const std::string& compilation, const std::string& hfsVolume,
                               const std::string& output, bool kdg, std::string* error) {
    // The application object comes first: the window layer and the burn code find it. The run
    // needs no display: it makes no window (its questions are answered below), so without one
    // the window layer stays closed.
    CRoadTexts roadTexts;
    static CMkIsoApp theApp;
    CMkIsoApp* app = &theApp;
    AfxWinInit();
    CIsoDoc* doc = new CIsoDoc;
    auto done = [&](bool ok) {
        delete doc;
        app->m_recorder.Disconnect();
        SetWaitForDiscPrompt(nullptr);
        AfxSetDialogHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        // Window wrappers made for the run's dialogs go at idle.
        AfxPumpPending();
        return ok;
    };
    try {
        CFile file(compilation.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        doc->Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        *error = "cannot load the compilation file " + compilation;
        return done(false);
    }
    if (doc->GetSettings().m_bHybrid)
        CIsoDoc::SetPartitionOpener([hfsVolume](const CIsoDoc&) -> PFile* {
            return hfsVolume.empty() ? nullptr : new WinPFile(hfsVolume.c_str(), kPFileRead);
        });

    app->m_recorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
    if (!app->m_recorder.Connect()) {
        *error = "cannot connect the image recorder (image.so)";
        return done(false);
    }
    // The disc image (cut to the plain image when that is asked for) is a file of the run's own
    // until it is whole; a file of the user's is never removed, whatever its name.
    CReplacementFile kdgFile(output);
    if (!kdgFile.Made()) {
        *error = "cannot write " + output + ": " + kdgFile.DescribeError();
        return done(false);
    }
    const std::string image = kdgFile.Path();
    // The run's questions: the disc is the image recorder's, always ready; the file is ours.
    SetWaitForDiscPrompt(PollRecorderOnce);
    // Any other dialog (there is none on this road) is cancelled rather than left waiting.
    AfxSetDialogHook([](CDialog* dialog) {
        if (dialog->GetResult() == -1)
            dialog->EndDialog(IDCANCEL);
    });
    AfxSetFileDialogHook([image](CFileDialog* dialog) {
        dialog->m_paths.push_back(image.c_str());
        return IDOK;
    });
    AfxSetMessageBoxHook([](const AfxMessageBoxRecord& box) {
        std::fprintf(stderr, "KeloMkIso: %s\n", static_cast<LPCSTR>(box.text));
        return IDOK;
    });
    CKeloError::ClearErrors();
    SetStatusDialogFactory([](CCompilationDoc* d) -> CBurnStatus* { return new CToolStatus(d); });
    CToolStatus::s_failed = -1;
    CToolStatus::s_errors.clear();
    CToolStatus::s_warnings.clear();
    doc->GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
    doc->BurnCD(doc->GetInterface());
    SetStatusDialogFactory(nullptr);
    CIsoDoc::SetPartitionOpener(nullptr);
    const std::string errors = CToolStatus::s_errors + Errors();
    if (CToolStatus::s_failed != 0 || FileSize(image) <= 0) {
        *error = "the compilation could not be written to " + output + "\n" + errors;
        return done(false);
    }
    if (!kdg && !CutKdgToFirstTrack(image, error))
        return done(false);
    if (!kdgFile.Commit()) {
        *error = "cannot write " + output + ": " + kdgFile.DescribeError();
        return done(false);
    }
    for (const std::string& warning : CToolStatus::s_warnings)
        std::fprintf(stderr, "KeloMkIso: warning: %s\n", warning.c_str());
    return done(true);
}
