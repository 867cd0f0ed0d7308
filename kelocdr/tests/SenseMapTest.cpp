// The sense lookup every device library shares, and the disc-information dump of the trace.
#include "kelocdr/SenseMap.h"
#include "kelocdr/DiscInfo.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(SenseMap, TheFirstMatchingRowDecidesAndEverythingElseIsUnspecified) {
    // A row with code 0 lets a failed command count as a success; a key listed twice answers
    // its first row.
    const SENSEMAPENTRY table[] = {
        {0x3A00, -1080}, {0xAD00, 0}, {0x0402, -1033}, {0x0402, -7}, {0, -1},
    };
    struct Case {
        int key;
        int code;
    };
    const Case cases[] = {
        {0x3A00, -1080}, {0xAD00, 0},  {0x0402, -1033},
        {0x0400, -1},    {0x003A, -1}, {0x0000, -1}, // no sense data
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupCodeTable(table, c.key), c.code) << std::hex << c.key;
    EXPECT_EQ(LookupCodeTable(nullptr, 0x3A00), -1);
}

std::vector<std::string> g_lines;

void Collect(const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_lines.emplace_back(line);
}

class CFixedDiscInfo : public CDiscInfo {
public:
    int ApplicationCode() override { return 0x1234; }
    int WriteProtected() override { return 1; }
    int DiscSize() override { return 74; }
    int HybridDisc() override { return 0; }
    int WriteOnceDisc() override { return 1; }
    int AudioTracks() override { return 2; }
    int DataTracks() override { return 1; }
    int MultiVolume() override { return 0; }
    int DiscType() override { return 2; }
    int DensityCode() override { return 0; }
    int BlockLength() override { return 2048; }
};

TEST(SenseMap, DumpDiscInfoWritesEightLinesInOrder) {
    g_lines.clear();
    DumpDiscInfo(nullptr, Collect);
    EXPECT_TRUE(g_lines.empty());

    CFixedDiscInfo info;
    DumpDiscInfo(&info, Collect);
    const std::vector<std::string> expected = {
        "ApplicationCode = 52\n", // the low byte only
        "WriteProtected  = 1\n",  "DiscSize        = 74\n", "HybridDisc      = 0\n",
        "WriteOnceDisc   = 1\n",  "AudioTracks     = 2\n",  "MultiVolume     = 0\n",
        "DiscType        = 2\n",
    };
    EXPECT_EQ(g_lines, expected);
}

} // namespace
