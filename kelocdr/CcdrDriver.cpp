/*
 * Runs SCSI commands for a CD recorder and is the common base of the device classes. A command
 * that is waited for goes through RunMapped, which turns its end into 0 or a CDR_ code and keeps a
 * description for the error record. Queued commands go through QueueCmd, so their failures may
 * only show in a later QueueCmd, WaitCmdQueue or AbortCmdQueue. Track data passes JoinAndWrite,
 * which holds a rest in m_pPending until more data or FlushPending comes. TrackWriteBegun has to
 * set m_nWriteState to 1 before data is accepted.
 */
#include "kelocdr/CcdrDriver.h"

#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "formats/mmc/MmcOpcodes.h"
#include "formats/mmc/ModePages.h"
#include "formats/mmc/vendor/Common.h"
#include "interfaces/CompilationInterfaces.h"
#include "kelocdr/CapabilityTables.h"
#include "kelocdr/CdrError.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/DiscInfo.h"
#include "kelocdr/FirmwareQuirks.h"
#include "kelocdr/SenseMap.h"
#include "kelocdr/VendorTrack.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Version.h"
#include "scsi/Buffer.h"
#include "scsi/ScsiTimeout.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace mmc;

constexpr const char* kSource = "Cdrdrv";
constexpr unsigned long kBufferSourceBytes = 1048576;
constexpr int kNoIgnoredCode = 1; // never a mapped code
constexpr int kInquiryBytes = 96;
// Writes go to the drive in pieces of at most this many bytes; Win32s moves less at a time.
constexpr int kMaxWriteLength = 61440;
constexpr int kMaxWriteLengthWin32s = 32768;
// SEEK(6) carries 21 bits of address.
constexpr int kSeek6LastLba = 0x1FFFFF;
// The capacity the framework assumes without asking: 74 minutes 10 seconds.
constexpr CAPVALUE kDiscCapacityBlocks = 333750;
// The vendor sub-channel format of the older recorders, and where it answers its value.
constexpr int kSubChannelVendor = 0xF0;
constexpr std::size_t kSubChannelVendorBytes = 11;
constexpr std::size_t kSubChannelVendorValue = 7;
// Answers of the catalog number and of an ISRC, whole.
constexpr std::size_t kSubChannelTextBytes = 24;

// Copies an INQUIRY field and ends it with a zero.
void CopyField(char* out, const BYTE* field, size_t width) {
    memcpy(out, field, width);
    out[width] = '\0';
}

// The failures ReadSectors tries again and, when asked to, replaces with zeros. A code not named
// here ends the read at once.
bool IsRetryableRead(int code) {
    return code == CDR_BUFFER_OVERFLOW || code == CDR_NOT_READY_SEEK || code == CDR_POSITIONING ||
           code == CDR_UNRECOVERABLE_READ;
}

// The owner of a temporary timer.
struct TimerDeleter {
    void operator()(CScsiTimeout* timer) const { delete timer; }
};
using TimerPtr = std::unique_ptr<CScsiTimeout, TimerDeleter>;

// Waits while the command is pending: until the timer runs out, or for a packet-style drive
// as soon as it shows a sense key.
void WaitPending(CScsiCmd* command, CScsiTimeout* timer, bool packet, CCdrDriver* idle) {
    // Status 2 is a command still running. Without a timer there is no time limit: the loop then
    // ends only when the command does, or when a packet-style drive shows a sense key.
    while (SCSIGetCmdStatus(command) == 2) {
        if (packet && SCSIGetSenseKey(command) != 0)
            break;
        if (timer && timer->Expired())
            break;
        if (idle)
            idle->Idle();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace

void CCdrDriver::Trace(const char*, ...) {}

CCdrDriver::CCdrDriver(int hostAdapter, int target)
    : m_nHostAdapter(hostAdapter), m_nTarget(target) {
    // A constructor cannot answer an error code, so a missing queue or buffer source shows later:
    // QueueCmd then answers CDR_QUEUING_FAILED and AllocBuffer answers null.
    m_pCmdQueue = CreateCmdQueue(this);
    if (GetBufferSource(&m_pBufferSource, kBufferSourceBytes) != 0)
        m_pBufferSource = nullptr;

    BYTE inquiry[kInquiryBytes] = {};
    const Cdb cdb = CdbInquiry(sizeof(inquiry));
    if (CBuffer* buffer = GetBuffer(inquiry, sizeof(inquiry))) {
        if (CScsiCmd* command = ExecAndWait(hostAdapter, target, buffer, cdb.length, cdb.data(),
                                            kTimeoutInquiryMs, kDirIn, false, this)) {
            // The names are copied only from an INQUIRY that succeeded; otherwise the driver is
            // still built, with its names left as they were initialised. The quirks come last
            // because they are looked up by the product and revision copied just above them.
            if (SCSIGetCmdStatus(command) == 0) {
                CopyField(m_szVendor, inquiry + inquiry::kVendor, inquiry::kVendorBytes);
                CopyField(m_szProduct, inquiry + inquiry::kProduct, inquiry::kProductBytes);
                CopyField(m_szRevision, inquiry + inquiry::kRevision, inquiry::kRevisionBytes);
                m_nFirmwareQuirks = FirmwareQuirksOf(m_szProduct, m_szRevision);
            }
            // The command is released before the buffer it transferred into is deleted.
            SCSIReleaseCmd(command);
        }
        delete buffer;
    }
    SCSIGetHaInfo(BYTE(hostAdapter), sizeof(m_szHostAdapter), m_szHostAdapter, sizeof(m_szManager),
                  m_szManager);

    DWORD version = GetVersion();
    // GetVersion sets the top bit on a Windows that is not NT and has the major version in the low
    // byte. Win32s answers 3 there and Windows 95 answers 4, so the bit together with a value
    // below 4 means Win32s.
    bool win32s = (version & 0x80000000u) && (version & 0xFF) < 4;
    m_nMaxWriteLength = win32s ? kMaxWriteLengthWin32s : kMaxWriteLength;
}

CCdrDriver::~CCdrDriver() {
    // Pending and queued data may be slices of m_pBufferSource, so the source is deleted last.
    DropPending();
    if (m_pCmdQueue) {
        m_pCmdQueue->Reset();
        delete m_pCmdQueue;
    }
    delete m_pBufferSource;
}

// ---------------------------------------------------------------------------------------------
// Errors and capabilities

int CCdrDriver::LogError(const char* file, int line, int code) {
    DescribeFailure(new CCdrError(file, line, code), code);
    return 0;
}

// Keeps the description of a failed command until DescribeFailure attaches it to a record with the
// same code. It must run before SCSIReleaseCmd, because the text is read from the command. A null
// command or code 0 only clears what was kept before.
void CCdrDriver::NoteFailure(CScsiCmd* command, int code) {
    ForgetFailure();
    if (!command || code == 0)
        return;
    std::string text = DescribeCommand(command);
    if (text.empty())
        return;
    m_failure = std::move(text);
    m_nFailureCode = code;
}

std::string CCdrDriver::DescribeCommand(CScsiCmd* command) {
    BYTE cdb[16] = {};
    if (!command || SCSIGetCDBData(command, sizeof cdb, cdb) == 0)
        return {};
    const char* name = mmc::CommandName(cdb[0]);
    char text[160];
    // The prefix length n is where the cause is appended. For an opcode 0x2A without a known name
    // and a target status of 8 the text would be "opcode 0x2A: target status 0x08".
    int n = std::snprintf(text, sizeof text, "%s%sopcode 0x%02X: ", name ? name : "",
                          name ? ", " : "", cdb[0]);
    const int status = SCSIGetCmdStatus(command);
    const int adapter = SCSIGetHaStatus(command);
    const int target = SCSIGetTaStatus(command);
    // The order matters: a command that never finished has no final status to show, and an adapter
    // failure is named before anything the target said. Sense data is shown on a check condition,
    // or whenever a sense key is present.
    if (status == 2)
        std::snprintf(text + n, sizeof text - std::size_t(n), "no answer in time");
    else if (status == 3)
        std::snprintf(text + n, sizeof text - std::size_t(n), "aborted");
    else if (adapter != 0)
        std::snprintf(text + n, sizeof text - std::size_t(n), "host adapter status 0x%02X%s",
                      adapter, adapter == SCSI_HASTAT_DO_DU ? " (data overrun or underrun)" : "");
    else if (target == SCSI_TASTATUS_CHKCOND || SCSIGetSenseKey(command) != 0)
        std::snprintf(text + n, sizeof text - std::size_t(n),
                      "sense key 0x%02X, ASC 0x%02X, ASCQ 0x%02X", SCSIGetSenseKey(command),
                      SCSIGetSenseCode(command), SCSIGetSenseQual(command));
    else
        std::snprintf(text + n, sizeof text - std::size_t(n), "target status 0x%02X", target);
    return text;
}

// A recovered error counts as success: the caller gets true and leaves the result at 0, while a
// CCdrNote records that the drive had to work for the data. ASC 0x18 gives the code for error
// correction, every other ASC the one for retries.
bool CCdrDriver::NoteIfRecovered(CScsiCmd* command) {
    if (ReadCommandEnd(command) != CommandEnd::Recovered)
        return false;
    constexpr BYTE kAscRecoveredWithEcc = 0x18;
    int code = SCSIGetSenseCode(command) == kAscRecoveredWithEcc ? CDR_RECOVERED_DATA_WITH_ECC
                                                                 : CDR_RECOVERED_DATA_WITH_RETRIES;
    auto* note = new CCdrNote(kSource, __LINE__, code);
    note->SetDetail(DescribeCommand(command));
    return true;
}

// A description is used once, and only for the code it was kept for. When a different code is
// logged first, the text stays waiting for its own record or until the next command clears it.
void CCdrDriver::DescribeFailure(CCdrError* record, int code) {
    if (!record || m_nFailureCode == 0 || code != m_nFailureCode)
        return;
    record->SetDetail(m_failure);
    ForgetFailure();
}

// The list ends at the entry with id 0. *value is written only when the id is found; GetCapability
// depends on that, because for some ids *value still holds the caller's question after a miss.
bool CCdrDriver::FindInList(int id, CAPVALUE* value) const {
    if (!m_pCapabilities)
        return false;
    for (const CAPENTRY* entry = m_pCapabilities; entry->nId != 0; ++entry) {
        if (entry->nId == id) {
            *value = entry->nValue;
            return true;
        }
    }
    return false;
}

const TRACKMODEROW* CCdrDriver::TrackModeRow(int trackMode) const {
    if (!m_pTrackModes || trackMode < 0 || trackMode >= kTrackModeRows)
        return nullptr;
    return &m_pTrackModes[trackMode];
}

// The driver's own list is asked first, so an entry there replaces the built-in answer. For
// several ids *value is also the question: a speed, a pair of track modes or one track mode. Text
// answers are pointers cast to CAPVALUE, and those into the driver's own fields are good only
// while the driver exists.
int CCdrDriver::GetCapability(int id, CAPVALUE* value) {
    if (!value)
        return CDR_PARAMETER;
    if (FindInList(id, value))
        return 0;

    auto text = [value](const char* s) {
        *value = reinterpret_cast<CAPVALUE>(s);
        return 0;
    };
    switch (id) {
    case CDRCAP_PRODUCT:
        return text(m_szProduct);
    case CDRCAP_HOSTADAPTER:
        return text(m_szHostAdapter);
    case CDRCAP_SCSIMANAGER:
        return text(m_szManager);
    case CDRCAP_DEVICECLASS:
        return text("CD-Recorder");
    case CDRCAP_DRIVERVERSION:
        return text("09");
    case CDRCAP_REVISION:
        return text(m_szRevision);
    case CDRCAP_VENDOR:
        return text(m_szVendor);
    case CDRCAP_RESERVED30:
    case CDRCAP_XAWRITE:
        *value = 0;
        return 0;
    case CDRCAP_DISCCAPACITY:
        *value = kDiscCapacityBlocks;
        return 0;
    case CDRCAP_AUDIOSWAP:
        *value = m_nAudioSwap;
        return 0;
    case CDRCAP_NEXTSPEED: {
        CAPVALUE list = 0;
        if (!FindInList(CDRCAP_SPEEDLIST, &list) || list == 0) {
            *value = 0;
            return CDR_NOT_IMPLEMENTED;
        }
        const int* speed = reinterpret_cast<const int*>(list);
        // Finds the largest listed speed below the one asked about, or 0 when there is none. The
        // list ends with 0 and has to rise: with 150, 300, 600 and a question of 600 the loop
        // stops at 600 and answers 300.
        int below = 0;
        for (; *speed != 0 && *speed < *value; ++speed)
            below = *speed;
        *value = below;
        return 0;
    }
    case CDRCAP_READSPEED:
        *value = m_nReadSpeed;
        return 0;
    case CDRCAP_WRITESPEED:
        *value = m_nWriteSpeed;
        return 0;
    case CDRCAP_PAUSETABLE:
        *value = reinterpret_cast<CAPVALUE>(&g_DefaultPauseTable);
        return 0;
    case CDRCAP_MINPAUSE:
    case CDRCAP_MAXPAUSE: {
        // The upper 16 bits of *value are the mode of the track before, the lower 16 the mode of
        // the track after. 0x00000001 asks for mode 0 followed by mode 1, that is groups 1 and 2;
        // the default table answers 225 for both limits. Mode 14 is accepted as the track before,
        // but not as the track after.
        if (!m_pPauseTable)
            return CDR_CAP_UNKNOWN;
        // The caller's modes index the table: a mode without a row or column of it is an
        // unknown question, not a read beyond the table.
        int previousGroup = PauseGroupOfMode(int((*value >> 16) & 0xFFFF));
        int nextGroup = PauseGroupOfMode(int(*value & 0xFFFF));
        if (previousGroup < 0 || nextGroup < 0 || nextGroup >= kPauseColumns || (*value >> 32) != 0)
            return CDR_CAP_UNKNOWN;
        const PAUSERANGE& range = (*m_pPauseTable)[previousGroup][nextGroup];
        *value = id == CDRCAP_MINPAUSE ? range.nMin : range.nMax;
        return 0;
    }
    case CDRCAP_MAXREADDASPEED: {
        // Asks through a variable of its own, so the caller's *value is unchanged when the maximum
        // read speed is not known.
        CAPVALUE speed = 0;
        int result = GetCapability(CDRCAP_MAXREADSPEED, &speed);
        if (result == 0)
            *value = speed;
        return result;
    }
    default:
        break;
    }

    if (id >= CDRCAP_BLOCKSIZE && id <= CDRCAP_TRACKMODEWORD13) {
        if (!m_pTrackModes)
            return CDR_CAP_UNKNOWN;
        // A track mode from the caller: out of range is an unknown question.
        if (*value < 0 || *value >= kTrackModeRows)
            return CDR_CAP_UNKNOWN;
        // The row is read as a plain run of WORDs and the id picks one of them, so the ids from
        // CDRCAP_BLOCKSIZE on have to keep the order of the fields in TRACKMODEROW.
        const WORD* words = reinterpret_cast<const WORD*>(&m_pTrackModes[*value]);
        *value = words[id - 59];
        return 0;
    }
    return CDR_CAP_UNKNOWN;
}

// Rounds a requested speed down to 4x, 2x or 1x. A maximum that cannot be found counts as 0 and
// rules out 4x; such a request gets 2x. A request between 2x and 4x becomes 2x, and one below 2x
// becomes 1x, even when it is 0.
int CCdrDriver::SpeedFor(CAPVALUE value, int maxCapability) {
    CAPVALUE maximum = 0;
    if (GetCapability(maxCapability, &maximum) != 0)
        maximum = 0;
    if (value >= CAPVALUE(UserKBpsFromSpeed(4)) && maximum > 2)
        return int(UserKBpsFromSpeed(4));
    if (value >= CAPVALUE(UserKBpsFromSpeed(2)))
        return int(UserKBpsFromSpeed(2));
    return int(UserKBpsFromSpeed(1));
}

// The speeds are rounded by SpeedFor and only stored here; ApplySpeeds is a separate step. An id
// that is not listed is refused as read-only.
int CCdrDriver::SetCapability(int id, CAPVALUE value) {
    switch (id) {
    case CDRCAP_PROGRESS:
        m_pProgress = reinterpret_cast<CBurnProgress*>(value);
        return 0;
    case CDRCAP_READSPEED:
        m_nReadSpeed = SpeedFor(value, CDRCAP_MAXREADSPEED);
        return 0;
    case CDRCAP_WRITESPEED:
        m_nWriteSpeed = SpeedFor(value, CDRCAP_MAXWRITESPEED2);
        return 0;
    default:
        return CDR_CAP_READ_ONLY;
    }
}

int CCdrDriver::LoadSettings(const char*) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Command execution

CScsiCmd* CCdrDriver::ExecAndWait(int hostAdapter, int target, CBuffer* buffer, int cdbLength,
                                  const BYTE* cdb, int timeoutMs, int direction, bool packet,
                                  CCdrDriver* idle) {
    // Null means the command could not be started. Otherwise the command is returned whatever
    // became of it, failed and aborted ones included, and the caller has to look at its status and
    // release it with SCSIReleaseCmd.
    CScsiCmd* command = SCSIExecCmd(BYTE(hostAdapter), BYTE(target), 0, buffer, BYTE(cdbLength),
                                    cdb, direction, nullptr);
    if (!command)
        return nullptr;
    TimerPtr timer(GetSCSITimeout());
    if (timer)
        timer->Start(unsigned(timeoutMs));
    WaitPending(command, timer.get(), packet, idle);
    if (timer)
        timer->Stop();

    int status = SCSIGetCmdStatus(command);
    // A recovered error is the command's success: the note of it is its driver's.
    if (status != 0 && ReadCommandEnd(command) != CommandEnd::Recovered)
        SCSILogError(command, kSource, 960);
    // A packet-style drive that shows a sense key has given its answer, even though the status
    // still reads 2, so it is not aborted.
    if (status == 2 && !(packet && SCSIGetSenseKey(command) != 0)) {
        // Still running after its time: abort it and give it the same time once more.
        SCSIAbortCmd(command);
        if (timer)
            timer->Start(unsigned(timeoutMs));
        WaitPending(command, timer.get(), packet, idle);
        if (timer)
            timer->Stop();
        SCSILogError(command, kSource, 983);
    }
    return command;
}

CScsiCmd* CCdrDriver::ExecCmd(int hostAdapter, int target, CBuffer* buffer, int cdbLength,
                              const BYTE* cdb, int timeoutMs, int direction) {
    return ExecAndWait(hostAdapter, target, buffer, cdbLength, cdb, timeoutMs, direction,
                       IsPacket(), this);
}

// Runs one command to its end and answers 0 or a CDR_ code. The buffer stays the caller's, and
// noCommandCode is the answer when no command could be made. What the command left behind is kept
// in m_lastEnd, m_bLastReset and the failure text.
int CCdrDriver::RunMapped(CBuffer* buffer, int cdbLength, const BYTE* cdb, int timeoutMs,
                          int direction, int noCommandCode) {
    CKeloError* mark = CKeloError::GetLast();
    ForgetFailure();
    // Set before the command is made, so that a missing command reads as a final failure.
    // WaitUntilReady looks at both fields after its poll and must not see how an earlier command
    // ended.
    m_lastEnd = CommandEnd::Failed;
    m_bLastReset = false;
    for (int attempt = 0;; ++attempt) {
        CScsiCmd* command = DeviceCmd(buffer, cdbLength, cdb, timeoutMs, direction);
        if (!command)
            return noCommandCode;
        m_lastEnd = ReadCommandEnd(command);
        m_bLastReset = ReportsReset(command);
        // Only the first attempt is repeated; a second abort is mapped and reported like other
        // failures.
        if (m_lastEnd == CommandEnd::Aborted && attempt == 0) {
            // The target aborted the command without doing it: it is sent once more, and the
            // first try leaves no record.
            SCSIReleaseCmd(command);
            CKeloError::RollbackTo(mark);
            continue;
        }
        int result = SCSIGetCmdStatus(command) == 0 ? 0 : MapCmdError(command, mark);
        NoteFailure(command, result);
        SCSIReleaseCmd(command);
        return result;
    }
}

// Wraps the caller's memory in a CBuffer for the length of one command. A null pointer or zero
// bytes runs the command without data. Only the wrapper is deleted at the end; the answer is then
// read from the caller's memory.
int CCdrDriver::RunMappedOn(void* data, unsigned long bytes, int cdbLength, const BYTE* cdb,
                            int timeoutMs, int direction, int noCommandCode) {
    CBuffer* buffer = nullptr;
    if (data && bytes) {
        buffer = GetBuffer(data, bytes);
        if (!buffer)
            return CDR_NO_BUFFER;
    }
    int result = RunMapped(buffer, cdbLength, cdb, timeoutMs, direction, noCommandCode);
    delete buffer;
    return result;
}

// One code can be declared no failure: its records are rolled back to the mark and the result
// becomes 0. Callers without such a code pass kNoIgnoredCode.
int CCdrDriver::ExecMapped(CBuffer* buffer, int cdbLength, const BYTE* cdb, int timeoutMs,
                           int direction, int ignoredCode) {
    CKeloError* mark = CKeloError::GetLast();
    int result = RunMapped(buffer, cdbLength, cdb, timeoutMs, direction);
    if (result != 0 && result == ignoredCode) {
        CKeloError::RollbackTo(mark);
        result = 0;
    }
    return result;
}

// Status 1 is a command that ended with an error: the host adapter is asked first, and the target
// only when the adapter reports nothing. The result may still be 0, because MapSense turns a
// recovered error into success, so callers that need a failure have to check for 0 themselves.
int CCdrDriver::MapCmdError(CScsiCmd* command, CKeloError*) {
    switch (SCSIGetCmdStatus(command)) {
    case 0:
        return 0;
    case 1: {
        int result = MapHostAdapterStatus(command);
        return result != 0 ? result : MapTargetStatus(command);
    }
    case 2:
        // For a packet-style drive a sense key is an answer, even while the status still reads as
        // running.
        if (IsPacket() && SCSIGetSenseKey(command) != 0)
            return MapSense(command);
        return CDR_SCSI_ERROR;
    case 3:
        return CDR_ABORTED;
    default:
        return CDR_SCSI_ERROR;
    }
}

int CCdrDriver::MapHostAdapterStatus(CScsiCmd* command) {
    return SCSIGetHaStatus(command) != 0 ? CDR_HOSTADAPTER : 0;
}

// Target statuses 1 and 10 lead to the sense data for every drive. The others up to 11 do so only
// for a packet-style drive: 8 becomes CDR_TARGET elsewhere. Above 11 the sense data is not looked
// at.
int CCdrDriver::MapTargetStatus(CScsiCmd* command) {
    int status = SCSIGetTaStatus(command);
    if (status == 0)
        return 0;
    if (status == 1 || status == 10)
        return MapSense(command);
    if (status <= 11)
        return IsPacket() ? MapSense(command) : CDR_TARGET;
    return CDR_TARGET;
}

// The recovered case is settled before the table is asked, so it gives 0 whatever the table holds.
// Without a table, other sense data becomes the general CDR_SCSI_ERROR, which the queue methods
// replace with a code of their own.
int CCdrDriver::MapSense(CScsiCmd* command) {
    if (NoteIfRecovered(command))
        return 0;
    if (m_pSenseTable)
        return MapSenseToCode(command, m_pSenseTable);
    (void)SCSIGetSenseKey(command);
    (void)SCSIGetSenseCode(command);
    (void)SCSIGetSenseQual(command);
    return CDR_SCSI_ERROR;
}

void CCdrDriver::Idle() {
    if (m_pProgress)
        m_pProgress->PumpMessages();
    // Every wait polls through here; a short nap keeps the loops from spinning a core while
    // the drive works.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// ---------------------------------------------------------------------------------------------
// The command queue

int CCdrDriver::QueueCmd(CBuffer* data, int cdbLength, const BYTE* cdb, int timeoutMs,
                         int direction, BYTE retrySense, BYTE retryQualifier, int retryDelayMs) {
    // Takes over data in every case: it is deleted here on a failure and left with the queue on
    // success, so the caller must not touch it again. An error may belong to the command named by
    // GetFailedCmd rather than to the one being added.
    if (!m_pCmdQueue) {
        delete data;
        return CDR_QUEUING_FAILED;
    }
    CScsiCmd* command = SCSIPrepareCmd(BYTE(m_nHostAdapter), BYTE(m_nTarget), 0, data,
                                       BYTE(cdbLength), cdb, direction, nullptr);
    if (!command) {
        delete data;
        return CDR_NO_SCSI_COMMAND;
    }
    TimerPtr timer(GetSCSITimeout());
    if (timer)
        timer->Start(unsigned(timeoutMs));

    ForgetFailure();
    int result = 0;
    bool stayedBusy = false;
    // Add answers 0 when the command was taken and 1 when it should be tried again. The retry goes
    // on, with Idle between the attempts, until timeoutMs has passed; without a timer it gives up
    // after the first busy answer. Any other answer is a failure.
    for (;;) {
        int added = m_pCmdQueue->Add(command, data, data ? unsigned(data->GetSize()) : 0, timeoutMs,
                                     retrySense, retryQualifier, retryDelayMs);
        if (added == 0)
            break;
        if (added == 1) {
            Idle();
            if (!timer || timer->Expired()) {
                stayedBusy = true;
                break;
            }
            continue;
        }
        CKeloError* mark = CKeloError::GetLast();
        CScsiCmd* failed = m_pCmdQueue->GetFailedCmd();
        SCSILogError(failed, kSource, 1546);
        result =
            (failed && SCSIGetCmdStatus(failed) != 0) ? MapCmdError(failed, mark) : CDR_SCSI_ERROR;
        // A 0 must not leave here: the command was not queued and is released below, but the
        // caller would take it as accepted. MapCmdError can give 0 when the failed command ended
        // in a recovered error.
        if (result == CDR_SCSI_ERROR || result == 0)
            result = CDR_QUEUING_FAILED;
        NoteFailure(failed, result);
        break;
    }
    if (timer)
        timer->Stop();
    if (stayedBusy)
        result = CDR_WAITQUEUE_FAILED;
    if (result != 0) {
        // The queue did not take the command and its data.
        SCSIReleaseCmd(command);
        delete data;
    }
    return result;
}

// Waits until the queue is done and reports a failure of the commands in it. After a failure the
// rest of the queue is thrown away, so the writes behind the failed one do not go out.
int CCdrDriver::WaitCmdQueue() {
    if (!m_pCmdQueue)
        return CDR_WAITQUEUE_FAILED;
    int result = m_pCmdQueue->Wait();
    if (result == 0)
        return 0;
    CKeloError* mark = CKeloError::GetLast();
    CScsiCmd* failed = m_pCmdQueue->GetFailedCmd();
    SCSILogError(failed, kSource, 1672);
    result = (failed && SCSIGetCmdStatus(failed) != 0) ? MapCmdError(failed, mark) : CDR_SCSI_ERROR;
    if (result == CDR_SCSI_ERROR || result == 0)
        result = CDR_WAITQUEUE_FAILED;
    NoteFailure(failed, result);
    // Only now may the queue be emptied: the mapping and the failure text above still read the
    // failed command.
    AbortCmdQueue(nullptr);
    // Inside a track or a disc-at-once the lost write leaves the session incomplete. StartDisc and
    // EndDisc clear the flag.
    if (m_nWriteState == 1 || m_nDaoActive)
        m_bSessionBroken = true;
    return result;
}

// The steps have a fixed order: the pending buffer is deleted, the queue is stopped, the slices
// are cleared and the queue is reset. Slices cleared earlier could still be in use by a running
// command. The clearing also happens when the abort failed, and *slices gets the number cleared, 0
// without a buffer source.
int CCdrDriver::AbortCmdQueue(int* slices) {
    int result = 0;
    // The pending data is dropped with the queue; its slice goes with the others below.
    DropPending();
    if (m_pCmdQueue) {
        result = m_pCmdQueue->Abort();
        if (result != 0) {
            CKeloError* mark = CKeloError::GetLast();
            CScsiCmd* failed = m_pCmdQueue->GetFailedCmd();
            SCSILogError(failed, kSource, 1723);
            result = (failed && SCSIGetCmdStatus(failed) != 0) ? MapCmdError(failed, mark)
                                                               : CDR_SCSI_ERROR;
            if (result == CDR_SCSI_ERROR || result == 0)
                result = CDR_ABORTQUEUE_FAILED;
        }
    }
    int cleared = m_pBufferSource ? m_pBufferSource->ClearSlices() : 0;
    if (slices)
        *slices = cleared;
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
    return result;
}

int CCdrDriver::AbortQueue() {
    return AbortCmdQueue(nullptr);
}

void CCdrDriver::DropPending() {
    delete m_pPending;
    m_pPending = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Joined writing

int CCdrDriver::WriteTrack(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return JoinAndWrite(buffer, bytes, blocks);
}

int CCdrDriver::WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    return JoinAndWrite(buffer, bytes, blocks);
}

// Takes over the buffer whatever the result. Data is joined to the rest of the call before and
// written in the largest pieces that hold whole blocks; what is left over waits in m_pPending. A
// result of 0 therefore does not mean that all bytes have gone to the drive.
int CCdrDriver::JoinAndWrite(CBuffer* buffer, unsigned bytes, unsigned blocks) {
    int callBlockSize = blocks ? int(bytes / blocks) : 0;
    int result = m_nWriteState == 1 ? 0 : CDR_INVALID_WRITESTATE;
    Trace("CCdrDriver  : WriteTrack %d bytes, %d blks, blk size %d, NUM %d\r\n", bytes, blocks,
          callBlockSize, 0);

    // The block size changes only when the current one does not explain the byte count. With
    // m_nBlockSize 2048, a call of 10 blocks and 23520 bytes does not match 20480; 23520 / 10 is
    // 2352, a size that can be written, so it becomes the new one.
    int newBlockSize = m_nBlockSize;
    if (blocks * unsigned(m_nBlockSize) != bytes && IsWriteBlockSize(callBlockSize))
        newBlockSize = callBlockSize;
    bool changed = newBlockSize != m_nBlockSize;

    if (!buffer && result == 0)
        result = CDR_PARAMETER;
    if (result == 0 && newBlockSize <= 0)
        result = CDR_INVALID_TRACKINFO; // nothing says how many bytes a block has
    if (result != 0) {
        delete buffer; // the buffer belongs to the driver whatever happens
    } else {
        // Bytes beyond the announced count are split off the end and thrown away.
        if (buffer->GetSize() > bytes) {
            delete buffer->Split(buffer->GetSize() - bytes);
            Trace("CDRDRV : WriteNow: delete rest, NUM %d\r\n", 0);
        }
        if (m_pPending) {
            if (changed) {
                Trace("CDRDRV : WriteNow 1, NUM %d (rest can't be joined, write it now)\r\n", 0);
                CBuffer* old = m_pPending;
                // The new buffer is stored before the old one is written, so it has an owner even
                // if that write fails.
                m_pPending = buffer;
                result = WriteBuffer(old);
            } else if (!m_pPending->Merge(buffer)) {
                Trace("CDRDRV : WriteNow 1 ***, NUM %d (write it now)\r\n", 0);
                CBuffer* old = m_pPending;
                m_pPending = buffer;
                result = WriteBuffer(old);
            } else {
                Trace("CDRDRV : WriteNow 1, rest joined\r\n");
            }
        } else {
            m_pPending = buffer;
        }
        // Changed only after the old rest has gone out, so that WriteBuffer still finds the block
        // size that rest was made with.
        if (changed)
            m_nBlockSize = newBlockSize;

        while (result == 0 && m_pPending) {
            // The limit is rounded down to whole blocks. At 61440 bytes and blocks of 2352, 26
            // blocks or 61152 bytes fit. A pending buffer of 30 blocks, 70560 bytes, is written up
            // to there, and its last 4 blocks, 9408 bytes, stay pending.
            unsigned long whole =
                (unsigned long)(m_nMaxWriteLength / m_nBlockSize) * unsigned(m_nBlockSize);
            unsigned long size = m_pPending->GetSize();
            if (size < whole)
                break;
            CBuffer* write = m_pPending;
            if (size > whole) {
                Trace("CDRDRV : WriteNow 2, NUM %d (buffer len > max write len -> write "
                      "buffer)\r\n",
                      0);
                m_pPending = write->Split(size - whole);
                // When the split fails the undivided buffer goes back to m_pPending, where
                // DropPending can still delete it.
                if (!m_pPending) {
                    m_pPending = write;
                    result = CDR_NO_BUFFER;
                    break;
                }
            } else {
                Trace("CDRDRV : WriteNow 3, NUM %d (write buffer)\r\n", 0);
                m_pPending = nullptr;
            }
            result = WriteBuffer(write);
        }
    }
    // Only the first error of a track is kept. EndVendorTrack and AbortVendorTrack read it to
    // decide whether the drive's cache is still written out; a later error must not hide it.
    if (m_nFirstError == 0)
        m_nFirstError = result;
    if (result != 0 && m_nWriteState == 1)
        m_bSessionBroken = true;
    return result;
}

// WriteBuffer owns the buffer it is given, on failure too: the callers have already dropped their
// pointer. An override has to keep to that.
int CCdrDriver::WriteBuffer(CBuffer* buffer) {
    delete buffer;
    return CDR_NOT_IMPLEMENTED;
}

CBuffer* CCdrDriver::AllocBuffer(unsigned long bytes) {
    if (bytes == 0 || !m_pBufferSource)
        return nullptr;
    CBuffer* slice = nullptr;
    if (m_pBufferSource->GetSlice(bytes, &slice) != 0)
        return nullptr;
    return slice;
}

// ---------------------------------------------------------------------------------------------
// Disc state and the framework's disc-at-once

int CCdrDriver::StartDisc(int sessionFormat, int) {
    if (m_nDiscOpen)
        return CDR_INVALID_WRITESTATE;
    m_nSessionFormat = sessionFormat;
    m_nDiscStarted = 1;
    m_bSessionBroken = false;
    return 0;
}

int CCdrDriver::EndDisc() {
    if (m_nDiscOpen)
        return CDR_INVALID_WRITESTATE;
    m_nSessionFormat = kNoSessionFormat;
    m_nDiscStarted = 0;
    m_bSessionBroken = false;
    return 0;
}

// Only the two pointers are stored, not what they point to, so info and cue have to live until
// EndDAO or AbortDAO clears them. A driver without bit 0x04 in its CDRCAP_TAOFEATURES value is
// refused.
int CCdrDriver::StartDAO(int, DAOINFO* info, CUESHEET* cue) {
    CAPVALUE features = 0;
    if (GetCapability(CDRCAP_TAOFEATURES, &features) != 0 || !(features & 0x04)) {
        LogError(kSource, 3846, CDR_NOT_IMPLEMENTED);
        return CDR_NOT_IMPLEMENTED;
    }
    m_pDaoInfo = info;
    m_pCueSheet = cue;
    return 0;
}

int CCdrDriver::EndDAO() {
    // nextSession is set to 0 when the stored disc-at-once info asks to finalize. The pointers are
    // cleared below even when Fixation failed, so the caller's structures are no longer referred
    // to.
    FIXINFO fix = {sizeof(FIXINFO), 2, 1};
    if (m_pDaoInfo && m_pDaoInfo->finalize)
        fix.nextSession = 0;
    int result = Fixation(sizeof(fix), &fix);
    if (result != 0)
        LogError(kSource, 3928, result);
    m_pDaoInfo = nullptr;
    m_pCueSheet = nullptr;
    return result;
}

int CCdrDriver::AbortDAO() {
    int result = AbortTrack();
    m_pDaoInfo = nullptr;
    m_pCueSheet = nullptr;
    return result;
}

// What a device class must provide.
int CCdrDriver::GetCapacity(int*) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::FirstWriteableAddress(int, int*) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::Blank(int, int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::StartTrack(int, TRACKINFO*) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::EndTrack() {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::AbortTrack() {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::Fixation(int, FIXINFO*) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::SetBlockSize(int, int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::ReadCDDA(CBuffer*, int, int, int, int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::Reserved() {
    return CDR_UNSPECIFIED;
}
int CCdrDriver::Slot53() {
    return 0;
}
int CCdrDriver::ReadTrackEntry(int, int*, int*, int*) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::Slot56(int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::Slot77(int, int, int, int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::ApplyWriteParameters() {
    return 0;
}
int CCdrDriver::SetTestWrite(int testWrite) {
    m_nTestWrite = testWrite;
    return 0;
}
int CCdrDriver::ApplySpeeds(int) {
    return CDR_NOT_IMPLEMENTED;
}
int CCdrDriver::SetOptionFlag(int flag) {
    m_nOptionFlag = flag;
    return 0;
}
int CCdrDriver::DefaultMaxSpeed() {
    return 0;
}

// A driver whose capabilities name no maximum gets DefaultMaxSpeed, which is 0 unless a device
// class overrides it.
int CCdrDriver::GetMaxReadSpeed() {
    CAPVALUE speed = 0;
    return GetCapability(CDRCAP_MAXREADSPEED, &speed) == 0 ? int(speed) : DefaultMaxSpeed();
}

int CCdrDriver::GetMaxWriteSpeed() {
    CAPVALUE speed = 0;
    return GetCapability(CDRCAP_MAXWRITESPEED2, &speed) == 0 ? int(speed) : DefaultMaxSpeed();
}

// Writes the pending rest, even when it is shorter than a full piece, and then waits for the
// queue, also after a failed write. The write's error wins in the answer; *waited gets the queue's
// result alone, so a caller can tell the two apart.
int CCdrDriver::FlushPending(int* waited) {
    int result = 0;
    if (m_pPending) {
        CBuffer* pending = m_pPending;
        // Cleared before the write because WriteBuffer owns the buffer from then on; a later
        // DropPending would delete it a second time.
        m_pPending = nullptr;
        result = WriteBuffer(pending);
    }
    int queue = WaitCmdQueue();
    if (waited)
        *waited = queue;
    return result != 0 ? result : queue;
}

// The list has to be in place first, since both speeds are looked up in it.
void CCdrDriver::UseVendorCapabilities(const CAPENTRY* list) {
    SetCapabilityList(list);
    m_nReadSpeed = GetMaxReadSpeed();
    m_nWriteSpeed = GetMaxWriteSpeed();
}

// The qualified call asks this class's GetCapability, so an override that uses this method is not
// entered again. From the built-in "09" the text becomes "09.01". It lives in one static buffer,
// which the next call writes again.
int CCdrDriver::VendorDriverVersion(CAPVALUE* value) {
    static char version[16] = {};
    CAPVALUE base = 0;
    CCdrDriver::GetCapability(CDRCAP_DRIVERVERSION, &base);
    snprintf(version, sizeof(version), "%.8s.01", reinterpret_cast<const char*>(base));
    *value = reinterpret_cast<CAPVALUE>(version);
    return 0;
}

// True means that the buffer has been deleted, so the caller has to return without using it.
bool CCdrDriver::DropUnlessWriting(CBuffer* buffer) {
    if (m_nWriteState == 1)
        return false;
    delete buffer;
    return true;
}

// The state changes only once the drive has accepted the command; after a refusal m_nWriteState
// and m_nFirstError are as before.
int CCdrDriver::BeginVendorTrack(int track, int dataBlockType, int timeoutMs) {
    int result = RunMapped(nullptr, mmc::vendor::CdbWriteTrack(BYTE(track), BYTE(dataBlockType)),
                           timeoutMs, kDirNone);
    if (result != 0)
        return result;
    TrackWriteBegun();
    return 0;
}

// Sends out what is pending, waits for the queue and only then lets the drive close the track.
// With skipAfterUnderrun set and an underrun as first error, the queue's failure is not logged and
// the cache is not synchronised. m_nWriteState goes back to 0 on every path.
int CCdrDriver::EndVendorTrack(const char* file, int line, int syncTimeoutMs,
                               bool skipAfterUnderrun) {
    int waited = 0;
    int result = FlushPending(&waited);
    if (!skipAfterUnderrun || m_nFirstError != CDR_BUFFER_UNDERRUN) {
        if (waited != 0)
            LogError(file, line, waited);
        // SYNCHRONIZE CACHE ends the track on these drives: a track whose data did not all go
        // out is not ended as if it were whole.
        if (result == 0 && m_nFirstError == 0) {
            int synced = vendortrack::SynchronizeCache(*this, syncTimeoutMs);
            if (synced != 0) {
                result = synced;
                TrackCloseFailed();
            }
        }
    }
    // An earlier write may have failed although the flush went well; the track's first error is
    // then the answer.
    if (result == 0 && m_nFirstError != 0)
        result = m_nFirstError;
    m_nWriteState = 0;
    return result;
}

// Pending and queued data are thrown away first, so that no write is left to follow the one that
// empties the cache.
int CCdrDriver::AbortVendorTrack(int syncTimeoutMs, bool skipAfterUnderrun) {
    DropPending();
    AbortCmdQueue(nullptr);
    int result = 0;
    // A track given up by the host has its cache written out; one whose writing failed is left
    // as the failure left it rather than ended as a track.
    if ((!skipAfterUnderrun || m_nFirstError != CDR_BUFFER_UNDERRUN) && m_nFirstError == 0)
        result = vendortrack::SynchronizeCache(*this, syncTimeoutMs);
    m_nWriteState = 0;
    return result;
}

// The session format of a started disc decides before discType does: 0x10 gives 4, 0x20 gives 3
// and other formats give 2. Without one, discType is forced into 1 to 4, so 0 becomes 1 and 7
// becomes 4.
int CCdrDriver::StartedSessionType(int discType) const {
    if (m_nDiscStarted && m_nSessionFormat != kNoSessionFormat)
        return m_nSessionFormat == 0x10 ? 4 : m_nSessionFormat == 0x20 ? 3 : 2;
    return std::clamp(discType, 1, 4);
}

// For callers to whom a drive without the vendor format is no failure: the records of the attempt
// are rolled back and the answer is 0.
char CCdrDriver::SubChannelVendorOrNone() {
    char vendor = 0;
    CKeloError* mark = CKeloError::GetLast();
    if (ReadSubChannelVendor(&vendor) != 0) {
        CKeloError::RollbackTo(mark);
        vendor = 0;
    }
    return vendor;
}

// Starts a track with no error and an empty queue, so that a failure of the track before is not
// reported again for this one.
void CCdrDriver::TrackWriteBegun() {
    m_nWriteState = 1;
    m_nFirstError = 0;
    if (m_pCmdQueue)
        m_pCmdQueue->Reset();
}

// Answers whether the id was handled, not an error code; on false the caller has to deal with it
// elsewhere.
bool CCdrDriver::SetVendorTestWrite(int id, CAPVALUE value) {
    if (id != CDRCAP_TESTWRITE)
        return false;
    m_nTestWrite = value != 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Device commands

int CCdrDriver::TestUnitReadyCmd(int timeoutMs) {
    return RunMapped(nullptr, CdbTestUnitReady(), timeoutMs, kDirNone);
}

int CCdrDriver::TestUnitReady() {
    return TestUnitReadyCmd(kTimeoutCommandMs);
}

int CCdrDriver::IsReady() {
    return TestUnitReady();
}

int CCdrDriver::Eject(int immediate) {
    AbortQueue();
    return StartStopUnit(kStartStopEject, kTimeoutCommandMs, immediate);
}

int CCdrDriver::Load(int immediate) {
    int result = StartStopUnit(kStartStopLoad, kTimeoutCommandMs, immediate);
    if (result == 0) {
        // A drive reports the disc that came in with the tray once, as a changed medium: the
        // report belongs to the load, not to the command that follows it.
        CKeloError* mark = CKeloError::GetLast();
        TestUnitReady();
        CKeloError::RollbackTo(mark);
    }
    return result;
}

int CCdrDriver::StartStopUnit(int loejStart, int timeoutMs, int immediate) {
    // Queued commands were meant for the disc as it is now, so they are dropped before the drive
    // stops, ejects or loads.
    AbortQueue();
    const Cdb cdb = CdbStartStopUnit(immediate & 1, BYTE(loejStart));
    return ExecMapped(nullptr, cdb.length, cdb.data(), timeoutMs, kDirNone, kNoIgnoredCode);
}

int CCdrDriver::LockMedium(int lock) {
    return PreventAllow(lock, kTimeoutCommandMs);
}

int CCdrDriver::Rezero() {
    AbortQueue();
    return RezeroCmd(kTimeoutRezeroMs);
}

int CCdrDriver::RezeroCmd(int timeoutMs) {
    const Cdb cdb = CdbRezeroUnit();
    return ExecMapped(nullptr, cdb.length, cdb.data(), timeoutMs, kDirNone, kNoIgnoredCode);
}

int CCdrDriver::PreventAllow(int lock, int timeoutMs) {
    return RunMapped(nullptr, CdbPreventAllow(lock != 0), timeoutMs, kDirNone);
}

int CCdrDriver::Reserve(int timeoutMs) {
    return RunMapped(nullptr, CdbReserve6(), timeoutMs, kDirNone);
}

int CCdrDriver::Release(int timeoutMs) {
    return RunMapped(nullptr, CdbRelease6(), timeoutMs, kDirNone);
}

// The last address that fits is 2097151, far above the 333750 blocks assumed for a disc. A larger
// one is answered with 1, which is no mapped code, and no command is sent.
int CCdrDriver::Seek(int lba) {
    if (lba > kSeek6LastLba)
        return 1;
    return RunMapped(nullptr, CdbSeek6(std::uint32_t(lba)), kTimeoutCommandMs, kDirNone);
}

// ---------------------------------------------------------------------------------------------
// Mode pages

namespace {

unsigned long SizeOf(CBuffer* buffer) {
    return buffer ? buffer->GetSize() : 0;
}

} // namespace

int CCdrDriver::ModeSense6(int page, CBuffer* buffer, int timeoutMs) {
    return RunMapped(buffer, CdbModeSense6(BYTE(page), BYTE(SizeOf(buffer))), timeoutMs, kDirIn);
}

int CCdrDriver::ModeSelect6(int, CBuffer* buffer, int timeoutMs) {
    unsigned long size = SizeOf(buffer);
    // Pages follow the header and block descriptor: they are in the page format.
    bool pageFormat = false;
    if (size > kModeHeader6Bytes) {
        const BYTE* data = buffer->Lock();
        // A page is present when bytes remain behind the 4-byte header and the descriptors. With a
        // descriptor length of 8, a buffer of 12 bytes holds no page, while one of 24 bytes does.
        pageFormat = data[kHeader6DescriptorLength] + kModeHeader6Bytes < size;
        buffer->Unlock();
    }
    return RunMapped(buffer, CdbModeSelect6(pageFormat, BYTE(size)), timeoutMs, kDirOut);
}

int CCdrDriver::ModeSense10(int page, CBuffer* buffer, int timeoutMs) {
    return RunMapped(buffer, CdbModeSense10(BYTE(page), std::uint16_t(SizeOf(buffer))), timeoutMs,
                     kDirIn);
}

int CCdrDriver::ModeSelect10(int, CBuffer* buffer, int timeoutMs) {
    unsigned long size = SizeOf(buffer);
    // As ModeSelect6, by the low byte of the descriptor length.
    bool pageFormat = false;
    if (size > kModeHeader10Bytes) {
        const BYTE* data = buffer->Lock();
        // The same test with the longer header of 8 bytes: with a descriptor length of 8, 16 bytes
        // hold no page and 28 do.
        pageFormat = data[kHeader10DescriptorLength + 1] + kModeHeader10Bytes < size;
        buffer->Unlock();
    }
    return RunMapped(buffer, CdbModeSelect10(pageFormat, std::uint16_t(size)), timeoutMs, kDirOut);
}

int CCdrDriver::ModeSensePacket(int page, CBuffer* buffer, int timeoutMs) {
    // Packet-style drives take commands of 12 bytes, so the 10-byte command is padded to that
    // length.
    unsigned long size = SizeOf(buffer);
    int result = RunMapped(buffer, CdbModeSense10(BYTE(page), std::uint16_t(size)).PaddedTo(12),
                           timeoutMs, kDirIn);
    if (result == 0 && size > kModeHeader6Bytes + kPageLength) {
        BYTE* data = buffer->Lock();
        // The requested page code directly behind the first 4 bytes shows the short header; in the
        // 10-byte command's header that byte is reserved.
        if (data[kModeHeader6Bytes] == BYTE(page)) {
            // A drive that answered with the 4-byte header of the 6-byte command: move the page
            // behind an 8-byte header, as the 10-byte command lays it out.
            unsigned long pageBytes = data[kModeHeader6Bytes + kPageLength] + 2ul;
            if (pageBytes > size - kModeHeader10Bytes)
                pageBytes = size > kModeHeader10Bytes ? size - kModeHeader10Bytes : 0;
            // Both bytes are read before the header is rewritten, because the new layout puts the
            // length where the medium type was. The page is moved with memmove since its old and
            // new places overlap.
            BYTE length = data[kHeader6DataLength];
            BYTE medium = data[kHeader6MediumType];
            memmove(data + kModeHeader10Bytes, data + kModeHeader6Bytes, pageBytes);
            data[kHeader10DataLength] = 0;
            data[kHeader10DataLength + 1] = length;
            data[kHeader10MediumType] = medium;
            memset(data + kHeader10DeviceSpecific, 0, kModeHeader10Bytes - kHeader10DeviceSpecific);
        }
        buffer->Unlock();
    }
    return result;
}

int CCdrDriver::ModeSelectPacket(int, CBuffer* buffer, int timeoutMs) {
    return RunMapped(buffer, CdbModeSelect10(true, std::uint16_t(SizeOf(buffer))).PaddedTo(12),
                     timeoutMs, kDirOut);
}

// The answer is 0 even when the drive could not be asked, and *blockLength then keeps its old
// value, so the caller has to set it beforehand. Only the low 16 bits of the descriptor's 24-bit
// length are used.
int CCdrDriver::GetBlockLength(int* blockLength) {
    BYTE data[20] = {};
    std::uint32_t length = 0;
    if (RunMappedOnSense6(data, sizeof(data)) == 0 && blockLength &&
        ReadBE24(data, kModeHeader6Bytes + kDescriptorBlockLength, length))
        *blockLength = int(length & 0xFFFF);
    return 0;
}

int CCdrDriver::ModeSense6On(int page, BYTE* data, unsigned long bytes, int timeoutMs) {
    CBuffer* buffer = GetBuffer(data, bytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ModeSense6(page, buffer, timeoutMs);
    delete buffer;
    return result;
}

int CCdrDriver::ModeSelect6On(int page, BYTE* data, unsigned long bytes, int timeoutMs) {
    CBuffer* buffer = GetBuffer(data, bytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ModeSelect6(page, buffer, timeoutMs);
    delete buffer;
    return result;
}

// Polls until the drive is ready, fails for good, was reset or the time is up, with growing pauses
// between the polls. The answer is that of the last poll. When no timer can be started, a single
// poll decides.
int CCdrDriver::WaitUntilReady(int timeoutMs) {
    TimerPtr timer(GetSCSITimeout());
    if (!timer || !timer->Start(unsigned(timeoutMs)))
        return TestUnitReady();
    DWORD pause = kFirstPollPauseMs;
    for (;;) {
        CKeloError* mark = CKeloError::GetLast();
        int result = TestUnitReady();
        // A drive that failed for good ends the wait with its record: asking again would only
        // repeat the answer. So does one that was reset meanwhile: what it was writing may be
        // lost, and its next answer, ready, would hide that.
        if (result == 0 || m_lastEnd != CommandEnd::NotYet || m_bLastReset || timer->Expired()) {
            timer->Stop();
            return result;
        }
        // Not ready yet: this poll's records go, the next one tells.
        CKeloError::RollbackTo(mark);
        PauseBeforeNextPoll(pause);
    }
}

// A pause of 120 ms that lies within the limits is slept as 50, 50 and 20 ms. The caller's value
// is then doubled for the next poll, here to 240 ms, but not beyond kLongestPollPauseMs.
void CCdrDriver::PauseBeforeNextPoll(DWORD& pause) {
    // The pause is slept in slices, pumping messages between them, so that the window stays
    // alive while a drive writes its lead-out.
    constexpr DWORD kSliceMs = 50;
    pause = std::clamp(pause, kFirstPollPauseMs, kLongestPollPauseMs);
    for (DWORD slept = 0; slept < pause; slept += kSliceMs) {
        Idle();
        Sleep(std::min(kSliceMs, pause - slept));
    }
    pause = std::min(pause * 2, kLongestPollPauseMs);
}

int CCdrDriver::RunMappedOnSense6(BYTE* data, unsigned long bytes) {
    CBuffer* buffer = GetBuffer(data, bytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    // The page itself does not matter to GetBlockLength, which reads the block descriptor in front
    // of it.
    int result = ModeSense6(kPageErrorRecovery, buffer, kTimeoutCommandMs);
    delete buffer;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Reading

int CCdrDriver::Read(CBuffer* buffer, int lba, int count) {
    // The count has to fit 16 bits here and 8 bits in Read6, as the casts cut off the rest. A read
    // for which no command could be made answers CDR_SCSI_ERROR, which is not retryable, so
    // ReadSectors gives up on it at once.
    return RunMapped(buffer, CdbRead10(std::uint32_t(lba), std::uint16_t(count)), kTimeoutReadMs,
                     kDirIn, CDR_SCSI_ERROR);
}

int CCdrDriver::Read6(CBuffer* buffer, int lba, int count) {
    return RunMapped(buffer, CdbRead6(std::uint32_t(lba), BYTE(count)), kTimeoutReadMs, kDirIn,
                     CDR_SCSI_ERROR);
}

int CCdrDriver::Read12(CBuffer* buffer, int lba, int count) {
    return RunMapped(buffer, CdbRead12(std::uint32_t(lba), std::uint32_t(count)), kTimeoutReadMs,
                     kDirIn, CDR_SCSI_ERROR);
}

int CCdrDriver::ReadCDDA12(CBuffer* buffer, int lba, int count, int subcode) {
    return RunMapped(buffer,
                     CdbVendorReadCdda(std::uint32_t(lba), std::uint32_t(count), BYTE(subcode)),
                     kTimeoutReadMs, kDirIn, CDR_SCSI_ERROR);
}

int CCdrDriver::ReadCDDAMsf(CBuffer* buffer, int lba, int count, int subcode) {
    // The second address is that of the last block itself, not the one behind it: 10 blocks from
    // 100 end at 109.
    const Cdb cdb = CdbVendorReadCddaMsf(LbaToMsf(lba), LbaToMsf(lba + count - 1), BYTE(subcode));
    return RunMapped(buffer, cdb, kTimeoutReadMs, kDirIn, CDR_SCSI_ERROR);
}

// Reads count blocks, with up to retries further attempts after the first: 2 means at most three
// reads. With zeroFill, a retryable failure of several blocks is followed by reading them one by
// one, and a block that stays unreadable becomes zeros. The result is then 0, so the caller has to
// look at the error list to learn of the gap.
int CCdrDriver::ReadSectors(void* data, int lba, int count, int blockSize, int retries,
                            int zeroFill) {
    // The total may not exceed 0x7FFFFFFF bytes, and dividing tests this before the product can
    // overflow. With blocks of 2352 bytes, up to 913045 blocks pass.
    if (!data || count <= 0 || blockSize <= 0 ||
        (unsigned long)count > 0x7FFFFFFFul / (unsigned long)blockSize)
        return CDR_PARAMETER;
    unsigned long bytes = (unsigned long)count * (unsigned long)blockSize;
    CBuffer* buffer = GetBuffer(data, bytes);
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = 0;
    // A read mended by a later attempt leaves nothing behind of the attempts before it: the
    // records of a failure that did not stand would have a successful copy or write reported
    // as failed. Blocks read one by one below name what stays unreadable themselves.
    CKeloError* mark = CKeloError::GetLast();
    for (int attempt = 0;; ++attempt) {
        result = Read(buffer, lba, count);
        if (result == 0 || !IsRetryableRead(result) || attempt >= retries)
            break;
    }
    delete buffer;
    if (result == 0 || (IsRetryableRead(result) && zeroFill))
        CKeloError::RollbackTo(mark);

    if (result != 0 && IsRetryableRead(result) && zeroFill) {
        if (count == 1) {
            // The block cannot be read: the caller gets zeros, and the error list says so, so
            // that a copy made of it is not taken for a good one.
            memset(data, 0, bytes);
            LogError(__FILE__, __LINE__, result);
            result = 0;
        } else {
            BYTE* block = static_cast<BYTE*>(data);
            for (int i = 0; i < count; ++i) {
                // Goes one level deep: each call has a count of 1 and no retries. For a read from
                // 500, i = 3 reads block 503 to three block sizes into data. A failure that is not
                // retryable still ends the loop.
                result = ReadSectors(block + (unsigned long)i * blockSize, lba + i, 1, blockSize, 0,
                                     zeroFill);
                if (result != 0)
                    break;
            }
        }
    }
    return result;
}

int CCdrDriver::ReadSubChannel(CBuffer* buffer, int format, int track, int subQ, int msf,
                               int timeoutMs) {
    const Cdb cdb = CdbReadSubChannel(msf != 0, subQ != 0, BYTE(format), BYTE(track),
                                      std::uint16_t(SizeOf(buffer)));
    return RunMapped(buffer, cdb, timeoutMs, kDirIn);
}

// catalog needs room for kCatalogDigits characters and gets no ending zero. All zeros with a
// result of 0 mean that the drive answered but marked no number as valid; after a failed command
// the array is untouched.
int CCdrDriver::ReadMCN(char* catalog) {
    if (!catalog)
        return 0;
    BYTE answer[kSubChannelTextBytes] = {};
    CBuffer* buffer = GetBuffer(answer, sizeof(answer));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ReadSubChannel(buffer, kSubChannelCatalog, 0, 1, 0, kTimeoutCommandMs);
    delete buffer;
    if (result == 0) {
        memset(catalog, 0, subchannel::kCatalogDigits);
        if (answer[subchannel::kFormat] == kSubChannelCatalog &&
            (answer[subchannel::kValidByte] & subchannel::kValid))
            memcpy(catalog, answer + subchannel::kText, subchannel::kCatalogDigits);
    }
    return result;
}

// Works as ReadMCN does, for one track: kIsrcCharacters characters without an ending zero, all
// zeros when the track has no valid code.
int CCdrDriver::ReadISRC(int track, char* isrc) {
    if (!isrc)
        return 0;
    BYTE answer[kSubChannelTextBytes] = {};
    CBuffer* buffer = GetBuffer(answer, sizeof(answer));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ReadSubChannel(buffer, kSubChannelIsrc, track, 1, 0, kTimeoutCommandMs);
    delete buffer;
    if (result == 0) {
        memset(isrc, 0, subchannel::kIsrcCharacters);
        if (answer[subchannel::kFormat] == kSubChannelIsrc &&
            (answer[subchannel::kValidByte] & subchannel::kValid))
            memcpy(isrc, answer + subchannel::kText, subchannel::kIsrcCharacters);
    }
    return result;
}

// *value is written even after a failed command, so the result has to be checked before it is
// used. The top bit of the answer is masked off.
int CCdrDriver::ReadSubChannelVendor(char* value) {
    BYTE answer[kSubChannelVendorBytes] = {};
    CBuffer* buffer = GetBuffer(answer, sizeof(answer));
    if (!buffer)
        return CDR_NO_BUFFER;
    int result = ReadSubChannel(buffer, kSubChannelVendor, 0, 1, 0, kTimeoutCommandMs);
    delete buffer;
    if (value)
        *value = char(answer[kSubChannelVendorValue] & 0x7F);
    return result;
}

int CCdrDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    const Cdb cdb = CdbReadTocInControl(fullToc ? kTocFormatFullToc : kTocFormatToc,
                                        BYTE(startTrack), std::uint16_t(SizeOf(buffer)));
    return RunMapped(buffer, cdb, timeoutMs, kDirIn);
}

// Remembers the drive's block length for RestoreReadMode. Bit 1 of flags sets the block size of
// the track mode's row, without a command when the drive already has it; bit 2 applies the speeds,
// but only if the first step succeeded.
int CCdrDriver::SetReadMode(int trackMode, int flags) {
    GetBlockLength(&m_nSavedBlockLength);
    int result = 0;
    if (flags & 1) {
        const TRACKMODEROW* row = TrackModeRow(trackMode);
        int blockSize = row ? row->wBlockSize : 0;
        if (blockSize == 0)
            return CDR_INVALID_TRACKINFO;
        if (blockSize != m_nSavedBlockLength)
            result = SetBlockSize(blockSize, trackMode);
    }
    if ((flags & 2) && result == 0)
        result = ApplySpeeds(0);
    return result;
}

// Undoes the block size once: the saved length is set to 0 afterwards, so a second call does
// nothing. The flags have to contain bit 1, as in SetReadMode. Speeds are not brought back.
int CCdrDriver::RestoreReadMode(int, int* savedBlockSize, int flags) {
    if (!(flags & 1) || m_nSavedBlockLength == 0)
        return 0;
    if (savedBlockSize)
        *savedBlockSize = m_nSavedBlockLength;
    // SetBlockSize wants a track mode too, but only the length was saved, so a mode that fits it
    // is chosen. A length that matches none of the three goes out with TRM_ILLEGAL_MODE.
    int mode = TRM_ILLEGAL_MODE;
    switch (m_nSavedBlockLength) {
    case kDataBlockBytes:
        mode = TRM_DATA_MODE1;
        break;
    case kMode2BlockBytes:
        mode = TRM_DATA_MODE2_2336;
        break;
    case kRawBlockBytes:
        mode = TRM_AUDIO_NOPRE;
        break;
    default:
        break;
    }
    int result = SetBlockSize(m_nSavedBlockLength, mode);
    m_nSavedBlockLength = 0;
    return result;
}

// Stores the speed as given, without the rounding SetCapability does; a negative one becomes 0.
int CCdrDriver::SetSpeed(int kBps) {
    m_nReadSpeed = std::max(kBps, 0);
    return ApplySpeeds(0);
}

int CCdrDriver::SetMaxReadSpeed() {
    // Stays 0 when the maximum is not known, and SetSpeed is then called with 0.
    CAPVALUE speed = 0;
    GetCapability(CDRCAP_MAXREADSPEED, &speed);
    return SetSpeed(int(speed));
}

int CCdrDriver::ReadTrackInfoCmd(int track, BYTE* answer, int bytes, int timeoutMs) {
    const Cdb cdb = CdbReadTrackInfo(kTrackInfoByTrack, std::uint32_t(track), std::uint16_t(bytes));
    return RunMappedOn(answer, unsigned(bytes), ForInterface(cdb), timeoutMs, kDirIn);
}

int CCdrDriver::ReadDiscInfoCmd(BYTE* answer, int bytes, int timeoutMs) {
    return RunMappedOn(answer, unsigned(bytes), ForInterface(CdbReadDiscInfo(std::uint16_t(bytes))),
                       timeoutMs, kDirIn);
}

// ---------------------------------------------------------------------------------------------
// Information objects

CDiscInfo* CCdrDriver::CreateDiscInfo() {
    // The capability tells which kind of object can read this drive. Without it the answer is null
    // here and in the two methods below, so callers have to check.
    CAPVALUE kind = 0;
    if (GetCapability(CDRCAP_DISKINFO, &kind) != 0)
        return nullptr;
    return CreateDiscInfoOfKind(this, int(kind));
}

CTrackInfo* CCdrDriver::CreateTrackInfo(int identifyModes) {
    CAPVALUE kind = 0;
    if (GetCapability(CDRCAP_TRACKINFO, &kind) != 0)
        return nullptr;
    return CreateTrackInfoOfKind(this, int(kind), identifyModes);
}

CSessionInfo* CCdrDriver::CreateSessionInfo() {
    CAPVALUE kind = 0;
    if (GetCapability(CDRCAP_SESSIONINFO, &kind) != 0)
        return nullptr;
    return CreateSessionInfoOfKind(this, int(kind));
}
