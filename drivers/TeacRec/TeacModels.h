// The fixed tables of the TEAC recorder library (TEAC CD-R50S and CD-R55S, Pinnacle RCD 4X4, JVC
// XR-W2010 and R2626): the drive table, the capability lists, the track-mode tables whose words
// 10 and 11 carry the density codes of the block descriptor, and the sense table.
#pragma once

#include "interfaces/Capabilities.h"
#include "kelocdr/DriveTable.h"
#include "kelocdr/SenseMap.h"

extern const DRIVETABLEENTRY g_TeacDriveTable[];
extern const int g_TeacDriveCount;

// List A: CD-R50S and RCD 4X4; B: CD-R55S; C: XR-W2010; D: R2626.
extern const CAPENTRY g_TeacCapsA[];
extern const CAPENTRY g_TeacCapsB[];
extern const CAPENTRY g_TeacCapsC[];
extern const CAPENTRY g_TeacCapsD[];
extern const TRACKMODEROW g_TeacTrackModes1[kTrackModeRows];
extern const TRACKMODEROW g_TeacTrackModes2[kTrackModeRows];

extern const SENSEMAPENTRY g_TeacSenseTable[];
