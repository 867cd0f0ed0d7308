// The fuzz entry point of the audio compilation file: any bytes are loaded, and what loads is
// laid out and saved again, without a read beyond the input or an allocation the input does not
// pay for.
#include "Kelo/compilations/audio/AudioList.h"
#include "Kelo/compilations/audio/AudioListEntry.h"
#include "Kelo/compilations/audio/tests/AudioDocFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CAudioDoc doc;
    if (!audiodoc::LoadDoc(doc, data, size))
        return 0;
    for (int i = 0; i < doc.GetTracks().GetSize(); ++i) {
        TRACKINFO info;
        InitTrackInfo(&info);
        doc.GetTracks().GetEntry(i)->GetTrackInfo(&info);
    }
    audiodoc::SaveDoc(doc);
    return 0;
}
