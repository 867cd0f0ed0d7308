// Driver probing: the bus is walked for CD devices (peripheral types 4 and 5), every driver
// library beside the program is loaded in turn and asked how well it supports each device, and
// each device goes to the library that answered highest (the first library in the listing on a
// tie; only a positive level claims). Libraries are loaded once per run, by absolute path from
// the program folder, and unloaded again; every error record a library or the SCSI layer leaves
// on the way is removed.
//
// Four callers share the run: the start-up choice of a single recorder, the recorder dialog's
// list, the autodetection dialog's scan for drives no driver supports, and the start-up scan
// for reader drives.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <vector>

class CCDRomReader;
class CRecorder;

// At most this many devices with and without a SCSI address take part in one run.
constexpr int kMaxProbedDevices = 32;

struct CProbedDevice {
    int host = 0;
    int target = 0;
    CString name;    // "vendor product" from INQUIRY, trailing blanks cut
    CString adapter; // the host adapter's text from the bus walk, trailing blanks cut
    int best = -1;   // index of the claiming library, -1 for none
    int level = 0;
};

struct CProbedVirtual {
    int best = -1;
    int level = 0;
};

class CDriverProbe {
public:
    // Runs the probe. missingManager is the message shown when the ASPI manager is missing;
    // askVirtual also asks every library for its devices without a SCSI address; clearAll ends
    // with an empty error list instead of rolling back to the mark. False when the program
    // folder could not be listed (no result).
    bool Run(UINT missingManager, bool askVirtual, bool clearAll);

    // The file name of library index best, or "" for none.
    CString DriverOf(int best) const;

    std::vector<CProbedDevice> m_devices;
    std::vector<CProbedVirtual> m_virtuals;
    std::vector<CString> m_drivers;
};

// While one lives, the probes without the libraries' devices without an address (the start-up
// choice of a single recorder and the start-up scan for reader drives) load the libraries once:
// the later ones take the first one's findings, and show the same messages again (a missing
// manager, a library that does not load). Sessions do not nest.
class CProbeSession {
public:
    CProbeSession();
    ~CProbeSession();
    CProbeSession(const CProbeSession&) = delete;
    CProbeSession& operator=(const CProbeSession&) = delete;
};

// The files matching "*.dll" in the program folder (its shared libraries), as the folder lists
// them. 0 when the folder cannot be listed, else 1.
int ListDriverFiles(std::vector<CString>& files);

// Finds the one recorder of the machine: 1 when exactly one SCSI device was claimed, and out is
// set up (disconnected) with its name, library, host, target and level; else 0. claimedCount,
// when given, gets the number of claimed devices.
int FindSingleRecorder(CRecorder& out, int* claimedCount = nullptr);

// The rows of the recorder dialog: first each device without SCSI address that a library
// offers, then each claimed SCSI device that connects and is not a reader-only drive. Each row
// carries its name and adapter text and is disconnected.
void ListRecorderDevices(std::vector<std::unique_ptr<CRecorder>>& rows);

// The drives no driver supports but the reader library can treat as an unknown CD-ROM drive,
// for the autodetection dialog; true when it found any.
bool ScanUnsupportedDrives(std::vector<std::unique_ptr<CCDRomReader>>& rows);

// One drive of the bus by its address, reached as the program reaches it: the probe above gives
// it the library that claims it, and a reader no library claims goes to the reader library. The
// descriptor comes back set up and disconnected; null, with *why saying what was missing, when
// the bus has no CD device at host:target or no library claims a recorder there. The command-line
// programs find their drives this way, so that every family the program serves serves them too.
std::unique_ptr<CRecorder> FindRecorderAt(int host, int target, CString* why);
std::unique_ptr<CCDRomReader> FindReaderAt(int host, int target, CString* why);

// The reader drives of the machine for the application's reader list: each CD device with its
// claiming library (or the reader library when none claims it) that connects. While the program
// folder has no reader library, a device no library claims is listed too, disconnected, with
// the adapter text of the bus walk: it is still the machine's CD-ROM drive, and the source drive
// must not silently become the recorder.
void ScanReaderDrives(std::vector<std::unique_ptr<CCDRomReader>>& readers);
