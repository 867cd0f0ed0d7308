#include "DataPump/BaseTransfer.h"

#include "DataPump/TransferError.h"
#include "base/PFile.h"
#include "codec/SectorCodec.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

int g_bRawDao = 0;

namespace {

// Progress phases of the write-status dialog.
constexpr int kProgressStartDao = 42;
constexpr int kProgressLeadOut = 43;
constexpr int kProgressFixation = 44;

bool IsRawWriteMode(int mode) {
    return mode == 5 || mode == 6 || (mode >= 9 && mode <= 13);
}

// The record of the first or the last track of a disc-at-once record, or null when the record's
// size or its track numbers do not hold it.
const DAOTRACK* DaoTrackRecord(const DAOINFO* info, bool last) {
    std::uint32_t size = 0;
    if (!ReadBE32(info->size, 0, size) || size < kDaoHeaderBytes + kDaoTrackBytes)
        return nullptr;
    DWORD records = static_cast<DWORD>((size - kDaoHeaderBytes) / kDaoTrackBytes);
    if (info->lastTrack < info->firstTrack)
        return nullptr;
    DWORD index = last ? static_cast<DWORD>(info->lastTrack - info->firstTrack) : 0;
    if (index >= records)
        return nullptr;
    return DaoTrack(info, static_cast<int>(index));
}

} // namespace

bool TrackInfoInRange(const TRACKINFO& info, bool sourceToo) {
    if (info.indexCount < 0 || info.indexCount > 99)
        return false;
    long sum = 0;
    for (int i = 0; i <= info.indexCount; ++i) {
        if (info.indexLength[i] < 0 || info.indexLength[i] > kMaxMsfBlocks)
            return false;
        sum += info.indexLength[i];
    }
    if (sum > kMaxMsfBlocks)
        return false;
    if (!TransferModeOf(info.writeMode))
        return false;
    if (sourceToo) {
        const TransferModeRow* row = TransferModeOf(info.sourceMode);
        if (!row || row->blockSize <= 0)
            return false;
    }
    return true;
}

long IndexLengthSum(const TRACKINFO& info, int from) {
    long sum = 0;
    for (int i = from; i <= info.indexCount; ++i)
        sum += info.indexLength[i];
    return sum;
}

CBaseTransfer::CBaseTransfer(CDRDriver* driver) : m_pDriver(driver) {}

CBaseTransfer::~CBaseTransfer() {
    FreeToc();
}

void CBaseTransfer::Record(const char* source, int line, int code) {
    (void)new (std::nothrow) CTransferError(source, line, code);
}

void CBaseTransfer::RecordFile(const char* source, int line, int code, int systemError,
                               const char* name) {
    (void)new (std::nothrow) CTransferFileError(source, line, code, systemError, name);
}

void CBaseTransfer::LogDriver(int line, int code) {
    if (m_pDriver)
        m_pDriver->LogError(kSourceName, line, code);
}

void CBaseTransfer::RecordError(const char* file, int line, int code) {
    if (code != 0)
        Record(file, line, code);
}

void CBaseTransfer::ReportError(const char* file, int line, int code) {
    RecordError(file, line, code);
}

// ---------------------------------------------------------------------------------------------
// Options

int CBaseTransfer::GetOption(int option, unsigned long* value) {
    if (!value)
        return TRF_BAD_ARGUMENT;
    switch (option) {
    case TRFOPT_VERSION:
        *value = kTransferInterfaceVersion;
        return 0;
    case TRFOPT_CONSTANT:
        *value = 1;
        return 0;
    case TRFOPT_CACHELIMIT:
        *value = m_nCacheLimit;
        return 0;
    case TRFOPT_CACHEPASS:
        *value = static_cast<unsigned long>(m_bCachePass);
        return 0;
    case TRFOPT_FROMCACHE:
        *value = static_cast<unsigned long>(m_bFromCache);
        return 0;
    case TRFOPT_CACHEFILE:
        *value = reinterpret_cast<unsigned long>(m_pCacheFile);
        return 0;
    case TRFOPT_MINAUDIOTRACK:
    case TRFOPT_MINISOTRACK:
        *value = kMinTrackBlocks;
        return 0;
    case TRFOPT_CONVERTS: {
        unsigned long in = *value;
        unsigned long source = in >> 16;
        unsigned long target = in & 0xFFFF;
        *value = ((source == 0 && target == 5) || (source == 1 && target == 6) ||
                  (source == 2 && target == 6))
                     ? 1
                     : 0;
        return 0;
    }
    case TRFOPT_WRITEFORMAT: {
        if (!m_pDriver)
            return TRF_NO_DRIVER;
        CAPVALUE format = static_cast<CAPVALUE>(*value & 0xFFFF);
        const int result = m_pDriver->GetCapability(
            (*value >> 16) ? CDRCAP_DAOWRITEMODE : CDRCAP_TAOWRITEMODE, &format);
        if (result != 0)
            return result;
        *value = static_cast<unsigned long>(format);
        return 0;
    }
    case TRFOPT_MIXEDBLOCKSIZES: {
        if (!m_pDriver)
            return TRF_NO_DRIVER;
        CAPVALUE mixable = 1;
        if (m_pDriver->GetCapability(CDRCAP_MIXEDBLOCKSIZES, &mixable) != 0)
            mixable = 1;
        *value = mixable ? 1 : 0;
        return 0;
    }
    default:
        return kTransferUnknownOption;
    }
}

int CBaseTransfer::SetOption(int option, unsigned long value) {
    switch (option) {
    case TRFOPT_VERSION:
    case TRFOPT_CONSTANT:
    case TRFOPT_MINAUDIOTRACK:
    case TRFOPT_MINISOTRACK:
    case TRFOPT_WRITEFORMAT:
    case TRFOPT_MIXEDBLOCKSIZES:
        return kTransferReadOnlyOption;
    case TRFOPT_CACHELIMIT:
        m_nCacheLimit = value;
        m_llCacheUsedBeforeTrack = 0;
        return 0;
    case TRFOPT_CACHEPASS:
        m_bCachePass = static_cast<int>(value);
        if (value)
            m_bFromCache = 0;
        return 0;
    case TRFOPT_FROMCACHE:
        m_bFromCache = static_cast<int>(value);
        if (value)
            m_bCachePass = 0;
        return 0;
    case TRFOPT_CACHEFILE:
        m_pCacheFile = reinterpret_cast<PFile*>(value);
        return 0;
    case TRFOPT_FIXATE:
        m_bFixate = value ? 1 : 0;
        if (!value)
            m_bFinalize = 0;
        return 0;
    case TRFOPT_FINALIZE:
        m_bFinalize = value ? 1 : 0;
        if (value)
            m_bFixate = 1;
        return 0;
    case TRFOPT_TOTALBLOCKS:
        m_nBlocksTotal = static_cast<int>(value);
        return 0;
    case TRFOPT_BLOCKSDONE:
        m_nBlocksDone = static_cast<int>(value);
        return 0;
    case TRFOPT_STARTADDRESS:
        m_lStartAddress = static_cast<int>(value);
        return 0;
    case TRFOPT_LEADINBLOCKS:
        m_nLeadInBlocks = static_cast<int>(value);
        return 0;
    case TRFOPT_LEADOUTBLOCKS:
        m_nLeadOutBlocks = static_cast<int>(value);
        return 0;
    default:
        return kTransferUnknownOption;
    }
}

// ---------------------------------------------------------------------------------------------
// Driver helpers

CAPVALUE CBaseTransfer::ModeCapability(int id, int mode, CAPVALUE fallback) {
    if (!m_pDriver)
        return fallback;
    CAPVALUE value = mode;
    if (m_pDriver->GetCapability(id, &value) != 0)
        return fallback;
    return value;
}

int CBaseTransfer::ReadFormat(int writeMode, int dao, int maskBySwap) {
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    CAPVALUE format = writeMode;
    int result = m_pDriver->GetCapability(dao ? CDRCAP_DAOWRITEMODE : CDRCAP_TAOWRITEMODE, &format);
    if (result != 0)
        return result;
    CAPVALUE flags = format;
    result = m_pDriver->GetCapability(dao ? CDRCAP_DAOWRITEFLAGS : CDRCAP_TAOWRITEFLAGS, &flags);
    if (result != 0)
        return result;
    m_bScramble = static_cast<int>((flags >> 2) & 1);
    m_wSwapBits = static_cast<unsigned>(flags & 3);
    if (maskBySwap) {
        const TransferModeRow* row = TransferModeOf(writeMode);
        m_wSwapBits &= row ? static_cast<unsigned>(row->swapMask) : 0u;
    }
    return 0;
}

int CBaseTransfer::AskProgress(CBurnProgress* progress) {
    return progress && progress->Progress(m_nBlocksDone, m_nBlocksTotal) != 0 ? 1 : 0;
}

int CBaseTransfer::WriteZeroBlock(int blockBytes, int headerMode, long headerAddress,
                                  int headerKind, int dao) {
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    if (blockBytes <= 0) {
        // The driver gave no block size for the mode: there is nothing sensible to send.
        Record(kSourceName, __LINE__, TRF_GENERAL);
        return TRF_GENERAL;
    }
    CBuffer* buffer = m_pDriver->AllocBuffer(static_cast<unsigned long>(blockBytes));
    BYTE* data = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
    if (!data) {
        if (buffer)
            m_pDriver->DiscardBuffer(buffer);
        LogDriver(__LINE__, TRF_ZERO_BUFFER);
        return TRF_ZERO_BUFFER;
    }
    std::memset(data, 0, static_cast<size_t>(blockBytes));
    int result = 0;
    if (headerMode >= 0)
        result =
            BuildRawBlock(data, blockBytes, headerMode, headerAddress, m_bScramble, headerKind, 1);
    // Blocks the transfer makes itself are in natural order; only the recorder's own swap
    // applies to them.
    SwapBlock(data, static_cast<size_t>(blockBytes), m_wSwapBits, 0);
    m_pDriver->UnlockBuffer(buffer);
    if (result != 0) {
        m_pDriver->DiscardBuffer(buffer);
        Record(kSourceName, __LINE__, result);
        return result;
    }
    int written = dao ? m_pDriver->WriteDAO(buffer, static_cast<unsigned>(blockBytes), 1)
                      : m_pDriver->WriteTrack(buffer, static_cast<unsigned>(blockBytes), 1);
    if (written != 0) {
        LogDriver(__LINE__, written);
        return TRF_WRITE;
    }
    return 0;
}

int CBaseTransfer::WriteChunk(CBuffer* buffer, unsigned bytes, int blocks, int cacheIt) {
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    int result = 0;
    if (m_bCachePass) {
        if (cacheIt && !CacheLimitReached()) {
            BYTE* data = m_pDriver->LockBuffer(buffer);
            if (!data) {
                Record(kSourceName, __LINE__, TRF_NO_MEMORY);
                result = TRF_NO_MEMORY;
            } else {
                unsigned written = 0;
                int failed = m_pCacheFile ? m_pCacheFile->Write(data, bytes, &written) : -1;
                m_pDriver->UnlockBuffer(buffer);
                if (failed != 0 || written != bytes) {
                    // The write-from-cache pass then reads the cache only up to where this
                    // track began.
                    RecordFile(kSourceName, __LINE__, TRF_WRITE_CACHE,
                               static_cast<int>(GetLastError()), kCacheFileName);
                    m_nCacheLimit = m_llCacheUsedBeforeTrack > 0
                                        ? static_cast<unsigned long>(m_llCacheUsedBeforeTrack)
                                        : 1;
                }
            }
        } else if (cacheIt) {
            m_bCacheFull = 1;
        }
        m_pDriver->DiscardBuffer(buffer);
    } else {
        int written = m_bDaoSession
                          ? m_pDriver->WriteDAO(buffer, bytes, static_cast<unsigned>(blocks))
                          : m_pDriver->WriteTrack(buffer, bytes, static_cast<unsigned>(blocks));
        if (written != 0) {
            LogDriver(__LINE__, written);
            result = TRF_WRITE;
        }
    }
    m_nBlocksDone += blocks;
    m_lAddress += blocks;
    return result;
}

int CBaseTransfer::ReadCache(BYTE* data, unsigned bytes) {
    if (!m_pCacheFile)
        return -1;
    unsigned got = 0;
    while (got < bytes) {
        unsigned n = 0;
        if (m_pCacheFile->Read(data + got, bytes - got, &n) != 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got == bytes ? 0 : static_cast<int>(bytes - got);
}

// ---------------------------------------------------------------------------------------------
// Sessions

int CBaseTransfer::StartSessionTAO(CBurnProgress*, int, int sessionFormat, int discArgument) {
    m_bDaoSession = 0;
    m_bSessionFailed = 0;
    m_nBlocksDone = 0;
    m_llCacheUsed = 0;
    m_bCacheFull = 0;
    m_nTrackCounter = 0;
    if (m_bCachePass)
        return 0;
    if (!m_pDriver) {
        Record(kSourceName, __LINE__, TRF_NO_DRIVER);
        return TRF_NO_DRIVER;
    }
    return m_pDriver->StartDisc(sessionFormat, discArgument);
}

int CBaseTransfer::StartSessionDAO(CBurnProgress* progress, DAOINFO* info, CUESHEET* cue,
                                   int cueBytes) {
    m_bSessionFailed = 0;
    m_nBlocksDone = 0;
    m_llCacheUsed = 0;
    m_bCacheFull = 0;
    m_nTrackCounter = 0;
    const DAOTRACK* first = info ? DaoTrackRecord(info, false) : nullptr;
    const DAOTRACK* last = info ? DaoTrackRecord(info, true) : nullptr;
    if (!first || !last || !cue || cueBytes < static_cast<int>(sizeof(CUESHEET)) ||
        !TransferModeOf(first->writeMode)) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        return TRF_BAD_ARGUMENT;
    }
    if (!m_pDriver) {
        Record(kSourceName, __LINE__, TRF_NO_DRIVER);
        return TRF_NO_DRIVER;
    }
    m_pDaoInfo = info;
    m_bDaoSession = 1;

    m_nDriverBlockSize = static_cast<int>(ModeCapability(CDRCAP_BLOCKSIZE, first->writeMode, 0));
    CAPVALUE raw = 0;
    if (m_pDriver->GetCapability(CDRCAP_RAWDAO, &raw) != 0)
        raw = 0;
    g_bRawDao = raw ? 1 : 0;

    m_lAddress = m_lStartAddress;
    CBurnProgress* phase = progress ? progress->BeginPhase(kProgressStartDao) : nullptr;

    int result = 0;
    FreeToc();
    // A driver that writes Mode 1 data as raw blocks with sub-channel needs the TOC that the
    // lead-in and the Q sub-channel of every block are made from.
    if (ModeCapability(CDRCAP_DAOWRITEMODE, TRM_DATA_MODE1, -1) == TRM_DATA_RAW_MODE1_SUBQ &&
        !BuildLeadInToc(cueBytes, info, cue)) {
        Record(kSourceName, __LINE__, TRF_GENERAL);
        result = TRF_GENERAL;
    }
    if (result == 0 && !m_bCachePass) {
        result = m_pDriver->StartDAO(cueBytes, info, cue);
        if (result != 0)
            LogDriver(__LINE__, result);
        else if (m_nLeadInBlocks > 0 && m_lAddress == 0)
            result = WriteLeadIn(info);
    }
    m_nPhase = kPhaseNone;
    m_lAddress -= kMsfOffset; // track 1's pregap begins 150 blocks before the data address
    if (progress)
        progress->EndPhase(phase);
    return result;
}

int CBaseTransfer::WriteLeadIn(const DAOINFO* info) {
    const DAOTRACK* first = DaoTrackRecord(info, false);
    int mode = first->writeMode;
    m_nPhase = kPhaseLeadIn;
    int result = ReadFormat(mode, 1, 0);
    if (result != 0) {
        LogDriver(__LINE__, result);
        return result;
    }
    for (int k = 0; k < m_nLeadInBlocks; ++k) {
        result = WriteZeroBlock(m_nDriverBlockSize, mode, kLeadInEnd - m_nLeadInBlocks + k,
                                kHeaderBeforeTrack1, 1);
        if (result != 0)
            break;
    }
    return result;
}

int CBaseTransfer::EndSession(CBurnProgress* progress) {
    int result = 0;
    if (m_bCachePass) {
        FreeToc();
        g_bRawDao = 0;
        return 0;
    }
    if (m_bDaoSession) {
        CBurnProgress* phase = progress ? progress->BeginPhase(kProgressLeadOut) : nullptr;
        if (phase)
            phase->Progress(100, 100);
        // Nothing more is written after a failed or cancelled track: no lead-out behind it.
        int leadOut = 0;
        if (m_nLeadOutBlocks > 0 && m_pDaoInfo && !m_bSessionFailed)
            leadOut = WriteLeadOut(m_pDaoInfo);
        int ended = m_pDriver ? m_pDriver->EndDAO() : TRF_NO_DRIVER;
        if (ended != 0) {
            LogDriver(__LINE__, ended);
            result = TRF_END_DAO;
        } else {
            result = leadOut;
        }
        if (progress)
            progress->EndPhase(phase);
        m_bDaoSession = 0;
    } else if (m_bFixate && m_bSessionFailed && m_pDriver) {
        // A session whose track failed or was cancelled is not closed: fixation would write a
        // table of contents over a short or broken track and, when finalizing, take away the
        // rest of a write-once disc. It is left open, and the list says so.
        Record(kSourceName, __LINE__, TRF_DISC_LEFT_OPEN);
        m_pDriver->EndDisc();
    } else if (m_bFixate && m_bTrackWritten && m_pDriver) {
        CBurnProgress* phase = progress ? progress->BeginPhase(kProgressFixation) : nullptr;
        if (phase)
            phase->Progress(100, 100);
        FIXINFO fix = {sizeof(FIXINFO), 2, m_bFinalize ? 0 : 1};
        int fixed = m_pDriver->Fixation(sizeof(FIXINFO), &fix);
        if (fixed != 0) {
            LogDriver(__LINE__, fixed);
            result = TRF_FIXATION;
        }
        m_pDriver->EndDisc();
        if (progress)
            progress->EndPhase(phase);
    }
    FreeToc();
    g_bRawDao = 0;
    return result;
}

int CBaseTransfer::WriteLeadOut(const DAOINFO* info) {
    const DAOTRACK* last = DaoTrackRecord(info, true);
    if (!last || !TransferModeOf(last->writeMode)) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        return TRF_BAD_ARGUMENT;
    }
    int mode = last->writeMode;
    int size = 0;
    WriteFormatBlockSize(1, &size, mode);
    m_nDriverBlockSize = size;
    int result = ReadFormat(mode, 1, 0);
    if (result != 0) {
        LogDriver(__LINE__, result);
        return result;
    }
    m_nPhase = kPhaseLeadOut;
    m_lLeadOutStart = m_lAddress;
    for (int k = 0; k < m_nLeadOutBlocks; ++k) {
        result = WriteZeroBlock(size, mode, m_lAddress, kHeaderLeadOut, 1);
        if (result != 0)
            break;
        ++m_lAddress;
    }
    m_lLeadOutStart = -1;
    m_nPhase = kPhaseNone;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tracks

int CBaseTransfer::StartTrack(CBurnProgress* progress, TRACKINFO* info, CTrack* source) {
    if (!m_pDriver) {
        Record(kSourceName, __LINE__, TRF_NO_DRIVER);
        return TRF_NO_DRIVER;
    }
    if (!info || !TrackInfoInRange(*info, true)) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        return TRF_BAD_ARGUMENT;
    }
    ++m_nTrackCounter;
    if (m_bDaoSession && g_bRawDao && info->trackNumber == 0) {
        if (m_nTrackCounter > 99) {
            Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
            return TRF_BAD_ARGUMENT;
        }
        info->trackNumber = static_cast<BYTE>(m_nTrackCounter);
    }
    m_nSourceBlockSize = TransferModeOf(info->sourceMode)->blockSize;
    m_nDriverBlockSize = static_cast<int>(ModeCapability(CDRCAP_BLOCKSIZE, info->writeMode, 0));
    int result = ReadFormat(info->writeMode, m_bDaoSession, 1);
    if (result != 0)
        return result;
    m_bTrackOpen = 1;
    m_bTrackStarted = 1;
    m_bTrackWritten = 1;
    int index0 = info->indexLength[0];
    if (m_bCachePass) {
        if (!m_pCacheFile) {
            Record(kSourceName, __LINE__, TRF_NO_CACHE_FILE);
            return TRF_NO_CACHE_FILE;
        }
        m_nBlocksDone += index0;
        m_lAddress += index0;
        return 0;
    }

    int driverTrack = 0;
    if (!m_bDaoSession || g_bRawDao) {
        result = m_pDriver->StartTrack(sizeof(TRACKINFO), info);
        if (result != 0) {
            m_bTrackStarted = 0;
            return result;
        }
        driverTrack = 1;
    } else {
        info->pregapToSend = index0;
    }

    m_nPhase = kPhasePregap;
    int toSend = info->pregapToSend;
    int n = toSend - (info->sourceHasPregap ? index0 : 0);
    m_nBlocksDone += index0 - toSend;
    m_lAddress += index0 - toSend;
    if (n >= 0) {
        int headerMode = IsRawWriteMode(info->writeMode) ? info->writeMode : -1;
        for (int i = 0; i < n && result == 0; ++i) {
            result = WriteZeroBlock(m_nDriverBlockSize, headerMode, m_lAddress, kHeaderPregap,
                                    m_bDaoSession);
            if (result != 0)
                break;
            ++m_lAddress;
            ++m_nBlocksDone;
            if (m_nBlocksDone % kZeroBlockProgressEvery == 0 && AskProgress(progress))
                result = TRF_USER_ABORT;
        }
    } else if (!source) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        result = TRF_BAD_ARGUMENT;
    } else {
        // The source begins with more pregap than the recorder wants from the host.
        BYTE* skip = static_cast<BYTE*>(std::malloc(static_cast<size_t>(m_nSourceBlockSize)));
        if (!skip) {
            Record(kSourceName, __LINE__, TRF_NO_MEMORY);
            result = TRF_NO_MEMORY;
        }
        for (int i = 0; skip && i < -n && result == 0; ++i)
            result =
                ReadTrackChunk(source, *info, skip, static_cast<unsigned>(m_nSourceBlockSize), 0);
        std::free(skip);
    }
    m_nPhase = kPhaseNone;
    if (result != 0 && driverTrack) {
        if (result != TRF_USER_ABORT)
            LogDriver(__LINE__, result);
        m_pDriver->AbortTrack();
        m_bTrackStarted = 0;
    }
    return result;
}

int CBaseTransfer::ReadTrackChunk(CTrack* source, const TRACKINFO& info, BYTE* data, unsigned bytes,
                                  int lastChunk) {
    int code = (info.control & 4) ? TRF_READ_DATA : TRF_READ_AUDIO;
    unsigned got = 0;
    while (got < bytes) {
        unsigned n = 0;
        int read = source->Read(data + got, bytes - got, &n);
        if (read != 0 && read != 1) {
            RecordFile(kSourceName, __LINE__, code, 0, source->GetName());
            return read;
        }
        if (n == 0 || n > bytes - got)
            break;
        got += n;
    }
    if (got == bytes)
        return 0;
    // Only the last block of a track may end early (a source whose length is not a whole number
    // of blocks); the rest of it is zero. A source that ends sooner has lost data.
    if (lastChunk && bytes - got < static_cast<unsigned>(m_nSourceBlockSize)) {
        std::memset(data + got, 0, bytes - got);
        return 0;
    }
    RecordFile(kSourceName, __LINE__, code, 0, source->GetName());
    return code;
}

int CBaseTransfer::WriteTrack(CBurnProgress* progress, CTrack* source) {
    const int result = WriteSourceTrack(progress, source);
    if (result != 0 && !m_bCachePass)
        m_bSessionFailed = 1;
    return result;
}

int CBaseTransfer::WriteSourceTrack(CBurnProgress* progress, CTrack* source) {
    m_bTrackOpen = 1;
    if (!source) {
        Record(kSourceName, __LINE__, TRF_GENERAL);
        m_bTrackOpen = 0;
        return TRF_GENERAL;
    }
    int needsCaching = source->NeedsCaching() ? 1 : 0;
    TRACKINFO info;
    InitTrackInfo(&info);
    if (source->GetTrackInfo(&info) != 0) {
        Record(kSourceName, __LINE__, TRF_GENERAL);
        m_bTrackOpen = 0;
        return TRF_GENERAL;
    }
    if (!TrackInfoInRange(info, true)) {
        Record(kSourceName, __LINE__, TRF_BAD_ARGUMENT);
        m_bTrackOpen = 0;
        return TRF_BAD_ARGUMENT;
    }
    if (needsCaching && info.sourceHasPregap) {
        Record(kSourceName, __LINE__, TRF_CACHE_AUDIO);
        m_bTrackOpen = 0;
        return TRF_CACHE_AUDIO;
    }
    int total = static_cast<int>(IndexLengthSum(info, 0));
    int length = static_cast<int>(IndexLengthSum(info, 1));
    if (m_bCachePass && (!needsCaching || m_bCacheFull)) {
        m_nBlocksDone += total;
        m_bTrackOpen = 0;
        return 0;
    }

    // The cache holds the track's data as its source delivers it.
    int blockSize = TransferModeOf(info.sourceMode)->blockSize;
    m_llCacheUsedBeforeTrack = m_llCacheUsed;
    if (needsCaching && (m_bCachePass || m_bFromCache))
        m_llCacheUsed += static_cast<std::int64_t>(length) * blockSize;
    int readCache = 0;
    if (m_bFromCache && needsCaching) {
        if (CacheLimitReached()) {
            m_bFromCache = 0; // this track and every later one come from their sources
        } else if (!m_pCacheFile) {
            Record(kSourceName, __LINE__, TRF_NO_CACHE_FILE);
            m_bTrackOpen = 0;
            return TRF_NO_CACHE_FILE;
        } else {
            readCache = 1;
        }
    }
    if (m_bCachePass && CacheLimitExceeded()) {
        m_bCacheFull = 1;
        RecordFile(kSourceName, __LINE__, TRF_CACHE_LIMIT, 0, kCacheFileName);
        m_nBlocksDone += total;
        m_bTrackOpen = 0;
        return 0;
    }

    int result = source->Open();
    if (result != 0) {
        RecordFile(kSourceName, __LINE__, TRF_OPEN_FILE, 0, source->GetName());
        m_bTrackOpen = 0;
        return result;
    }
    int target = m_nBlocksDone + total;
    result = StartTrack(progress, &info, source);
    if (result != 0) {
        source->Close();
        m_bTrackOpen = 0;
        return result;
    }
    if (progress)
        progress->StartItem(source);
    int convert = !m_bCachePass && ConversionNeeded(info.sourceMode, info.writeMode);
    result = PumpTrack(progress, source, info, target, needsCaching, readCache);
    if (result == 0 && !m_bDaoSession && !m_bCachePass)
        result = PadTrack(progress, info, convert);
    m_nPhase = kPhaseNone;
    int ended = EndTrack(progress, result != 0);
    if (result == 0)
        result = ended;
    int closed = source->Close();
    if (closed != 0) {
        RecordFile(kSourceName, __LINE__, TRF_CLOSE_FILE, 0, source->GetName());
        if (result == 0)
            result = closed;
    }
    m_bTrackOpen = 0;
    return result;
}

int CBaseTransfer::PumpTrack(CBurnProgress* progress, CTrack* source, const TRACKINFO& info,
                             int target, int needsCaching, int readCache) {
    const int sourceMode = info.sourceMode;
    const int writeMode = info.writeMode;
    // The cache pass stores the source's data as it is; the write pass converts it.
    const int convert = !m_bCachePass && ConversionNeeded(sourceMode, writeMode);
    const int sourceBlock = m_nSourceBlockSize;
    const int outBlock = convert ? m_nDriverBlockSize : sourceBlock;
    if (outBlock <= 0) {
        Record(kSourceName, __LINE__, TRF_GENERAL);
        return TRF_GENERAL;
    }
    const unsigned trackSwap = (info.flags >> 1) & 3u;
    // Taking the user data out of a raw Mode 1 block restores the source's byte order already.
    const unsigned swapBits =
        m_wSwapBits ^
        ((convert && sourceMode == TRM_DATA_RAW_MODE1 && writeMode == TRM_DATA_MODE1) ? 0u
                                                                                      : trackSwap);
    const int fixHeaders =
        !convert && !m_bCachePass && ModeGroupOf(sourceMode) != 0 && sourceBlock == kRawBlockSize;
    const int dataReadCode = (info.control & 4) ? TRF_READ_DATA : TRF_READ_AUDIO;

    BYTE* converted = nullptr;
    size_t convertedBytes = 0;
    m_nPhase = kPhaseData;
    int result = 0;
    while (result == 0 && m_nBlocksDone < target && !(m_bCachePass && m_bCacheFull)) {
        int n = target - m_nBlocksDone;
        n = std::min(n, std::max(1, kChunkBytes / outBlock));
        const unsigned sourceBytes = static_cast<unsigned>(n) * static_cast<unsigned>(sourceBlock);
        const unsigned driverBytes = static_cast<unsigned>(n) * static_cast<unsigned>(outBlock);
        if (convert && convertedBytes != sourceBytes) {
            std::free(converted);
            converted = static_cast<BYTE*>(std::malloc(sourceBytes));
            convertedBytes = converted ? sourceBytes : 0;
            if (!converted) {
                Record(kSourceName, __LINE__, TRF_NO_MEMORY);
                result = TRF_NO_MEMORY;
                break;
            }
        }
        CBuffer* buffer = m_pDriver->AllocBuffer(driverBytes);
        BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
        if (!locked) {
            if (buffer)
                m_pDriver->DiscardBuffer(buffer);
            Record(kSourceName, __LINE__, TRF_NO_MEMORY);
            result = TRF_NO_MEMORY;
            break;
        }
        BYTE* in = convert ? converted : locked;
        int failed = 0;
        if (readCache) {
            if (ReadCache(in, sourceBytes) != 0) {
                RecordFile(kSourceName, __LINE__, dataReadCode, 0, kCacheFileName);
                failed = TRF_GENERAL;
            }
        } else {
            failed = ReadTrackChunk(source, info, in, sourceBytes, m_nBlocksDone + n == target);
        }

        if (!failed && convert) {
            for (int i = 0; i < n; ++i) {
                if (ConvertBlock(in + static_cast<size_t>(i) * sourceBlock, sourceBlock,
                                 locked + static_cast<size_t>(i) * outBlock, outBlock, sourceMode,
                                 writeMode, m_lAddress + i, info.flags, m_bScramble,
                                 kHeaderTrackData) != 0)
                    failed = TRF_GENERAL;
            }
            if (failed)
                Record(kSourceName, __LINE__, failed);
        } else if (!failed && fixHeaders) {
            for (int i = 0; i < n && !failed; ++i) {
                BYTE* block = locked + static_cast<size_t>(i) * sourceBlock;
                if (block[15] != 1 && block[15] != 2 &&
                    BuildRawBlock(block, sourceBlock, sourceMode, m_lAddress + i, 0,
                                  kHeaderTrackData, 0) != 0) {
                    Record(kSourceName, __LINE__, TRF_GENERAL);
                    failed = TRF_GENERAL;
                }
                if (m_bScramble)
                    ScrambleSector(block);
            }
        }
        if (!failed && !m_bCachePass)
            SwapBlock(locked, driverBytes, swapBits, 0);
        m_pDriver->UnlockBuffer(buffer);
        if (failed) {
            m_pDriver->DiscardBuffer(buffer);
            result = failed;
            break;
        }
        result = WriteChunk(buffer, m_bCachePass ? sourceBytes : driverBytes, n, needsCaching);
        if (result == 0 && AskProgress(progress))
            result = TRF_USER_ABORT;
    }
    std::free(converted);
    return result;
}

int CBaseTransfer::PadTrack(CBurnProgress* progress, const TRACKINFO& info, int convert) {
    long length = IndexLengthSum(info, 1);
    if (length >= kMinTrackBlocks)
        return 0;
    // Padding blocks are of the size and form the recorder receives for the track.
    int blockBytes = convert ? m_nDriverBlockSize : m_nSourceBlockSize;
    int headerMode = IsRawWriteMode(info.writeMode) ? info.writeMode : -1;
    for (long k = length; k < kMinTrackBlocks; ++k) {
        int result = WriteZeroBlock(blockBytes, headerMode, m_lAddress, kHeaderTrackData, 0);
        if (result != 0)
            return result;
        ++m_nBlocksDone;
        ++m_lAddress;
        if (AskProgress(progress))
            return TRF_USER_ABORT;
    }
    return 0;
}

int CBaseTransfer::EndTrack(CBurnProgress*, int aborted) {
    if (m_bCachePass || !m_bTrackStarted)
        return 0;
    m_bTrackStarted = 0;
    if (m_bDaoSession && !g_bRawDao)
        return 0;
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    int result = aborted ? m_pDriver->AbortTrack() : m_pDriver->EndTrack();
    if (result != 0) {
        LogDriver(__LINE__, result);
        return TRF_END_TRACK;
    }
    // A track-at-once track ends with run-out blocks the recorder makes; a disc-at-once stream
    // runs on without a gap, so its addresses stay those of the cue sheet.
    if (!m_bDaoSession)
        m_lAddress += 2;
    return 0;
}
