// The disc tools as a person reaches them: Kelo started in this process over a virtual bus whose
// emulated recorder holds a two-session disc made by an outside tool, the tools opened from the
// main frame's menus with real key and mouse events under the window manager, and what they show
// checked against the outside tool cd-info reading the same tracks. Screenshots are kept.
#include "Kelo/devices/DeviceApp.h"
#include "Kelo/devices/Recorder.h"
#include "Kelo/disctools/CDTreeCtrl.h"
#include "Kelo/disctools/DiscToolsResource.h"
#include "Kelo/disctools/DlgCDInfo.h"
#include "Kelo/disctools/DlgSaveTrack.h"
#include "Kelo/disctools/EraseCDRW.h"
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"
#include "platform/afx/wnd/CFileDialog.h"
#include "platform/aspi/AspiBackend.h"
#include "platform/aspi/VirtualBus.h"
#include "platform/aspi/virtual/CdDisc.h"
#include "platform/aspi/virtual/MmcRecorder.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace shelltest;
using namespace kelotest::gui;
using kelotest::Quote;
using kelotest::RunTool;

namespace {

constexpr int kSecondSession = 1000;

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

    void StartKelo() {
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
        ASSERT_NE(Frame(), nullptr);
        ASSERT_TRUE(WaitActive(Frame())) << "the main window did not come up";
    }

    kelotest::TempDir m_dir;
    ScopedConfig m_config;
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
    std::string image = MakeTwoSessionImage();
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0, kSecondSession}, &error);
    ASSERT_TRUE(disc) << error;
    InstallRecorder(std::move(disc));
    StartKelo();

    std::vector<std::string> tree;
    std::string sessions, tracks;
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* info = static_cast<CDlgCDInfo*>(dialog);
        // The dialog reads the disc from a message it posts to itself.
        WaitUntil([&] { return info->GetTree().Objects().size() >= 5; });
        Settle();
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
    User user;
    user.Press('R', wxMOD_ALT);
    Settle();
    user.Press('I');
    ASSERT_TRUE(script.WaitDone());

    EXPECT_EQ(sessions, "2");
    EXPECT_EQ(tracks, "2");
    // Disc, session 1, its track, session 2, its track.
    ASSERT_EQ(tree.size(), 5u) << ::testing::PrintToString(tree);
    EXPECT_EQ(tree[0], "Multisession CD-ROM");
    EXPECT_EQ(tree[1].rfind("Session 01", 0), 0u) << tree[1];
    EXPECT_EQ(tree[3].rfind("Session 02", 0), 0u) << tree[3];

    std::vector<std::string> starts = CdInfoStarts(m_dir.Path(), image, kSecondSession);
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

// Saves the second session's track from the Save Track dialog, reached from the menu, into a
// file that already exists; what the save leaves there, and the message boxes it showed.
struct SaveOutcome {
    std::vector<unsigned char> file;
    bool partialLeft = false;
    std::vector<std::string> boxes;
};

SaveOutcome SaveSecondTrack(const std::filesystem::path& target) {
    kelotest::WriteFileText(target, "an older file of that name\n");
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        dialog->m_paths = {CString(target.string().c_str())};
        return IDOK;
    });
    ModalScript script;
    script.Then([&](CWnd* dialog) {
        auto* save = static_cast<CDlgSaveTrack*>(dialog);
        WaitUntil([&] { return save->GetTree().Objects().size() >= 5; });
        User user;
        // The first data track is chosen; the user goes to the last one.
        user.Press(WXK_END);
        WaitUntil([&] {
            CTreeObject* selected = save->GetTree().GetSelectedObject();
            return selected && selected->GetType() == kTreeTrack &&
                   static_cast<CCDTrackItem*>(selected)->GetTrackNumber() == 2;
        });
        Settle();
        SaveScreenshot(dialog, "save-track.png");
        user.ClickItem(dialog, IDC_CDINFO_SAVE_TRACK);
        Settle();
        user.ClickItem(dialog, IDOK); // "Cancel" closes the dialog
    });
    User user;
    user.Press('R', wxMOD_ALT);
    Settle();
    user.Press('S');
    EXPECT_TRUE(script.WaitDone());
    SaveOutcome outcome;
    outcome.file = kelotest::ReadFileBytes(target);
    outcome.partialLeft = std::filesystem::exists(target.string() + ".part");
    for (const AfxMessageBoxRecord& box : AfxGetMessageBoxLog())
        outcome.boxes.push_back(box.text.Str());
    return outcome;
}

TEST_F(DiscToolsUserTest, SaveTrackWritesTheLaterSessionAsAVolumeOfItsOwn) {
    std::string image = MakeTwoSessionImage();
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0, kSecondSession}, &error);
    ASSERT_TRUE(disc) << error;
    std::uintmax_t trackBytes = std::filesystem::file_size(image) - kSecondSession * 2048ull;
    InstallRecorder(std::move(disc));
    StartKelo();

    std::filesystem::path target = m_dir / "saved.kdg";
    SaveOutcome saved = SaveSecondTrack(target);
    EXPECT_TRUE(saved.boxes.empty()) << saved.boxes.front();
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

// A session that names the files of the one before cannot become an image: the user is told
// why, and the file that was there keeps its bytes.
TEST_F(DiscToolsUserTest, SaveTrackOfALinkedSessionIsRefusedAndKeepsTheOldFile) {
    std::string image = MakeTwoSessionImage(/*linked=*/true);
    std::string error;
    auto disc = aspi::CCdDisc::FromIsoImage(image, {0, kSecondSession}, &error);
    ASSERT_TRUE(disc) << error;
    InstallRecorder(std::move(disc));
    StartKelo();

    SaveOutcome saved = SaveSecondTrack(m_dir / "saved.kdg");
    CString linked;
    linked.LoadString(IDS_TRK_LINKED);
    ASSERT_EQ(saved.boxes.size(), 1u);
    EXPECT_EQ(saved.boxes[0], linked.Str());
    EXPECT_EQ(std::string(saved.file.begin(), saved.file.end()), "an older file of that name\n");
    EXPECT_FALSE(saved.partialLeft);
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
    User user;
    user.Press('R', wxMOD_ALT);
    Settle();
    user.Press('W');
    ASSERT_TRUE(script.WaitDone());
    EXPECT_TRUE(fullEnabled);
    EXPECT_TRUE(quickEnabled);
    EXPECT_TRUE(fullChosen);
    EXPECT_FALSE(fullStillChosen) << "the methods are one choice";
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());

    driver->TestUnitReady();
    std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(0));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->TrackCount(), 0);
}

} // namespace
