/*
 * Runs the recorder through its own commands and mode pages. Settings reach the drive through
 * ChangePage, which reads a page, lets the caller alter it and sends it back. Writing goes from
 * StartTrack or StartDAO through repeated WriteBuffer calls to the matching end or abort method,
 * with Fixation as a separate step after tracks. Data writes are queued, so an error may surface
 * in a later call. m_nWriteState and m_nDaoActive record which calls are allowed, and m_nBlockSize
 * holds the block length set for the current write.
 */
#include "drivers/MitsumiRec/MitsumiDriver.h"

#include "drivers/MitsumiRec/MitsumiCue.h"
#include "drivers/MitsumiRec/MitsumiInfo.h"
#include "drivers/MitsumiRec/MitsumiModels.h"
#include "errlist/KeloError.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Mitsumi.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace mmc;
using namespace mmc::mitsumi;
using namespace vendortrack;
using mmc::vendor::ListByte;

constexpr int kTimeoutStartTrackMs = 300000;
constexpr int kTimeoutWritableMs = 300000;
constexpr int kTimeoutCapacityMs = 60000;
// WriteBuffer uses this longer limit while m_nDaoActive is set and the general command timeout
// otherwise.
constexpr int kTimeoutDaoWriteMs = 120000;
constexpr int kTimeoutDaoCueMs = 240000;
constexpr int kTimeoutReadyMs = 60000;

// Reads the two halves as decimal digits, 0x59 giving 59; it does not check that each half is at
// most 9.
int Bcd(BYTE b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

constexpr CVendorDriverTraits kTraits = {
    .nextWriteSpeed = NextSpeedBelowDouble,
};

} // namespace

CMitsumiDriver::CMitsumiDriver(int hostAdapter, int target)
    : CVendorDriver(hostAdapter, target, g_MitsumiSenseTable, g_MitsumiCaps, kTraits) {}

CMitsumiDriver::~CMitsumiDriver() = default;

// The write format picks the base code, and a control byte without bit 0x02 adds kCodeNoCopy. The
// error for an unknown format is negative, which is how StartTrack tells it from a code.
int CMitsumiDriver::StartTrackCode(int writeMode, int control) {
    int code = 0;
    switch (writeMode) {
    case TRM_DATA_MODE1:
        code = kCodeMode1;
        break;
    case TRM_DATA_MODE2_FORM1_SUB:
    case TRM_DATA_MODE2_FORM1_NOSUB:
    case TRM_DATA_MODE2_2336:
    case TRM_DATA_RAW_MODE1:
    case TRM_DATA_RAW_MODE2:
        code = kCodeMode2;
        break;
    case TRM_AUDIO_NOPRE:
        code = kCodeAudio;
        break;
    case TRM_AUDIO_PRE:
        code = kCodeAudioPreEmphasis;
        break;
    default:
        return CDR_INVALID_TRACKMODE;
    }
    return (control & 0x02) ? code : code + kCodeNoCopy;
}

int CMitsumiDriver::WritableCode(int trackMode) {
    return vendortrack::FirstWritableCode(trackMode);
}

bool CMitsumiDriver::TrackForm(int writeMode, int* form, int* blockSize) {
    struct Row {
        int form, block;
    };
    // Indexed directly by writeMode, so the order of the rows matters. A block length of 0 marks a
    // mode without a form; in that case, as for a mode outside 0 to 8, the outputs are left
    // untouched.
    static const Row kRows[] = {{kFormMode1, 2048},
                                {kFormMode2, 2056},
                                {kFormMode2, 2048},
                                {kFormMode2, 2336},
                                {0, 0},
                                {kFormRaw, 2352},
                                {kFormRaw, 2352},
                                {kFormAudioBlocks, 2352},
                                {kFormAudioBlocks, 2352}};
    if (writeMode < 0 || writeMode > 8)
        return false;
    if (kRows[writeMode].block == 0)
        return false;
    *form = kRows[writeMode].form;
    *blockSize = kRows[writeMode].block;
    return true;
}

// The drive's own capacity command: the start of the disc's lead-out, less the 150 blocks before
// address 0 (0 stays 0).
int CMitsumiDriver::LeadOutCapacity(int* capacity) {
    BYTE answer[kCapacityBytes] = {};
    const int result =
        RunMappedOn(answer, sizeof(answer), CdbCapacity(), kTimeoutCapacityMs, kDirIn);
    if (result == 0) {
        // The lead-out comes as BCD minutes, seconds and frames, with 75 frames to a second:
        // 74:30:00 is (74 * 60 + 30) * 75 = 335250, less 150 gives 335100. A time under two
        // seconds turns out negative, which GetCapacity raises to 0.
        const BYTE* leadOut = answer + kCapacityLeadOut;
        *capacity = (Bcd(leadOut[0]) * 60 + Bcd(leadOut[1])) * 75 + Bcd(leadOut[2]);
        if (*capacity != 0)
            *capacity -= 150;
    }
    return result;
}

// Tries up to three sources, moving on only while the result is 0 and the capacity is still 0. A
// command that fails ends the search and its code is returned.
int CMitsumiDriver::GetCapacity(int* blocks) {
    int capacity = 0;
    int result = 0;
    CMitsumiSessionInfo sessions(this);
    if (sessions.SessionCount() >= 1 && sessions.UnfinishedSession() == 0)
        result = LeadOutCapacity(&capacity);
    // Without a closed session there is no lead-out to report: READ CAPACITY tells. A drive
    // that counts only the blocks written answers 0 for a blank disc, which would leave no room
    // on any: then the capacity command gives the disc's lead-out.
    if (result == 0 && capacity == 0) {
        result = vendortrack::Capacity(*this, &capacity, kTimeoutCapacityMs);
        if (result == 0 && capacity == 0)
            result = LeadOutCapacity(&capacity);
    }
    if (blocks)
        *blocks = std::max(capacity, 0);
    return result;
}

CDiscInfo* CMitsumiDriver::CreateDiscInfo() {
    auto* info = new CMitsumiDiscInfo(this);
    DumpDiscInfo(info);
    return info;
}

CSessionInfo* CMitsumiDriver::CreateSessionInfo() {
    auto* info = new CMitsumiSessionInfo(this);
    DumpMitsumiSessionInfo(info);
    return info;
}

CTrackInfo* CMitsumiDriver::CreateTrackInfo(int identifyModes) {
    return new CMitsumiTrackInfo(this, identifyModes);
}

// A track mode without a code returns the negative code before any command is sent. The address is
// read from four bytes, high byte first, and lba is written only on success.
int CMitsumiDriver::FirstWriteableAddress(int trackMode, int* lba) {
    int code = WritableCode(trackMode);
    if (code < 0)
        return code;
    BYTE answer[vendor::kNextWritableBytes] = {};
    int result = RunMappedOn(answer, sizeof(answer), mitsumi::CdbNextWritable(BYTE(code)),
                             kTimeoutWritableMs, kDirIn);
    if (result == 0 && lba)
        *lba = int(GetBE(answer + vendor::kNextWritableAddress, 4));
    return result;
}

// The session summary in MitsumiInfo.cpp also comes through here, with fullToc 1 and start track
// 0x80, so GetCapacity depends on this method too.
int CMitsumiDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    return ReadTocInControl(fullToc, startTrack, buffer, timeoutMs, kOpToc);
}

// The last two arguments are ignored, and a null buffer counts as success with nothing read.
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
        // Cleared before the base class runs, so that its own SetReadMode already sees 0. Modes
        // not listed leave the value as it was.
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
    // Sized for the form page's list; a request for more bytes is refused before the drive is
    // asked.
    BYTE data[kFormListBytes] = {};
    if (bytes > int(sizeof(data)))
        return CDR_PARAMETER;
    int result = ModeSense6On(page, data, unsigned(bytes), kTimeoutCommandMs);
    if (result != 0)
        return result;
    // MODE SELECT reserves this byte, so the length that MODE SENSE returned must not be sent
    // back.
    data[kHeader6DataLength] = 0;
    data[kHeader6DescriptorLength] = BYTE(kBlockDescriptorBytes);
    // A pageLength of 0 leaves the page part alone; SetBlockSize uses it because it sends the
    // header and block descriptor without a page.
    if (pageLength > 0) {
        data[ListByte(0)] = page;
        data[ListByte(kPageLength)] = BYTE(pageLength);
    }
    // Runs last, on the values just read, so a caller can keep what it does not overwrite.
    change(data);
    return ModeSelect6On(page, data, unsigned(bytes), kTimeoutBlockSizeMs);
}

// TRM_ILLEGAL_MODE means changing the length and keeping the density the drive reported; a mode
// without a row sets density 0. The length takes three bytes, high byte first: 2352 is 00 09 30.
// m_nBlockSize is not updated here, so callers that start a write set it themselves.
int CMitsumiDriver::SetBlockSize(int blockSize, int trackMode) {
    const TRACKMODEROW* row = TrackModeRow(trackMode);
    return ChangePage(kPageMethod, kDescriptorBytes, 0, [&](BYTE* data) {
        if (trackMode != TRM_ILLEGAL_MODE)
            data[kDensityAt] = BYTE(row ? row->wDensity : 0);
        PutBE(data + kBlockLengthAt, 3, std::uint32_t(blockSize));
    });
}

int CMitsumiDriver::ApplyWriteParameters() {
    return ChangePage(kPageForm, int(kFormShortListBytes), int(kFormPageShortBytes - 2),
                      [&](BYTE* data) {
                          // Only the test bit changes. The data form in the same byte is the one
                          // StartTrack sent earlier, which is why the page is read back and not
                          // rebuilt.
                          BYTE& form = data[ListByte(kForm)];
                          data[ListByte(kForm - 1)] = 0;
                          form = BYTE((form & ~kFormTest) | (m_nTestWrite ? kFormTest : 0));
                      });
}

// The page knows two settings: factor 1 clears the flag, and 2 or 4 both set it. Everything else
// after the page header is zeroed.
int CMitsumiDriver::ApplySpeeds(int forWriting) {
    const int factor = forWriting ? WriteSpeedFactor() : ReadSpeedFactor();
    return ChangePage(kPageSpeed, int(kSpeedListBytes), int(kSpeedPageBytes - 2), [&](BYTE* data) {
        memset(data + ListByte(2), 0, kSpeedPageBytes - 2);
        data[ListByte(kSpeedDouble)] = factor > 1 ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------------------------
// Track-at-once

int CMitsumiDriver::StartTrack(int size, TRACKINFO* info) {
    // Leftovers of an earlier write go first, then the pages are set, and the start command comes
    // last. A failure on the way returns at once, and pages already changed stay changed.
    DropPending();
    if (!info || size < kTrackInfoBytes)
        return CDR_INVALID_TRACKINFO;
    int result =
        ChangePage(kPageMethod, int(kMethodListBytes), int(kMethodPageBytes - 2), [&](BYTE* data) {
            memset(data + ListByte(2), 0, kMethodPageBytes - 2);
            data[ListByte(kMethod)] = kMethodTrackAtOnce;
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
    // Clears the whole page body, the test bit included; ApplyWriteParameters below must therefore
    // come after this step.
    result = ChangePage(kPageForm, int(kFormListBytes), int(kFormPageBytes - 2), [&](BYTE* data) {
        memset(data + ListByte(2), 0, kFormPageBytes - 2);
        data[ListByte(kForm)] = BYTE(form);
    });
    if (result != 0)
        return result;
    m_nBlockSize = blockSize;
    info->blockSize = blockSize;
    // The form page is already in place, so only the descriptor's block length is changed.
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
    // Index 0 is left out and negative lengths count as 0: lengths of 1000 and 500 for indices 1
    // and 2 declare 1500 blocks.
    std::uint32_t blocks = 0;
    for (int i = 1; i <= indices; ++i)
        blocks += std::uint32_t(std::max(0, int(info->indexLength[i])));
    // The largest count that 24 bits hold; a longer track is refused before the start command.
    if (blocks > 0xFFFFFF)
        return CDR_INVALID_TRACKINFO;
    result = RunMapped(nullptr, CdbStartTrack(BYTE(code), blocks), kTimeoutStartTrackMs, kDirNone);
    if (result != 0)
        return result;
    // Reached only when the drive has accepted the start command.
    TrackWriteBegun();
    return 0;
}

int CMitsumiDriver::WriteBuffer(CBuffer* buffer) {
    if (DropUnlessWriting(buffer))
        return CDR_INVALID_WRITESTATE;
    const unsigned long blocks = vendortrack::WholeBlocks(*this, buffer);
    if (blocks == 0)
        return 0;
    // A result of 0 means the write was queued, not that the data is on the disc. EndTrack and
    // EndDAO flush what is still pending.
    return QueueCmd(buffer, mitsumi::CdbWrite(std::uint32_t(blocks)),
                    m_nDaoActive ? kTimeoutDaoWriteMs : kTimeoutCommandMs, kDirOut);
}

int CMitsumiDriver::EndTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    // An error from the flush takes precedence; otherwise the first error recorded during the
    // track is returned. The write state is cleared either way, so a second call is refused.
    int result = FlushPending();
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    m_nWriteState = 0;
    return result;
}

int CMitsumiDriver::AbortTrack() {
    if (m_nWriteState != 1)
        return CDR_INVALID_WRITESTATE;
    // Pending writes are discarded here, where EndTrack would flush them.
    DropPending();
    AbortCmdQueue(nullptr);
    m_nWriteState = 0;
    return 0;
}

int CMitsumiDriver::Fixation(int size, FIXINFO* info) {
    if (!info || size < int(sizeof(FIXINFO)))
        return CDR_INVALID_FIXINFO;
    if (SessionBroken())
        return CDR_INVALID_WRITESTATE;
    // A test write leaves nothing to close, so success is reported without a command.
    if (m_nTestWrite)
        return 0;
    // Types 3 and 4 pass through and all others become 1. With nextSession 0, type 3 is sent as
    // kFixateFinal + 3; otherwise as plain 3.
    const int type = info->discType == 3 ? 3 : info->discType == 4 ? 4 : 1;
    const BYTE how = BYTE((info->nextSession == 0 ? kFixateFinal : 0) + type);
    return RunMapped(nullptr, CdbFixate(how), kTimeoutFixationMs, kDirNone);
}

// ---------------------------------------------------------------------------------------------
// Disc-at-once

int CMitsumiDriver::StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) {
    // The method page, the form page and the speed are set before the cue sheet goes out, and the
    // first failure stops the sequence.
    int result =
        ChangePage(kPageMethod, int(kMethodListBytes), int(kMethodPageBytes - 2), [&](BYTE* data) {
            memset(data + ListByte(2), 0, kMethodPageBytes - 2);
            data[ListByte(kMethod)] = kMethodDiscAtOnce;
        });
    if (result == 0)
        result =
            ChangePage(kPageForm, int(kFormListBytes), int(kFormPageBytes - 2), [&](BYTE* data) {
                // The block length travels in the same list as the form page, so SetBlockSize is
                // not needed, and the test flag is set directly without ApplyWriteParameters.
                PutBE(data + kBlockLengthAt, 3, 2352);
                memset(data + ListByte(2), 0, kFormPageBytes - 2);
                data[ListByte(kForm)] = m_nTestWrite ? kFormTest : 0;
            });
    if (result == 0) {
        m_nBlockSize = 2352;
        result = ApplySpeeds(1);
    }
    if (result != 0)
        return result;

    const int length = GetMitsumiCueLength(cueBytes, info, cue);
    // A length of 0 means missing or unusable records.
    if (length <= 0 || length > 0xFFFFFF)
        return CDR_UNSPECIFIED;
    CBuffer* buffer = AllocBuffer(unsigned(length));
    if (!buffer)
        return CDR_NO_BUFFER;
    BYTE* data = buffer->Lock();
    // The builder expects zeroed memory, and it is given the exact length as its limit.
    memset(data, 0, size_t(length));
    result = BuildMitsumiCueSheet(cueBytes, info, cue, data, length);
    buffer->Unlock();
    if (result != 0) {
        // The buffer has not reached the queue at this point, so it has to be released here.
        DiscardBuffer(buffer);
        return result;
    }
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    result = QueueCmd(buffer, CdbStartDisc(std::uint32_t(length)), kTimeoutDaoCueMs, kDirOut);
    if (result != 0)
        return result;
    // Set only after the cue sheet was queued without error. From here on WriteBuffer and EndDAO
    // are allowed, and errors of earlier tracks are forgotten.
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
    // change the result, but a drive reset meanwhile may not have written it.
    CKeloError* mark = CKeloError::GetLast();
    // A plain timeout is tolerated, and RollbackTo removes the errors logged since the mark. A
    // reset is reported unless the flush already failed, in which case that earlier code is kept.
    if (WaitUntilReady(kTimeoutReadyMs) != 0 && LastCommandFoundReset()) {
        if (result == 0)
            result = CDR_RESET_OCCURRED;
    } else {
        CKeloError::RollbackTo(mark);
    }
    // The state is cleared whatever the result, so a failed disc does not block the next write.
    DropPending();
    m_nDaoActive = 0;
    m_nWriteState = 0;
    return result;
}

int CMitsumiDriver::AbortDAO() {
    if (!m_nDaoActive)
        return CDR_INVALID_WRITESTATE;
    // The result is ignored because the cleanup must happen in any case. m_nDaoActive is still
    // set, so EndDAO accepts the call, flushes the queue, waits for the drive and resets the
    // state.
    QueueCmd(nullptr, CdbEndAbandonedDisc(), kTimeoutCommandMs, kDirNone);
    return EndDAO();
}
