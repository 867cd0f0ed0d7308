// The fixed tables of the Philips recorder library (Philips and IMS CDD2000 and CDD2600, HP
// C4324/C4325 and CD-Writer 6020, Grundig CDR100IPW, Mitsumi CD-R CR-2401TS): the drive table,
// the capability lists, the track-mode tables and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_PhilipsDriveTable[];
extern const int g_PhilipsDriveCount;

// List A: HP C4324/C4325; B: the CDD2000 family; C: the CDD2600 family.
extern const CAPENTRY g_PhilipsCapsA[];
extern const CAPENTRY g_PhilipsCapsB[];
extern const CAPENTRY g_PhilipsCapsC[];
extern const TRACKMODEROW g_PhilipsTrackModesA[kTrackModeRows];
extern const TRACKMODEROW g_PhilipsTrackModesB[kTrackModeRows];

extern const SENSEMAPENTRY g_PhilipsSenseTable[];
