// The entry points of the CD-ROM reader library. A drive is connected only as one of the
// library's command-set classes, named by a class text that takes the place of its INQUIRY
// vendor and product; no drive matches a class by its own name.
#include "drivers/CDROM/CdRomModels.h"
#include "interfaces/CdRomReader.h"
#include "kelocdr/CdrCodes.h"

extern "C" {

CDRAPI int CDRomGetSupportLevel(int hostAdapter, int target, unsigned long version,
                                const char* classText, int length) {
    return CdrScoreDriveAs(g_CdRomDriveTable, g_CdRomDriveCount, hostAdapter, target, version,
                           classText, length);
}

CDRAPI CDRDriver* CDRomConnectDrive(int hostAdapter, int target, unsigned long version,
                                    const char* classText, int length) {
    return CdrConnectAs(g_CdRomDriveTable, g_CdRomDriveCount, hostAdapter, target, version,
                        classText, length);
}

CDRAPI int CDRGetSupportLevel(int hostAdapter, int target, unsigned long version) {
    return CDRomGetSupportLevel(hostAdapter, target, version, nullptr, 0);
}

CDRAPI CDRDriver* CDRConnectDrive(int, int, unsigned long) {
    return nullptr;
}

CDRAPI int CDRDisconnectDriver(CDRDriver* driver) {
    if (!driver)
        return CDR_UNSPECIFIED;
    delete driver;
    return 0;
}

} // extern "C"
