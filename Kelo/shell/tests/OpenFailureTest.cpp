// A file that cannot be opened, reached as a person reaches it: named on the command line, or
// chosen in Burn Image from the File menu. Kelo says which file and why; it never stays silent.
#include "Kelo/shell/KeloApp.h"
#include "Kelo/shell/MainFrame.h"
#include "Kelo/shell/ShellResource.h"
#include "Kelo/shell/tests/ShellGuiTestSupport.h"
#include "testing/GuiDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shelltest;
using namespace kelotest::gui;
namespace fs = std::filesystem;

namespace {

std::string Formatted(UINT id, const std::string& path, const char* reason = "") {
    CString format;
    format.LoadString(id);
    CString text;
    text.Format(format, path.c_str(), reason);
    return text.Str();
}

constexpr const char* kNotFound = "The system cannot find the file specified.";

class OpenFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxClearMessageBoxLog();
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& box) {
            m_boxes.push_back(box.text.Str());
            return IDOK;
        });
        fs::create_directories(m_dir / "images");
    }
    void TearDown() override {
        m_session.Stop();
        AfxSetFileDialogHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
    }

    ScopedConfig m_config;
    AppSession m_session;
    kelotest::TempDir m_dir;
    std::vector<std::string> m_boxes;
};

TEST_F(OpenFailureTest, AFileNamedOnTheCommandLineThatCannotBeOpenedIsNamedWithTheReason) {
    struct Case {
        std::string path;
        std::string box;
    };
    const std::string folder = (m_dir / "images").string();
    const std::string missing = (m_dir / "missing.kdg").string();
    const std::string foreign = (m_dir / "gone.iso").string();
    const Case cases[] = {
        {folder, Formatted(IDS_IMAGE_IS_FOLDER, folder)},
        {missing, Formatted(IDS_CANNOT_OPEN_IMAGE, missing, kNotFound)},
        {foreign, Formatted(IDS_CANNOT_OPEN_IMAGE, foreign, kNotFound)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_boxes.clear();
        ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash", c.path}));
        EXPECT_EQ(m_boxes, std::vector<std::string>{c.box});
        // Kelo goes on with its main window.
        ASSERT_NE(theApp.GetMainFrame(), nullptr);
        EXPECT_TRUE(WaitActive(theApp.GetMainFrame()));
        m_session.Stop();
    }
}

TEST_F(OpenFailureTest, BurnImageFromTheFileMenuNamesAFileThatIsGone) {
    ASSERT_TRUE(m_session.Start({"Kelo", "-nosplash"}));
    CMainFrame* frame = theApp.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitActive(frame));

    // The file was there when it was chosen (a disc taken out, a share gone) and is not now.
    const std::string gone = (m_dir / "taken-away.kdg").string();
    int chosen = 0;
    AfxSetFileDialogHook([&](CFileDialog* dialog) {
        ++chosen;
        dialog->m_paths = {CString(gone.c_str())};
        return IDOK;
    });
    User user;
    user.ChooseMenuItem('F', 'B');
    EXPECT_TRUE(WaitUntil([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(m_boxes, std::vector<std::string>{Formatted(IDS_CANNOT_OPEN_IMAGE, gone, kNotFound)});
    // Kelo goes on where it was.
    EXPECT_TRUE(WaitActive(frame));
    frame->UpdateWindow();
    SaveScreenshot(frame, "burn-image-file-gone.png");
}

} // namespace
