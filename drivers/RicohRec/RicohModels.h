// The fixed tables of the Ricoh recorder library (Ricoh RO-1420C, Plextor PX-R24CS): the drive
// table, the capability list, the track-mode table and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_RicohDriveTable[];
extern const int g_RicohDriveCount;

extern const CAPENTRY g_RicohCaps[];
extern const TRACKMODEROW g_RicohTrackModes[kTrackModeRows];

extern const SENSEMAPENTRY g_RicohSenseTable[];
