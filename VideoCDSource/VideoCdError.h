// The records of the Video-CD generator: a code and, for an MPEG file it could not take, the
// file's name and what is wrong with it.
#pragma once

#include "errlist/KeloError.h"

inline constexpr char kVideoCdSourceName[] = "VideoCDSource";

constexpr int kVcdUserAbort = 1;
constexpr int kVcdUnknown = -1;
constexpr int kVcdNotVideoCd = -2; // the compilation is no Video-CD
constexpr int kVcdBadMpeg = -3;    // an MPEG file is no MPEG-1 system stream fit for a sector
constexpr int kVcdLayout = -4;     // the ISO part could not be laid out around the tracks
constexpr int kVcdEntries = -5;    // the entries table could not be filled
constexpr int kVcdTooLong = -6;    // the disc would pass 99:59:74
constexpr int kVcdStartDisk = -7;
constexpr int kVcdWrite = -8;
constexpr int kVcdEndDisk = -9;
constexpr int kVcdDaoLayout = -10;
constexpr int kVcdTooManyTracks = -11; // more MPEG tracks than the disc has tracks behind track 1
constexpr int kVcdNoWriteFormat = -12; // the recorder takes Mode 2 tracks in no form we make

class CVideoCdError : public CKeloError {
public:
    // detail is copied when not null.
    CVideoCdError(const char* file, int line, int code, const char* detail = nullptr);
    ~CVideoCdError() override;
    CVideoCdError(const CVideoCdError&) = delete;
    CVideoCdError& operator=(const CVideoCdError&) = delete;

    const char* GetTypeName() const override { return "VIDEOCDSOURCE"; }
    // Line 0: the table text; line 1: the detail; every other line empty.
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override;
    int GetErrorIcon() const override;

    const char* GetDetail() const { return m_pszDetail; }

private:
    char* m_pszDetail = nullptr;
};
