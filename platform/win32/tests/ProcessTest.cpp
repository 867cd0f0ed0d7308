// Child processes: programs found on the PATH, their exit codes and output, answers read from a
// child that goes on running, and ending a child with what it started.
#include "platform/win32/Process.h"

#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A bound on how long a child may take; every child here answers or ends at once.
constexpr int kBoundMs = 30000;

std::string Shell() {
    return FindProgramOnPath("sh");
}

TEST(ProcessTest, ProgramsAreFoundOnThePath) {
    kelotest::TempDir bin;
    kelotest::WriteFileText(bin / "kelo-tool", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "kelo-tool", fs::perms::owner_all);
    kelotest::WriteFileText(bin / "kelo-plain", "not executable");
    fs::create_directory(bin / "kelo-folder");
    const kelotest::ScopedEnvironment path("PATH", ("/nonexistent::" + bin.Str()).c_str());

    EXPECT_EQ(FindProgramOnPath("kelo-tool"), bin.Str() + "/kelo-tool");
    for (const char* name : {"kelo-plain", "kelo-folder", "kelo-missing", ""})
        EXPECT_EQ(FindProgramOnPath(name), "") << name;
    // A path is taken as it is, when it names an executable file.
    EXPECT_EQ(FindProgramOnPath(bin.Str() + "/kelo-tool"), bin.Str() + "/kelo-tool");
    EXPECT_EQ(FindProgramOnPath(bin.Str() + "/kelo-plain"), "");

    const kelotest::ScopedEnvironment none("PATH", nullptr);
    EXPECT_EQ(FindProgramOnPath("kelo-tool"), "");
}

TEST(ProcessTest, ExitCodesAndOutput) {
    ASSERT_NE(Shell(), "");
    struct Case {
        const char* script;
        int exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"exit 0", 0, ""},
        {"exit 3", 3, ""},
        {"printf 'two\\nlines'", 0, "two\nlines"},
        {"printf out; printf err >&2", 0, "out"},   // errors go nowhere
        {"read line; printf \"[$line]\"", 0, "[]"}, // input is empty
        {"kill -KILL $$", -1, ""},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(RunProcess(Shell(), {"-c", c.script}, &output, kBoundMs), c.exitCode) << c.script;
        EXPECT_EQ(output, c.output) << c.script;
    }
}

TEST(ProcessTest, AProgramThatCannotRunEndsWith127) {
    kelotest::TempDir dir;
    kelotest::WriteFileText(dir / "plain", "not a program");
    EXPECT_EQ(RunProcess((dir / "plain").string(), {}, nullptr, kBoundMs), 127);
    EXPECT_EQ(RunProcess((dir / "missing").string(), {}, nullptr, kBoundMs), 127);
    EXPECT_EQ(RunProcess("", {}, nullptr, kBoundMs), -1);
}

// More output than is kept must not block the child on a full pipe.
TEST(ProcessTest, OutputBeyondWhatIsKeptIsDropped) {
    CChildProcess child;
    CChildProcess::Options options;
    options.captureOutput = true;
    ASSERT_TRUE(child.Start(Shell(), {"-c", "head -c 300000 /dev/zero | tr '\\0' x"}, options));
    std::string output;
    child.ReadOutput(output, kBoundMs, 1000);
    EXPECT_EQ(output, std::string(1000, 'x'));
    EXPECT_EQ(child.Wait(kBoundMs), 0);
}

TEST(ProcessTest, AnswersOfARunningChildAndItsEnd) {
    CChildProcess child;
    CChildProcess::Options options;
    options.captureOutput = true;
    // The child answers, then waits on a grandchild that only ending the group stops.
    ASSERT_TRUE(child.Start(Shell(), {"-c", "printf ab; sleep 100000 & wait"}, options));
    EXPECT_FALSE(child.Start(Shell(), {"-c", "exit 0"}, options)); // one child per object
    std::string answer;
    ASSERT_TRUE(child.ReadAnswer(answer, 1, kBoundMs));
    EXPECT_EQ(answer, "a");
    ASSERT_TRUE(child.ReadAnswer(answer, 1, kBoundMs));
    EXPECT_EQ(answer, "ab");
    child.Terminate();
    EXPECT_EQ(child.Wait(kBoundMs), -1);
    EXPECT_FALSE(child.IsStarted());
    EXPECT_EQ(child.Wait(kBoundMs), -1); // nothing left to wait for

    // A child that ends before it answered gives no answer.
    CChildProcess quiet;
    ASSERT_TRUE(quiet.Start(Shell(), {"-c", "exit 0"}, options));
    std::string none;
    EXPECT_FALSE(quiet.ReadAnswer(none, 1, kBoundMs));
    EXPECT_EQ(quiet.Wait(kBoundMs), 0);
}

} // namespace
