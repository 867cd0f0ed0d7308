// The stale-file rule of start-up: the burn cache's left-over files go, unless another Kelo runs
// and may still use them.
#include "Kelo/shell/InstanceLock.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The other Kelo: a small program built beside the tests (InstanceLockHolder.cpp).
std::string Holder() {
    return GetProgramFolder() + "/InstanceLockHolder";
}

// A bound on how long the other process may take to answer; it answers at once.
constexpr int kAnswerMs = 30000;

void Touch(const std::filesystem::path& p) {
    kelotest::WriteFileText(p, "x");
}

TEST(StaleTempFiles, OnlyTheCachesOwnNamesGo) {
    struct Case {
        const char* name;
        bool stale;
    };
    const Case cases[] = {
        {"KEL1A2B.tmp", true},
        {"kel0.TMP", true},
        {"KELFFFF.tmp", true},
        {"kelvin.tmp", false},
        {"KEL12345.tmp", false},
        {"KEL12.tmp.bak", false},
        {".KEL12.tmp", false},
        {"KEL.tmp", false},
        {"notes.txt", false},
        // The random names of the cache files.
        {"KEL0123456789AB.tmp", true},
        {"kel0123456789ab.TMP", true},
        {"KEL0123456789A.tmp", false},
        {"KEL0123456789ABC.tmp", false},
        {"KEL0123456789AG.tmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStaleTempFileName(c.name), c.stale) << c.name;
}

TEST(StaleTempFiles, AreDeletedWhenNoOtherInstanceRuns) {
    kelotest::TempDir locks, cache;
    Touch(cache / "KEL1A2B.tmp");
    Touch(cache / "kelvin.tmp");
    std::filesystem::create_directory(cache / "KEL12.tmp"); // not a file
    CInstanceLock self(locks.Str());
    ASSERT_TRUE(self.Acquire());
    EXPECT_FALSE(self.OtherInstanceRunning());
    EXPECT_EQ(DeleteStaleTempFiles(cache.Str(), self), 1);
    EXPECT_FALSE(std::filesystem::exists(cache / "KEL1A2B.tmp"));
    EXPECT_TRUE(std::filesystem::exists(cache / "kelvin.tmp"));
    EXPECT_TRUE(std::filesystem::exists(cache / "KEL12.tmp"));
    EXPECT_EQ(DeleteStaleTempFiles("", self), 0);
}

TEST(StaleTempFiles, StayWhileAnotherInstanceHoldsItsLock) {
    kelotest::TempDir locks, cache;
    Touch(cache / "KEL1.tmp");
    // Another Kelo: it holds its instance lock until it is ended.
    CChildProcess other;
    CChildProcess::Options options;
    options.captureOutput = true;
    options.diesWithParent = true;
    ASSERT_TRUE(other.Start(Holder(), {"hold", locks.Str()}, options));
    std::string answer;
    ASSERT_TRUE(other.ReadAnswer(answer, 1, kAnswerMs));
    ASSERT_EQ(answer, "y");
    CInstanceLock self(locks.Str());
    ASSERT_TRUE(self.Acquire());
    EXPECT_TRUE(self.OtherInstanceRunning());
    EXPECT_EQ(DeleteStaleTempFiles(cache.Str(), self), 0);
    EXPECT_TRUE(std::filesystem::exists(cache / "KEL1.tmp"));

    // Once it has ended (its lock file left behind as after a crash) the files go.
    other.Terminate();
    EXPECT_EQ(other.Wait(-1), -1);
    EXPECT_FALSE(self.OtherInstanceRunning());
    EXPECT_EQ(DeleteStaleTempFiles(cache.Str(), self), 1);
}

TEST(StaleTempFiles, AFileSomeProcessHoldsLockedStays) {
    kelotest::TempDir locks, cache;
    const auto held = cache / "KEL2.tmp";
    Touch(held);
    Touch(cache / "KEL3.tmp");
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    // The probe runs in another process, as a second Kelo's start-up would.
    EXPECT_EQ(RunProcess(Holder(), {"sweep", locks.Str(), cache.Str()}, nullptr, kAnswerMs), 1);
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_FALSE(std::filesystem::exists(cache / "KEL3.tmp"));
    close(fd);
}

// A temporary file that a run under way made (a multisession information file, a cache file)
// stays through another Kelo's start-up, whatever settings that Kelo has; deleted by its maker,
// it leaves no hold behind.
TEST(StaleTempFiles, AFileARunUnderWayMadeStays) {
    kelotest::TempDir locks, cache;
    char made[MAX_PATH] = {};
    ASSERT_NE(GetTempFileName(cache.Str().c_str(), "KELO", 0, made), 0u);
    ASSERT_TRUE(IsStaleTempFileName(std::filesystem::path(made).filename().string())) << made;
    EXPECT_EQ(RunProcess(Holder(), {"sweep", locks.Str(), cache.Str()}, nullptr, kAnswerMs), 0);
    EXPECT_TRUE(std::filesystem::exists(made));

    ASSERT_TRUE(DeleteFile(made));
    // The maker's hold went with the file: one made again at that name is a leftover.
    Touch(made);
    EXPECT_EQ(RunProcess(Holder(), {"sweep", locks.Str(), cache.Str()}, nullptr, kAnswerMs), 1);
    EXPECT_FALSE(std::filesystem::exists(made));
}

} // namespace
