/*
 * Drives recorders that take their commands in 12-byte packets, replacing command forms, waits and
 * mode handling of CStdRecDriver and leaving the rest to it. Block sizes are set by reading the
 * write parameters page, changing its fields and writing it back; the remembered m_nBlockSize then
 * decides how Read fetches data. On the Sony model, StartTrack saves the block length and may
 * switch on repacking, WriteBuffer packs each buffer, and CloseTrack restores both, so they must
 * run in that order. Waiting loops roll back the error records of failed polls before they try
 * again.
 */
#include "StdRec/StdRecPacketDriver.h"

#include "StdRec/StdRecModels.h"
#include "errlist/KeloError.h"
#include "kelocdr/CommandBytes.h"
#include "platform/win32/Clock.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <cstring>
#include <memory>

namespace {

using cdrbytes::GetBE32;
using cdrbytes::PutBE16;
using cdrbytes::PutBE32;

// Track modes for which SetBlockSize marks the session as CD-ROM XA.
bool IsMode2Mode(int mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 10 || mode == 11;
}

} // namespace

CStdRecPacketDriver::CStdRecPacketDriver(int hostAdapter, int target)
    : CStdRecDriver(hostAdapter, target) {
    m_nInterface = kInterfacePacket;
    // These mode pages are handled directly behind the 8-byte header, without a block descriptor,
    // so the page starts at 8 and not at 12 as in the base class.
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
    const BYTE cdb[12] = {};
    return RunMapped(nullptr, sizeof(cdb), cdb, timeoutMs, kDirNone);
}

int CStdRecPacketDriver::TestUnitReady() {
    return TestUnitReadyCmd(1000);
}

int CStdRecPacketDriver::StopPlayScan() {
    const BYTE cdb[12] = {0x4E};
    return RunMapped(nullptr, sizeof(cdb), cdb, 5000, kDirNone);
}

int CStdRecPacketDriver::ReadSubChannel(CBuffer* buffer, int format, int track, int subQ, int msf,
                                        int timeoutMs) {
    BYTE cdb[12] = {0x42, BYTE(msf ? 2 : 0), BYTE(subQ ? 0x40 : 0), BYTE(format), 0,
                    0,    BYTE(track)};
    PutBE16(cdb + 7, unsigned(buffer ? buffer->GetSize() : 0));
    return RunMapped(buffer, sizeof(cdb), cdb, timeoutMs, kDirIn);
}

// Unlike the base method, this hands the full TOC on as the drive sent it, without turning its
// times into BCD.
int CStdRecPacketDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    BYTE cdb[12] = {0x43, 0, BYTE(fullToc ? 2 : 0), 0, 0, 0, BYTE(startTrack)};
    PutBE16(cdb + 7, unsigned(buffer ? buffer->GetSize() : 0));
    return RunMapped(buffer, sizeof(cdb), cdb, timeoutMs, kDirIn);
}

int CStdRecPacketDriver::ReadDiscInformation(BYTE* answer32) {
    if (!answer32)
        return CDR_UNSPECIFIED;
    BYTE cdb[12] = {0x51};
    PutBE16(cdb + 7, 32);
    return RunMappedOn(answer32, 32, sizeof(cdb), cdb, 40000, kDirIn);
}

int CStdRecPacketDriver::ReadTrackInformation(int track, BYTE* answer28) {
    if (!answer28)
        return CDR_UNSPECIFIED;
    return ReadTrackInfoCmd(track, answer28, 28, 30000);
}

int CStdRecPacketDriver::IsDiscOpen() {
    BYTE info[32] = {};
    if (ReadDiscInformation(info) != 0)
        return 1;
    // Status 2 is a finished disc; empty and appendable ones count as open. A failed query counts
    // as open too, so callers go on to ask for the track.
    return (info[2] & 0x03) != 2;
}

int CStdRecPacketDriver::ReadCD(CBuffer* buffer, int lba, int count, int sectorType, int flags,
                                int subChannel) {
    if (!buffer)
        return CDR_NO_BUFFER;
    // The flag is armed by SetBlockSize and used up by one read. Flags of 0x20 are a header read
    // already and need no probe.
    if (IsModel(g_capsSony928) && m_nPreRead && flags != 0x20) {
        // This firmware reads the first block after a block-size change only after a header
        // read of the same address.
        BYTE header[4] = {};
        CBuffer* probe = GetBuffer(header, sizeof(header));
        if (probe) {
            CKeloError* mark = CKeloError::GetLast();
            if (ReadCDCmd(probe, lba, 1, sectorType, 0x20, 0) != 0) {
                // A failed probe is not a failure of the read itself, so its records are dropped
                // and the drive gets two seconds before the real command.
                CKeloError::RollbackTo(mark);
                Sleep(2000);
            }
            delete probe;
        }
        m_nPreRead = 0;
    }
    return ReadCDCmd(buffer, lba, count, sectorType, flags, subChannel);
}

int CStdRecPacketDriver::Read(CBuffer* buffer, int lba, int count) {
    if (m_nBlockSize == 2336) {
        // Refused early because a negative count would turn into a huge unsigned size below.
        if (count <= 0)
            return CDR_PARAMETER;
        // Flags 0x78 return the sector without its 12 sync bytes, 2352 - 12 = 2340. The first 4 of
        // those are the header, which the copy below skips to leave 2336.
        CBuffer* raw = AllocBuffer((unsigned long)count * 2340);
        if (!raw)
            return CDR_NO_BUFFER;
        int result = ReadCD(raw, lba, count, 0, 0x78, 0);
        if (result == 0) {
            BYTE* out = buffer ? buffer->Lock() : nullptr;
            if (!out) {
                result = CDR_UNSPECIFIED;
            } else {
                const BYTE* in = raw->Lock();
                // The copy stops at whichever is smaller, the count or the whole blocks the target
                // can hold.
                unsigned long fits = buffer->GetSize() / 2336;
                for (int b = 0; b < count && (unsigned long)b < fits; ++b)
                    memcpy(out + (unsigned long)b * 2336, in + (unsigned long)b * 2340 + 4, 2336);
                raw->Unlock();
                buffer->Unlock();
            }
        }
        DiscardBuffer(raw);
        return result;
    }
    if (m_nBlockSize == 2352)
        return ReadCD(buffer, lba, count, 0, 0xF8, 0);
    // Other block sizes use the plain READ(10), whose count field has only 16 bits.
    BYTE cdb[12] = {0x28};
    PutBE32(cdb + 2, unsigned(lba));
    PutBE16(cdb + 7, unsigned(count));
    return RunMapped(buffer, sizeof(cdb), cdb, 180000, kDirIn, CDR_SCSI_ERROR);
}

// ---------------------------------------------------------------------------------------------
// Disc queries

int CStdRecPacketDriver::FirstWriteableAddress(int trackMode, int* lba) {
    // A finished disc has no writable address, so the track query is not sent and the caller gets
    // 0 with an error.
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
    // Free space is asked for only while the disc is open. A finished disc, or a failed track
    // query, falls through to READ CAPACITY.
    if (IsDiscOpen()) {
        BYTE answer[28] = {};
        if (ReadTrackInformation(255, answer) == 0) {
            *blocks = int(DWORD(GetBE32(answer + 12)) + DWORD(GetBE32(answer + 16)));
            return 0;
        }
    }
    BYTE capacity[8] = {};
    const BYTE cdb[12] = {0x25};
    int result = RunMappedOn(capacity, sizeof(capacity), 10, cdb, 30000, kDirIn);
    if (result == 0)
        *blocks = GetBE32(capacity);
    return result;
}

int CStdRecPacketDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    // For finished discs this model is asked for its TOC in place of the track information.
    if (IsModel(g_capsSony928) && !IsDiscOpen())
        return ReadTrackEntryFromToc(track, start, length, dataMode, true);
    return CStdRecDriver::ReadTrackEntry(track, start, length, dataMode);
}

// Takes the start from the track's TOC entry and the length from the distance to the next entry:
// starts of 0 and 15000 give 15000 blocks. The TOC tells only data from audio, so the data mode is
// read from the first sector.
int CStdRecPacketDriver::ReadTrackEntryFromToc(int track, int* start, int* length, int* dataMode,
                                               bool sony) {
    BYTE toc[12] = {};
    CBuffer* buffer = GetBuffer(toc, sizeof(toc));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = CStdRecPacketDriver::ReadTOC(0, track, buffer, 30000);
    // Picked out now because the second read reuses the array. They count only if the result,
    // checked further down, is 0.
    int first = toc[2];
    int last = toc[3];
    int trackStart = GetBE32(toc + 8);
    int control = toc[5] & 0x0F;
    // The last track is followed by the lead-out, which the TOC lists as track 0xAA.
    int next = track >= last ? 0xAA : track + 1;
    int nextStart = trackStart;
    if (result == 0) {
        memset(toc, 0, sizeof(toc));
        result = CStdRecPacketDriver::ReadTOC(0, next, buffer, 30000);
        nextStart = GetBE32(toc + 8);
    }
    delete buffer;
    (void)first;
    if (result != 0)
        return result;
    if (start)
        *start = trackStart;
    if (length)
        *length = int(DWORD(nextStart) - DWORD(trackStart)); // wild answers wrap
    if (!dataMode)
        return 0;
    if (!(control & 4)) {
        *dataMode = 15;
        return 0;
    }

    int mode = 0;
    // Up to three attempts, each made only if the one before gave neither mode 1 nor 2: the header
    // of any sector type, the header as a Mode 2 sector, then the sector with its sync bytes. In
    // the last the mode is byte 15, behind 12 sync and 3 address bytes.
    if (sony) {
        BYTE header[4] = {};
        CBuffer* probe = GetBuffer(header, sizeof(header));
        if (probe && ReadCD(probe, trackStart, 1, 0, 0x20, 0) == 0)
            mode = header[3];
        if (probe && mode != 1 && mode != 2 && ReadCD(probe, trackStart, 1, 3, 0x20, 0) == 0)
            mode = header[3];
        delete probe;
        if (mode != 1 && mode != 2) {
            BYTE raw[2352] = {};
            CBuffer* block = GetBuffer(raw, sizeof(raw));
            if (block && ReadCD(block, trackStart, 1, 0, 0xB0, 0) == 0)
                mode = raw[15];
            delete block;
        }
    } else {
        BYTE block[2352] = {};
        CBuffer* buffer2 = GetBuffer(block, sizeof(block));
        // No sync bytes are requested, so the header comes first and its mode is byte 3.
        if (buffer2 && ReadCD(buffer2, trackStart, 1, 0, 0x70, 0) == 0)
            mode = block[3];
        delete buffer2;
    }
    // Start and length have been filled in by now even though the call fails.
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
        result = TestUnitReadyCmd(2000);
        // Only a long operation in progress is waited for; any other result ends the loop, good or
        // bad. The unsigned difference stays right when the tick counter wraps, and the last poll
        // keeps its error record.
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
        BYTE answer[28] = {};
        result = ReadTrackInformation(track, answer);
        // Both codes are taken as the drive still being busy with the track. Another result, a
        // missing timer or the end of the time stops the wait and returns the latest answer.
        if ((result != CDR_ILLEGAL_MODE_FOR_TRACK && result != CDR_LONG_OPERATION) || !timer ||
            timer->Expired())
            break;
        CKeloError::RollbackTo(mark);
        Idle();
        Sleep(100);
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
    int blockType = 0;
    // Without a track mode the size alone selects the data block type, and an unknown size is
    // refused before anything is sent. With a mode the type comes from the model's table, and the
    // size is only remembered.
    if (trackMode == TRM_ILLEGAL_MODE) {
        switch (blockSize) {
        case 2048:
            blockType = 8;
            break;
        case 2332:
            blockType = 13;
            break;
        case 2336:
            blockType = 9;
            break;
        case 2352:
            blockType = 0;
            break;
        default:
            return CDR_INVALID_TRACKMODE;
        }
    } else {
        const TRACKMODEROW* row = TrackModeRow(trackMode);
        if (!row)
            return CDR_INVALID_TRACKMODE;
        blockType = row->wDataBlockType & 0x0F;
    }
    PageByte(page, 4) = BYTE((PageByte(page, 4) & 0xF0) | blockType);
    // Block type 0 is raw 2352-byte audio; the others are data. Data sets the data bit 0x04 in the
    // track control, audio clears the whole control nibble, and the session format in byte 8 is
    // set for data only.
    if (blockType != 0) {
        PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xF0) | 0x01);
        PageByte(page, 3) |= 0x04;
        PageByte(page, 8) = (trackMode != TRM_ILLEGAL_MODE && IsMode2Mode(trackMode)) ? 0x20 : 0x00;
    } else {
        // Write type 1 is track-at-once. The Yamaha 401 family gets type 2 for raw blocks, which
        // RestoreReadMode later sets back to 1.
        PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xF0) | (IsYamaha401Family() ? 0x02 : 0x01));
        PageByte(page, 3) = BYTE(PageByte(page, 3) & 0xF0);
    }
    result = WriteWriteParameters(page);
    if (result == 0)
        m_nBlockSize = blockSize;
    // Armed even if the page was refused; the next ReadCD then probes the header first.
    if (IsModel(g_capsSony928))
        m_nPreRead = 1;
    return result;
}

int CStdRecPacketDriver::GetBlockLength(int* blockLength) {
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    int blockType = PageByte(page, 4) & 0x0F;
    // The way back from SetBlockSize: the first table row with this block type and a nonzero size
    // wins. Without a table or a match, *blockLength stays as it was.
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
    // Puts this family back to track-at-once, a data track and block type 8, which is 2048 bytes.
    // A failure here does not change the result of the base method.
    if (IsYamaha401Family()) {
        BYTE page[kPageBufferBytes];
        if (ReadWriteParameters(page) == 0) {
            PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xF0) | 0x01);
            PageByte(page, 3) = BYTE((PageByte(page, 3) & ~0x0B) | 0x04);
            PageByte(page, 4) = BYTE((PageByte(page, 4) & 0xF0) | 8);
            WriteWriteParameters(page);
        }
    }
    return result;
}

int CStdRecPacketDriver::Blank(int type, int lba) {
    // The immediate bit is forced on, so the command returns while the drive is still blanking and
    // the loop below has to wait for the end.
    BYTE cdb[12] = {0xA1, BYTE((type & 0x17) | 0x10)};
    PutBE32(cdb + 2, unsigned(lba));
    int result = RunMapped(nullptr, sizeof(cdb), cdb, 30000, kDirNone);
    if (result != 0)
        return result;
    // The drive blanks in the background; it answers READ DISC INFORMATION again when done.
    // The wait is bounded by the time a full blank may take.
    std::unique_ptr<CScsiTimeout> timer(GetSCSITimeout());
    if (timer)
        timer->Start(2400000);
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        BYTE info[32] = {};
        result = ReadDiscInformation(info);
        if (result == 0)
            break;
        // Failed queries are expected while the drive blanks, so they leave no records.
        CKeloError::RollbackTo(mark);
        if (!timer || timer->Expired())
            return result;
        Idle();
        Sleep(500);
    }
    // This model gets its page set up again after blanking: track-at-once, both multisession bits
    // on and block type 0. The blank still counts as done if this fails.
    if (IsModel(g_capsYamaha4001)) {
        BYTE page[kPageBufferBytes];
        if (ReadWriteParameters(page) == 0) {
            PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xF0) | 0x01);
            PageByte(page, 3) = BYTE(PageByte(page, 3) | 0xC0);
            PageByte(page, 4) = BYTE(PageByte(page, 4) & 0xF0);
            WriteWriteParameters(page);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

int CStdRecPacketDriver::StartTrack(int size, TRACKINFO* info) {
    bool sony = IsModel(g_capsSony928);
    // Read before the base method starts the track, so that CloseTrack can put back the length
    // from before it.
    if (sony)
        GetBlockLength(&m_nSavedTrackBlockLength);
    int result = CStdRecDriver::StartTrack(size, info);
    m_nRepackMode2 = sony && info && (info->writeMode == 3 || info->writeMode == 6);
    return result;
}

int CStdRecPacketDriver::Fixation(int size, FIXINFO* info) {
    return CStdRecDriver::Fixation(size, info);
}

// Packs Mode 2 blocks to 2332 bytes within the same memory. Going forward works because a packed
// block is shorter than its source: block 1 moves from 2352 to 2332, and writing block b never
// reaches block b + 1. The return value is the packed size.
unsigned long CStdRecPacketDriver::RepackMode2(BYTE* data, unsigned long bytes, int blockSize) {
    unsigned long blocks = bytes / unsigned(blockSize);
    for (unsigned long b = 0; b < blocks; ++b) {
        BYTE block[2336];
        const BYTE* in = data + b * unsigned(blockSize);
        // Raw sectors begin with 12 sync and 4 header bytes, and 2352 - 16 = 2336. The local copy
        // is needed because source and target overlap.
        memcpy(block, blockSize == 2352 ? in + 16 : in, sizeof(block));
        BYTE* out = data + b * 2332;
        // Bit 5 of the submode byte marks Form 2, whose 8 subheader and 2324 data bytes are all
        // kept. Form 1 keeps 8 + 2048 = 2056 bytes, and the 276 bytes of its error correction that
        // fit are zeroed.
        if (block[2] & 0x20) {
            memmove(out, block, 2332);
        } else {
            memmove(out, block, 2056);
            memset(out + 2056, 0, 276);
        }
    }
    return blocks * 2332;
}

int CStdRecPacketDriver::WriteBuffer(CBuffer* buffer) {
    if (m_nRepackMode2 && buffer && m_nWriteState == 1) {
        unsigned long size = buffer->GetSize();
        // The buffer's size tells the block form. If it is a multiple of neither, the buffer is
        // written as it stands.
        int blockSize = (size % 2352 == 0) ? 2352 : (size % 2336 == 0) ? 2336 : 0;
        if (blockSize != 0) {
            BYTE* data = buffer->Lock();
            unsigned long packed = RepackMode2(data, size, blockSize);
            buffer->Unlock();
            // Cuts off the tail so that the size matches the packed data: 16 blocks of 2336 shrink
            // from 37376 to 37312 bytes, and 64 go. The caller's buffer is changed by this.
            if (packed < size)
                delete buffer->Split(size - packed);
            // The base method has to work in 2332-byte blocks for this call only; the old size
            // returns whether or not the write succeeds.
            int saved = m_nBlockSize;
            m_nBlockSize = 2332;
            int result = CStdRecDriver::WriteBuffer(buffer);
            m_nBlockSize = saved;
            return result;
        }
    }
    return CStdRecDriver::WriteBuffer(buffer);
}

int CStdRecPacketDriver::CloseTrack(int abort) {
    int result = CStdRecDriver::CloseTrack(abort);
    // Done after the base method has closed the track. Its outcome is not reported, and a saved
    // length of 0 means there is nothing to restore.
    if (IsModel(g_capsSony928) && m_nSavedTrackBlockLength != 0)
        SetBlockSize(m_nSavedTrackBlockLength, TRM_ILLEGAL_MODE);
    m_nRepackMode2 = 0;
    return result;
}
