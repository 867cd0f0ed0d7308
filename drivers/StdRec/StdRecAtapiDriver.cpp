#include "drivers/StdRec/StdRecAtapiDriver.h"

#include "formats/mmc/Answers.h"
#include "scsi/Buffer.h"

#include <cstring>

namespace {

// The pause after a TEST UNIT READY that found the drive still busy.
constexpr DWORD kAtapiReadyPollPauseMs = 200;

} // namespace

CStdRecAtapiDriver::CStdRecAtapiDriver(int hostAdapter, int target)
    : CStdRecPacketDriver(hostAdapter, target) {
    m_bCloseWithWait = true;
}

CStdRecAtapiDriver::~CStdRecAtapiDriver() = default;

int CStdRecAtapiDriver::ReadTrackEntry(int track, int* start, int* length, int* dataMode) {
    if (!IsDiscOpen())
        return ReadTrackEntryFromToc(track, start, length, dataMode, false);
    return CStdRecDriver::ReadTrackEntry(track, start, length, dataMode);
}

int CStdRecAtapiDriver::ReadTOC(int fullToc, int startTrack, CBuffer* buffer, int timeoutMs) {
    if (startTrack == 0 && buffer) {
        BYTE* data = buffer->Lock();
        memset(data, 0, buffer->GetSize());
        buffer->Unlock();
        BYTE info[kDiscInfoBytes] = {};
        int result = ReadDiscInformation(info);
        if (result != 0)
            return result;
        // An empty disc has no TOC to ask for; the zeroed answer says so.
        using namespace mmc::discinfo;
        if ((info[kStatusByte] & kDiscStatusMask) == kDiscEmpty)
            return 0;
    }
    return CStdRecPacketDriver::ReadTOC(fullToc, startTrack, buffer, timeoutMs);
}

int CStdRecAtapiDriver::WaitReady(int, int timeoutMs) {
    return PollUnitReady(timeoutMs, kAtapiReadyPollPauseMs);
}
