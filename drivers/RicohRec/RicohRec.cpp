// The entry points of the Ricoh recorder library.
#include "drivers/RicohRec/RicohModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

extern "C" {

CDRAPI int CDRGetSupportLevel(int hostAdapter, int target, unsigned long version) {
    return CdrScoreDrive(g_RicohDriveTable, g_RicohDriveCount, hostAdapter, target, version);
}

CDRAPI CDRDriver* CDRConnectDrive(int hostAdapter, int target, unsigned long version) {
    return CdrConnect(g_RicohDriveTable, g_RicohDriveCount, hostAdapter, target, version);
}

CDRAPI int CDRDisconnectDriver(CDRDriver* driver) {
    if (!driver)
        return CDR_UNSPECIFIED;
    delete driver;
    return 0;
}

} // extern "C"
