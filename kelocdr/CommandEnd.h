// How a SCSI command ended, read the way a recorder driver acts on it. The SCSI layer reports a
// command's ASPI status, host-adapter and target status and its sense data; a driver needs to
// know one of five things: the command did its work (RECOVERED ERROR included: the drive
// recovered on its own and the command completed), the target aborted it without doing it
// (ABORTED COMMAND: sending it again may pass), the drive cannot take it yet but will (becoming
// ready, a long write or close still running, a unit attention, a busy target), or it failed
// for good. Waits poll only while the answer is "not yet"; anything that failed for good ends
// them at once.
#pragma once

#include "scsi/ScsiCmd.h"

enum class CommandEnd {
    Good,      // completed
    Recovered, // completed after the drive recovered from an error itself (sense key 1)
    Aborted,   // the target aborted it (sense key 0xB)
    NotYet,    // the drive will take it later: NOT READY 04/00, 04/01, 04/04, 04/07, 04/08,
               // a unit attention, or the target status BUSY or QUEUE FULL
    Failed,    // anything else, a command still running at its time-out included
};

// The reading of a command whose status is no longer pending (a pending one reads Failed: it
// outlived its time-out).
CommandEnd ReadCommandEnd(CScsiCmd* command);

// A unit attention saying that the drive was reset since it last answered (power on, a bus or
// device reset: ASC 29h). Whatever it was writing when the reset came, a lead-out or a closing
// session, may not have been written; a wait for the end of a write stops at this answer with
// it as its failure instead of polling on past it to a drive that answers ready.
bool ReportsReset(CScsiCmd* command);

// A name for the trace and for the tests' messages.
const char* CommandEndName(CommandEnd end);
