// The Kelo program itself: started with a settings folder of its own, closed again after
// start-up (KELO_EXIT_AFTER_START), with the emulated recorder on the virtual bus.
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellTestSupport.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

kelotest::ToolResult RunKelo(const ScopedConfig& config, const std::string& args = std::string()) {
    const std::string bus = std::string(KELO_TEST_DATA) + "/emulated.bus";
    return kelotest::RunTool("XDG_CONFIG_HOME=" + kelotest::Quote(config.Dir().Str()) +
                             " KELO_VIRTUAL_BUS=" + kelotest::Quote(bus) +
                             " KELO_EXIT_AFTER_START=200 timeout 60 " +
                             kelotest::Quote(KELO_PROGRAM) + " -nosplash " + args);
}

TEST(KeloProgram, StartsWithAnEmptyConfigAndExitsWritingTheDefaults) {
    ScopedConfig config;
    config.KnowEmulatedReader();
    const kelotest::ToolResult run = RunKelo(config);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ResetRegistryForTesting();
    // The tests' configuration turns the new-compilation sheet at start off (its default is on).
    EXPECT_EQ(RegNumber("General", "StartWithNew"), 0);
    EXPECT_EQ(RegNumber("Cache", "MaxFileSize"), 32);
    EXPECT_EQ(RegNumber("SaveTrackOptions", "ReadSpeed"), 65535); // the drive's fastest
    EXPECT_EQ(RegText("Language", "Current"), "English");
    EXPECT_NE(RegText("Settings", "WindowPos"), "<missing>");
    // The emulated drives were found.
    EXPECT_EQ(RegText("Recorder", "Name"), "RICOH    MP6200S");
    // The recorder is never stored as the source drive (the emulated reader is the source
    // drive, stored once the reader library connects it).
    EXPECT_NE(RegText("SourceDrive", "Driver"), "StdRec.so");
}

TEST(KeloProgram, TheWindowComesBackWhereItWas) {
    ScopedConfig config;
    CProfileStore store("Software\\Zarvel\\Kelo - Caldra");
    const char* placement = "0,1,-1,-1,-1,-1,30,40,830,640";
    store.WriteString("Settings", "WindowPos", placement);
    const kelotest::ToolResult run = RunKelo(config);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ResetRegistryForTesting();
    EXPECT_EQ(RegText("Settings", "WindowPos"), placement);
}

} // namespace
