#include "kelocdr/CommandEnd.h"

#include "formats/mmc/Sense.h"

CommandEnd ReadCommandEnd(CScsiCmd* command) {
    if (!command)
        return CommandEnd::Failed;
    switch (SCSIGetCmdStatus(command)) {
    case SCSI_COMP:
        return CommandEnd::Good;
    case SCSI_ERR:
        break;
    default:
        return CommandEnd::Failed;
    }
    if (SCSIGetHaStatus(command) != SCSI_HASTAT_OK)
        return CommandEnd::Failed;
    switch (SCSIGetTaStatus(command)) {
    case SCSI_TASTATUS_CHKCOND:
        break;
    case SCSI_TASTATUS_BUSY:
    case SCSI_TASTATUS_QFULL:
        return CommandEnd::NotYet;
    default:
        return CommandEnd::Failed;
    }
    switch (SCSIGetSenseKey(command)) {
    case mmc::kKeyRecoveredError:
        return CommandEnd::Recovered;
    case mmc::kKeyAbortedCommand:
        return CommandEnd::Aborted;
    case mmc::kKeyUnitAttention:
        return CommandEnd::NotYet;
    case mmc::kKeyNotReady: {
        if (SCSIGetSenseCode(command) != mmc::kAscNotReady)
            return CommandEnd::Failed; // no medium, an incompatible one: waiting will not help
        // Cause not reportable, becoming ready, format, operation or long write in progress.
        switch (SCSIGetSenseQual(command)) {
        case 0x00:
        case 0x01:
        case 0x04:
        case 0x07:
        case 0x08:
            return CommandEnd::NotYet;
        default:
            return CommandEnd::Failed; // manual intervention or an initializing command needed
        }
    }
    default:
        return CommandEnd::Failed;
    }
}

bool ReportsReset(CScsiCmd* command) {
    return ReadCommandEnd(command) == CommandEnd::NotYet &&
           SCSIGetTaStatus(command) == SCSI_TASTATUS_CHKCOND &&
           SCSIGetSenseKey(command) == mmc::kKeyUnitAttention &&
           SCSIGetSenseCode(command) == mmc::kAscResetOccurred;
}

const char* CommandEndName(CommandEnd end) {
    switch (end) {
    case CommandEnd::Good:
        return "good";
    case CommandEnd::Recovered:
        return "recovered";
    case CommandEnd::Aborted:
        return "aborted";
    case CommandEnd::NotYet:
        return "not yet";
    case CommandEnd::Failed:
        return "failed";
    }
    return "failed";
}
