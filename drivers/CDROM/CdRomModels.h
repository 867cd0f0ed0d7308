// The fixed tables of the CD-ROM reader library: its drive table (one row per command-set class,
// matched only through a class text laid over the drive's INQUIRY answer), the capability lists
// and track-mode tables of the SCSI and ATAPI classes, and the sense table its classes map failed
// commands with.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

// Entries of a capability list, the terminating {0, 0} included.
constexpr int kReaderCapabilityEntries = 16;

extern const DRIVETABLEENTRY g_CdRomDriveTable[];
extern const int g_CdRomDriveCount;

extern const CAPENTRY g_CdRomScsiCapabilities[kReaderCapabilityEntries];
extern const CAPENTRY g_CdRomAtapiCapabilities[kReaderCapabilityEntries];
extern const TRACKMODEROW g_CdRomScsiTrackModes[kTrackModeRows];
extern const TRACKMODEROW g_CdRomAtapiTrackModes[kTrackModeRows];

extern const SENSEMAPENTRY g_CdRomSenseTable[];
