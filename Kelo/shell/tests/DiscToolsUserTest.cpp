// The disc tools as a person reaches them: Kelo started in this process over a virtual bus whose
// emulated recorder holds a two-session disc made by an outside tool, the tools opened from the
// main frame's menus with real key and mouse events under the window manager, and what they show
// checked against the outside tool cd-info reading the same tracks. Screenshots are kept.
#include "Kelo/compilations/iso/ui/RefreshProgressDlg.h"
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/CDTreeCtrl.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/DlgCDInfo.h"
#include "Kelo/disctools/DlgSaveTrack.h"
#include "Kelo/disctools/DlgSaveTrackOptions.h"
#include "Kelo/disctools/DlgSelectTrack.h"
#include "Kelo/disctools/DlgTrackDisplay.h"
#include "Kelo/disctools/EraseCDRW.h"
#include "Kelo/disctools/TrackDump.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "emulated/CdDisc.h"
#include "emulated/MmcRecorder.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "testing/GuiDriver.h"
#include "testing/SmallFileSystem.h"
#include "testing/SourceDisc.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <regex>

using namespace shelltest;
using namespace kelotest::gui;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

constexpr int kSecondSession = 1000;

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        texts.push_back(box.text.Str());
    return texts;
}

std::string Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text.Str();
}

class DiscToolsUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        if (m_installed)
            aspi::InstallBackend(m_previous);
    }
    CMainFrame* Frame() { return theApp.GetMainFrame(); }

    // Two sessions, each an ISO volume of its own, the second written to lie at its address.
    std::string MakeTwoSessionImage(bool linked = false) {
        std::filesystem::create_directories(m_dir / "one");
        std::filesystem::create_directories(m_dir / "two" / "sub");
        kelotest::WriteFileText(m_dir / "one" / "first.txt", "first session\n");
        kelotest::WriteFileText(m_dir / "two" / "sub" / "second.txt", "second session\n");
        std::string one = (m_dir / "one.iso").string(), two = (m_dir / "two.iso").string();
        EXPECT_EQ(RunTool("genisoimage -quiet -R -o " + Quote(one) + " " +
                          Quote((m_dir / "one").string()))
                      .exitCode,
                  0);
        // A linked session goes on from the first and names its files.
        std::string previous = linked ? " -M " + Quote(one) : std::string();
        EXPECT_EQ(RunTool("genisoimage -quiet -R -C 0," + std::to_string(kSecondSession) +
                          previous + " -o " + Quote(two) + " " + Quote((m_dir / "two").string()))
                      .exitCode,
                  0);
        std::vector<unsigned char> disc = kelotest::ReadFileBytes(one);
        disc.resize(std::size_t(kSecondSession) * 2048);
        std::vector<unsigned char> second = kelotest::ReadFileBytes(two);
        disc.insert(disc.end(), second.begin(), second.end());
        // cd-info finds the image of a cue sheet beside it, by the sheet's own name.
        std::string path = (m_dir / "disc.bin").string();
        kelotest::WriteFileBytes(path, disc.data(), disc.size());
        return path;
    }

    // The disc of a new two-session image (kept as m_image); null, and a failure, when it cannot
    // be read.
    std::unique_ptr<aspi::CCdDisc> TwoSessionDisc(bool linked = false) {
        m_image = MakeTwoSessionImage(linked);
        std::string error;
        auto disc = aspi::CCdDisc::FromIsoImage(m_image, {0, kSecondSession}, &error);
        EXPECT_TRUE(disc) << error;
        return disc;
    }

    // The emulated recorder of a model the standard driver knows, with that disc inserted.
    void InstallRecorder(std::unique_ptr<aspi::CCdDisc> disc) {
        m_bus = std::make_shared<aspi::CVirtualBus>();
        m_bus->AddAdapter("Kelo Test Bus", 7);
        m_recorder = m_bus->Attach(0, 1, 0, std::make_unique<aspi::CMmcRecorder>());
        m_recorder->SetIdentity("RICOH", "MP6200S", "2.03");
        m_recorder->SetRealTime(false);
        m_recorder->InsertDisc(std::move(disc), false);
        m_previous = aspi::InstallBackend(m_bus);
        m_installed = true;
    }

    // The file dialog the save opens is answered with this file, as a user would choose it.
    static void ChooseFile(const std::filesystem::path& target) {
        AfxSetFileDialogHook([target](CFileDialog* dialog) {
            dialog->m_paths = {CString(target.string().c_str())};
            return IDOK;
        });
    }

    void StartKelo() {
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
    }

    kelotest::TempDir m_dir;
    ScopedConfig m_config;
    std::string m_image;
    AppSession m_session;
    std::shared_ptr<aspi::CVirtualBus> m_bus;
    std::shared_ptr<aspi::CAspiBackend> m_previous;
    aspi::CMmcRecorder* m_recorder = nullptr;
    bool m_installed = false;
};

// The track starts cd-info gives for the disc's tracks, as "MM:SS:FF", from a cue sheet of the
// same image (one data track per session).
std::vector<std::string> CdInfoStarts(const std::filesystem::path& dir, const std::string& image,
                                      int secondStart) {
    Msf second = BlocksToMsf(std::uint32_t(secondStart));
    char at[16];
    std::snprintf(at, sizeof at, "%02u:%02u:%02u", second.minute, second.second, second.frame);
    std::string cue = "FILE \"" + std::filesystem::path(image).filename().string() +
                      "\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 "
                      "00:00:00\n  TRACK 02 MODE1/2048\n    INDEX 01 " +
                      std::string(at) + "\n";
    kelotest::WriteFileText(dir / "disc.cue", cue);
    kelotest::ToolResult info =
        RunTool("cd-info --no-header --no-device-info --no-disc-mode --no-analyze --cue-file " +
                Quote((dir / "disc.cue").string()) + " 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    // "  1: 00:02:00  000000 data ..."
    std::vector<std::string> starts;
    std::regex line(R"(^\s*([0-9]+): ([0-9]{2}:[0-9]{2}:[0-9]{2})\s+[0-9]+ data)");
    std::istringstream in(info.output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            starts.push_back(m[2]);
    }
    EXPECT_EQ(starts.size(), 2u) << info.output;
    return starts;
}

std::string Normalised(std::string msf) {
    // The tree writes minutes:seconds.frames; cd-info minutes:seconds:frames.
    for (char& c : msf)
        if (c == '.')
            c = ':';
    return msf;
}

TEST_F(DiscToolsUserTest, CdInfoFromTheMenuListsBothSessionsAsCdInfoDoes) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();

    std::vector<std::string> tree;
    std::string sessions, tracks;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* info = static_cast<CDlgCDInfo*>(dialog);
        // The dialog reads the disc from a message it posts to itself.
        EXPECT_TRUE(WaitUntil([&] { return info->GetTree().Objects().size() >= 5; }));
        Deliver(); // the rest of what the reading posted
        for (const auto& object : info->GetTree().Objects())
            tree.push_back(object->GetText().Str());
        CString text;
        info->GetDlgItemText(IDC_CDINFO_SESSIONS, text);
        sessions = text.Str();
        info->GetDlgItemText(IDC_CDINFO_TRACKS, text);
        tracks = text.Str();
        SaveScreenshot(dialog, "cd-info.png");
        User().ClickItem(dialog, IDOK);
    });
    User().ChooseMenuItem('R', 'I');
    ASSERT_TRUE(script.WaitDone());

    EXPECT_EQ(sessions, "2");
    EXPECT_EQ(tracks, "2");
    // Disc, session 1, its track, session 2, its track.
    ASSERT_EQ(tree.size(), 5u) << ::testing::PrintToString(tree);
    EXPECT_EQ(tree[0], "Multisession CD-ROM");
    EXPECT_EQ(tree[1].rfind("Session 01", 0), 0u) << tree[1];
    EXPECT_EQ(tree[3].rfind("Session 02", 0), 0u) << tree[3];

    std::vector<std::string> starts = CdInfoStarts(m_dir.Path(), m_image, kSecondSession);
    ASSERT_EQ(starts.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::string& line = tree[2 + 2 * i];
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(^Track 0([12]): ([0-9:.]+) )")))
            << line;
        EXPECT_EQ(std::stoi(m[1]), i + 1);
        EXPECT_EQ(Normalised(m[2]), starts[std::size_t(i)]) << line;
        EXPECT_NE(line.find("ISO 9660"), std::string::npos) << line;
        EXPECT_NE(line.find("(mode 1)"), std::string::npos) << line;
    }
}

// In the Save Track dialog, once it lists `objects` lines of the disc, the user presses End: the
// last track, numbered `track`, becomes the chosen one.
void GoToLastTrack(CDlgSaveTrack* save, std::size_t objects, int track) {
    WaitUntil([&] { return save->GetTree().Objects().size() >= objects; });
    User().Press(WXK_END);
    EXPECT_TRUE(WaitUntil([&] {
        CTreeObject* selected = save->GetTree().GetSelectedObject();
        return selected && selected->GetType() == kTreeTrack &&
               static_cast<CCDTrackItem*>(selected)->GetTrackNumber() == track;
    })) << "track "
        << track << " was not chosen";
}

// Saves the second session's track from the Save Track dialog, reached from the menu, into a
// file that already exists; what the save leaves there, and the message boxes it showed.
struct SaveOutcome {
    std::vector<unsigned char> file;
    bool partialLeft = false;
    std::vector<std::string> boxes;
    std::string startedIn; // the folder the file dialog opened in
};

// With a file size limit, the save's writes fail past it as on a disk that fills up.
SaveOutcome SaveSecondTrack(const std::filesystem::path& target, std::size_t fileSizeLimit = 0) {
    kelotest::WriteFileText(target, "an older file of that name\n");
    SaveOutcome outcome;
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        outcome.startedIn = dialog->m_strInitialDir.Str();
        dialog->m_paths = {CString(target.string().c_str())};
        return IDOK;
    });
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        // The first data track is chosen; the user goes to the last one.
        GoToLastTrack(static_cast<CDlgSaveTrack*>(dialog), 5, 2);
        User user;
        SaveScreenshot(dialog, "save-track.png");
        // The save runs to its end inside the click.
        std::optional<kelotest::ScopedFileSizeLimit> limit;
        if (fileSizeLimit != 0)
            limit.emplace(fileSizeLimit);
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        limit.reset();
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    EXPECT_TRUE(script.WaitDone());
    outcome.file = kelotest::ReadFileBytes(target);
    outcome.partialLeft = std::filesystem::exists(target.string() + ".part");
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        outcome.boxes.push_back(box.text.Str());
    return outcome;
}

TEST_F(DiscToolsUserTest, SaveTrackWritesTheLaterSessionAsAVolumeOfItsOwn) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    std::uintmax_t trackBytes = std::filesystem::file_size(m_image) - kSecondSession * 2048ull;
    InstallRecorder(std::move(disc));
    StartKelo();

    std::filesystem::path target = m_dir / "saved.kdg";
    CDlgRefreshProgress::SetLastPercentForTesting(-1);
    SaveOutcome saved = SaveSecondTrack(target);
    // The save showed how far it was, and said where the track went once it was done.
    EXPECT_GT(CDlgRefreshProgress::GetLastPercent(), 0);
    EXPECT_EQ(saved.boxes,
              std::vector<std::string>{"The track has been saved to\n" + target.string()});
    EXPECT_FALSE(saved.partialLeft);
    ASSERT_EQ(saved.file.size(), trackBytes + 48);
    std::uint32_t tail = 0;
    EXPECT_EQ(std::string(saved.file.end() - 8, saved.file.end() - 4), "KELO");
    EXPECT_TRUE(ReadBE32(saved.file, saved.file.size() - 4, tail) && tail == trackBytes);

    std::string iso = (m_dir / "track.iso").string();
    kelotest::WriteFileBytes(iso, saved.file.data(), std::size_t(trackBytes));
    kelotest::ToolResult listing = RunTool("isoinfo -l -i " + Quote(iso) + " 2>&1");
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("SECOND.TXT"), std::string::npos) << listing.output;
    std::string out = (m_dir / "extracted").string();
    kelotest::ToolResult extract = RunTool("xorriso -abort_on FAILURE -indev " + Quote(iso) +
                                           " -osirrox on -extract / " + Quote(out) + " 2>&1");
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    kelotest::ToolResult diff =
        RunTool("diff -r " + Quote((m_dir / "two").string()) + " " + Quote(out));
    EXPECT_EQ(diff.exitCode, 0) << diff.output;
}

// A damaged block among the last blocks of the track, where the save looks for the track's end:
// without "ignore read errors" the save fails with the read error and the older file stays. The
// end was taken to lie before the damaged block, and an image without the blocks behind it was
// saved as the track.
TEST_F(DiscToolsUserTest, SaveTrackOverADamagedBlockNearItsEndReportsTheReadError) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    const aspi::CCdTrack& second = disc->Tracks().back();
    disc->SetUnreadable(second.start + second.length - 100);
    InstallRecorder(std::move(disc));
    StartKelo();

    std::filesystem::path target = m_dir / "saved.kdg";
    SaveOutcome saved = SaveSecondTrack(target);
    EXPECT_EQ(saved.boxes, std::vector<std::string>{Text(IDS_TRK_READ_ERROR)});
    EXPECT_TRUE(std::string(saved.file.begin(), saved.file.end()) == "an older file of that name\n")
        << "the older file was replaced";
    EXPECT_FALSE(saved.partialLeft);
}

// Each Save Track starts in the folder of the file saved last, which the settings keep.
TEST_F(DiscToolsUserTest, SaveTrackStartsInTheFolderChosenLast) {
    std::string image = MakeTwoSessionImage();
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0, kSecondSession}, &error);
    ASSERT_TRUE(disc) << error;
    InstallRecorder(std::move(disc));
    StartKelo();

    const std::filesystem::path first = m_dir / "first", second = m_dir / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    EXPECT_EQ(SaveSecondTrack(first / "one.kdg").startedIn, "") << "nothing chosen yet";
    EXPECT_EQ(SaveSecondTrack(second / "two.kdg").startedIn, first.string());
    // A folder that has gone since is not offered.
    std::filesystem::remove_all(second);
    std::filesystem::create_directories(first / "deeper");
    EXPECT_EQ(SaveSecondTrack(first / "deeper" / "three.kdg").startedIn, "");
    EXPECT_EQ(SaveSecondTrack(first / "four.kdg").startedIn, (first / "deeper").string());
    // The settings keep it for the next run of the program.
    m_session.Stop();
    EXPECT_EQ(RegText("SaveTrackOptions", "LastFolder"), first.string());
}

// A session that names the files of the one before cannot become an image: the user is told
// why, and the file that was there keeps its bytes.
TEST_F(DiscToolsUserTest, SaveTrackOfALinkedSessionIsRefusedAndKeepsTheOldFile) {
    auto disc = TwoSessionDisc(/*linked=*/true);
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();

    SaveOutcome saved = SaveSecondTrack(m_dir / "saved.kdg");
    CString linked;
    linked.LoadString(IDS_TRK_LINKED);
    ASSERT_EQ(saved.boxes.size(), 1u);
    EXPECT_EQ(saved.boxes[0], linked.Str());
    EXPECT_TRUE(std::string(saved.file.begin(), saved.file.end()) == "an older file of that name\n")
        << "the older file was replaced";
    EXPECT_FALSE(saved.partialLeft);
}

// A disk that fills up while the track is saved (a file size limit below the image's size, after
// the free space was found enough): the older file of that name stays, nothing is left beside
// it, and the message names the file. It used to say only "An error occured while writing the
// Kelo image file."
TEST_F(DiscToolsUserTest, SaveTrackOnADiskThatFillsUpKeepsTheOlderFileAndNamesIt) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    const std::uintmax_t trackBytes =
        std::filesystem::file_size(m_image) - kSecondSession * 2048ull;
    const std::size_t limit = 64 << 10;
    ASSERT_GT(trackBytes, limit);
    InstallRecorder(std::move(disc));
    StartKelo();

    const std::filesystem::path target = m_dir / "saved.kdg";
    SaveOutcome saved = SaveSecondTrack(target, limit);
    CString failed;
    failed.LoadString(IDS_TRK_WRITE_ERROR);
    EXPECT_EQ(saved.boxes, std::vector<std::string>{failed.Str() + ("\n" + target.string())});
    EXPECT_TRUE(std::string(saved.file.begin(), saved.file.end()) == "an older file of that name\n")
        << "the older file was replaced";
    EXPECT_FALSE(saved.partialLeft);
}

// The same refusal as the user meets it, in a real message box: the box comes up over the Save
// Track dialog that raised it (owned by it, not by the main window behind), the user closes it
// with the keyboard, and the dialog answers its Cancel button again.
TEST_F(DiscToolsUserTest, ARefusalInSaveTrackComesUpOverTheDialogAndLetsItGoOn) {
    AfxSetMessageBoxHook(nullptr);
    auto disc = TwoSessionDisc(/*linked=*/true);
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();
    const std::filesystem::path target = m_dir / "saved.kdg";
    ChooseFile(target);

    bool boxOverDialog = false, dialogCovered = false, dialogActiveAgain = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        GoToLastTrack(static_cast<CDlgSaveTrack*>(dialog), 5, 2);
        // The box bears the program's name, as the main window does: it is looked for only
        // from here on, when the dialog is the active window.
        NativeDialogScript box;
        box.Then(AfxGetAppName(), [&](const ScreenWindow& window) {
            const wxRect rect = ScreenRect(dialog);
            boxOverDialog = rect.Contains(window.rect.GetPosition() + window.rect.GetSize() / 2);
            // The box covers the middle of the dialog.
            dialogCovered = !IsOnTop(dialog);
            SaveScreen("save-track-refusal.png");
            User().Press(WXK_ESCAPE);
        });
        User user;
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        EXPECT_TRUE(box.WaitDone()) << "no message box came up active";
        dialogActiveAgain = WaitActive(dialog);
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_TRUE(WaitActive(Frame())) << "the Save Track dialog did not close";

    EXPECT_TRUE(boxOverDialog);
    EXPECT_TRUE(dialogCovered) << "the box is behind the dialog";
    EXPECT_TRUE(dialogActiveAgain);
    CString linked;
    linked.LoadString(IDS_TRK_LINKED);
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(), std::string(linked.Str()));
}

// With nothing saved yet, Save Track reads as fast as the drive can: its options show the
// drive's fastest speed, the first of the list.
TEST_F(DiscToolsUserTest, SaveTrackOptionsStartAtTheFastestSpeedOfTheDrive) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();

    int chosen = -1, entries = 0;
    std::string shown;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* save = static_cast<CDlgSaveTrack*>(dialog);
        WaitUntil([&] { return save->GetTree().Objects().size() >= 5; });
        User().ClickItem(dialog, IDC_SAVE_TRACK_OPTIONS);
        User().ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    script.Then([&](CWnd* options) {
        auto* speeds = static_cast<CComboBox*>(options->GetDlgItem(IDC_OPT_SPEED));
        chosen = speeds->GetCurSel();
        entries = speeds->GetCount();
        shown = TextOf(speeds);
        SaveScreenshot(options, "save-track-options-fastest.png");
        User().ClickItem(options, IDCANCEL);
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_GT(entries, 1);
    EXPECT_EQ(chosen, 0) << shown;
}

// A CD-ReWritable holding one closed session of a 300-block data track.
std::unique_ptr<aspi::CCdDisc> WrittenRewritable() {
    std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdRw);
    aspi::CCdTrack track;
    track.number = 1;
    track.control = 4;
    track.dataMode = 1;
    track.length = 300;
    track.complete = true;
    track.data.assign(300 * 2048, 0x5A);
    disc->Tracks().push_back(track);
    aspi::CCdSession session;
    session.closed = true;
    session.leadOutStart = 300;
    disc->Sessions().push_back(session);
    disc->SetFinalized(true);
    return disc;
}

// The recorder offers both methods (its capability 59 is 3): both are enabled and the full
// erase is chosen first. The user picks the quick one; afterwards the disc reads blank.
TEST_F(DiscToolsUserTest, QuickEraseFromTheMenuLeavesABlankDisc) {
    InstallRecorder(WrittenRewritable());
    StartKelo();
    CDRDriver* driver = GetCurrentRecorder()->GetDriver();
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(EraseMethods(driver), kEraseFull | kEraseQuick);

    bool fullEnabled = false, quickEnabled = false, fullChosen = false, fullStillChosen = true;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        fullEnabled = dialog->GetDlgItem(IDC_ERASE_FULL)->IsWindowEnabled();
        quickEnabled = dialog->GetDlgItem(IDC_ERASE_QUICK)->IsWindowEnabled();
        fullChosen = dialog->IsDlgButtonChecked(IDC_ERASE_FULL) != 0;
        User user;
        user.Click(dialog->GetDlgItem(IDC_ERASE_QUICK));
        WaitUntil([&] { return dialog->IsDlgButtonChecked(IDC_ERASE_QUICK) != 0; });
        fullStillChosen = dialog->IsDlgButtonChecked(IDC_ERASE_FULL) != 0;
        SaveScreenshot(dialog, "erase-cdrw.png");
        user.ClickItem(dialog, IDOK);
    });
    User().ChooseMenuItem('R', 'W');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_TRUE(fullEnabled);
    EXPECT_TRUE(quickEnabled);
    EXPECT_TRUE(fullChosen);
    EXPECT_FALSE(fullStillChosen) << "the methods are one choice";
    // The user hears that the erase is done.
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(), Text(IDS_ERASE_DONE));

    driver->TestUnitReady();
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(0));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->TrackCount(), 0);
}

// The recorder refuses the erase (INVALID FIELD IN CDB for BLANK): the user hears what the drive
// said, not that the disc has been erased, and the disc keeps its session.
TEST_F(DiscToolsUserTest, AnEraseTheRecorderRefusesIsReportedAndTheDiscKeepsItsSession) {
    InstallRecorder(WrittenRewritable());
    aspi::CBusFault refusal;
    refusal.sense = mmc::kIllegalInvalidFieldInCdb;
    refusal.opcode = 0xA1; // BLANK
    m_bus->AddFault(0, 1, 0, refusal);
    StartKelo();
    CDRDriver* driver = GetCurrentRecorder()->GetDriver();
    ASSERT_NE(driver, nullptr);

    ModalScript script;
    script.Then([&](CWnd* dialog) {
        User user;
        user.Click(dialog->GetDlgItem(IDC_ERASE_QUICK));
        WaitUntil([&] { return dialog->IsDlgButtonChecked(IDC_ERASE_QUICK) != 0; });
        user.ClickItem(dialog, IDOK);
    });
    User().ChooseMenuItem('R', 'W');
    ASSERT_TRUE(script.WaitDone());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0], Text(IDS_ERASE_DONE));
    EXPECT_NE(boxes[0].find("0xA1"), std::string::npos) << boxes[0];

    driver->TestUnitReady();
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(0));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->TrackCount(), 1);
}

// Answers the message boxes in turn: the first answer to the first box, and so on; IDOK once
// the answers run out.
void AnswerBoxes(std::vector<int> answers) {
    auto queue = std::make_shared<std::deque<int>>(answers.begin(), answers.end());
    AfxSetMessageBoxHook([queue](const AfxMessageBoxRecord&) {
        if (queue->empty())
            return IDOK;
        int answer = queue->front();
        queue->pop_front();
        return answer;
    });
}

// The recorder has ejected the disc at the end of a write. CD-Info says at once that there is
// no CD, without waiting for one, and offers to close the tray; with No the line stays. Refresh
// asks again; with Yes the tray closes and the disc is read.
TEST_F(DiscToolsUserTest, CdInfoAfterAnEjectSaysNoCdAndClosesTheTrayWhenAsked) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();
    ASSERT_EQ(GetCurrentRecorder()->GetDriver()->Eject(0), 0);
    ASSERT_TRUE(m_recorder->TrayOpen());
    AnswerBoxes({IDNO, IDYES});

    std::vector<std::string> before, after;
    bool refreshEnabled = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* info = static_cast<CDlgCDInfo*>(dialog);
        WaitUntil([&] {
            return !info->GetTree().Objects().empty() &&
                   info->GetTree().Objects()[0]->GetText().Str() != Text(IDS_ACCESSING_CD);
        });
        for (const auto& object : info->GetTree().Objects())
            before.push_back(object->GetText().Str());
        refreshEnabled = dialog->GetDlgItem(IDC_CDINFO_REFRESH)->IsWindowEnabled();
        SaveScreenshot(dialog, "cd-info-no-cd.png");
        User().ClickItem(dialog, IDC_CDINFO_REFRESH);
        WaitUntil([&] { return info->GetTree().Objects().size() >= 5; });
        for (const auto& object : info->GetTree().Objects())
            after.push_back(object->GetText().Str());
        SaveScreenshot(dialog, "cd-info-tray-closed.png");
        User().ClickItem(dialog, IDOK);
    });
    User().ChooseMenuItem('R', 'I');
    ASSERT_TRUE(script.WaitDone());

    ASSERT_EQ(before.size(), 1u) << ::testing::PrintToString(before);
    EXPECT_EQ(before[0], Text(IDS_NO_CD_INSERTED));
    EXPECT_TRUE(refreshEnabled);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_CLOSE_TRAY), Text(IDS_CLOSE_TRAY)}));
    EXPECT_FALSE(m_recorder->TrayOpen());
    ASSERT_EQ(after.size(), 5u) << ::testing::PrintToString(after);
    EXPECT_EQ(after[0], "Multisession CD-ROM");
}

// Erase after the eject: the user hears that there is no CD (not an unspecified recorder
// error) once the offer to close the tray is declined; accepted, the erase goes on to its
// dialog.
TEST_F(DiscToolsUserTest, EraseAfterAnEjectSaysNoCdAndClosesTheTrayWhenAsked) {
    InstallRecorder(WrittenRewritable());
    StartKelo();
    ASSERT_EQ(GetCurrentRecorder()->GetDriver()->Eject(0), 0);
    AnswerBoxes({IDNO});
    User().ChooseMenuItem('R', 'W');
    ASSERT_TRUE(WaitUntil([] { return AfxGetMessageBoxLog().size() >= 2; }));
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{Text(IDS_CLOSE_TRAY), Text(IDS_NO_CD_IN_DRIVE)}));
    EXPECT_TRUE(m_recorder->TrayOpen());

    AfxClearMessageBoxLog();
    AnswerBoxes({IDYES});
    bool offered = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        offered = dialog->GetDlgItem(IDC_ERASE_QUICK)->IsWindowEnabled();
        User().ClickItem(dialog, IDCANCEL);
    });
    User().ChooseMenuItem('R', 'W');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_TRUE(offered);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_CLOSE_TRAY)});
    EXPECT_FALSE(m_recorder->TrayOpen());
}

// The two-session disc with an audio track after the second session's data track, in that
// session: a data track on either side of a session boundary and audio to save as a WAV file.
constexpr int kAudioBlocks = 60;

std::unique_ptr<aspi::CCdDisc> WithAudioTrack(std::unique_ptr<aspi::CCdDisc> disc,
                                              const std::vector<unsigned char>& pcm) {
    kelotest::AppendAudioTrack(*disc, kelotest::AudioTrackSpec(pcm));
    disc->Tracks().back().session = 2;
    return disc;
}

// One field of a jump dialog replaced by the user: click into it, select all, type.
void TypeInto(CWnd* dialog, UINT id, const std::string& text) {
    User user;
    CWnd* field = dialog->GetDlgItem(id);
    user.Click(field);
    ASSERT_TRUE(WaitFocus(field)) << "the field " << id << " did not take the focus";
    user.Press('A', wxMOD_CONTROL);
    user.TypeInto(field, text);
}

std::string ListLine(CWnd* display, int index) {
    auto* list = static_cast<CListBox*>(display->GetDlgItem(IDC_DISPLAY_LIST));
    CString text;
    if (list && index < list->GetCount())
        list->GetText(index, text);
    return text.Str();
}

// View Track from the menu: the second session's data track is offered first (the last data
// track); its display jumps to relative block 16 (the primary volume descriptor, "CD001" in the
// text column), then to the MSF address of the block after it; 00:01.74 lies before every track
// and is refused with the track's block kept.
TEST_F(DiscToolsUserTest, ViewTrackShowsTheSectorsAndJumpsToABlockAndAnAddress) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(WithAudioTrack(std::move(disc), kelotest::TestAudio(kAudioBlocks)));
    StartKelo();

    int chosenTrack = 0;
    std::vector<std::string> offered;
    long start = -1;
    std::string block16, block17, afterRefusal, firstShown;
    std::vector<CString> block16Lines;
    long position16 = -1, position17 = -1, positionAfterRefusal = -1;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* view = static_cast<CDlgViewTrack*>(dialog);
        EXPECT_TRUE(WaitUntil([&] {
            CTreeObject* selected = view->GetTree().GetSelectedObject();
            return view->GetTree().Objects().size() >= 6 && selected &&
                   selected->GetType() == kTreeTrack;
        }));
        Deliver();
        for (const auto& object : view->GetTree().Objects())
            if (object->GetType() == kTreeTrack && object->IsSelectable())
                offered.push_back(object->GetText().Str());
        auto* track = static_cast<CCDTrackItem*>(view->GetTree().GetSelectedObject());
        chosenTrack = track->GetTrackNumber();
        start = track->GetStart();
        SaveScreenshot(dialog, "view-track.png");
        User().ClickItem(dialog, IDOK);
    });
    script.Then([&](CWnd* dialog) {
        auto* display = static_cast<CDlgTrackDisplay*>(dialog);
        firstShown = ListLine(dialog, 0);
        User user;
        user.ClickItem(dialog, IDC_DISPLAY_GO_RELATIVE);
        EXPECT_TRUE(WaitUntil([&] { return display->GetPosition() == 16; }));
        Deliver();
        position16 = display->GetPosition();
        block16 = ListLine(dialog, 0);
        block16Lines = display->GetLines();
        SaveScreenshot(dialog, "track-display-block-16.png");
        user.ClickItem(dialog, IDC_DISPLAY_GO_ABSOLUTE);
        EXPECT_TRUE(WaitUntil([&] { return display->GetPosition() == 17; }));
        Deliver();
        position17 = display->GetPosition();
        block17 = ListLine(dialog, 0);
        SaveScreenshot(dialog, "track-display-msf.png");
        user.ClickItem(dialog, IDC_DISPLAY_GO_ABSOLUTE);
        EXPECT_TRUE(WaitUntil([&] { return !AfxGetMessageBoxLog().empty(); }));
        Deliver();
        positionAfterRefusal = display->GetPosition();
        afterRefusal = ListLine(dialog, 0);
        user.ClickItem(dialog, IDOK);
    });
    script.Then([&](CWnd* jump) {
        TypeInto(jump, IDC_JUMP_BLOCK, "16");
        SaveScreenshot(jump, "jump-to-block.png");
        User().ClickItem(jump, IDOK);
    });
    // 00:15.42 = block 1017 + 150: the second session's block 17.
    script.Then([&](CWnd* jump) {
        TypeInto(jump, IDC_JUMP_MINUTES, "0");
        TypeInto(jump, IDC_JUMP_SECONDS, "15");
        TypeInto(jump, IDC_JUMP_FRAMES, "42");
        SaveScreenshot(jump, "jump-to-msf.png");
        User().ClickItem(jump, IDOK);
    });
    script.Then([&](CWnd* jump) {
        TypeInto(jump, IDC_JUMP_MINUTES, "0");
        TypeInto(jump, IDC_JUMP_SECONDS, "1");
        TypeInto(jump, IDC_JUMP_FRAMES, "74");
        User().ClickItem(jump, IDOK);
    });
    User user;
    user.Press('R', wxMOD_ALT);
    ASSERT_TRUE(WaitFor("the CD-Recorder menu to open", MenuShown));
    // Choose Recorder, CD-Info, Save Track, View Track.
    for (int i = 0; i < 3; ++i)
        user.Press(WXK_DOWN);
    user.Press(WXK_RETURN);
    ASSERT_TRUE(script.WaitDone());

    // Both data tracks are offered, the audio track is not; the last data track comes first.
    ASSERT_EQ(offered.size(), 2u) << ::testing::PrintToString(offered);
    EXPECT_EQ(chosenTrack, 2);
    EXPECT_EQ(start, kSecondSession);
    // Block 0 of the second session: its system area, zeros.
    EXPECT_EQ(firstShown.rfind("0000: 00 00 00 00", 0), 0u) << firstShown;

    EXPECT_EQ(position16, 16);
    EXPECT_EQ(block16.rfind("0000: 01 43 44 30 30 31 01 00", 0), 0u) << block16;
    EXPECT_NE(block16.find(".CD001"), std::string::npos) << block16;
    // Every line of the dump holds the bytes of the disc's block.
    ASSERT_EQ(block16Lines.size(), 128u);
    std::vector<unsigned char> second = kelotest::ReadFileBytes((m_dir / "two.iso").string());
    ASSERT_GE(second.size(), 17u * 2048);
    std::vector<CString> expected = DumpLines(second.data() + 16 * 2048, 2048);
    for (std::size_t line = 0; line < 128; ++line)
        ASSERT_EQ(std::string(block16Lines[line].Str()), std::string(expected[line].Str()))
            << "line " << line;

    EXPECT_EQ(position17, 17);
    // Block 17: the set terminator, type 255.
    EXPECT_EQ(block17.rfind("0000: FF 43 44 30 30 31", 0), 0u) << block17;

    CString refused;
    refused.LoadString(IDS_BLOCK_NOT_IN_TRACK);
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageBoxLog()[0].text.Str(), std::string(refused.Str()));
    EXPECT_EQ(positionAfterRefusal, 17);
    EXPECT_EQ(afterRefusal, block17);
}

// Go to relative sector counts from the track's start or moves from the block shown: "16",
// then "+3" and "-4" from there; text that is neither gets a word on what is wanted and the
// dialog stays for another try.
TEST_F(DiscToolsUserTest, ViewTrackJumpsRelativeToTheBlockShown) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();

    std::vector<long> positions;
    std::string label;
    bool stayed = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* view = static_cast<CDlgViewTrack*>(dialog);
        WaitUntil([&] {
            CTreeObject* selected = view->GetTree().GetSelectedObject();
            return selected && selected->GetType() == kTreeTrack;
        });
        User().ClickItem(dialog, IDOK);
    });
    script.Then([&](CWnd* dialog) {
        auto* display = static_cast<CDlgTrackDisplay*>(dialog);
        User user;
        for (long expected : {16L, 19L, 15L, 2L}) {
            user.ClickItem(dialog, IDC_DISPLAY_GO_RELATIVE);
            WaitUntil([&] { return display->GetPosition() == expected; });
            positions.push_back(display->GetPosition());
        }
        SaveScreenshot(dialog, "track-display-relative.png");
        user.ClickItem(dialog, IDOK);
    });
    for (const char* text : {"16", "+3", "-4"})
        script.Then([text](CWnd* jump) {
            TypeInto(jump, IDC_JUMP_BLOCK, text);
            User().ClickItem(jump, IDOK);
        });
    script.Then([&](CWnd* jump) {
        label = TextOf(jump->GetDlgItem(IDC_JUMP_BLOCK_LABEL));
        TypeInto(jump, IDC_JUMP_BLOCK, "x5");
        SaveScreenshot(jump, "jump-relative.png");
        User().ClickItem(jump, IDOK);
        WaitUntil([] { return !AfxGetMessageBoxLog().empty(); });
        stayed = WaitActive(jump);
        TypeInto(jump, IDC_JUMP_BLOCK, "2");
        User().ClickItem(jump, IDOK);
    });
    User user;
    user.Press('R', wxMOD_ALT);
    for (int i = 0; i < 3; ++i)
        user.Press(WXK_DOWN);
    user.Press(WXK_RETURN);
    ASSERT_TRUE(script.WaitDone());

    EXPECT_EQ(positions, (std::vector<long>{16, 19, 15, 2}));
    // The label names the moves and the block they start from.
    EXPECT_NE(label.find("+n / -n"), std::string::npos) << label;
    EXPECT_NE(label.find("(15)"), std::string::npos) << label;
    EXPECT_TRUE(stayed);
    ASSERT_EQ(AfxGetMessageBoxLog().size(), 1u);
    EXPECT_NE(AfxGetMessageBoxLog()[0].text.Str().find("+n or -n"), std::string::npos);
}

// The WAV header's fields and where its data starts; empty data when the file is no WAV file.
struct Wave {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0, bits = 0;
    std::vector<unsigned char> data;
};

Wave ReadWave(const std::vector<unsigned char>& file) {
    Wave wave;
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "RIFF")
        return wave;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::string id(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at) + 4);
        std::uint32_t size = 0;
        if (!ReadLE32(file, at + 4, size) || at + 8 + size > file.size())
            break;
        if (id == "fmt " && size >= 16) {
            if (!ReadLE16(file, at + 10, wave.channels) || !ReadLE32(file, at + 12, wave.rate) ||
                !ReadLE16(file, at + 22, wave.bits))
                break;
        } else if (id == "data") {
            wave.data.assign(file.begin() + std::ptrdiff_t(at) + 8,
                             file.begin() + std::ptrdiff_t(at + 8 + size));
        }
        at += 8 + size + (size & 1);
    }
    return wave;
}

// The WAV file holds these samples: soxi counts them, and they are the ones given.
void ExpectWaveOf(const std::filesystem::path& target, const std::vector<unsigned char>& pcm) {
    kelotest::ToolResult samples = RunTool("soxi -s " + Quote(target.string()));
    ASSERT_EQ(samples.exitCode, 0) << samples.output;
    EXPECT_EQ(std::stol(samples.output), long(pcm.size() / 4)) << samples.output;
    EXPECT_TRUE(ReadWave(kelotest::ReadFileBytes(target)).data == pcm)
        << "the samples differ from the ones expected";
}

// A WAV file that the disk cannot hold (a file size limit below its size): the older file of that
// name stays, nothing is left beside it, and the message names the file the user chose, not the
// partial one it grew in (".part", gone by then).
TEST_F(DiscToolsUserTest, SaveTrackAsWaveOnAFullDiskKeepsTheOlderFileAndNamesIt) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(WithAudioTrack(std::move(disc), kelotest::TestAudio(kAudioBlocks, 3)));
    StartKelo();

    const std::filesystem::path target = m_dir / "track03.wav";
    kelotest::WriteFileText(target, "an older file of that name\n");
    ChooseFile(target);
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        GoToLastTrack(static_cast<CDlgSaveTrack*>(dialog), 6, 3);
        User user;
        {
            kelotest::ScopedFileSizeLimit limit(64 << 10);
            user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        }
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(target.string()), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find(".part"), std::string::npos) << boxes[0];
    EXPECT_EQ(kelotest::ReadFileText(target), "an older file of that name\n");
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

// Save Track of the audio track: the user goes to it, the button offers a WAV file, the options
// are changed on the way and come back from the settings store; the WAV file replaces the file
// that was there only once complete. soxi judges the header, the samples equal the disc's.
TEST_F(DiscToolsUserTest, SaveTrackOfTheAudioTrackWritesAWaveFileWithTheOptionsSaved) {
    KELO_REQUIRE_TOOL("soxi");
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    std::vector<unsigned char> pcm = kelotest::TestAudio(kAudioBlocks, 3);
    InstallRecorder(WithAudioTrack(std::move(disc), pcm));
    // Options saved by an earlier run.
    {
        CProfileStore store("Software\\Zarvel\\Kelo - Caldra");
        store.WriteInt("SaveTrackOptions", "NrRetries", 3);
        store.WriteInt("SaveTrackOptions", "IgnoreReadErr", 0);
    }
    StartKelo();

    std::filesystem::path target = m_dir / "track03.wav";
    kelotest::WriteFileText(target, "an older file of that name\n");
    ChooseFile(target);
    std::string buttonText, retriesShown, samplesShown;
    std::size_t refusedBoxes = 0;
    bool stillOpen = false;
    bool partialSeen = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* save = static_cast<CDlgSaveTrack*>(dialog);
        GoToLastTrack(save, 6, 3);
        User user;
        CString text;
        save->GetDlgItemText(IDC_CDINFO_SAVE_TRACK, text);
        buttonText = text.Str();
        SaveScreenshot(dialog, "save-track-audio.png");
        user.ClickItem(dialog, IDC_SAVE_TRACK_OPTIONS); // the options dialog: the next steps
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::file_size(target) > 1000; }));
        Deliver();
        partialSeen = std::filesystem::exists(target.string() + ".part");
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    script.Then([&](CWnd* options) {
        CString text;
        options->GetDlgItemText(IDC_OPT_RETRIES, text);
        retriesShown = text.Str();
        TypeInto(options, IDC_OPT_RETRIES, "4");
        User user;
        user.Click(options->GetDlgItem(IDC_OPT_IGNORE_ERRORS));
        WaitUntil([&] { return options->IsDlgButtonChecked(IDC_OPT_IGNORE_ERRORS) != 0; });
        SaveScreenshot(options, "save-track-options.png");
        user.ClickItem(options, IDC_OPT_ADVANCED); // the correction dialog: the next step
        user.ClickItem(options, IDOK);
    });
    // The prediction needs more samples than coefficients: 25 and 25 are refused, 26 taken.
    script.Then([&](CWnd* correction) {
        CString text;
        correction->GetDlgItemText(IDC_AC_SAMPLES, text);
        samplesShown = text.Str();
        TypeInto(correction, IDC_AC_SAMPLES, "25");
        TypeInto(correction, IDC_AC_COEFFICIENTS, "25");
        User user;
        user.ClickItem(correction, IDOK);
        EXPECT_TRUE(WaitUntil([&] { return !AfxGetMessageBoxLog().empty(); }));
        Deliver();
        refusedBoxes = AfxGetMessageBoxLog().size();
        stillOpen = correction->IsWindowVisible() != 0;
        TypeInto(correction, IDC_AC_SAMPLES, "26");
        SaveScreenshot(correction, "audio-correction.png");
        user.ClickItem(correction, IDOK);
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    CString fewSamples;
    fewSamples.LoadString(IDS_SAMPLES_TOO_FEW);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{fewSamples.Str(),
                                        "The track has been saved to\n" + target.string()}));
    EXPECT_EQ(refusedBoxes, 1u);
    EXPECT_TRUE(stillOpen) << "the refused values closed the dialog";
    EXPECT_EQ(samplesShown, "100");
    EXPECT_EQ(GetAudioCorrection().samples, 26);
    EXPECT_EQ(GetAudioCorrection().coefficients, 25);

    EXPECT_EQ(buttonText, "Save as wavefile...");
    EXPECT_EQ(retriesShown, "3");
    EXPECT_FALSE(partialSeen);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));

    kelotest::ToolResult soxi = RunTool("soxi " + Quote(target.string()) + " 2>&1");
    ASSERT_EQ(soxi.exitCode, 0) << soxi.output;
    EXPECT_NE(soxi.output.find("Sample Rate    : 44100"), std::string::npos) << soxi.output;
    EXPECT_NE(soxi.output.find("Channels       : 2"), std::string::npos) << soxi.output;
    EXPECT_NE(soxi.output.find("Precision      : 16-bit"), std::string::npos) << soxi.output;
    kelotest::ToolResult samples = RunTool("soxi -s " + Quote(target.string()));
    EXPECT_EQ(std::stol(samples.output), long(kAudioBlocks) * 588) << samples.output;
    Wave wave = ReadWave(kelotest::ReadFileBytes(target));
    EXPECT_EQ(wave.rate, 44100u);
    EXPECT_TRUE(wave.data == pcm) << "the samples differ from the disc's";

    // Ending the program writes the options to the store, where the next run finds them.
    m_session.Stop();
    EXPECT_EQ(RegNumber("SaveTrackOptions", "NrRetries"), 4);
    EXPECT_EQ(RegNumber("SaveTrackOptions", "IgnoreReadErr"), 1);
}

// A block in the middle of the audio track that no read gets past. Without "ignore read errors"
// the save fails, says where the disc could not be read, and the older file of that name stays;
// with it, silence stands in for the block and the file is whole. The save used to put the
// silence in either way and say only that the track had been saved. A later save that fails
// says why it failed, not what an earlier one met.
TEST_F(DiscToolsUserTest, SaveTrackAsWaveOverAnUnreadableBlockFollowsTheIgnoreOption) {
    KELO_REQUIRE_TOOL("soxi");
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    std::vector<unsigned char> pcm = kelotest::TestAudio(kAudioBlocks, 3);
    disc = WithAudioTrack(std::move(disc), pcm);
    constexpr int kBad = 25; // counted from the track's start
    const int badBlock = disc->Tracks().back().start + kBad;
    disc->SetUnreadable(badBlock);
    InstallRecorder(std::move(disc));
    StartKelo();

    const std::filesystem::path target = m_dir / "track03.wav";
    kelotest::WriteFileText(target, "an older file of that name\n");
    // The third save goes to a disk that fills up (a file size limit below the file's size).
    const std::filesystem::path full = m_dir / "full.wav";
    std::filesystem::path chosen = target;
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        dialog->m_paths = {CString(chosen.string().c_str())};
        return IDOK;
    });
    std::string refusedFile;
    bool partialLeft = true;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        GoToLastTrack(static_cast<CDlgSaveTrack*>(dialog), 6, 3);
        CSaveTrackOptions options = GetSaveTrackOptions();
        options.retries = 1;
        options.ignoreReadErr = 0;
        SetSaveTrackOptions(options);
        User user;
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        refusedFile = kelotest::ReadFileText(target);
        partialLeft = std::filesystem::exists(target.string() + ".part");
        options.ignoreReadErr = 1;
        SetSaveTrackOptions(options);
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        chosen = full;
        {
            kelotest::ScopedFileSizeLimit limit(64 << 10);
            user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        }
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());

    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
    // The block's address as the disc counts it (with the 150 blocks before the first track).
    const long address = badBlock + 150;
    char at[16];
    std::snprintf(at, sizeof at, "%02ld:%02ld.%02ld", address / 4500, address / 75 % 60,
                  address % 75);
    EXPECT_NE(boxes[0].find("read error"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(at), std::string::npos) << boxes[0] << " does not name " << at;
    EXPECT_TRUE(refusedFile == "an older file of that name\n") << "the older file was replaced";
    EXPECT_FALSE(partialLeft);

    EXPECT_EQ(boxes[1], "The track has been saved to\n" + target.string());
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    // The disc's samples, with silence for the unreadable block.
    std::vector<unsigned char> expected = pcm;
    std::fill_n(expected.begin() + std::ptrdiff_t(kBad) * 2352, 2352, 0);
    ExpectWaveOf(target, expected);

    // The third save goes over the unreadable block as the second did and fails at the full
    // disk: the message names the file. It gave the drive's record of the block the save went
    // past, or that of the second save, which worked and left its records behind.
    EXPECT_NE(boxes[2].find(full.string()), std::string::npos) << boxes[2];
    EXPECT_EQ(boxes[2].find("MEDIUM_ERROR"), std::string::npos) << boxes[2];
    EXPECT_FALSE(std::filesystem::exists(full));
}

// A disc of the kind that holds music and a data session after it: the audio track in the first
// session, the data track in a second one beyond the first session's lead-out and the second's
// lead-in. The table of contents gives the audio track everything up to the data track.
std::unique_ptr<aspi::CCdDisc> AudioThenDataSessionDisc(const std::filesystem::path& dir,
                                                        const std::vector<unsigned char>& pcm) {
    std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdR);
    kelotest::AppendAudioTrack(*disc, kelotest::AudioTrackSpec(pcm));
    std::filesystem::create_directories(dir / "data");
    kelotest::WriteFileText(dir / "data" / "readme.txt", "the data session\n");
    const std::string iso = (dir / "data.iso").string();
    EXPECT_EQ(
        RunTool("genisoimage -quiet -R -o " + Quote(iso) + " " + Quote((dir / "data").string()))
            .exitCode,
        0);
    const std::vector<unsigned char> bytes = kelotest::ReadFileBytes(iso);
    aspi::CCdTrack track;
    track.number = 2;
    track.session = 2;
    track.control = 4;
    track.dataMode = 1;
    track.pregapStart = disc->Tracks().back().End() + aspi::kFirstLeadOutBlocks + 4500;
    track.start = track.pregapStart + 150;
    track.dataStart = track.start;
    track.length = int(bytes.size() / 2048);
    track.complete = true;
    track.data.assign(bytes.begin(), bytes.end());
    disc->Tracks().push_back(track);
    aspi::CCdSession session;
    session.number = 2;
    session.closed = true;
    session.leadOutStart = track.End();
    session.leadOutLength = aspi::kNextLeadOutBlocks;
    disc->Sessions().push_back(session);
    disc->SetFinalized(true);
    return disc;
}

// The audio track of the first session as a WAV file: it ends where the track's audio ends, not
// at the next session's data track, whose lead-out and lead-in no drive reads as audio.
TEST_F(DiscToolsUserTest, SaveTrackAsWaveOfTheLastAudioTrackOfASessionEndsWithItsAudio) {
    KELO_REQUIRE_TOOL("soxi");
    std::vector<unsigned char> pcm = kelotest::TestAudio(kAudioBlocks, 5);
    InstallRecorder(AudioThenDataSessionDisc(m_dir.Path(), pcm));
    StartKelo();

    const std::filesystem::path target = m_dir / "track01.wav";
    ChooseFile(target);
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* save = static_cast<CDlgSaveTrack*>(dialog);
        WaitUntil([&] { return save->GetTree().Objects().size() >= 5; });
        User user;
        user.Press(WXK_HOME);
        for (int i = 0; i < 4; ++i) {
            CTreeObject* selected = save->GetTree().GetSelectedObject();
            if (selected && selected->GetType() == kTreeTrack &&
                static_cast<CCDTrackItem*>(selected)->GetTrackNumber() == 1)
                break;
            user.Press(WXK_DOWN);
            Deliver();
        }
        SaveScreenshot(dialog, "save-track-audio-first-session.png");
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"The track has been saved to\n" + target.string()});
    ExpectWaveOf(target, pcm);
}

// A disc of 99 short audio tracks (ten blocks each, well under the four seconds a track should
// last, two blocks of pause between them): the last one saved as a WAV file holds its ten
// blocks, the samples of the disc.
TEST_F(DiscToolsUserTest, SaveTrackAsWaveOfTheLastOfNinetyNineShortTracks) {
    KELO_REQUIRE_TOOL("soxi");
    constexpr int kBlocks = 10;
    std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdR);
    std::vector<unsigned char> last;
    for (int t = 1; t <= 99; ++t) {
        last = kelotest::TestAudio(kBlocks, t);
        kelotest::AppendAudioTrack(*disc, kelotest::AudioTrackSpec(last, t == 1 ? 150 : 2));
    }
    InstallRecorder(std::move(disc));
    StartKelo();

    const std::filesystem::path target = m_dir / "track99.wav";
    ChooseFile(target);
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        GoToLastTrack(static_cast<CDlgSaveTrack*>(dialog), 101, 99);
        User user;
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User().ChooseMenuItem('R', 'S');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"The track has been saved to\n" + target.string()});
    ExpectWaveOf(target, last);
}

// A CD-R whose first session (an ISO volume made by genisoimage) is closed and which has room
// for more: the disc a compilation continues.
std::unique_ptr<aspi::CCdDisc> AppendableDisc(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "files");
    kelotest::WriteFileText(dir / "files" / "kept.txt", "kept\n");
    std::string iso = (dir / "first.iso").string();
    EXPECT_EQ(
        RunTool("genisoimage -quiet -R -o " + Quote(iso) + " " + Quote((dir / "files").string()))
            .exitCode,
        0);
    std::vector<unsigned char> bytes = kelotest::ReadFileBytes(iso);
    std::unique_ptr<aspi::CCdDisc> disc = aspi::CCdDisc::Blank(aspi::CdMedium::CdR);
    aspi::CCdTrack track;
    track.number = 1;
    track.control = 4;
    track.dataMode = 1;
    track.length = int(bytes.size() / 2048);
    track.complete = true;
    track.data.assign(bytes.begin(), bytes.end());
    disc->Tracks().push_back(track);
    aspi::CCdSession session;
    session.closed = true;
    session.leadOutStart = track.length;
    disc->Sessions().push_back(session);
    disc->SetFinalized(false);
    return disc;
}

// Erase with a CD-R in the recorder: the user hears that the disc cannot be erased, no erase is
// sent to the recorder, and the disc keeps its session.
TEST_F(DiscToolsUserTest, EraseOfACdRSaysItIsNotRewritableAndSendsNoErase) {
    InstallRecorder(AppendableDisc(m_dir.Path()));
    StartKelo();
    CDRDriver* driver = GetCurrentRecorder()->GetDriver();
    ASSERT_NE(driver, nullptr);
    m_bus->ClearLog();

    User().ChooseMenuItem('R', 'W');
    ASSERT_TRUE(WaitUntil([] { return !AfxGetMessageBoxLog().empty(); }));
    Deliver();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_NOT_REWRITABLE)});
    for (const aspi::CBusLogEntry& entry : m_bus->Log())
        EXPECT_FALSE(!entry.cdb.empty() && entry.cdb[0] == 0xA1) << "an erase was sent";
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(0));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->TrackCount(), 1);
}

// The multisession import asks the track through Select Track: the dialog lists the disc's
// track, offers its ISO track and answers the chosen index.
TEST_F(DiscToolsUserTest, SelectTrackListsTheTracksAndAnswersTheChosenOne) {
    InstallRecorder(AppendableDisc(m_dir.Path()));
    StartKelo();

    std::vector<std::string> tree;
    bool okEnabled = false;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* select = static_cast<CDlgSelectTrack*>(dialog);
        EXPECT_TRUE(WaitUntil([&] {
            CTreeObject* selected = select->GetTree().GetSelectedObject();
            return selected && selected->GetType() == kTreeTrack;
        }));
        Deliver();
        for (const auto& object : select->GetTree().Objects())
            tree.push_back(object->GetText().Str());
        okEnabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
        SaveScreenshot(dialog, "select-track.png");
        User().ClickItem(dialog, IDOK);
    });
    int index = -1;
    std::unique_ptr<CTrackInfo> tracks(GetCurrentRecorder()->GetDriver()->CreateTrackInfo(1));
    int answer = ChooseTrackWithDialog(GetCurrentRecorder()->GetDriver(), tracks.get(), &index);
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(okEnabled);
    ASSERT_EQ(tree.size(), 3u) << ::testing::PrintToString(tree);
    EXPECT_EQ(tree[1].rfind("Session 01", 0), 0u) << tree[1];
    EXPECT_EQ(tree[2].rfind("Track 01: 00:02.00", 0), 0u) << tree[2];
    EXPECT_NE(tree[2].find("ISO 9660"), std::string::npos) << tree[2];
}

// A pressed disc cannot be continued: Select Track says so and offers nothing to choose.
TEST_F(DiscToolsUserTest, SelectTrackRefusesADiscThatCannotBeWritten) {
    auto disc = TwoSessionDisc();
    ASSERT_TRUE(disc);
    InstallRecorder(std::move(disc));
    StartKelo();

    std::vector<std::string> tree;
    bool okEnabled = true;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* select = static_cast<CDlgSelectTrack*>(dialog);
        EXPECT_TRUE(WaitUntil([&] { return !select->GetTree().Objects().empty(); }));
        Deliver();
        for (const auto& object : select->GetTree().Objects())
            tree.push_back(object->GetText().Str());
        okEnabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled();
        User().ClickItem(dialog, IDCANCEL);
    });
    int index = -1;
    int answer = ChooseTrackWithDialog(GetCurrentRecorder()->GetDriver(), nullptr, &index);
    ASSERT_TRUE(script.WaitDone());
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(okEnabled);
    CString line;
    line.LoadString(IDS_TREE_NOT_WRITABLE);
    ASSERT_EQ(tree.size(), 1u) << ::testing::PrintToString(tree);
    EXPECT_EQ(tree[0], line.Str());
}

} // namespace
