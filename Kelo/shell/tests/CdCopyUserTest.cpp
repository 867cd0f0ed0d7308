// CD-Copy and Save Track as a person reaches them, over a bus of two emulated recorders: a blank
// CD-R in the YAMAHA (target 1, the recorder), a mixed disc (an ISO data track made by xorriso and
// two audio tracks) in the RICOH (target 2). Start-up takes the first drive, the recorder, as the
// source drive, so that the user has to choose the other one: on the copy options page by
// switching "On the fly" on, for Save Track in the source-drive dialog. The copy is judged by
// bsdtar and by the source's PCM, the saved track by soxi and the PCM. Screenshots are kept.
#include "Kelo/compilation/ui/BurnCDGeneral.h"
#include "Kelo/compilation/ui/CompilationUiResource.h"
#include "Kelo/compilation/ui/MultiTrackBurnStatusDlg.h"
#include "Kelo/compilation/ui/NewDlog.h"
#include "Kelo/compilations/copy/pages/CopyOptionPage.h"
#include "Kelo/compilations/copy/pages/CopyPagesResource.h"
#include "Kelo/compilations/copy/pages/CopyReadPage.h"
#include "Kelo/compilations/copy/pages/ImageFilePage.h"
#include "Kelo/devices/CDRomReader.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/devices/RecorderDlg.h"
#include "Kelo/disctools/CDTreeItems.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/DlgSaveTrack.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellCompilationUi.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "emulated/MmcRecorder.h"
#include "platform/afx/wnd/CButton.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "testing/GuiDriver.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shelltest;
using namespace kelotest::gui;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kRecorderName[] = "YAMAHA   CDR400";
constexpr char kSourceName[] = "RICOH    MP6200S";

class CdCopyUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the program's main installs: the templates and settings the documents reach,
        // and the write-status dialog of every burn.
        InstallShellCompilationUi();
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_boxes.push_back(box.text.Str());
            return (box.type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override {
        m_session.Stop();
        CBurnStatusDlg::SetFinishHook(nullptr);
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        if (m_installed)
            aspi::InstallBackend(m_previous);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }

    // The source disc: an ISO volume of a few files, then two audio tracks.
    std::unique_ptr<aspi::CCdDisc> MixedDisc() {
        m_iso = kelotest::MakeTextFileIso(m_dir.Path(), 30000);
        EXPECT_TRUE(std::filesystem::exists(m_iso)) << "xorriso made no image";
        // Four seconds or more: a track written track-at-once is never shorter.
        m_audio = {{kelotest::TestAudio(310, 1)}, {kelotest::TestAudio(300, 2)}};
        std::string error;
        auto disc = kelotest::MixedDisc(m_iso, m_audio, &error);
        EXPECT_TRUE(disc) << error;
        return disc;
    }

    // The recorder first, the source behind it; with sourceFirst the other way round.
    void InstallDrives(std::unique_ptr<aspi::CCdDisc> disc, bool sourceFirst = false) {
        m_bus = std::make_shared<aspi::CVirtualBus>();
        m_bus->AddAdapter("Kelo Test Bus", 7);
        m_recorder =
            m_bus->Attach(0, sourceFirst ? 2 : 1, 0, std::make_unique<aspi::CMmcRecorder>());
        m_recorder->SetIdentity("YAMAHA", "CDR400", "1.0");
        m_recorder->SetRealTime(false);
        m_recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        m_source = m_bus->Attach(0, sourceFirst ? 1 : 2, 0, std::make_unique<aspi::CMmcRecorder>());
        m_source->SetIdentity("RICOH", "MP6200S", "2.03");
        m_source->SetRealTime(false);
        m_source->InsertDisc(std::move(disc), false);
        m_previous = aspi::InstallBackend(m_bus);
        m_installed = true;
    }

    // Kelo with the YAMAHA as its recorder; the source drive is the one start-up took, the first
    // on the bus.
    void StartKelo(const char* firstDrive = kRecorderName) {
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
        CDeviceApp* app = GetDeviceApp();
        ASSERT_NE(app, nullptr);
        for (int i = 0; i < app->GetReaderCount(); ++i)
            if (app->GetReader(i)->GetName() == kRecorderName)
                SelectRecorder(*app->GetReader(i), TRUE);
        ASSERT_NE(GetCurrentRecorder(), nullptr);
        ASSERT_EQ(GetCurrentRecorder()->GetName(), CString(kRecorderName));
        ASSERT_NE(GetCurrentRecorder()->GetDriver(), nullptr);
        ASSERT_NE(GetCurrentSourceDrive(), nullptr);
        ASSERT_EQ(GetCurrentSourceDrive()->GetName(), CString(firstDrive))
            << "start-up takes the first drive as the source";
    }

    void ShowPage(CNewDlog* sheet, int index) {
        ASSERT_TRUE(m_user.ClickTab(sheet->GetTabControl(), index));
        ASSERT_TRUE(WaitUntil([&] { return sheet->GetActiveIndex() == index; }));
        CPropertyPage* page = sheet->GetPage(index);
        ASSERT_TRUE(WaitUntil([&] { return page->IsWindowVisible() != FALSE; }));
    }
    // On the copy options page: the RICOH, the entry after the recorder, from the list with the
    // keys; on the fly stays off.
    void ChooseTheRicohAsSource(CNewDlog* sheet) {
        ShowPage(sheet, 1);
        auto* options = dynamic_cast<CCopyOptionPage*>(sheet->GetPage(1));
        ASSERT_NE(options, nullptr);
        CComboBox& sources = options->GetSourceList();
        ASSERT_EQ(sources.GetCount(), 2);
        ASSERT_EQ(sources.GetCurSel(), 0);
        ASSERT_TRUE(m_user.ChooseInList(&sources, WXK_DOWN));
        ASSERT_TRUE(WaitUntil([&] { return options->GetSourceIndex() == 1; }));
        EXPECT_FALSE(Checked(options, IDC_COPY_ON_THE_FLY));
    }

    // On the Burn page: write only, then "Copy CD".
    void CopyCdWriteOnly(CNewDlog* sheet) {
        ShowPage(sheet, 3);
        CBurnCDGeneral* burn = sheet->GetBurnPage();
        ASSERT_NE(burn, nullptr);
        for (int id : {IDC_BURN_DETERMINE_SPEED, IDC_BURN_SIMULATE})
            if (Checked(burn, id)) {
                m_user.ClickItem(burn, id);
                EXPECT_TRUE(WaitUntil([&] { return !Checked(burn, id); }));
            }
        if (!Checked(burn, IDC_BURN_WRITE)) {
            m_user.ClickItem(burn, IDC_BURN_WRITE);
            EXPECT_TRUE(WaitUntil([&] { return Checked(burn, IDC_BURN_WRITE); }));
        }
        EXPECT_TRUE(WaitText(sheet->GetDlgItem(IDOK), "Copy CD"));
        m_user.ClickItem(sheet, IDOK);
    }

    // The disc in the recorder holds the source's data track (its files, as bsdtar extracts
    // them) and its audio.
    void ExpectTheSourceOnTheRecorder() {
        const aspi::CCdDisc* written = m_recorder->Disc();
        ASSERT_NE(written, nullptr);
        ASSERT_EQ(written->Tracks().size(), 3u) << ::testing::PrintToString(m_boxes);
        Bytes track;
        ASSERT_TRUE(kelotest::TrackUserData(*written, written->Tracks()[0], track));
        const Bytes source = kelotest::ReadFileBytes(m_iso);
        ASSERT_GE(track.size(), source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.end(), track.begin()));
        const std::string copy = (m_dir / "copy.iso").string();
        kelotest::WriteFileBytes(copy, track.data(), track.size());
        std::filesystem::create_directories(m_dir / "out");
        auto tar = RunTool("bsdtar -xf " + Quote(copy) + " -C " + Quote((m_dir / "out").string()) +
                           " 2>&1");
        ASSERT_EQ(tar.exitCode, 0) << tar.output;
        for (const char* file : {"FILE0.TXT", "FILE1.TXT", "FILE2.TXT", "sub/NOTE.TXT"})
            EXPECT_EQ(kelotest::ReadFileText(m_dir / "out" / file),
                      kelotest::ReadFileText(m_dir / "tree" / file))
                << file;
        for (std::size_t t = 0; t < m_audio.size(); ++t) {
            Bytes pcm;
            ASSERT_TRUE(kelotest::TrackPcm(*written, written->Tracks()[t + 1], pcm));
            ASSERT_EQ(pcm.size(), m_audio[t].pcm.size()) << "track " << t + 2;
            const auto differ = std::mismatch(pcm.begin(), pcm.end(), m_audio[t].pcm.begin());
            EXPECT_TRUE(differ.first == pcm.end())
                << "track " << t + 2 << " differs from byte " << (differ.first - pcm.begin());
        }
    }

    static bool Checked(CWnd* page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }
    static bool Enabled(CWnd* page, int id) {
        CWnd* control = page->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static std::string Text(CWnd* page, int id) {
        CString text;
        page->GetDlgItemText(id, text);
        return text.Str();
    }

    kelotest::TempDir m_dir;
    ScopedConfig m_config;
    AppSession m_session;
    User m_user;
    std::string m_iso;
    std::vector<kelotest::AudioTrackSpec> m_audio;
    std::shared_ptr<aspi::CVirtualBus> m_bus;
    std::shared_ptr<aspi::CAspiBackend> m_previous;
    aspi::CMmcRecorder* m_recorder = nullptr;
    aspi::CMmcRecorder* m_source = nullptr;
    bool m_installed = false;
    std::vector<std::string> m_boxes;
};

// File > CD-Copy opens the write sheet of the copy with its three pages before the Burn page.
// The source is the recorder itself, so on the fly is off; switched on, the source moves to the
// other drive, the image page has nothing to edit and the read page shows the fixed set of a copy
// on the fly. Written on the fly, the copy's status dialog runs over the parts, and the disc in
// the recorder holds the source's files and PCM.
TEST_F(CdCopyUserTest, ACopyOnTheFlyFromTheMenuWithTheThreePages) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    auto disc = MixedDisc();
    ASSERT_TRUE(disc);
    InstallDrives(std::move(disc));
    StartKelo();

    bool multiPart = false;
    bool finished = false;
    CBurnStatusDlg::SetFinishHook([&](CBurnStatusDlg* status) {
        EXPECT_TRUE(WaitActive(status));
        multiPart = dynamic_cast<CMultiTrackBurnStatusDlg*>(status) != nullptr;
        SaveScreenshot(status, "cd-copy-status.png");
        m_user.ClickItem(status, IDC_STATUS_DISCARD);
        finished = true;
    });

    std::vector<std::string> captions;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->GetType(), CNewDlog::kTypeCopy);
        ASSERT_EQ(sheet->GetPageCount(), 4);
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            captions.push_back(sheet->GetPage(i)->GetTitle().Str());
        SaveScreenshot(sheet, "cd-copy-write-sheet.png");

        // The image page: image.kdg in a folder that takes it.
        ShowPage(sheet, 0);
        auto* image = dynamic_cast<CImageFilePage*>(sheet->GetPage(0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(std::filesystem::path(Text(image, IDC_COPY_IMAGE_PATH)).filename(), "image.kdg");
        EXPECT_TRUE(Enabled(image, IDC_COPY_IMAGE_PATH));
        SaveScreenshot(sheet, "cd-copy-image-page.png");

        // The copy options: the recorder as source, on the fly off; on, the source is the RICOH.
        ShowPage(sheet, 1);
        auto* options = dynamic_cast<CCopyOptionPage*>(sheet->GetPage(1));
        ASSERT_NE(options, nullptr);
        ASSERT_EQ(options->GetSourceList().GetCount(), 2);
        EXPECT_EQ(options->GetSourceIndex(), options->GetRecorderIndex());
        EXPECT_FALSE(Checked(options, IDC_COPY_ON_THE_FLY));
        EXPECT_TRUE(Enabled(options, IDC_COPY_ON_THE_FLY));
        EXPECT_FALSE(options->GetDlgItem(IDC_COPY_FLY_WARNING)->IsWindowVisible());
        SaveScreenshot(sheet, "cd-copy-options.png");
        m_user.ClickItem(options, IDC_COPY_ON_THE_FLY);
        ASSERT_TRUE(WaitUntil([&] { return Checked(options, IDC_COPY_ON_THE_FLY); }));
        ASSERT_TRUE(
            WaitUntil([&] { return options->GetSourceIndex() != options->GetRecorderIndex(); }));
        EXPECT_EQ(options->GetSourceList().GetReader(options->GetSourceIndex())->GetName(),
                  CString(kSourceName));
        EXPECT_TRUE(options->GetDlgItem(IDC_COPY_FLY_WARNING)->IsWindowVisible());
        EXPECT_GT(options->GetSpeedList().GetCount(), 0) << "the RICOH names its read speeds";

        // The read options of a copy on the fly, fixed.
        ShowPage(sheet, 2);
        auto* read = dynamic_cast<CCopyReadPage*>(sheet->GetPage(2));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Text(read, IDC_READ_RETRIES), "1");
        EXPECT_TRUE(Checked(read, IDC_READ_CONTINUE));
        EXPECT_TRUE(Checked(read, IDC_READ_IGNORE_AUDIO));
        EXPECT_FALSE(Checked(read, IDC_READ_JITTER));
        for (int id : {IDC_READ_RETRIES, IDC_READ_ABORT, IDC_READ_MODE1_RAW, IDC_READ_AUDIO_SUB,
                       IDC_READ_IGNORE_AUDIO, IDC_READ_JITTER, IDC_READ_JITTER_CHOICE})
            EXPECT_FALSE(Enabled(read, id)) << id;
        SaveScreenshot(sheet, "cd-copy-read-options.png");

        ShowPage(sheet, 0);
        EXPECT_FALSE(Enabled(image, IDC_COPY_IMAGE_PATH)) << "on the fly has no image";
        SaveScreenshot(sheet, "cd-copy-image-page-on-the-fly.png");
        // Back on the copy options, the check is drawn as it stands (the toolkit draws a new
        // check in steps, after the click that made it).
        ShowPage(sheet, 1);
        EXPECT_TRUE(Checked(options, IDC_COPY_ON_THE_FLY));
        SaveScreenshot(sheet, "cd-copy-options-on-the-fly.png");

        CopyCdWriteOnly(sheet);
    });
    // The wait for the blank disc finds it in the recorder by itself.
    std::string waitTitle;
    script.Then([&](CWnd* wait) {
        CString title;
        wait->GetWindowText(title);
        waitTitle = title.Str();
    });
    m_user.ChooseMenuItem('F', 'D');
    ASSERT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitFor("the copy to end", [&] { return finished; }));
    EXPECT_EQ(waitTitle, "Waiting for CD");
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Image", "Copy options", "Read options", "Burn"}));
    EXPECT_TRUE(multiPart) << "the copy's status dialog runs over its parts";
    EXPECT_EQ(GetCurrentSourceDrive()->GetName(), CString(kSourceName))
        << "the chosen source is the source drive from now on";

    ExpectTheSourceOnTheRecorder();
}

// File > CD-Copy, and "Copy CD" on the sheet as it opens: the defaults, on the fly from the
// source drive start-up took, disc-at-once (the recorder writes it), the speed measured, a
// simulation, then the write. The disc in the recorder holds the source's files and PCM, and the
// end of the run says it is done.
TEST_F(CdCopyUserTest, TheSheetsDefaultsCopyTheMixedDisc) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    auto disc = MixedDisc();
    ASSERT_TRUE(disc);
    InstallDrives(std::move(disc), true);
    StartKelo(kSourceName);

    bool finished = false;
    std::string outcome;
    CBurnStatusDlg::SetFinishHook([&](CBurnStatusDlg* status) {
        EXPECT_TRUE(WaitActive(status));
        SaveScreenshot(status, "cd-copy-defaults-status.png");
        m_user.ClickItem(status, IDC_STATUS_DISCARD);
        finished = true;
    });
    std::vector<std::string> sheetState;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        ShowPage(sheet, 3);
        CBurnCDGeneral* burn = sheet->GetBurnPage();
        ASSERT_NE(burn, nullptr);
        for (int id : {IDC_BURN_DAO, IDC_BURN_DETERMINE_SPEED, IDC_BURN_SIMULATE, IDC_BURN_WRITE})
            sheetState.push_back(std::to_string(id) + (Checked(burn, id) ? " on" : " off"));
        SaveScreenshot(sheet, "cd-copy-defaults-sheet.png");
        EXPECT_TRUE(WaitText(sheet->GetDlgItem(IDOK), "Copy CD"));
        m_user.ClickItem(sheet, IDOK);
    });
    // The waits for the blank disc, before the simulation and after it, find it by themselves.
    int waits = 0;
    script.Then([&](CWnd*) { ++waits; });
    script.Then([&](CWnd*) { ++waits; });
    m_user.ChooseMenuItem('F', 'D');
    ASSERT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitFor("the copy to end", [&] { return finished; }));
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(sheetState,
              (std::vector<std::string>{std::to_string(IDC_BURN_DAO) + " on",
                                        std::to_string(IDC_BURN_DETERMINE_SPEED) + " on",
                                        std::to_string(IDC_BURN_SIMULATE) + " on",
                                        std::to_string(IDC_BURN_WRITE) + " on"}));
    EXPECT_EQ(waits, 2);
    int cueSheets = 0; // taken by the recorder, for the simulation and for the write
    for (const aspi::CBusLogEntry& entry : m_bus->Log())
        cueSheets += entry.target == 2 && !entry.cdb.empty() && entry.cdb[0] == 0x5D &&
                     entry.targetStatus == 0;
    EXPECT_EQ(cueSheets, 2);
    EXPECT_TRUE(m_boxes.size() == 1 &&
                m_boxes[0].find("Burnprocess done successfully") != std::string::npos)
        << ::testing::PrintToString(m_boxes);
    ExpectTheSourceOnTheRecorder();
}

// A copy through an image file with the pages' settings: the RICOH chosen in the source list,
// the image named in the path field and kept (its box cleared). The copy reads the disc into that
// file, writes it onto the recorder and leaves the file as the user chose.
TEST_F(CdCopyUserTest, ACopyThroughAnImageFileTakesThePagesSettings) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    auto disc = MixedDisc();
    ASSERT_TRUE(disc);
    InstallDrives(std::move(disc));
    StartKelo();
    bool finished = false;
    CBurnStatusDlg::SetFinishHook([&](CBurnStatusDlg* status) {
        EXPECT_TRUE(WaitActive(status));
        SaveScreenshot(status, "cd-copy-through-image-status.png");
        m_user.ClickItem(status, IDC_STATUS_DISCARD);
        finished = true;
    });

    const std::string image = (m_dir / "kept.kdg").string();
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        ChooseTheRicohAsSource(sheet);
        SaveScreenshot(sheet, "cd-copy-options-source-chosen.png");

        // The image: a name of the user's own, kept after the copy.
        ShowPage(sheet, 0);
        auto* page = sheet->GetPage(0);
        ASSERT_TRUE(m_user.ClickItem(page, IDC_COPY_IMAGE_PATH));
        ASSERT_TRUE(WaitFocus(page->GetDlgItem(IDC_COPY_IMAGE_PATH)));
        m_user.Press('A', wxMOD_CONTROL);
        ASSERT_TRUE(m_user.TypeInto(page->GetDlgItem(IDC_COPY_IMAGE_PATH), image));
        ASSERT_TRUE(Checked(page, IDC_COPY_DELETE_IMAGE));
        m_user.ClickItem(page, IDC_COPY_DELETE_IMAGE);
        ASSERT_TRUE(WaitUntil([&] { return !Checked(page, IDC_COPY_DELETE_IMAGE); }));
        SaveScreenshot(sheet, "cd-copy-image-named.png");
        CopyCdWriteOnly(sheet);
    });
    std::string waitTitle;
    script.Then([&](CWnd* wait) {
        CString title;
        wait->GetWindowText(title);
        waitTitle = title.Str();
    });
    m_user.ChooseMenuItem('F', 'D');
    ASSERT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitFor("the copy to end", [&] { return finished; }));
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(waitTitle, "Waiting for CD");
    EXPECT_EQ(GetCurrentSourceDrive()->GetName(), CString(kSourceName));
    ExpectTheSourceOnTheRecorder();
    // The image stays, as asked; its blocks behind the pregap are the source volume's.
    ASSERT_TRUE(std::filesystem::exists(image)) << ::testing::PrintToString(m_boxes);
    const Bytes kept = kelotest::ReadFileBytes(image);
    const Bytes source = kelotest::ReadFileBytes(m_iso);
    ASSERT_GE(kept.size(), 150 * 2048 + source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), kept.begin() + 150 * 2048));
    EXPECT_TRUE(m_source->TrayOpen()) << "the source disc comes out once read";
}

// A source disc of two sessions cannot be copied whole: it comes out of the drive and the wait
// for the source disc says why; the original put in, the copy goes on and is written.
TEST_F(CdCopyUserTest, ASourceOfTwoSessionsIsEjectedAndTheOriginalAskedFor) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("bsdtar");
    auto original = MixedDisc();
    ASSERT_TRUE(original);
    std::string error;
    auto twoSessions = aspi::CCdDisc::FromIsoImage(m_iso, {0, 100}, &error);
    ASSERT_TRUE(twoSessions) << error;
    InstallDrives(std::move(twoSessions));
    StartKelo();
    bool finished = false;
    CBurnStatusDlg::SetFinishHook([&](CBurnStatusDlg* status) {
        EXPECT_TRUE(WaitActive(status));
        m_user.ClickItem(status, IDC_STATUS_DISCARD);
        finished = true;
    });

    std::string sourceWait, trayWhenAsked;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        ChooseTheRicohAsSource(sheet);
        CopyCdWriteOnly(sheet);
    });
    script.Then([&](CWnd* wait) {
        // The text of the wait: all of the dialog's static texts.
        for (CWnd* child = wait->GetWindow(GW_CHILD); child;
             child = child->GetWindow(GW_HWNDNEXT)) {
            CString text;
            child->GetWindowText(text);
            sourceWait += text.Str() + "|";
        }
        trayWhenAsked = m_source->TrayOpen() ? "open" : "closed";
        SaveScreenshot(wait, "cd-copy-wait-for-original.png");
        // The user takes the disc out and puts the original in; the wait's next look at the
        // drive finds it ready and ends the wait.
        m_source->RemoveDisc();
        m_source->InsertDisc(std::move(original));
    });
    script.Then([](CWnd*) {}); // the wait for the blank disc in the recorder
    m_user.ChooseMenuItem('F', 'D');
    ASSERT_TRUE(script.WaitDone());
    ASSERT_TRUE(WaitFor("the copy to end", [&] { return finished; }));
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_NE(sourceWait.find("or a multisession CD."), std::string::npos) << sourceWait;
    EXPECT_EQ(trayWhenAsked, "open");
    ExpectTheSourceOnTheRecorder();
}

// Cancel ends the sheet without a copy: nothing is read or written, no message comes, and the
// source chosen on the copy options page is not taken.
TEST_F(CdCopyUserTest, ACancelledCopyCopiesNothingAndKeepsTheSourceDrive) {
    KELO_REQUIRE_TOOL("xorriso");
    auto disc = MixedDisc();
    ASSERT_TRUE(disc);
    InstallDrives(std::move(disc));
    StartKelo();

    CString caption;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* sheet = dynamic_cast<CNewDlog*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->GetWindowText(caption);
        ShowPage(sheet, 1);
        auto* options = dynamic_cast<CCopyOptionPage*>(sheet->GetPage(1));
        ASSERT_NE(options, nullptr);
        m_user.ClickItem(options, IDC_COPY_ON_THE_FLY);
        ASSERT_TRUE(WaitUntil([&] { return options->GetSourceIndex() != 0; }));
        m_user.ClickItem(sheet, IDCANCEL);
    });
    m_user.ChooseMenuItem('F', 'D');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(caption, CString("Write CD"));
    EXPECT_TRUE(WaitActive(Frame()));
    EXPECT_TRUE(m_boxes.empty()) << ::testing::PrintToString(m_boxes);
    EXPECT_TRUE(m_recorder->Disc()->Tracks().empty()) << "nothing was written";
    EXPECT_FALSE(m_source->TrayOpen()) << "nothing was read";
    EXPECT_EQ(GetCurrentSourceDrive()->GetName(), CString(kRecorderName));
    EXPECT_NE(GetCurrentSourceDrive()->GetDriver(), nullptr) << "and still connected";
}

// Save Track with two readers: the source-drive dialog comes first, the drive chosen there is
// the one whose tracks the Save Track dialog lists, and its audio track is saved as a WAV file.
TEST_F(CdCopyUserTest, SaveTrackReadsTheDriveChosenInTheSourceDriveDialog) {
    KELO_REQUIRE_TOOL("xorriso");
    KELO_REQUIRE_TOOL("soxi");
    auto disc = MixedDisc();
    ASSERT_TRUE(disc);
    InstallDrives(std::move(disc));
    StartKelo();

    const std::filesystem::path target = m_dir / "track03.wav";
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        dialog->m_paths = {CString(target.string().c_str())};
        return IDOK;
    });
    std::string listedDrive;
    ModalScript script;
    script.Then([&](CWnd* modal) {
        auto* choose = dynamic_cast<CDlgChooseSourceDrive*>(modal);
        ASSERT_NE(choose, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return choose->IsFilled(); }));
        int row = -1;
        for (int i = 0; i < choose->GetRowCount(); ++i)
            if (choose->GetRowDevice(i)->GetName() == kSourceName)
                row = i;
        ASSERT_GE(row, 0);
        CRect rect;
        ASSERT_NE(choose->GetDeviceList().GetItemRect(row, &rect), LB_ERR);
        choose->GetDeviceList().ClientToScreen(&rect);
        m_user.ClickAt(wxPoint(rect.CenterPoint().x, rect.CenterPoint().y));
        EXPECT_TRUE(WaitUntil([&] { return choose->GetDeviceList().GetCurSel() == row; }));
        SaveScreenshot(choose, "save-track-choose-source.png");
        m_user.ClickItem(choose, IDOK);
    });
    script.Then([&](CWnd* modal) {
        auto* save = dynamic_cast<CDlgSaveTrack*>(modal);
        ASSERT_NE(save, nullptr);
        listedDrive = save->GetDrive() ? save->GetDrive()->GetName().Str() : "";
        WaitUntil([&] { return save->GetTree().Objects().size() >= 4; });
        m_user.Press(WXK_END);
        EXPECT_TRUE(WaitUntil([&] {
            CTreeObject* selected = save->GetTree().GetSelectedObject();
            return selected && selected->GetType() == kTreeTrack &&
                   static_cast<CCDTrackItem*>(selected)->GetTrackNumber() == 3;
        })) << "the last audio track was not chosen";
        SaveScreenshot(save, "save-track-from-reader.png");
        m_user.ClickItem(save, IDC_CDINFO_SAVE_TRACK);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(target); }));
        m_user.ClickItem(save, IDOK); // "Cancel" closes the dialog
    });
    m_user.ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(listedDrive, kSourceName);
    EXPECT_EQ(GetCurrentSourceDrive()->GetName(), CString(kSourceName));

    auto soxi = RunTool("soxi -s " + Quote(target.string()) + " 2>&1");
    ASSERT_EQ(soxi.exitCode, 0) << soxi.output;
    EXPECT_EQ(std::stol(soxi.output), long(m_audio[1].pcm.size() / 4)) << soxi.output;
    const Bytes file = kelotest::ReadFileBytes(target);
    ASSERT_GT(file.size(), m_audio[1].pcm.size());
    EXPECT_TRUE(std::equal(m_audio[1].pcm.begin(), m_audio[1].pcm.end(),
                           file.end() - std::ptrdiff_t(m_audio[1].pcm.size())))
        << "the samples differ from the disc's";
}

} // namespace
