// The exports of the Video-CD generator library.
#include "VideoCDSource/VideoCdGenerator.h"

#include <new>

CTrackGenerator* OpenGenerator() {
    return new (std::nothrow) CVideoCdGenerator;
}

void CloseGenerator(CTrackGenerator* generator) {
    delete generator;
}
