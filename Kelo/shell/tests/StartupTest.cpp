// Start-up and exit of the application object, under a display, with the emulated recorder of
// tests/data/emulated.bus on the virtual bus (KELO_VIRTUAL_BUS is set for this test program).
#include "Kelo/compilation/ui/CompilationTypeList.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/iso/IsoDoc.h"
#include "Kelo/shell/DlgAbout.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/KeloDocManager.h"
#include "Kelo/shell/KeloMultiDocTemplate.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/ReportDoc.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/SplashWnd.h"
#include "Kelo/shell/WindowPlacement.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "errlist/KeloError.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shelltest;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetMessageBoxHook(nullptr);
        AfxSetDialogHook(nullptr);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }
    BOOL Enabled(UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), TRUE);
        return ui.m_bEnabled;
    }

    ScopedConfig m_config;
    AppSession m_session;
};

TEST_F(StartupTest, AnEmptyConfigStartsToTheMainWindowAndExitWritesTheDefaults) {
    // The emulated reader has been autodetected; nothing else is set.
    m_config.KnowEmulatedReader();
    ASSERT_TRUE(m_session.Start({"Kelo"}));
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    CString title;
    frame->GetWindowText(title);
    EXPECT_NE(title.Find("Kelo - Caldra"), -1) << title.Str();
    EXPECT_EQ(frame->GetToolBar().GetCount(), 18);
    EXPECT_EQ(frame->GetToolBar().GetItemID(8), static_cast<UINT>(ID_FILE_WRITE_CD));

    // The emulated recorder became the current recorder and shows in its pane; the reader
    // scan found it and the emulated reader, which is the source drive (the recorder is not).
    EXPECT_EQ(theApp.GetRecorder().GetName(), "RICOH    MP6200S");
    EXPECT_NE(theApp.GetRecorder().GetDriver(), nullptr);
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(1), "RICOH    MP6200S");
    EXPECT_EQ(theApp.GetReaderCount(), 2);
    EXPECT_EQ(theApp.GetSourceDrive().GetName(), "KELOEMU  CD READER 32X");
    EXPECT_EQ(theApp.GetSourceDrive().GetTarget(), 3);
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());

    // What works is available; what belongs to later parts of the program is greyed.
    struct Command {
        UINT id;
        BOOL enabled;
    };
    const Command commands[] = {
        {ID_FILE_NEW, TRUE},
        {ID_FILE_OPEN, TRUE},
        {ID_FILE_BURN_IMAGE, TRUE},
        {ID_APP_ABOUT, TRUE},
        {ID_RECORDER_EJECT, TRUE},
        {ID_RECORDER_CHOOSE, TRUE},
        {ID_APP_EXIT, TRUE},
        {ID_FILE_CD_COPY, TRUE}, // the recorder copies, and there are readers
        {ID_FILE_BURN_HFS_PARTITION, TRUE},
        {ID_RECORDER_CD_INFO, TRUE}, // the recorder has a driver
        {ID_FILE_PREFERENCES, TRUE},
        {ID_RECORDER_SAVE_TRACK, TRUE},
        {ID_RECORDER_ERASE_CDRW, TRUE}, // and offers both erase methods
        {ID_RECORDER_AUTODETECT, TRUE},
        {ID_VIEW_NEW_FILE_BROWSER, TRUE},
        {ID_FILE_WRITE_CD, FALSE},
        {ID_EDIT_COPY, FALSE},
    };
    for (const Command& c : commands)
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;

    // The picture of the main window, kept for a person to look at.
    CSplashWnd::HideSplashScreen();
    AfxPumpPending(300);
    CRect rc;
    frame->GetWindowRect(&rc);
    ASSERT_GT(rc.Width(), 100);
    {
        CWindowDC screen(nullptr);
        CMemDC shot(rc.Width(), rc.Height());
        shot.BitBlt(0, 0, rc.Width(), rc.Height(), &screen, rc.left, rc.top, SRCCOPY);
        const auto png = kelotest::ArtifactsDir() / "kelo-main-window.png";
        EXPECT_TRUE(shot.SavePng(png.string().c_str()));
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }

    m_session.Stop();
    // The tests' configuration turns the new-compilation sheet at start off (its default is on).
    EXPECT_EQ(RegNumber("General", "StartWithNew"), 0);
    EXPECT_EQ(RegNumber("General", "StartWithIso"), 1);
    EXPECT_EQ(RegNumber("Cache", "MaxCacheSize"), 16384);
    EXPECT_EQ(RegNumber("Settings", "OpenFilterIndex"), 1);
    EXPECT_EQ(RegNumber("DiscCopy", "DeleteImage"), 1);
    EXPECT_EQ(RegText("Language", "Current"), "English");
    EXPECT_NE(RegText("Cache", "Path"), "<missing>");
    WINDOWPLACEMENT wp{};
    EXPECT_TRUE(ParseWindowPos(RegText("Settings", "WindowPos").c_str(), wp));
    EXPECT_EQ(RegText("Recorder", "Name"), "RICOH    MP6200S");
    EXPECT_EQ(RegText("Recorder", "Driver"), "StdRec.so");
    EXPECT_EQ(RegNumber("Recorder", "Target"), 1);
    // The reader library serves the reader: it is stored as the source drive, never the
    // recorder in its place.
    EXPECT_EQ(RegText("SourceDrive", "Name"), "KELOEMU  CD READER 32X");
    EXPECT_EQ(RegNumber("SourceDrive", "Target"), 3);
}

// After a language switch the main frame shows the menu of the new resource module, and its
// commands work as those of the menu it was made with; the idle text is the module's too.
TEST_F(StartupTest, ReloadMenuPutsTheMenuOfTheResourceModuleOnTheFrame) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    CMainFrame* frame = Frame();
    auto title = [frame](int position) {
        CString text;
        if (CMenu* pMenu = frame->GetMenu())
            pMenu->GetMenuString(position, text, MF_BYPOSITION);
        return text;
    };
    ASSERT_EQ(title(0), "&File");
    EXPECT_EQ(frame->GetMenu()->GetMenuItemCount(), 6u);

    // The German module as the build put it beside the programs.
    HINSTANCE german = LoadLibrary("German.nls");
    ASSERT_NE(german, nullptr) << GetLastError();
    AfxSetResourceHandle(german);
    frame->ReloadMenu();
    EXPECT_EQ(title(0), "&Datei");
    EXPECT_EQ(title(3), "CD-&Recorder");
    CString item;
    frame->GetMenu()->GetMenuString(ID_RECORDER_EJECT, item, MF_BYCOMMAND);
    EXPECT_EQ(item, "CD &auswerfen\tStrg+E");
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(0),
              "Ziehen Sie Dateien mit der Maus in Ihre Zusammenstellung.");
    EXPECT_TRUE(Enabled(ID_APP_ABOUT));
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    ASSERT_NE(frame->GetAboutWindow(), nullptr);
    frame->GetAboutWindow()->SendMessage(WM_COMMAND, IDCANCEL);
    AfxPumpPending(50);

    // Twice in a row, then back to the program's own menu.
    frame->ReloadMenu();
    EXPECT_EQ(title(0), "&Datei");
    AfxSetResourceHandle(nullptr);
    frame->ReloadMenu();
    EXPECT_EQ(title(0), "&File");
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(0),
              "Use drag & drop to add files to your compilation.");
    m_session.Stop();
    FreeLibrary(german);
}

TEST_F(StartupTest, TheWindowPlacementSurvivesARestart) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    Frame()->MoveWindow(40, 50, 700, 500);
    AfxPumpPending(100);
    CRect before;
    Frame()->GetWindowRect(&before);
    m_session.Stop();
    WINDOWPLACEMENT stored{};
    ASSERT_TRUE(ParseWindowPos(RegText("Settings", "WindowPos").c_str(), stored));
    EXPECT_EQ(CRect(stored.rcNormalPosition), before);

    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    AfxPumpPending(100);
    CRect after;
    Frame()->GetWindowRect(&after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(Frame()->IsZoomed());
}

TEST_F(StartupTest, StaleCacheFilesGoAtStartUp) {
    kelotest::TempDir cache;
    kelotest::WriteFileText(cache / "KEL1F.tmp", "left over");
    kelotest::WriteFileText(cache / "keep.tmp", "not ours");
    CProfileStore store("Software\\Zarvel\\Kelo - Caldra");
    store.WriteString("Cache", "Path", cache.Str().c_str());
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    EXPECT_FALSE(std::filesystem::exists(cache / "KEL1F.tmp"));
    EXPECT_TRUE(std::filesystem::exists(cache / "keep.tmp"));
}

// With "Start with new compilation" on (its default), the new-compilation sheet comes up as
// soon as the main window is there; OK opens the chosen compilation beside the file browser.
TEST_F(StartupTest, StartWithNewCompilationOpensTheSheetAtStart) {
    // The shell's answers to the compilation windows, which the program installs as it starts:
    // the sheet lists the types the templates mark as new.
    CShellCompilationUi shell;
    SetCompilationUiServices(&shell);
    struct Uninstall {
        ~Uninstall() { SetCompilationUiServices(nullptr); }
    } uninstall;
    CProfileStore("Software\\Zarvel\\Kelo - Caldra").WriteInt("General", "StartWithNew", 1);
    std::string caption;
    kelotest::gui::ModalScript script;
    script.Then([&](CWnd* sheet) {
        caption = kelotest::gui::TextOf(sheet);
        // The picture as the user sees the sheet: its list of types filled, each with its icon.
        if (auto* newSheet = dynamic_cast<CNewDlog*>(sheet)) {
            CCompilationTypeList* types = newSheet->GetTypeList();
            EXPECT_TRUE(kelotest::gui::WaitUntil([&] {
                return types->IsWindowVisible() && types->FindType(IDR_TEMPLATE_VIDEO) >= 0;
            }));
            CImageList* icons = types->GetImageList(LVSIL_NORMAL);
            EXPECT_TRUE(icons && icons->GetImageCount() == types->GetItemCount())
                << "a type without its icon";
        }
        kelotest::gui::SaveScreenshot(sheet, "start-with-new-compilation.png");
        kelotest::gui::User().ClickItem(sheet, IDOK);
    });
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_TRUE(script.WaitDone()) << "no sheet at start";
    EXPECT_EQ(caption, "New Compilation");
    EXPECT_TRUE(kelotest::gui::WaitUntil([&] {
        CMDIChildWnd* active = Frame()->MDIGetActive();
        return active && active->GetActiveDocument() &&
               active->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(CIsoDoc));
    })) << "no compilation window";
    EXPECT_EQ(theApp.GetNewCancelled(), FALSE);
}

// Settings in a folder that other users may change (here: below a folder open to all, as a
// settings folder under a shared temporary folder would be) could steer the program: it says so,
// names the folder and does not start, and it saves nothing there on the way out.
TEST_F(StartupTest, ASettingsFolderOtherUsersMayChangeStopsTheStart) {
    namespace fs = std::filesystem;
    fs::permissions(m_config.Dir().Path(), fs::perms::all);
    const std::string folder = (m_config.Dir().Path() / "kelo").string();
    const std::string before = kelotest::ReadFileText(m_config.RegistryFile());
    EXPECT_FALSE(m_session.Start({"Kelo", "-nosplash"}));
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    const std::string text = AfxGetMessageBoxLog()[0].text.Str();
    EXPECT_NE(text.find("Kelo cannot keep its settings in " + folder), std::string::npos) << text;
    EXPECT_NE(text.find("may be changed by other users"), std::string::npos) << text;
    m_session.Stop();
    EXPECT_EQ(kelotest::ReadFileText(m_config.RegistryFile()), before);
    fs::permissions(m_config.Dir().Path(), fs::perms::owner_all);
}

// A settings file that cannot be read (damaged, cut short, or another program's) leaves the
// program on its defaults, and it never writes over the file: it starts all the same, says so
// once and names the file, so that the user does not lose this run's choices unawares.
TEST_F(StartupTest, AnUnreadableSettingsFileIsNamedAndKeptAsItWas) {
    const std::string damaged[] = {std::string("KELO-REGIS"),
                                   std::string("\x7f"
                                               "ELF\x02\x01\x01\0\0",
                                               9),
                                   "KELO-REGISTRY 1\n[Software\\Kelo]\nName=1:%0"};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        ResetRegistryForTesting(); // the program reads the file afresh as it starts
        kelotest::WriteFileText(m_config.RegistryFile(), bytes);
        AfxClearMessageBoxLog();
        // The defaults open the New Compilation sheet at start; the user closes it.
        kelotest::gui::ModalScript script;
        script.Then([](CWnd* sheet) { kelotest::gui::User().ClickItem(sheet, IDCANCEL); });
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_TRUE(script.WaitDone()) << "no sheet at start";
        ASSERT_TRUE(WaitActive(Frame()));
        ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
        const std::string text = AfxGetMessageBoxLog()[0].text.Str();
        EXPECT_NE(text.find("The settings file " + m_config.RegistryFile() + " cannot be read"),
                  std::string::npos)
            << text;
        m_session.Stop();
        EXPECT_EQ(kelotest::ReadFileText(m_config.RegistryFile()), bytes);
    }
}

TEST_F(StartupTest, TheAboutWindowOpensOnceAndItsCommandComesBackWhenItCloses) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    CDlgAbout* about = Frame()->GetAboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(Enabled(ID_APP_ABOUT));
    Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    EXPECT_EQ(Frame()->GetAboutWindow(), about);
    about->SendMessage(WM_COMMAND, IDCANCEL);
    AfxPumpPending(50);
    EXPECT_EQ(Frame()->GetAboutWindow(), nullptr);
    EXPECT_TRUE(Enabled(ID_APP_ABOUT));
}

TEST_F(StartupTest, TheSplashShowsTheVersionAndGoesAtAKeyOrAfterItsTime) {
    // The splash's time passes on the test clock only.
    DWORD now = 1000;
    SetClockForTesting([&now] { return now; });
    struct RealClock {
        ~RealClock() { SetClockForTesting(nullptr); }
    } realClock;
    ASSERT_TRUE(m_session.Start({"Kelo"}));
    CSplashWnd* splash = CSplashWnd::GetSplashWindow();
    ASSERT_NE(splash, nullptr);
    CString values;
    splash->GetTexts().m_values.GetWindowText(values);
    EXPECT_EQ(values, "\n1.0.0.1");
    MSG key{};
    key.message = WM_KEYDOWN;
    CSplashWnd::PreTranslateAppMessage(&key);
    EXPECT_EQ(CSplashWnd::GetSplashWindow(), nullptr);

    CSplashWnd::ShowSplashScreen(Frame());
    ASSERT_NE(CSplashWnd::GetSplashWindow(), nullptr);
    now += CSplashWnd::kShowMilliseconds - 1;
    AfxPumpPending(200);
    ASSERT_NE(CSplashWnd::GetSplashWindow(), nullptr);
    now += 1;
    for (int round = 0; round < 40 && CSplashWnd::GetSplashWindow() != nullptr; ++round)
        AfxPumpPending(50);
    EXPECT_EQ(CSplashWnd::GetSplashWindow(), nullptr);
}

TEST_F(StartupTest, TheFrameTakesOneDeviceChangeInTenSecondsAndAnswersTheInstanceQuery) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    CMainFrame* frame = Frame();
    // The first ten seconds after start-up are quiet, then one change each ten seconds.
    EXPECT_FALSE(frame->TakeDeviceChange(5000));
    EXPECT_TRUE(frame->TakeDeviceChange(12000));
    EXPECT_FALSE(frame->TakeDeviceChange(17000));
    EXPECT_TRUE(frame->TakeDeviceChange(22000));
    EXPECT_EQ(frame->SendMessage(WM_KELO_INSTANCE_QUERY), kKeloInstanceAnswer);
}

TEST_F(StartupTest, IdleTimeEmptiesTheErrorListAndHelpRequestsBecomePopups) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    new CDebugInfo(__FILE__, __LINE__, "left by a command", 1);
    theApp.OnIdle(0);
    EXPECT_EQ(CKeloError::GetFirst(), nullptr);

    AfxClearHelpLog();
    theApp.WinHelp(0x20064, HELP_CONTEXT);
    ASSERT_EQ(AfxGetHelpLog().size(), 1u);
    EXPECT_EQ(AfxGetHelpLog()[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    EXPECT_EQ(AfxGetHelpLog()[0].data, 0x20064u);
    // A control without a help id only ends help mode.
    theApp.WinHelp(0x80000000u | 1088, HELP_CONTEXT);
    EXPECT_EQ(AfxGetHelpLog().size(), 1u);
}

TEST_F(StartupTest, ImagesNamedOnTheCommandLineGoToBurnImage) {
    kelotest::TempDir dir;
    // A Kelo image of four Mode 1 blocks: its data, "TINF", "END!" and the tail.
    std::vector<unsigned char> kdg(4 * 2048, 0);
    const unsigned char chunks[] = {'T', 'I', 'N',  'F', 0,   0,   0,   12,  0,   0,   0,    0,
                                    0,   0,   0x20, 0,   0,   0,   0,   0,   'E', 'N', 'D',  '!',
                                    0,   0,   0,    0,   'K', 'E', 'L', 'O', 0,   0,   0x20, 0};
    kdg.insert(kdg.end(), std::begin(chunks), std::end(chunks));
    const auto image = dir / "IMAGE.kdg";
    kelotest::WriteFileBytes(image, kdg.data(), kdg.size());
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash", image.string()}));
    CString written, refused;
    written.LoadString(IDS_IMAGE_WRITE_UNAVAILABLE);
    refused.LoadString(IDS_CANNOT_BURN_IMAGE);
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    const CString& shown = AfxGetMessageBoxLog()[0].text;
    EXPECT_TRUE(shown == written || shown == refused) << shown.Str();
    m_session.Stop();

    // An image of another program: Burn Image asks whether to describe it.
    const auto iso = dir / "foreign.iso";
    const std::vector<unsigned char> bytes(64 * 2048, 0);
    kelotest::WriteFileBytes(iso, bytes.data(), bytes.size());
    int questions = 0;
    AfxSetDialogHook([&questions](CDialog* dlg) {
        questions += dlg->GetDlgItem(IDC_FOREIGN_FILE_TEXT) != nullptr;
        dlg->EndDialog(IDCANCEL);
    });
    AfxClearMessageBoxLog();
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash", iso.string()}));
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
}

TEST_F(StartupTest, TheReportTemplateShowsTheReportInAWindow) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    CKeloMultiDocTemplate* reports = theApp.GetTemplate(IDR_TEMPLATE_REPORT);
    ASSERT_NE(reports, nullptr);
    auto* doc = dynamic_cast<CReportDoc*>(reports->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetReportText("Windows NT 4.0\r\nKelo Version: 1.0.0.1\r\n");
    doc->UpdateAllViews(nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    CString shown;
    view->GetDlgItemText(IDC_REPORT_TEXT, shown);
    EXPECT_NE(shown.Find("Kelo Version: 1.0.0.1"), -1) << shown.Str();
    // The report takes no part in the recent files and the Open dialog.
    EXPECT_EQ(theApp.GetDocManager()->GetFilterIndexOfTemplate(reports), 0);
}

} // namespace
