// The operations of the transfer that write from memory or from a file item on their own, and
// the end of a track with its fixation in one call.
#include "DataPump/BaseTransfer.h"
#include "DataPump/TransferError.h"
#include "base/PFile.h"
#include "interfaces/CdrDriver.h"
#include "interfaces/CompilationInterfaces.h"
#include "interfaces/IsoItems.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes data from memory or from a file item to the driver in chunks of whole blocks, and ends a
// track together with its fixation. Both writers follow one path: allocate and lock a driver
// buffer, fill it, unlock it, hand it to WriteChunk, then ask the progress interface whether to go
// on. Blocks have the size in m_nSourceBlockSize, so that must be set before the call. A partial
// last block is filled up with zeros.
constexpr int kPhaseFixation = 44;

} // namespace

int CBaseTransfer::Finish(CBurnProgress* progress, int aborted) {
    int result = EndTrack(progress, aborted);
    // The track is ended in any case, but fixation belongs to real track-at-once writes alone; a
    // cache pass or a disc-at-once session returns with EndTrack's result.
    if (m_bCachePass || m_bDaoSession || !m_bFixate || !m_pDriver)
        return result;
    CBurnProgress* phase = progress ? progress->BeginPhase(kPhaseFixation) : nullptr;
    if (phase)
        phase->Progress(100, 100);
    FIXINFO fix = {sizeof(FIXINFO), 2, m_bFinalize ? 0 : 1};
    int fixed = m_pDriver->Fixation(sizeof(FIXINFO), &fix);
    if (fixed != 0) {
        LogDriver(__LINE__, fixed);
        // An error from EndTrack is kept, so the caller sees the first failure; the fixation error
        // is still logged.
        if (result == 0)
            result = TRF_FIXATION;
    }
    if (progress)
        progress->EndPhase(phase);
    return result;
}

int CBaseTransfer::WriteMemory(CBurnProgress* progress, const void* data, unsigned long bytes) {
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    // A null pointer is accepted with a length of 0, which writes nothing and returns 0.
    if (!data && bytes)
        return TRF_BAD_ARGUMENT;
    const int blockSize = m_nSourceBlockSize > 0 ? m_nSourceBlockSize : kDataBlockSize;
    // With 2048-byte blocks this gives 30 blocks per chunk; the lower bound of 1 keeps the loop
    // advancing for very large blocks.
    const unsigned long maxBlocks =
        std::max<unsigned long>(1, (kChunkBytes + unsigned(blockSize) - 1) / unsigned(blockSize));
    const auto* next = static_cast<const BYTE*>(data);
    unsigned long remaining = bytes;
    int result = 0;
    while (remaining > 0 && result == 0) {
        // Rounds up to whole blocks: 5000 bytes in 2048-byte blocks become 3 blocks, or 6144
        // bytes, of which the last 1144 are zeros.
        unsigned long blocks =
            std::min(maxBlocks, (remaining + unsigned(blockSize) - 1) / unsigned(blockSize));
        unsigned outBytes = unsigned(blocks * unsigned(blockSize));
        // The last block of data that is not whole ends in zeros; nothing past the data is read.
        unsigned long take = std::min<unsigned long>(remaining, outBytes);
        CBuffer* buffer = m_pDriver->AllocBuffer(outBytes);
        BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
        if (!locked) {
            // A buffer that was allocated but could not be locked has not been handed to
            // WriteChunk, so it is given back here.
            if (buffer)
                m_pDriver->DiscardBuffer(buffer);
            Record(kSourceName, __LINE__, TRF_NO_MEMORY);
            return TRF_NO_MEMORY;
        }
        std::memcpy(locked, next, take);
        std::memset(locked + take, 0, outBytes - take);
        m_pDriver->UnlockBuffer(buffer);
        result = WriteChunk(buffer, outBytes, int(blocks), 0);
        next += take;
        remaining -= take;
        // Progress is asked after a successful write, so a cancel does not hide a write error. A
        // cancel after the last chunk still returns TRF_USER_ABORT.
        if (result == 0 && AskProgress(progress))
            result = TRF_USER_ABORT;
    }
    return result;
}

int CBaseTransfer::CopySource(CBurnProgress* progress, CIsoFileItem* file, int openMode,
                              unsigned long bytes) {
    if (!m_pDriver)
        return TRF_NO_DRIVER;
    if (!file)
        return TRF_BAD_ARGUMENT;
    // The user can refuse here, before the file is opened, so nothing needs closing.
    if (progress && progress->StartItem(dynamic_cast<CItemKind*>(file)) != 0)
        return TRF_USER_ABORT;
    PFile* source = openMode == 1 ? file->OpenData() : file->OpenAssociated();
    // A failed open is recorded but does not stop the copy. With source null the full length is
    // written as zeros, so what follows keeps its place on the disc, and the result can still be
    // 0.
    if (source && source->GetError() != 0) {
        RecordFile(kSourceName, __LINE__, TRF_OPEN_FILE, source->GetError(), nullptr);
        delete source;
        source = nullptr;
    } else if (!source) {
        Record(kSourceName, __LINE__, TRF_OPEN_FILE);
    }
    const int blockSize = m_nSourceBlockSize > 0 ? m_nSourceBlockSize : kDataBlockSize;
    const unsigned long maxBlocks =
        std::max<unsigned long>(1, (kChunkBytes + unsigned(blockSize) - 1) / unsigned(blockSize));
    unsigned long remaining = bytes;
    int result = 0;
    while (remaining > 0 && result == 0) {
        unsigned long blocks =
            std::min(maxBlocks, (remaining + unsigned(blockSize) - 1) / unsigned(blockSize));
        unsigned outBytes = unsigned(blocks * unsigned(blockSize));
        unsigned take = unsigned(std::min<unsigned long>(remaining, outBytes));
        CBuffer* buffer = m_pDriver->AllocBuffer(outBytes);
        BYTE* locked = buffer ? m_pDriver->LockBuffer(buffer) : nullptr;
        if (!locked) {
            if (buffer)
                m_pDriver->DiscardBuffer(buffer);
            Record(kSourceName, __LINE__, TRF_NO_MEMORY);
            result = TRF_NO_MEMORY;
            // Leaves the loop instead of returning, so that the source is still closed below.
            break;
        }
        // Clearing the whole buffer first covers both the tail of a partial last block and a copy
        // without a source.
        std::memset(locked, 0, outBytes);
        // Without a source the bytes are zeros; a read failure ends the copy.
        unsigned got = 0;
        // A short read counts as a failure too. The buffer is unlocked and discarded, so nothing
        // of this chunk reaches the disc.
        if (source && (source->Read(locked, take, &got) != 0 || got != take)) {
            m_pDriver->UnlockBuffer(buffer);
            m_pDriver->DiscardBuffer(buffer);
            RecordFile(kSourceName, __LINE__, TRF_READ_FILE, source->GetError(), nullptr);
            result = TRF_READ_FILE;
            break;
        }
        m_pDriver->UnlockBuffer(buffer);
        result = WriteChunk(buffer, outBytes, int(blocks), 0);
        remaining -= take;
        if (result == 0 && AskProgress(progress))
            result = TRF_USER_ABORT;
    }
    if (source) {
        if (source->Close() != 0) {
            RecordFile(kSourceName, __LINE__, TRF_CLOSE_FILE, source->GetError(), nullptr);
            // A close error becomes the result only when the copy itself succeeded.
            if (result == 0)
                result = TRF_CLOSE_FILE;
        } else {
            delete source;
        }
    }
    return result;
}
