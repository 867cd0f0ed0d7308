// The preview of the selected tracks as a user runs it from the play panel: the buttons clicked
// under a display, the tracks played into a null sink. The commands sent, the panel's displays,
// and tracks whose files went away or changed.
#include "Kelo/compilations/audio/play/AudioPreview.h"
#include "Kelo/compilations/audio/AudioDoc.h"
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/play/AudioPlayResource.h"
#include "Kelo/compilations/audio/play/AudioViewPanel.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/window.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kelotest::gui;

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("AudioPlayGuiTests") {}
};

CTestApp theApp;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxWinInit()); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

// A view that plays all its tracks, as the audio view plays the selected ones.
class CPreviewView : public CView {
public:
    CPreviewView() = default;
    std::vector<CAudioPreview::Item> tracks;
    CAudioViewPanel* panel = nullptr;
    CAudioPreview preview{this, [this] { return panel; }};

protected:
    void OnDraw(CDC*) override {}
    afx_msg void OnPlay() { preview.Play(tracks); }
    afx_msg void OnStop() { preview.Stop(); }
    afx_msg void OnUpdatePlay(CCmdUI* ui) { ui->Enable(!tracks.empty()); }
    afx_msg void OnUpdateStop(CCmdUI* ui) { ui->Enable(preview.IsPlaying()); }
    afx_msg void OnTimer(UINT_PTR id) {
        if (id == kPreviewTimer)
            preview.OnTimer();
    }
    afx_msg LRESULT OnMciNotify(WPARAM code, LPARAM device) {
        preview.OnNotify(code, device);
        return 0;
    }
    afx_msg void OnDestroy() {
        if (preview.IsPlaying())
            preview.Stop();
        CView::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPreviewView, CView)
ON_COMMAND(ID_AUDIO_PLAY, OnPlay)
ON_COMMAND(ID_AUDIO_STOP, OnStop)
ON_UPDATE_COMMAND_UI(ID_AUDIO_PLAY, OnUpdatePlay)
ON_UPDATE_COMMAND_UI(ID_AUDIO_STOP, OnUpdateStop)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
END_MESSAGE_MAP()

class AudioPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 3; ++k)
            m_paths.push_back(
                Sine("track " + std::to_string(k + 1) + ".wav", "0.4", 440 + 110 * k));
        for (const std::string& path : m_paths)
            ASSERT_TRUE(m_doc.AddFile(-1, path.c_str()));
        MciSetObserver([this](const char* command, MCIERROR result) {
            // The position display runs on a timer: how often it asks is no part of the order.
            if (std::string(command) == "status test position wait")
                return;
            m_commands.push_back(command);
            if (std::string(command) == "close test wait")
                m_tracksAtClose.push_back(m_panel.GetTrack().Str());
            (void)result;
        });
        AfxSetMessageBoxHook([](const AfxMessageBoxRecord&) { return IDOK; });
        AfxClearMessageBoxLog();
    }
    void TearDown() override {
        AfxGetApp()->m_pMainWnd = nullptr;
        MciSetObserver({});
        mciSendString("close all", nullptr, 0, nullptr);
        AfxSetMessageBoxHook({});
        if (m_frame)
            m_frame->DestroyWindow();
        Deliver();
    }

    std::string Sine(const std::string& name, const std::string& seconds, int hertz) {
        const std::string path = (m_dir / name).string();
        const auto made =
            kelotest::RunTool("sox -n -r 44100 -c 2 -b 16 " + kelotest::Quote(path) + " synth " +
                              seconds + " sine " + std::to_string(hertz) + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return path;
    }

    // The audio window's layout: the panel above the view, every track of the document to play.
    void ShowWindow() {
        m_frame = new CFrameWnd;
        ASSERT_TRUE(
            m_frame->Create(nullptr, "Audio-CD", WS_OVERLAPPEDWINDOW, CRect(60, 60, 700, 360)));
        ASSERT_TRUE(m_panel.Create(m_frame));
        m_view = new CPreviewView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                                   m_frame, AFX_IDW_PANE_FIRST));
        m_frame->SetActiveView(m_view, FALSE);
        m_frame->RecalcLayout();
        m_view->panel = &m_panel;
        CAudioList& list = m_doc.GetTracks();
        for (int row = 0; row < list.GetSize(); ++row)
            m_view->tracks.push_back(CAudioPreview::ItemOf(*list.GetEntry(row), row + 1));
        // The command states of the bars are kept on idle for the main window's frame.
        AfxGetApp()->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitActive(m_frame));
        ASSERT_TRUE(WaitFor("Play enabled", [&] { return PlayButton()->IsWindowEnabled(); }));
    }
    // The click has started the preview (its commands were sent) and the preview has ended.
    bool WaitEnd() {
        return WaitFor("the preview's end",
                       [&] { return !m_commands.empty() && !m_view->preview.IsPlaying(); });
    }
    CWnd* PlayButton() { return m_panel.GetDlgItem(ID_AUDIO_PLAY); }
    CWnd* StopButton() { return m_panel.GetDlgItem(ID_AUDIO_STOP); }

    // The commands that start track k.
    std::vector<std::string> Start(int k) {
        return {"open \"" + m_paths[k] + "\" alias test wait",
                "set test time format milliseconds wait", "status test length wait",
                "play test notify"};
    }

    kelotest::TempDir m_dir;
    kelotest::ScopedEnvironment m_sink{"KELO_AUDIO_SINK", "fakesink sync=false"};
    std::vector<std::string> m_paths;
    CAudioDoc m_doc;
    CFrameWnd* m_frame = nullptr;
    CAudioViewPanel m_panel;
    CPreviewView* m_view = nullptr;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_tracksAtClose;
    User m_user;
};

TEST_F(AudioPreviewTest, PlayRunsTheTracksInOrderAndMovesOnAtEachEnd) {
    ShowWindow();
    // The panel sits above the view, across the frame.
    EXPECT_LE(m_panel.GetWx()->GetRect().GetBottom(), m_view->GetWx()->GetRect().GetTop());
    EXPECT_EQ(m_panel.GetPlayingTime(), "00:00.0");
    EXPECT_FALSE(StopButton()->IsWindowEnabled());

    m_user.Click(PlayButton());
    ASSERT_TRUE(WaitEnd());

    std::vector<std::string> expected;
    for (int k = 0; k < 3; ++k) {
        const auto start = Start(k);
        expected.insert(expected.end(), start.begin(), start.end());
        expected.push_back("close test wait"); // the end's notice
    }
    expected.push_back("close test wait"); // Stop, once the last track ended
    EXPECT_EQ(m_commands, expected);
    // The track static named each track while it played, then the idle "0".
    EXPECT_EQ(m_tracksAtClose, (std::vector<std::string>{"001", "002", "003", "003"}));
    EXPECT_EQ(m_panel.GetTrack(), "0");
    EXPECT_EQ(m_panel.GetPlayingTime(), "00:00.00");
    EXPECT_TRUE(AfxGetMessageBoxLog().empty());
    EXPECT_EQ(mciGetDeviceID("test"), 0u);
}

TEST_F(AudioPreviewTest, PlayDuringPlaybackSkipsAndStopEndsIt) {
    // Played at the pace of the sound, the tracks last until the user acts.
    kelotest::ScopedEnvironment paced("KELO_AUDIO_SINK", "fakesink sync=true");
    m_paths.clear();
    m_doc.GetTracks().DeleteAll();
    for (int k = 0; k < 3; ++k) {
        m_paths.push_back(Sine("long " + std::to_string(k + 1) + ".wav", "60", 300 + 50 * k));
        ASSERT_TRUE(m_doc.AddFile(-1, m_paths.back().c_str()));
    }
    ShowWindow();
    m_user.Click(PlayButton());
    ASSERT_TRUE(WaitText(m_panel.GetDlgItem(IDC_PLAY_TRACK), "001"));
    // The playing time moves on while the track plays.
    ASSERT_TRUE(WaitFor("a playing time", [&] { return m_panel.GetPlayingTime() != "00:00.0"; }));
    ASSERT_TRUE(WaitFor("Stop enabled", [&] { return StopButton()->IsWindowEnabled(); }));
    SaveScreenshot(m_frame, "audio-preview-playing.png");

    m_user.Click(PlayButton());
    ASSERT_TRUE(WaitText(m_panel.GetDlgItem(IDC_PLAY_TRACK), "002"));
    m_user.Click(StopButton());
    ASSERT_TRUE(WaitText(m_panel.GetDlgItem(IDC_PLAY_TRACK), "0"));
    EXPECT_FALSE(m_view->preview.IsPlaying());
    EXPECT_EQ(mciGetDeviceID("test"), 0u);

    std::vector<std::string> expected = Start(0);
    expected.push_back("close test wait"); // Play skips
    const auto second = Start(1);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back("close test wait"); // Stop
    EXPECT_EQ(m_commands, expected);
    // The notice of the skipped track's device came after its close and changed nothing.
    Deliver();
    EXPECT_EQ(m_commands.size(), expected.size());
}

TEST_F(AudioPreviewTest, AnotherPreviewTakingTheDeviceEndsThisOne) {
    kelotest::ScopedEnvironment paced("KELO_AUDIO_SINK", "fakesink sync=true");
    m_paths = {Sine("long.wav", "60", 500)};
    m_doc.GetTracks().DeleteAll();
    ASSERT_TRUE(m_doc.AddFile(-1, m_paths[0].c_str()));
    ASSERT_TRUE(m_doc.AddFile(-1, m_paths[0].c_str()));
    ShowWindow();
    m_user.Click(PlayButton());
    ASSERT_TRUE(WaitText(m_panel.GetDlgItem(IDC_PLAY_TRACK), "001"));
    // The index editor's Play closes the device under the same alias and opens its own.
    ASSERT_EQ(mciSendString("close test wait", nullptr, 0, nullptr), 0u);
    ASSERT_EQ(
        mciSendString(("open \"" + m_paths[0] + "\" alias test wait").c_str(), nullptr, 0, nullptr),
        0u);
    const MCIDEVICEID editor = mciGetDeviceID("test");
    ASSERT_TRUE(WaitText(m_panel.GetDlgItem(IDC_PLAY_TRACK), "0"));
    EXPECT_FALSE(m_view->preview.IsPlaying());
    // The editor's device is left to it.
    EXPECT_EQ(mciGetDeviceID("test"), editor);
    EXPECT_EQ(m_commands.back(), "open \"" + m_paths[0] + "\" alias test wait")
        << "the preview sent nothing after the notice";
}

TEST_F(AudioPreviewTest, TracksWhoseFilesWentOrChangedEndThePreviewWithAMessage) {
    // Track 2's file is deleted, track 3's replaced by a longer sound after they were added.
    std::filesystem::remove(m_paths[1]);
    Sine("track 3.wav", "5", 880);
    ShowWindow();
    m_user.Click(PlayButton());
    ASSERT_TRUE(WaitEnd());

    const auto& boxes = AfxGetMessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.Str().find("cannot be found"), std::string::npos)
        << boxes[0].text.Str();
    EXPECT_NE(boxes[0].text.Str().find(m_paths[1]), std::string::npos) << boxes[0].text.Str();
    EXPECT_NE(boxes[1].text.Str().find("has changed since it was added"), std::string::npos)
        << boxes[1].text.Str();
    EXPECT_NE(boxes[1].text.Str().find(m_paths[2]), std::string::npos) << boxes[1].text.Str();

    // Track 1 played to its end; the others were closed again without playing.
    std::vector<std::string> expected = Start(0);
    expected.push_back("close test wait");
    expected.push_back("open \"" + m_paths[1] + "\" alias test wait");
    expected.push_back("close test wait");
    const auto third = Start(2);
    expected.insert(expected.end(), third.begin(), third.end() - 1);
    expected.push_back("close test wait");
    expected.push_back("close test wait"); // Stop
    EXPECT_EQ(m_commands, expected);
    EXPECT_EQ(m_panel.GetTrack(), "0");
}

} // namespace
