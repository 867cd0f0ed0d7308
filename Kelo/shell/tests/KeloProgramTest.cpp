// The Kelo program itself: started with a settings folder of its own, closed again after
// start-up (KELO_EXIT_AFTER_START), with the emulated recorder on the virtual bus.
#include "Kelo/shell/ProfileStore.h"
#include "Kelo/shell/tests/ShellTestSupport.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace shelltest;

namespace {

kelotest::ToolResult RunKelo(const ScopedConfig& config, const std::string& args = "-nosplash") {
    const std::string bus = std::string(KELO_TEST_DATA) + "/emulated.bus";
    return kelotest::RunTool("XDG_CONFIG_HOME=" + kelotest::Quote(config.Dir().Str()) +
                             " KELO_VIRTUAL_BUS=" + kelotest::Quote(bus) +
                             " KELO_EXIT_AFTER_START=200 timeout 60 " +
                             kelotest::Quote(KELO_PROGRAM) + " " + args);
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

// A start, from the splash to the main window and its close, puts nothing on the terminal. The
// class library asks GTK only what applies to the widget it holds (a document window is a child
// widget, not a GTK window: window questions asked of it gave an invalid-cast warning and a
// resize-grip critical); the main window is laid out first at its real size (laid out at the
// toolkit's stand-in size of two pixels, its tool bar gave a critical and a warning); and no
// position on the screen is asked of a window that is not shown yet (the toolkit answered each
// with a debug line that it cannot tell).
TEST(KeloProgram, AStartPutsNothingOnTheTerminal) {
    for (const char* splash : {"-nosplash", ""}) {
        ScopedConfig config;
        config.KnowEmulatedReader();
        const kelotest::ToolResult run = RunKelo(config, splash);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, "") << (*splash ? "without" : "with") << " the splash";
    }
}

// The first main window stands in the middle of the screen, wholly on it.
TEST(KeloProgram, TheFirstWindowIsCentredOnTheScreen) {
    KELO_REQUIRE_TOOL("xdpyinfo");
    const kelotest::ToolResult screen = kelotest::RunTool("xdpyinfo");
    int width = 0, height = 0;
    const size_t at = screen.output.find("dimensions:");
    ASSERT_NE(at, std::string::npos) << screen.output;
    ASSERT_EQ(std::sscanf(screen.output.c_str() + at, "dimensions: %dx%d", &width, &height), 2);
    ScopedConfig config;
    config.KnowEmulatedReader();
    const kelotest::ToolResult run = RunKelo(config);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ResetRegistryForTesting();
    const std::string placement = RegText("Settings", "WindowPos");
    int flags, show, minX, minY, maxX, maxY, left, top, right, bottom;
    ASSERT_EQ(std::sscanf(placement.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &minX,
                          &minY, &maxX, &maxY, &left, &top, &right, &bottom),
              10)
        << placement;
    EXPECT_GE(left, 0) << placement;
    EXPECT_GE(top, 0) << placement;
    EXPECT_LE(right, width) << placement;
    EXPECT_LE(bottom, height) << placement;
    // As much room left as right; above, the title bar's height at most more than below.
    EXPECT_LE(std::abs(left - (width - right)), 8) << placement;
    EXPECT_LE(std::abs(top - (height - bottom)), 48) << placement;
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
