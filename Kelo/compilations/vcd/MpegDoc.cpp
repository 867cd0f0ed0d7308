#include "Kelo/compilations/vcd/MpegDoc.h"

#include "Kelo/compilations/vcd/ui/VcdUiResource.h"
#include "base/WinPFile.h"
#include "errlist/KeloError.h"
#include "interfaces/Capabilities.h"
#include "mpeg/MpegPackReader.h"
#include "platform/afx/wnd/CWinApp.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

// The packs AddFile reads to tell an MPEG-1 system stream: enough to pass the padding sectors
// a Video-CD stream may open with and reach its video and audio.
constexpr int kPacksChecked = 64;

// The first packs of the file: kNone when they are those of an MPEG-1 system stream whose packs
// fit Video-CD sectors, and that has video or audio in them or goes on behind them.
MpegFault CheckStreamOpening(PFile& file) {
    if (file.Seek(kPFileBegin, 0) != 0)
        return MpegFault::kReadFailed;
    CMpegPackReader reader(
        [&file](void* buf, unsigned len, unsigned* got) { return file.Read(buf, len, got); },
        kVcdPackBytes);
    MpegPack pack;
    bool media = false;
    int result = 1;
    for (int i = 0; i < kPacksChecked && result == 1; ++i) {
        result = reader.Next(pack);
        media = media || (result == 1 && (pack.videoPackets > 0 || pack.audioPackets > 0));
    }
    file.Seek(kPFileBegin, 0);
    if (result == 0 && !media)
        return MpegFault::kNoMedia;
    return reader.Fault();
}

} // namespace

COwningItemArray::~COwningItemArray() {
    for (int i = 0; i < GetSize(); ++i)
        delete GetAt(i);
}

// ---------------------------------------------------------------------------------------------
// CVCDMpegItem

CVCDMpegItem::CVCDMpegItem(const CString& folder, const CString& fileName)
    : m_strFileName(fileName), m_folder(static_cast<const char*>(folder)) {
    InitTrackInfo(&m_info);
    m_info.control = 4;
    m_info.sourceMode = TRM_DATA_RAW_MODE2;
    m_info.writeMode = TRM_DATA_MODE2_2336;
    m_info.blockSize = 2352;
    m_info.indexCount = 2;
    m_info.indexLength[0] = m_nPause;
    auto* file = new (std::nothrow) WinPFile(GetPath().c_str(), kPFileRead);
    if (!file || file->GetError() != 0) {
        delete file;
        throw kMpegItemOpenFailed;
    }
    m_pFile = file;
    int size = 0;
    if (m_pFile->GetSize(&size) != 0) {
        delete m_pFile;
        throw kMpegItemNoSize;
    }
    m_info.indexLength[1] = size / 2352;
}

CVCDMpegItem::~CVCDMpegItem() {
    delete m_pFile;
}

long CVCDMpegItem::GetPlayBlocks() const {
    const long pack = static_cast<long>(kVcdPackBytes);
    return m_nFileSize > 0 ? (static_cast<long>(m_nFileSize) + pack - 1) / pack : 0;
}

std::string CVCDMpegItem::GetPath() const {
    return m_folder + static_cast<const char*>(m_strFileName);
}

int CVCDMpegItem::Open() {
    return m_pFile ? m_pFile->Seek(kPFileBegin, 0) : -1;
}

int CVCDMpegItem::Read(void* buffer, unsigned bytes, unsigned* got) {
    return m_pFile ? m_pFile->Read(buffer, bytes, got) : -1;
}

int CVCDMpegItem::GetTrackInfo(TRACKINFO* info) {
    *info = m_info;
    return 0;
}

void CVCDMpegItem::SetTrackInfo(const TRACKINFO* info) {
    m_info = *info;
}

CTrack* CVCDMpegItem::GetNext() {
    if (!m_pOwner)
        return nullptr;
    for (int i = 0; i + 1 < m_pOwner->GetSize(); ++i)
        if (m_pOwner->GetAt(i) == this)
            return m_pOwner->GetAt(i + 1);
    return nullptr;
}

PFile* CVCDMpegItem::OpenFile() {
    // Outside a write a file that cannot be opened is the caller's business; while writing, the
    // record of the failed open is what names the file to the user.
    const bool writing = m_pDoc && m_pDoc->GetStatusDialog();
    CKeloError* mark = CKeloError::GetLast();
    auto* file = new (std::nothrow) WinPFile(GetPath().c_str(), kPFileRead);
    if (file && file->GetError() != 0) {
        delete file;
        file = nullptr;
    }
    if (!writing)
        CKeloError::RollbackTo(mark);
    return file;
}

int CVCDMpegItem::ReadFileSize(int* size) {
    *size = 0;
    m_nFileSize = 0;
    if (!m_pFile || m_pFile->GetSize(size) != 0) {
        *size = 0;
        return 0;
    }
    m_nFileSize = *size;
    return 1;
}

int CVCDMpegItem::GetFileSize(int* size) {
    return m_pFile ? m_pFile->GetSize(size) : -1;
}

// ---------------------------------------------------------------------------------------------
// CMPEGDoc

CMPEGDoc::CMPEGDoc() : m_pCompilation(new (std::nothrow) CMPEGCompilation), m_pStatusOwner(this) {}

CMPEGDoc::~CMPEGDoc() {
    delete m_pCompilation;
}

int CMPEGDoc::GetSizeInBytes(int* bytes) {
    *bytes = 0;
    if (!m_pCompilation)
        return 0;
    long long sum = 0;
    for (int i = 0; i < m_pCompilation->GetSize(); ++i) {
        int size = 0;
        const int result = m_pCompilation->GetAt(i)->GetFileSize(&size);
        if (result != 0) {
            *bytes = static_cast<int>(std::min<long long>(sum, INT_MAX));
            return result;
        }
        sum += size;
    }
    // Ninety-nine files of up to 2 GB each do not fit an int; the sum is held to its top.
    *bytes = static_cast<int>(std::min<long long>(sum, INT_MAX));
    return 0;
}

int CMPEGDoc::GetSizeInBlocks(int* blocks) {
    const int result = GetSizeInBytes(blocks);
    if (result == 0)
        *blocks /= 2352;
    return result;
}

CTrack* CMPEGDoc::GetFirstTrack() {
    return m_pCompilation ? m_pCompilation->GetFirstTrack() : nullptr;
}

CTrack* CMPEGDoc::GetNextTrack(CTrack* track) {
    if (!m_pCompilation || !track)
        return nullptr;
    for (int i = 0; i + 1 < m_pCompilation->GetSize(); ++i)
        if (m_pCompilation->GetAt(i) == track)
            return m_pCompilation->GetAt(i + 1);
    return nullptr;
}

int CMPEGDoc::GetTrackCount() {
    return m_pCompilation ? m_pCompilation->GetSize() : 0;
}

BOOL CMPEGDoc::AddFile(int position, const char* path) {
    if (!m_pCompilation)
        return FALSE;
    BeginWaitCursor();
    struct Done {
        CMPEGDoc* doc;
        ~Done() { doc->EndWaitCursor(); }
    } done{this};

    if (m_pCompilation->GetSize() >= kMaxMpegTracks) {
        // In the program's language; its English where the resources lack it.
        CString full;
        if (!full.LoadString(IDS_VCD_FULL))
            full = "The maximum number of entries in the audio compilation is 99!";
        AfxMessageBox(full, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The file is found by its path as given; the process's current folder is never changed.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path ? path : "", error);
    struct stat st = {};
    if (error || ::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TRUE;
    const std::string folder = full.parent_path().string() + "/";
    const std::string name = full.filename().string();

    std::unique_ptr<CVCDMpegItem> item;
    try {
        item.reset(new (std::nothrow) CVCDMpegItem(folder.c_str(), name.c_str()));
    } catch (EXMPEGITEM) {
        return FALSE;
    }
    if (!item)
        return TRUE;
    int size = 0;
    if (!item->ReadFileSize(&size))
        return FALSE;
    // An MPEG file is outside input: what is not an MPEG-1 system stream whose packs fit the
    // sectors of a Video-CD is named and left out.
    item->m_pDoc = m_pStatusOwner;
    std::unique_ptr<PFile> check(item->OpenFile());
    const MpegFault fault = check ? CheckStreamOpening(*check) : MpegFault::kReadFailed;
    if (fault != MpegFault::kNone) {
        // In the program's language; the reader's own words where the resources lack them.
        CString text;
        AfxFormatString1(text, IDS_VCD_MPEG_FAULT + static_cast<UINT>(fault), name.c_str());
        if (text.IsEmpty())
            text = ("'" + name + "' " + MpegFaultText(fault) + ".").c_str();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }
    item->m_strTitle = name.c_str();
    item->m_nFileSize = size;

    CVCDMpegItem* raw = item.get();
    const int inserted = m_pCompilation->GetSize() == 0
                             ? m_pCompilation->Add(raw)
                             : m_pCompilation->InsertAt(raw, position - 1);
    if (!inserted)
        return TRUE; // a position the list refuses: the item goes
    item.release();
    raw->m_pOwner = m_pCompilation;
    SetModifiedFlag(TRUE);
    return TRUE;
}
