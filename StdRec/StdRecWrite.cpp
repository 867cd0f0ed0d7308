// CStdRecDriver: writing. Track-at-once tracks through the write parameters page, WRITE
// commands through the command queue, closing tracks and sessions, and session-at-once with
// the standard SEND CUE SHEET; the RICOH lists hand disc-at-once to CDaoDriver.
#include "StdRec/StdRecDriver.h"

#include "StdRec/StdRecModels.h"
#include "errlist/KeloError.h"
#include "kelocdr/CommandBytes.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>

namespace {

using cdrbytes::PutBE32;

// The two nibbles are decimal digits, so 0x59 becomes 5 * 10 + 9 = 59.
int FromBcd(BYTE value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

bool AllZero(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0)
            return false;
    return true;
}

// A lookup key of track mode, block size and raw flag, with the cue sheet data form for it. Size 0
// matches a record that states no block size.
struct DataFormRow {
    int mode;
    int blockSize;
    bool raw;
    BYTE form;
};

// clang-format off
constexpr DataFormRow kDataForms[] = {
    {7, 0, false, 0x01}, {7, 2352, false, 0x00},
    {8, 0, false, 0x01}, {8, 2352, false, 0x00},
    {0, 2048, false, 0x10}, {0, 2352, false, 0x11}, {0, 0, false, 0x14},
    {5, 2352, false, 0x11},
    {6, 2352, false, 0x31}, {6, 2352, true, 0x21},
    {1, 0, false, 0x24}, {1, 2336, false, 0x20}, {1, 2352, false, 0x21},
    {3, 0, false, 0x24}, {3, 2336, false, 0x20}, {3, 2352, false, 0x21},
};
// clang-format on

// One track record of the information, or null for a track outside it.
const DAOTRACK* RecordOf(const DAOINFO* info, int track) {
    // Records are stored from firstTrack on: with firstTrack 3, track 5 is record 2.
    int i = track - int(info->firstTrack);
    int tracks = int(info->lastTrack) - int(info->firstTrack) + 1;
    if (i < 0 || i >= tracks)
        return nullptr;
    // A stated size of 0 skips the length test. Otherwise the information must reach the end of
    // record i, hence i + 1 records after the header.
    DWORD stated = GetDaoBE32(info->size);
    if (stated != 0 && stated < kDaoHeaderBytes + kDaoTrackBytes * size_t(i + 1))
        return nullptr;
    return DaoTrack(info, i);
}

} // namespace

// The three keys must match together: mode 6 with 2352 bytes gives 0x31, or 0x21 when raw is set.
// A combination missing from the table falls back to 0x01.
BYTE CStdRecDriver::CueDataForm(int trackMode, int blockSize, bool raw) {
    for (const DataFormRow& row : kDataForms)
        if (row.mode == trackMode && row.blockSize == blockSize && row.raw == raw)
            return row.form;
    return 0x01;
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

int CStdRecDriver::StartTrack(int size, TRACKINFO* info) {
    // The write parameters page is read, patched and written back, so bits not touched here keep
    // the drive's values. m_nWriteState becomes 1 after the drive has accepted the page, because
    // WriteBuffer takes data from then on.
    if (size < int(sizeof(TRACKINFO)) || !info)
        return CDR_INVALID_TRACKINFO;
    bool sony = IsModel(g_capsSony928);
    int pause = info->indexLength[0];
    if (sony && (m_nTestWrite || info->trackNumber == 1))
        pause = 150;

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
    // page[n] addresses the mode header and block descriptor, PageByte the write parameters page
    // behind them. The descriptor holds the block length in three big-endian bytes: 2352 is 00 09
    // 30.
    if (!IsPacket()) {
        page[4] = 0;
        page[5] = page[6] = page[7] = 0;
        page[9] = BYTE(blockSize >> 16);
        page[10] = BYTE(blockSize >> 8);
        page[11] = BYTE(blockSize);
    }
    PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xE0) | (m_nTestWrite ? 0x10 : 0) | 0x01);
    PageByte(page, 3) =
        BYTE((PageByte(page, 3) & 0xE0) | ((info->flags & kTrackFlagCopy) ? 0x10 : 0) |
             (row->wTrackModeNibble & 0x0F));
    PageByte(page, 4) = BYTE((PageByte(page, 4) & 0xF0) | (row->wDataBlockType & 0x0F));
    // These models get an explicit session format. 255 means none was chosen, and then the write
    // mode decides: 0x20 for modes 3 and 6, otherwise 0.
    if (sony || IsModel(g_capsPhilips3610) || IsYamaha401Family() || IsModel(g_capsRicohA)) {
        if (m_nSessionFormat != 255)
            PageByte(page, 8) = BYTE(m_nSessionFormat);
        else
            PageByte(page, 8) = (info->writeMode == 3 || info->writeMode == 6) ? 0x20 : 0;
    }
    bool isrc = info->isrc[0] != 0;
    // Flag and text are cleared when the track has no ISRC, because the page just read may still
    // hold an earlier track's code.
    PageByte(page, 32) = isrc ? 0x80 : 0;
    memset(&PageByte(page, 33), 0, 12);
    if (isrc)
        memcpy(&PageByte(page, 33), info->isrc, 12);

    int before = 0;
    // Bit 2 of the track mode nibble marks a data track, which gets no pause setting. For other
    // tracks the page is written once before the address and pause queries, and again with the
    // pause length. The address is kept in "before" so that the effect of the last write can be
    // seen.
    if (PageByte(page, 3) & 0x04) {
        FirstWriteableAddress(info->writeMode, &before);
    } else {
        result = WriteWriteParameters(page);
        if (result != 0)
            return result;
        FirstWriteableAddress(info->writeMode, &before);
        CAPVALUE minimum = 0;
        CAPVALUE maximum = 0;
        // The same variable carries the query and its answer: it goes in holding the mode pair,
        // one per 16-bit half, and comes back as the limit.
        CAPVALUE modes = (CAPVALUE(TRM_AUDIO_NOPRE) << 16) | TRM_AUDIO_NOPRE;
        minimum = modes;
        maximum = modes;
        if (GetCapability(CDRCAP_MINPAUSE, &minimum) != 0)
            minimum = 0;
        if (GetCapability(CDRCAP_MAXPAUSE, &maximum) != 0)
            maximum = kPauseUnlimited;
        // std::clamp requires a lower bound not above the upper one, hence the std::min. A pause
        // of 100 with limits 150 and 225 becomes 150.
        int clamped = std::clamp<CAPVALUE>(pause, std::min(minimum, maximum), maximum) & 0xFFFF;
        // CDU928 revisions 1.0 and 1.1 up to 1.1e get at least 8 blocks. m_nMinimumPause keeps the
        // 8 so that the address computed below agrees with the page.
        if (sony && strncmp(Product(), "CD-R   CDU928", 13) == 0 &&
            (strncmp(Revision(), "1.0", 3) == 0 ||
             (strncmp(Revision(), "1.1", 3) == 0 && Revision()[3] <= 'e')) &&
            clamped < 8) {
            clamped = 8;
            m_nMinimumPause = 8;
        }
        PageByte(page, 14) = BYTE(clamped >> 8);
        PageByte(page, 15) = BYTE(clamped);
    }
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    FirstWriteableAddress(info->writeMode, &m_nNextWriteAddress);
    // If the address did not move after the page was written, the pause is applied here relative
    // to the standard 150 blocks: with no larger minimum, a pause of 225 moves the start by 75 and
    // one of 150 by nothing.
    if (m_nNextWriteAddress == before)
        m_nNextWriteAddress += std::max(pause, m_nMinimumPause) - 150;

    m_nWriteState = 1;
    m_nFirstError = 0;
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    // A write of zero blocks, without a buffer, is queued at the start address. If that fails, the
    // write state is withdrawn so that WriteBuffer refuses data.
    if (!sony && !IsModel(g_capsPhilips3610)) {
        BYTE cdb[12] = {BYTE(IsPacket() ? 0xAA : 0x2A)};
        PutBE32(cdb + 2, unsigned(m_nNextWriteAddress));
        result = QueueCmd(nullptr, IsPacket() ? 12 : 10, cdb, 30000, kDirOut, 0, 0, 0);
        if (result != 0)
            m_nWriteState = 0;
    }
    DropPending();
    return result;
}

// The buffer belongs to this method from the call on: it is deleted when the state is wrong or
// when it holds less than one whole block, and otherwise goes to QueueCmd.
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
    // In disc-at-once on the RICOH lists the command carries address 0, while m_nNextWriteAddress
    // still advances.
    int lba = (m_nDiscOpen && IsRicohList()) ? 0 : m_nNextWriteAddress;
    BYTE cdb[12] = {};
    int cdbLength = 10;
    if (IsPacket()) {
        cdb[0] = 0xAA;
        PutBE32(cdb + 2, unsigned(lba));
        PutBE32(cdb + 6, unsigned(blocks));
        cdbLength = 12;
    } else {
        cdb[0] = 0x2A;
        PutBE32(cdb + 2, unsigned(lba));
        cdb[7] = BYTE(blocks >> 8);
        cdb[8] = BYTE(blocks);
    }
    m_nNextWriteAddress += int(blocks);
    int timeoutMs = m_nDiscOpen ? 240000 : 30000;
    if (IsYamaha401Family())
        return QueueCmd(buffer, cdbLength, cdb, timeoutMs, kDirOut, 0x04, 0xFF, 200);
    return QueueCmd(buffer, cdbLength, cdb, timeoutMs, kDirOut, 0, 0, 0);
}

int CStdRecDriver::EndTrack() {
    return CloseTrack(0);
}

int CStdRecDriver::AbortTrack() {
    return CloseTrack(1);
}

// Ending a track writes the leftover buffer and drains the queue before the cache flush, since the
// flush must cover data still queued; aborting drops both instead. Either way the write state is
// reset and the track counter advances.
int CStdRecDriver::CloseTrack(int abort) {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = 0;
    if (abort) {
        DropPending();
        AbortCmdQueue(nullptr);
    } else {
        // m_pPending is cleared before the call because WriteBuffer takes the buffer over, and the
        // DropPending below must not meet it again.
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

    // A track whose data failed is not closed as if it were whole.
    if (result == 0 && m_nFirstError == 0) {
        result = SynchronizeCacheCmd(240000, IsPacket() && m_bCloseWithWait);
        if (result == 0 && IsPacket() && m_bCloseWithWait)
            WaitForTrack(m_nTrackCounter, 240000);
        // Outside test writing, non-packet drives need CLOSE TRACK (0x5B, function 1) with the
        // track number in byte 5.
        if (!IsPacket() && !m_nTestWrite) {
            const BYTE cdb[10] = {0x5B, 0, 1, 0, 0, BYTE(m_nTrackCounter)};
            RunMapped(nullptr, sizeof(cdb), cdb, 240000, kDirNone);
        }
    }
    WaitUntilReady(IsPacket() ? 240000 : 300000, IsPacket());

    m_nWriteState = 0;
    // The counter moves on after a failure or abort too; Fixation finds the last track at
    // m_nTrackCounter - 1.
    ++m_nTrackCounter;
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    return result;
}

int CStdRecDriver::Fixation(int size, FIXINFO* info) {
    if (size < int(sizeof(FIXINFO)) || !info)
        return CDR_INVALID_FIXINFO;
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    // Bits 6 and 7 are the multi-session field: 0xC0 permits another session, 0 does not.
    PageByte(page, 3) = BYTE((PageByte(page, 3) & 0x3F) | (info->nextSession ? 0xC0 : 0));
    PageByte(page, 8) = BYTE(m_nSessionFormat == 255 ? 0 : m_nSessionFormat);
    PageByte(page, 14) = 0;
    PageByte(page, 15) = 150;
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    if (m_nTestWrite)
        return 0;
    // Bit 0 of byte 1 makes the close return at once, so completion is awaited through the last
    // track. The non-packet command below has no such bit and runs until the session is closed,
    // hence its 15 minutes.
    if (IsPacket()) {
        const BYTE cdb[12] = {0x5B, 0x01, 2};
        result = RunMapped(nullptr, sizeof(cdb), cdb, 240000, kDirNone);
        if (result == 0)
            result = WaitForTrack(m_nTrackCounter - 1, 240000);
        return result;
    }
    const BYTE cdb[10] = {0x5B, 0, 2};
    return RunMapped(nullptr, sizeof(cdb), cdb, 900000, kDirNone);
}

// ---------------------------------------------------------------------------------------------
// Session-at-once

int CStdRecDriver::ConvertedCueSize(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    // The count must match what ConvertCueSheet emits, as StartDAO allocates from it. A lead-in,
    // track 1 index 1 and a lead-out are 3 entries plus an added pregap, so 4 * 8 = 32 bytes; a
    // catalog number adds two entries.
    if (!info || !cue || cueBytes < int(sizeof(CUESHEET)))
        return 0;
    int entries = cueBytes / int(sizeof(CUESHEET));
    int count = 0;
    if (!AllZero(info->catalog, 13))
        count += 2;
    if (cue[0].track != 0 && cue[0].index != 0)
        ++count;
    int previousTrack = -1;
    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        int adr = entry.ctlAdr & 0x0F;
        if (entry.track != 0 && entry.track != 0xAA && adr != 2 && adr != 3) {
            int track = FromBcd(entry.track);
            if (track != previousTrack) {
                const DAOTRACK* record = RecordOf(info, track);
                if (record && !AllZero(record->isrc, 12))
                    count += 2;
                if (entry.index != 0)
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
    // Call this after ConvertedCueSize has returned a positive size, as StartDAO does.
    if (!out || size < 1)
        return CDR_UNSPECIFIED;
    if (ConvertedCueSize(cueBytes, info, cue) > size)
        return CDR_INVALID_TRACKINFO;
    int entries = cueBytes / int(sizeof(CUESHEET));
    BYTE* p = out;
    auto put = [&p](std::initializer_list<BYTE> bytes) {
        memcpy(p, bytes.begin(), 8);
        p += 8;
    };
    if (!AllZero(info->catalog, 13)) {
        const char* c = info->catalog;
        put({0x02, BYTE(c[0]), BYTE(c[1]), BYTE(c[2]), BYTE(c[3]), BYTE(c[4]), BYTE(c[5]),
             BYTE(c[6])});
        put({0x02, BYTE(c[7]), BYTE(c[8]), BYTE(c[9]), BYTE(c[10]), BYTE(c[11]), BYTE(c[12]), 0});
    }
    if (cue[0].track != 0 && cue[0].index != 0)
        put({0x01, 0, 0, 0x01, 0, 0, 0, 0});

    int previousTrack = -1;
    for (int e = 0; e < entries; ++e) {
        CUESHEET entry = cue[e];
        int adr = entry.ctlAdr & 0x0F;
        // The lead-in takes its copy-permitted bit, 0x20, from the entry that follows it.
        if (entry.track == 0) {
            BYTE copy = entries > 1 ? BYTE(cue[1].ctlAdr & 0x20) : 0;
            entry.ctlAdr = BYTE((entry.ctlAdr & ~0x20) | copy);
            entry.dataForm = 0;
        } else if (entry.track == 0xAA) {
            entry.dataForm = 0;
            entry.minute = BYTE(FromBcd(entry.minute));
            entry.second = BYTE(FromBcd(entry.second));
            entry.frame = BYTE(FromBcd(entry.frame));
        } else if (adr != 2 && adr != 3) {
            int track = FromBcd(entry.track);
            const DAOTRACK* record = RecordOf(info, track);
            int mode = record ? record->writeMode : 0;
            int blockSize = record ? GetDaoBE16(record->blockSize) : 0;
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
                    put({0x03, BYTE(track), BYTE(s[0]), BYTE(s[1]), BYTE(s[2]), BYTE(s[3]),
                         BYTE(s[4]), BYTE(s[5])});
                    put({0x03, BYTE(track), BYTE(s[6]), BYTE(s[7]), BYTE(s[8]), BYTE(s[9]),
                         BYTE(s[10]), BYTE(s[11])});
                }
                if (entry.index != 0) {
                    // No pregap entry: the track gets a pregap of 150 blocks.
                    int address = (entry.minute * 60 + entry.second) * 75 + entry.frame - 150;
                    // A track at 03:10:20 is block 14270; less 150 gives 14120, which splits into
                    // 03:08:20. A start at 00:02:00 or earlier yields 00:00:00.
                    address = std::max(address, 0);
                    CUESHEET pregap = entry;
                    pregap.index = 0;
                    pregap.minute = BYTE(address / 4500);
                    pregap.second = BYTE((address / 75) % 60);
                    pregap.frame = BYTE(address % 75);
                    memcpy(p, &pregap, 8);
                    p += 8;
                }
            }
            previousTrack = track;
        }
        memcpy(p, &entry, 8);
        p += 8;
    }
    return 0;
}

int CStdRecDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    AbortCmdQueue(nullptr);
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();

    BYTE page[kPageBufferBytes];
    // The RICOH lists take their own path: data block type 0, the catalog wiped in the caller's
    // DAOINFO, and the cue sheet handed to WriteCueSheet without conversion here.
    if (IsRicohList()) {
        int result = ReadWriteParameters(page);
        if (result == 0) {
            PageByte(page, 4) = BYTE(PageByte(page, 4) & 0xF0);
            result = WriteWriteParameters(page);
        }
        if (result != 0)
            return result;
        m_nNextWriteAddress = -11850;
        if (info)
            memset(info->catalog, 0, sizeof(info->catalog));
        return WriteCueSheet(cueBytes, info, cue, 0);
    }

    if (!info || !cue || cueBytes <= 0)
        return CDR_UNSPECIFIED;
    // This confirms that the stated size covers the first record before DaoTrack reads it, and
    // refuses an empty track range.
    if (!RecordOf(info, info->firstTrack))
        return CDR_INVALID_TRACKINFO;
    const TRACKMODEROW* row = TrackModeRow(DaoTrack(info, 0)->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;

    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    if (!IsPacket()) {
        page[4] = BYTE(row->wDensity);
        page[9] = BYTE(blockSize >> 16);
        page[10] = BYTE(blockSize >> 8);
        page[11] = BYTE(blockSize);
    }
    PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xE0) | (m_nTestWrite ? 0x10 : 0) | 0x02);
    PageByte(page, 3) = BYTE((PageByte(page, 3) & 0x30) | (info->finalize ? 0 : 0xC0) |
                             (row->wTrackModeNibble & 0x0F));
    PageByte(page, 4) = BYTE((PageByte(page, 4) & 0xF0) | (row->wDataBlockType & 0x0F));
    PageByte(page, 8) = info->sessionFormat;
    result = WriteWriteParameters(page);
    if (result != 0)
        return result;
    FirstWriteableAddress(0, &m_nNextWriteAddress);
    // Block -150 is 00:00:00, the start of the first track's pregap.
    m_nNextWriteAddress = -150;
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
    // Bytes 6 to 8 give the sheet length in bytes, not entries: 32 is 00 00 20.
    const BYTE cdb[10] = {0x5D, 0, 0, 0, 0, 0, BYTE(size >> 16), BYTE(size >> 8), BYTE(size), 0};
    result = QueueCmd(sheet, sizeof(cdb), cdb, 30000, kDirOut, 0, 0, 0);
    if (result == 0) {
        m_nFirstError = 0;
        m_nDiscOpen = 1;
        m_nWriteState = 1;
    }
    return result;
}

int CStdRecDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    if (IsRicohList())
        return CDaoDriver::WriteDAO(buffer, bytes, blocks);
    return WriteTrack(buffer, bytes, blocks);
}

int CStdRecDriver::EndDAO() {
    if (IsRicohList())
        return CDaoDriver::EndDAO();
    if (!m_nDiscOpen)
        return CDR_INVALID_WRITESTATE;
    // The first error is kept and skips the later flush and readiness check, while the flags and
    // the mode page are reset regardless.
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
        result = SynchronizeCacheCmd(240000, false);
    if (result == 0)
        result = TestUnitReadyCmd(60000);
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    DropPending();
    m_nDiscOpen = 0;
    m_nWriteState = 0;

    BYTE page[kPageBufferBytes];
    int pageResult = ReadWriteParameters(page);
    if (pageResult == 0) {
        // The page returns to write type 1, track-at-once. If the session used data block type 0,
        // raw 2352-byte blocks, fixed values that depend on the model replace bytes 2 to 4, with a
        // 2048-byte block type (8 or 10).
        PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xF0) | 0x01);
        if ((PageByte(page, 4) & 0x0F) == 0) {
            if (IsModel(g_capsPhilips3610)) {
                PageByte(page, 2) = 0x11;
                PageByte(page, 3) = BYTE((PageByte(page, 3) & 0xF0) | 4);
                PageByte(page, 4) = 8;
            } else {
                if (!IsPacket()) {
                    page[4] = 0;
                    page[9] = 0;
                    page[10] = 0x08;
                    page[11] = 0x00;
                }
                PageByte(page, 2) = 0x10;
                PageByte(page, 3) = 0xC7;
                PageByte(page, 4) = 10;
            }
        }
        pageResult = WriteWriteParameters(page);
    }
    // A failure to restore the page outranks an error from the writing itself.
    return pageResult != 0 ? pageResult : result;
}

int CStdRecDriver::AbortDAO() {
    if (IsRicohList())
        return CDaoDriver::AbortDAO();
    const BYTE cdb[10] = {0xE2};
    QueueCmd(nullptr, sizeof(cdb), cdb, 30000, kDirNone, 0, 0, 0);
    // EndDAO returns early unless m_nDiscOpen is set, so it is forced here to get the queue
    // drained and the mode page restored even if StartDAO did not complete.
    m_nDiscOpen = 1;
    return EndDAO();
}
