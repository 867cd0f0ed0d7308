// What the drive code needs of the application object: the current recorder, the current
// source drive, the mount driver, the path of the CD-ROM parameter file and the recorder's
// status-bar text. The application object implements CDeviceApp beside its CWinApp base; the
// drive code finds it through AfxGetApp(), and reads and writes the drive profiles through the
// class library's profile functions of that same object.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win32/WinTypes.h"

class CCDRomReader;
class CMountDriver;
class CRecorder;
class CWinApp;

class CDeviceApp {
public:
    virtual ~CDeviceApp() = default;

    // The current recorder and source drive, embedded in the application object.
    virtual CRecorder& GetRecorder() = 0;
    virtual CCDRomReader& GetSourceDrive() = 0;
    // The active mount driver, or null.
    virtual CMountDriver* GetMountDriver() = 0;
    // The path of "CDROM.CFG" beside the program.
    virtual CString GetCdromCfgPath() = 0;
    // Shows a text in status-bar pane 1, the recorder's pane.
    virtual void SetRecorderStatusText(LPCSTR text) = 0;
    // The reader drives found at start-up, which the source drive is chosen from.
    virtual int GetReaderCount() const { return 0; }
    virtual CCDRomReader* GetReader(int) const { return nullptr; }
};

// The running application's drive interface, or null when there is none.
CDeviceApp* GetDeviceApp();
// The running application object (for its profile functions), or null.
CWinApp* GetProfileApp();

// The application's current recorder; null only when no application object exists.
CRecorder* GetCurrentRecorder();
// The current source drive, or null when there is no application object.
CCDRomReader* GetCurrentSourceDrive();
// The application's mount driver, or null.
CMountDriver* GetMountDriver();
// The path of "CDROM.CFG", or "" without an application object.
CString GetCdromCfgPath();

// Copies name, driver, host, target, level and speed into the current recorder and connects
// it; when that worked and save is set, stores its profile and shows its name in the recorder's
// pane.
void SelectRecorder(const CRecorder& from, BOOL save);
// The same for the current source drive; 1 when it connected (the profile stored when save is
// set), 0 when it did not or there is no application object.
int SelectSourceDrive(const CCDRomReader& from, BOOL save);
// Start-up: reconnects the stored recorder, or makes the single recorder of the bus current.
void CheckRecorderAtStartup();
