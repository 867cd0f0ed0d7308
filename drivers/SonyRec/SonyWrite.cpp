// Track-at-once and disc-at-once writing of the Sony recorders.
#include "drivers/SonyRec/SonyDaoList.h"
#include "drivers/SonyRec/SonyDriver.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Sony.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DaoRecords.h"
#include "platform/win32/Clock.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

using daorecords::AllZero;
using namespace mmc;
using namespace mmc::sony;
using mmc::vendor::ListByte;

constexpr const char* kSource = "SonyTAO";
constexpr int kLinePause = 494;
constexpr int kLineTrackPage = 490;

constexpr int kTimeoutDiscPageMs = 90000;
constexpr int kTimeoutStartTrackMs = 300000;
constexpr int kTrackInfoBytes = 512;

// Codes of the track status that page 0x23 reports before writing (no text in the error table).
constexpr int kNoWritableTrack = -1168;
constexpr int kTrackStatusFour = -1167;

int TrackStatusCode(int status) {
    switch (status) {
    case 1:
        return 0;
    case 2:
    case 3:
        return CDR_RESERVED_TRACK_PRESENT;
    case 4:
        return kTrackStatusFour;
    case 8:
        return CDR_DAMAGED_TRACK_PRESENT;
    default:
        return kNoWritableTrack;
    }
}

} // namespace

bool CSonyDriver::FormOfMode(int trackMode, int* blockSize, int* form) const {
    switch (trackMode) {
    case TRM_DATA_MODE1:
        *form = kFormMode1;
        *blockSize = 2048;
        return true;
    case TRM_DATA_MODE2_FORM1_SUB:
        *form = kFormMode2Xa;
        *blockSize = 2056;
        return true;
    case TRM_DATA_MODE2_FORM1_NOSUB:
        *form = kFormMode2Xa;
        *blockSize = 2048;
        return true;
    case TRM_DATA_MODE2_2336:
        *form = kFormMode2Xa;
        *blockSize = 2336;
        return true;
    case TRM_DATA_RAW_MODE1:
        *form = kFormMode1;
        *blockSize = 2352;
        return true;
    case TRM_DATA_RAW_MODE2:
        *form = (m_nSessionFormat == 0x10 || m_nSessionFormat == 0x20) ? kFormMode2Xa : kFormMode2;
        *blockSize = 2352;
        return true;
    case TRM_AUDIO_NOPRE:
        *form = kFormAudio;
        *blockSize = 2352;
        return true;
    case TRM_AUDIO_PRE:
        *form = kFormAudioPreEmphasis;
        *blockSize = 2352;
        return true;
    case TRM_DATA_IDENTIFY_MODE1OR2:
        *form = kFormAudio; // the block size stays as it was
        return true;
    default:
        return false;
    }
}

int CSonyDriver::StartTrack(int size, TRACKINFO* info) {
    if (m_nDaoActive)
        return size >= kTrackInfoBytes && info ? 0 : CDR_INVALID_TRACKINFO;
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;

    if (m_pDaoInfo && m_pCueSheet)
        info->pregapToSend = 0;
    if (info->trackNumber == 0)
        ++m_nSessionTracks;
    else
        m_nSessionTracks = info->trackNumber;
    m_nOpenMode = info->writeMode;

    SetWriteCache(true);
    int result = OpenTrack(info);
    DropPending();
    if (result != 0) {
        SetWriteCache(false);
        return result;
    }
    m_nWriteState = 1;
    m_nFirstError = 0;
    return 0;
}

int CSonyDriver::OpenTrack(TRACKINFO* info) {
    // The disc page selects the track the drive will write next.
    BYTE disc[kDiscListBytes];
    int result = ReadPage(kPageDisc, disc, sizeof(disc));
    if (result != 0)
        return result;
    BYTE* discPage = disc + ListByte(0);
    discPage[kDiscSelectedTrack] = discPage[kDiscNextTrack];
    m_nTrackNumber = discPage[kDiscNextTrack];
    if (m_pDaoInfo && m_pCueSheet)
        discPage[kDiscSessionFormat] = m_pDaoInfo->sessionFormat;
    else if (m_nDiscStarted && m_nSessionFormat != kNoSessionFormat)
        discPage[kDiscSessionFormat] = BYTE(m_nSessionFormat);
    result = WritePage(kPageDisc, disc, sizeof(disc), kTimeoutDiscPageMs);
    if (result != 0)
        return result;

    // The track page: the form and block size of the track, and its pregap.
    BYTE track[kTrackListBytes];
    result = ReadPage(kPageTrack, track, sizeof(track));
    if (result != 0)
        return result;
    BYTE* page = track + ListByte(0);
    page[kTrackIsNext] = 0;
    int blockSize = m_nBlockSize;
    int form = 0;
    if (!FormOfMode(info->writeMode, &blockSize, &form))
        return CDR_INVALID_TRACKMODE;
    result = TrackStatusCode(page[kTrackStatus]);
    if (result != 0)
        return result;
    (void)PutBE24(std::span<BYTE>(track, sizeof(track)), mmc::vendor::kListBlockLength,
                  std::uint32_t(blockSize));
    BYTE flags = BYTE(page[kTrackForm] & kFormFlagsMask);
    if (flags == kFormFlagsMask)
        flags = kFormCopyOnce;
    page[kTrackForm] = BYTE(form | ((info->control & 0x02) ? kFormCopyPermitted : flags));
    page[kTrackIsNext] = 0;

    int pause = info->indexLength[0];
    if (pause != 150) {
        if (info->sourceHasPregap)
            info->pregapToSend = 0;
        int previous = m_nSessionTracks <= 1 ? TRM_ILLEGAL_MODE : m_nOpenMode;
        CAPVALUE least = (CAPVALUE(previous) << 16) + info->writeMode;
        CAPVALUE most = least;
        int asked = GetCapability(CDRCAP_MINPAUSE, &least);
        if (asked == 0)
            asked = GetCapability(CDRCAP_MAXPAUSE, &most);
        if (asked != 0 && asked != CDR_CAP_UNKNOWN) {
            LogError(kSource, kLinePause, asked);
            return asked;
        }
        if (asked != 0)
            least = most = 150;
        if (pause < least || pause > most || least == most) {
            LogError(kSource, kLinePause, CDR_INVALID_PAUSE);
            return CDR_INVALID_PAUSE;
        }
        int extra = std::max(pause - 150, -150);
        if (m_nTestWrite && m_nSessionTracks >= 2) {
            CAPVALUE low = (CAPVALUE(TRM_ILLEGAL_MODE) << 16) + info->writeMode;
            CAPVALUE high = low;
            if (GetCapability(CDRCAP_MINPAUSE, &low) == 0 &&
                GetCapability(CDRCAP_MAXPAUSE, &high) == 0)
                extra = std::clamp(extra, int(low) - 150, int(std::max(low, high)) - 150);
        }
        if (page[kTrackNumber] == 1)
            extra = 0;
        std::uint32_t pregap = 0;
        (void)ReadBE32(std::span<const BYTE>(track, sizeof(track)), ListByte(kTrackPregap), pregap);
        (void)PutBE32(std::span<BYTE>(track, sizeof(track)), ListByte(kTrackPregap),
                      pregap + std::uint32_t(extra));
    }
    result = WritePage(kPageTrack, track, sizeof(track), kTimeoutDiscInfoMs);
    if (result != 0) {
        LogError(kSource, kLineTrackPage, result);
        return result;
    }

    m_nBlockSize = blockSize;
    info->blockSize = blockSize;
    result = SetBlockSize(blockSize, TRM_ILLEGAL_MODE);
    if (result == 0)
        result = ApplySpeeds(1);
    if (result == 0)
        result = WriteMethod(kMethodTrackAtOnce);
    if (result == 0) {
        result = WriteCodes(nullptr, info->isrc[0] ? info->isrc : nullptr);
        if (result == CDR_NOT_IMPLEMENTED)
            result = 0;
    }
    if (result != 0)
        return result;

    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    return RunMapped(nullptr, CdbStartTrack(), kTimeoutStartTrackMs, kDirNone);
}

int CSonyDriver::EndTrack() {
    return CloseTrack(false);
}

int CSonyDriver::AbortTrack() {
    return CloseTrack(true);
}

int CSonyDriver::CloseTrack(bool abort) {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    m_nOpenMode = TRM_ILLEGAL_MODE;
    if (abort)
        m_nSessionTracks = 0;
    if (m_nDaoActive)
        return 0;

    int result = 0;
    if (abort) {
        AbortCmdQueue(nullptr);
    } else {
        result = FlushPending();
    }
    DropPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;

    bool afterUnderrun = m_nFirstError == CDR_BUFFER_UNDERRUN || result == CDR_BUFFER_UNDERRUN;
    // A track whose data failed for another reason is left as the failure left it: closing it
    // would mark it whole. (A track an underrun cut short is closed as the drive wants it.)
    if (!afterUnderrun && (result != 0 || m_nFirstError != 0)) {
        m_nWriteState = 0;
        SetWriteCache(false);
        return abort ? 0 : result;
    }

    const Cdb close = CdbCloseTrack(BYTE(m_nTrackNumber));
    if (!afterUnderrun) {
        int closed = RunMapped(nullptr, close, kTimeoutCloseTrackMs, kDirNone);
        afterUnderrun = closed == CDR_BUFFER_UNDERRUN;
        if (result == 0)
            result = closed;
    }
    if (afterUnderrun && !m_nTestWrite) {
        // The drive closes a track cut short by an underrun once it is ready again.
        if (result == 0 || result == CDR_BUFFER_UNDERRUN) {
            int ready = WaitUntilReady(kTimeoutCloseTrackMs);
            if (ready != 0 && result == 0)
                result = ready;
        }
        CKeloError* mark = CKeloError::GetLast();
        RunMapped(nullptr, CdbCloseAfterUnderrun(BYTE(m_nTrackNumber)), kTimeoutCloseTrackMs,
                  kDirNone);
        CKeloError::RollbackTo(mark);
    }
    // A drive takes a while to close a track; the next command waits until it is ready again,
    // for a bounded time: a drive that never is ends the track with its answer.
    int ready = WaitUntilReady(kTimeoutCloseTrackMs);
    if (result == 0)
        result = ready;
    if (result != 0 && !abort)
        TrackCloseFailed();
    m_nWriteState = 0;
    int cache = SetWriteCache(false);
    return result != 0 ? result : cache;
}

int CSonyDriver::Fixation(int size, FIXINFO* info) {
    m_nOpenMode = TRM_ILLEGAL_MODE;
    m_nSessionTracks = 0;
    if (!info || size < int(sizeof(FIXINFO)))
        return CDR_INVALID_FIXINFO;
    if (SessionBroken())
        return CDR_INVALID_WRITESTATE;
    if (m_nTestWrite)
        return 0;
    int result =
        RunMapped(nullptr, sony::CdbFixation(info->nextSession == 0), kTimeoutFixationMs, kDirNone);
    // The lead-in and lead-out are written once the command has ended.
    if (result == 0)
        result = WaitUntilReady(kTimeoutFixationMs);
    return result;
}

int CSonyDriver::WriteCodes(const char*, const char*) {
    return CDR_NOT_IMPLEMENTED;
}

int CSonyRecorderCdu926::WriteCodes(const char* catalog, const char* isrc) {
    CBuffer* buffer = AllocBuffer(kCodesBytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    BYTE* data = buffer->Lock();
    memset(data, 0, kCodesBytes);
    buffer->Unlock();
    int result = RunMapped(buffer, CdbReadCodes(), kTimeoutCommandMs, kDirIn);
    if (result == 0) {
        data = buffer->Lock();
        if (!AllZero(catalog, 13)) {
            data[kCodesCatalogValid] = kCodeValid;
            memcpy(data + kCodesCatalog, catalog, 13);
        }
        if (!AllZero(isrc, 12)) {
            data[kCodesIsrcValid] = kCodeValid;
            memcpy(data + kCodesIsrc, isrc, 12);
        } else {
            memset(data + kCodesIsrcValid, 0, 13);
        }
        buffer->Unlock();
        result = RunMapped(buffer, CdbWriteCodes(), kTimeoutCommandMs, kDirOut);
    }
    DiscardBuffer(buffer);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Disc-at-once of the CDU920S and CDU924S

int CSonyRecorder::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    if (!info || !cue || int(info->lastTrack) < int(info->firstTrack))
        return CDR_PARAMETER;
    int blockSize = 0;
    switch (DaoTrack(info, 0)->writeMode) {
    case TRM_DATA_MODE1:
    case TRM_DATA_MODE2_FORM1_NOSUB:
        blockSize = 2048;
        break;
    case TRM_DATA_MODE2_FORM1_SUB:
        blockSize = 2056;
        break;
    case TRM_DATA_MODE2_2336:
        blockSize = 2336;
        break;
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
    case TRM_AUDIO_NOPRE:
    case TRM_AUDIO_PRE:
        blockSize = 2352;
        break;
    default:
        return CDR_INVALID_TRACKMODE;
    }
    const int size = SonyDaoListSize(cueBytes, info, cue);
    if (size == 0)
        return CDR_INVALID_TRACKINFO;

    BYTE disc[kDiscListBytes];
    int result = ReadPage(kPageDisc, disc, sizeof(disc));
    if (result != 0)
        return result;
    (void)PutBE24(std::span<BYTE>(disc, sizeof(disc)), mmc::vendor::kListBlockLength,
                  std::uint32_t(blockSize));
    disc[ListByte(kDiscValid)] = 0;
    disc[ListByte(kDiscSessionFormat)] = info->sessionFormat;
    result = WritePage(kPageDisc, disc, sizeof(disc), kTimeoutDiscInfoMs);
    if (result == 0)
        result = WriteMethod(kMethodDiscAtOnce);
    if (result != 0)
        return result;

    CBuffer* list = AllocBuffer(unsigned(size));
    if (!list)
        return CDR_NO_BUFFER;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    BYTE* data = list->Lock();
    memset(data, 0, size_t(size));
    int built = BuildSonyDaoList(cueBytes, info, cue, data, size,
                                 SonyListDate{now.wYear, now.wMonth, now.wDay});
    list->Unlock();
    if (built < 0) {
        DiscardBuffer(list);
        return built;
    }
    result = RunMapped(list, CdbParameterList(std::uint32_t(size)), kTimeoutDiscInfoMs, kDirOut);
    DiscardBuffer(list);
    if (result != 0)
        return result;
    m_nBlockSize = blockSize;
    m_nDaoActive = 1;
    m_nWriteState = 1;
    m_nFirstError = 0;
    return 0;
}

int CSonyRecorder::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return JoinAndWrite(buffer, bytes, blocks);
}

int CSonyRecorder::EndDAO() {
    if (!m_nDaoActive)
        return CDR_INVALID_WRITESTATE;
    int result = FlushPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    // The drive writes the lead-out once the last data is in; it answers ready after it.
    int ready = WaitUntilReady(kTimeoutLeadOutMs);
    if (result == 0)
        result = ready;
    DropPending();
    m_nDaoActive = 0;
    m_nWriteState = 0;
    return result;
}

int CSonyRecorder::AbortDAO() {
    QueueCmd(nullptr, sony::CdbAbortDao(), kTimeoutCommandMs, kDirNone);
    m_nDaoActive = 1;
    return EndDAO();
}
