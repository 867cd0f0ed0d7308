#include "kelocdr/DaoDriver.h"

#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/CueSheet.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/Sense.h"
#include "formats/mmc/VendorCue.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DaoRecords.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <cstring>
#include <memory>
#include <span>

namespace {

using daorecords::AllZero;
using daorecords::TrackRecords;

using namespace mmc;

constexpr const char* kDaoSource = "Daodrv";

// ISRC characters 1-5: each above "/" reduced by 0x30.
BYTE IsrcCode(char c) {
    return BYTE(c > '/' ? c - vendor::kCueIsrcOffset : c);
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
    CBuffer* buffer = AllocBuffer(vendor::kDaoValuesBytes);
    if (!buffer)
        return 0;
    BYTE* data = buffer->Lock();
    memset(data, 0, vendor::kDaoValuesBytes);
    buffer->Unlock();
    int result = RunMapped(buffer, ForInterface(CdbVendorDaoValues(vendor::kDaoValuesBytes)),
                           kTimeoutCommandMs, kDirIn);
    data = buffer->Lock();
    std::uint16_t answer = 0;
    if (!ReadBE16(std::span<const BYTE>(data, vendor::kDaoValuesBytes),
                  id == CDRCAP_DAOVALUE1 ? vendor::kDaoLeadIn : vendor::kDaoLeadOut, answer))
        answer = 0;
    *value = answer;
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
    // A block per track: its header, index 1 and the next start; and an address per further
    // index.
    int size = int(vendor::kCueSmallestBlock) * tracks;
    for (int i = 0; i < tracks; ++i) {
        int indices = DaoTrack(info, i)->indexCount;
        if (indices >= 2)
            size += int(vendor::kCueAddressBytes) * (indices - 1);
    }
    return size;
}

int CDaoDriver::BuildVendorCue(int cueBytes, const DAOINFO* info, const CUESHEET* cue, BYTE* out,
                               int size) {
    std::span<BYTE> layout(out, size_t(size));
    int entries = cueBytes / int(sizeof(CUESHEET));
    int tracks = TrackRecords(info);
    int block = 0;
    bool newBlock = true;
    int count = 0;
    int previousTrack = 0;
    int previousIndex = 0;
    bool anyTrack = false;
    int isrcTrack = -1;
    const int smallest = int(vendor::kCueSmallestBlock);
    const int addressBytes = int(vendor::kCueAddressBytes);

    // Writes one address of the current block; false when it would leave the buffer.
    auto putAddress = [&](int offset, int lba) {
        return block + offset + addressBytes <= size &&
               PutBE32(layout, size_t(block + offset), std::uint32_t(lba));
    };
    auto beginBlock = [&](const CUESHEET& entry, int track) {
        int i = track - int(info->firstTrack);
        const DAOTRACK* record =
            (track >= 1 && track <= 99 && i >= 0 && i < tracks) ? DaoTrack(info, i) : nullptr;
        BYTE* b = out + block;
        b[vendor::kCueControl] = BYTE(entry.ctlAdr >> cue::kControlShift);
        if (record && track != isrcTrack && !AllZero(record->isrc, 12)) {
            b[vendor::kCueControl] |= vendor::kCueIsrcValid;
            for (int k = 0; k < 5; ++k)
                b[vendor::kCueIsrcCharacters + k] = IsrcCode(record->isrc[k]);
            for (int k = 0; k < 7; ++k) {
                BYTE nibble = BYTE(record->isrc[5 + k] & 0x0F);
                b[vendor::kCueIsrcDigits + k / 2] |= (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
            }
        }
        isrcTrack = track;
        newBlock = false;
    };

    for (int e = 0; e < entries; ++e) {
        const CUESHEET& entry = cue[e];
        if (block + smallest > size)
            return CDR_INVALID_TRACKINFO;
        int track = entry.track == cue::kLeadOut ? cue::kLeadOut : int(FromBcd(entry.track));
        int index = int(FromBcd(entry.index));
        if (entry.ctlAdr == 0 || track == cue::kLeadIn || (track == 1 && index == 0)) {
            previousTrack = track;
            previousIndex = index;
            continue;
        }
        bool leadOut = track == cue::kLeadOut;
        if (newBlock && !leadOut)
            beginBlock(entry, track);

        int lba =
            cue::AddressOf(FromBcd(entry.minute), FromBcd(entry.second), FromBcd(entry.frame));
        int first = int(vendor::kCueAddresses);
        int offset =
            (index == 1 && previousIndex == 0 && !leadOut) ? first : first + addressBytes * count;
        if (!putAddress(offset, lba))
            return CDR_INVALID_TRACKINFO;

        if (track == previousTrack || !anyTrack) {
            ++count;
        } else {
            // The block ends with the address just written, where the next track begins.
            int blockBytes = int(vendor::kCueAddresses) + addressBytes * (count + 1);
            if (!PutBE16(layout, size_t(block) + vendor::kCueBlockSize, std::uint32_t(blockBytes)))
                return CDR_INVALID_TRACKINFO;
            block += blockBytes;
            newBlock = true;
            count = 0;
            if (index != 0 && !leadOut) {
                if (block + smallest > size)
                    return CDR_INVALID_TRACKINFO;
                beginBlock(entry, track);
                if (!putAddress(first, lba))
                    return CDR_INVALID_TRACKINFO;
                count = 1;
            }
        }
        anyTrack = true;
        previousTrack = track;
        previousIndex = index;
    }
    return 0;
}

namespace {

bool IsMode2Mode(int mode) {
    return mode == TRM_DATA_MODE2_FORM1_SUB || mode == TRM_DATA_MODE2_FORM1_NOSUB ||
           mode == TRM_DATA_MODE2_2336 || mode == TRM_DATA_RAW_MODE2;
}

bool IsMode1Mode(int mode) {
    return mode == TRM_DATA_MODE1 || mode == TRM_DATA_RAW_MODE1;
}

bool IsAudioMode(int mode) {
    return mode == TRM_AUDIO_NOPRE || mode == TRM_AUDIO_PRE;
}

} // namespace

int CDaoDriver::VendorCueFlags(const DAOINFO* info, int checkLastTrack) {
    int tracks = TrackRecords(info);
    if (tracks <= 0)
        return CDR_INVALID_TRACKINFO;
    int first = DaoTrack(info, 0)->writeMode;
    int flags = vendor::kFlagsMode1;
    if (first == TRM_DATA_MODE1) {
        flags = vendor::kFlagsMode1;
    } else if (first == TRM_DATA_RAW_MODE1) {
        flags = vendor::kFlagsRawMode1;
    } else if (info->sessionFormat == kSessionCdda) {
        for (int i = 0; i < tracks; ++i)
            if (!IsAudioMode(DaoTrack(info, i)->writeMode))
                flags = vendor::kFlagsAudioThenData;
    } else if (info->sessionFormat == kSessionCdi) {
        flags = vendor::kFlagsCdi;
    } else if (info->sessionFormat == kSessionCdxa) {
        if (!IsMode2Mode(first))
            return CDR_PARAMETER;
        flags = vendor::kFlagsXa;
    } else {
        return CDR_INVALID_TRACKMODE;
    }
    if (checkLastTrack && first == TRM_DATA_MODE1) {
        int last = DaoTrack(info, tracks - 1)->writeMode;
        if (IsMode1Mode(last))
            flags += vendor::kFlagsLastMode1;
        else if (IsMode2Mode(last))
            flags += vendor::kFlagsLastMode2;
    }
    return flags;
}

int CDaoDriver::WriteCueSheet(int cueBytes, DAOINFO* info, CUESHEET* cue, int checkLastTrack) {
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

    m_nBlockSize = int(kRawBlockBytes);
    result = SetBlockSize(int(kRawBlockBytes), TRM_ILLEGAL_MODE);
    if (result == 0)
        result = ApplySpeeds(1);
    if (result == 0)
        result = ApplyWriteParameters();

    if (result == 0 && !AllZero(info->catalog, 13)) {
        if (IsPacket()) {
            // The catalog number in the write parameters page, behind the 8-byte header.
            BYTE page[60] = {};
            BYTE* fields = page + kModeHeader10Bytes;
            CBuffer* buffer = GetBuffer(page, sizeof(page));
            result = buffer ? ModeSensePacket(kPageWriteParameters, buffer, kTimeoutCommandMs)
                            : CDR_NO_BUFFER;
            if (result == 0) {
                page[kHeader10DataLength] = page[kHeader10DataLength + 1] = 0;
                page[kHeader10MediumType] = 0;
                fields[wp::kCatalogByte] |= wp::kValid;
                memcpy(fields + wp::kCatalogDigits, info->catalog, 13);
                fields[wp::kCatalogZero] = info->zero17;
                fields[wp::kCatalogFrame] = info->sessionFormat;
                result = ModeSelectPacket(kPageWriteParameters, buffer, kTimeoutCommandMs);
            }
            delete buffer;
        } else {
            // The vendor catalog page, behind the 4-byte header and a block descriptor.
            BYTE page[kModeHeader6WithDescriptorBytes + vendor::kCatalogPageBytes] = {};
            BYTE* fields = page + kModeHeader6WithDescriptorBytes;
            CBuffer* buffer = GetBuffer(page, sizeof(page));
            result = buffer ? ModeSense6(vendor::kPageCatalog, buffer, kTimeoutCommandMs)
                            : CDR_NO_BUFFER;
            if (result == 0) {
                page[kHeader6DataLength] = 0;
                page[kHeader6DescriptorLength] = kBlockDescriptorBytes;
                memset(fields, 0, vendor::kCatalogPageBytes);
                fields[0] = vendor::kPageCatalog;
                fields[kPageLength] = BYTE(vendor::kCatalogPageBytes - 2);
                fields[vendor::kCatalogValidByte] = vendor::kCatalogValid;
                for (int k = 0; k < 13; ++k) {
                    BYTE nibble = BYTE(info->catalog[k] & 0x0F);
                    fields[vendor::kCatalogDigits + k / 2] |=
                        (k % 2 == 0) ? BYTE(nibble << 4) : nibble;
                }
                result = ModeSelect6(vendor::kPageCatalog, buffer, kTimeoutCommandMs);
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
    result = QueueCmd(layout, ForInterface(CdbVendorCue(BYTE(flags), std::uint16_t(size))),
                      kTimeoutCommandMs, kDirOut);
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
    return RunMapped(nullptr, ForInterface(CdbSynchronizeCache(false)), timeoutMs, kDirNone);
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
        LogError(kDaoSource, 740, waited);
    if (result == 0)
        result = waited;

    int synced = SynchronizeCache(kTimeoutVendorDaoEndMs);
    if (result == 0)
        result = synced;

    if (result == 0) {
        // The drive writes the lead-out after the cache: wait until it answers ready again.
        const Cdb cdb = ForInterface(CdbTestUnitReady());
        std::unique_ptr<CScsiTimeout> overall(GetSCSITimeout());
        if (overall)
            overall->Start(kTimeoutLeadOutMs);
        DWORD pause = kFirstPollPauseMs;
        for (;;) {
            CKeloError* mark = CKeloError::GetLast();
            CScsiCmd* command =
                ExecAndWait(m_nHostAdapter, m_nTarget, nullptr, cdb.length, cdb.data(),
                            kTimeoutLeadOutMs, kDirNone, IsPacket(), this);
            if (!command) {
                result = CDR_NO_SCSI_COMMAND;
                break;
            }
            int status = SCSIGetCmdStatus(command);
            const CommandEnd end = ReadCommandEnd(command);
            // A drive still writing the lead-out answers that it is not ready yet, or aborts the
            // poll with a write append error: both are waited out. A recovered error is a ready
            // drive.
            // A drive that was reset meanwhile may not have written it: that answer ends the
            // wait as a failure.
            bool busy =
                (end == CommandEnd::NotYet && !ReportsReset(command)) ||
                (end == CommandEnd::Aborted && SCSIGetSenseCode(command) == kAscWriteAppendError);
            bool again = busy && !(overall && overall->Expired());
            if (end == CommandEnd::Recovered)
                status = 0;
            if (!again && status != 0) {
                SCSILogError(command, kDaoSource, 841);
                result = CDR_SCSI_ERROR;
            }
            SCSIReleaseCmd(command);
            if (!again)
                break;
            // Not ready yet: this poll's record goes, the last one tells.
            CKeloError::RollbackTo(mark);
            PauseBeforeNextPoll(pause);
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
    int synced = SynchronizeCache(kTimeoutVendorDaoEndMs);
    if (synced != 0)
        result = synced;
    CloseDaoState();
    return result;
}
