// The framework's session information of kind 2 (from the full TOC), shared with the disc
// information kinds that take the session format from it, and of kind 3 (the vendor session
// format), shared with the drivers that read that format their own way.
#pragma once

#include "kelocdr/DiscInfo.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <vector>

class CFullTocSessionInfo : public CSessionInfo {
public:
    explicit CFullTocSessionInfo(CCdrDriver* driver);

    int SessionCount() override { return int(m_sessions.size()); }
    int UnfinishedSession() override { return 0; }
    int FirstTrack(int session) override { return Valid(session) ? At(session).firstTrack : 0; }
    int Start(int session) override { return Valid(session) ? At(session).start : 0; }
    int End(int session) override { return Valid(session) ? At(session).end : 0; }

    // PSEC of point A0: the disc's session format; kSessionFormatUnknown when the TOC had none.
    int DiscSessionFormat() const { return m_nSessionFormat; }

private:
    struct Session {
        int firstTrack = 0;
        int start = 0;
        int end = 0;
        bool startSeen = false;
    };
    bool Valid(int session) const {
        return session >= 0 && std::size_t(session) < m_sessions.size();
    }
    const Session& At(int session) const { return m_sessions[std::size_t(session)]; }

    std::vector<Session> m_sessions;
    int m_nSessionFormat = kSessionFormatUnknown;
};

// Kind 3: the vendor session format. A 4-byte header (byte 2 the session count, byte 3 the
// unfinished session), then a 16-byte entry a session: its first track in byte 2, its start in
// bytes 4-7; where a session ends is read from the first four bytes of the entry after it.
class CVendorSessionInfo : public CSessionInfo {
public:
    // Read with READ TOC (full TOC, control byte 128): 4 bytes, then the stated length.
    explicit CVendorSessionInfo(CCdrDriver* driver);
    // An answer read by the caller: its bytes and how many of them the drive answered.
    CVendorSessionInfo(std::vector<BYTE> data, int answered);

    int SessionCount() override { return Byte(kCountByte); }
    int UnfinishedSession() override { return Byte(kUnfinishedByte); }
    int FirstTrack(int session) override;
    int Start(int session) override;
    int End(int session) override;

    static constexpr std::size_t kHeaderBytes = 4;
    static constexpr std::size_t kEntryBytes = 16;
    static constexpr std::size_t kCountByte = 2;
    static constexpr std::size_t kUnfinishedByte = 3;

private:
    int Byte(std::size_t i) const { return int(i) < m_nAnswered ? m_data[i] : 0; }
    static std::size_t Entry(int session) { return kHeaderBytes + kEntryBytes * size_t(session); }
    bool EntryFits(int session) const {
        return session >= 0 && Entry(session) + kEntryBytes <= size_t(m_nAnswered);
    }

    std::vector<BYTE> m_data;
    int m_nAnswered = 0;
};
