#include "kelocdr/TocReader.h"

#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "kelocdr/CcdrDriver.h"
#include "scsi/Buffer.h"

#include <algorithm>
#include <span>

namespace {

// The stated length of a TOC answer and its two length bytes.
int AnswerBytes(std::span<const BYTE> data) {
    std::uint16_t stated = 0;
    return ReadBE16(data, mmc::toc::kDataLength, stated) ? stated + 2 : 0;
}

} // namespace

int ReadTocAnswer(CCdrDriver* driver, int fullToc, int track, CTocAnswer* answer,
                  int probeTimeoutMs, int timeoutMs, const TocSizeRule& sizeRule) {
    BYTE header[mmc::toc::kHeaderBytes] = {};
    CBuffer* probe = GetBuffer(header, sizeof(header));
    if (!probe)
        return CDR_NO_BUFFER;
    int result = driver->ReadTOC(fullToc, track, probe, probeTimeoutMs);
    delete probe;
    if (result != 0)
        return result;

    int size = sizeRule ? sizeRule(header) : AnswerBytes(header);
    size = std::clamp(size, 4, 0xFFFF);
    answer->data.assign(size_t(size), 0);
    CBuffer* buffer = GetBuffer(answer->data.data(), answer->data.size());
    if (!buffer)
        return CDR_NO_BUFFER;
    result = driver->ReadTOC(fullToc, track, buffer, timeoutMs);
    delete buffer;
    if (result != 0)
        return result;
    answer->answered = std::min(AnswerBytes(answer->data), size);
    return 0;
}
