// The exports of the audio generator library.
#include "AudioSource/AudioTrackGenerator.h"

#include <new>

CTrackGenerator* OpenGenerator() {
    return new (std::nothrow) CAudioTrackGenerator;
}

void CloseGenerator(CTrackGenerator* generator) {
    delete generator;
}
