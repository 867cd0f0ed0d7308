// The drive table of a driver library, and the support-level probe and the connect over it.
// Each driver library's CDRGetSupportLevel and CDRConnectDrive call these with its own table;
// the selected row is state of the library that the last scoring left behind.
#pragma once

#include "interfaces/CdrDriver.h"
#include "kelocdr/CdrCodes.h"

// One row of a driver library's drive table.
struct DRIVETABLEENTRY {
    int deviceType;      // SCSI peripheral type (4 write-once, 5 CD-ROM); low byte 0 ends the scan
    const char* vendor;  // prefix of the INQUIRY vendor field
    const char* product; // prefix of the INQUIRY product field
    int level;           // support level answered for a match
    int (*match)(const unsigned char* inquiry, const DRIVETABLEENTRY* row);
    CDRDriver* (*factory)(int hostAdapter, int target);
    const CAPENTRY* capabilities;
};

// The prefix test of a table row: -4 on a mismatch, else the row's level. inquiry holds at
// least the 36 bytes of a standard INQUIRY answer.
int MatchInquiryPrefix(const unsigned char* inquiry, const DRIVETABLEENTRY* row);

// The support level of the drive at that address: the best positive answer of the rows' tests
// (the first row on ties), 0 when none matches or no command could be started, -2 for another
// interface version, -1000 when the drive does not answer INQUIRY.
int CdrScoreDrive(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                  unsigned long version);
// The same with the first length bytes of classText laid over the INQUIRY answer from its
// vendor field on: the reader library is told which of its classes a drive is. A null text, a
// length below 1 or above the 24 bytes of vendor and product leaves the drive's own answer.
int CdrScoreDriveAs(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                    unsigned long version, const char* classText, int length);

// Scores the drive again and builds the selected row's device object, which must be a
// CCdrDriver; stores the model's lists in it. Null when nothing matches or the model has no
// track-mode table.
CDRDriver* CdrConnect(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                      unsigned long version);
CDRDriver* CdrConnectAs(const DRIVETABLEENTRY* table, int rows, int hostAdapter, int target,
                        unsigned long version, const char* classText, int length);

// The row the last successful scoring selected, -1 before any.
int CdrSelectedRow();

// The exported entry points of a driver library over its drive table: the support level, the
// connect, and the disconnect that deletes the device object (CDR_UNSPECIFIED for none).
#define CDR_DRIVER_LIBRARY(table, rows)                                                            \
    extern "C" {                                                                                   \
    CDRAPI int CDRGetSupportLevel(int hostAdapter, int target, unsigned long version) {            \
        return CdrScoreDrive(table, rows, hostAdapter, target, version);                           \
    }                                                                                              \
    CDRAPI CDRDriver* CDRConnectDrive(int hostAdapter, int target, unsigned long version) {        \
        return CdrConnect(table, rows, hostAdapter, target, version);                              \
    }                                                                                              \
    CDRAPI int CDRDisconnectDriver(CDRDriver* driver) {                                            \
        if (!driver)                                                                               \
            return CDR_UNSPECIFIED;                                                                \
        delete driver;                                                                             \
        return 0;                                                                                  \
    }                                                                                              \
    }
