#include "Kelo/compilations/audio/AudioListEntry.h"

#include "AudioFormat/AudioFormat.h"
#include "Kelo/compilation/burn/BurnStatus.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioFolders.h"
#include "Kelo/compilations/audio/AudioRecorderLink.h"
#include "Kelo/foundation/ui/PathTree.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/TrackRecords.h"
#include "platform/afx/CArchive.h"
#include "platform/win32/Volume.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

IMPLEMENT_DYNCREATE(CAudioListEntry, CObject)

namespace {

// The shortest track a disc may hold, in blocks.
constexpr long kMinTrackBlocks = 300;

struct EntryDecoderDeleter {
    void operator()(CAudioTrack* decoder) const { delete decoder; }
};

// The identity of a regular file at path; not valid when there is none.
CAudioListEntry::CheckedFile Identify(const char* path) {
    CAudioListEntry::CheckedFile file;
    struct stat st = {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return file;
    file.valid = true;
    file.device = static_cast<unsigned long long>(st.st_dev);
    file.inode = static_cast<unsigned long long>(st.st_ino);
    file.size = static_cast<long long>(st.st_size);
    file.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return file;
}

// Something of that name that is no file to read audio from: a folder, a FIFO (whose open would
// wait for a writer), a device (/dev/zero never ends).
bool SomethingElseThere(const char* path) {
    struct stat st = {};
    return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

CAudioListEntry::CAudioListEntry() = default;

CAudioListEntry::CAudioListEntry(CPathTreeNode* folder, const char* fileName)
    : m_strFileName(fileName ? fileName : ""), m_pFolder(folder) {}

CAudioListEntry::~CAudioListEntry() {
    Close();
}

CString CAudioListEntry::SourcePath() const {
    return FolderOfNode(m_pFolder) + m_strFileName;
}

CString CAudioListEntry::GetPath(const CPathTree*) const {
    return SourcePath();
}

int CAudioListEntry::Open() {
    Close();
    m_dwBlocksRead = 0;
    m_pDecoder = OpenTrack(this);
    if (m_pDecoder)
        return 0;
    // The reason of the audio-file library is negative; the transfer engine only needs to know
    // that the track cannot be read.
    const int reason = GetLastTrackError(nullptr);
    return reason != 0 ? reason : -1;
}

int CAudioListEntry::Read(void* buffer, unsigned length, unsigned* got) {
    if (!m_pDecoder || !buffer || !got)
        return -1;
    *got = length;
    m_dwBlocksRead += length / kAudioBlockBytes;
    return m_pDecoder->Read(buffer, length);
}

int CAudioListEntry::Close() {
    delete m_pDecoder;
    m_pDecoder = nullptr;
    return 0;
}

int CAudioListEntry::SeekAudio(std::int64_t bytePosition) {
    return m_pDecoder ? m_pDecoder->Seek(bytePosition) : -1;
}

int CAudioListEntry::SetUserValue(int value) {
    m_dwUserValue = static_cast<DWORD>(value);
    m_bHasUserValue = 1;
    return 1;
}

int CAudioListEntry::GetUserValue(int* value) {
    if (!value)
        return 0;
    if (m_bHasUserValue)
        *value = static_cast<int>(m_dwUserValue);
    return static_cast<int>(m_bHasUserValue);
}

int CAudioListEntry::GetISRC(char* out) {
    if (out && m_strISRC.GetLength() < 12)
        std::memcpy(out, static_cast<LPCSTR>(m_strISRC),
                    static_cast<std::size_t>(m_strISRC.GetLength()) + 1);
    return 1;
}

PFile* CAudioListEntry::OpenFile() {
    // Outside a write a missing file is the caller's business (it asks again with CheckFile);
    // while writing, the record of the failed open is what names the file to the user.
    const bool writing = m_pDoc && m_pDoc->GetStatusDialog();
    // Only a regular file is read: a FIFO's open would wait, a device would never end.
    if (SomethingElseThere(SourcePath()))
        return nullptr;
    CKeloError* mark = CKeloError::GetLast();
    auto* file = new WinPFile(LiteralPath(static_cast<LPCSTR>(SourcePath())).c_str(), kPFileRead);
    int size = 0;
    if (file->GetSize(&size) != 0) {
        delete file;
        file = nullptr;
    }
    if (!writing)
        CKeloError::RollbackTo(mark);
    return file;
}

bool CAudioListEntry::Measure(int* reason) {
    CheckedFile now = Identify(SourcePath());
    if (!now.valid) {
        m_checked = {};
        if (reason)
            *reason = SomethingElseThere(SourcePath()) ? kAudioFileNotAFile : kAudioFileMissing;
        return false;
    }
    if (now == m_checked)
        return true;
    std::unique_ptr<CAudioTrack, EntryDecoderDeleter> decoder(OpenTrack(this));
    if (!decoder || decoder->GetStatus() == kAudioTrackUnusable) {
        m_checked = {};
        if (reason)
            *reason = kAudioFileRefused;
        return false;
    }
    now.blocks = decoder->GetLengthBlocks();
    m_checked = now;
    return true;
}

int CAudioListEntry::CheckFile(int* reason) {
    if (reason)
        *reason = 0;
    if (!Measure(reason))
        return 0;
    m_dwLength = m_checked.blocks;
    return 1;
}

int CAudioListEntry::GetFileLength(unsigned* blocks) {
    if (!blocks || !Measure(nullptr))
        return 0;
    *blocks = m_checked.blocks;
    return 1;
}

int CAudioListEntry::GetTrackInfo(TRACKINFO* info) {
    if (!info)
        return -1;
    info->nSize = sizeof(TRACKINFO);
    info->trackNumber = static_cast<BYTE>(m_wTrackNumber & 0xFF);
    info->control = m_bCopyPermitted ? 2 : 0;
    // Pre-emphasis is kept with the track but never described to the recorder.
    info->sourceMode = TRM_AUDIO_NOPRE;
    info->flags = m_bCopyPermitted ? kTrackFlagCopy : 0;

    CDRDriver* driver = GetAudioRecorderDriver();
    if (!driver)
        return -1;
    CAPVALUE mode = TRM_AUDIO_NOPRE;
    info->writeMode =
        driver->GetCapability(m_bDiscAtOnce ? CDRCAP_DAOWRITEMODE : CDRCAP_TAOWRITEMODE, &mode) == 0
            ? static_cast<LONG>(mode)
            : TRM_AUDIO_NOPRE;
    CAPVALUE blockSize = TRM_AUDIO_NOPRE;
    info->blockSize = driver->GetCapability(CDRCAP_BLOCKSIZE, &blockSize) == 0 && blockSize != 0
                          ? static_cast<LONG>(blockSize)
                          : kAudioBlockBytes;

    std::memset(info->isrc, 0, sizeof(info->isrc));
    std::memcpy(info->isrc, static_cast<LPCSTR>(m_strISRC),
                std::min<std::size_t>(12, static_cast<std::size_t>(m_strISRC.GetLength())));
    info->sourceHasPregap = 0;

    // Index 0 is the pause; index k + 1 runs from mark k - 1 (or the start) to mark k; the last
    // index runs to the end of the audio.
    info->indexLength[0] = m_wPause;
    const std::vector<long> blocks = UsableIndexBlocks();
    const int marks = static_cast<int>(blocks.size());
    long previous = 0;
    for (int k = 0; k < marks; ++k) {
        const long block = blocks[static_cast<std::size_t>(k)];
        info->indexLength[k + 1] = static_cast<LONG>(block - previous);
        previous = block;
    }
    info->indexLength[marks + 1] =
        previous < static_cast<long>(m_dwLength) ? static_cast<LONG>(m_dwLength - previous) : 0;
    info->indexCount = marks + 1;

    long sum = 0;
    for (int k = 1; k <= marks + 1; ++k)
        sum += info->indexLength[k];
    if (sum < kMinTrackBlocks)
        info->indexLength[marks + 1] += static_cast<LONG>(kMinTrackBlocks - sum);
    return 0;
}

void CAudioListEntry::SortIndexPositions() {
    std::sort(m_indexPositions.begin(), m_indexPositions.end());
}

std::vector<long> CAudioListEntry::UsableIndexBlocks() const {
    std::vector<DWORD> positions = m_indexPositions;
    std::sort(positions.begin(), positions.end());
    // The blocks the track takes on the disc: its audio, or the shortest track a disc holds.
    const long laidOut = std::max(static_cast<long>(m_dwLength), kMinTrackBlocks);
    std::vector<long> blocks;
    long previous = 0;
    for (DWORD position : positions) {
        if (blocks.size() >= static_cast<std::size_t>(kMaxIndexPositions))
            break;
        const long block = static_cast<long>(position / kAudioBlockBytes);
        // A mark at the end of the track or past it (its file was cut shorter since the mark
        // was set) begins nothing: the track would end in an index of no length.
        if (block >= laidOut)
            break;
        if (block <= previous)
            continue;
        blocks.push_back(block);
        previous = block;
    }
    return blocks;
}

void CAudioListEntry::SerializeTrack(CArchive& ar, CPathTree* tree) {
    if (ar.IsStoring()) {
        m_dwIndexCount = static_cast<DWORD>(m_indexPositions.size());
        ar << m_strFileName << m_strTitle << m_strISRC;
        ar << m_dwStart << m_dwEnd << m_dwLength << m_dwIndexCount;
        for (DWORD position : m_indexPositions)
            ar << position;
        ar << static_cast<WORD>(m_wPause - kDefaultPause);
        ar << m_bCopyPermitted << m_bPreemphasis;
        ar << static_cast<DWORD>(m_pFolder ? m_pFolder->GetId() : 0);
        return;
    }
    ar >> m_strFileName >> m_strTitle >> m_strISRC;
    ar >> m_dwStart >> m_dwEnd >> m_dwLength >> m_dwIndexCount;
    // The count comes from the file: the positions are read one by one, so a count larger than
    // the file holds ends in the archive's end-of-file error, not in a huge allocation.
    m_indexPositions.clear();
    for (DWORD k = 0; k < m_dwIndexCount; ++k) {
        DWORD position = 0;
        ar >> position;
        m_indexPositions.push_back(position);
    }
    SortIndexPositions();
    WORD pause = 0;
    ar >> pause;
    m_wPause = static_cast<WORD>(pause + kDefaultPause);
    ar >> m_bCopyPermitted >> m_bPreemphasis;
    DWORD folder = 0;
    ar >> folder;
    m_pFolder = tree ? tree->FindNode(static_cast<int>(folder)) : nullptr;
}
