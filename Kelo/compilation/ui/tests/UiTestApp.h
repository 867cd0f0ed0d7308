// The application object of the compilation user interface's tests: a CWinApp with the drive,
// burn and compilation-interface services, every answer a test may change, and a record of what
// the code under test asked of it.
#pragma once

#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/compilation/ui/CompilationUiApp.h"
#include "Kelo/compilation/ui/IdleInhibit.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "testing/NullDriver.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CUiTestApp : public CWinApp, public CDeviceApp, public CBurnApp, public CCompilationUiApp {
public:
    CUiTestApp();
    void Reset();

    // CDeviceApp
    CRecorder& GetRecorder() override { return m_pRecorder ? *m_pRecorder : m_recorder; }
    CCDRomReader& GetSourceDrive() override { return m_sourceDrive; }
    CMountDriver* GetMountDriver() override { return nullptr; }
    CString GetCdromCfgPath() override { return CString(); }
    void SetRecorderStatusText(LPCSTR) override {}

    // CBurnApp
    void GetCacheSettings(CString& folder, DWORD& reserveBytes, BOOL& cacheSmallFiles,
                          DWORD& smallFileLimit) override;
    BOOL GetCacheNetFilesDefault() override { return FALSE; }
    BOOL IsAutoInsertNotificationOn() override { return FALSE; }
    BOOL IsDisconnectOn() override { return TRUE; }
    void SetBurnRunning(int running) override { m_burnRunning.push_back(running); }
    void MakeWorkingDirCurrent() override {}
    void SetWorkingDir(LPCSTR) override {}

    // CCompilationUiApp
    BOOL WriteErrorReport(CKeloError* first, LPCSTR text, LPCSTR path) override;
    int GetTemplateTypeFlags(CDocTemplate* pTemplate) override;
    int GetOpenFilterIndex() override { return m_nOpenFilterIndex; }
    int GetReaderCount() override { return m_nReaders; }
    void SetCacheDefaults(int net, int small, int limit) override {
        m_cacheDefaults = {net, small, limit};
    }
    int RunRecorderDialog() override;
    void RunCDInfoDialog(CCDRomReader* drive) override { m_cdInfoDrives.push_back(drive); }

    CRecorder* m_pRecorder = nullptr;
    CRecorder m_recorder;
    CCDRomReader m_sourceDrive;
    std::string m_strCacheFolder;

    // A report: what it was asked with; saved reports hold the text and one line per record.
    struct Report {
        const CKeloError* first;
        std::string text;
        std::string path;
    };
    std::vector<Report> m_reports;
    BOOL m_bReportResult = TRUE;
    std::map<UINT, int> m_templateFlags;
    int m_nOpenFilterIndex = 1;
    int m_nReaders = 0;
    std::vector<int> m_cacheDefaults;
    std::function<int()> m_recorderDialog;
    int m_nRecorderDialogs = 0;
    std::vector<CCDRomReader*> m_cdInfoDrives;
    std::vector<int> m_burnRunning;
};

CUiTestApp& TestApp();

namespace uitest {

// Every Hold and Release, in order ("hold", "release").
std::vector<std::string>& InhibitLog();

// A driver double: capabilities from a table (the in/out write speeds from a list).
class CFakeDriver : public kelotest::NullDriver {
public:
    std::map<int, CAPVALUE> caps;
    // The recorder's write speeds, fastest first.
    std::vector<int> speeds;
    int GetCapability(int id, CAPVALUE* value) override;
};

// A recorder descriptor over a driver double; host -1 makes it the image recorder.
class CFakeRecorder : public CRecorder {
public:
    CFakeRecorder(CDRDriver* driver, int host) {
        SetUp("FAKE     RECORDER", "FAKE.DLL", host, 1, 0);
        m_pDriver = driver;
    }
    ~CFakeRecorder() override { m_pDriver = nullptr; }
};

// The window's text.
std::string Text(CWnd* parent, int id);
BOOL Enabled(CWnd* parent, int id);
BOOL Visible(CWnd* parent, int id);
// Clicks a button (a check box toggles first).
void Click(CWnd* parent, int id);

} // namespace uitest
