// The fixed tables of the Mitsumi CR-2201CS library: the drive table, the capability list, the
// track-mode table and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_MitsumiDriveTable[];
extern const int g_MitsumiDriveCount;

extern const CAPENTRY g_MitsumiCaps[];
extern const TRACKMODEROW g_MitsumiTrackModes[kTrackModeRows];

extern const SENSEMAPENTRY g_MitsumiSenseTable[];
