#include "Kelo/devices/Recorder.h"

#include "Kelo/devices/DeviceText.h"
#include "Kelo/devices/DevicesResource.h"
#include "Kelo/foundation/ui/LocaleFormat.h"
#include "formats/Bytes.h"

CString FormatBlockCount(long blocks, int flags) {
    if (flags & kBlocksLeadIn) {
        blocks += kMsfOffset; // counted from the start of the pregap of track 1
        flags |= kBlocksTime;
    }
    CLocaleFormat locale;
    CString text;
    if (flags & kBlocksTime) {
        // Before the pregap of track 1 the lead-in counts down from 99:59:74.
        const Msf msf = blocks < 0 ? LbaToMsf(static_cast<std::int32_t>(blocks - kMsfOffset))
                                   : BlocksToMsf(static_cast<std::uint32_t>(blocks));
        CString time;
        locale.FormatMSF(int(msf.minute), int(msf.second), int(msf.frame), time);
        text += time;
    }
    if (flags & kBlocksNewLine)
        text += '\n';
    if (flags & kBlocksMegabytes) {
        long long bytes = (long long)blocks * ((flags & kBlocksRaw) ? 2352 : 2048);
        CString size;
        size.Format("%04d", int(bytes >> 20));
        locale.FormatNumber(size, FALSE);
        text += size + LoadDeviceText(IDS_MB);
    }
    return text;
}
