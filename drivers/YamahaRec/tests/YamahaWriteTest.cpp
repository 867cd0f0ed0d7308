// Writing through the Yamaha library to the emulated CDR100 and CDR102: a data track
// track-at-once lands on the disc and reads back; the commands of a run match a golden log
// byte for byte; a drive busy with its cue sheet is asked again, a bounded number of times.
#include "drivers/YamahaRec/YamahaDriver.h"
#include "platform/aspi/virtual/VendorRecorder.h"
#include "testing/TestSupport.h"
#include "testing/VendorRunSupport.h"

#include <gtest/gtest.h>

using namespace cdrtest;
using namespace vendorrun;

namespace {

class YamahaWriteTest : public RecorderBusTest {
protected:
    void Attach(const std::string& model) {
        auto recorder = aspi::MakeVendorRecorder(model);
        ASSERT_TRUE(recorder);
        recorder->InsertDisc(aspi::CCdDisc::Blank(aspi::CdMedium::CdR));
        recorder->SetRealTime(false);
        m_recorder = m_bus->Attach(0, 1, 0, std::move(recorder));
        ASSERT_TRUE(m_recorder);
        ASSERT_TRUE(m_yamaha.Loaded());
        EXPECT_EQ(m_yamaha.Level(0, 1), 1);
        m_driver = m_yamaha.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
        m_recorder->ClearCommandLog();
    }
    void TearDown() override {
        m_driver.reset();
        RecorderBusTest::TearDown();
    }

    CStdRecLibrary m_yamaha{"YAMAHAREC.DLL"};
    CStdRecLibrary::Driver m_driver;
    aspi::CVendorRecorder* m_recorder = nullptr;
};

class YamahaModelTest : public YamahaWriteTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(YamahaModelTest, ADataTrackReadsBackAsWritten) {
    Attach(GetParam());
    const Bytes data = Pattern(300 * 2048, 5);
    ASSERT_EQ(WriteDataTrack(m_driver.get(), data), 0)
        << ErrorList() << m_recorder->CommandLogText();
    const aspi::CCdDisc* disc = m_recorder->Disc();
    ASSERT_EQ(disc->Tracks().size(), 1u);
    EXPECT_EQ(disc->Tracks()[0].start, 0);
    EXPECT_EQ(disc->Tracks()[0].length, 300);
    EXPECT_TRUE(disc->Finalized());
    Bytes back(data.size());
    for (int at = 0; at < 300; at += 20)
        ASSERT_EQ(m_driver->ReadSectors(back.data() + at * 2048, at, 20, 2048, 0, 0), 0)
            << ErrorList();
    EXPECT_TRUE(back == data);
    EXPECT_EQ(CKeloError::GetErrorCount(), 0u) << ErrorList();
}

INSTANTIATE_TEST_SUITE_P(Models, YamahaModelTest, ::testing::Values("cdr100", "cdr102"));

TEST_F(YamahaWriteTest, TheCommandsOfATrackAtOnceRun) {
    Attach("cdr100");
    ASSERT_EQ(WriteDataTrack(m_driver.get(), Pattern(40 * 2048, 9)), 0) << ErrorList();
    EXPECT_EQ(
        kelotest::CompareGolden(KELO_TEST_DATA "/yamaha-tao.log", m_recorder->CommandLogText()),
        "");
}

// ASC 0xB8 on the cue sheet: sent again while the drive answers it, but not for ever.
TEST_F(YamahaWriteTest, ABusyCueSheetIsSentAgainABoundedNumberOfTimes) {
    Attach("cdr100");
    aspi::CBusFault fault;
    fault.kind = aspi::CBusFault::Kind::Sense;
    fault.sense = {0x02, 0xB8, 0x00};
    fault.opcode = 0xEA;
    fault.count = 3;
    Fault(1, fault);
    AudioDisc disc;
    m_bus->ClearLog();
    m_driver->StartDAO(disc.CueBytes(), disc.Info(), disc.cue.data());
    m_driver->AbortDAO();
    EXPECT_EQ(Commands(0xEA).size(), 4u);

    fault.count = 1000;
    Fault(1, fault);
    m_bus->ClearLog();
    CKeloError::ClearErrors();
    EXPECT_EQ(m_driver->StartDAO(disc.CueBytes(), disc.Info(), disc.cue.data()), -1138);
    EXPECT_EQ(int(Commands(0xEA).size()), CYamahaDriver::kBusyTries);
    EXPECT_EQ(CKeloError::GetErrorCount(), 1u) << ErrorList();
    EXPECT_EQ(m_driver->EndDAO(), -1138);
}

} // namespace
