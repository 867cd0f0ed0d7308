#include "Kelo/devices/CDStamp.h"

#include "Kelo/devices/TrackFile.h"
#include "codec/SectorCodec.h"
#include "errlist/KeloError.h"
#include "formats/Bytes.h"
#include "interfaces/CdrDriver.h"
#include "kelocdr/DiscInfo.h"

#include <cstdint>
#include <new>
#include <span>

namespace {

// The information objects of one reading, deleted whatever happens.
struct DiscViews {
    CDiscInfo* disc = nullptr;
    CSessionInfo* sessions = nullptr;
    CTrackInfo* tracks = nullptr;
    ~DiscViews() {
        delete disc;
        delete sessions;
        delete tracks;
    }
};

} // namespace

CTrackStamp::CTrackStamp(CDRDriver* driver, int index, int session, CTrackInfo* info) {
    if (index < 0 || index > 99 || info == nullptr || driver == nullptr)
        throw EX_CDSTAMP_INVALID_ARGUMENT;
    sessionNumber = DWORD(session);
    trackNumber = DWORD(info->TrackNumber(index));
    mode = info->TrackMode(index);
    control = BYTE(info->Control(index));
    start = DWORD(info->Start(index));
    length = DWORD(info->Length(index));
    checksum = 0;
    if (mode != TRM_DATA_MODE1)
        return;

    std::unique_ptr<CTrackFile> file;
    std::unique_ptr<BYTE[]> buffer;
    try {
        file = std::make_unique<CTrackFile>(driver, start, start + length, 2048, 0, 0);
        buffer = std::make_unique<BYTE[]>(kStampChecksumBytes);
    } catch (const std::bad_alloc&) {
        throw EX_CDSTAMP_NO_MEMORY;
    }
    file->SetReadOptions(1, 0);
    unsigned read = 0;
    if (file->Seek(kPFileBegin, 0) != 0 ||
        file->Read(buffer.get(), kStampChecksumBytes, &read) != 0 || read < kStampChecksumBytes)
        return; // an unreadable track keeps no checksum
    unsigned long edc = 0;
    ComputeEDC(buffer.get(), int(kStampChecksumBytes), &edc);
    checksum = DWORD(edc);
}

bool CTrackStamp::IsEqual(const CTrackStamp& other) const {
    if (mode != other.mode || control != other.control || start != other.start ||
        trackNumber != other.trackNumber || sessionNumber != other.sessionNumber)
        return false;
    if (mode == TRM_DATA_MODE1 && checksum != 0 && other.checksum != 0)
        return checksum == other.checksum;
    return true;
}

void CCDStamp::SetDefaults() {
    m_nTracks = 0;
    m_nSessions = 0;
    m_tracks.clear();
    m_nApplicationCode = 0;
    m_nWriteProtected = 0;
    m_nHybridDisc = 0;
    m_nWriteOnceDisc = 0;
    m_nAudioTracks = 0;
    m_nDiscValue8 = 0;
    m_nMultiVolume = 0;
    m_nDiscType = -1;
    m_nDiscValue11 = 255;
}

CCDStamp::CCDStamp(CDRDriver* driver) : m_pDriver(driver) {
    if (driver == nullptr)
        throw EX_CDSTAMP_INVALID_ARGUMENT;
    SetDefaults();
    CKeloError* mark = CKeloError::GetLast();
    try {
        DiscViews views;
        views.disc = driver->CreateDiscInfo();
        if (views.disc == nullptr)
            throw EX_CDSTAMP_NO_DISC_INFO;
        m_nApplicationCode = BYTE(views.disc->ApplicationCode());
        m_nWriteProtected = views.disc->WriteProtected();
        m_nHybridDisc = views.disc->HybridDisc();
        m_nWriteOnceDisc = views.disc->WriteOnceDisc();
        m_nAudioTracks = views.disc->AudioTracks();
        m_nDiscValue8 = views.disc->DataTracks();
        m_nMultiVolume = views.disc->MultiVolume();
        m_nDiscType = views.disc->DiscType();
        m_nDiscValue11 = views.disc->SessionFormat();

        views.sessions = driver->CreateSessionInfo();
        views.tracks = driver->CreateTrackInfo(1);
        if (views.sessions == nullptr || views.tracks == nullptr)
            throw EX_CDSTAMP_NO_DISC_INFO;

        int count = views.tracks->TrackCount();
        if (count > 0) {
            try {
                m_tracks.resize(std::size_t(count));
            } catch (const std::bad_alloc&) {
                throw EX_CDSTAMP_NO_MEMORY;
            }
        }
        m_nTracks = DWORD(m_tracks.size());
        int session = 0;
        for (int i = 0; i < count; ++i) {
            if (views.tracks->TrackNumber(i) == views.sessions->FirstTrack(session))
                ++session;
            try {
                m_tracks[std::size_t(i)] =
                    std::make_unique<CTrackStamp>(driver, i, session, views.tracks);
            } catch (const std::bad_alloc&) {
                throw EX_CDSTAMP_NO_MEMORY;
            }
        }
        m_nSessions = DWORD(views.sessions->SessionCount());
    } catch (EX_CDSTAMP) {
        CKeloError::RollbackTo(mark);
        Clear();
        m_pDriver = nullptr;
        throw;
    }
    CKeloError::RollbackTo(mark);
    m_pDriver = nullptr;
}

CCDStamp::CCDStamp(const BYTE*& p, std::size_t bytesHeld) {
    SetDefaults();
    if (p == nullptr || bytesHeld < kStampHeaderBytes)
        throw EX_CDSTAMP_INVALID_ARGUMENT;
    const std::span<const BYTE> bytes(p, bytesHeld);
    // A field outside the bytes held is a block that cannot be read.
    auto field = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        if (!ReadLE32(bytes, at, value))
            throw EX_CDSTAMP_INVALID_ARGUMENT;
        return value;
    };
    DWORD count = field(8);
    // The block has no length of its own: its track count must fit the bytes its container
    // holds, or it is not read at all.
    if (std::uint64_t(count) * kTrackStampBytes > bytesHeld - kStampHeaderBytes)
        throw EX_CDSTAMP_INVALID_ARGUMENT;

    m_nSessions = field(12);
    m_nApplicationCode = bytes[20];
    m_nWriteProtected = int(field(24));
    m_nHybridDisc = int(field(28));
    m_nWriteOnceDisc = int(field(32));
    m_nAudioTracks = int(field(36));
    m_nDiscValue8 = int(field(40));
    m_nMultiVolume = int(field(44));
    m_nDiscType = int(field(48));
    m_nDiscValue11 = int(field(52));
    std::size_t at = kStampHeaderBytes;
    try {
        m_tracks.reserve(count);
        for (DWORD i = 0; i < count; ++i, at += kTrackStampBytes) {
            auto track = std::make_unique<CTrackStamp>();
            track->mode = int(field(at));
            track->control = bytes[at + 4];
            track->start = field(at + 8);
            track->length = field(at + 12);
            track->trackNumber = field(at + 16);
            track->sessionNumber = field(at + 20);
            track->checksum = field(at + 24);
            m_tracks.push_back(std::move(track));
        }
    } catch (const std::bad_alloc&) {
        m_tracks.clear();
        throw EX_CDSTAMP_NO_MEMORY;
    }
    m_nTracks = count;
    p += at;
}

CCDStamp::~CCDStamp() = default;

std::size_t CCDStamp::GetSize() const {
    return kStampHeaderBytes + kTrackStampBytes * std::size_t(m_nTracks);
}

bool CCDStamp::Write(BYTE*& p) const {
    const std::span<BYTE> out(p, GetSize());
    std::fill(out.begin(), out.end(), BYTE(0));
    if (!PutLE32(out, 8, m_nTracks) || !PutLE32(out, 12, m_nSessions) ||
        !PutU8(out, 20, m_nApplicationCode) || !PutLE32(out, 24, DWORD(m_nWriteProtected)) ||
        !PutLE32(out, 28, DWORD(m_nHybridDisc)) || !PutLE32(out, 32, DWORD(m_nWriteOnceDisc)) ||
        !PutLE32(out, 36, DWORD(m_nAudioTracks)) || !PutLE32(out, 40, DWORD(m_nDiscValue8)) ||
        !PutLE32(out, 44, DWORD(m_nMultiVolume)) || !PutLE32(out, 48, DWORD(m_nDiscType)) ||
        !PutLE32(out, 52, DWORD(m_nDiscValue11)))
        return false;
    std::size_t at = kStampHeaderBytes;
    for (DWORD i = 0; i < m_nTracks; ++i, at += kTrackStampBytes) {
        const CTrackStamp& track = *m_tracks[i];
        if (!PutLE32(out, at, DWORD(track.mode)) || !PutU8(out, at + 4, track.control) ||
            !PutLE32(out, at + 8, track.start) || !PutLE32(out, at + 12, track.length) ||
            !PutLE32(out, at + 16, track.trackNumber) ||
            !PutLE32(out, at + 20, track.sessionNumber) || !PutLE32(out, at + 24, track.checksum))
            return false;
    }
    p += at;
    return true;
}

int CCDStamp::IsEqual(const CCDStamp& other) const {
    if (m_nTracks != other.m_nTracks || m_nSessions != other.m_nSessions ||
        m_nApplicationCode != other.m_nApplicationCode ||
        m_nWriteProtected != other.m_nWriteProtected || m_nHybridDisc != other.m_nHybridDisc ||
        m_nWriteOnceDisc != other.m_nWriteOnceDisc || m_nAudioTracks != other.m_nAudioTracks ||
        m_nDiscValue8 != other.m_nDiscValue8 || m_nMultiVolume != other.m_nMultiVolume ||
        m_nDiscType != other.m_nDiscType || m_nDiscValue11 != other.m_nDiscValue11)
        return 0;
    for (DWORD i = 0; i < m_nTracks; ++i) {
        if (!m_tracks[i]->IsEqual(*other.m_tracks[i]))
            return 0;
    }
    return 1;
}

int CCDStamp::IsNotEqual(const CCDStamp& other) const {
    return !IsEqual(other);
}

int CCDStamp::IsPrefixOf(const CCDStamp& other) const {
    if (m_nTracks > other.m_nTracks || m_nSessions > other.m_nSessions)
        return 0;
    if (m_nTracks == other.m_nTracks && m_nSessions == other.m_nSessions)
        return IsEqual(other);
    for (DWORD i = 0; i < m_nTracks; ++i) {
        if (!m_tracks[i]->IsEqual(*other.m_tracks[i]))
            return 0;
    }
    return 1;
}

int CCDStamp::IsEmpty() const {
    return m_nTracks == 0 && m_nSessions == 0;
}

void CCDStamp::Clear() {
    m_tracks.clear();
    m_nTracks = 0;
}
