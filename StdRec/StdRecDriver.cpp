// CStdRecDriver: construction, capabilities, errors, speeds, block sizes, reading and the
// disc queries. The writing operations are in StdRecWrite.cpp.
#include "StdRec/StdRecDriver.h"

#include "StdRec/StdRecModels.h"
#include "errlist/KeloError.h"
#include "kelocdr/CdrError.h"
#include "kelocdr/CommandBytes.h"
#include "platform/win32/Clock.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using cdrbytes::GetBE32;
using cdrbytes::PutBE16;
using cdrbytes::PutBE32;

// Packs two decimal digits into one byte: 45 becomes (4 << 4) | 5 = 0x45. Values above 99 have no
// such form and pass unchanged, so the lead-out track number 0xAA survives the conversion.
BYTE ToBcd(BYTE value) {
    return value <= 99 ? BYTE(((value / 10) << 4) | (value % 10)) : value;
}

// ASC x 256 + ASCQ to recorder codes; a missing pair gives CDR_UNSPECIFIED.
struct SenseCode {
    int key;
    int code;
};

// clang-format off
constexpr SenseCode kSenseTable[] = {
    {0x0200, CDR_NOT_READY_SEEK},         {0x0600, CDR_NOT_READY_SEEK},
    {0x1100, CDR_UNRECOVERABLE_READ},     {0x1105, CDR_UNRECOVERABLE_READ},
    {0x1111, CDR_UNRECOVERABLE_READ},
    {0x2100, CDR_INVALID_BLOCK_ADDRESS},  {0x2400, CDR_INVALID_FIELD},
    {0x2900, CDR_RESET_OCCURRED},         {0x2901, CDR_RESET_OCCURRED},
    {0x2902, CDR_RESET_OCCURRED},         {0x2903, CDR_RESET_OCCURRED},
    {0x2904, CDR_RESET_OCCURRED},
    {0x6400, CDR_ILLEGAL_MODE_FOR_TRACK}, {0x6481, CDR_FOREIGN_MODE_BLOCK},
    {0x9200, CDR_UNREADABLE_BLOCK},       {0x9802, CDR_UNREADABLE_SECTOR},
    {0x9803, CDR_FOREIGN_MODE_BLOCK},
    {0xC500, CDR_BUFFER_UNDERRUN},        {0xC602, CDR_LINK_BLOCKS},
    {0x0407, CDR_LONG_OPERATION},         {0x0404, CDR_LONG_OPERATION},
    {0x0408, CDR_LONG_OPERATION},
    {0x6300, CDR_END_OF_USER_AREA},
};
// clang-format on

} // namespace

CStdRecDriver::CStdRecDriver(int hostAdapter, int target) : CDaoDriver(hostAdapter, target) {
    // The page starts 12 bytes into a MODE SENSE(6) answer, behind a 4-byte header and one 8-byte
    // block descriptor. WriteWriteParameters counts from this length, and the packet class
    // replaces it with 8.
    m_nModeHeaderLength = 12;
}

CStdRecDriver::~CStdRecDriver() = default;

bool CStdRecDriver::IsRicohList() const {
    return IsModel(g_capsRicohS) || IsModel(g_capsRicohA);
}

bool CStdRecDriver::IsYamaha401Family() const {
    return IsModel(g_capsYamaha401) || IsModel(g_capsYamaha4001);
}

// ---------------------------------------------------------------------------------------------
// Errors

int CStdRecDriver::MapSense(CScsiCmd* command) {
    (void)SCSIGetSenseKey(command);
    // ASC 0x21 with ASCQ 0 gives 0x2100. A key of 0 means there is no additional sense to look up,
    // and the code stays CDR_UNSPECIFIED.
    int key = (SCSIGetSenseCode(command) << 8) | SCSIGetSenseQual(command);
    int code = CDR_UNSPECIFIED;
    if (key != 0) {
        for (const SenseCode& entry : kSenseTable) {
            if (entry.key == key) {
                code = entry.code;
                break;
            }
        }
    }
    // Kept for LogError, which compares its code with this one to decide whether the sense data
    // belongs to the error being recorded.
    m_nLastSense = key;
    m_nLastMappedCode = code;
    return code;
}

// Records a sense error with the model name if the code is the one MapSense produced last,
// otherwise a plain recorder error. The remembered pair is cleared afterwards, so that a later
// error with the same code does not pick up old sense data.
int CStdRecDriver::LogError(const char* file, int line, int code) {
    if (m_nLastSense != 0 && code == m_nLastMappedCode) {
        CAPVALUE name = 0;
        GetCapability(CDRCAP_MODELNAME, &name);
        new CCdrSenseError(file, line, m_nLastSense, reinterpret_cast<const char*>(name));
    } else {
        new CCdrError(file, line, code);
    }
    m_nLastSense = 0;
    m_nLastMappedCode = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

int CStdRecDriver::ReadCapabilitiesPage() {
    // Holds the 22 bytes of page 0x2A behind either header: 4 + 8 + 22 = 34 for the 6-byte
    // command, 8 + 22 = 30 for the packet form without descriptors.
    BYTE answer[38] = {};
    CBuffer* buffer = GetBuffer(answer, sizeof(answer));
    if (!buffer)
        return CDR_NO_BUFFER;
    std::unique_ptr<CScsiTimeout> timer(GetSCSITimeout());
    if (timer)
        timer->Start(10000);
    int result = 0;
    // Retries with a Rezero in between until the page arrives or 10 seconds have passed. Without a
    // timer there is one attempt.
    for (;;) {
        result = IsPacket() ? ModeSensePacket(0x2A, buffer, 2000) : ModeSense6(0x2A, buffer, 30000);
        if (result == 0 || !timer || timer->Expired())
            break;
        Rezero();
    }
    delete buffer;

    // Cleared before the failure return, so a drive that does not answer is left with no old
    // speeds. m_capabilities, in contrast, changes only when a valid page has arrived.
    m_nReadSpeedFactor = 0;
    m_nWriteSpeedFactor = 0;
    if (result != 0)
        return result;
    // The drive states how many descriptor bytes follow its header, so the page is found by that
    // length: with one descriptor in the 6-byte form the offset is 4 + 8 = 12.
    int offset = IsPacket() ? 8 + ((answer[6] << 8) | answer[7]) : 4 + answer[3];
    // The descriptor length comes from the drive, so an offset above 16 would run past the 38
    // bytes. This case and a page with another code or length return 0 with both factors left at
    // zero.
    if (offset + 22 > int(sizeof(answer)))
        return 0;
    const BYTE* page = answer + offset;
    if ((page[0] & 0x3F) != 0x2A || page[1] != 20)
        return 0;
    memcpy(m_capabilities, page, sizeof(m_capabilities));
    // The page gives current speeds in units of 1000 bytes per second, and single speed is 75
    // blocks of 2352 bytes, about 176. A value of 706 gives factor 4.
    m_nReadSpeedFactor = PageWord(14) / 176;
    m_nWriteSpeedFactor = PageWord(20) / 176;
    return 0;
}

int CStdRecDriver::GetCapability(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    switch (id) {
    // The drive counts 2352-byte blocks and callers count 150 per speed step, so the value goes
    // through the whole factor: 1412 / 176 = 8, then 8 * 150 = 1200. Dividing first drops the
    // remainder.
    case CDRCAP_MAXWRITESPEED:
    case CDRCAP_MAXWRITESPEED2:
        *value = PageWord(18) / 176 * 150;
        return 0;
    case CDRCAP_MAXREADSPEED:
        *value = PageWord(8) / 176 * 150;
        return 0;
    // Here *value is also input: the caller passes a speed and gets the next lower one. 1200 gives
    // 600; 150 would give 75, which is below single speed and becomes 0.
    case CDRCAP_NEXTWRITESPEED:
        *value = *value / 2 < 150 ? 0 : *value / 2;
        return 0;
    case CDRCAP_EJECT:
        *value = (m_capabilities[6] >> 3) & 1;
        return 0;
    case CDRCAP_LOAD:
        *value = ((m_capabilities[6] >> 5) & 7) == 1;
        return 0;
    case CDRCAP_TESTWRITE:
        *value = (m_capabilities[3] >> 2) & 1;
        return 0;
    // One bit stands for CD-R and one for CD-RW writing; either is enough.
    case CDRCAP_WRITE:
        *value = (m_capabilities[3] & 3) != 0;
        return 0;
    case CDRCAP_CAN_READ_WAVE:
        *value = m_capabilities[5] & 1;
        return 0;
    // Preset to 0 because the outcome of the list lookup is not checked.
    case CDRCAP_DAOMODES:
        *value = 0;
        FindInList(id, value);
        return 0;
    case CDRCAP_READSPEED:
        *value = m_nReadSpeedFactor * 150;
        return 0;
    case CDRCAP_WRITESPEED:
        *value = m_nWriteSpeedFactor * 150;
        return 0;
    default:
        break;
    }
    // Only the two Ricoh lists take the remaining ids through CDaoDriver; the other models go
    // straight to CCdrDriver.
    if (IsRicohList())
        return CDaoDriver::GetCapability(id, value);
    return CCdrDriver::GetCapability(id, value);
}

int CStdRecDriver::SetCapability(int id, CAPVALUE value) {
    switch (id) {
    case CDRCAP_TESTWRITE:
        // The member keeps the new setting even if the drive then refuses the page.
        m_nTestWrite = value != 0;
        return ApplyWriteParameters();
    case CDRCAP_SETWRITESPEED:
    case CDRCAP_WRITESPEED:
        // Whole factors only: 1200 gives 8, and a value below 150 gives 0.
        m_nWriteSpeedFactor = int(value / 150);
        return ApplySpeeds(1);
    case CDRCAP_READSPEED:
        m_nReadSpeedFactor = int(value / 150);
        return ApplySpeeds(0);
    default:
        return CCdrDriver::SetCapability(id, value);
    }
}

int CStdRecDriver::ApplySpeeds(int) {
    // The fastest-speed setting asks for a huge factor: it becomes 0xFFFF, which the drive
    // takes as its own maximum, instead of overflowing.
    auto kbytesPerSecond = [](int factor) -> unsigned {
        // One factor is 361500 / 2048, about 176.5, so factor 8 gives 1412, which
        // ReadCapabilitiesPage divides back to 8. The product is 64 bits wide because an int would
        // overflow from factor 5941 on.
        long long value = static_cast<long long>(factor) * 361500 / 2048;
        return value < 0 ? 0u : value > 0xFFFF ? 0xFFFFu : static_cast<unsigned>(value);
    };
    // SET CD SPEED carries the read and write speed together, so changing one sends the stored
    // factor of the other again.
    BYTE cdb[12] = {0xBB};
    PutBE16(cdb + 2, kbytesPerSecond(m_nReadSpeedFactor));
    PutBE16(cdb + 4, kbytesPerSecond(m_nWriteSpeedFactor));
    return RunMapped(nullptr, sizeof(cdb), cdb, 30000, kDirNone);
}

// ---------------------------------------------------------------------------------------------
// The write parameters page

int CStdRecDriver::ReadWriteParameters(BYTE* page) {
    // The caller's array must hold kPageBufferBytes. On success it is ready to be edited and
    // handed to WriteWriteParameters.
    memset(page, 0, kPageBufferBytes);
    CBuffer* buffer = GetBuffer(page, IsPacket() ? 64 : kPageBufferBytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = IsPacket() ? ModeSensePacket(5, buffer, 30000) : ModeSense6(5, buffer, 30000);
    delete buffer;
    if (result != 0)
        return result;
    // The mode data length and medium type are reported by the drive but have to go back as zero.
    // The 6-byte form also declares its one 8-byte block descriptor, which matches the header
    // length of 12.
    if (IsPacket()) {
        page[0] = page[1] = page[2] = 0;
    } else {
        page[0] = page[1] = 0;
        page[3] = 8;
    }
    return 0;
}

int CStdRecDriver::WriteWriteParameters(BYTE* page) {
    // The page's own length byte excludes its first two bytes, hence the + 2: a length of 50
    // behind a 12-byte header gives 64 bytes. That length came from the drive, so it is capped to
    // the array.
    int bytes = m_nModeHeaderLength + PageByte(page, 1) + 2;
    bytes = std::min(bytes, IsPacket() ? 64 : kPageBufferBytes);
    CBuffer* buffer = GetBuffer(page, unsigned(bytes));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = IsPacket() ? ModeSelectPacket(5, buffer, 30000) : ModeSelect6(5, buffer, 30000);
    delete buffer;
    return result;
}

int CStdRecDriver::ApplyWriteParameters() {
    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    // Bit 4 is the test-write bit. The page is read first so that its other settings go back as
    // the drive had them.
    PageByte(page, 2) = BYTE((PageByte(page, 2) & ~0x10) | (m_nTestWrite ? 0x10 : 0));
    return WriteWriteParameters(page);
}

// ---------------------------------------------------------------------------------------------
// Block sizes and read modes

int CStdRecDriver::SetBlockSize(int blockSize, int trackMode) {
    // Only the header and block descriptor travel in both directions, with no page bytes behind
    // them. The descriptor holds the block length big-endian in bytes 9 to 11, so 2336 is sent as
    // 00 09 20.
    BYTE header[12] = {};
    CBuffer* buffer = GetBuffer(header, sizeof(header));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ModeSense6(5, buffer, 30000);
    if (result == 0) {
        header[0] = header[1] = 0;
        header[3] = 8;
        header[9] = BYTE(blockSize >> 16);
        header[10] = BYTE(blockSize >> 8);
        header[11] = BYTE(blockSize);
        // TRM_ILLEGAL_MODE means no particular track mode and keeps the density the drive
        // reported; a mode without a table row gets density 0.
        if (trackMode != TRM_ILLEGAL_MODE) {
            const TRACKMODEROW* row = TrackModeRow(trackMode);
            header[4] = BYTE(row ? row->wDensity : 0);
        }
        result = ModeSelect6(5, buffer, 60000);
    }
    delete buffer;
    // Updated only after success, so that the member keeps matching the drive.
    if (result == 0)
        m_nBlockSize = blockSize;
    return result;
}

int CStdRecDriver::SetReadMode(int trackMode, int flags) {
    switch (trackMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
        // Data is delivered unswapped. A mode outside both case groups leaves the swap setting as
        // it was.
        m_nAudioSwap = 0;
        break;
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        // The swap value and the limit of factor 4 depend on the model, and a model named in no
        // branch keeps its current swap value. The limit lowers the stored factor only; no speed
        // command is sent from here.
        if (IsRicohList()) {
            m_nAudioSwap = 3;
            m_nReadSpeedFactor = std::min(m_nReadSpeedFactor, 4);
        } else if (IsModel(g_capsSony928)) {
            m_nAudioSwap = 1;
            flags &= ~0xFFFF;
        } else if (IsModel(g_capsPhilips3610)) {
            m_nAudioSwap = 3;
        } else if (IsYamaha401Family()) {
            m_nReadSpeedFactor = std::min(m_nReadSpeedFactor, 4);
            m_nAudioSwap = 1;
        } else if (IsModel(g_capsYamaha400)) {
            m_nAudioSwap = 1;
        }
        break;
    default:
        break;
    }
    return CCdrDriver::SetReadMode(trackMode, flags);
}

// ---------------------------------------------------------------------------------------------
// Reading

int CStdRecDriver::ReadCDCmd(CBuffer* buffer, int lba, int count, int sectorType, int flags,
                             int subChannel) {
    if (!buffer)
        return CDR_NO_BUFFER;
    // The sector type sits in bits 2 to 4 of byte 1 and the block count takes three bytes. The
    // flags go unchanged into byte 9, where they select the parts of the sector to return.
    BYTE cdb[12] = {0xBE, BYTE((sectorType & 7) << 2)};
    PutBE32(cdb + 2, unsigned(lba));
    cdb[6] = BYTE(count >> 16);
    cdb[7] = BYTE(count >> 8);
    cdb[8] = BYTE(count);
    cdb[9] = BYTE(flags);
    // A sub-channel of 1 asks for the formatted Q data, which adds 16 bytes to each block; other
    // values ask for none.
    cdb[10] = subChannel == 1 ? 2 : 0;
    return RunMapped(buffer, sizeof(cdb), cdb, 180000, kDirIn);
}

int CStdRecDriver::ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int) {
    // Type 1 restricts the read to audio sectors.
    int result = ReadCDCmd(buffer, lba, count, 1, 0xF8, kind == 1 ? 1 : 0);
    if (result == 0 && kind == 1 && !IsModel(g_capsSony928) && buffer) {
        // The drive delivers the Q data in binary; callers expect it as on the disc, in BCD.
        BYTE* data = buffer->Lock();
        // Each block is 2352 audio bytes and 16 bytes of Q data. The loop is bounded by the buffer
        // as well as by the count, so a short buffer is not overrun.
        unsigned long blocks = buffer->GetSize() / 2368;
        for (unsigned long b = 0; b < blocks && b < unsigned(count); ++b) {
            BYTE* q = data + b * 2368 + 2352;
            // Byte 0 holds the control and address bits, not a number, and stays. Bytes 1 to 9 are
            // track, index and the two times.
            for (int k = 1; k <= 9; ++k)
                q[k] = ToBcd(q[k]);
        }
        buffer->Unlock();
    }
    return result;
}

int CStdRecDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    unsigned long size = buffer ? buffer->GetSize() : 0;
    BYTE cdb[10] = {0x43, 0, BYTE(fullToc ? 2 : 0), 0, 0, 0, BYTE(startTrack & 0x7F)};
    PutBE16(cdb + 7, unsigned(size));
    int result = RunMapped(buffer, sizeof(cdb), cdb, timeoutMs, kDirIn);
    if (result == 0 && fullToc && size > 4) {
        // The full TOC arrives in binary; this driver's callers read its times as BCD.
        BYTE* data = buffer->Lock();
        // The length field does not count its own two bytes: a header with three descriptors is 4
        // + 3 * 11 = 37 bytes and states 35. The smaller of answer and buffer bounds the loop.
        unsigned long answered = std::min<unsigned long>(size, ((data[0] << 8) | data[1]) + 2ul);
        for (unsigned long offset = 4; offset + 11 <= answered; offset += 11) {
            BYTE* d = data + offset;
            // These are the two minute, second and frame groups. For the points 0xA0 and 0xA1,
            // byte 8 is a track number and becomes BCD too; the point itself, byte 3, is left
            // alone.
            for (int k : {4, 5, 6, 8, 9, 10})
                d[k] = ToBcd(d[k]);
        }
        buffer->Unlock();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Disc queries

int CStdRecDriver::FirstWriteableAddress(int, int* lba) {
    BYTE answer[28] = {};
    // Track 255 asks for the track still open for writing. Its number is kept in m_nTrackCounter,
    // and its next writable address is in bytes 12 to 15.
    int result = ReadTrackInfoCmd(255, answer, sizeof(answer), 30000);
    if (result == 0) {
        m_nTrackCounter = answer[2];
        if (lba)
            *lba = GetBE32(answer + 12);
    } else if (lba) {
        *lba = 0;
    }
    return result;
}

int CStdRecDriver::GetCapacity(int* blocks) {
    if (!blocks)
        return CDR_PARAMETER;
    BYTE answer[28] = {};
    int result = ReadTrackInfoCmd(255, answer, sizeof(answer), 30000);
    if (result == 0) {
        // Next writable address and free blocks; wild answers wrap instead of overflowing.
        *blocks = int(DWORD(GetBE32(answer + 12)) + DWORD(GetBE32(answer + 16)));
        return 0;
    }
    // READ CAPACITY is the fallback when the track query fails. If it fails too, *blocks is left
    // untouched.
    BYTE capacity[8] = {};
    const BYTE cdb[10] = {0x25};
    result = RunMappedOn(capacity, sizeof(capacity), sizeof(cdb), cdb, 30000, kDirIn);
    if (result == 0)
        *blocks = GetBE32(capacity);
    return result;
}

int CStdRecDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    BYTE answer[28] = {};
    int result = ReadTrackInfoCmd(track, answer, sizeof(answer), 30000);
    if (result != 0)
        return result;
    if (start)
        *start = GetBE32(answer + 8);
    if (length)
        *length = GetBE32(answer + 24);
    if (dataMode) {
        // Bit 2 of the control field marks a data track; without it the track is audio, reported
        // as 15. A data mode other than 1 or 2 is reported as 0 and is not an error.
        if (!(answer[5] & 0x04)) {
            *dataMode = 15;
        } else {
            int mode = answer[6] & 0x0F;
            *dataMode = (mode == 1 || mode == 2) ? mode : 0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Device commands

int CStdRecDriver::StopPlayScan() {
    const BYTE cdb[10] = {0x4E};
    return RunMapped(nullptr, sizeof(cdb), cdb, 30000, kDirNone);
}

int CStdRecDriver::Rezero() {
    // This model has its queue aborted before the rezero command, which gets two minutes; the
    // others are sent a stop command instead.
    if (IsModel(g_capsRicohS)) {
        AbortQueue();
        return RezeroCmd(120000);
    }
    return StopPlayScan();
}

int CStdRecDriver::Blank(int type, int lba) {
    // The mask keeps the blanking type and the immediate bit 0x10. With that bit the command
    // returns at once and 30 seconds are enough; without it the command lasts as long as the
    // blanking, so it gets 40 minutes.
    BYTE cdb[12] = {0xA1, BYTE(type & 0x17)};
    PutBE32(cdb + 2, unsigned(lba));
    return RunMapped(nullptr, sizeof(cdb), cdb, (type & 0x10) ? 30000 : 2400000, kDirNone);
}

int CStdRecDriver::SynchronizeCacheCmd(int timeoutMs, bool immediate) {
    BYTE cdb[12] = {0x35, BYTE(immediate ? 0x02 : 0)};
    // One array serves both command lengths, with the bytes past the tenth left zero.
    return RunMapped(nullptr, IsPacket() ? 12 : 10, cdb, timeoutMs, kDirNone);
}

// Polls until the unit is ready or the time is up, and does not tell the caller which. With
// rollback set, the records of each poll are dropped; otherwise every failed poll may leave its
// own.
void CStdRecDriver::WaitUntilReady(unsigned timeoutMs, bool rollback) {
    std::unique_ptr<CScsiTimeout> timer(GetSCSITimeout());
    if (timer)
        timer->Start(timeoutMs);
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        int result = TestUnitReady();
        if (rollback)
            CKeloError::RollbackTo(mark);
        if (result == 0 || !timer || timer->Expired())
            break;
        Idle();
    }
}

// Reports success at once without sending a command.
int CStdRecDriver::WaitForTrack(int, int) {
    return 0;
}
