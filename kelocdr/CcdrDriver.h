// The framework driver: CDRDriver over the SCSI layer. It owns the connection to one drive, a
// command queue and a 1 MB buffer source, answers the generic capabilities, executes commands
// with time-out and abort, maps their failures to recorder codes, joins the transfer engine's
// buffers into writes of a fixed maximum length in whole blocks, and keeps the state of disc
// writing. Operations that need the drive's own command set answer -3 here; the device classes
// derive from it (directly or through CDaoDriver) and replace them.
//
// The operations after the 48 of CDRDriver (slots 48 to 82) are private to the driver library:
// one per SCSI command the framework knows, the execution and error mapping of commands, and
// the hook that writes one joined buffer.
#pragma once

#include "formats/Bytes.h"
#include "formats/mmc/MmcCdb.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/CommandEnd.h"
#include "scsi/CmdQueue.h"
#include "scsi/ScsiCmd.h"

#include <string>

struct SENSEMAPENTRY;

class CBufferSource;
class CBurnProgress;
class CCdrError;
class CKeloError;

// Directions of SCSIExecCmd.
constexpr int kDirIn = 1;
constexpr int kDirOut = 2;
constexpr int kDirNone = 3;

// The data mode ReadTrackEntry gives an audio track (1 and 2 are the data modes, 0 unknown).
constexpr int kTrackEntryAudio = 15;

// The session format StartDisc keeps while no disc is started.
constexpr int kNoSessionFormat = 255;

// Interface styles of a drive.
constexpr int kInterfaceClassic = 0; // 6- and 10-byte commands, 6-byte mode commands
constexpr int kInterfacePacket = 1;  // 12-byte commands, 10-byte mode commands

class CCdrDriver : public CDRDriver, public CCmdQueueOwner {
public:
    CCdrDriver(int hostAdapter, int target);
    ~CCdrDriver() override;

    CCdrDriver(const CCdrDriver&) = delete;
    CCdrDriver& operator=(const CCdrDriver&) = delete;

    // CDRDriver
    int LogError(const char* file, int line, int code) override;
    int GetCapability(int id, CAPVALUE* value) override;
    int SetCapability(int id, CAPVALUE value) override;
    int LoadSettings(const char* iniFile) override;
    int TestUnitReady() override;
    int IsReady() override;
    int AbortQueue() override;
    int GetCapacity(int* blocks) override;
    int FirstWriteableAddress(int trackMode, int* lba) override;
    int Eject(int immediate) override;
    int LockMedium(int lock) override;
    int Load(int immediate) override;
    int Rezero() override;
    int StartStopUnit(int loejStart, int timeoutMs, int immediate) override;
    int Blank(int type, int lba) override;
    CDiscInfo* CreateDiscInfo() override;
    CTrackInfo* CreateTrackInfo(int identifyModes) override;
    CSessionInfo* CreateSessionInfo() override;
    int ReadMCN(char* catalog) override;
    int ReadISRC(int track, char* isrc) override;
    int StartDisc(int sessionFormat, int reserved) override;
    int EndDisc() override;
    int StartTrack(int size, TRACKINFO* info) override;
    int WriteTrack(CBuffer* buffer, unsigned bytes, unsigned blocks) override;
    int EndTrack() override;
    int AbortTrack() override;
    int Fixation(int size, FIXINFO* info) override;
    int StartDAO(int cueBytes, DAOINFO* info, CUESHEET* cue) override;
    int WriteDAO(CBuffer* buffer, unsigned bytes, unsigned blocks) override;
    int EndDAO() override;
    int AbortDAO() override;
    int SetBlockSize(int blockSize, int trackMode) override;
    int ReadSectors(void* data, int lba, int count, int blockSize, int retries,
                    int zeroFill) override;
    int Read(CBuffer* buffer, int lba, int count) override;
    int ReadCDDA(CBuffer* buffer, int lba, int count, int kind, int reserved) override;
    int ReadSubChannel(CBuffer* buffer, int format, int track, int subQ, int msf,
                       int timeoutMs) override;
    int SetReadMode(int trackMode, int flags) override;
    int RestoreReadMode(int trackMode, int* savedBlockSize, int flags) override;
    int SetMaxReadSpeed() override;
    int SetSpeed(int kBps) override;
    int Seek(int lba) override;
    int Reserved() override;
    CBuffer* AllocBuffer(unsigned long bytes) override;

    // Slots 48 to 82.
    virtual int TestUnitReadyCmd(int timeoutMs);
    virtual int Read6(CBuffer* buffer, int lba, int count);
    virtual int Read12(CBuffer* buffer, int lba, int count);
    virtual int ReadCDDA12(CBuffer* buffer, int lba, int count, int subcode);
    virtual int ReadCDDAMsf(CBuffer* buffer, int lba, int count, int subcode);
    virtual int Slot53();
    virtual int ReadTrackEntry(int track, int* start, int* length, int* dataMode);
    virtual int ReadSubChannelVendor(char* value);
    virtual int Slot56(int value);
    virtual int RezeroCmd(int timeoutMs);
    virtual int PreventAllow(int lock, int timeoutMs);
    virtual int Reserve(int timeoutMs);
    virtual int Release(int timeoutMs);
    virtual int ModeSense6(int page, CBuffer* buffer, int timeoutMs);
    virtual int ModeSelect6(int page, CBuffer* buffer, int timeoutMs);
    virtual int ModeSense10(int page, CBuffer* buffer, int timeoutMs);
    virtual int ModeSelect10(int page, CBuffer* buffer, int timeoutMs);
    virtual int ModeSensePacket(int page, CBuffer* buffer, int timeoutMs);
    virtual int ModeSelectPacket(int page, CBuffer* buffer, int timeoutMs);
    virtual int ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs);
    virtual int ApplyWriteParameters();
    virtual int SetTestWrite(int testWrite);
    virtual int ApplySpeeds(int forWriting);
    virtual int SetOptionFlag(int flag);
    virtual int GetBlockLength(int* blockLength);
    virtual int DefaultMaxSpeed();
    // Slot 74; also what the command queue calls while a resent command waits.
    void Idle() override;
    virtual CScsiCmd* ExecCmd(int hostAdapter, int target, CBuffer* buffer, int cdbLength,
                              const BYTE* cdb, int timeoutMs, int direction);
    virtual int ExecMapped(CBuffer* buffer, int cdbLength, const BYTE* cdb, int timeoutMs,
                           int direction, int ignoredCode);
    virtual int Slot77(int a, int b, int c, int d);
    virtual int WriteBuffer(CBuffer* buffer);
    virtual int MapCmdError(CScsiCmd* command, CKeloError* mark);
    virtual int MapHostAdapterStatus(CScsiCmd* command);
    virtual int MapTargetStatus(CScsiCmd* command);
    // Slot 82; also what the command queue asks of a failed command.
    int MapSense(CScsiCmd* command) override;

    // What the command queue asks of its driver besides Idle and MapSense.
    int IsAtapi() override { return m_nInterface == kInterfacePacket; }

    // The command that failed last, for the record of the code it was mapped to: NoteFailure
    // keeps its name, opcode and how it ended; DescribeFailure gives that to a record of the same
    // code (once); a new command forgets it.
    void NoteFailure(CScsiCmd* command, int code);
    void DescribeFailure(CCdrError* record, int code);
    void ForgetFailure() { m_nFailureCode = 0; }
    // A command's name, opcode and how it ended, as a record's detail line shows them.
    static std::string DescribeCommand(CScsiCmd* command);
    // A command the drive completed after recovering from an error itself is a success: true,
    // with a note (never a failure) in the error list. Every MapSense asks this first, so that
    // neither a direct nor a queued command fails on it.
    bool NoteIfRecovered(CScsiCmd* command);
    // How the last command run through RunMapped ended (Failed when none could be made).
    CommandEnd LastCommandEnd() const { return m_lastEnd; }
    // The last command run through RunMapped was answered with a reset (ReportsReset).
    bool LastCommandFoundReset() const { return m_bLastReset; }
    // A write or the wait for the writes of the track or disc-at-once layout being written
    // failed: the session holds a track that is not what was sent, and is not closed over it.
    // Every Fixation answers Invalid writestate then, without a command, so that the disc stays
    // open instead of getting a table of contents over a broken track. StartDisc and EndDisc
    // forget it.
    bool SessionBroken() const { return m_bSessionBroken; }
    // The closing of a track the host did not give up failed (its SYNCHRONIZE CACHE, CLOSE
    // TRACK or the wait after them): the drive may not have written the track whole, and the
    // session is broken as by a failed write.
    void TrackCloseFailed() { m_bSessionBroken = true; }

    // Non-virtual helpers.
    CScsiCmd* DeviceCmd(CBuffer* buffer, int cdbLength, const BYTE* cdb, int timeoutMs,
                        int direction) {
        return ExecCmd(m_nHostAdapter, m_nTarget, buffer, cdbLength, cdb, timeoutMs, direction);
    }
    // The command-wrapper pattern with the code that a missing command gives.
    int RunMapped(CBuffer* buffer, int cdbLength, const BYTE* cdb, int timeoutMs, int direction,
                  int noCommandCode = CDR_NO_SCSI_COMMAND);
    int RunMapped(CBuffer* buffer, const mmc::Cdb& cdb, int timeoutMs, int direction,
                  int noCommandCode = CDR_NO_SCSI_COMMAND) {
        return RunMapped(buffer, cdb.length, cdb.data(), timeoutMs, direction, noCommandCode);
    }
    // Wraps caller memory as a buffer and runs a mapped command into or out of it.
    int RunMappedOn(void* data, unsigned long bytes, int cdbLength, const BYTE* cdb, int timeoutMs,
                    int direction, int noCommandCode = CDR_NO_SCSI_COMMAND);
    int RunMappedOn(void* data, unsigned long bytes, const mmc::Cdb& cdb, int timeoutMs,
                    int direction, int noCommandCode = CDR_NO_SCSI_COMMAND) {
        return RunMappedOn(data, bytes, cdb.length, cdb.data(), timeoutMs, direction,
                           noCommandCode);
    }
    // A command in the length this drive's interface sends: a packet-style drive takes every
    // command in 12 bytes.
    mmc::Cdb ForInterface(const mmc::Cdb& cdb) const { return IsPacket() ? cdb.PaddedTo(12) : cdb; }
    // MODE SENSE(6) of page 1 into caller memory.
    int RunMappedOnSense6(BYTE* data, unsigned long bytes);
    // MODE SENSE(6) of a page into, and MODE SELECT(6) out of, caller memory of that size.
    int ModeSense6On(int page, BYTE* data, unsigned long bytes, int timeoutMs);
    int ModeSelect6On(int page, BYTE* data, unsigned long bytes, int timeoutMs);
    // Polls TEST UNIT READY until the drive is ready or timeoutMs have passed on the tick
    // counter: 0, or the code of the last poll. Only while the drive answers that it will be
    // ready (CommandEnd::NotYet) is it asked again, after a pause that grows from 50 ms to a
    // second, pumping the host's messages meanwhile; any other failure ends the wait at once.
    // Only the last failure stays in the error list.
    int WaitUntilReady(int timeoutMs);
    // The pause before the next poll of a wait: pause ms (at least the first pause), pumping
    // the host's messages; pause grows for the next one.
    static constexpr DWORD kFirstPollPauseMs = 50;
    static constexpr DWORD kLongestPollPauseMs = 1000;
    void PauseBeforeNextPoll(DWORD& pause);
    // READ TRACK INFORMATION (address type 1: track number) and READ DISC INFORMATION, in the
    // drive's command length.
    int ReadTrackInfoCmd(int track, BYTE* answer, int bytes, int timeoutMs);
    int ReadDiscInfoCmd(BYTE* answer, int bytes, int timeoutMs);
    int QueueCmd(CBuffer* data, int cdbLength, const BYTE* cdb, int timeoutMs, int direction,
                 BYTE retrySense, BYTE retryQualifier, int retryDelayMs);
    // A queued command that is not resent on any sense.
    int QueueCmd(CBuffer* data, const mmc::Cdb& cdb, int timeoutMs, int direction) {
        return QueueCmd(data, cdb.length, cdb.data(), timeoutMs, direction, 0, 0, 0);
    }
    int WaitCmdQueue();
    int AbortCmdQueue(int* slices);
    int GetMaxReadSpeed();
    int GetMaxWriteSpeed();

    // Executes one command and waits for it: the probe of CDRGetSupportLevel uses it without a
    // driver object (idle may be null). The caller reads the status and releases the command.
    static CScsiCmd* ExecAndWait(int hostAdapter, int target, CBuffer* buffer, int cdbLength,
                                 const BYTE* cdb, int timeoutMs, int direction, bool packet,
                                 CCdrDriver* idle);

    // Model data stored at connect.
    void SetCapabilityList(const CAPENTRY* list) { m_pCapabilities = list; }
    const CAPENTRY* CapabilityList() const { return m_pCapabilities; }
    // A device library's own sense table (kelocdr/SenseMap.h), which MapSense then answers from.
    void UseSenseTable(const SENSEMAPENTRY* table) { m_pSenseTable = table; }
    void SetTrackModeTable(const TRACKMODEROW* table) { m_pTrackModes = table; }
    const TRACKMODEROW* TrackModeTable() const { return m_pTrackModes; }
    void SetPauseTable(const PAUSETABLE* table) { m_pPauseTable = table; }
    // The row of a track mode, null without a table or for a mode out of range.
    const TRACKMODEROW* TrackModeRow(int trackMode) const;

    int HostAdapter() const { return m_nHostAdapter; }
    int Target() const { return m_nTarget; }
    int Interface() const { return m_nInterface; }
    bool IsPacket() const { return m_nInterface == kInterfacePacket; }
    const char* Vendor() const { return m_szVendor; }
    const char* Product() const { return m_szProduct; }
    const char* Revision() const { return m_szRevision; }
    // What this drive's firmware needs worked around (FirmwareQuirk bits).
    unsigned FirmwareQuirks() const { return m_nFirmwareQuirks; }
    int WriteState() const { return m_nWriteState; }
    int FirstError() const { return m_nFirstError; }
    int CurrentBlockSize() const { return m_nBlockSize; }
    int MaxWriteLength() const { return m_nMaxWriteLength; }
    CBurnProgress* Progress() const { return m_pProgress; }
    CCmdQueue* CmdQueue() const { return m_pCmdQueue; }

    // Trace lines of the drivers go here and nowhere else.
    static void Trace(const char* format, ...);

protected:
    // A bounds-checked view of a capability value as a table pointer.
    template <class T> const T* CapPointer(int id) {
        CAPVALUE value = 0;
        if (GetCapability(id, &value) != 0)
            return nullptr;
        return reinterpret_cast<const T*>(value);
    }
    // Looks id up in the model list; true with *value when listed.
    bool FindInList(int id, CAPVALUE* value) const;
    // Joined writing shared by WriteTrack and WriteDAO.
    int JoinAndWrite(CBuffer* buffer, unsigned bytes, unsigned blocks);
    // Drops the pending buffer without writing it.
    void DropPending();
    // Sends the pending joined buffer and waits for the command queue: the send's failure, else
    // the queue's answer, which waited (when given) gets on its own.
    int FlushPending(int* waited = nullptr);
    // The speed SetCapability(43/44) keeps for a rate: 1x, 2x or 4x, as far as the drive goes.
    int SpeedFor(CAPVALUE value, int maxCapability);
    // The current speeds as whole speeds, for the vendor commands that take a speed code: the
    // one place where a vendor driver turns the KB/s it keeps into its drive's unit.
    int ReadSpeedFactor() const { return int(SpeedFromUserKBps(unsigned(m_nReadSpeed))); }
    int WriteSpeedFactor() const { return int(SpeedFromUserKBps(unsigned(m_nWriteSpeed))); }
    // A drive that reads (audio, say) no faster than that many speeds.
    void LimitReadSpeed(int factor) {
        const int most = int(UserKBpsFromSpeed(unsigned(factor)));
        if (m_nReadSpeed == 0 || m_nReadSpeed > most)
            m_nReadSpeed = most;
    }

    // What the vendor recorder drivers share. A new driver takes its model's capability list
    // and runs at the drive's full speeds until the host sets others.
    void UseVendorCapabilities(const CAPENTRY* list);
    // Their driver version: the framework's own with ".01" behind it.
    int VendorDriverVersion(CAPVALUE* value);
    // Their test-write switch, which they take without asking the drive: true when id was the
    // test-write capability and is done.
    bool SetVendorTestWrite(int id, CAPVALUE value);
    // A buffer handed over outside a track's writing is deleted: true then, and the caller
    // refuses it.
    bool DropUnlessWriting(CBuffer* buffer);
    // A track's writing has begun: no failure yet, and the command queue starts afresh.
    void TrackWriteBegun();
    // The end of a vendor track-at-once track: the pending buffer is sent and the queue waited
    // for (a failed wait logged under file and line), then the drive's cache is written out with
    // SYNCHRONIZE CACHE, which ends the track; not after a write of the track failed. With
    // skipAfterUnderrun a track a buffer underrun ended does neither log nor synchronize. The
    // track's first failure, else that of the steps.
    // WRITE TRACK 0xE6 of a vendor track-at-once recorder (track number in byte 5, 0 for the
    // next; data block type in byte 6); the track's writing begins when the drive takes it.
    int BeginVendorTrack(int track, int dataBlockType, int timeoutMs);
    int EndVendorTrack(const char* file, int line, int syncTimeoutMs, bool skipAfterUnderrun);
    // The abort of such a track: the pending buffer and the queue are dropped, and the cache is
    // written out (not after a failed write, nor after a buffer underrun with
    // skipAfterUnderrun).
    int AbortVendorTrack(int syncTimeoutMs, bool skipAfterUnderrun);
    // The drive's vendor sub-channel format byte, or 0 from a drive that does not know it: its
    // refusal is no error of the write and leaves no record.
    char SubChannelVendorOrNone();
    // The session type of a fixation, 1 to 4: that of the format the disc was started in, else
    // the disc type asked for.
    int StartedSessionType(int discType) const;

    int m_nHostAdapter;
    int m_nTarget;
    int m_nFailureCode = 0;
    std::string m_failure;
    int m_nInterface = kInterfaceClassic;
    int m_nFirstError = 0;
    int m_nWriteState = 0;
    int m_nDaoActive = 0;
    int m_nBlockSize = 0;
    int m_nSavedBlockLength = 0;
    int m_nTestWrite = 0;
    int m_nDiscOpen = 0;
    int m_nOptionFlag = 1;
    // The read and write speeds in KB/s (150 a speed); 0 the drive's fastest.
    int m_nReadSpeed = 0;
    int m_nWriteSpeed = 0;
    int m_nDaoDiscType = 0;
    int m_nAudioSwap = 0;
    CCmdQueue* m_pCmdQueue = nullptr;
    CBufferSource* m_pBufferSource = nullptr;
    char m_szManager[20] = {};
    char m_szHostAdapter[20] = {};
    char m_szVendor[9] = {};
    char m_szProduct[17] = {};
    char m_szRevision[5] = {};
    unsigned m_nFirmwareQuirks = 0;
    CBuffer* m_pPending = nullptr;
    int m_nMaxWriteLength = 0;
    CBurnProgress* m_pProgress = nullptr;
    const CAPENTRY* m_pCapabilities = nullptr;
    const SENSEMAPENTRY* m_pSenseTable = nullptr;
    const TRACKMODEROW* m_pTrackModes = nullptr;
    const PAUSETABLE* m_pPauseTable = nullptr;
    int m_nLastSense = 0;
    int m_nLastMappedCode = 0;
    DAOINFO* m_pDaoInfo = nullptr;
    CUESHEET* m_pCueSheet = nullptr;
    int m_nSessionFormat = kNoSessionFormat;
    int m_nDiscStarted = 0;
    CommandEnd m_lastEnd = CommandEnd::Failed;
    bool m_bLastReset = false;
    bool m_bSessionBroken = false;
};
