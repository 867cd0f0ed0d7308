// The fixed tables of the Yamaha recorder library (CDR100 and CDR102): the drive table, the
// capability lists, the track-mode table and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_YamahaDriveTable[];
extern const int g_YamahaDriveCount;

extern const CAPENTRY g_YamahaCdr100Caps[];
extern const CAPENTRY g_YamahaCdr102Caps[];
extern const TRACKMODEROW g_YamahaTrackModes[kTrackModeRows];

extern const SENSEMAPENTRY g_YamahaSenseTable[];
