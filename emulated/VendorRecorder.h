// The base of the emulated recorders that predate the Multimedia Commands and speak a vendor
// command set: a Sony, TEAC and Philips family each have a class of their own (SonyRecorder.h,
// TeacRecorder.h, PhilipsRecorder.h); what they share is here.
//
// - The six-byte mode commands of SCSI-2 with the block descriptor, over pages the family
//   defines: a MODE SELECT must carry a known page at its own length, a zero mode data length and
//   a block descriptor of a length the drive takes; the family checks the fields.
// - A command log: every command with its CDB, the parameter bytes it took, and how it ended, so
//   that a test can compare a driver's run with a golden log.
// - Conditions a test can impose: sense data for chosen commands, a drive that never becomes
//   ready, and a drive that stays busy for some commands after it closed a track or a disc.
// - Helpers that keep the written disc as the multimedia recorder keeps it, so that READ(10),
//   READ CD and READ TOC read it back.
//
// The multimedia writing commands (WRITE(10)/(12) in their standard sense, SEND CUE SHEET, CLOSE
// TRACK/SESSION, BLANK, the ten-byte mode commands, READ DISC/TRACK INFORMATION, READ BUFFER
// CAPACITY, SET CD SPEED) are not part of these drives; a family adds back what it has.
#pragma once

#include "emulated/VendorCueRecorder.h"
#include "formats/mmc/vendor/Common.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace aspi {

// One command as a vendor recorder received it.
struct CVendorCommand {
    std::vector<BYTE> cdb;
    // The parameter bytes the initiator sent. The data of the family's write command is not
    // kept (a whole disc would pass through the log), only its size and FNV-1a hash.
    std::vector<BYTE> dataOut;
    std::size_t dataBytes = 0; // bytes sent, parameters or data
    std::uint32_t dataHash = 0;
    BYTE status = STATUS_GOOD;
    CSenseTriple sense; // of a CHECK CONDITION
};

// A condition the recorder reports instead of running a command.
struct CInjectedSense {
    CSenseTriple sense;
    int opcode = -1; // only this opcode; -1: any command but INQUIRY and REQUEST SENSE
    int skip = 0;    // matching commands that still run before it applies
    int count = 1;   // the commands it applies to; -1: no end
};

class ASPI_CLASS CVendorRecorder : public CVendorCueRecorder {
public:
    ~CVendorRecorder() override;

    // The commands so far, in order (a copy: commands may run on another thread); of a long
    // run (a whole disc read or written) the last kCommandLogLength.
    static constexpr std::size_t kCommandLogLength = 16384;
    std::vector<CVendorCommand> CommandLog() const;
    void ClearCommandLog();
    // The log as text, one command a line: the CDB in hexadecimal; then "> " and the parameter
    // bytes, except for the data of a write command, which shows as "> data N bytes fnv1a
    // XXXXXXXX" (the FNV-1a hash of the bytes); then " = KK/AA/QQ" for a CHECK CONDITION.
    std::string CommandLogText() const;
    std::string FormatCommandLog(const std::vector<CVendorCommand>& log) const;

    // Reports `injected.sense` for the matching commands (after `skip` of them ran).
    void InjectSense(const CInjectedSense& injected);
    // Every command but INQUIRY and REQUEST SENSE answers NOT READY, LOGICAL UNIT IS IN PROCESS
    // OF BECOMING READY (02/04/01), for ever.
    void SetNeverReady(bool never) { m_neverReady = never; }
    // After closing a track, a session or a disc the drive answers the next `commands` commands
    // (INQUIRY and REQUEST SENSE aside) with NOT READY, LONG WRITE IN PROGRESS (02/04/08).
    void SetBusyAfterClosing(int commands) { m_busyCommands = commands; }
    // At the end of the run (SaveNow) the command log goes to this file as text.
    void LogAtExit(const std::string& path) { m_logPath = path; }
    bool SaveNow() override;

    // The family's write command addresses no block: its blocks go where the disc-at-once
    // layout or the open track goes on (NextWriteAddress), as many as DataWriteBlocks says.
    bool BlockAccess(std::span<const BYTE> cdb, CBlockAccess& access) const override;

protected:
    CVendorRecorder(BYTE peripheralType, const std::string& vendor, const std::string& product);

    // The opcode carries the data of the disc (its bytes are logged as a hash).
    virtual bool IsDataWrite(BYTE opcode) const = 0;
    // The blocks a data write of the family carries: by default WRITE(10)'s count in bytes 7-8.
    virtual std::uint32_t DataWriteBlocks(std::span<const BYTE> cdb) const;
    // Where the next block the host writes goes: the next block of the disc-at-once layout, or
    // the one after the last block the open track holds (the last track, when none is open);
    // -1 with no track at all.
    virtual std::int64_t NextWriteAddress() const;

    // Mode pages. The page as it stands now (page code and length first); false when the drive
    // has no such page.
    virtual bool CurrentPage(BYTE page, std::vector<BYTE>& out);
    // Takes a page of MODE SELECT, whose code the drive knows and whose length is the drive's
    // own; false with the sense in the task when a field is refused.
    virtual bool TakePage(CScsiTask& task, std::span<const BYTE> page);
    // Whether a page of MODE SELECT may be `bytes` long, where the drive's own is `own` bytes.
    virtual bool PageLengthFits(BYTE, std::size_t bytes, std::size_t own) const {
        return bytes == own;
    }
    // Whether MODE SENSE of the page answers with a block descriptor (unless DBD is set).
    virtual bool PageHasDescriptor(BYTE) const { return true; }
    // Takes the block descriptor of a MODE SELECT; false with the sense in the task when the
    // drive does not take that density or block length. Called before the pages are taken.
    virtual bool TakeDescriptor(CScsiTask& task, BYTE density, unsigned blockLength);
    // Byte 1 (medium type) and byte 2 (device-specific) of the mode parameter header.
    virtual BYTE MediumTypeByte() const { return 0; }
    // READ CAPACITY of a recorder that answers with the room of a disc it can still write: the
    // last block before the lead-out the disc allows; of a finalized disc its last recorded block.
    std::uint32_t WritableLastBlock() const;
    BYTE DescriptorDensity() const { return m_density; }
    unsigned DescriptorBlockLength() const { return m_blockLength; }

    // Command blocks: false, with INVALID FIELD IN CDB, when a byte other than the opcode and
    // the named ones is not zero.
    static bool OnlyNamedBytes(CScsiTask& task, std::initializer_list<std::size_t> named);
    // False, with the sense in the task, when no disc can be written now (no disc, or a closed
    // one: DATA PROTECT, WRITE PROTECTED).
    bool Writable(CScsiTask& task);
    // The drive is busy for the set number of commands (after a close).
    void BecomeBusy() { m_busyLeft = m_busyCommands; }

    // The disc. A new track at index 1 `start` with its pregap from `pregapStart`, in the open
    // session (a new one when none is open, with that format); its number follows the last.
    CCdTrack& AddTrack(int pregapStart, int start, BYTE control, CdBlockForm form, int dataMode,
                       int sessionFormat);
    // Where a track-at-once track with that pregap would have its index 1: after the last
    // track's two run-out blocks, or the next session's first track; -1 when the disc takes no
    // more.
    int TrackAtOnceStart(int pregap) const;
    // Closes the open session with its lead-out at leadOut; the disc takes no further session
    // when finalize is set.
    void CloseSession(int leadOut, int format, bool finalize);
    // The block descriptor of the families that write blocks of 2048, 2056, 2336, 2340 or 2352
    // bytes (density 0).
    static bool TakeWriteBlockDescriptor(CScsiTask& task, BYTE density, unsigned blockLength);
    // WRITE(10) 0x2A of the track-at-once families (bytes 7-8 the block count, no address): the
    // blocks of the disc-at-once layout, else of the open track in its block length (none kept
    // in a simulation); a sequence error with neither.
    void WriteOpenTrack(CScsiTask& task, bool open, bool test, unsigned blockBytes);
    // The complete track whose entry a command asks for (byte 5 the track, byte 8 the entry's
    // length, which must be `entryBytes`); null, with the sense in the task, when there is none.
    const CCdTrack* EntryTrack(CScsiTask& task, std::size_t entryBytes);
    // The cue layout 0xED (bytes 6-8 its length) of the families that share it: refused while a
    // track or a layout is being written.
    void TakeCueLayout(CScsiTask& task, bool trackOpen);
    // The disc-at-once values 0xEE (bytes 7-8 the allocation).
    void DaoValues(CScsiTask& task);
    // Drops the open session and its tracks: what an abandoned or simulated disc-at-once layout
    // leaves of itself.
    void DropOpenSession();
    // Ends the track last written track-at-once: one that took no block is not written (nor its
    // session, when it was the session's only track); otherwise it is complete.
    void EndWrittenTrack();
    // The end of a fixation command whose byte 8 `how` the drive has checked (bits 0-2 the disc
    // type, 4 CD-ROM XA and 3 CD-I; kFixateClosedDisc closes the disc): refused with a sequence
    // error while a track or layout is being written or when the open session has no track; a
    // simulation closes nothing. True when the session was closed, after the last track's
    // run-out.
    static constexpr BYTE kFixateClosedDisc = mmc::vendor::kFixationFinal;
    bool CloseFixatedSession(CScsiTask& task, BYTE how, bool writing);
    // FIXATION 0xE9 (byte 8 `how`, with a disc type of 1 to 4) of the families that share it;
    // true when the session was closed.
    bool FixateE9(CScsiTask& task, bool writing);
    // The six-byte answer of the vendor command that names the next writable address: byte 0
    // reserved, bytes 1-4 where a track-at-once track with that pregap would start. DATA PROTECT
    // when the disc takes no more.
    void AnswerNextWritable(CScsiTask& task, int pregap);
    // The ISRC of a vendor track page whose bytes 5-13 hold it: five characters in six bits
    // (character + 16), then seven digits as nibbles and a zero nibble. Empty when every field is
    // zero; false when a field is neither.
    static bool PageIsrc(std::span<const BYTE> page, std::string& isrc);
    // A model name of a bus file in lower case, as the families compare them.
    static std::string LowerName(const std::string& name);
    // READ CD-DA 0xD8 (twelve bytes: 2-5 address, 6-9 blocks, 10 the form: 0 audio, 1 audio and
    // 16 bytes of Q, 2 audio and P-W, 3 P-W alone), for the families that have it.
    void ReadCdda(CScsiTask& task);
    // The 16 bytes of Q after a block of form 1, from the 12 bytes of the disc's Q; by default
    // as they are, padded with zeros.
    virtual void QForCdda(const std::array<BYTE, 12>& q, BYTE* out) const;
    // Blocks into the drive buffer and, unless simulating (no track), into the track, whose
    // length then runs to the last block stored.
    void TakeBlocks(CCdTrack* track, std::span<const BYTE> data, unsigned blockBytes, int blocks);

private:
    bool Intercept(CScsiTask& task) override;
    void Completed(const CScsiTask& task) override;

    void ModeSense6(CScsiTask& task);
    void ModeSelect6(CScsiTask& task);
    void ModeSelect(CScsiTask& task);

    mutable std::mutex m_logLock;     // the log and the injected conditions
    std::deque<CVendorCommand> m_log; // the tail of the commands, kCommandLogLength at most
    std::string m_logPath;
    std::vector<CInjectedSense> m_injected;
    bool m_neverReady = false;
    int m_busyCommands = 0;
    int m_busyLeft = 0;
    BYTE m_density = 0;
    unsigned m_blockLength = 2048;
};

// The emulated vendor recorder of a bus-file model name (VendorModels.cpp; the names are in
// README.md), or null for a name no family has.
ASPI_CLASS std::unique_ptr<CVendorRecorder> MakeVendorRecorder(const std::string& model);

} // namespace aspi
