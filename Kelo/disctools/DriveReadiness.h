// Whether the disc of a drive can be read now, as the disc tools ask before they read it: a
// drive that has no disc says so at once and is not waited for; only a drive that is getting
// ready (spinning up, finishing a write) is worth polling.
#pragma once

class CDRDriver;

enum class DriveReadiness {
    Ready,
    NoDisc,   // no disc, the tray closed (or the drive does not tell)
    TrayOpen, // no disc to read: the tray is open
    NotReady, // anything else: becoming ready, busy, or a failure the drive reports
};

// Tests the drive twice (a drive reports a changed disc once before it answers); the error
// records of the tests are cleared. The code of the last test goes to *code when asked for.
DriveReadiness ProbeDriveReadiness(CDRDriver* driver, int* code = nullptr);

// With the tray open, on a drive that can load: asks the user whether to close the tray, and
// closes it on Yes. True when the tray was closed; the drive may need a moment to read the disc.
bool OfferToCloseTray(CDRDriver* driver, DriveReadiness readiness);
