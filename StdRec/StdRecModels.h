// The model data of the standard-command driver: one capability list per model family, the
// track-mode tables and pause tables they point to, and the drive table scanned by the
// support-level probe. A device class recognises its model by the identity of its list.
#pragma once

#include "kelocdr/DriveTable.h"

extern const CAPENTRY g_capsYamaha400[];
extern const CAPENTRY g_capsRicohS[];
extern const CAPENTRY g_capsSony928[];
extern const CAPENTRY g_capsRicohA[];
extern const CAPENTRY g_capsPhilips3610[];
extern const CAPENTRY g_capsYamaha401[];
extern const CAPENTRY g_capsYamaha4001[];

extern const TRACKMODEROW g_modesYamaha400[kTrackModeRows];
extern const TRACKMODEROW g_modesRicohS[kTrackModeRows];
extern const TRACKMODEROW g_modesRicohA[kTrackModeRows];
extern const TRACKMODEROW g_modesSony[kTrackModeRows];
extern const TRACKMODEROW g_modesPhilips[kTrackModeRows];
extern const TRACKMODEROW g_modes401[kTrackModeRows];

extern const PAUSETABLE g_pausesRicoh;

extern const DRIVETABLEENTRY g_StdRecDriveTable[];
extern const int g_StdRecDriveCount;
