// The fixed parts of the TEAC library: the table of contents it sends at fixation, its own
// capability answers, and every kind of sense a drive reports, sent through the library to a
// drive on the virtual bus.
#include "drivers/TeacRec/TeacDriver.h"
#include "kelocdr/CdrError.h"
#include "testing/CdrTestSupport.h"

#include <gtest/gtest.h>

using namespace cdrtest;
using Bytes = std::vector<BYTE>;

namespace {

TEST(TeacToc, EntriesThenTheFirstTheLastAndTheLeadOut) {
    const std::vector<TEACTOCENTRY> entries = {
        {1, 0x41, {0x00, 0x02, 0x00}, {0x01, 0x10, 0x05}},
        {2, 0x01, {0x01, 0x12, 0x05}, {0x03, 0x00, 0x70}},
    };
    // clang-format off
    const Bytes expected = {
        0, 0, 0,
        0x41, 0x01, 0x00, 0x02, 0x00,
        0x01, 0x02, 0x01, 0x12, 0x05,
        0x41, 0xA0, 0x01, 0x20, 0x00,  // first track, session format
        0x01, 0xA1, 0x02, 0x00, 0x00,  // last track
        0x01, 0xA2, 0x03, 0x00, 0x70,  // the end of the last track
    };
    // clang-format on
    EXPECT_EQ(CTeacDriver::BuildToc(entries, 0x20), expected);
    EXPECT_EQ(CTeacDriver::BuildToc({}, 0), Bytes(3, 0));
}

class TeacLibraryTest : public RecorderBusTest {
protected:
    void SetUp() override {
        RecorderBusTest::SetUp();
        ASSERT_TRUE(m_teac.Loaded());
        AddRecorder(1, "TEAC", "CD-R55S");
        m_driver = m_teac.ConnectOwned(0, 1);
        ASSERT_TRUE(m_driver);
    }
    void TearDown() override {
        m_driver.reset();
        RecorderBusTest::TearDown();
    }
    CStdRecLibrary m_teac{"TEACREC.DLL"};
    CStdRecLibrary::Driver m_driver;
};

TEST_F(TeacLibraryTest, ItsOwnCapabilityAnswers) {
    const std::pair<CAPVALUE, CAPVALUE> next[] = {
        {1200, 600}, {600, 300}, {301, 300}, {300, 150}, {150, 0}};
    for (auto [in, out] : next) {
        CAPVALUE value = in;
        EXPECT_EQ(m_driver->GetCapability(CDRCAP_NEXTWRITESPEED, &value), 0);
        EXPECT_EQ(value, out) << in;
    }
    CAPVALUE value = 0;
    EXPECT_EQ(m_driver->GetCapability(CDRCAP_MAXREADSPEED, &value), 0);
    EXPECT_EQ(value, 1800);
    EXPECT_EQ(m_driver->GetCapability(CDRCAP_CAN_READDA_WITHSUB, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(TeacLibraryTest, EverySenseCaseGivesItsRecord) {
    const SenseRecordCase cases[] = {
        {0x02, 0x04, 0x00, -1033, "Drive not ready"},
        {0x02, 0x04, 0x02, -1033, "Drive not ready"}, // Sony does not know it
        {0x02, 0x3A, 0x00, -1080, "Medium not present"},
        {0x03, 0x11, 0x00, -1128, "Unrecoverable read error"},
        {0x03, 0x06, 0x00, -1104, "Positioning error"},
        {0x03, 0xBA, 0x00, -1013, "Buffer underrun"},
        {0x03, 0xD7, 0x00, -1012, "Buffer overflow"},
        {0x05, 0x21, 0x00, -1064, "Invalid block address"},
        {0x05, 0x40, 0x83, -1030, "Diagnostic failure"},
        {0x05, 0xC4, 0x00, -1162, nullptr},
        {0x05, 0x8F, 0x00, -1143, nullptr}, // the blank disc's answer to READ TOC
        {0x05, 0x40, 0x00, -1, "Unspecified Recorder Error"},
    };
    ExpectSenseRecords(m_driver.get(), "TeacTest", cases);
    // AD/00 and 0C/01 are no failure on these drives (AD/00 is a buffer underrun on a Philips).
    for (std::pair<BYTE, BYTE> sense : {std::pair<BYTE, BYTE>{0xAD, 0x00}, {0x0C, 0x01}}) {
        SenseOnTestUnitReady(1, 0x03, sense.first, sense.second);
        EXPECT_EQ(m_driver->TestUnitReady(), 0) << std::hex << int(sense.first);
    }
}

} // namespace
