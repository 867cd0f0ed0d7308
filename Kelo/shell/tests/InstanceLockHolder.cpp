// A second Kelo for the instance-lock tests, as a process of its own:
//
//   InstanceLockHolder hold <locks>            takes its instance lock in <locks>, prints "y" ("n"
//                                              when it could not) and holds the lock until it is
//                                              ended;
//   InstanceLockHolder sweep <locks> <cache>   takes its lock and applies the stale-file rule to
//                                              <cache>, as a Kelo's start-up does; the exit code
//                                              is the number of files it deleted.
#include "Kelo/shell/InstanceLock.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
        CInstanceLock lock(argv[2]);
        std::fputs(lock.Acquire() ? "y" : "n", stdout);
        std::fflush(stdout);
        // Holds the lock until the test ends the process.
        std::mutex idle;
        std::condition_variable never;
        std::unique_lock<std::mutex> hold(idle);
        never.wait(hold, [] { return false; });
    }
    if (argc == 4 && std::strcmp(argv[1], "sweep") == 0) {
        CInstanceLock lock(argv[2]);
        lock.Acquire();
        return DeleteStaleTempFiles(argv[3], lock);
    }
    std::fputs("usage: InstanceLockHolder hold <locks> | sweep <locks> <cache>\n", stderr);
    return 100;
}
