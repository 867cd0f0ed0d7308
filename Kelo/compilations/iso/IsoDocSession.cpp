// Continuing a disc: a new compilation of type "continue" takes over the session the user picks
// from the disc in the current recorder. A session this program wrote carries the marker of its
// information file (the compilation file of that run), and the document is reloaded from it; any
// other session is imported through the ISO file-system reader, its files existing only on the
// disc.
#include "Kelo/compilations/iso/IsoDoc.h"

#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/compilations/iso/IsoDocError.h"
#include "Kelo/compilations/iso/IsoEntryVisitor.h"
#include "Kelo/compilations/iso/IsoResource.h"
#include "Kelo/devices/CDStamp.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/TrackFile.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "base/WinPFile.h"
#include "codec/SectorCodec.h"
#include "formats/Bytes.h"
#include "formats/MultiSessionMarker.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/CException.h"
#include "platform/afx/CMemFile.h"
#include "platform/afx/wnd/CFrameWnd.h"
#include "platform/afx/wnd/CWinApp.h"
#include "platform/win32/FileApi.h"

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// The message codes of an import; each ends it with the text of the same number.
constexpr int kNoDiscStamp = 70;
constexpr int kNotOurSession = 72;
constexpr int kCannotContinue = 73;
constexpr int kSessionNoMemory = 75;
constexpr int kSessionReadError = 76;
constexpr int kTempFileError = 77;
constexpr int kSessionReaderError = 90;
constexpr int kSessionReaderMissing = 92;

const char* MessageText(int code) {
    switch (code) {
    case kNoDiscStamp:
        return "Could not identify the disc. Maybe the media is corrupted.";
    case kNotOurSession:
        return "The track you selected wasn't created using Kelo's multisession option.\n"
               "References to your local files can't be automatically restored.";
    case kSessionNoMemory:
        return "Insufficient memory to complete operation. Close all unneeded applications and "
               "try again.";
    case kSessionReadError:
        return "Error while reading from CD. Maybe the media is corrupted.";
    case kTempFileError:
        return "Error creating temporary files. Please make sure that there is enough place in "
               "your cache path.";
    case kSessionReaderError:
        return "There was an error reading from the track you selected.";
    case 91:
        return "The track you selected is recorded in a format that Kelo can not recognize.";
    case kSessionReaderMissing:
        return "can't load ISOREADER.DLL!";
    case kImportFileTooLarge:
        return "The track you selected holds a file of 2 GB or more. Files of 2 GB and more "
               "cannot be continued with multisession writing:";
    case kImportFolderTooLarge:
        return "A folder of the track you selected holds more than 65535 entries, more than a "
               "folder of a compilation holds. The track cannot be continued:";
    case kImportTreeTooLarge:
        return "The track you selected holds more than 1048576 entries, or folders nested "
               "deeper than 1023 levels, more than a compilation holds. The track cannot be "
               "continued:";
    default:
        return "Can't continue this track with multisession writing.";
    }
}

// The question for each source folder named by a compilation reloaded from a disc: the file came
// from the disc, so its folders are not taken on trust.
constexpr char kConfirmSourceFolder[] =
    "The compilation of the disc takes files from the folder\n%s\n"
    "Take this folder as a source of the continued compilation again?";

// The stale-disc warning of a run that would continue a disc from an older session.
constexpr char kStaleSession[] =
    "The CD in the recorder has received a newer session since this compilation was continued "
    "from it. Writing this compilation now would bring back its older contents: the files of "
    "the newer session would be lost, and changed files would get their old contents back.\n\n"
    "Do you want to take in the last session of the CD now? Nothing is written.\n"
    "(No cancels writing.)";

// The control bit of a data track.
constexpr BYTE kDataTrackControl = 4;

// The check value of the first volume descriptor of the session at start.
bool SessionCheck(CDRDriver* driver, int start, DWORD* check) {
    if (!driver || start < 0)
        return false;
    const auto block = static_cast<DWORD>(start) + 16;
    CTrackFile file(driver, block, block, 2048, 0, 0);
    if (file.GetError() != 0)
        return false;
    std::vector<unsigned char> sector(2048);
    unsigned got = 0;
    if (file.Read(sector.data(), 2048, &got) != 0 || got != 2048)
        return false;
    unsigned long edc = 0;
    ComputeEDC(sector.data(), 2048, &edc);
    *check = static_cast<DWORD>(edc);
    return true;
}

// The last data track unless a chooser is installed (the track dialog installs itself).
int ChooseLastDataTrack(CDRDriver*, CTrackInfo* tracks, int* index) {
    for (int i = tracks->TrackCount() - 1; i >= 0; --i)
        if (tracks->IsData(i)) {
            *index = i;
            return IDOK;
        }
    return IDCANCEL;
}

CIsoDoc::TrackChooser& Chooser() {
    static CIsoDoc::TrackChooser chooser = ChooseLastDataTrack;
    return chooser;
}

CIsoDoc::SessionReader& Reader() {
    static CIsoDoc::SessionReader reader = ReadSessionThroughIsoReader;
    return reader;
}

void ShowStatusText(UINT id) {
    CString text;
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); frame && text.LoadString(id))
        frame->SetMessageText(text);
}

bool IsMode2Track(int mode) {
    switch (mode) {
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
    case TRM_DATA_RAW_MODE2_SUBQ:
    case TRM_DATA_RAW_MODE2_SUBQ_B:
        return true;
    default:
        return false;
    }
}

// Reads exactly length bytes; false on a failed or short read.
bool ReadFully(PFile& file, void* data, unsigned length) {
    unsigned got = 0;
    return file.Read(data, length, &got) == 0 && got == length;
}

class CEntryVisitor : public CIsoEntryVisitor {
public:
    explicit CEntryVisitor(std::function<void(CIsoListEntry*)> f) : m_f(std::move(f)) {}
    int Visit(CIsoListEntry*, CIsoListEntry* entry) override {
        m_f(entry);
        return 1;
    }

private:
    std::function<void(CIsoListEntry*)> m_f;
};

// The temporary copy of the information file; it goes with the object.
class CTempCopy {
public:
    CTempCopy() = default;
    CTempCopy(const CTempCopy&) = delete;
    CTempCopy& operator=(const CTempCopy&) = delete;
    ~CTempCopy() {
        if (!m_path.empty())
            DeleteFile(m_path.c_str());
    }
    bool Create() {
        CString folder;
        DWORD reserve = 0;
        GetBurnCacheFolder(folder, reserve);
        std::string where = folder.Str();
        if (where.empty()) {
            char temp[MAX_PATH] = {};
            const DWORD length = GetTempPath(sizeof temp, temp);
            if (length == 0 || length >= sizeof temp)
                return false;
            where = temp;
        }
        char path[MAX_PATH] = {};
        if (GetTempFileName(where.c_str(), "KEL", 0, path) == 0)
            return false;
        m_path = path;
        return true;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

void CIsoDoc::SetTrackChooser(TrackChooser chooser) {
    Chooser() = chooser ? std::move(chooser) : TrackChooser(ChooseLastDataTrack);
}

void CIsoDoc::SetSessionReader(SessionReader reader) {
    Reader() = reader ? std::move(reader) : SessionReader(ReadSessionThroughIsoReader);
}

int CIsoDoc::ContinuePreviousSession() {
    if (m_settings.m_nMultiSessionType != kMultiSessionContinue)
        return 1;
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    if (!driver)
        return 0;
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
    int index = -1;
    if (!tracks || Chooser()(driver, tracks.get(), &index) != IDOK || index < 0 ||
        index >= tracks->TrackCount())
        return 0;
    m_nSelectedTrack = index;
    if (CWnd* main = AfxGetMainWnd()) {
        // The sheet that chose the track is gone: the window is whole again before the wait.
        main->Invalidate(TRUE);
        main->UpdateWindow();
    }
    return ContinueTrack(driver, tracks.get(), index);
}

int CIsoDoc::ContinueTrack(CDRDriver* driver, CTrackInfo* tracks, int index) {
    int result = 0;
    // Only a record of this import names what ended it.
    const CKeloError* lastBefore = CKeloError::GetLast();
    const unsigned long long serialBefore = lastBefore ? lastBefore->GetSerial() : 0;
    try {
        m_pPreviousStamp = std::make_unique<CCDStamp>(driver);
        const int start = tracks->Start(index);
        const int blocks = tracks->Length(index);
        m_settings.m_bXA = IsMode2Track(tracks->TrackMode(index)) ? 1 : 0;
        m_settings.m_wFormat = m_settings.m_bXA ? 2 : 1;
        // A track too short to hold the system area cannot hold a session.
        if (start < 0 || blocks <= kMarkerSector)
            throw kSessionReadError;
        CTrackFile track(driver, static_cast<DWORD>(start),
                         static_cast<DWORD>(start) + static_cast<DWORD>(blocks) - 1, 2048, 0, 0);
        std::vector<unsigned char> sector(2048);
        if (track.Seek(kPFileBegin, kMarkerSector * 2048) != 0 ||
            !ReadFully(track, sector.data(), 2048))
            throw kSessionReadError;

        bool marked = IsMultiSessionMarker(sector.data());
        if (marked) {
            // The marker comes from the disc: its file must lie inside the track read.
            std::uint32_t first = 0, size = 0;
            const std::span<const unsigned char> bytes(sector);
            const bool read = ReadLE32(bytes, kMarkerStartOffset, first) &&
                              ReadLE32(bytes, kMarkerSizeOffset, size);
            const std::uint64_t trackEnd = static_cast<std::uint64_t>(start) + blocks;
            if (!read || first < static_cast<std::uint32_t>(start) || first >= trackEnd ||
                size == 0 ||
                (first - static_cast<std::uint64_t>(start)) * 2048 + size >
                    (trackEnd - start) * 2048) {
                new CIsoDocError(__FILE__, __LINE__, CIsoDocError::kMarkerOutside,
                                 "block " + std::to_string(first) + ", " + std::to_string(size) +
                                     " bytes");
                marked = false;
            }
        }
        if (marked) {
            result = ImportFromInfoFile(driver, track, start, blocks, sector.data());
            if (result)
                KeepSessionIdentity(driver, start);
        } else {
            if (AfxMessageBox(MessageText(kNotOurSession), MB_OKCANCEL | MB_ICONEXCLAMATION) !=
                IDOK)
                return 0;
            result = Reader()(*this, driver, start) ? 1 : 0;
            if (result) {
                // The files exist only on the disc: their data stays where it is.
                CEntryVisitor mark([](CIsoListEntry* e) {
                    e->SetDiscState(e->IsFolder() ? 0 : 2);
                    if (e->GetDiscBlock() == 0 && e->GetSize64() == 0)
                        e->SetDiscBlock(16);
                    e->SetStatus(kStatusMissing);
                });
                m_pRoot->Walk(mark);
                m_settings.m_bMultiSession = 1;
                m_settings.m_nMultiSessionType = kMultiSessionContinue;
                KeepSessionIdentity(driver, start);
            }
        }
    } catch (int code) {
        CString text = MessageText(code);
        // What the session holds that a compilation cannot, or the folder the reader refused,
        // is named by the import's last record.
        auto* named = CKeloError::GetLast() && CKeloError::GetLast()->GetSerial() > serialBefore
                          ? dynamic_cast<CIsoDocError*>(CKeloError::GetLast())
                          : nullptr;
        if (named && (code == kImportFileTooLarge || code == kImportFolderTooLarge ||
                      code == kImportTreeTooLarge ||
                      (code == kSessionReaderError &&
                       named->GetError() == CIsoDocError::kDiscFolderDamaged))) {
            text += "\n";
            text += named->GetDetail().c_str();
        }
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    } catch (EX_CDSTAMP) {
        AfxMessageBox(MessageText(kNoDiscStamp), MB_OK | MB_ICONEXCLAMATION);
        result = 0;
    } catch (const std::bad_alloc&) {
        AfxMessageBox(MessageText(kSessionNoMemory), MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        AfxMessageBox(MessageText(kCannotContinue), MB_OK | MB_ICONEXCLAMATION);
    }
    return result;
}

int CIsoDoc::ImportFromInfoFile(CDRDriver*, PFile& track, int start, int,
                                const unsigned char* marker) {
    std::uint32_t first = 0, size = 0;
    const std::span<const unsigned char> bytes(marker, 2048);
    if (!ReadLE32(bytes, kMarkerStartOffset, first) || !ReadLE32(bytes, kMarkerSizeOffset, size))
        throw kSessionReadError;
    const std::string name(reinterpret_cast<const char*>(marker) + kMarkerNameOffset,
                           std::min<size_t>(marker[0], kMarkerNameRoom));

    CTempCopy copy;
    if (!copy.Create())
        throw kTempFileError;
    {
        WinPFile out(copy.Path().c_str(), kPFileWrite);
        if (out.GetError() != 0)
            throw kTempFileError;
        if (track.Seek(kPFileBegin,
                       static_cast<int>((first - static_cast<std::uint32_t>(start)) * 2048)) != 0)
            throw kSessionReadError;
        std::vector<unsigned char> piece(4096);
        for (std::uint32_t left = size; left > 0;) {
            const unsigned n = std::min<std::uint32_t>(left, 4096);
            if (!ReadFully(track, piece.data(), n))
                throw kSessionReadError;
            unsigned written = 0;
            if (out.Write(piece.data(), n, &written) != 0 || written != n)
                throw kTempFileError;
            left -= n;
        }
        if (out.Close() != 0)
            throw kTempFileError;
    }

    // Loading replaces the document with the disc's copy, which carries no stamp of its own.
    std::unique_ptr<CCDStamp> stamp = std::move(m_pPreviousStamp);
    const int xa = m_settings.m_bXA;
    // The options the user chose for continuing are this run's, not those of the disc's copy.
    int type = 0, replace = 0, kind = 0, remove = 0, add = 0, ask = 0;
    GetMultisessionOptions(&type, &replace, &kind, &remove, &add, &ask);
    m_bOpeningInfoFile = 1;
    m_openingInfoFile = name;
    const BOOL opened = OnOpenDocument(copy.Path().c_str());
    m_bOpeningInfoFile = 0;
    m_openingInfoFile.clear();
    m_settings.m_bMultiSessionReplace = replace;
    m_settings.m_nMultiSessionReplaceKind = kind;
    m_settings.m_bMultiSessionRemove = remove;
    m_settings.m_bMultiSessionAdd = add;
    m_settings.m_bMultiSessionAsk = ask;
    m_pPreviousStamp = std::move(stamp);
    m_settings.m_bMultiSession = 1;
    m_settings.m_nMultiSessionType = kMultiSessionContinue;
    if (!opened) {
        m_settings.m_bXA = xa;
        return 0;
    }
    m_settings.m_bXA = xa;
    m_settings.m_wFormat = m_settings.m_bXA ? 2 : 1;
    // The file's own entry was part of the compilation it holds.
    CIsoList* root = GetRootList();
    const int at = root->IndexOfName(name.c_str());
    if (at >= 0) {
        CIsoListEntry* own = root->GetEntry(at);
        root->RemoveAt(at);
        DeleteEntryTree(own);
    }
    ConfirmSourceFolders();
    // Only now, with the sources the user confirmed, is the tree compared with local files.
    ShowStatusText(IDS_ISO_REFRESH_STATUS);
    int removed = 0, added = 0;
    unsigned replaced = 0;
    const std::set<std::string> before = CompilationFilePaths(*this);
    RefreshSession(TRUE, &removed, &added, &replaced);
    RefreshEntryStatus();
    if (removed || added || replaced) {
        ShowStatusText(AFX_IDS_IDLEMESSAGE);
        SetModifiedFlag(TRUE);
        ShowSessionRefreshCounts(removed, added, replaced, AddedFilesText(before, *this));
    }
    ClearUndo();
    ShowStatusText(AFX_IDS_IDLEMESSAGE);
    return 1;
}

void CIsoDoc::KeepSessionIdentity(CDRDriver* driver, int start) {
    m_nSessionStart = -1;
    m_dwSessionCheck = 0;
    DWORD check = 0;
    if (SessionCheck(driver, start, &check)) {
        m_nSessionStart = start;
        m_dwSessionCheck = check;
    }
}

int CIsoDoc::CheckContinuedDisc() {
    if (!m_pPreviousStamp)
        return 1;
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    if (!driver)
        return 1;
    bool stale = false;
    try {
        const CCDStamp now(driver);
        stale = !m_pPreviousStamp->IsEqual(now);
        if (!stale && m_nSessionStart >= 0) {
            // The same tracks: the last data track must still be the session this compilation
            // knows, down to its volume descriptor (a disc rewritten alike differs there).
            int last = -1;
            for (DWORD i = 0; i < now.GetTrackCount(); ++i)
                if (now.GetTrack(i).control & kDataTrackControl)
                    last = static_cast<int>(now.GetTrack(i).start);
            DWORD check = 0;
            stale = last != m_nSessionStart || !SessionCheck(driver, last, &check) ||
                    check != m_dwSessionCheck;
        }
    } catch (EX_CDSTAMP) {
        AfxMessageBox(MessageText(kNoDiscStamp), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!stale)
        return 1;
    CString text;
    if (!text.LoadString(IDS_ISO_STALE_SESSION) || text.IsEmpty())
        text = kStaleSession;
    m_bTakeInAfterRun = AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    return 0;
}

int CIsoDoc::TakeInLastSession() {
    CRecorder* recorder = GetCurrentRecorder();
    CDRDriver* driver = recorder ? recorder->GetDriver() : nullptr;
    if (!driver)
        return 0;
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
    int index = -1;
    if (!tracks || ChooseLastDataTrack(driver, tracks.get(), &index) != IDOK)
        return 0;
    // The session is taken into a compilation of its own first: this one stays as it is when
    // the import fails or the user declines it.
    CIsoDoc taken;
    CIsoSettings takenSettings = taken.GetSettings();
    takenSettings.m_bJoliet = m_settings.m_bJoliet;
    takenSettings.m_nMultiSessionType = kMultiSessionContinue;
    takenSettings.m_bMultiSession = 1;
    taken.SetSettings(takenSettings);
    if (taken.ContinueTrack(driver, tracks.get(), index) != 1 || !taken.m_pPreviousStamp)
        return 0;
    CMemFile bytes;
    {
        CArchive ar(&bytes, CArchive::store);
        taken.Serialize(ar);
        ar.Close();
    }
    const CBurnSettings settings = m_burnSettings;
    bytes.SeekToBegin();
    try {
        CArchive ar(&bytes, CArchive::load);
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        m_burnSettings = settings;
        return 0;
    }
    // How this compilation is written stays the user's.
    m_burnSettings = settings;
    RefreshEntryStatus();
    ClearUndo();
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintRebuild, nullptr);
    // The folder a view showed may be gone with the old tree.
    UpdateAllViews(nullptr, kHintEntriesRemoved, nullptr);
    return 1;
}

void CIsoDoc::ConfirmSourceFolders() {
    // The folders the user added from: the source folders of the root's entries.
    std::vector<CPathTreeNode*> asked;
    std::set<CPathTreeNode*> confirmed;
    CIsoList* root = GetRootList();
    for (int i = 0; i < root->GetSize(); ++i) {
        CPathTreeNode* folder = root->GetEntry(i)->GetSourceFolder();
        if (!folder || std::find(asked.begin(), asked.end(), folder) != asked.end())
            continue;
        asked.push_back(folder);
        const std::string path = GetPathTree().GetNodePosixPath(folder);
        CString question;
        question.Format(kConfirmSourceFolder, path.c_str());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES)
            confirmed.insert(folder);
    }
    // An entry keeps its source only below a confirmed folder; the others exist only on the
    // disc from now on, and nothing local is read or changed for them.
    CEntryVisitor detach([&](CIsoListEntry* e) {
        for (CPathTreeNode* node = e->GetSourceFolder(); node; node = node->GetParent())
            if (confirmed.count(node))
                return;
        e->SetSourceFolder(nullptr);
    });
    m_pRoot->Walk(detach);
}
