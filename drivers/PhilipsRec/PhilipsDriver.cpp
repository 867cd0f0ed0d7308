#include "drivers/PhilipsRec/PhilipsDriver.h"

#include "drivers/PhilipsRec/PhilipsModels.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/ModePages.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace mmc;
using namespace vendortrack;

constexpr BYTE kOpFirstWritable = 0xE2;
constexpr BYTE kOpTrackEntry = 0xE5;
constexpr BYTE kOpStartTrack = 0xE6;

constexpr BYTE kPageTrack = 0x21;
constexpr BYTE kPageSpeed = 0x23;
constexpr BYTE kPageIndices = 0x24;

constexpr int kSpeedPageBytes = 20;
constexpr int kTrackPageBytes = 12 + 14;
constexpr int kIndexPageLength = 197;
constexpr int kIndexPageBytes = 12 + 2 + kIndexPageLength;
constexpr int kMaxIndexLengths = 49;

constexpr int kTimeoutStartTrackMs = 300000;
constexpr int kTimeoutSyncMs = 300000;
constexpr int kTimeoutAbortSyncMs = 240000;
constexpr int kTimeoutCapacityMs = 60000;

} // namespace

CPhilipsDriver::CPhilipsDriver(int hostAdapter, int target, const CAPENTRY* model)
    : CDaoDriver(hostAdapter, target), m_pModel(model) {
    UseSenseTable(g_PhilipsSenseTable);
    UseVendorCapabilities(model);
}

CPhilipsDriver::~CPhilipsDriver() = default;

bool CPhilipsDriver::IsCdd2600() const {
    return m_pModel == g_PhilipsCapsC;
}

int CPhilipsDriver::GetCapability(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    switch (id) {
    case CDRCAP_DEVICECLASS:
        *value = reinterpret_cast<CAPVALUE>("IMS");
        return 0;
    case CDRCAP_DRIVERVERSION:
        return VendorDriverVersion(value);
    case CDRCAP_NEXTWRITESPEED:
        *value = *value > 300 ? 300 : *value > 150 ? 150 : 0;
        return 0;
    default:
        return CDaoDriver::GetCapability(id, value);
    }
}

int CPhilipsDriver::SetCapability(int id, CAPVALUE value) {
    if (SetVendorTestWrite(id, value))
        return 0;
    return CDaoDriver::SetCapability(id, value);
}

int CPhilipsDriver::GetCapacity(int* blocks) {
    BYTE answer[8] = {};
    int result = RunMappedOn(answer, sizeof(answer), CdbReadCapacity(), kTimeoutCapacityMs, kDirIn);
    if (result == 0 && blocks)
        *blocks = int(GetBE(answer, 4));
    return result;
}

int CPhilipsDriver::FirstWriteableAddress(int trackMode, int* lba) {
    BYTE kind = 0;
    switch (trackMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_RAW_MODE1:
        kind = 1;
        break;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE2:
        kind = 2;
        break;
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        kind = 4;
        break;
    default:
        return CDR_INVALID_TRACKMODE;
    }
    Cdb cdb = VendorCdb(kOpFirstWritable, 10);
    cdb.bytes[3] = kind;
    cdb.bytes[8] = 6;
    BYTE answer[6] = {};
    int result = RunMappedOn(answer, sizeof(answer), cdb, kTimeoutCapacityMs, kDirIn);
    if (result == 0 && lba)
        *lba = int(GetBE(answer + 1, 4));
    return result;
}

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

int CPhilipsDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    Cdb cdb = VendorCdb(kOpTrackEntry, 10);
    cdb.bytes[5] = BYTE(track);
    cdb.bytes[8] = 18;
    BYTE answer[18] = {};
    int result = RunMappedOn(answer, sizeof(answer), cdb, kTimeoutCommandMs, kDirIn);
    if (start)
        *start = int(GetBE(answer + 2, 4));
    if (length)
        *length = int(GetBE(answer + 6, 4));
    if (dataMode)
        *dataMode = answer[11] & 0x0F;
    return result;
}

int CPhilipsDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    unsigned long size = buffer ? buffer->GetSize() : 0;
    if (IsCdd2600()) {
        int result = CCdrDriver::ReadTOC(fullToc, startTrack, buffer, timeoutMs);
        if (result == 0 && fullToc && buffer) {
            // The drive answers the addresses of the full TOC in binary.
            BYTE* data = buffer->Lock();
            for (unsigned long at = 4; at + 11 <= size; at += 11)
                for (int k : {4, 5, 6, 8, 9, 10})
                    data[at + size_t(k)] = ToBcd(data[at + size_t(k)] % 100);
            buffer->Unlock();
        }
        return result;
    }
    Cdb cdb = VendorCdb(kOpReadToc, 10);
    cdb.bytes[6] = BYTE(startTrack);
    cdb.bytes[7] = BYTE(size >> 8);
    cdb.bytes[8] = BYTE(size);
    cdb.bytes[9] = fullToc ? 0x40 : 0;
    return ExecMapped(buffer, cdb.length, cdb.data(), timeoutMs, kDirIn, 1);
}

// ---------------------------------------------------------------------------------------------
// Pages

template <class Change> int CPhilipsDriver::ChangeSpeedPage(Change change) {
    BYTE data[kSpeedPageBytes] = {};
    int result = ModeSense6On(kPageSpeed, data, sizeof(data), kTimeoutCommandMs);
    if (result != 0)
        return result;
    data[kHeader6DataLength] = 0;
    data[kPageAt] = kPageSpeed;
    data[kPageAt + 1] = 6;
    change(data);
    return ModeSelect6On(kPageSpeed, data, sizeof(data), kTimeoutBlockSizeMs);
}

int CPhilipsDriver::SetBlockSize(int blockSize, int trackMode) {
    return ChangeSpeedPage([&](BYTE* data) {
        data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
        if (trackMode != TRM_ILLEGAL_MODE)
            data[kDensityAt] = 0;
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    });
}

int CPhilipsDriver::ApplyWriteParameters() {
    return ChangeSpeedPage([&](BYTE* data) { data[kPageAt + 2] = m_nTestWrite ? 1 : 0; });
}

int CPhilipsDriver::ApplySpeeds(int) {
    auto code = [this](int factor, int maximum) {
        factor = std::min(factor, maximum / int(kUserKBpsPerSpeed));
        return BYTE(factor <= 1 ? 1 : factor == 2 ? 2 : IsCdd2600() ? 6 : 4);
    };
    BYTE write = code(m_nWriteSpeedFactor, GetMaxWriteSpeed());
    BYTE read = code(m_nReadSpeedFactor, GetMaxReadSpeed());
    return ChangeSpeedPage([&](BYTE* data) {
        data[kPageAt + 3] = write;
        if (IsCdd2600())
            data[kPageAt + 5] = read;
    });
}

int CPhilipsDriver::SetReadMode(int trackMode, int flags) {
    m_nAudioSwap = 0;
    if ((trackMode == TRM_AUDIO_NOPRE || trackMode == TRM_AUDIO_PRE) && m_nReadSpeedFactor > 4)
        m_nReadSpeedFactor = 4;
    return CDaoDriver::SetReadMode(trackMode, flags);
}

int CPhilipsDriver::ReadAudio(CBuffer* buffer, int lba, int count, int kind) {
    Trace("ReadCDDA from LBA %d, len %d\r\n", lba, count);
    int result = RunMapped(buffer, CdbRead10(std::uint32_t(lba), std::uint16_t(count)),
                           kTimeoutCommandMs, kDirIn);
    if (result != 0 || !buffer)
        return result;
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
    switch (trackMode) {
    case TRM_DATA_MODE1:
        return 1;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
        return 2;
    case TRM_DATA_RAW_MODE1:
        return 9;
    case TRM_DATA_RAW_MODE2:
        return 10;
    case TRM_AUDIO_NOPRE:
        return 4;
    case TRM_AUDIO_PRE:
        return 5;
    default:
        return CDR_INVALID_TRACKMODE;
    }
}

int CPhilipsDriver::BuildIndexPage(const TRACKINFO& info, BYTE* page, int bytes) {
    // The description may claim more indices than it holds or the page takes.
    int count = std::clamp(int(info.indexCount) + 1, 1, kMaxIndexLengths);
    count = std::min(count, int(sizeof(info.indexLength) / sizeof(info.indexLength[0])));
    if (bytes < 3 + 4 * count)
        count = std::max(0, (bytes - 3) / 4);
    if (bytes < 3)
        return 0;
    page[0] = kPageIndices;
    page[1] = BYTE(kIndexPageLength);
    page[2] = BYTE(count);
    for (int i = 0; i < count; ++i)
        PutBE(page + 3 + 4 * i, 4, std::uint32_t(info.indexLength[i]));
    return count;
}

void CPhilipsDriver::PutIsrc(const char* isrc, BYTE* page) {
    for (int k = 0; k < 5; ++k) {
        char c = isrc[k];
        page[5 + k] = c > '/' ? BYTE((c + 16) & 0x3F) : 0;
    }
    for (int k = 0; k < 7; ++k) {
        BYTE nibble = BYTE(isrc[5 + k] & 0x0F);
        page[10 + k / 2] |= (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
    }
}

int CPhilipsDriver::StartTrack(int size, TRACKINFO* info) {
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;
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
    if (info->indexLength[0] != 150 || info->indexCount > 1 || raw) {
        BYTE data[kIndexPageBytes] = {};
        data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
        BuildIndexPage(*info, data + kPageAt, kIndexPageBytes - kPageAt);
        result = ModeSelect6On(kPageIndices, data, sizeof(data), kTimeoutBlockSizeMs);
        if (result != 0)
            return result;
        info->pregapToSend = info->indexLength[0];
    }

    BYTE data[kTrackPageBytes] = {};
    result = ModeSense6On(kPageTrack, data, sizeof(data), kTimeoutCommandMs);
    if (result != 0)
        return result;
    data[kHeader6DataLength] = 0;
    data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
    PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    BYTE* page = data + kPageAt;
    memset(page, 0, kTrackPageBytes - kPageAt);
    page[0] = kPageTrack;
    page[1] = BYTE(kTrackPageBytes - kPageAt - 2);
    page[3] = BYTE(code);
    if (IsCdd2600() && (info->control & 0x02))
        page[3] = BYTE(page[3] + 0x10 + 0x20);
    if (info->isrc[0] != 0)
        PutIsrc(info->isrc, page);
    result = ModeSelect6On(kPageTrack, data, sizeof(data), kTimeoutBlockSizeMs);
    if (result != 0)
        return result;

    result = RunMapped(nullptr, VendorCdb(kOpStartTrack, 10), kTimeoutStartTrackMs, kDirNone);
    if (result != 0)
        return result;
    m_nBlockSize = blockSize;
    info->blockSize = blockSize;
    TrackWriteBegun();
    return 0;
}

int CPhilipsDriver::WriteBuffer(CBuffer* buffer) {
    if (DropUnlessWriting(buffer))
        return CDR_INVALID_WRITESTATE;
    return vendortrack::QueueWrite(*this, buffer,
                                   m_nDaoActive ? kTimeoutDiscAtOnceWriteMs : kTimeoutCommandMs);
}

int CPhilipsDriver::EndTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    int result = FlushPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    CKeloError* mark = CKeloError::GetLast();
    int synced = SynchronizeCache(kTimeoutSyncMs);
    if (synced == CDR_DUMMY_BLOCKS_ADDED) {
        CKeloError::RollbackTo(mark);
        synced = 0;
    }
    if (result == 0)
        result = synced;
    m_nWriteState = 0;
    return result;
}

int CPhilipsDriver::AbortTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    DropPending();
    AbortCmdQueue(nullptr);
    CKeloError* mark = CKeloError::GetLast();
    int result = SynchronizeCache(kTimeoutAbortSyncMs);
    if (result == CDR_DUMMY_BLOCKS_ADDED) {
        CKeloError::RollbackTo(mark);
        result = 0;
    }
    m_nWriteState = 0;
    return result;
}

int CPhilipsDriver::Fixation(int size, FIXINFO* info) {
    if (!info || size < int(sizeof(FIXINFO)))
        return CDR_INVALID_FIXINFO;
    if (m_nTestWrite)
        return 0;
    return Fixate(*this, *info, StartedSessionType(int(info->discType)), kTimeoutFixationMs);
}
