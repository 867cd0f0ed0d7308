// A generator library for the burn routine's tests: it hands out the generator object the test
// gave it (through TestGenSetGenerator) and counts the opens and closes.
#include "interfaces/TrackGenerator.h"

namespace {
CTrackGenerator* g_next = nullptr;
int g_opened = 0;
int g_closed = 0;
} // namespace

extern "C" {
GENERATOR_API CTrackGenerator* OpenGenerator() {
    ++g_opened;
    return g_next;
}
// The object belongs to the test.
GENERATOR_API void CloseGenerator(CTrackGenerator* generator) {
    if (generator)
        ++g_closed;
}
GENERATOR_API void TestGenSetGenerator(CTrackGenerator* generator) {
    g_next = generator;
}
GENERATOR_API void TestGenCounts(int* opened, int* closed) {
    *opened = g_opened;
    *closed = g_closed;
}
}
