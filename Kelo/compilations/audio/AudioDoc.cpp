#include "Kelo/compilations/audio/AudioDoc.h"

#include "AudioFormat/AudioFormat.h"
#include "Kelo/compilations/audio/AudioFolders.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "platform/afx/CArchive.h"
#include "platform/afx/wnd/CWinApp.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CAudioDoc, CDocument)

namespace {

struct DecoderDeleter {
    void operator()(CAudioTrack* decoder) const { delete decoder; }
};

// The pattern with its placeholder ("%1", or "%s" in an older message file) replaced by name,
// once: the name itself is never searched, so a file named "50%s.wav" is shown as it is.
CString Format(const char* pattern, const char* name) {
    std::string text = pattern;
    for (const char* placeholder : {"%1", "%s"}) {
        const std::size_t at = text.find(placeholder);
        if (at != std::string::npos) {
            text.replace(at, 2, name);
            break;
        }
    }
    return CString(text.c_str());
}

} // namespace

CAudioDoc::CAudioDoc()
    : m_pTracks(std::make_unique<CAudioList>()), m_pUndo(std::make_unique<CAudioList>()),
      m_pFolders(std::make_unique<CPathTree>()) {
    m_burnSettings.m_bFinalize = 1;
    CRecorder* recorder = GetCurrentRecorder();
    m_burnSettings.m_bDiscAtOnce = recorder && recorder->CanDiscAtOnce() ? 1 : 0;
}

CAudioDoc::~CAudioDoc() {
    ClearUndo(TRUE);
    m_pTracks->DeleteAll();
    m_burnStamps.FreeAll();
}

const char* CAudioDoc::GetGeneratorName() {
    m_pTracks->UpdatePositions(&m_burnSettings);
    return "AUDIOSOURCE.DLL";
}

int CAudioDoc::GetSizeInBlocks(int* blocks) {
    if (!blocks)
        return -1;
    // Summed wide: a compilation of 99 long tracks passes what an int holds in bytes, and a
    // broken one must not wrap into a plausible size.
    long long sum = 0;
    int result = 0;
    for (CTrack* track = m_interface.GetFirstTrack(); track; track = track->GetNext()) {
        TRACKINFO info;
        InitTrackInfo(&info);
        long long length = 0;
        if (track->GetTrackInfo(&info) == 0 && info.indexCount >= 0 && info.indexCount < 100) {
            for (int k = 1; k <= info.indexCount; ++k)
                length += info.indexLength[k];
        }
        if (length < 300) {
            result = -1;
            continue;
        }
        sum += info.indexLength[0] + length;
    }
    if (sum > 0x7FFFFFFF)
        result = -1;
    *blocks = result == 0 ? static_cast<int>(sum) : -1;
    return result;
}

int CAudioDoc::GetSizeInBytes(int* bytes) {
    if (!bytes)
        return -1;
    int blocks = 0;
    if (GetSizeInBlocks(&blocks) != 0 || static_cast<long long>(blocks) * 2352 > 0x7FFFFFFF) {
        *bytes = -1;
        return -1;
    }
    *bytes = blocks * 2352;
    return 0;
}

int CAudioDoc::IsEmpty() {
    return m_pTracks->GetSize() == 0;
}

void CAudioDoc::CopySettingsFrom(CCompilationDoc* source) {
    auto* other = dynamic_cast<CAudioDoc*>(source);
    if (!other)
        return;
    m_strTitle = other->m_strTitle;
    m_strArtist = other->m_strArtist;
    m_strCopyright = other->m_strCopyright;
    m_strProducer = other->m_strProducer;
    m_strCatalog = other->m_strCatalog;
    m_strDate = other->m_strDate;
    m_strComments = other->m_strComments;
    m_wStartOffset = other->m_wStartOffset;
    m_wStopOffset = other->m_wStopOffset;
    m_wTrack1Start = other->m_wTrack1Start;
    m_bTextMarker = other->m_bTextMarker;
    m_bNumericalMarker = other->m_bNumericalMarker;
    m_bSpare = other->m_bSpare;
}

void CAudioDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << CString(kAudioFileMagic);
        ar << m_strTitle << m_strArtist << m_strCopyright << m_strProducer << m_strCatalog
           << m_strDate << m_strComments;
        ar << m_wStartOffset << m_wStopOffset << m_wTrack1Start;
        ar << m_bTextMarker << m_bNumericalMarker << m_bSpare;
        m_burnStamps.Serialize(ar);
        m_pFolders->NumberNodes();
        m_pFolders->Store(ar);
        m_pTracks->SerializeTracks(ar, m_pFolders.get());
    } else {
        CString magic;
        ar >> magic;
        if (magic != kAudioFileMagic)
            AfxThrowArchiveException(CArchiveException::badSchema);
        ar >> m_strTitle >> m_strArtist >> m_strCopyright >> m_strProducer >> m_strCatalog >>
            m_strDate >> m_strComments;
        ar >> m_wStartOffset >> m_wStopOffset >> m_wTrack1Start;
        ar >> m_bTextMarker >> m_bNumericalMarker >> m_bSpare;
        m_burnStamps.FreeAll();
        m_burnStamps.Serialize(ar);
        m_pFolders->Load(ar);
        // Tracks name their folder by its number in the file's order.
        m_pFolders->NumberNodes();
        m_pTracks->DeleteAll();
        m_pTracks->SerializeTracks(ar, m_pFolders.get());
    }
    CCompilationDoc::Serialize(ar);
    if (ar.IsLoading())
        m_pTracks->UpdatePositions(&m_burnSettings);
}

void CAudioDoc::ReportRefusedFile(const char* path, int reason, const WAVEFORMAT& format) {
    CString text;
    switch (reason) {
    case kAudioChained:
        text = Format("The audiofile '%1' holds several streams one after another; only single "
                      "streams are read.",
                      path);
        break;
    case kAudioNoData:
        text = Format("The audiofile '%1' contains no audio data.", path);
        break;
    case kAudioWrongFormat: {
        const int channels = format.nChannels ? format.nChannels : 1;
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer),
                      "Wrong audio data format of file '%s'\n\n\t\t\t-required-\n Format:\t\t%s\t"
                      "PCM\n Samplerate:\t%0.03f\t%0.03f\tkHz\n Resolution:\t%d\t16\tBit\n "
                      "Channels:\t%d\t2",
                      path, format.wFormatTag == 1 ? "PCM" : "---", format.nSamplesPerSec / 1000.0,
                      44.1, format.nBlockAlign * 8 / channels, static_cast<int>(format.nChannels));
        text = buffer;
        break;
    }
    case kAudioFormatUnreadable:
        text = Format("Failed to read the format information of audiofile '%1'.", path);
        break;
    case kAudioCorrupted:
        text = Format("The audiofile '%1' is corrupted.", path);
        break;
    case kAudioNotWave:
        text = Format("The file '%1' is not a WAVE file.", path);
        break;
    case kAudioInvalidFormat:
        text = Format("Invalid format of audiofile '%1'.", path);
        break;
    case kAudioCannotOpen:
    case kAudioCannotRead:
    case kAudioNoTrack:
        text = Format("Can't open audiofile '%1'.", path);
        break;
    default:
        text = Format("The audiofile '%1' is invalid (need: 44.1kHz; stereo; 16 bits).", path);
        break;
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

BOOL CAudioDoc::AddFile(int position, const char* path) {
    if (m_pTracks->GetSize() >= kMaxAudioTracks) {
        AfxMessageBox("The maximum number of entries in the audio compilation is 99!",
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::error_code error;
    const std::string full = std::filesystem::absolute(path ? path : "", error).string();
    struct stat st = {};
    if (error || ::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TRUE; // a name that finds nothing is passed over without a word
    CString folder;
    CString name;
    SplitFilePath(full.c_str(), folder, name);
    // A file is read through sizes an int holds; one of 2 GB or more (over three hours of CD
    // audio, more than any disc holds) is refused by name rather than read as a wrong size.
    if (st.st_size > INT_MAX) {
        AfxMessageBox(
            Format("The audiofile '%1' is larger than 2 GB: more audio than a CD holds.", name),
            MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }

    CPathTreeNode* node = m_pFolders->AddPath(TreePathOfFolder(folder), 1);
    auto entry = std::make_unique<CAudioListEntry>(node, name);
    std::unique_ptr<CAudioTrack, DecoderDeleter> decoder(OpenTrack(entry.get()));
    if (decoder && decoder->GetStatus() == kAudioTrackUnusable) {
        AfxMessageBox("Error:\nThis is not a valid Audiofile!", MB_OK | MB_ICONEXCLAMATION);
    } else if (decoder) {
        entry->m_dwLength = decoder->GetLengthBlocks();
        entry->m_strTitle = name;
        entry->m_dwUndoMark = 1;
        m_pTracks->InsertEntry(position, entry.release());
        SetModifiedFlag(TRUE);
    } else {
        WAVEFORMAT format = {};
        const int reason = GetLastTrackError(&format);
        ReportRefusedFile(name, reason, format);
    }
    m_pTracks->UpdatePositions(&m_burnSettings);
    return TRUE;
}

void CAudioDoc::DropFiles(const std::vector<CString>& paths, int position) {
    ClearUndo(TRUE);
    StartUndo();
    m_nUndoState = kUndoAdded;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        if (!AddFile(position, *it))
            break;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}

void CAudioDoc::ClearUndo(BOOL deleteEntries) {
    if (m_nUndoState == kUndoNothing)
        return;
    m_nUndoState = kUndoNothing;
    if (deleteEntries)
        m_pUndo->DeleteAll();
    else
        m_pUndo->RemoveAll();
    for (int i = 0; i < m_pTracks->GetSize(); ++i)
        m_pTracks->GetEntry(i)->m_dwUndoMark = 0;
}

void CAudioDoc::StartUndo() {
    m_pUndo->DeleteAll();
}

void CAudioDoc::RemoveEntry(CAudioListEntry* entry) {
    ClearUndo(TRUE);
    StartUndo();
    m_nUndoState = kUndoRemoved;
    for (int i = 0; i < m_pTracks->GetSize(); ++i) {
        if (m_pTracks->GetEntry(i) != entry)
            continue;
        entry->m_dwUndoMark = static_cast<DWORD>(i);
        m_pUndo->Add(entry);
        m_pTracks->RemoveAt(i);
        break;
    }
    SetModifiedFlag(TRUE);
    m_pTracks->UpdatePositions(&m_burnSettings);
}

void CAudioDoc::CheckFiles(const MissingFileQuestion& ask, int* added, int* removed) {
    int gone = 0;
    bool removeAll = false;
    for (int i = 0; i < m_pTracks->GetSize();) {
        CAudioListEntry* entry = m_pTracks->GetEntry(i);
        int reason = 0;
        if (entry->CheckFile(&reason)) {
            ++i;
            continue;
        }
        int answer = kMissingRemoveAll;
        if (!removeAll)
            answer = ask ? ask(entry->GetPath(m_pFolders.get())) : kMissingKeep;
        if (answer == kMissingCancel)
            break;
        if (answer == kMissingKeep) {
            ++i;
            continue;
        }
        removeAll = removeAll || answer == kMissingRemoveAll;
        // The next entry moves into this place and is checked next.
        RemoveEntry(entry);
        ++gone;
    }
    if (added)
        *added = 0;
    if (removed)
        *removed = gone;
}

int CAudioDoc::AskAboutMissingFile(const char* path) {
    // Until the file-not-found dialog of the refresh comes, a message box asks.
    const std::string text = std::string("The file\n") + path +
                             "\ncannot be found or is no usable audio file.\n\n"
                             "Remove it from the compilation?";
    switch (AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return kMissingRemove;
    case IDNO:
        return kMissingKeep;
    default:
        return kMissingCancel;
    }
}

BOOL CAudioDoc::OnOpenDocument(LPCTSTR pathName) {
    if (!CCompilationDoc::OnOpenDocument(pathName))
        return FALSE;
    int added = 0;
    int removed = 0;
    CheckFiles(AskAboutMissingFile, &added, &removed);
    if (removed > 0) {
        SetModifiedFlag(TRUE);
        char text[160];
        std::snprintf(text, sizeof(text),
                      "Refresh Complete !\n\n%d Files have been removed\nand %d Files have been "
                      "added.",
                      removed, added);
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
    return TRUE;
}

void CAudioDoc::NumberTracks() {
    for (int i = 0; i < m_pTracks->GetSize(); ++i)
        m_pTracks->GetEntry(i)->m_wTrackNumber = static_cast<WORD>(i + 1);
}

// The compilation interface.

CTrack* CAudioCompilationInterface::GetFirstTrack() {
    CAudioListEntry* first = m_pDoc->GetTracks().GetEntry(0);
    return first ? static_cast<CTrack*>(first) : nullptr;
}

int CAudioCompilationInterface::GetCompilationBytes() {
    int bytes = 0;
    return m_pDoc->GetSizeInBytes(&bytes) == 0 ? bytes : -1;
}

int CAudioCompilationInterface::IsDiscAtOnce() {
    return m_pDoc->GetBurnSettings().m_bDiscAtOnce;
}

int CAudioCompilationInterface::BuildDAOLayout(DAOINFO** info, CUESHEET** cue, unsigned* cueBytes) {
    return m_pDoc->BuildDAOLayout(info, cue, cueBytes);
}

void CAudioCompilationInterface::FreeDAOLayout(void* block) {
    CAudioDoc::FreeDAOLayout(block);
}
