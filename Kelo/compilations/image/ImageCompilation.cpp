#include "Kelo/compilations/image/ImageCompilation.h"

#include "Kelo/compilations/image/ImageRecorderLink.h"
#include "Kelo/compilations/image/ImageTrackItem.h"
#include "Kelo/compilations/image/ImageTrackMode.h"
#include "Kelo/foundation/ImageCompError.h"
#include "base/PFile.h"
#include "formats/Bytes.h"
#include "formats/PartitionMap.h"
#include "formats/mmc/CueSheet.h"
#include "interfaces/Capabilities.h"
#include "interfaces/CdrDriver.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace {

constexpr char kSource[] = "ImgComp";

// Codes of the image compilation's records.
constexpr int kNoMemory = -1;
constexpr int kReadError = -2;
constexpr int kIllegalFormat = -3;
constexpr int kIllegalCall = -4;
constexpr int kDaoBuildError = -5;

// A disc holds tracks 1 to 99, each with indices 0 to 99.
constexpr int kMaxTracks = 99;
constexpr int kMaxIndex = 99;
constexpr int kDefaultPregap = 150;

// A track or index number of a cue-sheet entry; false when it is not BCD.
bool CueNumber(BYTE value, int& out) {
    if (!IsBcd(value))
        return false;
    out = static_cast<int>(FromBcd(value));
    return true;
}

// The MSF address of a cue-sheet entry as a block count.
bool CueAddress(const BYTE* entry, int& blocks) {
    Msf msf;
    if (!ReadBcdMsf(std::span(entry, kKdgCueEntryBytes), 5, msf))
        return false;
    blocks = static_cast<int>(MsfToBlocks(msf));
    return true;
}

// Whether the byte ranges [aStart, aEnd) and [bStart, bEnd) share a byte.
bool Overlap(std::uint64_t aStart, std::uint64_t aEnd, std::uint64_t bStart, std::uint64_t bEnd) {
    return aStart < aEnd && bStart < bEnd && aStart < bEnd && bStart < aEnd;
}

// The blocks of a track of that many bytes, the last one counted when the bytes end inside it.
LONG WholeBlocks(std::int64_t bytes, int blockSize) {
    return static_cast<LONG>((std::max<std::int64_t>(bytes, 0) + blockSize - 1) / blockSize);
}

int TrackModeGroup(int mode) {
    switch (mode) {
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        return 0;
    case TRM_DATA_MODE1:
        return 1;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
        return 2;
    default:
        return -1;
    }
}

} // namespace

// An "HFSI" chunk: bytes that belong in front of the track with that index.
struct CImageCompilation::PendingFrontData {
    std::uint32_t index;
    std::unique_ptr<unsigned char[]> data;
    int length;
};

CImageCompilation::CImageCompilation() = default;

CImageCompilation::~CImageCompilation() {
    DeleteTracks();
    FreeCopies();
}

void CImageCompilation::Record(int line, int code) {
    char name[MAX_PATH] = {};
    const char* detail = m_pImageFile ? m_pImageFile->GetName(name) : nullptr;
    new CImageCompError(kSource, line, code, detail);
}

void CImageCompilation::DeleteTracks() {
    for (int i = 0; i < m_tracks.GetSize(); ++i)
        delete m_tracks.GetAt(i);
    m_tracks.RemoveAll();
}

void CImageCompilation::FreeCopies() {
    delete[] m_pDaoInfo;
    m_pDaoInfo = nullptr;
    m_nDaoInfoBytes = 0;
    delete[] m_pCueSheet;
    m_pCueSheet = nullptr;
    m_nCueBytes = 0;
    m_bCueSheetRead = 0;
}

bool CImageCompilation::ReadAt(std::uint32_t offset, void* buffer, std::uint32_t length) {
    if (length == 0)
        return true;
    unsigned got = 0;
    return offset <= INT_MAX && m_pImageFile->Seek(kPFileBegin, static_cast<int>(offset)) == 0 &&
           m_pImageFile->Read(buffer, length, &got) == 0 && got == length;
}

int CImageCompilation::AddTrack(const KdgTrackEntry& record, std::uint32_t dataOffset,
                                std::uint32_t dataLength) {
    auto* item = new (std::nothrow)
        CImageTrackItem(this, m_tracks.GetSize(), record, dataOffset, dataLength);
    if (!item)
        return kNoMemory;
    if (!m_tracks.Add(item)) {
        delete item;
        return kNoMemory;
    }
    return 0;
}

// ---- Reading an image -------------------------------------------------------------------------

int CImageCompilation::ReadImage(PFile* file) {
    m_nDataSize = 0;
    m_nChunkAreaSize = 0;
    m_bFinalize = 0;
    m_nTocType = 0;
    m_bTocTypeGiven = 0;
    if (!file) {
        Record(__LINE__, kIllegalCall);
        return 0;
    }
    // One image per compilation: nothing of an earlier call may mix with this one.
    DeleteTracks();
    FreeCopies();
    m_bDiscAtOnceImage = 0;
    std::memset(m_szCatalog, 0, sizeof(m_szCatalog));
    m_pImageFile = file;

    int size = 0;
    if (file->GetSize(&size) != 0 || size < 0) {
        Record(__LINE__, kReadError);
        return 0;
    }
    m_nFileSize = size;
    if (size == 0) {
        Record(__LINE__, kIllegalFormat);
        return 0;
    }
    if (size < static_cast<int>(kKdgTailBytes))
        return ReadForeignImage();
    std::uint8_t tail[kKdgTailBytes];
    if (!ReadAt(static_cast<std::uint32_t>(size) - kKdgTailBytes, tail, sizeof(tail))) {
        Record(__LINE__, kReadError);
        return 0;
    }
    std::uint32_t firstChunk = 0;
    if (!KdgReadTail(tail, firstChunk))
        return ReadForeignImage();
    // The chunk list lies between the data area and the tail; an offset beyond it points at
    // nothing that could be read.
    if (firstChunk > static_cast<std::uint32_t>(size) - kKdgTailBytes) {
        Record(__LINE__, kReadError);
        return 0;
    }
    m_nDataSize = firstChunk;
    m_nChunkAreaSize = static_cast<std::uint32_t>(size) - firstChunk;

    std::vector<PendingFrontData> pending;
    const int rc = ReadChunkList(firstChunk, pending);
    if (rc != 0) {
        Record(__LINE__, rc);
        DeleteTracks();
        return 0;
    }
    for (PendingFrontData& front : pending) {
        if (front.index < static_cast<std::uint32_t>(m_tracks.GetSize()))
            GetItem(static_cast<int>(front.index))
                ->SetFrontData(front.data.release(), front.length);
    }
    if (m_bCueSheetRead && m_tracks.GetSize() == 0) {
        if (!BuildDAO()) {
            Record(__LINE__, kDaoBuildError);
            return 0;
        }
    } else {
        DeriveTrackInfo();
        for (int i = 0; i < m_tracks.GetSize(); ++i)
            if (!GetItem(i)->IsMode1Data())
                m_bFinalize = 1;
    }
    if (m_tracks.GetSize() == 0) {
        Record(__LINE__, kIllegalFormat);
        return 0;
    }
    DetectTrackTypes();
    return 1;
}

int CImageCompilation::ReadForeignImage() {
    // Raw data of some other program: one track over the whole file, to be described.
    KdgTrackEntry record;
    record.start = 0;
    record.length = static_cast<std::uint32_t>(m_nFileSize);
    record.flags = 0;
    record.mode = TRM_ILLEGAL_MODE;
    if (AddTrack(record, 0, record.length) != 0) {
        Record(__LINE__, kNoMemory);
        return 0;
    }
    return 1;
}

// The body of one chunk of the list.
struct CImageCompilation::ChunkBody {
    std::uint32_t at;     // the first byte behind the chunk's header
    std::uint32_t length; // what the header declares
    std::uint32_t room;   // the bytes up to the tail, which the chunk may not pass
};

int CImageCompilation::ReadChunkList(std::uint32_t firstChunk,
                                     std::vector<PendingFrontData>& pending) {
    // Every chunk must lie wholly between the first-chunk offset and the tail.
    const std::uint32_t limit = static_cast<std::uint32_t>(m_nFileSize) - kKdgTailBytes;
    std::uint32_t at = firstChunk;
    for (;;) {
        std::uint8_t header[kKdgChunkHeaderBytes];
        if (limit - at < kKdgChunkHeaderBytes || !ReadAt(at, header, sizeof(header)))
            return kReadError;
        KdgFourCC id;
        std::uint32_t length = 0;
        if (!KdgReadChunkHeader(header, 0, id, length))
            return kReadError;
        at += kKdgChunkHeaderBytes;
        if (id == kKdgChunkEnd)
            return 0;

        const ChunkBody body{at, length, limit - at};
        std::uint32_t used = 0;
        int rc = 0;
        if (id == kKdgChunkTrackInfo)
            rc = ReadTrackInfoChunk(body, firstChunk, used);
        else if (id == kKdgChunkDaoInfo)
            rc = ReadDaoInfoChunk(body, used);
        else if (id == kKdgChunkCueSheet)
            rc = ReadCueSheetChunk(body, used);
        else if (id == kKdgChunkHfsInfo)
            rc = ReadHfsInfoChunk(body, pending, used);
        else if (id == kKdgChunkTocType)
            rc = ReadTocTypeChunk(body, used);
        else
            rc = SkipChunk(body, used);
        if (rc != 0)
            return rc;
        // used never passes the room: the next header is looked for before the tail.
        at += used;
    }
}

// "TINF": the track records of a track-at-once image, each a track in the data area.
int CImageCompilation::ReadTrackInfoChunk(const ChunkBody& body, std::uint32_t dataEnd,
                                          std::uint32_t& used) {
    // Whole records only; leftover bytes are where the next header is looked for.
    const std::uint32_t count = body.length / kKdgTrackRecordBytes;
    if (count > body.room / kKdgTrackRecordBytes)
        return kReadError;
    if (count > static_cast<std::uint32_t>(kMaxTracks - m_tracks.GetSize()))
        return kIllegalFormat;
    std::uint8_t records[kMaxTracks * kKdgTrackRecordBytes];
    const std::uint32_t bytes = count * kKdgTrackRecordBytes;
    if (!ReadAt(body.at, records, bytes))
        return kReadError;
    for (std::uint32_t i = 0; i < count; ++i) {
        KdgTrackEntry record;
        if (!KdgReadTrackRecord(KdgBytes(records, bytes), i * kKdgTrackRecordBytes, record))
            return kIllegalFormat;
        // A track lies in the data area and has a mode that says how to read it.
        if (!IsStoredImageTrackMode(record.mode) ||
            std::uint64_t(record.start) + record.length > dataEnd)
            return kIllegalFormat;
        // Each track has bytes of its own: one that shares another's was written twice.
        const std::uint64_t end = std::uint64_t(record.start) + record.length;
        for (int t = 0; t < m_tracks.GetSize(); ++t) {
            const KdgTrackEntry& other = GetItem(t)->GetRecord();
            if (Overlap(record.start, end, other.start, std::uint64_t(other.start) + other.length))
                return kIllegalFormat;
        }
        const int rc = AddTrack(record, record.start, record.length);
        if (rc != 0)
            return rc;
    }
    used = bytes;
    return 0;
}

// "DAOI": the disc-at-once description, kept whole for BuildDAO.
int CImageCompilation::ReadDaoInfoChunk(const ChunkBody& body, std::uint32_t& used) {
    const std::uint32_t length = body.length;
    if (length > body.room)
        return kReadError;
    if (length < kKdgDaoHeaderBytes)
        return kIllegalFormat;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[length]);
    if (!info)
        return kNoMemory;
    if (!ReadAt(body.at, info.get(), length))
        return kReadError;
    std::uint32_t declared = 0;
    if (!ReadBE32(KdgBytes(info.get(), length), kKdgDaoSize, declared))
        return kIllegalFormat;
    const int first = info[kKdgDaoFirstTrack];
    const int last = info[kKdgDaoLastTrack];
    if (declared != length || static_cast<long>(length) != KdgDaoInfoBytes(first, last) ||
        first < 1 || last > kMaxTracks)
        return kIllegalFormat;
    delete[] m_pDaoInfo;
    m_pDaoInfo = info.release();
    m_nDaoInfoBytes = length;
    used = length;
    return 0;
}

// "CUES": the cue sheet of a disc-at-once image, kept whole for BuildDAO; even an empty one
// marks the image as disc-at-once.
int CImageCompilation::ReadCueSheetChunk(const ChunkBody& body, std::uint32_t& used) {
    const std::uint32_t length = body.length;
    if (length > body.room)
        return kReadError;
    std::unique_ptr<BYTE[]> cue;
    if (length) {
        cue.reset(new (std::nothrow) BYTE[length]);
        if (!cue)
            return kNoMemory;
        if (!ReadAt(body.at, cue.get(), length))
            return kReadError;
    }
    delete[] m_pCueSheet;
    m_pCueSheet = cue.release();
    m_nCueBytes = length;
    m_bCueSheetRead = 1;
    used = length;
    return 0;
}

// "HFSI": bytes for the front of a track; they wait in pending until every track is read.
int CImageCompilation::ReadHfsInfoChunk(const ChunkBody& body,
                                        std::vector<PendingFrontData>& pending,
                                        std::uint32_t& used) {
    const std::uint32_t length = body.length;
    if (length > body.room)
        return kReadError;
    if (length < sizeof(KdgHfsInfoHeader))
        return kIllegalFormat;
    std::uint8_t index[sizeof(KdgHfsInfoHeader)];
    if (!ReadAt(body.at, index, sizeof(index)))
        return kReadError;
    PendingFrontData front;
    if (!ReadLE32(index, 0, front.index))
        return kIllegalFormat;
    front.length = static_cast<int>(length - sizeof(index));
    if (front.length > 0) {
        front.data.reset(new (std::nothrow) unsigned char[front.length]);
        if (!front.data)
            return kNoMemory;
        if (!ReadAt(body.at + sizeof(index), front.data.get(),
                    static_cast<std::uint32_t>(front.length)))
            return kReadError;
    }
    try {
        pending.push_back(std::move(front));
    } catch (...) {
        return kNoMemory;
    }
    used = length;
    return 0;
}

// "TOCT": the TOC type of the disc.
int CImageCompilation::ReadTocTypeChunk(const ChunkBody& body, std::uint32_t& used) {
    // Always two bytes, whatever the length field says.
    std::uint8_t toc[kKdgTocTypeBytes];
    if (body.room < sizeof(toc) || !ReadAt(body.at, toc, sizeof(toc)))
        return kReadError;
    m_nTocType = toc[1];
    m_bTocTypeGiven = 1;
    used = sizeof(toc);
    return 0;
}

// "RELO" and whatever a later writer adds: their content never matters.
int CImageCompilation::SkipChunk(const ChunkBody& body, std::uint32_t& used) {
    if (body.length > body.room)
        return kReadError;
    used = body.length;
    return 0;
}

int CImageCompilation::BuildDAO() {
    m_bDiscAtOnceImage = 1;
    try {
        BuildDAOTracks();
    } catch (BuildDAOException) {
        DeleteTracks();
        return 0;
    }
    return 1;
}

void CImageCompilation::BuildDAOTracks() {
    if (!m_pDaoInfo || !m_pCueSheet || m_nCueBytes == 0 || m_tracks.GetSize() != 0 ||
        m_nDaoInfoBytes < kKdgDaoHeaderBytes)
        throw kBuildDaoBadRecords;
    const BYTE* dao = m_pDaoInfo;
    m_bFinalize = dao[kKdgDaoFinalize];
    m_nTocType = dao[kKdgDaoTocType];
    m_bTocTypeGiven = 1;
    std::memcpy(m_szCatalog, dao + kKdgDaoCatalog, 13);
    m_szCatalog[13] = '\0';

    const int first = dao[kKdgDaoFirstTrack];
    const int count = dao[kKdgDaoLastTrack] - first + 1;
    if (count < 1 || count > kMaxTracks ||
        kKdgDaoHeaderBytes + kKdgDaoTrackBytes * std::size_t(count) > m_nDaoInfoBytes)
        throw kBuildDaoBadRecords;
    const std::uint32_t cueEntries = m_nCueBytes / kKdgCueEntryBytes;
    const KdgBytes info(dao, m_nDaoInfoBytes);
    std::uint32_t previousEnd = 0;

    for (int i = 0; i < count; ++i) {
        const std::size_t r = kKdgDaoHeaderBytes + kKdgDaoTrackBytes * std::size_t(i);
        std::uint32_t index0 = 0, index1 = 0, end = 0;
        if (!ReadBE32(info, r + kKdgDaoTrackIndex0, index0) ||
            !ReadBE32(info, r + kKdgDaoTrackIndex1, index1) ||
            !ReadBE32(info, r + kKdgDaoTrackEnd, end))
            throw kBuildDaoBadRecords;
        const int mode = dao[r + kKdgDaoTrackMode];
        const int flags = dao[r + kKdgDaoTrackFlags];
        // The track's bytes lie in the data area, in order (none shares another's), and its
        // mode says how to read them.
        if (index0 > index1 || index1 > end || end > m_nDataSize || !IsStoredImageTrackMode(mode) ||
            index0 < previousEnd)
            throw kBuildDaoBadRecords;
        previousEnd = end;
        KdgTrackEntry record;
        record.start = index1;
        record.length = end - index1;
        record.flags = static_cast<std::uint16_t>(flags);
        record.mode = static_cast<std::uint16_t>(mode);
        if (AddTrack(record, index0, end - index0) != 0)
            throw kBuildDaoNoMemory;
        CImageTrackItem* item = GetItem(i);
        TRACKINFO& track = item->TrackInfo();

        // The lengths of the track's indices come from the cue sheet: each entry of the track
        // runs up to the entry behind it (the last one, the lead-out, only ends the walk).
        int lastIndex = -1;
        bool hasIndex1 = false;
        for (std::uint32_t e = 0; e + 1 < cueEntries; ++e) {
            const BYTE* entry = m_pCueSheet + e * kKdgCueEntryBytes;
            int number = 0;
            if (!CueNumber(entry[1], number) || number != first + i)
                continue;
            int index = 0, here = 0, next = 0;
            if (!CueNumber(entry[2], index) || index > kMaxIndex || !CueAddress(entry, here) ||
                !CueAddress(entry + kKdgCueEntryBytes, next) || next < here)
                throw kBuildDaoBadRecords;
            track.indexLength[index] = next - here;
            track.control = static_cast<BYTE>(entry[0] >> 4);
            lastIndex = index;
            hasIndex1 = hasIndex1 || index == 1;
        }
        // Every track has an index 1; one without it has no data to write.
        if (!hasIndex1)
            throw kBuildDaoBadRecords;
        track.indexCount = lastIndex;
        track.trackNumber = static_cast<BYTE>(first + i);
        track.sourceMode = mode;
        track.flags = static_cast<WORD>(flags);
        track.sourceHasPregap = index0 != index1 ? 1 : 0;
        track.blockSize = GetImageTrackMode(mode)->blockSize;
        // The ISRC the record keeps for the track (a copied disc's, an audio compilation's) is
        // written again; anything else in its place is no ISRC.
        if (mmc::cue::IsIsrc(reinterpret_cast<const char*>(dao + r)))
            std::memcpy(track.isrc, dao + r, sizeof track.isrc);

        // The blocks that the cue sheet promises must be in the image.
        std::int64_t blocks = 0;
        for (int m = track.sourceHasPregap ? 0 : 1; m <= track.indexCount; ++m)
            blocks += track.indexLength[m];
        if (blocks * track.blockSize > std::int64_t(end) - index0)
            throw kBuildDaoBadRecords;
    }
}

int CImageCompilation::DeriveTrackInfo() {
    m_bDiscAtOnceImage = 0;
    bool xa = false;
    for (int i = 0; i < m_tracks.GetSize(); ++i) {
        CImageTrackItem* item = GetItem(i);
        TRACKINFO& track = item->TrackInfo();
        const int mode = item->GetRecord().mode;
        const IMAGETRACKMODE* row = GetImageTrackMode(mode);
        track.trackNumber = static_cast<BYTE>(i + 1);
        track.sourceMode = mode;
        track.flags = 0;
        track.sourceHasPregap = 0;
        track.blockSize = row ? row->blockSize : 0;
        track.control = static_cast<BYTE>(row ? row->control : 0);
        track.indexCount = 1;
        track.indexLength[0] = kDefaultPregap;
        int size = 0;
        item->GetSizeInBytes(&size);
        // Mode 4 has no block size of its own; the foreign settings give it one. A track that
        // ends inside a block (an ISO image not cut to whole sectors) keeps that block: the
        // transfer fills its rest with zeros, where a count of whole blocks left its bytes out.
        track.indexLength[1] = track.blockSize > 0 ? WholeBlocks(size, track.blockSize) : 0;
        if (mode == TRM_DATA_MODE2_2336 || mode == TRM_DATA_RAW_MODE2)
            xa = true;
    }
    if (!m_bTocTypeGiven)
        m_nTocType = xa ? 0x20 : 0x00;
    return 1;
}

// ---- Queries ----------------------------------------------------------------------------------

const char* CImageCompilation::GetTypeName() {
    if (!m_pImageFile)
        return nullptr;
    return m_pImageFile->GetName(m_szName);
}

CTrack* CImageCompilation::GetFirstTrack() {
    return GetItem(0);
}

CImageTrackItem* CImageCompilation::GetItem(int index) {
    if (index < 0 || index >= m_tracks.GetSize())
        return nullptr;
    return m_tracks.GetAt(index);
}

int CImageCompilation::DetectTrackTypes() {
    for (int i = 0; i < m_tracks.GetSize(); ++i)
        GetItem(i)->GetDetectedType();
    return 1;
}

void* CImageCompilation::GetTrackRecord(void* out, int index) {
    CImageTrackItem* item = GetItem(index);
    if (!out || !item)
        return nullptr;
    if (!KdgPutTrackRecord(KdgMutableBytes(static_cast<std::uint8_t*>(out), kKdgTrackRecordBytes),
                           0, item->GetRecord()))
        return nullptr;
    return out;
}

int CImageCompilation::GetTrackFlags(int index) {
    CImageTrackItem* item = GetItem(index);
    return item ? item->GetRecord().flags : 0;
}

int CImageCompilation::HasDataTrack() {
    for (int i = 0; i < m_tracks.GetSize(); ++i)
        if (GetItem(i)->IsMode1Data() || GetItem(i)->IsMode2Data())
            return 1;
    return 0;
}

int CImageCompilation::GetPregapBetweenModes(int modeBefore, int modeAfter, int* blocks) {
    // clang-format off
    static const int kPregaps[3][3] = {
        // before \ after audio Mode 1 Mode 2
        /* audio  */ {150,  225,   225},
        /* Mode 1 */ {150,  150,   225},
        /* Mode 2 */ {150,  225,   150},
    };
    // clang-format on
    const int before = TrackModeGroup(modeBefore);
    const int after = TrackModeGroup(modeAfter);
    if (!blocks || before < 0 || after < 0)
        return 0;
    *blocks = kPregaps[before][after];
    return 1;
}

void CImageCompilation::SetRawImageFile(PFile* file) {
    if (file)
        m_pRawImageFile = file;
}

int CImageCompilation::GetIndexPosition(int track, int* position, int index) {
    if (track < 0 || !position || index < 0 || index > kMaxIndex)
        return 0;
    int at = -kDefaultPregap;
    for (int i = 0; i < m_tracks.GetSize(); ++i) {
        const TRACKINFO& info = GetItem(i)->TrackInfo();
        const int last = std::clamp<int>(info.indexCount, 0, kMaxIndex);
        for (int m = 0; m <= last; ++m) {
            if (info.trackNumber == track && m == index) {
                *position = at;
                return 1;
            }
            at += info.indexLength[m];
        }
    }
    return 0;
}

// ---- Sizes ------------------------------------------------------------------------------------

int CImageCompilation::GetSizeInBytes(int* bytes) {
    if (!bytes)
        return -1;
    *bytes = 0;
    int size = 0;
    if (!m_pImageFile || m_pImageFile->GetSize(&size) != 0 || size < 0)
        return -1;
    if (size >= static_cast<int>(kKdgTailBytes)) {
        std::uint8_t tail[kKdgTailBytes];
        if (!ReadAt(static_cast<std::uint32_t>(size) - kKdgTailBytes, tail, sizeof(tail)))
            return -1;
        std::uint32_t firstChunk = 0;
        if (KdgReadTail(tail, firstChunk)) {
            *bytes = static_cast<int>(std::min<std::uint32_t>(firstChunk, INT_MAX));
            return 0;
        }
    }
    std::int64_t total = 0;
    for (int i = 0; i < m_tracks.GetSize(); ++i) {
        int track = 0;
        if (GetItem(i)->GetSizeInBytes(&track) == 0)
            total += track;
    }
    *bytes = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
    return 0;
}

int CImageCompilation::GetSizeInBlocks(int* blocks) {
    if (!blocks)
        return -1;
    std::int64_t sum = 0;
    for (CTrack* track = GetFirstTrack(); track; track = track->GetNext()) {
        TRACKINFO info;
        InitTrackInfo(&info);
        track->GetTrackInfo(&info);
        const int last = std::clamp<int>(info.indexCount, 0, kMaxIndex);
        std::int64_t total = info.indexLength[0];
        std::int64_t length = 0;
        for (int m = 1; m <= last; ++m)
            length += info.indexLength[m];
        total += length;
        // A track is at least 300 blocks long on the disc.
        sum += length > 299 ? total : std::int64_t(info.indexLength[0]) + 300;
    }
    *blocks = static_cast<int>(std::clamp<std::int64_t>(sum, 0, INT_MAX));
    return 0;
}

int CImageCompilation::GetStartAddress(int* address) {
    if (!address)
        return 0;
    *address = m_nStartAddress;
    return 1;
}

int CImageCompilation::GetChunkAreaSize(int* bytes) {
    if (!bytes || !m_pImageFile || m_nChunkAreaSize == 0)
        return 0;
    *bytes = static_cast<int>(m_nChunkAreaSize);
    return 1;
}

int CImageCompilation::ReadChunkArea(void* buffer, int length) {
    if (!m_pImageFile || !buffer || length <= 0 ||
        static_cast<std::uint32_t>(length) != m_nChunkAreaSize)
        return 0;
    int position = 0;
    if (m_pImageFile->GetPosition(&position) != 0)
        return 0;
    const bool read = ReadAt(m_nDataSize, buffer, static_cast<std::uint32_t>(length));
    m_pImageFile->Seek(kPFileBegin, position);
    return read ? 1 : 0;
}

// ---- Foreign images ---------------------------------------------------------------------------

int CImageCompilation::ApplyForeignSettings(const FOREIGNIMAGESETTINGS* settings) {
    CImageTrackItem* item = GetItem(0);
    if (!settings || !item) {
        Record(__LINE__, kIllegalCall);
        return -1;
    }
    std::uint16_t field = 0;
    const bool sized = ReadBE16(settings->blockSize, 0, field);
    const int blockSize = field;
    const std::uint32_t length = item->GetRecord().length;
    // Header and trailer must leave something to write, and the blocks must have a size a
    // disc's track can have.
    const bool discBlock =
        blockSize == 2048 || blockSize == 2336 || blockSize == 2340 || blockSize == 2352;
    if (!sized || settings->headerSize < 0 || settings->trailerSize < 0 || !discBlock ||
        std::uint64_t(settings->headerSize) + std::uint64_t(settings->trailerSize) > length) {
        Record(__LINE__, kIllegalFormat);
        return -1;
    }
    const std::uint32_t net = length - static_cast<std::uint32_t>(settings->headerSize) -
                              static_cast<std::uint32_t>(settings->trailerSize);
    item->SetRecordLength(net);
    item->SetDataLength(net);

    int mode = TRM_DATA_MODE1;
    switch (settings->type) {
    case kForeignAudio:
        mode = TRM_AUDIO_NOPRE;
        break;
    case kForeignMode1:
        mode = settings->raw ? TRM_DATA_RAW_MODE1 : TRM_DATA_MODE1;
        break;
    case kForeignMode2:
        mode = blockSize == 2336   ? TRM_DATA_MODE2_2336
               : blockSize == 2340 ? TRM_DATA_IDENTIFY_MODE1OR2
                                   : TRM_DATA_RAW_MODE2;
        break;
    default:
        mode = TRM_DATA_MODE1;
        break;
    }
    item->SetRecordMode(static_cast<std::uint16_t>(mode));
    DeriveTrackInfo();

    if (settings->type == kForeignMode2) {
        m_nTocType = 0x20;
        m_bTocTypeGiven = 1;
    }
    if (settings->type != kForeignAudio && blockSize != 2048) {
        m_bDiscAtOnceImage = 1;
        m_bFinalize = 1;
        m_bWriteDiscAtOnce = 1;
    }
    TRACKINFO& track = item->TrackInfo();
    track.blockSize = blockSize;
    track.flags = static_cast<WORD>(settings->scrambled | settings->swapped);
    track.control = static_cast<BYTE>(GetImageTrackMode(mode)->control);
    if (mode == TRM_DATA_IDENTIFY_MODE1OR2)
        track.indexLength[1] = WholeBlocks(net, blockSize);
    return 0;
}

int CImageCompilation::AddApplePartitionMap() {
    CImageTrackItem* first = GetItem(0);
    if (!first)
        return 0;
    const std::uint32_t size = static_cast<std::uint32_t>(m_nFileSize);
    first->SetRecordLength(size);
    first->SetDataLength(size);
    char name[32] = {};
    if (!first->GetHfsVolumeName(name))
        return 1;
    try {
        PartitionMap map;
        map.AddPartition(name, "Apple_HFS", size / 512);
        const int bytes = map.GetBlockCount() * 512;
        auto* front = new (std::nothrow) unsigned char[bytes];
        if (!front) {
            Record(__LINE__, kNoMemory);
            return 0;
        }
        std::memcpy(front, map.GetData(), static_cast<std::size_t>(bytes));
        GetItem(m_tracks.GetSize() - 1)->SetFrontData(front, bytes);
    } catch (PartitionMap::Exception) {
        Record(__LINE__, kNoMemory);
        return 0;
    }
    return 1;
}

// ---- Write modes ------------------------------------------------------------------------------

int CImageCompilation::GetWriteModeSupport() {
    CImageRecorderLink* link = GetImageRecorderLink();
    CDRDriver* driver = link ? link->GetDriver() : nullptr;
    CTrack* first = GetFirstTrack();
    if (!driver || !first)
        return kWriteModeNeither;
    const int dao = link->CheckWriteModes(first, driver, 1, 0);
    const int tao = dao && m_bDiscAtOnceImage ? 0 : link->CheckWriteModes(first, driver, 0, 0);
    if (dao && tao)
        return kWriteModeBoth;
    if (dao)
        return kWriteModeDaoOnly;
    return tao ? kWriteModeTaoOnly : kWriteModeNeither;
}

int CImageCompilation::SetWriteMode(int discAtOnce, int check) {
    if (check) {
        CImageRecorderLink* link = GetImageRecorderLink();
        CDRDriver* driver = link ? link->GetDriver() : nullptr;
        if (!driver || !link->CheckWriteModes(GetFirstTrack(), driver, discAtOnce, check))
            return 0;
    }
    const int mode = discAtOnce ? 1 : 0;
    if (mode == m_bWriteDiscAtOnce)
        return 1;
    m_bWriteDiscAtOnce = mode;
    // Each track starts reading again from its beginning on its new path.
    for (int i = 0; i < m_tracks.GetSize(); ++i) {
        GetItem(i)->Open();
        GetItem(i)->Close();
    }
    return 1;
}

int CImageCompilation::GetTrackAtOnceFitness() {
    if (!m_bDiscAtOnceImage)
        return kTaoFaithful;
    const int count = m_tracks.GetSize();
    if (count == 0)
        return kTaoNeedsDao;
    if (m_bTocTypeGiven && m_nTocType != 0)
        return kTaoLikelyNeedsDao;

    CImageRecorderLink* link = GetImageRecorderLink();
    CDRDriver* driver = link ? link->GetDriver() : nullptr;
    int mode1 = 0;
    int audio = 0;
    for (int i = 0; i < count; ++i) {
        CImageTrackItem* item = GetItem(i);
        const int mode = item->GetRecord().mode;
        if (driver) {
            CAPVALUE value = mode;
            if (driver->GetCapability(CDRCAP_TAOWRITEMODE, &value) != 0)
                return kTaoNeedsDao;
            if (driver->GetCapability(CDRCAP_BLOCKSIZE, &value) != 0 || value == 0)
                return kTaoNeedsDao;
        }
        if (item->IsMode1Data())
            ++mode1;
        if (item->IsAudio())
            ++audio;
        if (mode == TRM_DATA_RAW_MODE2)
            return kTaoLikelyNeedsDao;
    }
    if (audio == count)
        return TrackAtOnceAudioFitness(0);
    if (mode1 != 1)
        return kTaoLikelyNeedsDao;
    if (audio == 0) {
        for (int i = 0; i < count; ++i) {
            CImageTrackItem* item = GetItem(i);
            if (!item->IsMode1Data())
                continue;
            const int number = item->TrackInfo().trackNumber;
            int index0 = 0, index1 = 0;
            if (!GetIndexPosition(number, &index0, 0) || !GetIndexPosition(number, &index1, 1))
                return kTaoNeedsDao;
            return index1 - index0 == kDefaultPregap ? kTaoFaithful : kTaoLikelyNeedsDao;
        }
    }
    // Audio behind one Mode 1 track: the data track must come first, with the usual pregap.
    CImageTrackItem* first = GetItem(0);
    if (!first->IsMode1Data())
        return kTaoLikelyNeedsDao;
    const int number = first->TrackInfo().trackNumber;
    int index0 = 0, index1 = 0;
    if (!GetIndexPosition(number, &index0, 0) || !GetIndexPosition(number, &index1, 1))
        return kTaoNeedsDao;
    if (index1 - index0 != kDefaultPregap)
        return kTaoLikelyNeedsDao;
    return TrackAtOnceAudioFitness(1);
}

int CImageCompilation::TrackAtOnceAudioFitness(int firstAudio) {
    for (int i = firstAudio; i < m_tracks.GetSize(); ++i) {
        CImageTrackItem* item = GetItem(i);
        if (!item->IsAudio())
            continue;
        const int number = item->TrackInfo().trackNumber;
        int index0 = 0, index1 = 0, index2 = 0;
        if (!GetIndexPosition(number, &index0, 0))
            return kTaoMinorLoss;
        if (!GetIndexPosition(number, &index1, 1))
            return kTaoNeedsDao;
        // Track-at-once writing gives every track a pregap of its own choosing and no index 2.
        if (std::abs(index1 - index0 - kDefaultPregap) > 7 || GetIndexPosition(number, &index2, 2))
            return kTaoMinorLoss;
    }
    return kTaoFaithful;
}
