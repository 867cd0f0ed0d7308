// The fixed tables of the Sony recorder library: the drive table scanned by the support-level
// probe, the capability lists of the three model families, their track-mode tables, the pregap
// table of the CDU926S, and the sense table its classes map failed commands with.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_SonyDriveTable[];
extern const int g_SonyDriveCount;

// List A: CDU920S; list B: CDU924S; list C: CDU926S and Optima CD-R 1300.
extern const CAPENTRY g_SonyCapsA[];
extern const CAPENTRY g_SonyCapsB[];
extern const CAPENTRY g_SonyCapsC[];
extern const TRACKMODEROW g_SonyTrackModes1[kTrackModeRows];
extern const TRACKMODEROW g_SonyTrackModes2[kTrackModeRows];
extern const PAUSETABLE g_SonyPausesC;

extern const SENSEMAPENTRY g_SonySenseTable[];
