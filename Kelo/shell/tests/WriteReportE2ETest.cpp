// The report of a write, as a person gets it: Burn Image chosen from the File menu with the keys,
// a foreign image described and written through the sheet by clicks, and the log saved from the
// status dialog at the end of the run. The bus is the one a user tries Kelo with: the RICOH
// recorder of the standard driver at target 1 and a CD-ROM reader at target 3.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/BurnStatusDlg.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilation/ui/tests/BurnPageSteps.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/ProfileStore.h"
#include "emulated/MmcDevice.h"
#include "platform/win32/Registry.h"
#include "testing/CdrTestSupport.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <filesystem>
#include <regex>

extern CKeloApp theApp;

namespace fs = std::filesystem;
using namespace kelotest::gui;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The type names of the report's records ("\t#3 Phase 28 File ...").
std::vector<std::string> RecordTypes(const std::string& report) {
    std::vector<std::string> types;
    static const std::regex head("^\\t#[0-9]+ ([^ ]+) ");
    for (const std::string& line : Lines(report)) {
        std::smatch m;
        if (std::regex_search(line, m, head))
            types.push_back(m[1]);
    }
    return types;
}

// A picture of what a window draws, read from the window itself: a grab of the screen can still
// show what an earlier window left there when this one has not been drawn to the screen yet.
void SaveWindowPicture(CWnd* window, const std::string& name) {
    CRect rect;
    window->GetClientRect(&rect);
    ASSERT_GT(rect.Width(), 100);
    wxBitmap shot(rect.Width(), rect.Height(), 24);
    {
        wxClientDC source(window->GetWx());
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.Width(), rect.Height(), &source, 0, 0);
    }
    EXPECT_TRUE(shot.SaveFile((kelotest::ArtifactsDir() / name).string(), wxBITMAP_TYPE_PNG));
}

class WriteReportE2ETest : public cdrtest::RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        m_mmc = AddRecorder(1, "RICOH", "MP6200S", "2.03");
        m_mmc->SetRealTime(false);
        auto reader = std::make_unique<aspi::CMmcDevice>();
        reader->SetIdentity("KELOEMU", "CD READER 32X", "2.1");
        m_bus->Attach(0, 3, 0, std::move(reader));
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_previousConfig = old;
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Kelo starts without the new-compilation sheet, which would stand before the test's
        // windows.
        ResetRegistryForTesting();
        CProfileStore(CString("Software\\") + kKeloMakerName + "\\" + kKeloAppTitle)
            .WriteInt("General", "StartWithNew", 0);
        // The emulated reader has been autodetected: the reader library serves it.
        std::filesystem::create_directories(m_dir / "config/kelo");
        std::filesystem::copy_file(std::filesystem::path(KELO_SOURCE_DIR) /
                                       "Kelo/shell/tests/data/CDROM.CFG",
                                   m_dir / "config/kelo/CDROM.CFG");
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_boxes.push_back(box.text.Str());
            return IDOK;
        });
        // A foreign image: 600 blocks of data in plain 2048-byte blocks.
        std::vector<unsigned char> data(600 * 2048);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i / 2048 + i * 13);
        kelotest::WriteFileBytes(m_image, data.data(), data.size());
    }
    void TearDown() override {
        AfxSetFileDialogHook(nullptr);
        CBurnStatusDlg::SetFinishHook(nullptr);
        if (m_started) {
            if (CWnd* main = theApp.m_pMainWnd; main && main->GetSafeHwnd())
                main->SendMessage(WM_CLOSE);
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
            AfxPumpPending();
            theApp.ExitInstance();
            theApp.m_argc = 0;
            theApp.m_argv = nullptr;
        }
        AfxSetMessageBoxHook(nullptr);
        if (m_previousConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_previousConfig.c_str(), 1);
        RecorderBusTest::TearDown();
    }

    // The question and the settings of the foreign image, answered with their OK buttons, and
    // the write sheet set to write only, then Write.
    void DescribeAndWrite() {
        m_script.Then([this](CWnd* question) { m_user.ClickItem(question, IDOK); });
        m_script.Then([this](CWnd* settings) { m_user.ClickItem(settings, IDOK); });
        m_script.Then([this](CWnd* sheet) {
            CBurnCDGeneral* page = static_cast<CNewDlog*>(sheet)->GetBurnPage();
            ASSERT_NE(page, nullptr);
            ChooseWriteOnly(m_user, page);
            m_user.ClickItem(sheet, IDOK);
        });
        // "Please insert the CD to write to...": it finds the disc on its own and goes.
        m_script.Then([](CWnd* wait) { EXPECT_EQ(TextOf(wait), "Waiting for CD"); });
    }

    // At the end of the run: the log saved with Save, then the dialog closed.
    void SaveTheLogAtTheEnd() {
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* status) {
            m_finished = true;
            m_script.Watch(status, "Save, then Discard, at the end of the run");
            EXPECT_TRUE(WaitActive(status));
            status->UpdateWindow();
            SaveWindowPicture(status, m_shot);
            AfxSetFileDialogHook([this, status](CFileDialog* dialog) {
                dialog->m_paths = {CString(m_log.string().c_str())};
                wxTheApp->CallAfter(
                    [this, status] { m_user.ClickItem(status, IDC_STATUS_DISCARD); });
                return IDOK;
            });
            m_user.ClickItem(status, IDC_STATUS_SAVE);
        });
    }

    // At the end of the run: Print..., the print dialog looked at and cancelled; then Print...
    // again, printed to a file; then the dialog closed.
    void PrintTheLogAtTheEnd() {
        CBurnStatusDlg::SetFinishHook([this](CBurnStatusDlg* status) {
            m_finished = true;
            m_script.Watch(status, "Print, then Close, at the end of the run");
            EXPECT_TRUE(WaitActive(status));
            const std::string discard = TextOf(status->GetDlgItem(IDC_STATUS_DISCARD));
            NativeDialogScript print;
            print.Then("Print", [this](const ScreenWindow& dialog) {
                SaveScreenshot(dialog, "write-report-print-dialog.png");
                m_user.Press(WXK_ESCAPE);
            });
            m_user.ClickItem(status, IDC_STATUS_PRINT);
            EXPECT_TRUE(print.WaitDone()) << "no print dialog came up";
            ASSERT_TRUE(WaitActive(status)) << "the status dialog is gone";
            EXPECT_EQ(TextOf(status->GetDlgItem(IDC_STATUS_DISCARD)), discard);

            // "Print to File" from the keys: into the printer list, the first (and only) printer,
            // Enter. The print system puts the file into the current folder.
            const fs::path previous = fs::current_path();
            fs::current_path(m_dir.Path());
            print.Then("Print", [this](const ScreenWindow&) { m_user.PrintToFile(); });
            m_user.ClickItem(status, IDC_STATUS_PRINT);
            EXPECT_TRUE(print.WaitDone());
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(m_dir / "output.pdf"); }))
                << "printing to a file made no file";
            fs::current_path(previous);
            EXPECT_TRUE(WaitUntil([&] {
                return TextOf(status->GetDlgItem(IDC_STATUS_DISCARD)) == "Close";
            })) << "the report printed, and Discard did not become Close";
            m_user.ClickItem(status, IDC_STATUS_DISCARD);
        });
    }

    // Starts Kelo and chooses File, Burn Image; the file dialog (not under test) gives the image.
    void BurnImageFromTheMenu() {
        m_args = {"Kelo", "-nosplash"};
        m_argv.clear();
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        theApp.m_argc = static_cast<int>(m_args.size());
        theApp.m_argv = m_argv.data();
        m_started = true;
        ASSERT_TRUE(theApp.InitInstance());
        ASSERT_TRUE(WaitActive(theApp.m_pMainWnd));
        AfxSetFileDialogHook([this](CFileDialog* dialog) {
            dialog->m_paths = {CString(m_image.string().c_str())};
            if (m_print)
                PrintTheLogAtTheEnd();
            else
                SaveTheLogAtTheEnd(); // the next file dialog is the log's
            return IDOK;
        });
        m_user.ChooseMenuItem('F', 'B');
    }

    kelotest::TempDir m_dir;
    fs::path m_image = m_dir / "foreign.iso";
    fs::path m_log = m_dir / "Log.txt";
    std::string m_shot = "write-report-status.png";
    aspi::CMmcRecorder* m_mmc = nullptr;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    bool m_started = false;
    bool m_finished = false;
    bool m_print = false;
    std::string m_previousConfig;
    std::vector<std::string> m_boxes;
    User m_user;
    ModalScript m_script;
};

// The report of a good write: the system Kelo runs on, the reader as the CD-ROM drive, and no
// error records (the recorder refuses the vendor disc-at-once query, which is no error).
TEST_F(WriteReportE2ETest, AGoodWriteReportsTheSystemTheReaderAndNoErrors) {
    DescribeAndWrite();
    BurnImageFromTheMenu();
    EXPECT_TRUE(m_script.WaitDone());
    EXPECT_EQ(m_script.Unexpected(), 0);
    ASSERT_TRUE(m_finished);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_log); }));

    const std::string report = kelotest::ReadFileText(m_log);
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "write-report.kel", report);
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 6u) << report;
    const kelotest::ToolResult uname = kelotest::RunTool("uname -sr");
    ASSERT_EQ(uname.exitCode, 0);
    EXPECT_EQ(lines[0] + "\n", uname.output) << "the system line";
    EXPECT_EQ(lines[2].rfind("Recorder:", 0), 0u) << report;
    EXPECT_NE(lines[2].find("<RICOH    MP6200S>"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("TA 1"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[4].rfind("CD-ROM:", 0), 0u) << report;
    EXPECT_NE(lines[4].find("<KELOEMU  CD READER 32X>"), std::string::npos) << lines[4];
    // The reader's line as the recorder's: its revision and adapter text in their fields.
    EXPECT_NE(lines[4].find("Version: 2.1  - HA 0 TA 3"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("<Virtual SCSI   >"), std::string::npos) << lines[5];

    for (const std::string& type : RecordTypes(report))
        EXPECT_EQ(type, "Phase") << report;
    EXPECT_NE(report.find("Burnprocess done successfully"), std::string::npos) << report;
}

// The disc is gone when the write begins (taken out once the checks found it): every command
// that needs it answers NOT READY, MEDIUM NOT PRESENT. The run says that there is no disc, never
// "Unspecified Recorder Error".
TEST_F(WriteReportE2ETest, ADiscGoneWhenTheWriteBeginsIsReportedAsNoDisc) {
    for (int opcode : {0x2A, 0x35, 0x5B})
        Fault(1, aspi::CBusFault{
                     aspi::CBusFault::Kind::Sense, {0x02, 0x3A, 0x00}, 0, 0, -1, opcode, -1});
    m_shot = "write-report-no-disc.png";
    DescribeAndWrite();
    BurnImageFromTheMenu();
    EXPECT_TRUE(m_script.WaitDone());
    EXPECT_EQ(m_script.Unexpected(), 0);
    ASSERT_TRUE(m_finished);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_log); }));
    const std::string report = kelotest::ReadFileText(m_log);
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "write-report-no-disc.kel", report);
    EXPECT_EQ(report.find("Unspecified Recorder Error"), std::string::npos) << report;
    EXPECT_NE(report.find("Medium not present"), std::string::npos) << report;
    // What the user is told at the end says so too.
    ASSERT_FALSE(m_boxes.empty());
    for (const std::string& box : m_boxes)
        EXPECT_EQ(box.find("Unspecified Recorder Error"), std::string::npos) << box;
}

// Print... at the end of a write shows the print dialog, never prints on its own (which hung on a
// machine without a printer): cancelled, the report stays; printed to a file, the file holds it.
TEST_F(WriteReportE2ETest, PrintShowsThePrintDialogAndPrintsToAFile) {
    m_print = true;
    DescribeAndWrite();
    BurnImageFromTheMenu();
    EXPECT_TRUE(m_script.WaitDone());
    EXPECT_EQ(m_script.Unexpected(), 0);
    ASSERT_TRUE(m_finished);
    const fs::path pdf = m_dir / "output.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    fs::copy_file(pdf, kelotest::ArtifactsDir() / "write-report-printed.pdf",
                  fs::copy_options::overwrite_existing);
    KELO_REQUIRE_TOOL("pdftotext");
    const kelotest::ToolResult text =
        kelotest::RunTool("pdftotext " + kelotest::Quote(pdf.string()) + " -");
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("Kelo Report"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Burnprocess done successfully"), std::string::npos) << text.output;
    // As many pages as the report fills, not the most the print system allows.
    const kelotest::ToolResult info = kelotest::RunTool("pdfinfo " + kelotest::Quote(pdf.string()));
    EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
}

// The Write CD sheet of a foreign image turned to its second and third tabs by clicks, as
// pictures; the toolkit has nothing to complain about on the way (the sheet's layout once put its
// buttons into a second one).
TEST_F(WriteReportE2ETest, TheWriteSheetShowsEveryTabWithoutAComplaint) {
    std::vector<std::string> complaints;
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    static std::vector<std::string>* s_complaints = nullptr;
    s_complaints = &complaints;
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&,
                          const wxString& msg) { s_complaints->push_back(msg.ToStdString()); });
    m_script.Then([this](CWnd* question) { m_user.ClickItem(question, IDOK); });
    m_script.Then([this](CWnd* settings) { m_user.ClickItem(settings, IDOK); });
    m_script.Then([this](CWnd* modal) {
        auto* sheet = dynamic_cast<CPropertySheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        for (int tab : {1, 2}) {
            ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), tab));
            EXPECT_TRUE(WaitUntil([&] { return sheet->GetActiveIndex() == tab; }));
            SaveScreenshot(sheet, "write-sheet-tab" + std::to_string(tab + 1) + ".png");
        }
        m_user.ClickItem(sheet, IDCANCEL);
    });
    BurnImageFromTheMenu();
    EXPECT_TRUE(m_script.WaitDone());
    EXPECT_EQ(m_script.Unexpected(), 0);
    Deliver();
    wxSetAssertHandler(previous);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
}

} // namespace
