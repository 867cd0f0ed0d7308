// The typed driver calls of the burn chain: each sets the one capability its name says, with the
// value in the form the driver reads, and hands the driver's answer back.
#include "Kelo/compilation/burn/DriverCalls.h"
#include "Kelo/compilation/burn/tests/FakeDriver.h"
#include "base/MemPFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(DriverCallsTest, EachCallSetsItsCapability) {
    CBurnProgress* const progress = reinterpret_cast<CBurnProgress*>(0x1000);
    MemPFile file;
    CFakeDriver other;
    struct Case {
        const char* name;
        std::function<int(CDRDriver&)> call;
        int id;
        CAPVALUE value;
    };
    const Case cases[] = {
        {"progress", [&](CDRDriver& d) { return SetProgress(d, progress); }, CDRCAP_PROGRESS,
         reinterpret_cast<CAPVALUE>(progress)},
        {"no progress", [](CDRDriver& d) { return SetProgress(d, nullptr); }, CDRCAP_PROGRESS, 0},
        {"test write on", [](CDRDriver& d) { return SetTestWrite(d, true); }, CDRCAP_TESTWRITE, 1},
        {"test write off", [](CDRDriver& d) { return SetTestWrite(d, false); }, CDRCAP_TESTWRITE,
         0},
        {"write speed", [](CDRDriver& d) { return SetWriteSpeed(d, 1200); }, CDRCAP_WRITESPEED,
         1200},
        {"image file", [&](CDRDriver& d) { return SetImageFile(d, &file); }, CDRCAP_IMAGEFILE,
         reinterpret_cast<CAPVALUE>(static_cast<PFile*>(&file))},
        {"no image file", [](CDRDriver& d) { return SetImageFile(d, nullptr); }, CDRCAP_IMAGEFILE,
         0},
        {"simulation file", [&](CDRDriver& d) { return SetSimulationFile(d, &file); },
         CDRCAP_SIMULATIONFILE, reinterpret_cast<CAPVALUE>(static_cast<PFile*>(&file))},
        {"no simulation file", [](CDRDriver& d) { return SetSimulationFile(d, nullptr); },
         CDRCAP_SIMULATIONFILE, 0},
        {"minimum rate", [](CDRDriver& d) { return SetMinimumRate(d, 300); }, CDRCAP_MINIMUMRATE,
         300},
        {"end of the measurement", [](CDRDriver& d) { return SetMinimumRate(d, 0); },
         CDRCAP_MINIMUMRATE, 0},
        {"table provider", [&](CDRDriver& d) { return SetTableProvider(d, &other); },
         CDRCAP_TABLEPROVIDER, reinterpret_cast<CAPVALUE>(static_cast<CDRDriver*>(&other))},
        {"no table provider", [](CDRDriver& d) { return SetTableProvider(d, nullptr); },
         CDRCAP_TABLEPROVIDER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeDriver driver;
        driver.setResults[c.id] = -42;
        EXPECT_EQ(c.call(driver), -42);
        ASSERT_EQ(driver.sets.size(), 1u);
        EXPECT_EQ(driver.sets[0].first, c.id);
        EXPECT_EQ(driver.sets[0].second, c.value);
    }
}

} // namespace
