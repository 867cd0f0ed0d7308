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
    EXPECT_EQ(RegNumber("General", "StartWithNew"), 1);
    EXPECT_EQ(RegNumber("Cache", "MaxFileSize"), 32);
    EXPECT_EQ(RegNumber("SaveTrackOptions", "ReadSpeed"), 150);
    EXPECT_EQ(RegText("Language", "Current"), "English");
    EXPECT_NE(RegText("Settings", "WindowPos"), "<missing>");
    // The emulated drives were found.
    EXPECT_EQ(RegText("Recorder", "Name"), "RICOH    MP6200S");
    // The recorder is never stored as the source drive (the emulated reader is the source
    // drive, stored once the reader library connects it).
    EXPECT_NE(RegText("SourceDrive", "Driver"), "StdRec.so");
}

// The class library asks GTK only what applies to the widget it holds: a document window is a
// child widget, not a GTK window, and asking window questions of it put criticals on the
// terminal at every start.
TEST(KeloProgram, AStartAsksGtkNoWindowQuestionsOfAChildWidget) {
    ScopedConfig config;
    config.KnowEmulatedReader();
    const kelotest::ToolResult run = RunKelo(config);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* complaint : {"invalid cast from", "gtk_window_get_has_resize_grip",
                                  "GLib-GObject-WARNING", "GLib-GObject-CRITICAL"})
        EXPECT_EQ(run.output.find(complaint), std::string::npos) << complaint << "\n" << run.output;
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
