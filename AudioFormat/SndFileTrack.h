// The decoder of one audio file over libsndfile, reading the file through the track's PFile.
#pragma once

#include "AudioFormat/AudioFormat.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <vector>

class PFile;

class CSndFileTrack : public CAudioTrack {
public:
    // Takes the file and the opened handle; both are released by the destructor.
    CSndFileTrack(std::unique_ptr<PFile> file, SNDFILE* handle, const SF_INFO& info);
    ~CSndFileTrack() override;
    CSndFileTrack(const CSndFileTrack&) = delete;
    CSndFileTrack& operator=(const CSndFileTrack&) = delete;

    int GetStatus() override { return kAudioTrackUsable; }
    unsigned GetLengthBlocks() override;
    int Read(void* buffer, unsigned bytes) override;
    int Seek(std::int64_t position) override;
    std::int64_t GetLengthBytes() override { return m_llDataBytes; }

private:
    // Decodes count frames from frame on into m_samples; false on a failure or a file that ends
    // before its stated length.
    bool Decode(std::int64_t frame, std::int64_t count);
    // Decodes count whole frames from frame on straight into to (2-byte aligned), as Decode does.
    bool DecodeInto(short* to, std::int64_t frame, std::int64_t count);

    std::unique_ptr<PFile> m_pFile;
    SNDFILE* m_pHandle = nullptr;
    std::int64_t m_llFrames = 0;
    std::int64_t m_llDataBytes = 0;
    std::int64_t m_llPosition = 0;  // byte position in the CD audio
    std::int64_t m_llNextFrame = 0; // the frame the handle reads next
    bool m_bFloatSource = false;    // a lossy coding, decoded from its floating-point samples
    std::vector<short> m_samples;
    std::vector<float> m_floats;
};

// The virtual I/O of libsndfile over a PFile; user data is the PFile.
SF_VIRTUAL_IO* PFileVirtualIo();
