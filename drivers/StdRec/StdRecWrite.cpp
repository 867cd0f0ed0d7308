// CStdRecDriver: writing. Track-at-once tracks through the write parameters page, WRITE
// commands through the command queue, closing tracks and sessions, and session-at-once with
// the standard SEND CUE SHEET; the RICOH lists hand disc-at-once to CDaoDriver.
#include "drivers/StdRec/StdRecDriver.h"

#include "drivers/StdRec/StdRecModels.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/CueSheet.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/Sense.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/FirmwareQuirks.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace mmc;

bool AllZero(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0)
            return false;
    return true;
}

struct DataFormRow {
    int mode;
    int blockSize;
    bool raw;
    BYTE form;
};

// The data form of each track mode by the bytes the host sends per block (0: none).
// clang-format off
constexpr DataFormRow kDataForms[] = {
    {TRM_AUDIO_NOPRE,            0,    false, cue::kFormCddaGenerated},
    {TRM_AUDIO_NOPRE,            2352, false, cue::kFormCdda},
    {TRM_AUDIO_PRE,              0,    false, cue::kFormCddaGenerated},
    {TRM_AUDIO_PRE,              2352, false, cue::kFormCdda},
    {TRM_DATA_MODE1,             2048, false, cue::kFormMode1},
    {TRM_DATA_MODE1,             2352, false, cue::kFormMode1Raw},
    {TRM_DATA_MODE1,             0,    false, cue::kFormMode1Generated},
    {TRM_DATA_RAW_MODE1,         2352, false, cue::kFormMode1Raw},
    {TRM_DATA_RAW_MODE2,         2352, false, cue::kFormMode2Raw},
    {TRM_DATA_RAW_MODE2,         2352, true,  cue::kFormXaRaw},
    {TRM_DATA_MODE2_FORM1_SUB,   0,    false, cue::kFormXaGenerated},
    {TRM_DATA_MODE2_FORM1_SUB,   2336, false, cue::kFormXa},
    {TRM_DATA_MODE2_FORM1_SUB,   2352, false, cue::kFormXaRaw},
    {TRM_DATA_MODE2_2336,        0,    false, cue::kFormXaGenerated},
    {TRM_DATA_MODE2_2336,        2336, false, cue::kFormXa},
    {TRM_DATA_MODE2_2336,        2352, false, cue::kFormXaRaw},
};
// clang-format on

// An entry of a track: not the lead-in or lead-out, nor a catalog or ISRC entry.
bool IsTrackEntry(const CUESHEET& entry) {
    int adr = entry.ctlAdr & cue::kAdrMask;
    return entry.track != cue::kLeadIn && entry.track != cue::kLeadOut && adr != cue::kAdrCatalog &&
           adr != cue::kAdrIsrc;
}

// One track record of the information, or null for a track outside it.
const DAOTRACK* RecordOf(const DAOINFO* info, int track) {
    int i = track - int(info->firstTrack);
    int tracks = int(info->lastTrack) - int(info->firstTrack) + 1;
    if (i < 0 || i >= tracks)
        return nullptr;
    std::uint32_t stated = 0;
    if (!ReadBE32(info->size, 0, stated))
        return nullptr;
    if (stated != 0 && stated < kDaoHeaderBytes + kDaoTrackBytes * size_t(i + 1))
        return nullptr;
    return DaoTrack(info, i);
}

} // namespace

void CStdRecDriver::SetWriteType(BYTE* page, BYTE writeType) {
    BYTE& field = PageByte(page, wp::kWriteTypeByte);
    field = BYTE((field & ~(wp::kTestWrite | wp::kWriteTypeMask)) |
                 (m_nTestWrite ? wp::kTestWrite : 0) | writeType);
}

void CStdRecDriver::SetDataBlockType(BYTE* page, int blockType) {
    BYTE& field = PageByte(page, wp::kDataBlockTypeByte);
    field = BYTE((field & ~wp::kDataBlockTypeMask) | (blockType & wp::kDataBlockTypeMask));
}

void CStdRecDriver::SetDiscAtOnceTrackMode(BYTE* page, const DAOINFO& info,
                                           const TRACKMODEROW& row) {
    BYTE& trackMode = PageByte(page, wp::kTrackModeByte);
    trackMode = BYTE((trackMode & (wp::kFixedPacket | wp::kCopy)) |
                     (info.finalize ? 0 : wp::kMultiSessionOpen) |
                     (row.wTrackModeNibble & wp::kTrackModeMask));
    SetDataBlockType(page, row.wDataBlockType);
    PageByte(page, wp::kSessionFormatByte) = info.sessionFormat;
}

Cdb CStdRecDriver::WriteCdb(int lba, unsigned long blocks) const {
    if (IsPacket())
        return CdbWrite12(std::uint32_t(lba), std::uint32_t(blocks));
    return CdbWrite10(std::uint32_t(lba), std::uint16_t(blocks));
}

BYTE CStdRecDriver::CueDataForm(int trackMode, int blockSize, bool raw) {
    for (const DataFormRow& row : kDataForms)
        if (row.mode == trackMode && row.blockSize == blockSize && row.raw == raw)
            return row.form;
    return cue::kFormCddaGenerated;
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

int CStdRecDriver::StartTrack(int size, TRACKINFO* info) {
    if (size < int(sizeof(TRACKINFO)) || !info)
        return CDR_INVALID_TRACKINFO;
    const STDRECQUIRKS& quirks = Quirks();
    int pause = info->indexLength[0];
    if (quirks.firstPauseStandard && (m_nTestWrite || info->trackNumber == 1))
        pause = kStandardPause;

    const TRACKMODEROW* row = TrackModeRow(info->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;
    info->blockSize = blockSize;
    m_nBlockSize = blockSize;

    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    if (!IsPacket() && !(PutBlockDescriptor(page, 0, blockSize) &&
                         PutBE24(std::span<BYTE>(page, kPageBufferBytes),
                                 kModeHeader6Bytes + kDescriptorBlocks, 0)))
        return CDR_INTERNAL_STATE;
    SetWriteType(page, wp::kWriteTrackAtOnce);
    // A track that may be copied says so in its control nibble, as its cue sheet entry does
    // disc-at-once; the page's Copy bit is the serial copy marking of a copy of a protected
    // track, which nothing here asks for.
    BYTE& trackMode = PageByte(page, wp::kTrackModeByte);
    trackMode = BYTE((trackMode & (wp::kMultiSessionMask | wp::kFixedPacket)) |
                     ((info->flags & kTrackFlagCopy) ? wp::kTrackCopyPermitted : 0) |
                     (row->wTrackModeNibble & wp::kTrackModeMask));
    SetDataBlockType(page, row->wDataBlockType);
    if (quirks.trackSessionFormat) {
        bool mode2 =
            info->writeMode == TRM_DATA_MODE2_2336 || info->writeMode == TRM_DATA_RAW_MODE2;
        if (m_nSessionFormat != kNoSessionFormat)
            PageByte(page, wp::kSessionFormatByte) = BYTE(m_nSessionFormat);
        else
            PageByte(page, wp::kSessionFormatByte) = mode2 ? kSessionCdxa : kSessionCdda;
    }
    bool isrc = info->isrc[0] != 0;
    PageByte(page, wp::kIsrcByte) = isrc ? wp::kValid : 0;
    memset(&PageByte(page, wp::kIsrcCharacters), 0, 12);
    if (isrc)
        memcpy(&PageByte(page, wp::kIsrcCharacters), info->isrc, 12);

    int before = 0;
    if (PageByte(page, wp::kTrackModeByte) & wp::kTrackData) {
        FirstWriteableAddress(info->writeMode, &before);
    } else {
        result = WriteWriteParameters(page);
        if (result != 0)
            return result;
        FirstWriteableAddress(info->writeMode, &before);
        CAPVALUE minimum = 0;
        CAPVALUE maximum = 0;
        CAPVALUE modes = (CAPVALUE(TRM_AUDIO_NOPRE) << 16) | TRM_AUDIO_NOPRE;
        minimum = modes;
        maximum = modes;
        if (GetCapability(CDRCAP_MINPAUSE, &minimum) != 0)
            minimum = 0;
        if (GetCapability(CDRCAP_MAXPAUSE, &maximum) != 0)
            maximum = kPauseUnlimited;
        int clamped = std::clamp<CAPVALUE>(pause, std::min(minimum, maximum), maximum) & 0xFFFF;
        if ((FirmwareQuirks() & kQuirkMinimumPause) && clamped < kQuirkMinimumPauseBlocks) {
            clamped = kQuirkMinimumPauseBlocks;
            m_nMinimumPause = kQuirkMinimumPauseBlocks;
        }
        if (!PutBE16(std::span<BYTE>(&PageByte(page, 0), wp::kPageBytes), wp::kAudioPauseLength,
                     std::uint32_t(clamped)))
            return CDR_INTERNAL_STATE;
        // The drive lays out the pause the page gives it, not the one the track asked for.
        pause = clamped;
    }
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    FirstWriteableAddress(info->writeMode, &m_nNextWriteAddress);
    // A drive that leaves room for the standard pause whatever the page says gets the rest of
    // the pause from the host, or its data sooner. Not while simulating: the drive keeps
    // nothing, every track starts where the first did, and a track without pause would begin
    // before the disc does.
    if (m_nNextWriteAddress == before && !m_nTestWrite)
        m_nNextWriteAddress += std::max(pause, m_nMinimumPause) - kStandardPause;

    m_nWriteState = 1;
    m_nFirstError = 0;
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    if (!quirks.noTrackOpeningWrite) {
        // An empty WRITE at the track's first address opens the track.
        result = QueueCmd(nullptr, WriteCdb(m_nNextWriteAddress, 0), kTimeoutCommandMs, kDirOut);
        if (result != 0)
            m_nWriteState = 0;
    }
    DropPending();
    return result;
}

int CStdRecDriver::WriteBuffer(CBuffer* buffer) {
    if (m_nWriteState != 1) {
        delete buffer;
        return CDR_INVALID_WRITESTATE;
    }
    unsigned long blocks =
        buffer && m_nBlockSize > 0 ? buffer->GetSize() / unsigned(m_nBlockSize) : 0;
    if (blocks == 0) {
        delete buffer;
        return 0;
    }
    // The vendor disc-at-once writes where the cue layout says, from address 0 of the command.
    int lba = (m_nDiscOpen && Quirks().vendorDiscAtOnce) ? 0 : m_nNextWriteAddress;
    const Cdb cdb = WriteCdb(lba, blocks);
    m_nNextWriteAddress += int(blocks);
    int timeoutMs = m_nDiscOpen ? kTimeoutDiscAtOnceWriteMs : kTimeoutCommandMs;
    if (Quirks().writeRetryNotReady)
        return QueueCmd(buffer, cdb.length, cdb.data(), timeoutMs, kDirOut, kAscNotReady,
                        kAnyQualifier, kNotReadyRetryMs);
    return QueueCmd(buffer, cdb, timeoutMs, kDirOut);
}

int CStdRecDriver::EndTrack() {
    return CloseTrack(0);
}

int CStdRecDriver::AbortTrack() {
    return CloseTrack(1);
}

int CStdRecDriver::CloseTrack(int abort) {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = 0;
    if (abort) {
        DropPending();
        AbortCmdQueue(nullptr);
    } else {
        if (m_pPending) {
            CBuffer* pending = m_pPending;
            m_pPending = nullptr;
            result = WriteBuffer(pending);
        }
        int waited = WaitCmdQueue();
        if (result == 0)
            result = waited;
    }
    DropPending();

    // A track whose data failed is not closed as if it were whole. Closing is part of the
    // track: a CLOSE TRACK that fails or never finishes leaves the track unusable, so its
    // failure is the track's result, and nothing further is sent after a failed step.
    if (result == 0 && m_nFirstError == 0) {
        result = SynchronizeCacheCmd(kTimeoutCloseTrackMs, IsPacket() && m_bCloseWithWait);
        if (result == 0 && IsPacket() && m_bCloseWithWait)
            result = WaitForTrack(m_nTrackCounter, kTimeoutCloseTrackMs);
        if (result == 0 && !IsPacket() && !m_nTestWrite)
            result =
                RunMapped(nullptr, CdbCloseTrackSession(false, kCloseTrack, BYTE(m_nTrackCounter)),
                          kTimeoutCloseTrackMs, kDirNone);
    }
    // The drive is ready again once the track is closed. One that is still busy when the time
    // is over, or answers with a failure of its own, has not closed it as it should.
    int ready = WaitUntilReady(IsPacket() ? kTimeoutCloseTrackMs : kTimeoutReadyAfterTrackMs);
    if (result == 0 && !abort)
        result = ready;
    if (result != 0 && !abort)
        TrackCloseFailed();

    m_nWriteState = 0;
    ++m_nTrackCounter;
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    return result;
}

int CStdRecDriver::Fixation(int size, FIXINFO* info) {
    if (size < int(sizeof(FIXINFO)) || !info)
        return CDR_INVALID_FIXINFO;
    if (SessionBroken())
        return CDR_INVALID_WRITESTATE;
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    BYTE& trackMode = PageByte(page, wp::kTrackModeByte);
    trackMode = BYTE((trackMode & ~wp::kMultiSessionMask) |
                     (info->nextSession ? wp::kMultiSessionOpen : 0));
    PageByte(page, wp::kSessionFormatByte) =
        BYTE(m_nSessionFormat == kNoSessionFormat ? kSessionCdda : m_nSessionFormat);
    if (!PutBE16(std::span<BYTE>(&PageByte(page, 0), wp::kPageBytes), wp::kAudioPauseLength,
                 kStandardPause))
        return CDR_INTERNAL_STATE;
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    if (m_nTestWrite)
        return 0;
    if (IsPacket()) {
        // The drive answers at once and closes the session meanwhile.
        const Cdb cdb = CdbCloseTrackSession(true, kCloseSession, 0).PaddedTo(12);
        result = RunMapped(nullptr, cdb, kTimeoutCloseTrackMs, kDirNone);
        if (result == 0)
            result = WaitForTrack(m_nTrackCounter - 1, kTimeoutCloseTrackMs);
        return result;
    }
    return RunMapped(nullptr, CdbCloseTrackSession(false, kCloseSession, 0), kTimeoutFixationMs,
                     kDirNone);
}

// ---------------------------------------------------------------------------------------------
// Session-at-once

int CStdRecDriver::ConvertedCueSize(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    if (!info || !cue || cueBytes < int(sizeof(CUESHEET)))
        return 0;
    int entries = cueBytes / int(sizeof(CUESHEET));
    int count = 0;
    if (!AllZero(info->catalog, 13))
        count += 2;
    if (cue[0].track != cue::kLeadIn && cue[0].index != 0)
        ++count;
    int previousTrack = -1;
    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        if (IsTrackEntry(entry)) {
            int track = int(FromBcd(entry.track));
            if (track != previousTrack) {
                const DAOTRACK* record = RecordOf(info, track);
                if (record && !AllZero(record->isrc, 12))
                    count += 2;
                if (entry.index != 0 && previousTrack < 0)
                    ++count;
            }
            previousTrack = track;
        }
        ++count;
    }
    return count * int(sizeof(CUESHEET));
}

int CStdRecDriver::ConvertCueSheet(int cueBytes, const DAOINFO* info, const CUESHEET* cue,
                                   BYTE* out, int size) {
    if (!out || size < 1)
        return CDR_UNSPECIFIED;
    if (ConvertedCueSize(cueBytes, info, cue) > size)
        return CDR_INVALID_TRACKINFO;
    int entries = cueBytes / int(sizeof(CUESHEET));
    BYTE* p = out;
    auto put = [&p](std::initializer_list<BYTE> bytes) {
        memcpy(p, bytes.begin(), cue::kEntryBytes);
        p += cue::kEntryBytes;
    };
    if (!AllZero(info->catalog, 13)) {
        // Seven digits in the first entry, six in the second.
        const char* c = info->catalog;
        put({cue::kAdrCatalog, BYTE(c[0]), BYTE(c[1]), BYTE(c[2]), BYTE(c[3]), BYTE(c[4]),
             BYTE(c[5]), BYTE(c[6])});
        put({cue::kAdrCatalog, BYTE(c[7]), BYTE(c[8]), BYTE(c[9]), BYTE(c[10]), BYTE(c[11]),
             BYTE(c[12]), 0});
    }
    // A sheet that begins without its lead-in gets one.
    if (cue[0].track != cue::kLeadIn && cue[0].index != 0)
        put({cue::kAdrPosition, cue::kLeadIn, 0, cue::kFormCddaGenerated, 0, 0, 0, 0});

    int previousTrack = -1;
    for (int e = 0; e < entries; ++e) {
        CUESHEET entry = cue[e];
        if (entry.track == cue::kLeadIn) {
            // The lead-in takes the copy bit of the first track.
            BYTE copy = entries > 1 ? BYTE(cue[1].ctlAdr & cue::kCopyBit) : 0;
            entry.ctlAdr = BYTE((entry.ctlAdr & ~cue::kCopyBit) | copy);
            entry.dataForm = cue::kFormCdda;
        } else if (entry.track == cue::kLeadOut) {
            entry.dataForm = cue::kFormCdda;
            entry.minute = BYTE(FromBcd(entry.minute));
            entry.second = BYTE(FromBcd(entry.second));
            entry.frame = BYTE(FromBcd(entry.frame));
        } else if (IsTrackEntry(entry)) {
            int track = int(FromBcd(entry.track));
            const DAOTRACK* record = RecordOf(info, track);
            int mode = record ? record->writeMode : 0;
            std::uint16_t blockSize = 0;
            if (record && !ReadBE16(record->blockSize, 0, blockSize))
                blockSize = 0;
            entry.track = BYTE(track);
            entry.index = BYTE(FromBcd(entry.index));
            entry.minute = BYTE(FromBcd(entry.minute));
            entry.second = BYTE(FromBcd(entry.second));
            entry.frame = BYTE(FromBcd(entry.frame));
            entry.dataForm = CueDataForm(mode, blockSize, mode == TRM_DATA_RAW_MODE2);
            entry.scms = 0;
            if (track != previousTrack) {
                if (record && !AllZero(record->isrc, 12)) {
                    const char* s = record->isrc;
                    put({cue::kAdrIsrc, BYTE(track), BYTE(s[0]), BYTE(s[1]), BYTE(s[2]), BYTE(s[3]),
                         BYTE(s[4]), BYTE(s[5])});
                    put({cue::kAdrIsrc, BYTE(track), BYTE(s[6]), BYTE(s[7]), BYTE(s[8]), BYTE(s[9]),
                         BYTE(s[10]), BYTE(s[11])});
                }
                if (entry.index != 0 && previousTrack < 0) {
                    // The first track must start with its two-second pregap. A later track
                    // without one keeps none: a pregap put before it would take the last two
                    // seconds of the previous track, in the previous track's data form.
                    int address = cue::AddressOf(entry.minute, entry.second, entry.frame);
                    Msf start = BlocksToMsf(std::uint32_t(std::max(address, 0)));
                    CUESHEET pregap = entry;
                    pregap.index = 0;
                    pregap.minute = start.minute;
                    pregap.second = start.second;
                    pregap.frame = start.frame;
                    memcpy(p, &pregap, cue::kEntryBytes);
                    p += cue::kEntryBytes;
                }
            }
            previousTrack = track;
        }
        memcpy(p, &entry, cue::kEntryBytes);
        p += cue::kEntryBytes;
    }
    return 0;
}

int CStdRecDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    AbortCmdQueue(nullptr);
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();

    BYTE page[kPageBufferBytes];
    if (Quirks().vendorDiscAtOnce) {
        int result = ReadWriteParameters(page);
        if (result == 0) {
            SetDataBlockType(page, kBlockRaw);
            result = WriteWriteParameters(page);
        }
        if (result != 0)
            return result;
        m_nNextWriteAddress = kVendorDaoFirstAddress;
        if (info)
            memset(info->catalog, 0, sizeof(info->catalog));
        return WriteCueSheet(cueBytes, info, cue, 0);
    }

    if (!info || !cue || cueBytes <= 0)
        return CDR_UNSPECIFIED;
    if (!RecordOf(info, info->firstTrack))
        return CDR_INVALID_TRACKINFO;
    const TRACKMODEROW* row = TrackModeRow(DaoTrack(info, 0)->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;

    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    if (!IsPacket() && !PutBlockDescriptor(page, row->wDensity & 0xFF, blockSize))
        return CDR_INTERNAL_STATE;
    SetWriteType(page, wp::kWriteSessionAtOnce);
    SetDiscAtOnceTrackMode(page, *info, *row);
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    FirstWriteableAddress(0, &m_nNextWriteAddress);
    // The host sends the first track's pregap.
    m_nNextWriteAddress = -kStandardPause;
    m_nBlockSize = blockSize;

    int size = ConvertedCueSize(cueBytes, info, cue);
    CBuffer* sheet = size > 0 ? AllocBuffer(unsigned(size)) : nullptr;
    if (!sheet)
        return size > 0 ? CDR_NO_BUFFER : CDR_INVALID_TRACKINFO;
    BYTE* data = sheet->Lock();
    memset(data, 0, size_t(size));
    result = ConvertCueSheet(cueBytes, info, cue, data, size);
    sheet->Unlock();
    if (result != 0) {
        DiscardBuffer(sheet);
        return result;
    }
    result = QueueCmd(sheet, CdbSendCueSheet(std::uint32_t(size)), kTimeoutCommandMs, kDirOut);
    if (result == 0) {
        m_nFirstError = 0;
        m_nDiscOpen = 1;
        m_nWriteState = 1;
    }
    return result;
}

int CStdRecDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    if (Quirks().vendorDiscAtOnce)
        return CDaoDriver::WriteDAO(buffer, bytes, blocks);
    return WriteTrack(buffer, bytes, blocks);
}

int CStdRecDriver::EndDAO() {
    if (Quirks().vendorDiscAtOnce)
        return CDaoDriver::EndDAO();
    if (!m_nDiscOpen)
        return CDR_INVALID_WRITESTATE;
    int result = 0;
    if (m_pPending) {
        CBuffer* pending = m_pPending;
        m_pPending = nullptr;
        result = WriteBuffer(pending);
    }
    int waited = WaitCmdQueue();
    if (result == 0)
        result = waited;
    if (result == 0)
        result = SynchronizeCacheCmd(kTimeoutCloseTrackMs, false);
    // The drive answers once it has written the lead-out. One that says it is still at it is
    // waited for; any other failure, a reset of the drive among them, is the session's.
    if (result == 0) {
        CKeloError* mark = CKeloError::GetLast();
        result = TestUnitReadyCmd(kTimeoutLeadOutMs);
        if (result != 0 && LastCommandEnd() == CommandEnd::NotYet && !LastCommandFoundReset()) {
            CKeloError::RollbackTo(mark);
            result = WaitUntilReady(kTimeoutLeadOutMs);
        }
    }
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    DropPending();
    m_nDiscOpen = 0;
    m_nWriteState = 0;

    BYTE page[kPageBufferBytes];
    int pageResult = ReadWriteParameters(page);
    if (pageResult == 0) {
        // Back to track-at-once; a page left with raw blocks gets data blocks again.
        BYTE& writeType = PageByte(page, wp::kWriteTypeByte);
        BYTE& trackMode = PageByte(page, wp::kTrackModeByte);
        BYTE& blockType = PageByte(page, wp::kDataBlockTypeByte);
        writeType = BYTE((writeType & ~wp::kWriteTypeMask) | wp::kWriteTrackAtOnce);
        if ((blockType & wp::kDataBlockTypeMask) == kBlockRaw) {
            if (Quirks().rawDaoEndsInTrackAtOnce) {
                writeType = wp::kTestWrite | wp::kWriteTrackAtOnce;
                trackMode = BYTE((trackMode & ~wp::kTrackModeMask) | wp::kTrackData);
                blockType = kBlockMode1;
            } else {
                if (!IsPacket() && !PutBlockDescriptor(page, 0, int(kDataBlockBytes)))
                    pageResult = CDR_INTERNAL_STATE;
                writeType = wp::kTestWrite | wp::kWritePacket;
                trackMode = wp::kMultiSessionOpen | wp::kTrackData | wp::kTrackCopyPermitted |
                            wp::kTrackPreEmphasis;
                blockType = kBlockMode2Form1;
            }
        }
        if (pageResult == 0)
            pageResult = WriteWriteParameters(page);
    }
    return pageResult != 0 ? pageResult : result;
}

int CStdRecDriver::AbortDAO() {
    if (Quirks().vendorDiscAtOnce)
        return CDaoDriver::AbortDAO();
    QueueCmd(nullptr, CdbVendorAbortDao(), kTimeoutCommandMs, kDirNone);
    m_nDiscOpen = 1;
    return EndDAO();
}
