// The fixed tables of the Pioneer recorder library: the drive table, the capability list, the
// track-mode table and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_PioneerDriveTable[];
extern const int g_PioneerDriveCount;

extern const CAPENTRY g_PioneerCaps[];
extern const TRACKMODEROW g_PioneerTrackModes[kTrackModeRows];

extern const SENSEMAPENTRY g_PioneerSenseTable[];
