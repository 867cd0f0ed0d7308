// The stale-file rule of start-up: the burn cache's left-over files go, unless another Kelo runs
// and may still use them.
#include "Kelo/shell/InstanceLock.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Another Kelo: it holds its instance lock until it is told to end.
        CInstanceLock other(locks.Str());
        char c = other.Acquire() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    CInstanceLock self(locks.Str());
    ASSERT_TRUE(self.Acquire());
    EXPECT_TRUE(self.OtherInstanceRunning());
    EXPECT_EQ(DeleteStaleTempFiles(cache.Str(), self), 0);
    EXPECT_TRUE(std::filesystem::exists(cache / "KEL1.tmp"));

    // Once it has ended (its lock file left behind as after a crash) the files go.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(self.OtherInstanceRunning());
    EXPECT_EQ(DeleteStaleTempFiles(cache.Str(), self), 1);
    close(ready[0]);
    close(ready[1]);
}

TEST(StaleTempFiles, AFileSomeProcessHoldsLockedStays) {
    kelotest::TempDir locks, cache;
    const auto held = cache / "KEL2.tmp";
    Touch(held);
    Touch(cache / "KEL3.tmp");
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The probe runs in another process, as a second Kelo's start-up would.
        CInstanceLock self(locks.Str());
        self.Acquire();
        _exit(DeleteStaleTempFiles(cache.Str(), self));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_FALSE(std::filesystem::exists(cache / "KEL3.tmp"));
    close(fd);
}

} // namespace
