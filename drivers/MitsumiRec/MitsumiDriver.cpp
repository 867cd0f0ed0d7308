#include "drivers/MitsumiRec/MitsumiDriver.h"

#include "drivers/MitsumiRec/MitsumiCue.h"
#include "drivers/MitsumiRec/MitsumiModels.h"
#include "errlist/KeloError.h"
#include "formats/mmc/ModePages.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace mmc;
using namespace vendortrack;

constexpr BYTE kOpStartTrack = 0xE0;
constexpr BYTE kOpWriteBlocks = 0xE1;
constexpr BYTE kOpFixate = 0xE2;
constexpr BYTE kOpWritable = 0xE3;
constexpr BYTE kOpVendorToc = 0xEB;
constexpr BYTE kOpCapacity = 0xEC;

constexpr BYTE kPageMethod = 0x21;
constexpr BYTE kPageForm = 0x22;
constexpr BYTE kPageSpeed = 0x23;
constexpr BYTE kTestBit = 0x10;

constexpr int kTimeoutStartTrackMs = 300000;
constexpr int kTimeoutWritableMs = 300000;
constexpr int kTimeoutCapacityMs = 60000;
constexpr int kTimeoutDaoWriteMs = 120000;
constexpr int kTimeoutDaoCueMs = 240000;
constexpr int kTimeoutReadyMs = 60000;

int Bcd(BYTE b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

} // namespace

CMitsumiDriver::CMitsumiDriver(int hostAdapter, int target) : CCdrDriver(hostAdapter, target) {
    UseSenseTable(g_MitsumiSenseTable);
    UseVendorCapabilities(g_MitsumiCaps);
}

CMitsumiDriver::~CMitsumiDriver() = default;

int CMitsumiDriver::GetCapability(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    switch (id) {
    case CDRCAP_DRIVERVERSION:
        return VendorDriverVersion(value);
    case CDRCAP_NEXTWRITESPEED:
        *value = *value > 300 ? 300 : *value > 150 ? 150 : 0;
        return 0;
    default:
        return CCdrDriver::GetCapability(id, value);
    }
}

int CMitsumiDriver::SetCapability(int id, CAPVALUE value) {
    if (SetVendorTestWrite(id, value))
        return 0;
    return CCdrDriver::SetCapability(id, value);
}

int CMitsumiDriver::StartTrackCode(int writeMode, int control) {
    int code = 0;
    switch (writeMode) {
    case TRM_DATA_MODE1:
        code = 1;
        break;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
        code = 2;
        break;
    case TRM_AUDIO_NOPRE:
        code = 4;
        break;
    case TRM_AUDIO_PRE:
        code = 5;
        break;
    default:
        return CDR_INVALID_TRACKMODE;
    }
    return (control & 0x02) ? code : code + 8;
}

int CMitsumiDriver::WritableCode(int trackMode) {
    switch (trackMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_RAW_MODE1:
        return 1;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
        return 2;
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        return 4;
    default:
        return CDR_INVALID_TRACKMODE;
    }
}

bool CMitsumiDriver::TrackForm(int writeMode, int* form, int* blockSize) {
    struct Row {
        int form, block;
    };
    static const Row kRows[] = {{1, 2048},  {2, 2056},  {2, 2048}, {2, 2336}, {0, 0},
                                {10, 2352}, {10, 2352}, {4, 2352}, {4, 2352}};
    if (writeMode < 0 || writeMode > 8)
        return false;
    if (kRows[writeMode].block == 0)
        return false;
    *form = kRows[writeMode].form;
    *blockSize = kRows[writeMode].block;
    return true;
}

int CMitsumiDriver::GetCapacity(int* blocks) {
    BYTE answer[11] = {};
    Cdb cdb = VendorCdb(kOpCapacity, 10);
    cdb.bytes[8] = sizeof(answer);
    CKeloError* mark = CKeloError::GetLast();
    int capacity = 0;
    if (RunMappedOn(answer, sizeof(answer), cdb, kTimeoutCapacityMs, kDirIn) == 0) {
        capacity = (Bcd(answer[4]) * 60 + Bcd(answer[5])) * 75 + Bcd(answer[6]);
        if (capacity != 0)
            capacity -= 150;
    } else {
        // A disc without a session has no lead-out to report: READ CAPACITY tells.
        CKeloError::RollbackTo(mark);
    }
    if (capacity == 0)
        return vendortrack::Capacity(*this, blocks, kTimeoutCapacityMs);
    if (blocks)
        *blocks = std::max(capacity, 0);
    return 0;
}

int CMitsumiDriver::FirstWriteableAddress(int trackMode, int* lba) {
    int code = WritableCode(trackMode);
    if (code < 0)
        return code;
    Cdb cdb = VendorCdb(kOpWritable, 10);
    cdb.bytes[3] = BYTE(code);
    cdb.bytes[8] = 6;
    BYTE answer[6] = {};
    int result = RunMappedOn(answer, sizeof(answer), cdb, kTimeoutWritableMs, kDirIn);
    if (result == 0 && lba)
        *lba = int(GetBE(answer + 1, 4));
    return result;
}

int CMitsumiDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    return vendortrack::TrackExtent(*this, track, start, length, dataMode);
}

int CMitsumiDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    unsigned long size = buffer ? buffer->GetSize() : 0;
    Cdb cdb = VendorCdb(kOpVendorToc, 10);
    cdb.bytes[6] = BYTE(startTrack);
    cdb.bytes[7] = BYTE(size >> 8);
    cdb.bytes[8] = BYTE(size);
    cdb.bytes[9] = fullToc ? 0x40 : 0;
    return ExecMapped(buffer, cdb.length, cdb.data(), timeoutMs, kDirIn, 1);
}

int CMitsumiDriver::ReadCDDA(CBuffer* buffer, int lba, int count, int, int) {
    return buffer ? Read(buffer, lba, count) : 0;
}

int CMitsumiDriver::SetReadMode(int trackMode, int flags) {
    switch (trackMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        m_nAudioSwap = 0;
        break;
    default:
        break;
    }
    return CCdrDriver::SetReadMode(trackMode, flags);
}

// ---------------------------------------------------------------------------------------------
// Pages

template <class Change>
int CMitsumiDriver::ChangePage(BYTE page, int bytes, int pageLength, Change change) {
    BYTE data[kPageAt + 16] = {};
    if (bytes > int(sizeof(data)))
        return CDR_PARAMETER;
    int result = ModeSense6On(page, data, unsigned(bytes), kTimeoutCommandMs);
    if (result != 0)
        return result;
    data[kHeader6DataLength] = 0;
    data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
    if (pageLength > 0) {
        data[kPageAt] = page;
        data[kPageAt + 1] = BYTE(pageLength);
    }
    change(data);
    return ModeSelect6On(page, data, unsigned(bytes), kTimeoutBlockSizeMs);
}

int CMitsumiDriver::SetBlockSize(int blockSize, int trackMode) {
    const TRACKMODEROW* row = TrackModeRow(trackMode);
    return ChangePage(kPageMethod, kDescriptorBytes, 0, [&](BYTE* data) {
        if (trackMode != TRM_ILLEGAL_MODE)
            data[kDensityAt] = BYTE(row ? row->wDensity : 0);
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    });
}

int CMitsumiDriver::ApplyWriteParameters() {
    return ChangePage(kPageForm, kPageAt + 4, 2, [&](BYTE* data) {
        data[kPageAt + 2] = 0;
        data[kPageAt + 3] = BYTE((data[kPageAt + 3] & ~kTestBit) | (m_nTestWrite ? kTestBit : 0));
    });
}

int CMitsumiDriver::ApplySpeeds(int forWriting) {
    const int factor = forWriting ? m_nWriteSpeedFactor : m_nReadSpeedFactor;
    return ChangePage(kPageSpeed, kPageAt + 8, 6, [&](BYTE* data) {
        memset(data + kPageAt + 2, 0, 6);
        data[kPageAt + 2] = factor > 1 ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

int CMitsumiDriver::StartTrack(int size, TRACKINFO* info) {
    DropPending();
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;
    int result = ChangePage(kPageMethod, kPageAt + 8, 6, [&](BYTE* data) {
        memset(data + kPageAt + 2, 0, 6);
        data[kPageAt + 2] = 1;
    });
    if (result != 0)
        return result;
    int form = 0;
    int blockSize = 0;
    if (!TrackForm(info->writeMode, &form, &blockSize))
        return CDR_INVALID_TRACKMODE;
    const int code = StartTrackCode(info->writeMode, info->control);
    if (code < 0)
        return code;
    result = ChangePage(kPageForm, kPageAt + 16, 14, [&](BYTE* data) {
        memset(data + kPageAt + 2, 0, 14);
        data[kPageAt + 3] = BYTE(form);
    });
    if (result != 0)
        return result;
    m_nBlockSize = blockSize;
    info->blockSize = blockSize;
    result = SetBlockSize(blockSize, TRM_ILLEGAL_MODE);
    if (result == 0)
        result = ApplySpeeds(1);
    if (result == 0)
        result = ApplyWriteParameters();
    if (result != 0)
        return result;

    // The declared length: the indices from index 1 on, as many as the description holds.
    const int indices =
        std::clamp(int(info->indexCount), 0,
                   int(sizeof(info->indexLength) / sizeof(info->indexLength[0])) - 1);
    std::uint32_t blocks = 0;
    for (int i = 1; i <= indices; ++i)
        blocks += std::uint32_t(std::max(0, int(info->indexLength[i])));
    if (blocks > 0xFFFFFF)
        return CDR_INVALID_TRACKINFO;
    Cdb cdb = VendorCdb(kOpStartTrack, 10);
    cdb.bytes[5] = BYTE(code);
    PutBE(cdb.bytes.data() + 6, 3, blocks);
    result = RunMapped(nullptr, cdb, kTimeoutStartTrackMs, kDirNone);
    if (result != 0)
        return result;
    TrackWriteBegun();
    return 0;
}

int CMitsumiDriver::WriteBuffer(CBuffer* buffer) {
    if (DropUnlessWriting(buffer))
        return CDR_INVALID_WRITESTATE;
    const unsigned long blocks = vendortrack::WholeBlocks(*this, buffer);
    if (blocks == 0)
        return 0;
    Cdb cdb = VendorCdb(kOpWriteBlocks, 10);
    PutBE(cdb.bytes.data() + 2, 3, std::uint32_t(blocks));
    return QueueCmd(buffer, cdb, m_nDaoActive ? kTimeoutDaoWriteMs : kTimeoutCommandMs, kDirOut);
}

int CMitsumiDriver::EndTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = FlushPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    m_nWriteState = 0;
    return result;
}

int CMitsumiDriver::AbortTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    DropPending();
    AbortCmdQueue(nullptr);
    m_nWriteState = 0;
    return 0;
}

int CMitsumiDriver::Fixation(int size, FIXINFO* info) {
    if (!info || size < int(sizeof(FIXINFO)))
        return CDR_INVALID_FIXINFO;
    if (m_nTestWrite)
        return 0;
    const int type = info->discType == 3 ? 3 : info->discType == 4 ? 4 : 1;
    Cdb cdb = VendorCdb(kOpFixate, 10);
    cdb.bytes[8] = BYTE((info->nextSession == 0 ? 8 : 0) + type);
    return RunMapped(nullptr, cdb, kTimeoutFixationMs, kDirNone);
}

// ---------------------------------------------------------------------------------------------
// Disc-at-once

int CMitsumiDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    int result = ChangePage(kPageMethod, kPageAt + 8, 6, [&](BYTE* data) {
        memset(data + kPageAt + 2, 0, 6);
        data[kPageAt + 2] = 2;
    });
    if (result == 0)
        result = ChangePage(kPageForm, kPageAt + 16, 14, [&](BYTE* data) {
            PutBE(data + kBlockLengthAt, 3, 2352);
            memset(data + kPageAt + 2, 0, 14);
            data[kPageAt + 3] = m_nTestWrite ? kTestBit : 0;
        });
    if (result == 0) {
        m_nBlockSize = 2352;
        result = ApplySpeeds(1);
    }
    if (result != 0)
        return result;

    const int length = GetMitsumiCueLength(cueBytes, info, cue);
    if (length <= 0 || length > 0xFFFFFF)
        return CDR_UNSPECIFIED;
    CBuffer* buffer = AllocBuffer(unsigned(length));
    if (!buffer)
        return CDR_NO_BUFFER;
    BYTE* data = buffer->Lock();
    memset(data, 0, size_t(length));
    result = BuildMitsumiCueSheet(cueBytes, info, cue, data, length);
    buffer->Unlock();
    if (result != 0) {
        DiscardBuffer(buffer);
        return result;
    }
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    Cdb cdb = VendorCdb(kOpStartTrack, 10);
    PutBE(cdb.bytes.data() + 2, 3, std::uint32_t(length));
    result = QueueCmd(buffer, cdb, kTimeoutDaoCueMs, kDirOut);
    if (result != 0)
        return result;
    m_nDaoActive = 1;
    m_nWriteState = 1;
    m_nFirstError = 0;
    return 0;
}

int CMitsumiDriver::EndDAO() {
    if (!m_nDaoActive)
        return CDR_INVALID_WRITESTATE;
    int result = FlushPending();
    // The lead-out: the drive is ready again when it is written; how long it takes does not
    // change the result.
    CKeloError* mark = CKeloError::GetLast();
    WaitUntilReady(kTimeoutReadyMs);
    CKeloError::RollbackTo(mark);
    DropPending();
    m_nDaoActive = 0;
    m_nWriteState = 0;
    return result;
}

int CMitsumiDriver::AbortDAO() {
    if (!m_nDaoActive)
        return CDR_INVALID_WRITESTATE;
    QueueCmd(nullptr, VendorCdb(kOpFixate, 10), kTimeoutCommandMs, kDirNone);
    return EndDAO();
}
