// The disc fingerprint: it recognises a disc again. A stamp is read from the disc in a drive
// through its CDRDriver and holds the disc-information values, the number of tracks and
// sessions and one CTrackStamp per track, with the EDC of the first 64 KiB of every Mode 1 data
// track. An ISO compilation that continues a multisession disc keeps the stamp of that disc,
// stores it, and has the burn routine wait for a disc that begins with it.
//
// Archive form, one block of 56 + 28 x n bytes, integers little-endian; its container says that
// it follows and how many bytes it holds:
//   0-7   reserved            8-11  track count n     12-15 session count   16-19 reserved
//   20    application code    21-23 padding           24-27 write protected
//   28-31 hybrid disc         32-35 write-once disc   36-39 audio tracks    40-43 disc value 8
//   44-47 multi-volume        48-51 disc type         52-55 disc value 11
// then n track records of 28 bytes:
//   0-3   mode   4 control   5-7 padding   8-11 start block   12-15 length in blocks
//   16-19 track number   20-23 session number   24-27 checksum (0 = none)
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <memory>
#include <vector>

class CDRDriver;
class CTrackInfo;

// What a stamp throws.
enum EX_CDSTAMP {
    EX_CDSTAMP_NO_MEMORY = 0,
    EX_CDSTAMP_INVALID_ARGUMENT = 1, // also a stored block shorter than its track count says
    EX_CDSTAMP_NO_DISC_INFO = 3,     // no disc, session or track information from the driver
};

constexpr std::size_t kStampHeaderBytes = 56;
constexpr std::size_t kTrackStampBytes = 28;
// The bytes of each Mode 1 track that go into its checksum.
constexpr unsigned kStampChecksumBytes = 65536;

struct CTrackStamp {
    int mode = 14; // TRM_ILLEGAL_MODE until read
    BYTE control = 0;
    DWORD start = 0;
    DWORD length = 0;
    DWORD trackNumber = 0;
    DWORD sessionNumber = 0;
    DWORD checksum = 0; // EDC of the first 64 KiB of a Mode 1 track; 0 = none

    CTrackStamp() = default;
    // Reads track index of the disc; the checksum is left 0 when the data cannot be read.
    CTrackStamp(CDRDriver* driver, int index, int session, CTrackInfo* info);

    // Position, number, control and session; Mode 1 checksums only when both have one. The
    // length is not compared: a track that was the last one may be reported differently once
    // a session follows it.
    bool IsEqual(const CTrackStamp& other) const;
};

class CCDStamp {
public:
    // Reads the disc now in the drive. Leaves the error list as it was. Throws EX_CDSTAMP.
    explicit CCDStamp(CDRDriver* driver);
    // Rebuilds a stamp from an archive block at p of which bytesHeld bytes are held, and moves
    // p past it. Throws EX_CDSTAMP_INVALID_ARGUMENT when the block is shorter than its track
    // count needs (nothing beyond the held bytes is read).
    CCDStamp(const BYTE*& p, std::size_t bytesHeld);
    CCDStamp(const CCDStamp&) = delete;
    CCDStamp& operator=(const CCDStamp&) = delete;

    virtual ~CCDStamp();
    virtual int IsEqual(const CCDStamp& other) const;
    virtual int IsNotEqual(const CCDStamp& other) const;
    // Whether the disc that other describes begins with this stamp's disc (this is the older,
    // stored stamp; other the disc in the drive now).
    virtual int IsPrefixOf(const CCDStamp& other) const;
    virtual int IsEmpty() const;
    // Drops the track records; the session count stays.
    virtual void Clear();

    // 56 + 28 x track count.
    std::size_t GetSize() const;
    // Writes the archive block at p (GetSize bytes) and moves p past it; false, p where it was,
    // when a field could not be written.
    [[nodiscard]] bool Write(BYTE*& p) const;

    DWORD GetTrackCount() const { return m_nTracks; }
    DWORD GetSessionCount() const { return m_nSessions; }
    const CTrackStamp& GetTrack(DWORD index) const { return *m_tracks[index]; }

private:
    void SetDefaults();

    CDRDriver* m_pDriver = nullptr; // only while the stamp is read
    DWORD m_nTracks = 0;
    DWORD m_nSessions = 0;
    std::vector<std::unique_ptr<CTrackStamp>> m_tracks;
    BYTE m_nApplicationCode = 0;
    int m_nWriteProtected = 0;
    int m_nHybridDisc = 0;
    int m_nWriteOnceDisc = 0;
    int m_nAudioTracks = 0;
    int m_nDiscValue8 = 0;
    int m_nMultiVolume = 0;
    int m_nDiscType = -1;
    int m_nDiscValue11 = 255;
};
