// The text of the error report: the system and drive lines, the records of several modules,
// and a driver without version information.
#include "Kelo/shell/ReportText.h"
#include "Kelo/foundation/ImageCompError.h"
#include "Kelo/shell/ReportView.h"
#include "base/WinPFileError.h"
#include "errlist/KeloError.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

long FixedClock() {
    return 1700000000;
} // 2023-11-14 22:13:20 UTC

CString FixedTime(long time) {
    const std::time_t t = time;
    std::tm utc{};
    gmtime_r(&t, &utc);
    CString text;
    text.Format("%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

CReportSystem SampleSystem() {
    CReportSystem s;
    s.system = "Linux 6.1.0-18-amd64";
    s.hasProgramVersion = TRUE;
    const WORD version[4] = {1, 0, 0, 1};
    std::copy(version, version + 4, s.programVersion);
    s.recorder.present = TRUE;
    s.recorder.name = "RICOH    MP6200S";
    s.recorder.revision = "2.03";
    s.recorder.adapterText = "Kelo Test Bus";
    s.recorder.host = 0;
    s.recorder.target = 1;
    s.recorder.hasDriverVersion = TRUE;
    const WORD driver[4] = {1, 0, 0, 7};
    std::copy(driver, driver + 4, s.recorder.driverVersion);
    s.sourceDrive = s.recorder;
    s.sourceDrive.name = "KELOEMU  CD READER 32X";
    s.sourceDrive.revision = "2.1";
    s.sourceDrive.target = 3;
    s.day = 14;
    s.month = 11;
    s.year = 2023;
    return s;
}

class ReportTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloError::ClearErrors();
        CKeloError::SetTimeSource(FixedClock);
    }
    void TearDown() override {
        CKeloError::ClearErrors();
        CKeloError::SetTimeSource(nullptr);
    }
};

TEST_F(ReportTextTest, RecordsOfSeveralModulesMatchTheGoldenReport) {
    new CDebugInfo("C:\\src\\kelo\\BurnCD.cpp", 412, "Write speed", 4);
    new CWinPFileError("/work/src/foundation/WinPFile.cpp", 88, 2, "/tmp/missing.kdg");
    new CImageCompError("ImgComp", 301, -3, "/tmp/foreign.iso");
    const CString text = BuildReportText(SampleSystem(), CKeloError::GetFirst(),
                                         "Write finished with errors.", FixedTime);
    kelotest::WriteFileText(kelotest::ArtifactsDir() / "kelo-report.kel", text.Str());
    const std::string diff = kelotest::CompareGolden(
        std::filesystem::path(KELO_TEST_DATA) / "golden/report.kel", text.Str());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(ReportTextTest, WithoutDrivesOrRecordsTheReportEndsAfterTheDate) {
    CReportSystem s = SampleSystem();
    s.recorder = CReportDrive();
    s.sourceDrive = CReportDrive();
    const CString text = BuildReportText(s, nullptr, "", FixedTime);
    EXPECT_EQ(text, "Linux 6.1.0-18-amd64\r\n"
                    "Kelo Version: 1.0.0.1\r\n"
                    "Recorder:             ???\r\n"
                    " Adapter driver:      ???\r\n"
                    "CD-ROM:               ???\r\n"
                    " Adapter driver:      ???\r\n"
                    "\r\n"
                    "\r\n"
                    "14.11.2023\r\n"
                    "\r\n");
}

// The date line follows the user's locale: an English locale reads month-day-year, and a fixed
// day-month-year would be read as the wrong day.
TEST_F(ReportTextTest, TheDateIsWrittenInTheLocalesOrder) {
    const struct {
        int order;
        char separator;
        const char* line;
    } cases[] = {{0, '/', "\r\n11/14/2023\r\n"},
                 {1, '.', "\r\n14.11.2023\r\n"},
                 {2, '-', "\r\n2023-11-14\r\n"}};
    for (const auto& c : cases) {
        CReportSystem s = SampleSystem();
        s.dateOrder = c.order;
        s.dateSeparator = c.separator;
        const std::string text = BuildReportText(s, nullptr, "", FixedTime).Str();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.order << "\n" << text;
    }
}

// The first line names the system Kelo runs on as the system itself does, not the Windows
// identity the platform layer gives Kelo's version checks.
TEST_F(ReportTextTest, TheSystemLineNamesTheRunningSystem) {
    const kelotest::ToolResult uname = kelotest::RunTool("uname -sr");
    ASSERT_EQ(uname.exitCode, 0) << uname.output;
    std::string expected = uname.output;
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
        expected.pop_back();
    const CReportSystem s = CollectReportSystem();
    EXPECT_EQ(s.system.Str(), expected);
    const CString text = BuildReportText(s, nullptr, "", FixedTime);
    EXPECT_EQ(text.Left(text.Find("\r\n")).Str(), expected);
    EXPECT_EQ(text.Find("Windows"), -1) << text.Str();
}

TEST_F(ReportTextTest, ADriverWithoutVersionInformationIsNamedSo) {
    CReportSystem s = SampleSystem();
    s.recorder.hasDriverVersion = FALSE;
    s.hasProgramVersion = FALSE;
    const CString text = BuildReportText(s, nullptr, "log", FixedTime);
    EXPECT_NE(text.Find("HA 0 TA 1 - (no version information)\r\n"), -1) << text.Str();
    EXPECT_NE(text.Find("Kelo Version: ???\r\n"), -1);
}

TEST(ReportLines, LongLinesContinueAfterATab) {
    // One unit per character, a tab counts eight.
    auto measure = [](const CString& s) {
        int w = 0;
        for (int i = 0; i < s.GetLength(); ++i)
            w += s[i] == '\t' ? 8 : 1;
        return w;
    };
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 10, {}},
        {"a\r\nb\r\n", 10, {"a", "b"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"abcdefghijklmnop", 10, {"abcdefghij", "\tkl", "\tmn", "\top"}},
        // Not one character fits behind the tab: the rest stays whole.
        {"abcdefghijklm", 8, {"abcdefgh", "\tijklm"}},
        // "ö" is two bytes: a line never breaks inside a character.
        {"öööööö", 11, {"ööööö", "\tö"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const CString& line : CReportView::SplitLines(c.text, c.width, measure))
            got.push_back(line.Str());
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

} // namespace
