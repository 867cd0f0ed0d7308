// The records of the audio generator: a code and, for a track that could not be written, the
// name of its file.
#pragma once

#include "errlist/KeloError.h"

// Source name of every record of the audio generator.
inline constexpr char kAudioSourceName[] = "AudioSource";

// Codes of the audio generator.
constexpr int kAudioSourceUserAbort = 1;
constexpr int kAudioSourceMissingFile = 2;
constexpr int kAudioSourceWrongType = 3;
// A track whose source is a folder, a FIFO or a device.
constexpr int kAudioSourceNotAFile = 4;
// A disc-at-once track whose file changed after the session was laid out.
constexpr int kAudioSourceChangedFile = 5;
constexpr int kAudioSourceUnknown = -1;
constexpr int kAudioSourceStartDisk = -2;
constexpr int kAudioSourceStartSession = -3;
constexpr int kAudioSourceStartTrack = -4;
constexpr int kAudioSourceWrite = -5;
constexpr int kAudioSourceEndTrack = -6;
constexpr int kAudioSourceEndSession = -7;
constexpr int kAudioSourceEndDisk = -8;
constexpr int kAudioSourceDaoLayout = -9;
// More tracks than a CD numbers (99): refused before anything is written.
constexpr int kAudioSourceTooManyTracks = -10;
// The most tracks a CD holds.
constexpr int kMaxCdTracks = 99;

// The program's own icon for a file problem.
constexpr int kIconFileProblem = 246;

class CAudioSourceError : public CKeloError {
public:
    // detail (a file's name) is copied when not null.
    CAudioSourceError(const char* file, int line, int code, const char* detail);
    ~CAudioSourceError() override;
    CAudioSourceError(const CAudioSourceError&) = delete;
    CAudioSourceError& operator=(const CAudioSourceError&) = delete;

    const char* GetTypeName() const override { return "AUDIOSOURCE"; }
    // Line 0: the message-file or table text; line 1: the detail; every other line empty.
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override;
    int GetErrorIcon() const override;

    const char* GetDetail() const { return m_pszDetail; }

private:
    char* m_pszDetail = nullptr;
};
