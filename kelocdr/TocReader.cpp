#include "kelocdr/TocReader.h"

#include "kelocdr/CcdrDriver.h"
#include "scsi/Buffer.h"

#include <algorithm>

int ReadTocAnswer(CCdrDriver* driver, int fullToc, int track, CTocAnswer* answer,
                  int probeTimeoutMs, int timeoutMs, const TocSizeRule& sizeRule) {
    BYTE header[4] = {};
    CBuffer* probe = GetBuffer(header, sizeof(header));
    if (!probe)
        return CDR_NO_BUFFER;
    int result = driver->ReadTOC(fullToc, track, probe, probeTimeoutMs);
    delete probe;
    if (result != 0)
        return result;

    int size = sizeRule ? sizeRule(header) : ((header[0] << 8) | header[1]) + 2;
    size = std::clamp(size, 4, 0xFFFF);
    answer->data.assign(size_t(size), 0);
    CBuffer* buffer = GetBuffer(answer->data.data(), answer->data.size());
    if (!buffer)
        return CDR_NO_BUFFER;
    result = driver->ReadTOC(fullToc, track, buffer, timeoutMs);
    delete buffer;
    if (result != 0)
        return result;
    int stated = ((answer->data[0] << 8) | answer->data[1]) + 2;
    answer->answered = std::min(stated, size);
    return 0;
}
