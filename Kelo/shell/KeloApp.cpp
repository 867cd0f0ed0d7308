#include "Kelo/shell/KeloApp.h"

#include "Kelo/compilation/CompilationFrame.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/ui/AudioFrame.h"
#include "Kelo/compilations/audio/ui/AudioView.h"
#include "Kelo/compilations/audio/ui/AudioWindow.h"
#include "Kelo/compilations/copy/DiscCopyDoc.h"
#include "Kelo/compilations/hfs/HFSImageDoc.h"
#include "Kelo/compilations/image/CurrentRecorderLink.h"
#include "Kelo/compilations/image/ImageDoc.h"
#include "Kelo/compilations/image/ui/ImageView.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/compilations/iso/pages/IsoPropertyPages.h"
#include "Kelo/compilations/iso/ui/IsoFileView.h"
#include "Kelo/compilations/iso/ui/IsoFrame.h"
#include "Kelo/compilations/mixed/MixModeDoc.h"
#include "Kelo/compilations/mixed/pages/MixInfoPage.h"
#include "Kelo/compilations/mixed/ui/MixModeFrame.h"
#include "Kelo/compilations/vcd/VcdDoc.h"
#include "Kelo/compilations/vcd/ui/VcdFrame.h"
#include "Kelo/compilations/vcd/ui/VcdView.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/devices/DriverProbe.h"
#include "Kelo/devices/MountDriver.h"
#include "Kelo/devices/RecorderDlg.h"
#include "Kelo/devices/SystemCheckDialogs.h"
#include "Kelo/devices/SystemChecks.h"
#include "Kelo/disctools/DlgSelectTrack.h"
#include "Kelo/foundation/LoadSubString.h"
#include "Kelo/foundation/filebrowser/BrowserCommands.h"
#include "Kelo/foundation/filebrowser/FSLDoc.h"
#include "Kelo/foundation/filebrowser/FSLFileView.h"
#include "Kelo/foundation/filebrowser/FSLFrame.h"
#include "Kelo/foundation/filebrowser/FSLTreeView.h"
#include "Kelo/foundation/lang/LanguageManager.h"
#include "Kelo/foundation/ui/DlgScanWait.h"
#include "Kelo/foundation/ui/HelpMDIChildWnd.h"
#include "Kelo/foundation/ui/UiResource.h"
#include "Kelo/shell/BurnImage.h"
#include "Kelo/shell/HelpMap.h"
#include "Kelo/shell/ImageBurnDocument.h"
#include "Kelo/shell/KeloDocManager.h"
#include "Kelo/shell/KeloMultiDocTemplate.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProgramVersion.h"
#include "Kelo/shell/ReportDoc.h"
#include "Kelo/shell/ReportView.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/SplashWnd.h"
#include "errlist/KeloError.h"
#include "interfaces/CdrDriver.h"
#include "platform/afx/wnd/Clipboard.h"
#include "platform/afx/wnd/ShellOpen.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SettingsFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Mouse messages that end the F1 state, beside the ones the class library names.
constexpr UINT kMouseButtonMessages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                                         WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#ifndef WM_SYSKEYUP
#define WM_SYSKEYUP 0x0105
#endif

// The document templates in the order of registration. The compilation kinds, the file browser
// and the CD copy are wired to their classes by the parts that make them; until then their
// templates only name their files (the Open dialog's filters) and make no documents.
struct TemplateRow {
    UINT id;
    CRuntimeClass* doc;
    CRuntimeClass* frame;
    CRuntimeClass* view;
    int flags;
};

// The clipboard formats of the audio and ISO views, registered at process start.
UINT g_nAudioClipboardFormat = 0;
UINT g_nIsoClipboardFormat = 0;

// The title of the main frame's string: up to its first line feed.
CString FrameTitle() {
    CString title = LoadText(IDR_MAINFRAME);
    const int nl = title.Find('\n');
    if (nl >= 0)
        title = title.Left(nl);
    return title.IsEmpty() ? CString(kKeloAppTitle) : title;
}

BOOL IsWin32sSystem() {
    return IsWin32s();
}

// How the image compilation reaches the current recorder.
CCurrentRecorderLink g_recorderLink;

} // namespace

UINT GetAudioClipboardFormat() {
    return g_nAudioClipboardFormat;
}
UINT GetIsoClipboardFormat() {
    return g_nIsoClipboardFormat;
}

CKeloApp* GetKeloApp() {
    return dynamic_cast<CKeloApp*>(AfxGetApp());
}

void CKeloCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    // The class library's switches; "nosplash" starts without the splash window, as a program
    // started by the shell for embedding does.
    if (bFlag &&
        (std::strcmp(pszParam, "nosplash") == 0 || std::strcmp(pszParam, "Embedding") == 0 ||
         std::strcmp(pszParam, "Automation") == 0))
        m_bShowSplash = FALSE;
    if (bFlag && std::strcmp(pszParam, "nosplash") == 0)
        return;
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

BEGIN_MESSAGE_MAP(CKeloApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_BURN_IMAGE, OnBurnImage)
ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
ON_COMMAND(ID_FILE_BURN_HFS_PARTITION, OnBurnHfsPartition)
ON_UPDATE_COMMAND_UI(ID_FILE_BURN_HFS_PARTITION, OnUpdateBurnHfsPartition)
ON_COMMAND(ID_FILE_CD_COPY, OnFileCdCopy)
ON_UPDATE_COMMAND_UI(ID_FILE_CD_COPY, OnUpdateFileCdCopy)
END_MESSAGE_MAP()

CKeloApp::CKeloApp() : CWinApp(kKeloAppTitle) {
    g_nAudioClipboardFormat = RegisterClipboardFormat("kelo CDAudio");
    g_nIsoClipboardFormat = RegisterClipboardFormat("kelo Iso9660");
}

CKeloApp::~CKeloApp() {
    ReleaseStartupState();
}

void CKeloApp::ReleaseStartupState() {
    m_readers.clear();
    m_pLanguageManager.reset();
    m_pMountDriver.reset();
    // The drives are chosen again at the next start, from that start's settings only.
    m_recorder.Disconnect();
    m_recorder.SetUp("", "", 0, 0, 0);
    m_sourceDrive.Disconnect();
    m_sourceDrive.SetUp("", "", 0, 0, 0);
    delete m_pDocManager;
    m_pDocManager = nullptr;
    for (CKeloMultiDocTemplate*& t : m_templates)
        t = nullptr;
}

// ---- start-up ----

void CKeloApp::SetUpPaths() {
    // The help file: the program's path with the extension ".HLP".
    char module[260] = {};
    GetModuleFileName(nullptr, module, sizeof(module));
    std::string path = module;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".HLP";
    std::strncpy(m_szHelpPath, path.c_str(), sizeof(m_szHelpPath) - 1);
    CWinApp::SetHelpFilePath(m_szHelpPath);

    // The message file: the help path with "txt" for its last three characters.
    std::string message = m_szHelpPath;
    if (message.size() >= 3)
        message.replace(message.size() - 3, 3, "txt");
    m_strMessageFile = message.c_str();
    SetMsgFileName(m_strMessageFile);

    // The CD-ROM parameter file beside the program.
    std::string folder = message;
    const size_t folderEnd = folder.rfind('/');
    folder = folderEnd == std::string::npos ? std::string() : folder.substr(0, folderEnd);
    m_strParameterFile = (folder.empty() ? std::string() : folder + "/").c_str();
    m_strParameterFile += "CDROM.CFG";
}

BOOL CKeloApp::InitInstance() {
    ReleaseStartupState();
    // Settings that another user could change would steer what the program loads and where it
    // writes: Kelo does not start on them.
    std::string problem;
    m_bSettingsFolderSafe = PrepareSettingsFolder(GetSettingsFolder(), &problem);
    if (!m_bSettingsFolderSafe) {
        AfxMessageBox(problem.c_str(), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // A file opened while Kelo runs goes to the running Kelo, which opens it there; this start
    // then ends without a window and leaves the settings to the running one.
    {
        CKeloCommandLineInfo opened;
        ParseCommandLine(opened);
        if (opened.m_nShellCommand == CCommandLineInfo::FileOpen &&
            AfxPassShellOpen(opened.m_strFileName)) {
            m_bSettingsFolderSafe = false;
            return FALSE;
        }
    }
    // Hard disks are read through the SCSI layer and Linux block devices: the HFS compilation
    // is offered.
    m_bHfsPartitionEnabled = TRUE;
    m_bNewCancelled = FALSE;
    m_instance.Acquire();
    SetUpPaths();

    // The settings lie under Software\<maker>\<title>.
    SetRegistryKey(kKeloMakerName);
    m_profile.SetKeyPath(CString("Software\\") + kKeloMakerName + "\\" + FrameTitle());
    m_profile.ImportInto(*this);

    {
        CKeloCommandLineInfo first;
        ParseCommandLine(first);
        CSplashWnd::EnableSplashScreen(first.m_bShowSplash);
    }
    SetDialogBkColor(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT));
    LoadStdProfileSettings(4);
    LoadSettings();

    m_pLanguageManager = std::make_unique<CLanguageManager>(*this);
    if (m_pLanguageManager->SelectLanguage(m_settings.m_strLanguage) == -1)
        m_settings.m_strLanguage = m_pLanguageManager->GetLanguage();

    const UINT cursors[6] = {IDC_DRAG_NONE,      IDC_DRAG_REFUSED,  IDC_DRAG_COPY_ONE,
                             IDC_DRAG_COPY_MANY, IDC_DRAG_MOVE_ONE, IDC_DRAG_MOVE_MANY};
    for (int i = 0; i < 6; ++i)
        m_dragCursors[i] = LoadCursor(cursors[i]);

    RegisterTemplates();
    // The ISO compilation's pages; the File Options page's Mode 2 / XA choice becomes the
    // default of new compilations.
    InstallIsoPropertyPages([this](int xa) {
        m_settings.m_bMode2XA = xa;
        CIsoDocDefaults defaults;
        defaults.joliet = m_settings.m_bJoliet;
        defaults.xa = xa;
        SetIsoDocDefaults(defaults);
    });

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        if (frame->GetSafeHwnd() == nullptr)
            delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;

    // The shell's file types; a disc image is never offered as an empty new file.
    EnableShellOpen();
    AfxListenForShellOpen();
    RegisterShellFileTypes(IsWindows4OrLater());
    if (IsWindows4OrLater()) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, ".kdg\\ShellNew", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            RegDeleteKey(HKEY_CLASSES_ROOT, ".kdg\\ShellNew");
        }
    }
    LoadConversionTable();

    CKeloCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    frame->ShowWithPlacement(m_nCmdShow);
    // Settings again; the language chosen above stands.
    const CString language = m_settings.m_strLanguage;
    LoadSettings();
    m_settings.m_strLanguage = language;
    // A settings file that cannot be read leaves the defaults in force and is kept as it is,
    // never written over: without a word, the choices of this run would be gone at the next
    // start.
    if (const std::string damaged = DamagedRegistryStore(HKEY_CURRENT_USER); !damaged.empty()) {
        CString text;
        text.Format(LoadText(IDS_SETTINGS_UNREADABLE), damaged.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    DeleteStaleFiles();

    SetImageRecorderLink(&g_recorderLink);
    // Continuing a disc lets the user pick its track.
    CIsoDoc::SetTrackChooser(ChooseTrackWithDialog);
    if (!GetBurnImageDocumentMaker())
        SetBurnImageDocumentMaker([] { return std::make_unique<CImageBurnDocument>(); });
    // Choose Recorder is always there: with any number of recorders the user picks one.
    if (!GetChooseRecorderRunner())
        SetChooseRecorderRunner([](CWnd* parent) { return RunChooseRecorder(parent); });
    SetVolumeArrivalSink([](const BYTE*, DWORD) {
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            main->SendMessage(WM_DEVICECHANGE, 0x8000, 0);
    });
    if (!IsWin32sSystem() && !CheckSystem()) {
        frame->DestroyWindow();
        return FALSE;
    }

    {
        // The recorder check and the scan for source drives probe the libraries once between
        // them.
        CProbeSession probeOnce;
        CheckRecorderAtStartup();
        CDlgScanWait wait(frame);
        wait.UpdateWindow();
        SetStatusTextId(IDS_SCANNING_BUS);
        ScanSourceDrives();
    }
    SetStatusTextId(AFX_IDS_IDLEMESSAGE);

    if (!ActOnShellCommand(cmdInfo)) {
        if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr)
            m_pMainWnd->DestroyWindow();
        return FALSE;
    }
    if (frame->GetSafeHwnd() != nullptr) {
        frame->UpdateWindow();
        frame->DragAcceptFiles(TRUE);
    }
    ArrangeExitAfterStart();
    return TRUE;
}

void CKeloApp::RegisterTemplates() {
    // clang-format off
    const TemplateRow rows[] = {
        {IDR_TEMPLATE_ISO,     RUNTIME_CLASS(CIsoDoc), RUNTIME_CLASS(CIsoFrame),
                               RUNTIME_CLASS(CIsoFileView), 3},
        {IDR_TEMPLATE_BOOT,    RUNTIME_CLASS(CIsoDoc), RUNTIME_CLASS(CIsoFrame),
                               RUNTIME_CLASS(CIsoFileView), 67},
        {IDR_TEMPLATE_HYBRID,  RUNTIME_CLASS(CIsoDoc), RUNTIME_CLASS(CIsoFrame),
                               RUNTIME_CLASS(CIsoFileView), 131},
        {IDR_TEMPLATE_AUDIO,   RUNTIME_CLASS(CAudioDoc), RUNTIME_CLASS(CAudioFrame),
                               RUNTIME_CLASS(CAudioView), 35},
        {IDR_TEMPLATE_IMAGE,   RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CCompilationFrame),
                               RUNTIME_CLASS(CImageView), 42},
        {IDR_TEMPLATE_COPY,    RUNTIME_CLASS(CDiscCopyDoc), RUNTIME_CLASS(CCompilationFrame),
                               RUNTIME_CLASS(CImageView), 53},
        // The frame makes its own views (the ISO part's and the audio part's); the view class
        // only names the window's kind.
        {IDR_TEMPLATE_MIXMODE, RUNTIME_CLASS(CMixModeDoc), RUNTIME_CLASS(CMixModeFrame),
                               RUNTIME_CLASS(CAudioView), 3},
        // Offered by the new-compilation sheet too: a Video-CD file holds nothing, so New is the
        // way a user starts one.
        {IDR_TEMPLATE_VIDEO,   RUNTIME_CLASS(CVCDDoc), RUNTIME_CLASS(CVCDFrame),
                               RUNTIME_CLASS(CVCDView), 1},
        {IDR_TEMPLATE_BROWSER, RUNTIME_CLASS(CFSLDoc), RUNTIME_CLASS(CFSLFrame),
                               RUNTIME_CLASS(CFSLFileView), 0},
        {IDR_TEMPLATE_REPORT,  RUNTIME_CLASS(CReportDoc), RUNTIME_CLASS(CHelpMDIChildWnd),
                               RUNTIME_CLASS(CReportView), 0},
        {IDR_TEMPLATE_HFS,     RUNTIME_CLASS(CHFSImageDoc), RUNTIME_CLASS(CCompilationFrame),
                               RUNTIME_CLASS(CImageView), 32},
    };
    // clang-format on
    auto* manager = new CKeloDocManager;
    manager->m_pOpenFilterIndex = &m_settings.m_nOpenFilterIndex;
    m_pDocManager = manager;
    for (const TemplateRow& row : rows) {
        auto* t = new CKeloMultiDocTemplate(row.id, row.doc, row.frame, row.view, row.flags);
        m_templates[row.id - IDR_TEMPLATE_ISO] = t;
        AddDocTemplate(t);
    }
    // Every document window opens where the main frame's rules of child placement put it.
    CHelpMDIChildWnd::SetPlacementHooks(&::PlaceChildFrame, &::RememberChildPlacement);
    InstallMixPropertyPages();
    InstallAudioWindow();
}

BOOL CKeloApp::CheckSystem() {
    m_pMountDriver.reset(CreateMountDriver(1));
    BOOL restartDue = FALSE;
    m_bAutoInsertOn = ::IsAutoInsertNotificationOn();
    if ((!m_pMountDriver || !m_pMountDriver->IsActive(kNoDrive)) && m_bAutoInsertOn) {
        CDlgAutoInsertNotification dialog(m_pMountDriver.get(), m_pMainWnd);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        switch (dialog.GetChoice()) {
        case kAinInstallDrivers:
            if (!m_pMountDriver || !m_pMountDriver->InstallDriver()) {
                AfxMessageBox(IDS_DRIVERS_NOT_INSTALLED, MB_OK | MB_ICONSTOP);
                return FALSE;
            }
            restartDue = TRUE;
            break;
        case kAinTurnOff:
            SetAutoInsertNotification(FALSE);
            m_bAutoInsertOn = FALSE;
            restartDue = TRUE;
            break;
        case kAinExit:
            return FALSE;
        default:
            break;
        }
    }
    if (m_pMountDriver && !m_pMountDriver->IsActive(kNoDrive))
        m_pMountDriver.reset();

    m_bDisconnectOn = IsWindows95() ? ::IsDisconnectOn() : TRUE;
    BOOL quit = restartDue;
    if (!m_bDisconnectOn) {
        CDlgDisconnect dialog(restartDue, m_pMainWnd);
        switch (dialog.DoModal()) {
        case 10:
            if (SetDisconnect(TRUE))
                restartDue = TRUE;
            quit = TRUE;
            break;
        case 11:
            restartDue = TRUE;
            quit = TRUE;
            break;
        case 13:
            break;
        default:
            quit = TRUE;
            break;
        }
    }
    // Kelo never restarts the machine itself: it tells the user that a restart is needed.
    if (restartDue)
        AfxMessageBox(IDS_RESTART_NEEDED, MB_OK | MB_ICONINFORMATION);
    return !quit;
}

void CKeloApp::DeleteStaleFiles() {
    if (m_settings.m_strCachePath.IsEmpty())
        return;
    DeleteStaleTempFiles(m_settings.m_strCachePath.Str(), m_instance);
}

BOOL CKeloApp::IsDiscImageName(LPCSTR fileName) const {
    if (fileName == nullptr)
        return FALSE;
    // The disc image's extension comes from its template's document string.
    const CString doc = LoadText(IDR_TEMPLATE_IMAGE);
    const int at = doc.Find("(*");
    if (at < 0)
        return FALSE;
    const CString extension = doc.Mid(at + 2, 4);
    const size_t length = std::strlen(fileName);
    if (length < 4 || extension.GetLength() != 4)
        return FALSE;
    return extension.CompareNoCase(fileName + length - 4) == 0;
}

BOOL CKeloApp::IsForeignFileName(LPCSTR fileName) const {
    const CKeloDocManager* manager = GetDocManager();
    return manager != nullptr && manager->GetFilterIndexOfFile(fileName) == 0;
}

BOOL CKeloApp::ActOnShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileOpen:
        if (IsDiscImageName(info.m_strFileName))
            BurnImage(info.m_strFileName, m_foreignImage, m_pMainWnd);
        else
            OpenDocumentFile(info.m_strFileName);
        return TRUE;
    case CCommandLineInfo::FileNew:
        return OpenStartWindows();
    default:
        return ProcessShellCommand(info);
    }
}

BOOL CKeloApp::OpenStartWindows() {
    auto* frame = GetMainFrame();
    if (frame == nullptr)
        return FALSE;
    if (m_settings.m_bStartWithIso) {
        CKeloMultiDocTemplate* browser = GetTemplate(IDR_TEMPLATE_BROWSER);
        if (browser != nullptr && browser->CanCreateDocuments()) {
            // The file browser takes the right half of the MDI area.
            CRect window, client, bar;
            frame->GetWindowRect(&window);
            frame->GetClientRect(&client);
            const int w = client.Width();
            const int h = client.Height();
            const int b = (window.Width() - w) / 2;
            int toolbar = 0, status = 0;
            if (frame->GetToolBar().GetSafeHwnd()) {
                frame->GetToolBar().GetWindowRect(&bar);
                toolbar = bar.Height();
            }
            if (frame->GetStatusBar().GetSafeHwnd()) {
                frame->GetStatusBar().GetWindowRect(&bar);
                status = bar.Height();
            }
            m_rcNextChild = CRect(w / 2 + b, 0, w - b, h - toolbar - status - b);
            CDocument* doc = browser->CreateNewDocument();
            CFrameWnd* child = doc ? browser->CreateNewFrame(doc, nullptr) : nullptr;
            if (child == nullptr) {
                delete doc;
                return FALSE;
            }
            browser->InitialUpdateFrame(child, doc, TRUE);
        }
    }
    // The new-compilation sheet comes once the main window is up: the user picks the first
    // compilation, and the windows are tiled unless the user cancelled.
    if (m_settings.m_bStartWithNew) {
        m_bTileAfterNew = TRUE;
        frame->PostMessage(WM_COMMAND, ID_FILE_NEW, 0);
    }
    return TRUE;
}

void CKeloApp::ArrangeExitAfterStart() {
    const std::string value = GetEnvironmentValueOr(kExitAfterStartVariable, "");
    if (value.empty())
        return;
    char* end = nullptr;
    const long ms = std::strtol(value.c_str(), &end, 10);
    if (CMainFrame* frame = GetMainFrame())
        frame->CloseAfter(ms > 0 ? static_cast<UINT>(ms) : 0);
}

// ---- the message loop ----

int CKeloApp::ExitInstance() {
    if (m_bSettingsFolderSafe)
        SaveSettings();
    SetMsgFileName("");
    SetVolumeArrivalSink(nullptr);
    SetImageRecorderLink(nullptr);
    CIsoDoc::SetTrackChooser(nullptr);
    AfxStopShellOpen();
    m_instance.Release();
    return CWinApp::ExitInstance();
}

BOOL CKeloApp::PreTranslateMessage(MSG* pMsg) {
    CSplashWnd::PreTranslateAppMessage(pMsg);
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        m_bF1Down = TRUE;
        if (m_hWndHelpOwner != nullptr)
            ::PostMessage(m_hWndHelpOwner, WM_HELPKEY, 0, 0);
    } else if (pMsg->message == WM_KEYUP) {
        m_bF1Down = FALSE;
    } else {
        for (UINT m : kMouseButtonMessages)
            if (pMsg->message == m)
                m_bF1Down = FALSE;
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

BOOL CKeloApp::OnIdle(LONG lCount) {
    // Every command starts with an empty error list.
    if (lCount == 0 && CKeloError::GetFirst() != nullptr)
        ERRClearErrors();
    return CWinApp::OnIdle(lCount);
}

CDocument* CKeloApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (lpszFileName == nullptr)
        return nullptr;
    // A disc image, or a file of no compilation kind (an image another program wrote), is
    // written with Burn Image.
    if (IsDiscImageName(lpszFileName) || IsForeignFileName(lpszFileName)) {
        BurnImage(lpszFileName, m_foreignImage, m_pMainWnd);
        return nullptr;
    }
    CDocument* doc = CWinApp::OpenDocumentFile(lpszFileName);
    if (doc != nullptr)
        SetWorkingDirFromFile(lpszFileName);
    return doc;
}

void CKeloApp::OnFileNew() {
    const BOOL tile = m_bTileAfterNew;
    m_bTileAfterNew = FALSE;
    RunNewCommand();
    if (tile && !m_bNewCancelled)
        if (CMainFrame* frame = GetMainFrame())
            frame->MDITile();
}

void CKeloApp::RunNewCommand() {
    m_bNewCancelled = FALSE;
    CNewDlog sheet(CNewDlog::kModeNew, nullptr, IDS_NEW_COMPILATION, m_pMainWnd);
    const INT_PTR result = sheet.DoModal();
    if (result == CNewDlog::kResultOpen) {
        OnFileOpen();
        return;
    }
    if (result != IDOK) {
        m_bNewCancelled = TRUE;
        return;
    }
    auto* chosen = dynamic_cast<CKeloMultiDocTemplate*>(sheet.GetSelectedTemplate());
    CCompilationDoc* settings = sheet.GetDocument();
    if (chosen == nullptr)
        return;
    if (CKeloDocManager* manager = GetDocManager())
        if (const int index = manager->GetFilterIndexOfTemplate(chosen); index != 0)
            m_settings.m_nOpenFilterIndex = index;
    if (chosen->GetTypeFlags() & kTemplateBurnAtOnce) {
        // The CD copy opens no window: the sheet's document is burnt at once.
        auto* copy = dynamic_cast<CDiscCopyDoc*>(settings);
        const CBurnSettings* burn = copy ? &copy->GetBurnSettings() : nullptr;
        if (burn && (burn->m_bDetermineSpeed || burn->m_bSimulate || burn->m_bWrite))
            copy->BurnCD(&copy->GetCompilation());
        return;
    }
    if (chosen->OpenDocumentFile(nullptr, TRUE, settings) != nullptr && settings != nullptr)
        settings->SetModifiedFlag(FALSE);
}

void CKeloApp::OnFileCdCopy() {
    CDiscCopyDoc document(1);
    CCompilationFrame::WriteCompilation(document);
}

void CKeloApp::OnUpdateFileCdCopy(CCmdUI* pCmdUI) {
    // A recorder that copies by itself (38), or one that copies on the fly (37) from a reader.
    CDRDriver* driver = m_recorder.GetDriver();
    CAPVALUE value = 0;
    BOOL enabled = FALSE;
    if (driver) {
        if (driver->GetCapability(CDRCAP_COPYSOURCE, &value) == 0 && value != 0)
            enabled = TRUE;
        value = 0;
        if (!enabled && driver->GetCapability(CDRCAP_COPYONTHEFLY, &value) == 0 && value != 0 &&
            !m_readers.empty())
            enabled = TRUE;
    }
    pCmdUI->Enable(enabled);
}

void CKeloApp::OnUpdateFileNew(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

void CKeloApp::OnFileOpen() {
    ChangeToWorkingDir();
    CKeloDocManager* manager = GetDocManager();
    if (manager == nullptr)
        return;
    CString name;
    if (!manager->DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    OpenDocumentFile(name);
}

void CKeloApp::OnBurnImage() {
    BurnImage(nullptr, m_foreignImage, m_pMainWnd);
}

void CKeloApp::OnBurnHfsPartition() {
    BurnHfsPartition(m_pMainWnd);
}

void CKeloApp::OnUpdateBurnHfsPartition(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bHfsPartitionEnabled);
}

// ---- help ----

void CKeloApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (nCmd == HELP_CONTEXT)
        nCmd = HELP_CONTEXTPOPUP;
    const BOOL diagnosis = GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0;
    if (diagnosis || (dwData & 0x80000000u) != 0) {
        // Help mode ends; the main window brings its idle state up to date.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
            main->PostMessage(WM_EXITHELPMODE);
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        }
        if (diagnosis)
            ShowHelpDiagnosis(dwData, nCmd);
        return;
    }
    CWinApp::WinHelp(dwData, nCmd);
    // Without a help book beside the program a help request says so instead of doing nothing.
    if (!AfxHelpBookInstalled(GetHelpFilePath()))
        AfxMessageBox(IDS_HELP_NOT_INSTALLED, MB_OK | MB_ICONINFORMATION);
}

void CKeloApp::OnContextHelp() {
    // Help on the item clicked next is a topic of the book: without one the user hears at once
    // that help is not installed; with one the book opens at its contents.
    WinHelp(0, HELP_FINDER);
}

void CKeloApp::ShowHelpDiagnosis(DWORD_PTR dwData, UINT nCmd) {
    CString text;
    const CString unknown = LoadText(IDS_UNKNOWN_SYMBOL);
    if ((dwData & 0x80000000u) != 0) {
        const DWORD id = static_cast<DWORD>(dwData & 0x7FFFFFFFu);
        CString name = LookUpHelpSymbol(GetResourceSymbolFile(), id);
        text.Format(LoadText(IDS_HELP_TABLE_INCOMPLETE), static_cast<unsigned long>(id),
                    static_cast<LPCSTR>(name.IsEmpty() ? unknown : name));
    } else {
        CString name = LookUpHelpSymbol(GetHelpMapFile(), static_cast<DWORD>(dwData));
        text.Format(LoadText(IDS_HELP_MAP_DIAGNOSIS), static_cast<unsigned long>(dwData), nCmd,
                    static_cast<LPCSTR>(name.IsEmpty() ? unknown : name));
    }
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

CString CKeloApp::GetHelpFilePath() const {
    return m_szHelpPath;
}

void CKeloApp::SetHelpFilePath(LPCTSTR path) {
    std::strncpy(m_szHelpPath, path ? path : "", sizeof(m_szHelpPath) - 1);
    m_szHelpPath[sizeof(m_szHelpPath) - 1] = '\0';
    CWinApp::SetHelpFilePath(m_szHelpPath);
}

void CKeloApp::ReloadMainMenu() {
    if (CMainFrame* frame = GetMainFrame())
        frame->ReloadMenu();
}

void CKeloApp::ShowLanguageMessage(LPCTSTR text) {
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CKeloApp::SetRecorderStatusText(LPCSTR text) {
    ::SetRecorderStatusText(text);
}

// ---- settings ----

void CKeloApp::LoadSettings() {
    m_settings.Load(m_profile);
    // A new file browser opens at the folder the last one showed.
    CFSLTreeView::SetBrowserDir(m_settings.m_strBrowserDir);
    // ... in the font chosen last; a damaged value leaves the default font.
    LOGFONT font{};
    if (ParseBrowserFont(m_settings.m_strBrowserFont, &font))
        SetBrowserFont(font);
    // A new ISO compilation starts with the settings' Joliet and Mode 2 / XA choices.
    CIsoDocDefaults defaults;
    defaults.joliet = m_settings.m_bJoliet;
    defaults.xa = m_settings.m_bMode2XA;
    defaults.multiSessionReplace = m_settings.m_bMultisessionReplace;
    defaults.multiSessionReplaceKind = m_settings.m_nMultisessionReplaceType;
    defaults.multiSessionRemove = m_settings.m_bMultisessionRemove;
    defaults.multiSessionAdd = m_settings.m_bMultisessionAdd;
    defaults.multiSessionAsk = m_settings.m_bMultisessionAsk;
    SetIsoDocDefaults(defaults);
    // A compilation made from another one's settings leaves them as the new defaults.
    SetIsoDocDefaultsListener([this](const CIsoDocDefaults& d) {
        m_settings.m_bJoliet = d.joliet;
        m_settings.m_nMultisessionType = d.multiSessionType;
        m_settings.m_bMultisessionReplace = d.multiSessionReplace;
        m_settings.m_nMultisessionReplaceType = d.multiSessionReplaceKind;
        m_settings.m_bMultisessionRemove = d.multiSessionRemove;
        m_settings.m_bMultisessionAdd = d.multiSessionAdd;
        m_settings.m_bMultisessionAsk = d.multiSessionAsk;
    });
}

void CKeloApp::SaveSettings() {
    m_settings.m_strBrowserDir = CFSLTreeView::GetBrowserDir();
    m_settings.m_strBrowserFont = FormatBrowserFont(GetBrowserFont());
    m_settings.Save(m_profile);
    m_profile.ExportFrom(*this, kSharedProfileValues, kSharedProfileValueCount);
}

CSaveTrackOptions CKeloApp::GetSaveTrackOptions() {
    CSaveTrackOptions options;
    options.retries = m_settings.m_nTrackRetries;
    options.readAudioSub = m_settings.m_bTrackReadAudioSub;
    options.slowDown = m_settings.m_nTrackSlowDown;
    options.ignoreReadErr = m_settings.m_bTrackIgnoreReadErr;
    options.jitterCorrection = m_settings.m_bTrackJitterCorrection;
    options.readSpeed = m_settings.m_nTrackReadSpeed;
    return options;
}

void CKeloApp::SetSaveTrackOptions(const CSaveTrackOptions& options) {
    m_settings.m_nTrackRetries = options.retries;
    m_settings.m_bTrackReadAudioSub = options.readAudioSub;
    m_settings.m_nTrackSlowDown = options.slowDown;
    m_settings.m_bTrackIgnoreReadErr = options.ignoreReadErr;
    m_settings.m_bTrackJitterCorrection = options.jitterCorrection;
    m_settings.m_nTrackReadSpeed = options.readSpeed;
}

void CKeloApp::GetCacheSettings(CString& folder, DWORD& reserveBytes, BOOL& cacheSmallFiles,
                                DWORD& smallFileLimit) {
    folder = m_settings.m_strCachePath;
    reserveBytes = m_settings.m_nMaxCacheSize;
    cacheSmallFiles = m_settings.m_bCacheAll;
    smallFileLimit = m_settings.m_nMaxFileSize;
}

void CKeloApp::SetCacheSettings(LPCSTR folder, DWORD reserveBytes, BOOL cacheSmallFiles,
                                DWORD smallFileLimit) {
    m_settings.m_strCachePath = folder;
    m_settings.m_nMaxCacheSize = reserveBytes;
    m_settings.m_bCacheAll = cacheSmallFiles;
    m_settings.m_nMaxFileSize = smallFileLimit;
}

void CKeloApp::GetDiscCopyOptions(int& deleteImage, int& onTheFly, int& readSpeed) const {
    deleteImage = m_settings.m_bCopyDeleteImage;
    onTheFly = m_settings.m_bCopyOnTheFly;
    readSpeed = m_settings.m_nCopyReadSpeed;
}

void CKeloApp::SetDiscCopyOptions(int deleteImage, int onTheFly, int readSpeed) {
    m_settings.m_bCopyDeleteImage = deleteImage;
    m_settings.m_bCopyOnTheFly = onTheFly;
    m_settings.m_nCopyReadSpeed = readSpeed;
}

void CKeloApp::GetDiscCopyReadOptions(int& retries, int& abortOnDataError, int& mode1Option,
                                      int& mode2Option, int& readAudioSub, int& ignoreAudioErrors,
                                      int& jitterCorrection) const {
    retries = m_settings.m_nCopyRetries;
    abortOnDataError = m_settings.m_bCopyAbortReadDataErr;
    mode1Option = m_settings.m_nCopyReadMode1Option;
    mode2Option = m_settings.m_nCopyReadMode2Option;
    readAudioSub = m_settings.m_bCopyReadDASub;
    ignoreAudioErrors = m_settings.m_bCopyIgnoreReadDAErr;
    jitterCorrection = m_settings.m_bCopyJitterCorrection;
}

void CKeloApp::SetDiscCopyReadOptions(int retries, int abortOnDataError, int mode1Option,
                                      int mode2Option, int readAudioSub, int ignoreAudioErrors,
                                      int jitterCorrection) {
    m_settings.m_nCopyRetries = retries;
    m_settings.m_bCopyAbortReadDataErr = abortOnDataError;
    m_settings.m_nCopyReadMode1Option = mode1Option;
    m_settings.m_nCopyReadMode2Option = mode2Option;
    m_settings.m_bCopyReadDASub = readAudioSub;
    m_settings.m_bCopyIgnoreReadDAErr = ignoreAudioErrors;
    m_settings.m_bCopyJitterCorrection = jitterCorrection;
}

CSize CKeloApp::GetSmallIconSize() const {
    if (m_settings.m_bDisplayShellIcons)
        return CSize(16, 16);
    CBitmap folder;
    BITMAP bm{};
    if (folder.LoadBitmap(IDB_FOLDER_CLOSED) && folder.GetBitmap(&bm))
        return CSize(bm.bmWidth, bm.bmHeight);
    return CSize(16, 16);
}

BOOL CKeloApp::ChangeToWorkingDir() {
    return SetCurrentDirectory(m_settings.m_strWorkingDir);
}

BOOL CKeloApp::SetWorkingDirFromFile(LPCSTR path) {
    if (path == nullptr)
        return TRUE;
    const CString text = path;
    const int slash = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
    m_settings.m_strWorkingDir = slash >= 0 ? text.Left(slash) : text;
    return TRUE;
}

CKeloDocManager* CKeloApp::GetDocManager() const {
    return static_cast<CKeloDocManager*>(m_pDocManager);
}

BOOL CKeloApp::IsAnotherInstanceRunning() {
    return m_instance.OtherInstanceRunning() ? TRUE : FALSE;
}

// ---- conversion table, version, drives ----

CString CKeloApp::GetConversionTablePath() const {
    std::string path = m_szHelpPath;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return CString(path + ".CNV");
}

BOOL CKeloApp::LoadConversionTable() {
    const BOOL loaded = m_conversion.Load(GetConversionTablePath());
    ApplyConversionTable();
    return loaded;
}

void CKeloApp::ApplyConversionTable() {
    // The ISO name rules apply the table's pairs.
    CIsoConversionLists lists;
    for (int i = 0;
         i < m_conversion.m_texts.GetSize() && i < m_conversion.m_abbreviations.GetSize(); ++i)
        lists.user.emplace_back(m_conversion.m_texts[i].Str(),
                                m_conversion.m_abbreviations[i].Str());
    for (int i = 0; i < m_conversion.m_builtInTexts.GetSize() &&
                    i < m_conversion.m_builtInAbbreviations.GetSize();
         ++i)
        lists.builtIn.emplace_back(m_conversion.m_builtInTexts[i].Str(),
                                   m_conversion.m_builtInAbbreviations[i].Str());
    SetIsoConversionLists(lists);
}
BOOL CKeloApp::SaveConversionTable() {
    CString problem;
    if (m_conversion.Save(GetConversionTablePath(), &problem))
        return TRUE;
    // The rules still apply in this run; the user learns that they were not kept, and where.
    AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CKeloApp::GetFileVersion(WORD& major, WORD& minor, WORD& release, WORD& build) const {
    WORD parts[4] = {0, 0, 0, 0};
    if (!ReadProgramFileVersion(parts))
        return FALSE;
    major = parts[0];
    minor = parts[1];
    release = parts[2];
    build = parts[3];
    return TRUE;
}

void CKeloApp::ScanSourceDrives() {
    m_readers.clear();
    CKeloError* mark = CKeloError::GetLast();
    ScanReaderDrives(m_readers);
    CKeloError::RollbackTo(mark);

    m_sourceDrive.LoadProfile();
    CCDRomReader* chosen = nullptr;
    for (const auto& r : m_readers) {
        if (r->GetName() == m_sourceDrive.GetName() &&
            r->GetDriverFile().CompareNoCase(m_sourceDrive.GetDriverFile()) == 0 &&
            r->GetHost() == m_sourceDrive.GetHost() &&
            r->GetTarget() == m_sourceDrive.GetTarget()) {
            chosen = r.get();
            break;
        }
    }
    if (chosen == nullptr) {
        for (const auto& r : m_readers)
            if (SameModuleStem(r->GetDriverFile(), kReaderLibrary)) {
                chosen = r.get();
                break;
            }
    }
    if (chosen == nullptr && !m_readers.empty())
        chosen = m_readers.front().get();
    if (chosen != nullptr)
        SelectSourceDrive(*chosen, TRUE);
}

CCDRomReader* CKeloApp::GetReader(int index) const {
    return index >= 0 && index < GetReaderCount() ? m_readers[static_cast<size_t>(index)].get()
                                                  : nullptr;
}

void CKeloApp::AddReader(std::unique_ptr<CCDRomReader> reader) {
    if (reader)
        m_readers.push_back(std::move(reader));
}

CKeloMultiDocTemplate* CKeloApp::GetTemplate(int number) const {
    if (number < IDR_TEMPLATE_ISO || number > IDR_TEMPLATE_HFS)
        return nullptr;
    return m_templates[number - IDR_TEMPLATE_ISO];
}

CMainFrame* CKeloApp::GetMainFrame() const {
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

HCURSOR CKeloApp::GetDragCursor(int index) const {
    return index >= 0 && index < 6 ? m_dragCursors[index] : nullptr;
}
