/*
 * Drives a Philips recorder with SCSI commands and mode pages on top of the shared vendor driver.
 * Block size, test writing and speeds are set by reading the speed page, changing a few bytes and
 * sending it back. A track-at-once run begins in StartTrack, which sends these settings and the
 * track page before the write command, and is closed by EndTrack or AbortTrack. Both need
 * m_nWriteState to be 1 and consult m_nFirstError before they synchronize the cache. One model,
 * told apart by its capability table, differs in speed codes, TOC reading and the copy flag.
 */
#include "drivers/PhilipsRec/PhilipsDriver.h"

#include "drivers/PhilipsRec/PhilipsModels.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Philips.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace mmc;
using namespace mmc::philips;
using namespace vendortrack;
using mmc::vendor::ListByte;

constexpr int kTimeoutStartTrackMs = 300000;
constexpr int kTimeoutSyncMs = 300000;
constexpr int kTimeoutAbortSyncMs = 240000;
// Also limits the query for the next writable address.
constexpr int kTimeoutCapacityMs = 60000;

constexpr CVendorDriverTraits kTraits = {
    .nextWriteSpeed = NextSpeedBelowDouble,
};

} // namespace

CPhilipsDriver::CPhilipsDriver(int hostAdapter, int target, const CAPENTRY* model)
    : CVendorDriver(hostAdapter, target, g_PhilipsSenseTable, model, kTraits), m_pModel(model) {}

CPhilipsDriver::~CPhilipsDriver() = default;

// Compares addresses, not contents: the model must be the table g_PhilipsCapsC itself, and a copy
// with equal entries would be taken for another model.
bool CPhilipsDriver::IsCdd2600() const {
    return m_pModel == g_PhilipsCapsC;
}

int CPhilipsDriver::GetCapability(int id, CAPVALUE* value) {
    // The value handed out is the address of a string literal, which stays valid and must not be
    // freed or written. A null value pointer falls through to the base class.
    if (value && id == CDRCAP_DEVICECLASS) {
        *value = reinterpret_cast<CAPVALUE>("IMS");
        return 0;
    }
    return CVendorDriver::GetCapability(id, value);
}

int CPhilipsDriver::GetCapacity(int* blocks) {
    BYTE answer[capacity::kBytes] = {};
    int result = RunMappedOn(answer, sizeof(answer), CdbReadCapacity(), kTimeoutCapacityMs, kDirIn);
    if (result == 0 && blocks)
        *blocks = int(GetBE(answer + capacity::kLastBlock, 4));
    return result;
}

// A mode without a code returns its negative error before any command is sent. The address is
// stored only after a successful answer, so on failure lba keeps its old value.
int CPhilipsDriver::FirstWriteableAddress(int trackMode, int* lba) {
    const int kind = FirstWritableCode(trackMode);
    if (kind < 0)
        return kind;
    BYTE answer[vendor::kNextWritableBytes] = {};
    int result = RunMappedOn(answer, sizeof(answer), CdbNextWritable(BYTE(kind)),
                             kTimeoutCapacityMs, kDirIn);
    if (result == 0 && lba)
        *lba = int(GetBE(answer + vendor::kNextWritableAddress, 4));
    return result;
}

// The unit is started first, and a failed start returns its error without trying the rezero.
int CPhilipsDriver::Rezero() {
    int result = StartStopUnit(1, kTimeoutCommandMs, 0);
    if (result == 0)
        result = RezeroCmd(kTimeoutCommandMs);
    return result;
}

CSessionInfo* CPhilipsDriver::CreateSessionInfo() {
    CAPVALUE kind = 0;
    if (GetCapability(CDRCAP_SESSIONINFO, &kind) != 0)
        return nullptr;
    // The older models describe their sessions in the raw TOC, which this library reads in the
    // drive's own form.
    return CreateSessionInfoOfKind(this, kind == 1 ? 2 : int(kind));
}

// Delivers the full TOC with BCD addresses whichever model answers. One model uses the framework's
// read and has its binary addresses converted afterwards; the others go through ReadTocInControl
// and are passed on as they come.
int CPhilipsDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    unsigned long size = buffer ? buffer->GetSize() : 0;
    if (IsCdd2600()) {
        int result = CCdrDriver::ReadTOC(fullToc, startTrack, buffer, timeoutMs);
        if (result == 0 && fullToc && buffer) {
            // The drive answers the addresses of the full TOC in binary.
            BYTE* data = buffer->Lock();
            // Entries of 11 bytes follow a 4-byte header. Offsets 4 to 6 and 8 to 10 hold the two
            // minute, second and frame addresses, so a binary 74 becomes 0x74; the point at offset
            // 3 stays as it is. The bound skips an incomplete last entry: 26 bytes hold entries at
            // 4 and 15.
            for (unsigned long at = 4; at + 11 <= size; at += 11)
                for (int k : {4, 5, 6, 8, 9, 10})
                    data[at + size_t(k)] = ToBcd(data[at + size_t(k)] % 100);
            buffer->Unlock();
        }
        return result;
    }
    return ReadTocInControl(fullToc, startTrack, buffer, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Pages

template <class Change> int CPhilipsDriver::ChangeSpeedPage(Change change) {
    // Reads the current page so that bytes the change does not touch keep the drive's values. If
    // the read fails, nothing is sent.
    BYTE data[kSpeedListBytes] = {};
    int result = ModeSense6On(kPageSpeed, data, sizeof(data), kTimeoutCommandMs);
    if (result != 0)
        return result;
    // MODE SELECT reserves the data length byte, so the value sensed must be cleared. Rewriting
    // the page code also drops the flag bits that MODE SENSE may return beside it.
    data[kHeader6DataLength] = 0;
    data[ListByte(0)] = kPageSpeed;
    data[ListByte(kPageLength)] = BYTE(kSpeedPageBytes - 2);
    change(data);
    return ModeSelect6On(kPageSpeed, data, sizeof(data), kTimeoutBlockSizeMs);
}

int CPhilipsDriver::SetBlockSize(int blockSize, int trackMode) {
    return ChangeSpeedPage([&](BYTE* data) {
        // The length and density bytes belong to the block descriptor before the page, so this
        // change shares the speed page's round trip. TRM_ILLEGAL_MODE means that no mode is given
        // and leaves the density as the drive reported it.
        data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
        if (trackMode != TRM_ILLEGAL_MODE)
            data[kDensityAt] = 0;
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    });
}

int CPhilipsDriver::ApplyWriteParameters() {
    return ChangeSpeedPage([&](BYTE* data) { data[ListByte(kSpeedTest)] = m_nTestWrite ? 1 : 0; });
}

int CPhilipsDriver::ApplySpeeds(int) {
    // The factor is first capped by the model's maximum in KB/s. Up to 1 gives code 1, 2 gives
    // code 2, and anything higher gives 6 on the model IsCdd2600 picks out and 4 on the others.
    auto code = [this](int factor, int maximum) {
        factor = std::min(factor, maximum / int(kUserKBpsPerSpeed));
        return BYTE(factor <= 1 ? 1 : factor == 2 ? 2 : IsCdd2600() ? 6 : 4);
    };
    BYTE write = code(WriteSpeedFactor(), GetMaxWriteSpeed());
    BYTE read = code(ReadSpeedFactor(), GetMaxReadSpeed());
    // The read code goes out for one model only; on the others that byte returns to the drive as
    // it was sensed.
    return ChangeSpeedPage([&](BYTE* data) {
        data[ListByte(kSpeedWrite)] = write;
        if (IsCdd2600())
            data[ListByte(kSpeedRead)] = read;
    });
}

int CPhilipsDriver::SetReadMode(int trackMode, int flags) {
    m_nAudioSwap = 0;
    if (trackMode == TRM_AUDIO_NOPRE || trackMode == TRM_AUDIO_PRE)
        LimitReadSpeed(4);
    return CVendorDriver::SetReadMode(trackMode, flags);
}

// Reads audio with the ordinary READ(10), swaps the bytes of every sample in place, then reads the
// subchannel position. The position is thrown away, but a failure of that last command becomes the
// result even though the audio has arrived.
int CPhilipsDriver::ReadAudio(CBuffer* buffer, int lba, int count, int kind) {
    Trace("ReadCDDA from LBA %d, len %d\r\n", lba, count);
    int result = RunMapped(buffer, CdbRead10(std::uint32_t(lba), std::uint16_t(count)),
                           kTimeoutCommandMs, kDirIn);
    if (result != 0 || !buffer)
        return result;
    // Kind 1 adds 16 bytes and kind 2 adds 96 bytes after the 2352 of audio. The swap steps over
    // these extra bytes and stops before a block that would not fit in the buffer.
    const unsigned long stride = kind == 1 ? 2368 : kind == 2 ? 2448 : 2352;
    BYTE* data = buffer->Lock();
    unsigned long size = buffer->GetSize();
    for (int k = 0; k < count && (unsigned long)k * stride + 2352 <= size; ++k) {
        BYTE* block = data + (unsigned long)k * stride;
        for (int i = 0; i < 2352; i += 2)
            std::swap(block[i], block[i + 1]);
    }
    buffer->Unlock();
    BYTE position[16] = {};
    CBuffer* scratch = GetBuffer(position, sizeof(position));
    if (!scratch)
        return CDR_NO_BUFFER;
    result = ReadSubChannel(scratch, 1, 0, 1, 1, kTimeoutCommandMs);
    delete scratch;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

int CPhilipsDriver::TrackModeCode(int trackMode) {
    // The three Mode 2 variants share one code, so the block size set beforehand is what tells
    // them apart. An unknown mode gives a negative error, which StartTrack tests for.
    switch (trackMode) {
    case TRM_DATA_MODE1:
        return kModeMode1;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
        return kModeMode2;
    case TRM_DATA_RAW_MODE1:
        return kModeRawMode1;
    case TRM_DATA_RAW_MODE2:
        return kModeRawMode2;
    case TRM_AUDIO_NOPRE:
        return kModeAudio;
    case TRM_AUDIO_PRE:
        return kModeAudioPreEmphasis;
    default:
        return CDR_INVALID_TRACKMODE;
    }
}

int CPhilipsDriver::BuildIndexPage(const TRACKINFO& info, BYTE* page, int bytes) {
    // The description may claim more indices than it holds or the page takes.
    constexpr int kFirst = int(kIndexLengths);
    constexpr int kEach = int(kIndexLengthBytes);
    // Index 0, the pause, counts as well, so an indexCount of 1 gives two lengths. The result is
    // then limited by the page's maximum, by the array in the description and by the bytes
    // available.
    int count = std::clamp(int(info.indexCount) + 1, 1, int(kMostIndexLengths));
    count = std::min(count, int(sizeof(info.indexLength) / sizeof(info.indexLength[0])));
    if (bytes < kFirst + kEach * count)
        count = std::max(0, (bytes - kFirst) / kEach);
    if (bytes < kFirst)
        return 0;
    page[0] = kPageIndices;
    page[kPageLength] = BYTE(kIndexPageBytes - 2);
    page[kIndexCount] = BYTE(count);
    for (int i = 0; i < count; ++i)
        PutBE(page + kFirst + kEach * i, kEach, std::uint32_t(info.indexLength[i]));
    return count;
}

// Packs the first five characters as 6-bit codes, one a byte: 'D' (0x44) becomes 0x14 and '1'
// becomes 1. The seven digits follow as BCD pairs, so 9912345 gives 99 12 34 50. The digits are
// ORed in, so the page must be zeroed before the call.
void CPhilipsDriver::PutIsrc(const char* isrc, BYTE* page) {
    for (int k = 0; k < 5; ++k) {
        char c = isrc[k];
        page[kTrackIsrc + k] = c > '/' ? BYTE((c + 16) & 0x3F) : 0;
    }
    for (int k = 0; k < 7; ++k) {
        BYTE nibble = BYTE(isrc[5 + k] & 0x0F);
        page[kTrackIsrc + 5 + k / 2] |= (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
    }
}

int CPhilipsDriver::StartTrack(int size, TRACKINFO* info) {
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;
    // In a disc-at-once run the track needs no commands of its own, so nothing is sent and info
    // stays unchanged.
    if (m_nDaoActive)
        return 0;
    const TRACKMODEROW* row = TrackModeRow(info->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    int code = TrackModeCode(info->writeMode);
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;
    if (code < 0)
        return code;
    int result = SetBlockSize(blockSize, TRM_ILLEGAL_MODE);
    if (result == 0)
        result = ApplySpeeds(1);
    if (result == 0)
        result = ApplyWriteParameters();
    if (result != 0)
        return result;

    const bool raw = info->writeMode == TRM_DATA_RAW_MODE1 || info->writeMode == TRM_DATA_RAW_MODE2;
    // The index page is sent only when the track departs from a 150-block pause with at most one
    // index, or is raw. In that case the caller must send the pause itself, and pregapToSend tells
    // it how many blocks.
    if (info->indexLength[0] != 150 || info->indexCount > 1 || raw) {
        BYTE data[kIndexListBytes] = {};
        data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
        BuildIndexPage(*info, data + ListByte(0), int(kIndexPageBytes));
        result = ModeSelect6On(kPageIndices, data, sizeof(data), kTimeoutBlockSizeMs);
        if (result != 0)
            return result;
        info->pregapToSend = info->indexLength[0];
    }

    BYTE data[kTrackListBytes] = {};
    result = ModeSense6On(kPageTrack, data, sizeof(data), kTimeoutCommandMs);
    if (result != 0)
        return result;
    data[kHeader6DataLength] = 0;
    data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
    PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    BYTE* page = data + ListByte(0);
    // Only the header and block descriptor survive from the sensed data. The page is built from
    // zero, which PutIsrc relies on and which keeps an earlier track's ISRC from being sent again.
    memset(page, 0, kTrackPageBytes);
    page[0] = kPageTrack;
    page[kPageLength] = BYTE(kTrackPageBytes - 2);
    page[kTrackMode] = BYTE(code);
    if (IsCdd2600() && (info->control & 0x02))
        page[kTrackMode] = BYTE(page[kTrackMode] + kTrackCopyPermitted);
    if (info->isrc[0] != 0)
        PutIsrc(info->isrc, page);
    result = ModeSelect6On(kPageTrack, data, sizeof(data), kTimeoutBlockSizeMs);
    if (result != 0)
        return result;

    result = RunMapped(nullptr, vendor::CdbWriteTrack(0, 0), kTimeoutStartTrackMs, kDirNone);
    if (result != 0)
        return result;
    // The block size is recorded only once the drive has accepted the write command, so a refused
    // start leaves the driver's state and info->blockSize untouched.
    m_nBlockSize = blockSize;
    info->blockSize = blockSize;
    TrackWriteBegun();
    return 0;
}

// Sends what is still queued, then reports the first write error even if the flush itself
// succeeds. Past the state check, every path sets m_nWriteState to 0, so a second call is refused.
int CPhilipsDriver::EndTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = FlushPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    // SYNCHRONIZE CACHE ends the track: one whose data did not all go out is left as the failure
    // left it, not ended as if it were whole.
    if (result != 0) {
        m_nWriteState = 0;
        return result;
    }
    // Blocks the drive adds to fill up a short track are not a failure here. The mark lets the
    // error entries of the synchronization be removed while older ones stay.
    CKeloError* mark = CKeloError::GetLast();
    int synced = SynchronizeCache(kTimeoutSyncMs);
    if (synced == CDR_DUMMY_BLOCKS_ADDED) {
        CKeloError::RollbackTo(mark);
        synced = 0;
    }
    if (result == 0)
        result = synced;
    if (result != 0)
        TrackCloseFailed();
    m_nWriteState = 0;
    return result;
}

// Drops the unsent data instead of flushing it, but still synchronizes after a run without errors,
// so the track is ended with what had already gone out.
int CPhilipsDriver::AbortTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    DropPending();
    AbortCmdQueue(nullptr);
    if (m_nFirstError != 0) {
        m_nWriteState = 0;
        return 0; // as EndTrack: a track whose writing failed is not ended
    }
    // Added blocks are forgiven as in EndTrack, and their error entries are rolled back to this
    // mark.
    CKeloError* mark = CKeloError::GetLast();
    int result = SynchronizeCache(kTimeoutAbortSyncMs);
    if (result == CDR_DUMMY_BLOCKS_ADDED) {
        CKeloError::RollbackTo(mark);
        result = 0;
    }
    m_nWriteState = 0;
    return result;
}
