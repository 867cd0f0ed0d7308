#include "kelocdr/SessionInfo.h"

#include "formats/Bytes.h"
#include "formats/mmc/Answers.h"
#include "kelocdr/CcdrDriver.h"
#include "kelocdr/CdrTimeouts.h"
#include "kelocdr/TocReader.h"

#include <algorithm>
#include <memory>
#include <span>

namespace {

using namespace mmc;

// A signed address from four bytes of an answer; 0 when they are not there.
int SessionAddressAt(std::span<const BYTE> answer, std::size_t offset) {
    std::uint32_t value = 0;
    return ReadBE32(answer, offset, value) ? int(value) : 0;
}

// The vendor session format answers READ TOC with this control byte.
constexpr int kVendorSessionControl = 128;

// Kind 4: sessions from READ TRACK INFORMATION of every track.
class CTrackSessionInfo : public CSessionInfo {
public:
    explicit CTrackSessionInfo(CCdrDriver* driver) {
        std::unique_ptr<CTrackInfo> tracks(driver->CreateTrackInfo(1));
        if (!tracks)
            return;
        int previousSession = -1;
        int result = 0;
        for (int i = 0; i < tracks->TrackCount(); ++i) {
            BYTE answer[trackinfo::kBytes] = {};
            result = driver->ReadTrackInfoCmd(tracks->TrackNumber(i), answer, sizeof(answer),
                                              kTimeoutCommandMs);
            if (result != 0)
                continue;
            if (answer[trackinfo::kSessionNumber] != previousSession) {
                m_sessions.push_back({answer[trackinfo::kTrackNumber],
                                      SessionAddressAt(answer, trackinfo::kStart), 0});
                previousSession = answer[trackinfo::kSessionNumber];
            }
        }
        if (result != 0)
            m_sessions.clear();
    }
    int SessionCount() override { return int(m_sessions.size()); }
    int UnfinishedSession() override { return 0; }
    int FirstTrack(int s) override { return Valid(s) ? m_sessions[size_t(s)].firstTrack : 0; }
    int Start(int s) override { return Valid(s) ? m_sessions[size_t(s)].start : 0; }
    int End(int s) override { return Valid(s) ? m_sessions[size_t(s)].end : 0; }

private:
    struct Session {
        int firstTrack;
        int start;
        int end;
    };
    bool Valid(int s) const { return s >= 0 && size_t(s) < m_sessions.size(); }
    std::vector<Session> m_sessions;
};

} // namespace

CFullTocSessionInfo::CFullTocSessionInfo(CCdrDriver* driver) {
    CTocAnswer toc;
    if (ReadTocAnswer(driver, 1, 0, &toc, kTimeoutCommandMs, kTimeoutCommandMs) != 0)
        return;
    const BYTE* data = toc.data.data();
    int count = int(data[toc::kLast]) - int(data[toc::kFirst]) + 1;
    if (count < 1)
        count = 1;
    m_sessions.resize(size_t(count));
    for (int offset = int(toc::kHeaderBytes); offset + int(toc::kFullBytes) <= toc.answered;
         offset += int(toc::kFullBytes)) {
        const BYTE* d = data + offset;
        // A session number of 0 names no session: the descriptor is skipped instead of being
        // filed under index -1.
        if (d[toc::kFullSession] == 0)
            continue;
        int index = std::min(int(d[toc::kFullSession]) - 1, count - 1);
        Session& session = m_sessions[size_t(index)];
        int point = d[toc::kFullPoint];
        // The point's address in BCD, as the drive gives it.
        Msf address{BYTE(FromBcd(d[toc::kFullPMinute])), BYTE(FromBcd(d[toc::kFullPSecond])),
                    BYTE(FromBcd(d[toc::kFullPFrame]))};
        if (point == toc::kPointFirstTrack) {
            session.firstTrack = address.minute;
            m_nSessionFormat = address.second;
        } else if (point == toc::kPointLastTrack || point == toc::kPointNextArea) {
            // not needed here
        } else if (point == toc::kPointLeadOut) {
            session.end = MsfToLba(address);
        } else if ((d[toc::kFullAdrControl] & 0xF0) == 0x10 && !session.startSeen) {
            session.start = MsfToLba(address);
            session.startSeen = true;
        }
    }
}

CVendorSessionInfo::CVendorSessionInfo(CCdrDriver* driver) {
    CTocAnswer toc;
    if (ReadTocAnswer(driver, 1, kVendorSessionControl, &toc, kTimeoutCommandMs,
                      kTimeoutCommandMs) != 0)
        return;
    m_data = std::move(toc.data);
    m_nAnswered = toc.answered;
}

CVendorSessionInfo::CVendorSessionInfo(std::vector<BYTE> data, int answered)
    : m_data(std::move(data)), m_nAnswered(std::clamp(answered, 0, int(m_data.size()))) {}

int CVendorSessionInfo::FirstTrack(int session) {
    return EntryFits(session) ? m_data[Entry(session) + 2] : 0;
}

int CVendorSessionInfo::Start(int session) {
    return EntryFits(session) ? SessionAddressAt(m_data, Entry(session) + 4) : 0;
}

int CVendorSessionInfo::End(int session) {
    return EntryFits(session + 1) && session >= 0 ? SessionAddressAt(m_data, Entry(session + 1))
                                                  : 0;
}

CSessionInfo* CreateSessionInfoOfKind(CCdrDriver* driver, int kind) {
    if (!driver)
        return nullptr;
    switch (kind) {
    case 2:
        return new CFullTocSessionInfo(driver);
    case 3:
        return new CVendorSessionInfo(driver);
    case 4:
        return new CTrackSessionInfo(driver);
    default:
        return nullptr;
    }
}
