#include "drivers/StdRec/StdRecPacketDriver.h"

#include "drivers/StdRec/StdRecModels.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "formats/mmc/CueSheet.h"
#include "formats/mmc/ModePages.h"
#include "kelocdr/CdrTimeouts.h"
#include "platform/win32/Clock.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <cstring>
#include <memory>

namespace {

using namespace mmc;

bool IsMode2Mode(int mode) {
    return mode == TRM_DATA_MODE2_FORM1_SUB || mode == TRM_DATA_MODE2_FORM1_NOSUB ||
           mode == TRM_DATA_MODE2_2336 || mode == TRM_DATA_RAW_MODE2 ||
           mode == TRM_DATA_RAW_MODE2_SUBQ || mode == TRM_DATA_RAW_MODE2_SUBQ_B;
}

// A signed address from four bytes of an answer; 0 when they are not there.
int TocAddressAt(std::span<const BYTE> answer, std::size_t offset) {
    std::uint32_t value = 0;
    return ReadBE32(answer, offset, value) ? int(value) : 0;
}

// READ CD of the header alone: four bytes, the mode in the last.
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kHeaderMode = 3;
// READ CD of the header and everything after it of a Mode 2 block.
constexpr BYTE kReadCdMode2Block =
    kReadCdHeader | kReadCdSubHeader | kReadCdUserData | kReadCdEdcEcc;
constexpr unsigned long kMode2WithHeaderBytes = kHeaderBytes + kMode2BlockBytes;
// The raw sector's mode byte, after the sync and the address.
constexpr std::size_t kSectorMode = 15;
// The SONY repacks Mode 2 blocks as the sub-header and the data of Form 2: 2332 bytes; a Form 1
// block keeps its sub-header and 2048 bytes and is padded.
constexpr unsigned long kRepackedBytes = 2332;
constexpr unsigned long kRepackedForm1Bytes = 8 + 2048;
// The pause after a failed header read of the SONY before the real read.
constexpr DWORD kPreReadPauseMs = 2000;
// The pauses between polls of a long operation.
constexpr DWORD kTrackPollPauseMs = 100;
constexpr DWORD kBlankPollPauseMs = 500;

} // namespace

CStdRecPacketDriver::CStdRecPacketDriver(int hostAdapter, int target)
    : CStdRecDriver(hostAdapter, target) {
    m_nInterface = kInterfacePacket;
    m_nModeHeaderLength = 8;
}

CStdRecPacketDriver::~CStdRecPacketDriver() = default;

int CStdRecPacketDriver::ReadCapabilitiesPage() {
    m_nInterface = kInterfacePacket;
    return CStdRecDriver::ReadCapabilitiesPage();
}

// ---------------------------------------------------------------------------------------------
// Commands in 12-byte blocks

int CStdRecPacketDriver::TestUnitReadyCmd(int timeoutMs) {
    return RunMapped(nullptr, CdbTestUnitReady().PaddedTo(12), timeoutMs, kDirNone);
}

int CStdRecPacketDriver::TestUnitReady() {
    return TestUnitReadyCmd(kTimeoutPacketReadyMs);
}

int CStdRecPacketDriver::StopPlayScan() {
    return RunMapped(nullptr, CdbStopPlayScan().PaddedTo(12), kTimeoutPacketStopMs, kDirNone);
}

int CStdRecPacketDriver::ReadSubChannel(CBuffer* buffer, int format, int track, int subQ, int msf,
                                        int timeoutMs) {
    const Cdb cdb = CdbReadSubChannel(msf != 0, subQ != 0, BYTE(format), BYTE(track),
                                      std::uint16_t(buffer ? buffer->GetSize() : 0));
    return RunMapped(buffer, cdb.PaddedTo(12), timeoutMs, kDirIn);
}

int CStdRecPacketDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    const Cdb cdb = CdbReadToc(fullToc ? kTocFormatFullToc : kTocFormatToc, BYTE(startTrack),
                               std::uint16_t(buffer ? buffer->GetSize() : 0));
    return RunMapped(buffer, cdb.PaddedTo(12), timeoutMs, kDirIn);
}

int CStdRecPacketDriver::ReadDiscInformation(BYTE* answer32) {
    if (!answer32)
        return CDR_UNSPECIFIED;
    return RunMappedOn(answer32, kDiscInfoBytes, CdbReadDiscInfo(kDiscInfoBytes).PaddedTo(12),
                       kTimeoutPacketDiscInfoMs, kDirIn);
}

int CStdRecPacketDriver::ReadTrackInformation(int track, BYTE* answer28) {
    if (!answer28)
        return CDR_UNSPECIFIED;
    return ReadTrackInfoCmd(track, answer28, trackinfo::kBytes, kTimeoutCommandMs);
}

int CStdRecPacketDriver::IsDiscOpen() {
    BYTE info[kDiscInfoBytes] = {};
    if (ReadDiscInformation(info) != 0)
        return 1;
    return (info[discinfo::kStatusByte] & discinfo::kDiscStatusMask) != discinfo::kDiscComplete;
}

int CStdRecPacketDriver::ReadCD(CBuffer* buffer, int lba, int count, int sectorType, int flags,
                                int subChannel) {
    if (!buffer)
        return CDR_NO_BUFFER;
    if (Quirks().headerReadFirst && m_nPreRead && flags != kReadCdHeader) {
        // This firmware reads the first block after a block-size change only after a header
        // read of the same address.
        BYTE header[kHeaderBytes] = {};
        CBuffer* probe = GetBuffer(header, sizeof(header));
        if (probe) {
            CKeloError* mark = CKeloError::GetLast();
            if (ReadCDCmd(probe, lba, 1, sectorType, kReadCdHeader, 0) != 0) {
                CKeloError::RollbackTo(mark);
                Sleep(kPreReadPauseMs);
            }
            delete probe;
        }
        m_nPreRead = 0;
    }
    return ReadCDCmd(buffer, lba, count, sectorType, flags, subChannel);
}

int CStdRecPacketDriver::Read(CBuffer* buffer, int lba, int count) {
    if (m_nBlockSize == int(kMode2BlockBytes)) {
        // Mode 2 blocks come with their header from READ CD; the caller gets what follows it.
        if (count <= 0)
            return CDR_PARAMETER;
        CBuffer* raw = AllocBuffer((unsigned long)count * kMode2WithHeaderBytes);
        if (!raw)
            return CDR_NO_BUFFER;
        int result = ReadCD(raw, lba, count, kSectorAny, kReadCdMode2Block, 0);
        if (result == 0) {
            BYTE* out = buffer ? buffer->Lock() : nullptr;
            if (!out) {
                result = CDR_UNSPECIFIED;
            } else {
                const BYTE* in = raw->Lock();
                unsigned long fits = buffer->GetSize() / kMode2BlockBytes;
                for (int b = 0; b < count && (unsigned long)b < fits; ++b)
                    memcpy(out + (unsigned long)b * kMode2BlockBytes,
                           in + (unsigned long)b * kMode2WithHeaderBytes + kHeaderBytes,
                           kMode2BlockBytes);
                raw->Unlock();
                buffer->Unlock();
            }
        }
        DiscardBuffer(raw);
        return result;
    }
    if (m_nBlockSize == int(kRawBlockBytes))
        return ReadCD(buffer, lba, count, kSectorAny, kReadCdRaw, 0);
    const Cdb cdb = CdbRead10(std::uint32_t(lba), std::uint16_t(count)).PaddedTo(12);
    return RunMapped(buffer, cdb, kTimeoutReadMs, kDirIn, CDR_SCSI_ERROR);
}

// ---------------------------------------------------------------------------------------------
// Disc queries

int CStdRecPacketDriver::FirstWriteableAddress(int trackMode, int* lba) {
    if (!IsDiscOpen()) {
        if (lba)
            *lba = 0;
        return CDR_INVALID_FIELD;
    }
    return CStdRecDriver::FirstWriteableAddress(trackMode, lba);
}

int CStdRecPacketDriver::GetCapacity(int* blocks) {
    if (!blocks)
        return CDR_PARAMETER;
    if (IsDiscOpen()) {
        BYTE answer[trackinfo::kBytes] = {};
        if (ReadTrackInformation(kInvisibleTrack, answer) == 0) {
            *blocks = CapacityOfTrackInfo(answer);
            return 0;
        }
    }
    return ReadCapacityCmd(blocks);
}

int CStdRecPacketDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    if (Quirks().trackEntriesFromToc && !IsDiscOpen())
        return ReadTrackEntryFromToc(track, start, length, dataMode, true);
    return CStdRecDriver::ReadTrackEntry(track, start, length, dataMode);
}

int CStdRecPacketDriver::ReadTrackEntryFromToc(int track, int* start, int* length, int* dataMode,
                                               bool byHeader) {
    // The TOC from the track on: its first descriptor is the track's.
    BYTE toc[toc::kHeaderBytes + toc::kTrackBytes] = {};
    const std::size_t descriptor = toc::kHeaderBytes;
    CBuffer* buffer = GetBuffer(toc, sizeof(toc));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = CStdRecPacketDriver::ReadTOC(0, track, buffer, kTimeoutCommandMs);
    int last = toc[toc::kLast];
    int trackStart = TocAddressAt(toc, descriptor + toc::kTrackStart);
    int control = toc[descriptor + toc::kTrackControl] & 0x0F;
    int next = track >= last ? cue::kLeadOut : track + 1;
    int nextStart = trackStart;
    if (result == 0) {
        memset(toc, 0, sizeof(toc));
        result = CStdRecPacketDriver::ReadTOC(0, next, buffer, kTimeoutCommandMs);
        nextStart = TocAddressAt(toc, descriptor + toc::kTrackStart);
    }
    delete buffer;
    if (result != 0)
        return result;
    if (start)
        *start = trackStart;
    if (length)
        *length = int(DWORD(nextStart) - DWORD(trackStart)); // wild answers wrap
    if (!dataMode)
        return 0;
    if (!(control & wp::kTrackData)) {
        *dataMode = kTrackEntryAudio;
        return 0;
    }

    int mode = 0;
    if (byHeader) {
        BYTE header[kHeaderBytes] = {};
        CBuffer* probe = GetBuffer(header, sizeof(header));
        if (probe && ReadCD(probe, trackStart, 1, kSectorAny, kReadCdHeader, 0) == 0)
            mode = header[kHeaderMode];
        if (probe && mode != 1 && mode != 2 &&
            ReadCD(probe, trackStart, 1, kSectorMode2, kReadCdHeader, 0) == 0)
            mode = header[kHeaderMode];
        delete probe;
        if (mode != 1 && mode != 2) {
            BYTE raw[kRawBlockBytes] = {};
            CBuffer* block = GetBuffer(raw, sizeof(raw));
            const BYTE parts = kReadCdSync | kReadCdHeader | kReadCdUserData;
            if (block && ReadCD(block, trackStart, 1, kSectorAny, parts, 0) == 0)
                mode = raw[kSectorMode];
            delete block;
        }
    } else {
        BYTE block[kRawBlockBytes] = {};
        CBuffer* buffer2 = GetBuffer(block, sizeof(block));
        const BYTE parts = kReadCdHeader | kReadCdSubHeader | kReadCdUserData;
        if (buffer2 && ReadCD(buffer2, trackStart, 1, kSectorAny, parts, 0) == 0)
            mode = block[kHeaderMode];
        delete buffer2;
    }
    if (mode != 1 && mode != 2) {
        *dataMode = 0;
        return CDR_UNSPECIFIED;
    }
    *dataMode = mode;
    return 0;
}

int CStdRecPacketDriver::PollUnitReady(int timeoutMs, DWORD pauseMs) {
    DWORD start = GetTickCount();
    int result = 0;
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        result = TestUnitReadyCmd(kTimeoutPacketPollMs);
        if (result != CDR_LONG_OPERATION || GetTickCount() - start > DWORD(timeoutMs))
            break;
        CKeloError::RollbackTo(mark);
        Sleep(pauseMs);
    }
    return result;
}

int CStdRecPacketDriver::WaitReady(int track, int timeoutMs) {
    std::unique_ptr<CScsiTimeout> timer(GetSCSITimeout());
    if (timer)
        timer->Start(unsigned(timeoutMs));
    int result = 0;
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        BYTE answer[trackinfo::kBytes] = {};
        result = ReadTrackInformation(track, answer);
        if ((result != CDR_ILLEGAL_MODE_FOR_TRACK && result != CDR_LONG_OPERATION) || !timer ||
            timer->Expired())
            break;
        CKeloError::RollbackTo(mark);
        Idle();
        Sleep(kTrackPollPauseMs);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Block sizes and the write parameters page

int CStdRecPacketDriver::SetBlockSize(int blockSize, int trackMode) {
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    int blockType = kBlockRaw;
    if (trackMode == TRM_ILLEGAL_MODE) {
        switch (blockSize) {
        case int(kDataBlockBytes):
            blockType = kBlockMode1;
            break;
        case int(kRepackedBytes):
            blockType = kBlockMode2Mixed;
            break;
        case int(kMode2BlockBytes):
            blockType = kBlockMode2;
            break;
        case int(kRawBlockBytes):
            blockType = kBlockRaw;
            break;
        default:
            return CDR_INVALID_TRACKMODE;
        }
    } else {
        const TRACKMODEROW* row = TrackModeRow(trackMode);
        if (!row)
            return CDR_INVALID_TRACKMODE;
        blockType = row->wDataBlockType & wp::kDataBlockTypeMask;
    }
    SetDataBlockType(page, blockType);
    BYTE& writeType = PageByte(page, wp::kWriteTypeByte);
    BYTE& trackModeByte = PageByte(page, wp::kTrackModeByte);
    BYTE keep = BYTE(~wp::kWriteTypeMask);
    if (blockType != kBlockRaw) {
        // Data blocks: a data track of track-at-once, XA for the Mode 2 modes.
        writeType = BYTE((writeType & keep) | wp::kWriteTrackAtOnce);
        trackModeByte |= wp::kTrackData;
        bool mode2 = trackMode != TRM_ILLEGAL_MODE && IsMode2Mode(trackMode);
        PageByte(page, wp::kSessionFormatByte) = mode2 ? kSessionCdxa : kSessionCdda;
    } else {
        BYTE type =
            Quirks().rawBlocksSessionAtOnce ? wp::kWriteSessionAtOnce : wp::kWriteTrackAtOnce;
        writeType = BYTE((writeType & keep) | type);
        trackModeByte = BYTE(trackModeByte & ~wp::kTrackModeMask);
    }
    result = WriteWriteParameters(page);
    if (result == 0)
        m_nBlockSize = blockSize;
    if (Quirks().headerReadFirst)
        m_nPreRead = 1;
    return result;
}

int CStdRecPacketDriver::GetBlockLength(int* blockLength) {
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    int blockType = PageByte(page, wp::kDataBlockTypeByte) & wp::kDataBlockTypeMask;
    for (int mode = 0; m_pTrackModes && mode < kTrackModeRows; ++mode) {
        const TRACKMODEROW& row = m_pTrackModes[mode];
        if (row.wDataBlockType == blockType && row.wBlockSize != 0) {
            if (blockLength)
                *blockLength = row.wBlockSize;
            return 0;
        }
    }
    return CDR_UNSPECIFIED;
}

int CStdRecPacketDriver::ApplyWriteParameters() {
    return CStdRecDriver::ApplyWriteParameters();
}

int CStdRecPacketDriver::RestoreReadMode(int trackMode, int* savedBlockSize, int flags) {
    int result = CCdrDriver::RestoreReadMode(trackMode, savedBlockSize, flags);
    if (Quirks().dataAfterRead) {
        BYTE page[kPageBufferBytes];
        if (ReadWriteParameters(page) == 0) {
            // Back to a Mode 1 data track of track-at-once.
            BYTE& writeType = PageByte(page, wp::kWriteTypeByte);
            BYTE& trackModeByte = PageByte(page, wp::kTrackModeByte);
            writeType = BYTE((writeType & ~wp::kWriteTypeMask) | wp::kWriteTrackAtOnce);
            trackModeByte = BYTE((trackModeByte & ~wp::kTrackModeMask) | wp::kTrackData);
            SetDataBlockType(page, kBlockMode1);
            WriteWriteParameters(page);
        }
    }
    return result;
}

int CStdRecPacketDriver::Blank(int type, int lba) {
    // Always immediate: the drive blanks in the background.
    int result = RunMapped(nullptr, CdbBlank(BYTE(type), true, std::uint32_t(lba)),
                           kTimeoutCommandMs, kDirNone);
    if (result != 0)
        return result;
    // It answers READ DISC INFORMATION again when done, and not ready while it blanks. The wait
    // is bounded by the time a full blank may take; any other answer (the blank failed, the disc
    // went) ends it with that failure on the error list.
    std::unique_ptr<CScsiTimeout> timer(GetSCSITimeout());
    if (timer)
        timer->Start(kTimeoutBlankMs);
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        BYTE info[kDiscInfoBytes] = {};
        result = ReadDiscInformation(info);
        if (result == 0)
            break;
        if (result != CDR_LONG_OPERATION && result != CDR_DRIVE_NOT_READY)
            return result;
        if (!timer || timer->Expired())
            return result;
        CKeloError::RollbackTo(mark);
        Idle();
        Sleep(kBlankPollPauseMs);
    }
    if (Quirks().openAfterBlank) {
        BYTE page[kPageBufferBytes];
        if (ReadWriteParameters(page) == 0) {
            // Track-at-once of raw blocks on an open disc.
            BYTE& writeType = PageByte(page, wp::kWriteTypeByte);
            writeType = BYTE((writeType & ~wp::kWriteTypeMask) | wp::kWriteTrackAtOnce);
            PageByte(page, wp::kTrackModeByte) |= wp::kMultiSessionOpen;
            SetDataBlockType(page, kBlockRaw);
            WriteWriteParameters(page);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

int CStdRecPacketDriver::StartTrack(int size, TRACKINFO* info) {
    const STDRECQUIRKS& quirks = Quirks();
    if (quirks.keepBlockLengthOverTrack)
        GetBlockLength(&m_nSavedTrackBlockLength);
    int result = CStdRecDriver::StartTrack(size, info);
    m_nRepackMode2 =
        quirks.mode2As2332 && info &&
        (info->writeMode == TRM_DATA_MODE2_2336 || info->writeMode == TRM_DATA_RAW_MODE2);
    return result;
}

int CStdRecPacketDriver::Fixation(int size, FIXINFO* info) {
    return CStdRecDriver::Fixation(size, info);
}

unsigned long CStdRecPacketDriver::RepackMode2(BYTE* data, unsigned long bytes, int blockSize) {
    unsigned long blocks = bytes / unsigned(blockSize);
    for (unsigned long b = 0; b < blocks; ++b) {
        // Everything after the sync and header: the sub-header first, its submode in byte 2.
        BYTE block[kMode2BlockBytes];
        const BYTE* in = data + b * unsigned(blockSize);
        memcpy(block, blockSize == int(kRawBlockBytes) ? in + 16 : in, sizeof(block));
        BYTE* out = data + b * kRepackedBytes;
        bool form2 = block[2] & 0x20;
        if (form2) {
            memmove(out, block, kRepackedBytes);
        } else {
            memmove(out, block, kRepackedForm1Bytes);
            memset(out + kRepackedForm1Bytes, 0, kRepackedBytes - kRepackedForm1Bytes);
        }
    }
    return blocks * kRepackedBytes;
}

int CStdRecPacketDriver::WriteBuffer(CBuffer* buffer) {
    if (m_nRepackMode2 && buffer && m_nWriteState == 1) {
        unsigned long size = buffer->GetSize();
        int blockSize = (size % kRawBlockBytes == 0)     ? int(kRawBlockBytes)
                        : (size % kMode2BlockBytes == 0) ? int(kMode2BlockBytes)
                                                         : 0;
        if (blockSize != 0) {
            BYTE* data = buffer->Lock();
            unsigned long packed = RepackMode2(data, size, blockSize);
            buffer->Unlock();
            if (packed < size)
                delete buffer->Split(size - packed);
            int saved = m_nBlockSize;
            m_nBlockSize = int(kRepackedBytes);
            int result = CStdRecDriver::WriteBuffer(buffer);
            m_nBlockSize = saved;
            return result;
        }
    }
    return CStdRecDriver::WriteBuffer(buffer);
}

int CStdRecPacketDriver::CloseTrack(int abort) {
    int result = CStdRecDriver::CloseTrack(abort);
    if (Quirks().keepBlockLengthOverTrack && m_nSavedTrackBlockLength != 0)
        SetBlockSize(m_nSavedTrackBlockLength, TRM_ILLEGAL_MODE);
    m_nRepackMode2 = 0;
    return result;
}
