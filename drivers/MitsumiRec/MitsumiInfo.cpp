#include "drivers/MitsumiRec/MitsumiInfo.h"

#include "interfaces/Capabilities.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/SessionInfo.h"
#include "scsi/Buffer.h"

#include <algorithm>

namespace {

// 0xEB with the full-TOC flag and this track sums the TOC up a session an entry.
constexpr int kSessionsTrack = 0x80;
constexpr int kInfoHeaderBytes = int(CVendorSessionInfo::kHeaderBytes);
constexpr int kInfoEntryBytes = int(CVendorSessionInfo::kEntryBytes);

// The framework's disc information of the mode header.
constexpr int kHeaderDiscInfo = 3;
// The framework's track information of the plain TOC.
constexpr int kTocTrackInfo = 4;

// One read of the session summary into data; 0 or the driver's code.
int ReadSessions(CCdrDriver* driver, BYTE* data, int bytes) {
    CBuffer* buffer = GetBuffer(data, unsigned(bytes));
    if (!buffer)
        return CDR_NO_BUFFER;
    const int result = driver->ReadTOC(1, kSessionsTrack, buffer, kTimeoutCommandMs);
    delete buffer;
    return result;
}

std::unique_ptr<CSessionInfo> SessionSummary(CCdrDriver* driver) {
    BYTE header[kInfoHeaderBytes] = {};
    if (!driver || ReadSessions(driver, header, kInfoHeaderBytes) != 0)
        return std::make_unique<CVendorSessionInfo>(std::vector<BYTE>(), 0);
    std::vector<BYTE> data(size_t(CMitsumiSessionInfo::AnswerBytes(header)), 0);
    if (ReadSessions(driver, data.data(), int(data.size())) != 0)
        return std::make_unique<CVendorSessionInfo>(std::vector<BYTE>(), 0);
    const int answered = int(data.size());
    return std::make_unique<CVendorSessionInfo>(std::move(data), answered);
}

} // namespace

CMitsumiDiscInfo::CMitsumiDiscInfo(CCdrDriver* driver)
    : m_base(CreateDiscInfoOfKind(driver, kHeaderDiscInfo)) {}

CMitsumiSessionInfo::CMitsumiSessionInfo(CCdrDriver* driver) : m_base(SessionSummary(driver)) {}

int CMitsumiSessionInfo::AnswerBytes(const BYTE* header) {
    const int closed = header[CVendorSessionInfo::kCountByte];
    const int unfinished = header[CVendorSessionInfo::kUnfinishedByte];
    const int entries = std::max(closed, unfinished) + (unfinished == closed + 1 ? 1 : 0);
    return kInfoHeaderBytes + kInfoEntryBytes * entries;
}

CMitsumiTrackInfo::CMitsumiTrackInfo(CCdrDriver* driver, int identifyModes)
    : m_base(CreateTrackInfoOfKind(driver, kTocTrackInfo, identifyModes)) {
    CorrectControls();
}

void CMitsumiTrackInfo::CorrectControls() {
    m_controls.clear();
    if (!m_base)
        return;
    for (int i = 0; i < m_base->TrackCount(); ++i) {
        int control = m_base->Control(i);
        // A track whose mode was not found keeps what the TOC says: taking it for data would
        // hand its audio to a data reader.
        const int mode = m_base->TrackMode(i);
        if (mode != TRM_ILLEGAL_MODE && mode != TRM_AUDIO_NOPRE && mode != TRM_AUDIO_PRE)
            control |= 4;
        m_controls.push_back(control);
    }
}

int CMitsumiTrackInfo::TrackKind(int i) {
    if (!Valid(i))
        return 0;
    return (m_controls[size_t(i)] & 4) ? kTrackKindData : kTrackKindAudio;
}

int CMitsumiTrackInfo::IdentifyModes(CDRDriver* driver) {
    const int result = m_base ? m_base->IdentifyModes(driver) : CDR_PARAMETER;
    CorrectControls();
    return result;
}

void DumpMitsumiSessionInfo(CSessionInfo* info, DriverTraceFn trace) {
    if (!info)
        return;
    if (!trace)
        trace = &CCdrDriver::Trace;
    const int sessions = info->SessionCount();
    trace("SessionCount      = %d\n", sessions);
    trace("UnfinishedSession = %d\n", info->UnfinishedSession());
    for (int i = 0; i < sessions; ++i) {
        trace("    Session %d:\n", i);
        trace("        FirstTrack %d\n", info->FirstTrack(i));
        trace("        Start      %ld\n", long(info->Start(i)));
        trace("        End        %ld\n", long(info->End(i)));
    }
}
