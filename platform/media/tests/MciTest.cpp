// The command strings as the preview sends them, played into a null sink: errors of commands and
// files, the end of a play posted to a window, and the notices of plays that a stop, a close or
// another play ends first.
#include "platform/media/Mci.h"
#include "platform/afx/wnd/AfxWnd.h"
#include "testing/GuiDriver.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelotest::gui;

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("MediaTests") {}
};

CTestApp theApp;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxWinInit()); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new Environment);

struct Notice {
    WPARAM code;
    LPARAM device;
};

// A window that keeps the notices it is sent.
class CNoticeWnd : public CFrameWnd {
public:
    std::vector<Notice> notices;

protected:
    afx_msg LRESULT OnMciNotify(WPARAM code, LPARAM device) {
        notices.push_back({code, device});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNoticeWnd, CFrameWnd)
ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
END_MESSAGE_MAP()

class MciTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_window->Create(nullptr, "notices"));
        m_sine = Sine("sine one.wav", "1");
    }
    void TearDown() override {
        mciSendString("close all", nullptr, 0, nullptr);
        m_window->DestroyWindow();
        Deliver();
    }

    // A 44.1 kHz stereo sine of the given seconds, made by sox.
    std::string Sine(const std::string& name, const std::string& seconds) {
        const std::string path = (m_dir / name).string();
        const auto made = kelotest::RunTool("sox -n -r 44100 -c 2 -b 16 " + kelotest::Quote(path) +
                                            " synth " + seconds + " sine 440 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return path;
    }
    MCIERROR Send(const std::string& command, std::string* answer = nullptr) {
        char buffer[256] = "unchanged";
        const MCIERROR result = mciSendString(command.c_str(), buffer, 255, m_window->m_hWnd);
        if (answer)
            *answer = buffer;
        return result;
    }
    std::string Open(const std::string& path) { return "open \"" + path + "\" alias test wait"; }
    bool WaitNotices(std::size_t count) {
        return WaitFor(std::to_string(count) + " notices",
                       [&] { return m_window->notices.size() >= count; });
    }

    kelotest::TempDir m_dir;
    kelotest::ScopedEnvironment m_fastSink{"KELO_AUDIO_SINK", "fakesink sync=false"};
    CNoticeWnd* m_window = new CNoticeWnd;
    std::string m_sine;
};

TEST_F(MciTest, CommandsThatFailNameTheirError) {
    kelotest::WriteFileText(m_dir / "notes.wav", "no sound in here, only words\n");
    struct Case {
        std::string command;
        MCIERROR expected;
    };
    const Case cases[] = {
        {Open((m_dir / "gone.wav").string()), MCIERR_FILE_NOT_FOUND},
        {Open((m_dir / "notes.wav").string()), MCIERR_INVALID_FILE},
        {Open(m_dir.Str()), MCIERR_FILE_NOT_FOUND},
        {"open \"" + m_sine + " alias test wait", MCIERR_UNRECOGNIZED_KEYWORD},
        {"close test wait", MCIERR_INVALID_DEVICE_NAME},
        {"play test notify", MCIERR_INVALID_DEVICE_NAME},
        {"rewind test", MCIERR_UNRECOGNIZED_COMMAND},
        {"", MCIERR_UNRECOGNIZED_COMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Send(c.command), c.expected);
        char text[256] = {};
        EXPECT_TRUE(mciGetErrorString(c.expected, text, sizeof text));
        EXPECT_GT(std::string(text).size(), 10u);
    }
    EXPECT_EQ(mciGetDeviceID("test"), 0u) << "a failed open left a device behind";

    // One alias, one device; the commands on the device check their words.
    ASSERT_EQ(Send(Open(m_sine)), 0u);
    EXPECT_EQ(Send(Open(m_sine)), MCIERR_DEVICE_OPEN);
    EXPECT_EQ(Send("set test time format frames wait"), MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(Send("play test from 9999999 notify"), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Send("play test from soon"), MCIERR_BAD_INTEGER);
    EXPECT_EQ(Send("status test colour wait"), MCIERR_UNRECOGNIZED_KEYWORD);
    char text[8] = "x";
    EXPECT_FALSE(mciGetErrorString(0, text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST_F(MciTest, APlayWithNotifyPostsItsEndToTheWindow) {
    std::string answer;
    ASSERT_EQ(Send(Open(m_sine), &answer), 0u);
    const MCIDEVICEID id = mciGetDeviceID("TEST");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(answer, std::to_string(id)) << "open answers the device id";
    EXPECT_EQ(Send("set test time format milliseconds wait"), 0u);
    EXPECT_EQ(Send("status test length wait", &answer), 0u);
    EXPECT_EQ(answer, "1000");

    ASSERT_EQ(Send("play test from 200 to 400 notify"), 0u);
    ASSERT_TRUE(WaitNotices(1));
    EXPECT_EQ(m_window->notices[0].code, WPARAM(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(m_window->notices[0].device, LPARAM(id));
    // The play ended at its "to", not at the end of the file.
    EXPECT_EQ(Send("status test position wait", &answer), 0u);
    EXPECT_NEAR(std::stoi(answer), 400, 30);
    EXPECT_EQ(Send("close test wait"), 0u);
    EXPECT_EQ(mciGetDeviceID("test"), 0u);
    Deliver();
    EXPECT_EQ(m_window->notices.size(), 1u) << "a close after the end posts nothing more";
}

TEST_F(MciTest, APlayEndedByStopCloseOrAnotherPlayIsNoticedAsSuch) {
    // A sink that plays at the pace of the sound: nothing ends on its own before the commands.
    kelotest::ScopedEnvironment paced("KELO_AUDIO_SINK", "fakesink sync=true");
    const std::string longSine = Sine("long.wav", "30");
    ASSERT_EQ(Send(Open(longSine)), 0u);
    const auto first = LPARAM(mciGetDeviceID("test"));
    ASSERT_EQ(Send("play test notify"), 0u);
    ASSERT_EQ(Send("play test from 1000 notify"), 0u);
    ASSERT_TRUE(WaitNotices(1));
    EXPECT_EQ(m_window->notices[0].code, WPARAM(MCI_NOTIFY_SUPERSEDED));
    std::string mode;
    EXPECT_EQ(Send("status test mode", &mode), 0u);
    EXPECT_EQ(mode, "playing");
    ASSERT_EQ(Send("stop test wait"), 0u);
    ASSERT_TRUE(WaitNotices(2));
    EXPECT_EQ(m_window->notices[1].code, WPARAM(MCI_NOTIFY_ABORTED));

    ASSERT_EQ(Send("play test notify"), 0u);
    ASSERT_EQ(Send("close test wait"), 0u);
    ASSERT_TRUE(WaitNotices(3));
    EXPECT_EQ(m_window->notices[2].code, WPARAM(MCI_NOTIFY_ABORTED));
    EXPECT_EQ(m_window->notices[2].device, first);

    // The next open is another device: a late notice of the closed one is told apart by its id.
    ASSERT_EQ(Send(Open(longSine)), 0u);
    EXPECT_NE(LPARAM(mciGetDeviceID("test")), first);
}

TEST_F(MciTest, TheObserverSeesEveryCommandWithItsResult) {
    std::vector<std::pair<std::string, MCIERROR>> seen;
    MciSetObserver(
        [&](const char* command, MCIERROR result) { seen.emplace_back(command, result); });
    Send(Open(m_sine));
    Send("close test wait");
    Send("close test wait");
    MciSetObserver({});
    Send("close test wait");
    const std::vector<std::pair<std::string, MCIERROR>> expected = {
        {Open(m_sine), 0}, {"close test wait", 0}, {"close test wait", MCIERR_INVALID_DEVICE_NAME}};
    EXPECT_EQ(seen, expected);
}

} // namespace
