#include "drivers/CDROM/ReaderDiscInfo.h"

#include "drivers/CDROM/CdRomDriver.h"
#include "formats/Bytes.h"
#include "kelocdr/CdrTimeouts.h"
#include "scsi/Buffer.h"

#include <cstring>

namespace {

constexpr int kHeaderBytes = 16;
// Point A0 of the raw TOC carries the disc type in its PSEC byte.
constexpr BYTE kPointFirstTrack = 0xA0;
constexpr std::size_t kRawTocHeader = 4;
constexpr std::size_t kRawTocEntry = 11;
constexpr std::size_t kEntryPoint = 3;
constexpr std::size_t kEntryPsec = 9;

} // namespace

CReaderDiscInfo::CReaderDiscInfo(CCdRomDriver* driver) {
    if (!driver)
        return;
    BYTE header[kHeaderBytes] = {};
    if (CBuffer* buffer = GetBuffer(header, sizeof(header))) {
        int result = driver->ModeSensePacket(0x01, buffer, kTimeoutCommandMs);
        delete buffer;
        if (result == 0 && (header[0] != 0 || header[1] != 0)) {
            m_bValid = true;
            m_header[0] = header[0];
            m_header[1] = header[1];
            m_nMediumType = header[2];
        }
    }
    CAPVALUE sessions = 0;
    if (driver->GetCapability(CDRCAP_SESSIONINFO, &sessions) != 0 || sessions != 2)
        return;
    BYTE toc[kRawTocHeader + 8 * kRawTocEntry] = {};
    CBuffer* buffer = GetBuffer(toc, sizeof(toc));
    if (!buffer)
        return;
    int result = driver->ReadTOC(1, 1, buffer, kTimeoutCommandMs);
    delete buffer;
    if (result != 0)
        return;
    for (std::size_t at = kRawTocHeader; at + kRawTocEntry <= sizeof(toc); at += kRawTocEntry) {
        if (toc[at + kEntryPoint] == kPointFirstTrack) {
            m_nTocDiscType = toc[at + kEntryPsec];
            break;
        }
    }
}

int CReaderDiscInfo::DiscSize() {
    if (!m_bValid)
        return -1;
    int size = m_nMediumType & 0x0F;
    if (size >= 1 && size <= 4)
        return 32;
    if (size >= 5 && size <= 8)
        return 0;
    return -1;
}

int CReaderDiscInfo::HybridDisc() {
    if (m_bValid && (m_nMediumType & 3) == 0)
        return m_nMediumType & 4;
    return 0;
}

int CReaderDiscInfo::DiscType() {
    if (m_nTocDiscType == 0x10)
        return kDiscTypeCdi;
    if (m_bValid && (m_nMediumType & 1))
        return m_nTocDiscType == 0x20 ? kDiscTypeXA : kDiscTypeData;
    if (m_bValid && (m_nMediumType & 2))
        return kDiscTypeAudio;
    return kDiscTypeUnknown;
}
