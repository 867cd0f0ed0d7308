// The folder compilation burnt track-at-once through the recorder libraries of the vendor
// families to their emulated recorders: each disc reads back through its driver identical to
// the image the image recorder made of the same compilation, and xorriso finds the tree on it.
#include "Kelo/compilation/burn/tests/BurnTestApp.h"
#include "Kelo/compilation/burn/tests/FolderCompilation.h"
#include "Kelo/compilation/burn/tests/WriteTestSupport.h"
#include "formats/Bytes.h"
#include "platform/aspi/virtual/VendorRecorder.h"
#include "testing/CdrTestSupport.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

using namespace burntest;

namespace {

struct Family {
    const char* library;
    const char* model; // the bus-file name of the emulated recorder
};

class BurnVendorTest : public cdrtest::RecorderBusTest,
                       public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        KELO_REQUIRE_TOOL("xorriso");
        RecorderBusTest::SetUp();
        auto recorder = aspi::MakeVendorRecorder(GetParam().model);
        ASSERT_TRUE(recorder) << GetParam().model;
        recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        recorder->SetRealTime(false);
        m_vendor = m_bus->Attach(0, 2, 0, std::move(recorder));
        ASSERT_TRUE(m_vendor);
        TestBurnApp().Reset();
        m_recorder.SetUp("", GetParam().library, 0, 2, 0);
        ASSERT_TRUE(m_recorder.Connect()) << cdrtest::ErrorList();
        m_imageRecorder.SetUp("Image Recorder", "Image.DLL", -1, 0, 0);
        ASSERT_TRUE(m_imageRecorder.Connect());
        CRecordingStatus::cancelInPhase = -1;
        CRecordingStatus::onPhase = nullptr;
        m_prompts.onWait = [this](UINT id, CDialog* dialog) {
            m_vendor->InsertDisc(m_vendor->RemoveDisc());
            return PollOnce(id, dialog);
        };
        MakeTree(m_dir / "tree");
    }
    void TearDown() override {
        m_recorder.Disconnect();
        m_imageRecorder.Disconnect();
        TestBurnApp().Reset();
        AfxPumpPending();
        RecorderBusTest::TearDown();
    }

    void Burn(CFolderDoc& doc, CFolderCompilation& compilation, CRecorder& recorder) {
        TestBurnApp().m_pRecorder = &recorder;
        Events().clear();
        doc.BurnCD(&compilation);
        EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << cdrtest::ErrorList();
        m_vendor->InsertDisc(m_vendor->RemoveDisc());
    }

    kelotest::TempDir m_dir;
    aspi::CVendorRecorder* m_vendor = nullptr;
    CRecorder m_recorder;
    CRecorder m_imageRecorder;
    CPromptScript m_prompts;
};

TEST_P(BurnVendorTest, TheDiscReadsBackAsTheImageRecorderWroteIt) {
    CFolderDoc* self = nullptr;
    CFolderCompilation compilation([&] { return self->GetStartAddress(); });
    compilation.AddTree(m_dir / "tree", false);
    CFolderDoc doc(compilation);
    self = &doc;
    const int speed = m_recorder.GetMaxWriteSpeed();
    ASSERT_GT(speed, 0);
    // Track-at-once, finalized.
    doc.GetBurnSettings().Set(0, 0, 0, 1, 1, 0, 0, 32768, speed, 1);
    m_prompts.imagePath = (m_dir / "image.kdg").string();
    Burn(doc, compilation, m_imageRecorder);
    ASSERT_EQ(doc.finished, std::vector<int>{1});
    const std::vector<unsigned char> image = kelotest::ReadFileBytes(m_dir / "image.kdg");
    ASSERT_GT(image.size(), 17u * 2048);
    std::uint32_t isoBlocks = 0;
    ASSERT_TRUE(ReadLE32(std::span(image), 16 * 2048 + 80, isoBlocks));

    Burn(doc, compilation, m_recorder);
    EXPECT_EQ(doc.finished, (std::vector<int>{1, 1}));
    const aspi::CCdDisc* disc = m_vendor->Disc();
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_EQ(disc->Tracks()[0].start, 0);
    EXPECT_GE(disc->Tracks()[0].length, int(isoBlocks));

    std::vector<unsigned char> back(std::size_t(isoBlocks) * 2048);
    CDRDriver* driver = m_recorder.GetDriver();
    for (int at = 0; at < int(isoBlocks); at += 16) {
        const int n = std::min(16, int(isoBlocks) - at);
        ASSERT_EQ(driver->ReadSectors(back.data() + std::size_t(at) * 2048, at, n, 2048, 1, 0), 0)
            << cdrtest::ErrorList();
    }
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin()));
    kelotest::WriteFileBytes(m_dir / "disc.iso", back.data(), back.size());
    EXPECT_EQ(Extracted(m_dir / "disc.iso", m_dir / "out"), Files(m_dir / "tree"));
}

INSTANTIATE_TEST_SUITE_P(Families, BurnVendorTest,
                         ::testing::Values(Family{"SonyRec.dll", "cdu924s"},
                                           Family{"TeacRec.dll", "cd-r55s"},
                                           Family{"TeacRec.dll", "xr-w2010"},
                                           Family{"MitsumiRec.dll", "cr-2201cs"}),
                         [](const auto& info) {
                             std::string name = info.param.model;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
