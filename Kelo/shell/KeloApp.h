// The program's application object. Start-up sets up the paths, the registry key, the settings,
// the language, the document templates and the main frame, checks the system and the drives and
// opens the first window; exit writes the settings back. In between it owns what lives as long
// as the program: the settings, the current recorder and source drive with the reader list, the
// mount driver, the language manager, the templates and the character-conversion table. The
// other parts of the program reach it through the class library's application pointer, by the
// small interfaces below.
#pragma once

#include "Kelo/compilation/burn/AppServices.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/SaveTrackOptions.h"
#include "Kelo/foundation/browse/BrowseSettings.h"
#include "Kelo/foundation/lang/LanguageHost.h"
#include "Kelo/foundation/ui/HelpApp.h"
#include "Kelo/shell/ConversionTable.h"
#include "Kelo/shell/ForeignImageSettings.h"
#include "Kelo/shell/InstanceLock.h"
#include "Kelo/shell/KeloSettings.h"
#include "Kelo/shell/ProfileStore.h"
#include "platform/afx/wnd/CWinApp.h"

#include <memory>
#include <vector>

class CKeloDocManager;
class CKeloMultiDocTemplate;
class CMainFrame;

// The maker's name and the title under which the settings lie.
constexpr const char* kKeloMakerName = "Zarvel";
constexpr const char* kKeloAppTitle = "Kelo - Caldra";

// The private broadcast message that asks for a running instance, and the main frame's answer.
constexpr UINT WM_KELO_INSTANCE_QUERY = 0x062B;
constexpr LRESULT kKeloInstanceAnswer = 0x4B454C4F; // "KELO"

// Set to a number of milliseconds, the program closes its main window that long after start-up
// (tests and scripted runs).
constexpr const char* kExitAfterStartVariable = "KELO_EXIT_AFTER_START";

class CKeloCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override;
};

class CKeloApp : public CWinApp,
                 public CHelpApp,
                 public CLanguageHost,
                 public CBrowseSettings,
                 public CDeviceApp,
                 public CBurnApp,
                 public CTrackSaveApp {
public:
    CKeloApp();
    ~CKeloApp() override;
    CKeloApp(const CKeloApp&) = delete;
    CKeloApp& operator=(const CKeloApp&) = delete;

    // The class library's virtual operations.
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle(LONG lCount) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    virtual BOOL ChangeToWorkingDir();
    virtual BOOL SetWorkingDirFromFile(LPCSTR path);
    virtual void ShowHelp(DWORD_PTR dwData, UINT nCmd) { WinHelp(dwData, nCmd); }
    virtual CKeloDocManager* GetDocManager() const;
    // TRUE when another Kelo runs (it holds its instance lock).
    virtual BOOL IsAnotherInstanceRunning();

    // Settings.
    void LoadSettings();
    void SaveSettings();
    CKeloSettings& Settings() { return m_settings; }
    const CProfileStore& GetProfileStore() const { return m_profile; }
    CProfileStore& GetProfileStore() { return m_profile; }
    // The save-track options ("SaveTrackOptions").
    CSaveTrackOptions GetSaveTrackOptions() override;
    void SetSaveTrackOptions(const CSaveTrackOptions& options) override;
    void GetCacheSettings(CString& folder, DWORD& reserveBytes, BOOL& cacheSmallFiles,
                          DWORD& smallFileLimit) override;
    void SetCacheSettings(LPCSTR folder, DWORD reserveBytes, BOOL cacheSmallFiles,
                          DWORD smallFileLimit);
    CString GetImagePath() const { return m_settings.m_strImagePath; }
    void SetImagePath(LPCSTR path) { m_settings.m_strImagePath = path; }
    void GetDiscCopyOptions(int& deleteImage, int& onTheFly, int& readSpeed) const;
    void SetDiscCopyOptions(int deleteImage, int onTheFly, int readSpeed);
    void GetDiscCopyReadOptions(int& retries, int& abortOnDataError, int& mode1Option,
                                int& mode2Option, int& readAudioSub, int& ignoreAudioErrors,
                                int& jitterCorrection) const;
    void SetDiscCopyReadOptions(int retries, int abortOnDataError, int mode1Option, int mode2Option,
                                int readAudioSub, int ignoreAudioErrors, int jitterCorrection);
    // 16 x 16 with the shell's icons, else the size of the folder bitmap.
    CSize GetSmallIconSize() const;
    CString GetBrowserDir() const { return m_settings.m_strBrowserDir; }
    void SetBrowserDir(LPCSTR folder) { m_settings.m_strBrowserDir = folder; }

    // The character-conversion table beside the program.
    CString GetConversionTablePath() const;
    BOOL LoadConversionTable();
    // Hands the table's pairs to the ISO name rules.
    void ApplyConversionTable();
    // Writes the table; FALSE, after a message naming the file, when it could not be written.
    BOOL SaveConversionTable();
    CConversionTable& GetConversionTable() { return m_conversion; }

    // The four parts of the program's file version; FALSE without version information.
    BOOL GetFileVersion(WORD& major, WORD& minor, WORD& release, WORD& build) const;

    // The reader drives of the last scan.
    void ScanSourceDrives();
    int GetReaderCount() const override { return static_cast<int>(m_readers.size()); }
    CCDRomReader* GetReader(int index) const override;
    void AddReader(std::unique_ptr<CCDRomReader> reader);

    // The templates by number (3 to 13), null for another number.
    CKeloMultiDocTemplate* GetTemplate(int number) const;
    CMainFrame* GetMainFrame() const;

    // The last foreign-image settings of this run.
    CForeignImageSettings& GetForeignImageSettings() { return m_foreignImage; }

    // Paths made at start-up.
    const CString& GetMessageFilePath() const { return m_strMessageFile; }
    const CString& GetParameterFilePath() const { return m_strParameterFile; }

    // The burn routine's flag, 1 while a write-status dialog exists.
    int IsBurnRunning() const { return m_nBurnRunning; }
    int GetNewCancelled() const { return m_bNewCancelled; }
    BOOL IsHfsPartitionEnabled() const { return m_bHfsPartitionEnabled; }
    // The drag cursors of the compilation views, in the order none, refused, copy one, copy
    // several, move one, move several.
    HCURSOR GetDragCursor(int index) const;

    // Where the next MDI child goes (empty: no preference) and the last child's placement.
    CRect m_rcNextChild;
    WINDOWPLACEMENT m_childPlacement{};

    // CHelpApp
    HWND GetHelpOwner() const override { return m_hWndHelpOwner; }
    void SetHelpOwner(HWND hWnd) override { m_hWndHelpOwner = hWnd; }
    BOOL IsF1Down() const { return m_bF1Down; }

    // CLanguageHost
    CString GetHelpFilePath() const override;
    void SetHelpFilePath(LPCTSTR path) override;
    void SetMessageFileName(LPCTSTR path) override { m_strMessageFile = path; }
    CString GetLanguageSetting() const override { return m_settings.m_strLanguage; }
    void SetLanguageSetting(LPCTSTR language) override { m_settings.m_strLanguage = language; }
    CLanguageManager* GetLanguageManager() override { return m_pLanguageManager.get(); }
    void ReloadMainMenu() override;
    void ShowLanguageMessage(LPCTSTR text) override;

    // CBrowseSettings
    BOOL GetDisplayShellIcons() const override { return m_settings.m_bDisplayShellIcons; }

    // CDeviceApp
    CRecorder& GetRecorder() override { return m_recorder; }
    CCDRomReader& GetSourceDrive() override { return m_sourceDrive; }
    CMountDriver* GetMountDriver() override { return m_pMountDriver.get(); }
    CString GetCdromCfgPath() override { return m_strParameterFile; }
    void SetRecorderStatusText(LPCSTR text) override;

    // CBurnApp
    BOOL GetCacheNetFilesDefault() override { return m_settings.m_bCacheUse; }
    BOOL IsAutoInsertNotificationOn() override { return m_bAutoInsertOn; }
    BOOL IsDisconnectOn() override { return m_bDisconnectOn; }
    void SetBurnRunning(int running) override { m_nBurnRunning = running; }
    void MakeWorkingDirCurrent() override { ChangeToWorkingDir(); }
    void SetWorkingDir(LPCSTR folder) override { m_settings.m_strWorkingDir = folder; }

    // The audio-correction values of the disc copy engine; not saved.
    int m_nAudioCoefficients = 25;
    int m_nAudioSamples = 100;
    float m_fCorrelationTolerance = 95.0f;
    WORD m_nContinuityTolerance = 4096;

protected:
    afx_msg void OnFileNew();
    afx_msg void OnUpdateFileNew(CCmdUI* pCmdUI);
    afx_msg void OnFileOpen();
    afx_msg void OnBurnImage();
    afx_msg void OnContextHelp();
    afx_msg void OnBurnHfsPartition();
    afx_msg void OnUpdateBurnHfsPartition(CCmdUI* pCmdUI);
    afx_msg void OnFileCdCopy();
    afx_msg void OnUpdateFileCdCopy(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Start-up steps.
    void SetUpPaths();
    void RegisterTemplates();
    // The system checks; FALSE when start-up must end.
    BOOL CheckSystem();
    void DeleteStaleFiles();
    // Acts on the command line; FALSE when start-up must end.
    BOOL ActOnShellCommand(CCommandLineInfo& info);
    BOOL OpenStartWindows();
    // The New command itself: the new-compilation sheet and the window of the chosen type.
    void RunNewCommand();
    BOOL IsDiscImageName(LPCSTR fileName) const;
    // TRUE when no file-based template claims the file's extension.
    BOOL IsForeignFileName(LPCSTR fileName) const;
    void ArrangeExitAfterStart();
    void ReleaseStartupState();

private:
    // The help-map diagnosis of Shift+Ctrl help requests.
    void ShowHelpDiagnosis(DWORD_PTR dwData, UINT nCmd);

    char m_szHelpPath[260] = {};
    HWND m_hWndHelpOwner = nullptr;
    BOOL m_bF1Down = FALSE;
    BOOL m_bNewCancelled = FALSE;
    BOOL m_bTileAfterNew = FALSE; // the New command of the start tiles the windows after it
    BOOL m_bHfsPartitionEnabled = FALSE;
    std::unique_ptr<CMountDriver> m_pMountDriver;
    CRecorder m_recorder;
    CCDRomReader m_sourceDrive;
    std::vector<std::unique_ptr<CCDRomReader>> m_readers;
    CConversionTable m_conversion;
    HCURSOR m_dragCursors[6] = {};
    CKeloSettings m_settings;
    CProfileStore m_profile;
    CString m_strMessageFile;
    CString m_strParameterFile;
    std::unique_ptr<CLanguageManager> m_pLanguageManager;
    CForeignImageSettings m_foreignImage;
    CKeloMultiDocTemplate* m_templates[11] = {};
    CInstanceLock m_instance;
    // False while the settings folder is refused: nothing is then saved into it at exit.
    bool m_bSettingsFolderSafe = false;
    BOOL m_bAutoInsertOn = FALSE;
    BOOL m_bDisconnectOn = TRUE;
    int m_nBurnRunning = 0;
};

// The running application object, or null.
CKeloApp* GetKeloApp();

// The clipboard formats "kelo CDAudio" and "kelo Iso9660" of the audio and ISO views.
UINT GetAudioClipboardFormat();
UINT GetIsoClipboardFormat();
