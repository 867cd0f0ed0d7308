// The exports of the mixed-mode generator library.
#include "MixSource/MixGenerator.h"

#include <new>

CTrackGenerator* OpenGenerator() {
    return new (std::nothrow) CMixGenerator;
}

void CloseGenerator(CTrackGenerator* generator) {
    delete generator;
}
