#include "kelocdr/DaoDriver.h"

#include "errlist/KeloError.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* kSource = "Daodrv";

int FromBcd(BYTE value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

bool AllZero(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] != 0)
            return false;
    return true;
}

// The number of track records the information claims, or -1 when they do not fit its stated
// size: the record may come from a file, and a short one must not be read beyond its end.
int TrackRecords(const DAOINFO* info) {
    int tracks = int(info->lastTrack) - int(info->firstTrack) + 1;
    if (tracks <= 0)
        return 0;
    DWORD stated = GetDaoBE32(info->size);
    if (stated != 0 && stated < kDaoHeaderBytes + kDaoTrackBytes * size_t(tracks))
        return -1;
    return tracks;
}

// ISRC characters 1-5: each above "/" reduced by 0x30.
BYTE IsrcCode(char c) {
    return BYTE(c > '/' ? c - 0x30 : c);
}

} // namespace

CDaoDriver::CDaoDriver(int hostAdapter, int target) : CCdrDriver(hostAdapter, target) {}

CDaoDriver::~CDaoDriver() = default;

int CDaoDriver::GetCapability(int id, CAPVALUE* value) {
    if (id == CDRCAP_DAOVALUE1 || id == CDRCAP_DAOVALUE2)
        return QueryDaoValue(id, value);
    return CCdrDriver::GetCapability(id, value);
}

int CDaoDriver::QueryDaoValue(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    CBuffer* buffer = AllocBuffer(4);
    if (!buffer)
        return 0;
    BYTE* data = buffer->Lock();
    memset(data, 0, 4);
    buffer->Unlock();
    const BYTE cdb[12] = {0xEE, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    int result = RunMapped(buffer, IsPacket() ? 12 : 10, cdb, 30000, kDirIn);
    data = buffer->Lock();
    *value = id == CDRCAP_DAOVALUE1 ? GetDaoBE16(data) : GetDaoBE16(data + 2);
    buffer->Unlock();
    DiscardBuffer(buffer);
    return result;
}

int CDaoDriver::VendorCueSize(int cueBytes, const DAOINFO* info, const CUESHEET* cue) {
    if (!info || !cue || cueBytes < 1)
        return 0;
    int tracks = TrackRecords(info);
    if (tracks <= 0)
        return 0;
    int size = 20 * tracks;
    for (int i = 0; i < tracks; ++i) {
        int indices = DaoTrack(info, i)->indexCount;
        if (indices >= 2)
            size += 4 * (indices - 1);
    }
    return size;
}

int CDaoDriver::BuildVendorCue(int cueBytes, const DAOINFO* info, const CUESHEET* cue, BYTE* out,
                               int size) {
    int entries = cueBytes / int(sizeof(CUESHEET));
    int tracks = TrackRecords(info);
    int block = 0;
    bool newBlock = true;
    int count = 0;
    int previousTrack = 0;
    int previousIndex = 0;
    bool anyTrack = false;
    int isrcTrack = -1;

    // Writes one address of the current block; false when it would leave the buffer.
    auto putAddress = [&](int offset, int lba) {
        if (block + offset + 4 > size)
            return false;
        PutDaoBE32(out + block + offset, DWORD(lba));
        return true;
    };
    auto beginBlock = [&](const CUESHEET& entry, int track) {
        int i = track - int(info->firstTrack);
        const DAOTRACK* record =
            (track >= 1 && track <= 99 && i >= 0 && i < tracks) ? DaoTrack(info, i) : nullptr;
        BYTE* b = out + block;
        b[2] = BYTE(entry.ctlAdr >> 4);
        if (record && track != isrcTrack && !AllZero(record->isrc, 12)) {
            b[2] |= 0x80;
            for (int k = 0; k < 5; ++k)
                b[3 + k] = IsrcCode(record->isrc[k]);
            for (int k = 0; k < 7; ++k) {
                BYTE nibble = BYTE(record->isrc[5 + k] & 0x0F);
                b[8 + k / 2] |= (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
            }
        }
        isrcTrack = track;
        newBlock = false;
    };

    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        if (block + 20 > size)
            return CDR_INVALID_TRACKINFO;
        int track = entry.track == 0xAA ? 0xAA : FromBcd(entry.track);
        int index = FromBcd(entry.index);
        if (entry.ctlAdr == 0 || track == 0 || (track == 1 && index == 0)) {
            previousTrack = track;
            previousIndex = index;
            continue;
        }
        bool leadOut = track == 0xAA;
        if (newBlock && !leadOut)
            beginBlock(entry, track);

        int lba =
            (FromBcd(entry.minute) * 60 + FromBcd(entry.second)) * 75 + FromBcd(entry.frame) - 150;
        int offset = (index == 1 && previousIndex == 0 && !leadOut) ? 12 : 12 + 4 * count;
        if (!putAddress(offset, lba))
            return CDR_INVALID_TRACKINFO;

        if (track == previousTrack || !anyTrack) {
            ++count;
        } else {
            PutDaoBE16(out + block, WORD(16 + 4 * count));
            block += 16 + 4 * count;
            newBlock = true;
            count = 0;
            if (index != 0 && !leadOut) {
                if (block + 20 > size)
                    return CDR_INVALID_TRACKINFO;
                beginBlock(entry, track);
                putAddress(12, lba);
                count = 1;
            }
        }
        anyTrack = true;
        previousTrack = track;
        previousIndex = index;
    }
    return 0;
}

int CDaoDriver::VendorCueFlags(const DAOINFO* info, int checkLastTrack) {
    int tracks = TrackRecords(info);
    if (tracks <= 0)
        return CDR_INVALID_TRACKINFO;
    int first = DaoTrack(info, 0)->writeMode;
    int flags = 0;
    if (first == 0) {
        flags = 0;
    } else if (first == 5) {
        flags = 0x02;
    } else if (info->sessionFormat == 0x00) {
        for (int i = 0; i < tracks; ++i) {
            int mode = DaoTrack(info, i)->writeMode;
            if (mode != 7 && mode != 8)
                flags = 0x01;
        }
    } else if (info->sessionFormat == 0x10) {
        flags = 0x04;
    } else if (info->sessionFormat == 0x20) {
        if (first == 1 || first == 2 || first == 3 || first == 6)
            flags = 0x03;
        else
            return CDR_PARAMETER;
    } else {
        return CDR_INVALID_TRACKMODE;
    }
    if (checkLastTrack && first == 0) {
        int last = DaoTrack(info, tracks - 1)->writeMode;
        if (last == 0 || last == 5)
            flags += 0x10;
        else if (last == 1 || last == 2 || last == 3 || last == 6)
            flags += 0x20;
    }
    return flags;
}

int CDaoDriver::WriteCueSheet(int cueBytes, DAOINFO* info, CUESHEET* cue, int checkLastTrack) {
    BYTE cdb[12] = {0xED};
    int cdbLength = IsPacket() ? 12 : 10;
    int result = 0;
    m_nFirstError = 0;

    int size = 0;
    if (cueBytes && info && cue) {
        size = VendorCueSize(cueBytes, info, cue);
        if (size == 0)
            result = CDR_INVALID_TRACKINFO;
    } else {
        result = CDR_PARAMETER;
    }

    AbortCmdQueue(nullptr);
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    if (result != 0)
        return result;

    int flags = VendorCueFlags(info, checkLastTrack);
    if (flags < 0)
        return flags;
    m_nDaoDiscType = DaoTrack(info, 0)->writeMode;
    cdb[6] = BYTE(flags);

    m_nBlockSize = 2352;
    result = SetBlockSize(2352, 14);
    if (result == 0)
        result = ApplySpeeds(1);
    if (result == 0)
        result = ApplyWriteParameters();

    if (result == 0 && !AllZero(info->catalog, 13)) {
        if (IsPacket()) {
            BYTE page[60] = {};
            CBuffer* buffer = GetBuffer(page, sizeof(page));
            result = buffer ? ModeSensePacket(5, buffer, 30000) : CDR_NO_BUFFER;
            if (result == 0) {
                page[0] = page[1] = page[2] = 0;
                page[24] |= 0x80;
                memcpy(page + 25, info->catalog, 13);
                page[38] = info->zero17;
                page[39] = info->sessionFormat;
                result = ModeSelectPacket(5, buffer, 30000);
            }
            delete buffer;
        } else {
            BYTE page[22] = {};
            CBuffer* buffer = GetBuffer(page, sizeof(page));
            result = buffer ? ModeSense6(0x22, buffer, 30000) : CDR_NO_BUFFER;
            if (result == 0) {
                page[0] = 0;
                page[3] = 8;
                memset(page + 12, 0, 10);
                page[12] = 0x22;
                page[13] = 8;
                page[14] = 1;
                for (int k = 0; k < 13; ++k) {
                    BYTE nibble = BYTE(info->catalog[k] & 0x0F);
                    page[15 + k / 2] |= (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
                }
                result = ModeSelect6(0x22, buffer, 30000);
            }
            delete buffer;
        }
    }
    if (result != 0)
        return result;

    CBuffer* layout = AllocBuffer(unsigned(size));
    if (!layout)
        return CDR_NO_BUFFER;
    BYTE* data = layout->Lock();
    memset(data, 0, size_t(size));
    result = BuildVendorCue(cueBytes, info, cue, data, size);
    layout->Unlock();
    if (result != 0) {
        DiscardBuffer(layout);
        return result;
    }
    PutDaoBE16(cdb + 7, WORD(size));
    result = QueueCmd(layout, cdbLength, cdb, 30000, kDirOut, 0, 0, 0);
    if (result == 0) {
        m_nFirstError = 0;
        m_nDiscOpen = 1;
        m_nWriteState = 1;
        m_nDaoActive = 1;
    }
    return result;
}

int CDaoDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    return WriteCueSheet(cueBytes, info, cue, 1);
}

int CDaoDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    if (!m_nDiscOpen) {
        delete buffer;
        if (m_nFirstError == 0)
            m_nFirstError = CDR_INVALID_WRITESTATE;
        return CDR_INVALID_WRITESTATE;
    }
    return WriteTrack(buffer, bytes, blocks);
}

int CDaoDriver::SynchronizeCache(int timeoutMs) {
    const BYTE cdb[12] = {0x35};
    return RunMapped(nullptr, IsPacket() ? 12 : 10, cdb, timeoutMs, kDirNone);
}

void CDaoDriver::CloseDaoState() {
    DropPending();
    m_nDaoActive = 0;
    m_nDiscOpen = 0;
    m_nWriteState = 0;
}

int CDaoDriver::EndDAO() {
    int result = 0;
    if (m_pPending) {
        CBuffer* pending = m_pPending;
        m_pPending = nullptr;
        result = WriteBuffer(pending);
    }
    int waited = WaitCmdQueue();
    AbortCmdQueue(nullptr);
    if (waited != 0)
        LogError(kSource, 740, waited);
    if (result == 0)
        result = waited;

    int synced = SynchronizeCache(300000);
    if (result == 0)
        result = synced;

    if (result == 0) {
        // The drive writes the lead-out after the cache: wait until it answers ready again.
        const BYTE cdb[12] = {};
        std::unique_ptr<CScsiTimeout> overall(GetSCSITimeout());
        if (overall)
            overall->Start(60000);
        for (;;) {
            CScsiCmd* command = ExecAndWait(m_nHostAdapter, m_nTarget, nullptr, IsPacket() ? 12 : 6,
                                            cdb, 60000, kDirNone, IsPacket(), this);
            if (!command) {
                result = CDR_NO_SCSI_COMMAND;
                break;
            }
            int status = SCSIGetCmdStatus(command);
            bool again = status == 1 && SCSIGetHaStatus(command) == 0 &&
                         SCSIGetTaStatus(command) == 1 && SCSIGetSenseKey(command) == 0x0B &&
                         SCSIGetSenseCode(command) == 0x50 && !(overall && overall->Expired());
            if (!again && status != 0) {
                SCSILogError(command, kSource, 841);
                result = CDR_SCSI_ERROR;
            }
            SCSIReleaseCmd(command);
            if (!again)
                break;
            Idle();
        }
    }
    if (m_nFirstError != 0)
        result = m_nFirstError;
    CloseDaoState();
    return result;
}

int CDaoDriver::AbortDAO() {
    int result = m_nFirstError;
    if (result == 0 && !m_nWriteState)
        result = CDR_INTERNAL_STATE;
    AbortCmdQueue(nullptr);
    int synced = SynchronizeCache(300000);
    if (synced != 0)
        result = synced;
    CloseDaoState();
    return result;
}
