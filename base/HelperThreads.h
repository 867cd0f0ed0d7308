// The number of threads to start beside a caller that works along with them: at most `most`,
// and one fewer than the processors, so that the caller keeps one (at least one thread).
#pragma once

#include <algorithm>
#include <thread>

inline unsigned HelperThreads(unsigned most) {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    return std::min(most, cores - 1);
}
