/*
 * Records a disc at once using write type 3, the raw type of the write parameters page, on top of
 * the packet driver. StartDAO patches that page and derives a start address before block 0 from
 * the disc information that GetCapability decodes; the cue sheet is checked for presence but not
 * sent. WriteBuffer then queues WRITE(10) commands, relying on the write state, block size and
 * running address that StartDAO leaves behind.
 */
#include "StdRec/StdRecRwDriver.h"

#include "kelocdr/CommandBytes.h"
#include "scsi/Buffer.h"

#include <cstring>

namespace {

using cdrbytes::PutBE32;

} // namespace

CStdRecRwDriver::CStdRecRwDriver(int hostAdapter, int target)
    : CStdRecPacketDriver(hostAdapter, target) {
    // CStdRecDriver::CloseTrack reads this flag: on packet drives it then waits for the track
    // after flushing the cache.
    m_bCloseWithWait = true;
}

CStdRecRwDriver::~CStdRecRwDriver() = default;

int CStdRecRwDriver::GetCapability(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    if (id != CDRCAP_DAOVALUE1 && id != CDRCAP_DAOVALUE2 && id != CDRCAP_LEADOUT)
        return CStdRecPacketDriver::GetCapability(id, value);
    BYTE info[32] = {};
    int result = ReadDiscInformation(info);
    if (result != 0)
        return result;
    if (id == CDRCAP_DAOVALUE1) // blocks from the last lead-in's start to 100:00:00
        *value = (99 - info[17]) * 4500 + (59 - info[18]) * 75 + (75 - info[19]);
    else if (id == CDRCAP_DAOVALUE2)
        *value = (info[2] & 0x03) == 0 ? 6750 : 2250;
    else
        *value = (info[21] * 60 + info[22]) * 75 + info[23] - 150;
    return 0;
}

int CStdRecRwDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    AbortCmdQueue(nullptr);
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    CAPVALUE leadIn = 0;
    GetCapability(CDRCAP_DAOVALUE1, &leadIn);
    // With a lead-in at 97:34:23 the capability yields 2 * 4500 + 25 * 75 + 52 = 10927, so writing
    // starts at -11077. If the query fails, leadIn stays 0 and the address is -150.
    m_nNextWriteAddress = -int(leadIn) - 150;
    if (!info || !cue || cueBytes <= 0)
        return CDR_UNSPECIFIED;
    const TRACKMODEROW* row = TrackModeRow(DaoTrack(info, 0)->writeMode);
    int blockSize = row ? row->wBlockSize : 0;
    if (blockSize == 0)
        return CDR_INVALID_TRACKINFO;

    BYTE page[kPageBufferBytes];
    int result = ReadWriteParameters(page);
    if (result != 0)
        return result;
    PageByte(page, 2) = BYTE((PageByte(page, 2) & 0xE0) | (m_nTestWrite ? 0x10 : 0) | 0x03);
    PageByte(page, 3) = BYTE((PageByte(page, 3) & 0x30) | (info->finalize ? 0 : 0xC0) |
                             (row->wTrackModeNibble & 0x0F));
    PageByte(page, 4) = BYTE((PageByte(page, 4) & 0xF0) | (row->wDataBlockType & 0x0F));
    PageByte(page, 8) = info->sessionFormat;
    result = WriteWriteParameters(page);
    if (result == 0) {
        m_nBlockSize = blockSize;
        m_nFirstError = 0;
        m_nDiscOpen = 1;
        m_nWriteState = 1;
    }
    return result;
}

int CStdRecRwDriver::WriteBuffer(CBuffer* buffer) {
    if (m_nWriteState != 1) {
        delete buffer;
        return CDR_INVALID_WRITESTATE;
    }
    unsigned long blocks =
        buffer && m_nBlockSize > 0 ? buffer->GetSize() / unsigned(m_nBlockSize) : 0;
    // Less than one whole block counts as success, but the buffer is still deleted, since it
    // belongs to this method from the call on.
    if (blocks == 0) {
        delete buffer;
        return 0;
    }
    BYTE cdb[12] = {0x2A};
    PutBE32(cdb + 2, unsigned(m_nNextWriteAddress));
    cdb[7] = BYTE(blocks >> 8);
    cdb[8] = BYTE(blocks);
    m_nNextWriteAddress += int(blocks);
    return QueueCmd(buffer, sizeof(cdb), cdb, m_nDiscOpen ? 240000 : 30000, kDirOut, 0, 0, 0);
}

int CStdRecRwDriver::WaitReady(int, int timeoutMs) {
    return PollUnitReady(timeoutMs, 500);
}
