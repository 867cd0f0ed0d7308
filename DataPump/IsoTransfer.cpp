#include "DataPump/IsoTransfer.h"

#include "DataPump/TransferError.h"
#include "base/FileReadAhead.h"
#include "base/PFile.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/DiskFileItem.h"
#include "interfaces/IsoItems.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FolderFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kIsoProgressFixation = 44;
constexpr int kIsoPregap = 150;

unsigned long SectorsOf(unsigned long bytes) {
    return (bytes + kDataBlockSize - 1) / kDataBlockSize;
}

} // namespace

// The files of the generator's list read ahead: batches of them in the order of the list (each
// item that is not read ahead holds its place as an empty read), the first batch being taken by
// the writes while the readers read the others.
struct CIsoTransfer::ReadAhead {
    static constexpr size_t kBatchBytes = 256u << 10;
    static constexpr size_t kBatchFiles = 128;
    static constexpr size_t kBatches = 3;
    // Writes that did not come in the list's order before the reading ahead stops for the track.
    static constexpr int kMissesAllowed = 8;

    struct Batch : CReadBatch {
        std::unique_ptr<unsigned char[]> data{new unsigned char[kBatchBytes]};
        size_t used = 0;
        size_t taken = 0; // reads the writes took
        bool waited = false;
        std::vector<std::string> names; // the reads' names: reserved, so that they stay put

        Batch() {
            names.reserve(kBatchFiles);
            reads.reserve(kBatchFiles);
        }
        void Reset() {
            Clear();
            names.clear();
            used = 0;
            taken = 0;
            waited = false;
        }
    };

    ~ReadAhead() { Drop(); }

    Batch& Front() { return batches[first]; }
    // Plans the files from next into the batch and queues it; false when no file was left.
    bool Fill(Batch& batch, unsigned long largest);
    // Fills batches behind the one being taken.
    void TopUp(unsigned long largest) {
        while (count < kBatches && next && Fill(batches[(first + count) % kBatches], largest))
            ++count;
    }
    // Gives back every batch (emptying one waits for its readers first).
    void Drop() {
        for (size_t i = 0; i < count; ++i)
            batches[(first + i) % kBatches].Reset();
        first = count = 0;
        next = nullptr;
    }

    CFileReadAhead readers;
    Batch batches[kBatches];
    size_t first = 0;             // the batch being taken
    size_t count = 0;             // batches planned
    CIsoFileItem* next = nullptr; // the first item of the list not planned yet
    std::shared_ptr<CFolderHandle> folder;
    int misses = 0;
};

bool CIsoTransfer::ReadAhead::Fill(Batch& batch, unsigned long largest) {
    std::string folderPath, name;
    while (next && batch.reads.size() < kBatchFiles) {
        CIsoFileItem* item = next;
        const int listed = item->GetSize();
        const unsigned long total = listed > 0 ? SectorsOf(static_cast<unsigned long>(listed)) *
                                                     static_cast<unsigned long>(kDataBlockSize)
                                               : 0;
        const auto* disk = dynamic_cast<const CDiskFileItem*>(item);
        const bool ahead =
            disk && total > 0 && total <= largest && disk->GetDiskFile(&folderPath, &name);
        if (ahead && batch.used + total > kBatchBytes)
            break;
        next = item->GetNextItem();
        if (!ahead) {
            batch.reads.push_back({nullptr, nullptr, -1, nullptr, 0, item});
            continue;
        }
        if (!folder || folder->path != folderPath)
            folder = std::make_shared<CFolderHandle>(OpenFolderForFiles(folderPath), folderPath);
        batch.names.push_back(std::move(name));
        batch.reads.push_back(
            {folder, &batch.names.back(), listed, batch.data.get() + batch.used, total, item});
        batch.used += total;
    }
    readers.Queue(&batch);
    return !batch.reads.empty();
}

CIsoTransfer::CIsoTransfer(CDRDriver* driver) : CBaseTransfer(driver) {}

CIsoTransfer::~CIsoTransfer() {
    m_pReadAhead.reset();
    while (m_pExtents)
        PopExtent();
}

const CFileRead* CIsoTransfer::TakeReadAhead(CIsoFileItem* file, unsigned long bytes) {
    if (!m_pReadAhead)
        m_pReadAhead = std::make_unique<ReadAhead>();
    ReadAhead& ahead = *m_pReadAhead;
    if (ahead.misses > ReadAhead::kMissesAllowed)
        return nullptr;
    // The largest file read ahead is one that goes to the driver in one write.
    const unsigned long largest =
        static_cast<unsigned long>(kChunkBytes / BlockSize()) * kDataBlockSize;
    // A batch whose files all went out is given back, also one whose writes never waited for
    // its readers (its files all went the ordinary road): emptying it waits for them.
    if (ahead.count && ahead.Front().taken == ahead.Front().reads.size()) {
        ahead.Front().Reset();
        ahead.first = (ahead.first + 1) % ReadAhead::kBatches;
        --ahead.count;
    }
    if (!ahead.count || ahead.Front().reads[ahead.Front().taken].user != file) {
        // The first write, or one out of the list's order: the reading starts again from it.
        if (ahead.count && ++ahead.misses > ReadAhead::kMissesAllowed) {
            ahead.Drop();
            return nullptr;
        }
        ahead.Drop();
        ahead.next = file;
    }
    ahead.TopUp(largest);
    if (!ahead.count)
        return nullptr;
    ReadAhead::Batch& batch = ahead.Front();
    CFileRead& read = batch.reads[batch.taken];
    if (read.user != file)
        return nullptr;
    ++batch.taken;
    if (!read.name)
        return nullptr; // not read ahead
    if (!batch.waited) {
        ahead.readers.Wait(batch);
        batch.waited = true;
    }
    // Anything but the whole file at its listed size, written as it was listed, is left to the
    // ordinary road, which opens the file again and records what is wrong with it.
    if (!read.Whole() || bytes < static_cast<unsigned long>(read.listed) ||
        SectorsOf(bytes) != SectorsOf(static_cast<unsigned long>(read.listed)))
        return nullptr;
    return &read;
}

void CIsoTransfer::StopReadAhead() {
    if (m_pReadAhead) {
        m_pReadAhead->Drop();
        m_pReadAhead->misses = 0;
    }
}

int CIsoTransfer::WriteReadAhead(const CFileRead& read, int blocks, int needsCaching,
                                 CBurnProgress* progress) {
    const unsigned outBytes = static_cast<unsigned>(blocks * BlockSize());
    CBuffer* buffer = m_pDriver ? m_pDriver->AllocBuffer(outBytes) : nullptr;
    BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
    if (!locked) {
        if (buffer)
            m_pDriver->DiscardBuffer(buffer);
        return TRF_NO_MEMORY;
    }
    // The read holds the file's sectors, its last one ending in zeros.
    int result = 0;
    if (m_bXa) {
        if (!AddSubHeaders(read.at, locked, blocks))
            result = TRF_NO_MEMORY;
    } else {
        std::memcpy(locked, read.at, outBytes);
    }
    m_pDriver->UnlockBuffer(buffer);
    if (result != 0) {
        m_pDriver->DiscardBuffer(buffer);
        return result;
    }
    result = WriteChunk(buffer, outBytes, blocks, needsCaching);
    if (result == 0 && AskProgress(progress))
        result = TRF_USER_ABORT;
    return result;
}

void CIsoTransfer::PopExtent() {
    Extent* top = m_pExtents;
    if (top) {
        m_pExtents = top->next;
        delete top;
    }
}

int CIsoTransfer::GetOption(int option, unsigned long* value) {
    if (!value)
        return TRF_BAD_ARGUMENT;
    switch (option) {
    case TRFOPT_XA:
        *value = static_cast<unsigned long>(m_bXa);
        return 0;
    case TRFOPT_SUBHEADERS:
        *value = reinterpret_cast<unsigned long>(m_pSubHeaders);
        return 0;
    case TRFOPT_ZEROSUBHEADERS:
        *value = static_cast<unsigned long>(m_bZeroSubHeaders);
        return 0;
    default:
        return CBaseTransfer::GetOption(option, value);
    }
}

int CIsoTransfer::SetOption(int option, unsigned long value) {
    switch (option) {
    case TRFOPT_XA:
        m_bXa = value ? 1 : 0;
        return 0;
    case TRFOPT_SUBHEADERS:
        m_pSubHeaders = reinterpret_cast<CSubHeaderProvider*>(value);
        return 0;
    case TRFOPT_ZEROSUBHEADERS:
        m_bZeroSubHeaders = value ? 1 : 0;
        return 0;
    default:
        return CBaseTransfer::SetOption(option, value);
    }
}

void CIsoTransfer::RecordError(const char*, int, int code) {
    if (code == 0)
        return;
    const CKeloError* newest = CKeloError::GetLast();
    if (newest && newest->GetError() == code)
        return;
    Record(kIsoSourceName, __LINE__, code);
}

void CIsoTransfer::ReportError(const char* file, int line, int code) {
    RecordError(file, line, code);
}

// ---------------------------------------------------------------------------------------------

int CIsoTransfer::IsoStartTrack(unsigned long firstSector, unsigned long imageBytes,
                                int sessionFormat, int discArgument) {
    int result = StartIsoTrack(firstSector, imageBytes, sessionFormat, discArgument);
    if (result != 0)
        RecordError(kIsoSourceName, __LINE__, result);
    return result;
}

int CIsoTransfer::StartIsoTrack(unsigned long firstSector, unsigned long imageBytes,
                                int sessionFormat, int discArgument) {
    m_lSectorNumber = static_cast<long>(firstSector);
    const int blockSize = BlockSize();
    if (m_bXa)
        imageBytes = imageBytes / kDataBlockSize * kMode2BlockSize;
    const unsigned long blocks = imageBytes / static_cast<unsigned long>(blockSize);
    if (blocks > static_cast<unsigned long>(kMaxMsfBlocks))
        return TRF_TOO_LONG;
    Extent* extent = new (std::nothrow) Extent{m_pExtents, 0, imageBytes};
    if (!extent)
        return TRF_NO_MEMORY;
    m_pExtents = extent;
    m_nBlocksDone = kIsoPregap;
    m_nBlocksTotal = static_cast<int>(blocks) + kIsoPregap;
    if (m_bTrackOpen)
        return 0; // a nested extent of the open track

    m_llCacheUsed = 0;
    m_bCacheFull = 0;
    if (!m_pDriver) {
        PopExtent();
        return TRF_NO_DRIVER;
    }
    m_bTrackOpen = 1;
    if (m_bCachePass)
        return m_pCacheFile ? 0 : TRF_NO_CACHE_FILE;

    TRACKINFO info;
    InitTrackInfo(&info);
    info.trackNumber = 0;
    info.control = 4;
    info.sourceMode = info.writeMode = m_bXa ? TRM_DATA_MODE2_2336 : TRM_DATA_MODE1;
    info.blockSize = blockSize;
    info.indexCount = 1;
    info.indexLength[0] = kIsoPregap;
    info.indexLength[1] = static_cast<LONG>(std::max<unsigned long>(blocks, kMinTrackBlocks));
    m_nSourceBlockSize = blockSize;

    // A track that does not start is unwound here, so that nothing of it reaches the driver
    // again when the generator ends it.
    int result = m_pDriver->StartDisc(sessionFormat, discArgument);
    if (result == 0) {
        result = m_pDriver->StartTrack(sizeof(TRACKINFO), &info);
        if (result != 0)
            m_pDriver->EndDisc();
    }
    if (result != 0) {
        LogDriver(__LINE__, result);
        m_bTrackOpen = 0;
        PopExtent();
        return TRF_START_TRACK;
    }
    m_bDriverTrack = 1;

    const int toSend = info.pregapToSend;
    m_nBlocksDone = kIsoPregap - toSend;
    m_lAddress += kIsoPregap - toSend;
    for (int i = 0; i < toSend && result == 0; ++i) {
        result = WriteZeroBlock(blockSize, -1, 0, kHeaderPregap, m_bDaoSession);
        if (result == 0) {
            ++m_nBlocksDone;
            ++m_lAddress;
        }
    }
    if (result != 0) {
        m_pDriver->AbortTrack();
        m_pDriver->EndDisc();
        m_bDriverTrack = 0;
        m_bTrackOpen = 0;
        PopExtent();
    }
    return result;
}

int CIsoTransfer::AddSubHeaders(const void* data, void* out, int blocks) {
    const BYTE* in = static_cast<const BYTE*>(data);
    BYTE* target = static_cast<BYTE*>(out);
    static const BYTE kZero[8] = {};
    for (int i = 0; i < blocks; ++i) {
        const BYTE* subHeader = kZero;
        if (!m_bZeroSubHeaders) {
            if (!m_pSubHeaders)
                return 0;
            subHeader = m_pSubHeaders->Get(static_cast<int>(m_lSectorNumber++));
            if (!subHeader)
                return 0;
        }
        if (!BuildMode2Form1Block(in + static_cast<size_t>(i) * kDataBlockSize, subHeader,
                                  target + static_cast<size_t>(i) * kMode2BlockSize))
            return 0;
    }
    return 1;
}

int CIsoTransfer::IsoWrite(const void* data, unsigned long bytes, CBurnProgress* progress,
                           unsigned long, unsigned long) {
    int result = WriteMemory(data, bytes, progress);
    if (result != 0)
        RecordError(kIsoSourceName, __LINE__, result);
    return result;
}

int CIsoTransfer::WriteMemory(const void* data, unsigned long bytes, CBurnProgress* progress) {
    if (!m_bTrackOpen)
        return TRF_PHASE;
    if (!data && bytes)
        return TRF_BAD_ARGUMENT;
    const int blockSize = BlockSize();
    const int maxBlocks = (kChunkBytes + blockSize - 1) / blockSize;
    BYTE* staging = nullptr;
    if (m_bXa) {
        staging = static_cast<BYTE*>(std::malloc(static_cast<size_t>(maxBlocks) * kDataBlockSize));
        if (!staging)
            return TRF_NO_MEMORY;
    }
    const BYTE* next = static_cast<const BYTE*>(data);
    unsigned long remaining = bytes;
    int result = 0;
    while (remaining > 0 && result == 0) {
        const int blocks = static_cast<int>(
            std::min<unsigned long>(static_cast<unsigned long>(maxBlocks), SectorsOf(remaining)));
        const unsigned outBytes = static_cast<unsigned>(blocks * blockSize);
        // The last chunk of data that is not a whole number of sectors ends in zeros; nothing is
        // read past the caller's data.
        const size_t take =
            std::min<unsigned long>(remaining, static_cast<unsigned long>(blocks) * kDataBlockSize);
        CBuffer* buffer = m_pDriver ? m_pDriver->AllocBuffer(outBytes) : nullptr;
        BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
        if (!locked) {
            if (buffer)
                m_pDriver->DiscardBuffer(buffer);
            result = TRF_NO_MEMORY;
            break;
        }
        if (m_bXa) {
            std::memcpy(staging, next, take);
            std::memset(staging + take, 0, static_cast<size_t>(blocks) * kDataBlockSize - take);
            if (!AddSubHeaders(staging, locked, blocks))
                result = TRF_NO_MEMORY;
        } else {
            std::memcpy(locked, next, take);
            std::memset(locked + take, 0, outBytes - take);
        }
        m_pDriver->UnlockBuffer(buffer);
        if (result != 0) {
            m_pDriver->DiscardBuffer(buffer);
            break;
        }
        result = WriteChunk(buffer, outBytes, blocks, 0);
        next += take;
        remaining -= take;
        if (result == 0 && AskProgress(progress))
            result = TRF_USER_ABORT;
    }
    std::free(staging);
    return result;
}

int CIsoTransfer::IsoWriteFile(CIsoFileItem* file, int openMode, unsigned long bytes,
                               CBurnProgress* progress, unsigned long, unsigned long) {
    int result = WriteFile(file, openMode, bytes, progress);
    if (result != 0)
        RecordError(kIsoSourceName, __LINE__, result);
    return result;
}

void CIsoTransfer::CountCacheUse(unsigned long bytes, int needsCaching) {
    m_llCacheUsedBeforeTrack = m_llCacheUsed;
    if (needsCaching)
        m_llCacheUsed += static_cast<std::int64_t>(bytes);
}

int CIsoTransfer::OpenFileSource(CIsoFileItem* file, int openMode, unsigned long bytes,
                                 int needsCaching, PFile** source, int* fromCache) {
    *source = nullptr;
    *fromCache = 0;
    if (m_bCachePass && m_bCacheFull)
        return 0;
    CountCacheUse(bytes, needsCaching);
    if (m_bFromCache && needsCaching) {
        if (CacheLimitReached()) {
            m_bFromCache = 0; // this file and every later one come from their sources
        } else if (!m_pCacheFile) {
            Record(kIsoSourceName, __LINE__, TRF_NO_CACHE_FILE);
            return TRF_NO_CACHE_FILE;
        } else {
            *source = m_pCacheFile;
            *fromCache = 1;
            return 0;
        }
    }
    if (m_bCachePass && needsCaching && CacheLimitExceeded()) {
        m_bCacheFull = 1;
        RecordFile(kIsoSourceName, __LINE__, TRF_CACHE_LIMIT, 0, kCacheFileName);
        return 0;
    }
    if (m_bCachePass && !needsCaching)
        return 0;
    PFile* opened = openMode == 1 ? file->OpenData() : file->OpenAssociated();
    if (!opened || opened->GetError() != 0) {
        // A file that cannot be read must not become a run of zero sectors on the disc.
        char name[MAX_PATH] = "";
        int error = 0;
        if (opened) {
            error = opened->GetError();
            opened->GetName(name);
        }
        RecordFile(kIsoSourceName, __LINE__, TRF_OPEN_FILE, error, opened ? name : nullptr);
        delete opened;
        return TRF_OPEN_FILE;
    }
    *source = opened;
    return 0;
}

int CIsoTransfer::ReadFileChunk(PFile* source, int fromCache, BYTE* data, unsigned bytes,
                                unsigned want, int lastChunk) {
    unsigned got = 0;
    while (got < want) {
        unsigned n = 0;
        if (source->Read(data + got, want - got, &n) != 0) {
            char name[MAX_PATH] = "";
            int error = source->GetError();
            RecordFile(kIsoSourceName, __LINE__, TRF_READ_FILE,
                       error ? error : static_cast<int>(GetLastError()),
                       fromCache ? kCacheFileName : source->GetName(name));
            return TRF_READ_FILE;
        }
        if (n == 0 || n > want - got)
            break;
        got += n;
    }
    if (got == want) {
        // The file's last sector ends in zeros.
        std::memset(data + got, 0, bytes - got);
        return 0;
    }
    if (fromCache) {
        // The cache ended before this file: the rest of the run reads the sources.
        m_bFromCache = 0;
        RecordFile(kIsoSourceName, __LINE__, TRF_CACHE_SHORT, 0, kCacheFileName);
        return TRF_CACHE_SHORT;
    }
    // Only the last sector of a file may be partly filled; a file that ends sooner than its
    // size said has lost data.
    // An empty file still takes one sector on the disc, and that sector is all zeros.
    int size = -1;
    const bool emptyFile = got == 0 && source->GetSize(&size) == 0 && size == 0;
    if (lastChunk && (bytes - got < static_cast<unsigned>(kDataBlockSize) || emptyFile)) {
        std::memset(data + got, 0, bytes - got);
        return 0;
    }
    char name[MAX_PATH] = "";
    RecordFile(kIsoSourceName, __LINE__, TRF_READ_FILE, 0, source->GetName(name));
    return TRF_READ_FILE;
}

int CIsoTransfer::WriteFile(CIsoFileItem* file, int openMode, unsigned long bytes,
                            CBurnProgress* progress) {
    if (!m_bTrackOpen)
        return TRF_PHASE;
    if (!file)
        return TRF_BAD_ARGUMENT;
    const int needsCaching = file->NeedsCaching() ? 1 : 0;
    if (openMode == 1 && !m_bCachePass && !m_bFromCache)
        if (const CFileRead* read = TakeReadAhead(file, bytes)) {
            CountCacheUse(bytes, needsCaching);
            return WriteReadAhead(*read, static_cast<int>(SectorsOf(bytes)), needsCaching,
                                  progress);
        }
    PFile* source = nullptr;
    int fromCache = 0;
    int result = OpenFileSource(file, openMode, bytes, needsCaching, &source, &fromCache);
    if (result != 0)
        return result;

    const int blockSize = BlockSize();
    if (!source) {
        // A cache pass that does not store this file: count its sectors and go on.
        const unsigned long sectors = SectorsOf(bytes);
        m_nBlocksDone += static_cast<int>(sectors);
        if (m_bXa)
            m_lSectorNumber += static_cast<long>(sectors);
        return 0;
    }

    // The directory record gives a file the size it had when the layout was made: a file that
    // grew since would be cut, one that shrank padded with zeros.
    int size = -1;
    if (!fromCache) {
        const int listed = openMode == 1 ? file->GetSize() : file->GetAssociatedSize();
        if (listed >= 0 && source->GetSize(&size) == 0 && size != listed) {
            char name[MAX_PATH] = "";
            RecordFile(kIsoSourceName, __LINE__, TRF_FILE_CHANGED, 0, source->GetName(name));
            source->Close();
            delete source;
            return TRF_FILE_CHANGED;
        }
    }

    const int maxBlocks = kChunkBytes / blockSize;
    // XA data from the file gets its sub-headers here; from the cache it is stored in its
    // final 2336-byte form already.
    const int addSubHeaders = m_bXa && !fromCache;
    BYTE* staging = nullptr;
    if (addSubHeaders) {
        staging = static_cast<BYTE*>(std::malloc(static_cast<size_t>(maxBlocks) * kDataBlockSize));
        if (!staging)
            result = TRF_NO_MEMORY;
    }
    unsigned long remaining = bytes;
    // The bytes of the file still to read when its size is known (the layout gives whole
    // sectors): it is read to its end and no further, one read for a small file.
    unsigned long fileLeft =
        size >= 0 ? std::min<unsigned long>(bytes, static_cast<unsigned long>(size)) : bytes;
    while (remaining > 0 && result == 0) {
        const int blocks = static_cast<int>(
            std::min<unsigned long>(static_cast<unsigned long>(maxBlocks), SectorsOf(remaining)));
        const unsigned outBytes = static_cast<unsigned>(blocks * blockSize);
        const unsigned fileBytes = static_cast<unsigned>(
            std::min<unsigned long>(fileLeft, static_cast<unsigned long>(blocks) * kDataBlockSize));
        fileLeft -= fileBytes;
        const int lastChunk = static_cast<unsigned long>(blocks) * kDataBlockSize >= remaining;
        CBuffer* buffer = m_pDriver ? m_pDriver->AllocBuffer(outBytes) : nullptr;
        BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
        if (!locked) {
            if (buffer)
                m_pDriver->DiscardBuffer(buffer);
            result = TRF_NO_MEMORY;
            break;
        }
        // The cache holds whole blocks.
        if (addSubHeaders) {
            result =
                ReadFileChunk(source, 0, staging, static_cast<unsigned>(blocks) * kDataBlockSize,
                              fileBytes, lastChunk);
            if (result == 0 && !AddSubHeaders(staging, locked, blocks))
                result = TRF_NO_MEMORY;
        } else {
            result = ReadFileChunk(source, fromCache, locked, outBytes,
                                   fromCache || m_bXa ? outBytes : fileBytes, lastChunk);
            if (m_bXa)
                m_lSectorNumber += blocks;
        }
        m_pDriver->UnlockBuffer(buffer);
        if (result != 0) {
            m_pDriver->DiscardBuffer(buffer);
            break;
        }
        result = WriteChunk(buffer, outBytes, blocks, needsCaching);
        remaining -=
            std::min<unsigned long>(remaining, static_cast<unsigned long>(blocks) * kDataBlockSize);
        if (result == 0 && AskProgress(progress))
            result = TRF_USER_ABORT;
    }
    std::free(staging);

    if (!fromCache) {
        if (source->Close() != 0) {
            char name[MAX_PATH] = "";
            RecordFile(kIsoSourceName, __LINE__, TRF_CLOSE_FILE, source->GetError(),
                       source->GetName(name));
        }
        delete source;
    }
    return result;
}

int CIsoTransfer::IsoWriteInterleaved(int, CIsoFileItem**, int, int) {
    RecordError(kIsoSourceName, __LINE__, TRF_NOT_IMPLEMENTED);
    return TRF_NOT_IMPLEMENTED;
}

int CIsoTransfer::IsoEndTrack(int result, CBurnProgress* progress) {
    int ended = EndIsoTrack(result, progress);
    if (ended != 0)
        RecordError(kIsoSourceName, __LINE__, ended);
    return ended;
}

int CIsoTransfer::EndIsoTrack(int result, CBurnProgress* progress) {
    if (!m_bTrackOpen)
        return 0;
    int padResult = 0;
    if (result == 0 && m_nBlocksDone < m_nBlocksTotal) {
        static const BYTE kZeros[30 * kDataBlockSize] = {};
        while (padResult == 0 && m_nBlocksDone < m_nBlocksTotal) {
            int sectors = std::min(30, m_nBlocksTotal - m_nBlocksDone);
            padResult =
                WriteMemory(kZeros, static_cast<unsigned long>(sectors) * kDataBlockSize, progress);
        }
    }
    PopExtent();
    if (m_pExtents)
        return padResult;
    StopReadAhead();
    m_bTrackOpen = 0;
    if (m_bCachePass)
        return result != 0 ? result : padResult;
    if (!m_bDriverTrack || !m_pDriver)
        return padResult;

    const int failed = result != 0 || padResult != 0;
    int driverResult = 0;
    m_bDriverTrack = 0;
    int closed = failed ? m_pDriver->AbortTrack() : m_pDriver->EndTrack();
    if (closed != 0) {
        LogDriver(__LINE__, closed);
        driverResult = TRF_END_TRACK;
        RecordError(kIsoSourceName, __LINE__, driverResult);
    }
    // A disc whose track failed is not closed: fixation would write a table of contents over a
    // short or broken track and, when finalizing, take away the rest of a write-once disc. It is
    // left open, and the list says so, so that the user knows what is in the drive.
    if (m_bFixate && (failed || driverResult != 0)) {
        RecordError(kIsoSourceName, __LINE__, TRF_DISC_LEFT_OPEN);
        m_pDriver->EndDisc();
        return driverResult != 0 ? driverResult : padResult;
    }
    if (m_bFixate) {
        CBurnProgress* phase = progress ? progress->BeginPhase(kIsoProgressFixation) : nullptr;
        if (phase)
            phase->Progress(100, 100);
        FIXINFO fix = {sizeof(FIXINFO), m_bXa ? 3 : 2, m_bFinalize ? 0 : 1};
        int fixed = m_pDriver->Fixation(sizeof(FIXINFO), &fix);
        if (fixed != 0) {
            LogDriver(__LINE__, fixed);
            RecordError(kIsoSourceName, __LINE__, TRF_FIXATION);
            if (driverResult == 0)
                driverResult = TRF_FIXATION;
        }
        m_pDriver->EndDisc();
        if (progress)
            progress->EndPhase(phase);
    }
    // A padding failure is the track's failure even when the driver closed it cleanly.
    return driverResult != 0 ? driverResult : padResult;
}
