/*
 * Runs a CD recorder through SCSI commands: mode pages, table of contents, disc information, and
 * writing by track or by whole disc. For single tracks, StartTrack finds the next address and
 * track number and queues the region limits and entries, WriteBuffer queues data, and EndTrack
 * closes the track and saves an entry in m_toc, which Fixation later sends to close the session.
 * For a whole disc, StartDAO sends all of that up front from the cue sheet, then data flows until
 * EndDAO. Both routes share m_nWriteState, m_nNextAddress, m_nWriteEnd and m_nFirstError, and both
 * finish in CloseTrack. ForgetNext drops the remembered position so that the next StartTrack reads
 * the disc again.
 */
#include "drivers/TeacRec/TeacDriver.h"

#include "drivers/TeacRec/TeacModels.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Teac.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DaoRecords.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "scsi/Buffer.h"

#include <cstring>
#include <memory>

namespace {

using daorecords::AllZero;

using namespace mmc;
using namespace mmc::teac;
using mmc::vendor::kListBlockLength;
using mmc::vendor::kListDensity;
using mmc::vendor::ListByte;
using vendortrack::kTrackInfoBytes;

constexpr int kEmptyDisc = -1143; // READ TOC of a blank disc
constexpr int kTimeoutOpenTrackMs = 300000;
constexpr int kTimeoutCloseSessionMs = 150000;
constexpr int kTocHeaderBytes = 4;
constexpr int kTocDescriptorBytes = 11;
// Room for the header and 110 descriptors, 1214 bytes; FirstWriteableAddress caps its second read
// at this.
constexpr int kMaxTocBytes = 4 + 11 * 110;

// A block address as absolute time in BCD.
void PutBcdMsf(BYTE* out, int lba) {
    Msf msf = LbaToMsf(lba);
    out[0] = ToBcd(msf.minute);
    out[1] = ToBcd(msf.second);
    out[2] = ToBcd(msf.frame);
}

// Turns the BCD time of a cue entry into a block address. At 75 blocks a second and an offset of
// 150, 00:02:00 gives 0 and 00:00:00 gives -150, so the result can be negative.
int CueLba(const CUESHEET& entry) {
    return int(FromBcd(entry.minute)) * kBlocksPerMinute +
           int(FromBcd(entry.second)) * kBlocksPerSecond + int(FromBcd(entry.frame)) - kMsfOffset;
}

// Takes a snapshot of the disc in its constructor; the getters only return what was stored then.
// The driver is used during construction and not kept.
class CTeacDiscInfo : public CDiscInfo {
public:
    explicit CTeacDiscInfo(CTeacDriver* driver) {
        BYTE header[kModeHeader6WithDescriptorBytes] = {};
        // The mode header is the one answer this class cannot do without. If it fails, the field
        // defaults stand, which describe a write-protected disc of unknown type.
        m_bValid = driver->RunMappedOnSense6(header, sizeof(header)) == 0;
        BYTE answer[kDiscInfoBytes] = {};
        CKeloError* mark = CKeloError::GetLast();
        bool answered = driver->RunMappedOn(answer, sizeof(answer), CdbDiscInformation(),
                                            kTimeoutDiscInfoMs, kDirIn) == 0;
        // A drive that gives no disc information is tolerated: its error is taken back off the
        // list and the type is worked out from the mode header below.
        if (!answered)
            CKeloError::RollbackTo(mark);
        if (!m_bValid)
            return;
        m_nApplication = header[2] & 0x7F;
        // The condition groups as (zero or top bit set) ? 1 : 0. So 0x00 and 0x81 count as
        // write-once, while 0x01 does not.
        m_nWriteOnce = header[1] == 0 || (header[1] & 0x80) ? 1 : 0;
        m_nDiscSize = (header[1] & 0x04) ? 0 : -1;
        m_nAudio = (header[1] & 0x02) ? 1 : 0;
        m_nData = (header[1] & 0x01) ? 1 : 0;
        std::uint32_t blockLength = 0;
        (void)ReadBE24(header, kListBlockLength, blockLength);
        m_nBlockLength = int(blockLength);
        int lba = 0;
        mark = CKeloError::GetLast();
        // The address is asked for only on write-once discs, and finding one is what makes the
        // disc writable. A failure here is an answer, not an error, so the rollback after it
        // clears whatever the probe logged.
        m_nWriteProtected = m_nWriteOnce && driver->FirstWriteableAddress(0, &lba) == 0 ? 0 : 1;
        CKeloError::RollbackTo(mark);
        // Without an answer the type is treated as 0x00, so the data bit decides between data and
        // audio. A disc with neither bit set therefore comes out as audio.
        int type = answered ? answer[0] : 0;
        switch (type) {
        case 0x10:
            m_nDiscType = kDiscTypeCdi;
            break;
        case 0x20:
            m_nDiscType = kDiscTypeXA;
            break;
        case 0x00:
            m_nDiscType = m_nData ? kDiscTypeData : kDiscTypeAudio;
            break;
        default:
            m_nDiscType = kDiscTypeUnknown;
            break;
        }
        // The format is taken from a recognised answer, or set to 0 when there was no answer but
        // the header shows tracks. Otherwise it stays unknown, for example on an answer of 0xFF.
        if (answered && (type == 0x00 || type == 0x10 || type == 0x20))
            m_nSessionFormat = type;
        else if (!answered && (m_nAudio || m_nData))
            m_nSessionFormat = 0;
    }

    int ApplicationCode() override { return m_nApplication; }
    int WriteProtected() override { return m_nWriteProtected; }
    int DiscSize() override { return m_nDiscSize; }
    int HybridDisc() override { return 0; }
    int WriteOnceDisc() override { return m_nWriteOnce; }
    int AudioTracks() override { return m_nAudio; }
    int DataTracks() override { return m_nData; }
    int MultiVolume() override { return 0; }
    int DiscType() override { return m_nDiscType; }
    int SessionFormat() override { return m_nSessionFormat; }
    int DensityCode() override { return 0; }
    int BlockLength() override { return m_nBlockLength; }

private:
    bool m_bValid = false;
    int m_nApplication = 0;
    int m_nWriteOnce = 0;
    int m_nWriteProtected = 1;
    int m_nDiscSize = -1;
    int m_nAudio = 0;
    int m_nData = 0;
    int m_nBlockLength = 0;
    int m_nDiscType = kDiscTypeUnknown;
    int m_nSessionFormat = kSessionFormatUnknown;
};

constexpr CVendorDriverTraits kTraits = {
    .nextWriteSpeed = [](CAPVALUE asked) -> CAPVALUE {
        // Gives the next speed strictly below the one asked: 900 gives 600, 600 gives 300, 150
        // gives 0, which ends the steps.
        return asked > 600 ? 600 : asked > 300 ? 300 : asked > 150 ? 150 : 0;
    },
};

} // namespace

CTeacDriver::CTeacDriver(int hostAdapter, int target, const CAPENTRY* model)
    : CVendorDriver(hostAdapter, target, g_TeacSenseTable, model, kTraits, false), m_pModel(model) {
}

CTeacDriver::~CTeacDriver() = default;

bool CTeacDriver::IsJvc() const {
    // Models are told apart by the address of their capability table, so the constructor must be
    // given the table itself; a copy with equal contents would not match.
    return m_pModel == g_TeacCapsC || m_pModel == g_TeacCapsD;
}

bool CTeacDriver::IsCdr55() const {
    return m_pModel == g_TeacCapsB;
}

// ---------------------------------------------------------------------------------------------
// Capabilities and settings

int CTeacDriver::SetCapability(int id, CAPVALUE value) {
    // A write speed request succeeds without reaching the base class. The drive receives its speed
    // from ApplySpeeds, which StartTrack calls.
    if (id == CDRCAP_SETWRITESPEED)
        return 0;
    return CVendorDriver::SetCapability(id, value);
}

// Reads the current page, changes only what was asked and sends the list back, so other settings
// survive. A blockSize of 0 or less, or a negative density or testWrite, means leave that part
// alone; density is also ignored when no block size is given.
int CTeacDriver::WriteModePage(int blockSize, int density, int testWrite) {
    BYTE data[kWriteModeListBytes] = {};
    int result = ModeSense6On(kPageWriteMode, data, sizeof(data), kTimeoutCommandMs);
    if (result != 0)
        return result;
    // MODE SELECT reserves the data length field that MODE SENSE filled in, so it has to be
    // cleared before the list goes back.
    data[kHeader6DataLength] = 0;
    data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
    if (blockSize > 0) {
        if (density >= 0)
            data[kListDensity] = BYTE(density);
        (void)PutBE24(data, kListBlockLength, std::uint32_t(blockSize));
    }
    if (testWrite >= 0) {
        data[ListByte(0)] = kPageWriteMode;
        // A page length does not count the page code and length bytes themselves, hence the 2
        // taken off.
        data[ListByte(kPageLength)] = BYTE(kWriteModePageBytes - 2);
        data[ListByte(kWriteMode)] = testWrite ? kModeTestWrite : kModeWrite;
    }
    return ModeSelect6On(kPageWriteMode, data, sizeof(data), kTimeoutBlockSizeMs);
}

int CTeacDriver::SetBlockSize(int blockSize, int trackMode) {
    const TRACKMODEROW* row = TrackModeRow(trackMode);
    // An illegal or unlisted track mode gives -1, which changes the block size and keeps the
    // density the drive already has.
    int density = trackMode == TRM_ILLEGAL_MODE || !row ? -1 : row->wDensity;
    return WriteModePage(blockSize, density, -1);
}

int CTeacDriver::GetBlockLength(int* blockLength) {
    BYTE data[kWriteModeListBytes] = {};
    int result = ModeSense6On(kPageWriteMode, data, sizeof(data), kTimeoutCommandMs);
    std::uint32_t length = 0;
    // Without a full block descriptor in the answer, *blockLength stays untouched although the
    // result is still 0, so callers should set it beforehand.
    if (result == 0 && blockLength && data[kHeader6DescriptorLength] == kBlockDescriptorBytes &&
        ReadBE24(data, kListBlockLength, length))
        *blockLength = int(length);
    return result;
}

int CTeacDriver::ApplyWriteParameters() {
    // Size 0 and density -1 leave the block descriptor as it is; only the choice between test and
    // real writing changes.
    return WriteModePage(0, -1, m_nTestWrite);
}

int CTeacDriver::ApplySpeeds(int forWriting) {
    int factor = forWriting ? WriteSpeedFactor() : ReadSpeedFactor();
    // Factors map to codes in steps: 1 or less gives 0, 2 gives 1, 3 and 4 give 2, and anything
    // higher gives kSpeedFastest.
    BYTE code = factor <= 1 ? 0 : factor == 2 ? 1 : factor <= 4 ? 2 : kSpeedFastest;
    // The header alone before the page: no block descriptor.
    BYTE data[kSpeedListBytes] = {};
    BYTE* page = data + kModeHeader6Bytes;
    page[0] = kPageSpeed;
    page[kPageLength] = BYTE(kSpeedPageBytes - 2);
    page[kSpeedCode] = code;
    return ModeSelect6On(kPageSpeed, data, sizeof(data), kTimeoutBlockSizeMs);
}

int CTeacDriver::SetReadMode(int trackMode, int flags) {
    if (trackMode == TRM_AUDIO_NOPRE || trackMode == TRM_AUDIO_PRE) {
        m_nAudioSwap = 1;
        // These models are held to a factor of 2 for audio reads. The limit is set before the base
        // class call so that it is in place when the mode is applied.
        if (IsJvc())
            LimitReadSpeed(2);
    } else {
        m_nAudioSwap = 0;
    }
    return CVendorDriver::SetReadMode(trackMode, flags);
}

int CTeacDriver::ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int) {
    int result = ReadCDDA12(buffer, lba, count, kind);
    // Only kind 1 on the other models needs the Q data put right; every other read is returned as
    // it came.
    if (result != 0 || IsJvc() || kind != 1 || !buffer)
        return result;
    // The drive delivers the 16 bytes of Q one byte late, with the control nibble low.
    BYTE* data = buffer->Lock();
    unsigned long size = buffer->GetSize();
    // Each block is 2352 audio bytes followed by 16 bytes of Q, 2368 in all. The size test stops
    // before a block that would not fit the buffer, even if count asks for more.
    for (int k = 0; k < count && (unsigned long)(k + 1) * 2368 <= size; ++k) {
        BYTE* q = data + size_t(k) * 2368 + 2352;
        BYTE adr = q[1];
        // The ranges overlap, so this must be memmove. Bytes 1 to 15 move down to 0 to 14, the
        // first then has its nibbles swapped, for example 0x14 to 0x41, and the freed last byte is
        // zeroed.
        memmove(q, q + 1, 15);
        q[0] = BYTE((adr << 4) | (adr >> 4));
        q[15] = 0;
    }
    buffer->Unlock();
    return result;
}

// ---------------------------------------------------------------------------------------------
// The disc

int CTeacDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    unsigned long size = buffer ? buffer->GetSize() : 0;
    return RunMapped(buffer, teac::CdbReadToc(fullToc != 0, BYTE(startTrack), std::uint16_t(size)),
                     timeoutMs, kDirIn);
}

int CTeacDriver::ReadTocOn(int fullToc, int track, BYTE* data, int bytes) {
    CBuffer* buffer = GetBuffer(data, unsigned(bytes));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ReadTOC(fullToc, track, buffer, kTimeoutCommandMs);
    // The CBuffer serves this one call and is deleted on success and failure alike; the caller
    // keeps the bytes.
    delete buffer;
    return result;
}

// Returns the address as absolute time in blocks, without subtracting kMsfOffset; StartTrack does
// that. The TOC is read twice, first for its header to learn the length and then in full. *lba is
// written only on success.
int CTeacDriver::FirstWriteableAddress(int, int* lba) {
    CKeloError* mark = CKeloError::GetLast();
    BYTE head[kTocHeaderBytes] = {};
    int result = ReadTocOn(1, 0, head, sizeof(head));
    // A blank disc is a good result here: the error is removed and writing starts from 0.
    if (result == kEmptyDisc) {
        CKeloError::RollbackTo(mark);
        if (lba)
            *lba = 0;
        return 0;
    }
    if (result != 0)
        return result;
    // The answer's length counts the bytes after its first two; the buffer is bounded.
    std::uint16_t dataLength = 0;
    (void)ReadBE16(head, mmc::toc::kDataLength, dataLength);
    // A data length of 46 gives 48 bytes: the 4-byte header and four descriptors of 11.
    int length = std::min(int(dataLength) + 2, kMaxTocBytes);
    std::vector<BYTE> toc(size_t(std::max(length, kTocHeaderBytes)), 0);
    result = ReadTocOn(1, 0, toc.data(), int(toc.size()));
    if (result != 0)
        return result;
    for (size_t at = kTocHeaderBytes; at + kTocDescriptorBytes <= toc.size();
         at += kTocDescriptorBytes) {
        const BYTE* d = toc.data() + at;
        if (d[mmc::toc::kFullPoint] != 0xB0)
            continue;
        // A B0 entry with minute 0xFF offers no further place to write, so the disc is reported as
        // write protected; so is one with no B0 entry at all.
        if (d[mmc::toc::kFullMinute] == 0xFF)
            return CDR_DISC_WRITE_PROTECTED;
        if (lba)
            *lba = int(FromBcd(d[mmc::toc::kFullMinute])) * kBlocksPerMinute +
                   int(FromBcd(d[mmc::toc::kFullSecond])) * kBlocksPerSecond +
                   int(FromBcd(d[mmc::toc::kFullFrame]));
        return 0;
    }
    return CDR_DISC_WRITE_PROTECTED;
}

int CTeacDriver::GetCapacity(int* blocks) {
    BYTE answer[mmc::capacity::kBytes] = {};
    int result = RunMappedOn(answer, sizeof(answer), teac::CdbReadCapacity(false),
                             kTimeoutCommandMs, kDirIn);
    if (result != 0)
        return result;
    std::uint32_t total = 0;
    (void)ReadBE32(answer, mmc::capacity::kLastBlock, total);
    std::unique_ptr<CDiscInfo> info(CreateDiscInfo());
    // On a write-once disc that can still be written, the second capacity query supplies the free
    // part, which is added to the recorded part. If no disc info can be made, the first figure
    // stands alone.
    if (info && info->WriteOnceDisc() && !info->WriteProtected()) {
        BYTE more[mmc::capacity::kBytes] = {};
        result =
            RunMappedOn(more, sizeof(more), teac::CdbReadCapacity(true), kTimeoutCommandMs, kDirIn);
        if (result != 0)
            return result;
        std::uint32_t free = 0;
        (void)ReadBE32(more, mmc::capacity::kLastBlock, free);
        total += free;
    }
    // Rounds down to whole seconds: at 75 blocks a second, 1000 becomes 975.
    if (blocks)
        *blocks = int(total / kBlocksPerSecond * kBlocksPerSecond);
    return 0;
}

// The caller owns the returned object. Null comes back when the capability cannot be read, so
// callers must check, as GetCapacity does.
CDiscInfo* CTeacDriver::CreateDiscInfo() {
    CAPVALUE kind = 0;
    if (GetCapability(CDRCAP_DISKINFO, &kind) != 0)
        return nullptr;
    CDiscInfo* info = kind == 1 ? new CTeacDiscInfo(this) : CreateDiscInfoOfKind(this, int(kind));
    DumpDiscInfo(info);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Writing

int CTeacDriver::QueueEntry(const BYTE* data, int bytes) {
    // The bytes are copied into a buffer of their own because callers pass local arrays that may
    // be gone before the queued command runs.
    CBuffer* buffer = AllocBuffer(unsigned(bytes));
    if (!buffer)
        return CDR_NO_BUFFER;
    memcpy(buffer->Lock(), data, size_t(bytes));
    buffer->Unlock();
    return QueueCmd(buffer, CdbSendEntry(std::uint16_t(bytes)), kTimeoutCommandMs, kDirOut);
}

int CTeacDriver::QueueLimits(int lba, int count) {
    // Addresses inside the first pregap are negative and go out in two's complement: -150 becomes
    // 0xFFFFFF6A.
    return QueueCmd(nullptr, CdbSetLimits(std::uint32_t(lba), std::uint32_t(count)),
                    kTimeoutCommandMs, kDirNone);
}

int CTeacDriver::OpenTrackCmd() {
    // A test write sends no open command and counts as success.
    if (m_nTestWrite)
        return 0;
    int result =
        RunMapped(nullptr, CdbOpenTrack(IsJvc() ? 0 : kOpenTeac), kTimeoutOpenTrackMs, kDirNone);
    // This model needs both forms, the kOpenTeac one first; the second is sent only if the first
    // succeeded.
    if (result == 0 && IsCdr55())
        result = RunMapped(nullptr, CdbOpenTrack(0), kTimeoutOpenTrackMs, kDirNone);
    return result;
}

// Track number 0 and an unknown address make the next StartTrack ask the disc for both.
void CTeacDriver::ForgetNext() {
    m_nNextTrack = 0;
    m_bNextKnown = false;
}

// Checks the request, finds the position, sets the drive up, opens the track and then queues the
// limits and entries for each index region. m_nWriteState becomes 1 only at the end, so after a
// failure WriteBuffer and EndTrack are not enabled by this call.
int CTeacDriver::StartTrack(int size, TRACKINFO* info) {
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;
    const TRACKMODEROW* row = TrackModeRow(info->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;
    if (info->indexCount < 1 || info->indexCount > 99)
        return CDR_INVALID_TRACKINFO;
    int result = 0;
    // EndTrack carries the address and number from track to track, so the disc is read only for
    // the first track after ForgetNext.
    if (!m_bNextKnown) {
        int next = 0;
        result = FirstWriteableAddress(info->writeMode, &next);
        if (result != 0)
            return result;
        m_nNextAddress = next;
        m_bNextKnown = true;
    }
    if (m_nNextTrack == 0) {
        CKeloError* mark = CKeloError::GetLast();
        BYTE head[kTocHeaderBytes] = {};
        result = ReadTocOn(0, 0, head, sizeof(head));
        if (result == kEmptyDisc) {
            CKeloError::RollbackTo(mark);
            m_nNextTrack = 1;
        } else if (result != 0) {
            return result;
        } else {
            // Byte 3 of the TOC header is the last track on the disc: 5 there makes this track 6.
            m_nNextTrack = head[3] + 1;
        }
    }
    result = ApplySpeeds(1);
    if (result == 0)
        result = ApplyWriteParameters();
    if (result != 0)
        return result;
    {
        // The block size and type are a best effort: if the drive refuses them, the error is
        // removed and the track goes on.
        CKeloError* mark = CKeloError::GetLast();
        if (WriteModePage(blockSize, row->wDataBlockType, -1) != 0)
            CKeloError::RollbackTo(mark);
    }
    m_bAudio = row->wDensity == 4;
    // Control goes in the high nibble and ADR 1 in the low one, so control 4 gives 0x41.
    m_nControl = BYTE(((info->control & 0x0F) << 4) | 1);

    result = OpenTrackCmd();
    if (result != 0)
        return result;

    const int pregap = info->indexLength[0];
    // On entry m_nNextAddress includes kMsfOffset; from here on it is a plain block address. On a
    // blank disc with a pregap of 150, the track starts at 0 + 150 - 150 = 0 and its pregap at
    // -150.
    m_nTrackStart = m_nNextAddress + pregap - kMsfOffset;
    m_nTrackLength = 0;
    for (int i = 1; i <= info->indexCount; ++i)
        m_nTrackLength += info->indexLength[i];
    m_nNextAddress = m_nTrackStart - pregap;
    m_nWriteEnd = m_nTrackStart + m_nTrackLength;

    // Each index region in turn, the last one with the two run-out blocks.
    int at = m_nNextAddress;
    // Index 0 is the pregap. With a pregap of 150 and one index of 1000 blocks on a blank disc,
    // the limits sent are (-150, 150) and (0, 1002). Empty regions are skipped, and the loop ends
    // at the first failure.
    for (int i = 0; i <= info->indexCount && result == 0; ++i) {
        int length = info->indexLength[i] + (i == info->indexCount ? 2 : 0);
        if (info->indexLength[i] == 0) {
            continue;
        }
        result = QueueLimits(at, length);
        if (result == 0) {
            BYTE entry[kIndexEntryBytes] = {};
            entry[kIndexPregap] = i == 0 ? 1 : 0;
            entry[kIndexControl] = m_nControl;
            entry[kIndexTrack] = ToBcd(unsigned(m_nNextTrack));
            entry[kIndexNumber] = ToBcd(unsigned(i));
            result = QueueEntry(entry, sizeof(entry));
        }
        // The ISRC follows every region on most models. The JVC ones take it once, after index 1,
        // in a layout that also carries the track number.
        if (result == 0 && info->isrc[0] != 0 && (!IsJvc() || i == 1)) {
            BYTE isrc[kCodeEntryBytes] = {};
            isrc[kCodeKind] = BYTE(m_nControl | kCodeIsrcAdr);
            if (IsJvc()) {
                isrc[kCodeJvcTrack] = ToBcd(unsigned(m_nNextTrack));
                memcpy(isrc + kCodeJvcText, info->isrc, 12);
            } else {
                memcpy(isrc + kCodeText, info->isrc, 12);
            }
            result = QueueEntry(isrc, sizeof(isrc));
        }
        at += info->indexLength[i];
    }
    if (result != 0)
        return result;

    // A data track begins writing five blocks into its pregap, so a pregap of 150 leaves 145
    // blocks in pregapToSend; an audio track leaves all 150.
    if (!m_bAudio)
        m_nNextAddress += 5;
    info->pregapToSend = m_nTrackStart - m_nNextAddress;
    info->blockSize = blockSize;
    m_nBlockSize = blockSize;
    DropPending();
    m_nDaoActive = 0;
    m_bLastWrite = false;
    m_nWriteState = 1;
    m_nFirstError = 0;
    return 0;
}

int CTeacDriver::WriteBuffer(CBuffer* buffer) {
    if (DropUnlessWriting(buffer))
        return CDR_INVALID_WRITESTATE;
    const int blocks = int(vendortrack::WholeBlocks(*this, buffer));
    if (blocks == 0)
        return 0;
    // The last write is marked either because WriteLast says so or because it reaches the planned
    // end: 10 blocks at 990 with an end of 1000 is the last.
    bool last = m_bLastWrite || m_nNextAddress + blocks >= m_nWriteEnd;
    Cdb cdb = teac::CdbWrite(std::uint32_t(m_nNextAddress), std::uint16_t(blocks), last);
    // The address moves on as soon as the command is built, before its outcome is known; a failed
    // write does not move it back.
    m_nNextAddress += blocks;
    return QueueCmd(buffer, cdb, m_nDaoActive ? kTimeoutDiscAtOnceWriteMs : kTimeoutCommandMs,
                    kDirOut);
}

int CTeacDriver::WriteLast() {
    if (!m_pPending)
        return 0;
    CBuffer* pending = m_pPending;
    // The field is cleared first so that WriteBuffer does not meet the same buffer as still
    // pending. m_bLastWrite then marks this write as last even if it stops short of m_nWriteEnd.
    m_pPending = nullptr;
    m_bLastWrite = true;
    int result = WriteBuffer(pending);
    m_bLastWrite = false;
    return result;
}

int CTeacDriver::CloseTrack(bool abort) {
    int result = 0;
    if (abort) {
        DropPending();
        AbortCmdQueue(nullptr);
    } else {
        result = WriteLast();
        // The queue is drained even when WriteLast failed, so no command is still running when the
        // state changes; the earlier error takes precedence.
        int waited = WaitCmdQueue();
        if (result == 0)
            result = waited;
    }
    if (result == 0 && m_nFirstError != 0 && !abort)
        result = m_nFirstError;
    // 0xE4 ends the track (and a disc-at-once disc): one whose data did not all go out is left as
    // the failure left it, not ended as if it were whole.
    if (result != 0 || m_nFirstError != 0) {
        m_nDaoActive = 0;
        m_nWriteState = 0;
        return abort ? 0 : result;
    }
    // An abort with no recorded error also comes this way and ends the track. The end command is
    // sent even if the drive did not become ready, and the first failure is the one returned.
    int ready = WaitUntilReady(kTimeoutCloseTrackMs);
    if (result == 0)
        result = ready;
    int ended = QueueCmd(nullptr, CdbEndTrack(), kTimeoutCommandMs, kDirNone);
    if (ended == 0)
        ended = WaitCmdQueue();
    if (result == 0)
        result = ended;
    if (result != 0 && !abort)
        TrackCloseFailed();
    m_nDaoActive = 0;
    m_nWriteState = 0;
    return result;
}

int CTeacDriver::EndTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    TEACTOCENTRY entry = {};
    // The number is used up even if closing fails. The entry is filled in before CloseTrack, and
    // its end includes the two run-out blocks.
    entry.track = BYTE(m_nNextTrack++);
    entry.control = m_nControl;
    PutBcdMsf(entry.start, m_nTrackStart);
    PutBcdMsf(entry.end, m_nTrackStart + m_nTrackLength + 2);
    // The next track's pregap follows the two run-out blocks of this one.
    int end = m_nTrackStart + m_nTrackLength + 2 + kMsfOffset;
    int result = CloseTrack(false);
    // Only a track that was written whole goes into the table of contents of the session.
    if (result == 0)
        m_toc.push_back(entry);
    // This is in the form StartTrack expects, offset included. A track at 0 of 1000 blocks gives
    // 1152, so the next one with a pregap of 150 has that pregap at 1002 and its start at 1152.
    m_nNextAddress = end;
    m_nTrackStart = end;
    return result;
}

int CTeacDriver::AbortTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = CloseTrack(true);
    ForgetNext();
    return result;
}

// Lays out a head, one entry per track, then the first-track, last-track and lead-out points, so
// two tracks give five entries. Entries must be in track order, as the front and back ones supply
// the points; an empty list gives only the zeroed head.
std::vector<BYTE> CTeacDriver::BuildToc(const std::vector<TEACTOCENTRY>& entries,
                                        int sessionFormat) {
    std::vector<BYTE> toc(kTocHeadBytes, 0);
    if (entries.empty())
        return toc;
    auto put = [&toc](BYTE control, BYTE point, const BYTE(&values)[3]) {
        BYTE entry[kTocEntryBytes] = {};
        entry[kTocControl] = control;
        entry[kTocPoint] = point;
        memcpy(entry + kTocAddress, values, 3);
        toc.insert(toc.end(), entry, entry + kTocEntryBytes);
    };
    for (const TEACTOCENTRY& e : entries)
        put(e.control, ToBcd(e.track), e.start);
    const TEACTOCENTRY& first = entries.front();
    const TEACTOCENTRY& last = entries.back();
    put(first.control, kPointFirst, {ToBcd(first.track), BYTE(sessionFormat), 0});
    put(last.control, kPointLast, {ToBcd(last.track), 0, 0});
    put(last.control, kPointLeadOut, last.end);
    return toc;
}

int CTeacDriver::Fixation(int size, FIXINFO* info) {
    // The position is dropped before the arguments are checked, so even a rejected call makes the
    // next StartTrack read the disc again.
    ForgetNext();
    m_nDaoActive = 0;
    if (!info || size < int(sizeof(FIXINFO)))
        return CDR_INVALID_FIXINFO;
    if (SessionBroken()) {
        m_toc.clear(); // the session is given up, its tracks with it
        return CDR_INVALID_WRITESTATE;
    }
    if (m_toc.empty())
        return 0;
    int format = m_nDiscStarted && m_nSessionFormat != kNoSessionFormat ? m_nSessionFormat : 0;
    std::vector<BYTE> toc = BuildToc(m_toc, format);
    // The list is emptied before anything is sent, so a failed fixation does not leave its tracks
    // for the next session.
    m_toc.clear();
    int result = QueueEntry(toc.data(), int(toc.size()));
    if (result == 0)
        result = WaitCmdQueue();
    // A test write still sends the table of contents, but the session is not closed on the disc.
    if (result == 0 && !m_nTestWrite) {
        result = RunMapped(nullptr, CdbCloseSession(info->nextSession != 0), kTimeoutCloseSessionMs,
                           kDirNone);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Disc-at-once

int CTeacDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    // The cue sheet needs at least one entry and a closing lead-out, track 0xAA, since each region
    // is measured up to the entry after it.
    const int entries = cueBytes / int(sizeof(CUESHEET));
    if (!info || !cue || entries < 2 || int(info->lastTrack) < int(info->firstTrack) ||
        info->firstTrack < 1)
        return CDR_PARAMETER;
    const int tracks = int(info->lastTrack) - int(info->firstTrack) + 1;
    DWORD stated = GetDaoBE32(info->size);
    // A stated size of 0 is accepted unchecked; any other must cover the header and a record for
    // each track from firstTrack to lastTrack.
    if (stated != 0 && stated < kDaoHeaderBytes + kDaoTrackBytes * size_t(tracks))
        return CDR_PARAMETER;
    const CUESHEET& leadOut = cue[entries - 1];
    if (leadOut.track != 0xAA)
        return CDR_PARAMETER;

    m_nBlockSize = int(kRawBlockBytes);
    int result = ApplyWriteParameters();
    // One block size serves the whole disc, with the density taken from the write mode of the
    // first track.
    if (result == 0)
        result = SetBlockSize(int(kRawBlockBytes), DaoTrack(info, 0)->writeMode);
    if (result == 0)
        result = OpenTrackCmd();
    if (result != 0)
        return result;
    m_nWriteState = 1;
    m_nFirstError = 0;

    // A catalog number of all zero bytes or thirteen '0' characters counts as none and is not
    // sent.
    if (!AllZero(info->catalog, sizeof(info->catalog)) &&
        memcmp(info->catalog, "0000000000000", 13) != 0) {
        BYTE catalog[kCodeEntryBytes] = {};
        catalog[kCodeKind] = kCodeCatalog;
        memcpy(catalog + kCodeText, info->catalog, 13);
        result = QueueEntry(catalog, sizeof(catalog));
    }
    TEACTOCENTRY first = {};
    TEACTOCENTRY last = {};
    std::vector<TEACTOCENTRY> toc;
    for (int e = 0; e + 1 < entries && result == 0; ++e) {
        const CUESHEET& entry = cue[e];
        if (entry.track == 0 || entry.track == 0xAA)
            continue;
        int track = int(FromBcd(entry.track));
        int index = int(FromBcd(entry.index));
        if (track < 1 || track > 99)
            continue;
        // Index 1 is where a track starts in the table of contents. The cue times are already BCD
        // and are copied unchanged, while the track number is kept binary for BuildToc to convert.
        if (index == 1) {
            TEACTOCENTRY t = {};
            t.track = BYTE(track);
            t.control = entry.ctlAdr;
            t.start[0] = entry.minute;
            t.start[1] = entry.second;
            t.start[2] = entry.frame;
            toc.push_back(t);
        }
        const int start = CueLba(entry);
        const int next = CueLba(cue[e + 1]);
        // A region with no length sends nothing, though its track has already been listed above.
        // Cues at 00:00:00 and 00:02:00 give limits of (-150, 150).
        if (next == start)
            continue;
        result = QueueLimits(start, next - start);
        if (result == 0) {
            BYTE mark[kIndexEntryBytes] = {};
            mark[kIndexPregap] = index == 0 ? 1 : 0;
            mark[kIndexControl] = entry.ctlAdr;
            mark[kIndexTrack] = entry.track;
            mark[kIndexNumber] = entry.index;
            result = QueueEntry(mark, sizeof(mark));
        }
        int i = track - int(info->firstTrack);
        const DAOTRACK* record = i >= 0 && i < tracks ? DaoTrack(info, i) : nullptr;
        if (result == 0 && record && !AllZero(record->isrc, 12) && (!IsJvc() || index == 1)) {
            BYTE isrc[kCodeEntryBytes] = {};
            isrc[kCodeKind] = BYTE(entry.ctlAdr | kCodeIsrcAdr);
            if (IsJvc()) {
                isrc[kCodeJvcTrack] = entry.track;
                memcpy(isrc + kCodeJvcText, record->isrc, 12);
            } else {
                memcpy(isrc + kCodeText, record->isrc, 12);
            }
            result = QueueEntry(isrc, sizeof(isrc));
        }
    }
    if (result == 0 && toc.empty())
        result = CDR_INVALID_TRACKINFO;
    if (result == 0) {
        first = toc.front();
        last = toc.back();
        (void)first;
        // Only the last entry needs an end, because BuildToc takes the lead-out from there.
        last.end[0] = leadOut.minute;
        last.end[1] = leadOut.second;
        last.end[2] = leadOut.frame;
        toc.back() = last;
        std::vector<BYTE> bytes = BuildToc(toc, info->sessionFormat);
        result = QueueEntry(bytes.data(), int(bytes.size()));
    }
    // All entries must have been accepted before data follows; on failure the queue is aborted and
    // the write state cleared, so WriteBuffer will refuse data.
    if (result == 0)
        result = WaitCmdQueue();
    if (result != 0) {
        AbortCmdQueue(nullptr);
        m_nWriteState = 0;
        return result;
    }
    // The disc is written as one run from the start of the first pregap to the lead-out. A
    // lead-out at 02:02:00 gives an end of 9000 and a length of 9150.
    m_nNextAddress = -kMsfOffset;
    m_bNextKnown = true;
    m_nTrackStart = -kMsfOffset;
    m_nTrackLength = CueLba(leadOut) + kMsfOffset;
    m_nWriteEnd = CueLba(leadOut);
    m_nDaoActive = 1;
    m_bLastWrite = false;
    return 0;
}

int CTeacDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return JoinAndWrite(buffer, bytes, blocks);
}

int CTeacDriver::EndDAO() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    // The position left by a whole-disc write must not be reused for a single track, so it is
    // dropped even if closing fails.
    ForgetNext();
    return CloseTrack(false);
}

int CTeacDriver::AbortDAO() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    ForgetNext();
    int result = CloseTrack(true);
    // The reset comes after CloseTrack because that call may itself still queue the end command
    // and wait for it.
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    return result;
}
