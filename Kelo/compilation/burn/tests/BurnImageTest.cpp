// A folder compilation burnt headlessly to the image recorder through the real chain: the ISO
// generator, the transfer engine and the image recorder, with a cache pass, the speed
// measurement, a simulation and two copies. Outside tools judge the image; the status object's
// record shows the phases and progress in order; a cancel in any pass leaves nothing open.
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/FolderCompilation.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "Kelo/devices/DlgWaitForCD.h"
#include "errlist/KeloError.h"
#include "testing/SmallFileSystem.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace burntest;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

class BurnImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        KELO_REQUIRE_TOOL("isoinfo");
        TestBurnApp().Reset();
        TestBurnApp().m_strCacheFolder = (m_dir / "cache").string();
        fs::create_directories(m_dir / "cache");
        CKeloError::ClearErrors();
        MakeTree(m_dir / "tree");
        m_compilation.AddTree(m_dir / "tree", true);
        m_recorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        ASSERT_TRUE(m_recorder.Connect());
        TestBurnApp().m_pRecorder = &m_recorder;
        m_prompts.onWait = PollOnce;
        m_prompts.imagePath = m_image.string();
        CRecordingStatus::cancelInPhase = -1;
        CRecordingStatus::onPhase = nullptr;
        // Cache, measure, simulate, write two copies.
        m_doc.GetBurnSettings().Set(0, 1, 1, 1, 0, 1, 0, 32768, 2147483647, 2);
    }
    void TearDown() override {
        CRecordingStatus::onPhase = nullptr;
        CRecordingStatus::onProgress = nullptr;
        CRecordingStatus::cancelInPhase = -1;
        m_recorder.Disconnect();
        TestBurnApp().Reset();
        CKeloError::ClearErrors();
        AfxPumpPending();
    }
    void Burn() {
        Events().clear();
        m_doc.BurnCD(&m_compilation);
        EXPECT_FALSE(IsLoaded("IsoSource.so"));
        EXPECT_TRUE(fs::is_empty(m_dir / "cache"));
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u);
    }

    kelotest::TempDir m_dir;
    fs::path m_image = m_dir / "out" / "Image.kdg";
    CFolderCompilation m_compilation{[this] { return m_doc.GetStartAddress(); }};
    CFolderDoc m_doc{m_compilation};
    CRecorder m_recorder;
    CPromptScript m_prompts;
};

TEST_F(BurnImageTest, AFolderBurntWithEveryPassListsLikeTheFolder) {
    fs::create_directories(m_dir / "out");
    // Once the cache pass is done, the source changes; the written image holds what was cached.
    const std::string cachedText = kelotest::ReadFileText(m_dir / "tree" / "README.TXT");
    CRecordingStatus::onPhase = [this](int code) {
        if (code == 25)
            kelotest::WriteFileText(m_dir / "tree" / "README.TXT", "changed after caching\n");
    };
    Burn();

    EXPECT_EQ(EventsOf({"phase", "prompt", "file", "burn-finished", "finish"}),
              (Strings{"prompt 61239", "file", "phase 24", "phase 25", "phase 28", "phase 29",
                       "phase 32", "phase 33", "phase 36", "phase 37", "prompt 61243", "phase 36",
                       "phase 37", "burn-finished 1", "finish 0"}));
    // Each pass frame holds the generator's phase with its progress, in order.
    Strings frames = EventsOf({"phase", "begin", "end", "progress", "sizes"});
    auto at = [&](const std::string& e) {
        return std::find(frames.begin(), frames.end(), e) - frames.begin();
    };
    // The sizes come from the disc check, before the first pass.
    auto sizes = std::find_if(frames.begin(), frames.end(),
                              [](const std::string& e) { return e.rfind("sizes", 0) == 0; });
    EXPECT_LT(sizes - frames.begin(), at("phase 24"));
    for (const char* start : {"phase 24", "phase 28", "phase 32", "phase 36"}) {
        auto first = std::find(frames.begin(), frames.end(), start);
        ASSERT_NE(first, frames.end()) << start;
        auto done = std::find_if(first, frames.end(), [](const std::string& e) {
            return e == "phase 25" || e == "phase 29" || e == "phase 33" || e == "phase 37";
        });
        EXPECT_NE(std::find(first, done, "progress"), done) << "no progress in " << start;
        EXPECT_NE(std::find(first, done, "end"), done) << "no phase ended in " << start;
    }
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0);

    // The image: a complete .kdg whose ISO data lists and extracts like the folder.
    ASSERT_TRUE(fs::exists(m_image));
    std::map<std::string, std::string> expected = Files(m_dir / "tree");
    expected["README.TXT"] = cachedText;
    EXPECT_EQ(Extracted(m_image, m_dir / "extracted"), expected);
    EXPECT_EQ(IsoinfoNames(m_image, false),
              (std::set<std::string>{"/BIG.BIN;1", "/DOCS", "/DOCS/DEEP", "/DOCS/DEEP/ODD.BIN;1",
                                     "/DOCS/NOTES.TXT;1", "/README.TXT;1"}));
    // The Joliet tree holds the same names (files carry their version there too).
    EXPECT_NE(kelotest::RunTool("isoinfo -d -i " + kelotest::Quote(m_image.string()))
                  .output.find("Joliet with UCS level"),
              std::string::npos);
    EXPECT_EQ(IsoinfoNames(m_image, true), IsoinfoNames(m_image, false));
}

TEST_F(BurnImageTest, ACancelInAnyPassLeavesNothingOpen) {
    fs::create_directories(m_dir / "out");
    struct Case {
        int pass;
        Strings phases;
    };
    const Case cases[] = {
        {24, {"phase 24", "phase 27"}},
        {28, {"phase 24", "phase 25", "phase 28", "phase 31"}},
        {32, {"phase 24", "phase 25", "phase 28", "phase 29", "phase 32", "phase 35"}},
        {36,
         {"phase 24", "phase 25", "phase 28", "phase 29", "phase 32", "phase 33", "phase 36",
          "phase 39"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        CRecordingStatus::cancelInPhase = c.pass;
        CRecordingStatus::cancelAtReport = 1;
        m_doc.finished.clear();
        Burn();
        Strings phases = EventsOf({"phase"});
        phases.erase(std::remove(phases.begin(), phases.end(), "phase 40"), phases.end());
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(m_doc.finished, std::vector<int>{0});
        EXPECT_EQ(CRecordingStatus::finishedFailed, 1);
        // An image that a cancel spoiled is deleted; before the write pass there was none.
        EXPECT_FALSE(fs::exists(m_image));
        EXPECT_NE(std::find(Events().begin(), Events().end(), "status-deleted"), Events().end());
    }
}

TEST_F(BurnImageTest, AnImageSpoiledByAFatalErrorIsDeleted) {
    fs::create_directories(m_dir / "out");
    // A source file that vanished after the compilation was made cannot be opened: the
    // transfer records the error and writes zeros in its place.
    m_doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
    fs::remove(m_dir / "tree" / "DOCS" / "NOTES.TXT");
    Burn();
    EXPECT_EQ(EventsOf({"phase", "burn-finished", "finish"}),
              (Strings{"phase 36", "phase 38", "burn-finished 0", "finish 1"}));
    EXPECT_NE(std::find(CRecordingStatus::finishedList.begin(),
                        CRecordingStatus::finishedList.end(), "TRANSFER 2"),
              CRecordingStatus::finishedList.end());
    EXPECT_FALSE(fs::exists(m_image));
}

// An image of the chosen name from an earlier run: the routine deleted it as soon as the name
// was chosen and wrote the new image in its place, so a run that failed, was cancelled or ran
// out of disk left no image at all, and one killed while it wrote left half an image under the
// name. Now the old file stays byte for byte unless the new image is whole.
class BurnOverAnOlderImage : public BurnImageTest {
protected:
    void SetUp() override {
        BurnImageTest::SetUp();
        m_doc.GetBurnSettings().Set(0, 0, 0, 1, 0, 0, 0, 32768, 2147483647, 1);
        fs::create_directories(m_image.parent_path());
        kelotest::WriteFileText(m_image, m_older);
    }
    // What the image's folder holds beside it.
    Strings Others(const fs::path& image) {
        Strings names;
        for (const fs::path& entry : kelotest::FolderEntries(image.parent_path()))
            if (entry != image && entry.filename() != "filler")
                names.push_back(entry.filename().string());
        return names;
    }
    const std::string m_older = "an image the user kept from an earlier run\n";
};

TEST_F(BurnOverAnOlderImage, ARunThatDoesNotWriteTheImageWholeLeavesTheOlderOne) {
    kelotest::SmallFileSystem small(m_dir / "small", 4 << 20);
    ASSERT_TRUE(small.Mounted()) << small.Problem();
    struct Case {
        const char* name;
        fs::path image;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"a cancel in the write pass", m_image,
         [] {
             CRecordingStatus::cancelInPhase = 36;
             CRecordingStatus::cancelAtReport = 1;
         }},
        // The room is there when the name is chosen; another program takes it meanwhile.
        {"a disk that fills up", small.Path() / "Image.kdg",
         [&small] {
             CRecordingStatus::onPhase = [&small](int code) {
                 if (code == 36)
                     small.FillLeaving(64 << 10);
             };
         }},
        {"a source that vanished", m_image,
         [this] { fs::remove(m_dir / "tree" / "DOCS" / "NOTES.TXT"); }},
    };
    Strings fullDisk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelotest::WriteFileText(c.image, m_older);
        m_prompts.imagePath = c.image.string();
        c.arrange();
        m_doc.finished.clear();
        Events().clear();
        m_doc.BurnCD(&m_compilation);
        CRecordingStatus::onPhase = nullptr;
        CRecordingStatus::cancelInPhase = -1;
        EXPECT_EQ(CRecordingStatus::finishedFailed, 1);
        EXPECT_EQ(m_doc.finished, std::vector<int>{0});
        EXPECT_EQ(kelotest::ReadFileText(c.image), m_older);
        EXPECT_EQ(Others(c.image), Strings{});
        EXPECT_TRUE(fs::is_empty(m_dir / "cache"));
        if (c.image != m_image)
            fullDisk = CRecordingStatus::finishedTexts;
    }
    // The full disk's record says so and names the image the user chose, not the name it grew
    // under.
    const std::string shown = (small.Path() / "Image.kdg").string();
    const Strings& texts = fullDisk;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return text.find("not enough space") != std::string::npos &&
               text.find(shown) != std::string::npos;
    })) << ::testing::PrintToString(texts);
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find(".tmp") != std::string::npos;
    })) << ::testing::PrintToString(texts);
}

// What a kill at any moment of the write pass leaves: while the image is written, the file of
// its name is the older image, whole; the new one takes the name when it is complete. (A child
// process of this test cannot be killed in the middle of a run instead: it shares the test's
// connection to the display.)
TEST_F(BurnOverAnOlderImage, WhileTheImageIsWrittenTheNameHoldsTheOlderOne) {
    int looks = 0, other = 0;
    auto look = [this, &looks, &other] {
        ++looks;
        if (kelotest::ReadFileText(m_image) != m_older)
            ++other;
    };
    // The write pass begins, reports its progress, and ends.
    CRecordingStatus::onPhase = [&look](int code) {
        if (code == 36 || code == 37)
            look();
    };
    CRecordingStatus::onProgress = look;
    Burn();
    CRecordingStatus::onPhase = nullptr;
    CRecordingStatus::onProgress = nullptr;
    EXPECT_EQ(CRecordingStatus::finishedFailed, 0);
    EXPECT_GT(looks, 3);
    EXPECT_EQ(other, 0) << "of " << looks << " looks, the name held something else";
    EXPECT_EQ(Extracted(m_image, m_dir / "extracted"), Files(m_dir / "tree"));
    EXPECT_EQ(Others(m_image), Strings{});
}

} // namespace
