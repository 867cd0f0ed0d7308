#include "kelocdr/SenseMap.h"

#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DiscInfo.h"
#include "scsi/ScsiCmd.h"

int LookupCodeTable(const SENSEMAPENTRY* table, int key) {
    if (!table)
        return CDR_UNSPECIFIED;
    for (const SENSEMAPENTRY* row = table; row->key != 0; ++row) {
        if (row->key == key)
            return row->code;
    }
    return CDR_UNSPECIFIED;
}

int MapSenseToCode(CScsiCmd* command, const SENSEMAPENTRY* table) {
    (void)SCSIGetSenseKey(command);
    int key = (int(SCSIGetSenseCode(command)) << 8) | int(SCSIGetSenseQual(command));
    return LookupCodeTable(table, key);
}

void DumpDiscInfo(CDiscInfo* info, DriverTraceFn trace) {
    if (!info)
        return;
    if (!trace)
        trace = &CCdrDriver::Trace;
    trace("ApplicationCode = %d\n", info->ApplicationCode() & 0xFF);
    trace("WriteProtected  = %d\n", info->WriteProtected());
    trace("DiscSize        = %d\n", info->DiscSize());
    trace("HybridDisc      = %d\n", info->HybridDisc());
    trace("WriteOnceDisc   = %d\n", info->WriteOnceDisc());
    trace("AudioTracks     = %d\n", info->AudioTracks());
    trace("MultiVolume     = %d\n", info->MultiVolume());
    trace("DiscType        = %d\n", info->DiscType());
}

void DumpSessionInfo(CSessionInfo* info, DriverTraceFn trace) {
    if (!info)
        return;
    if (!trace)
        trace = &CCdrDriver::Trace;
    int sessions = info->SessionCount();
    trace("Sessions        = %d\n", sessions);
    trace("Unfinished      = %d\n", info->UnfinishedSession());
    for (int i = 0; i < sessions; ++i)
        trace("Session %d: first track %d, start %d, end %d\n", i + 1, info->FirstTrack(i),
              info->Start(i), info->End(i));
}
