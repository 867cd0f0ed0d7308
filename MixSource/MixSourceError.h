// The records of the mixed-mode generator.
#pragma once

#include "errlist/KeloError.h"

inline constexpr char kMixSourceName[] = "MixSource";

constexpr int kMixUserAbort = 1;
constexpr int kMixUnknown = -1;
constexpr int kMixNotMixed = -2; // the compilation is no mixed-mode compilation
constexpr int kMixNoAudio = -3;  // the audio part has no tracks
constexpr int kMixStartDisk = -4;
constexpr int kMixWrite = -5;
constexpr int kMixEndDisk = -6;
constexpr int kMixDaoLayout = -7;
constexpr int kMixNoWriteFormat = -8; // the recorder takes the data track in no form we make

class CMixSourceError : public CKeloError {
public:
    CMixSourceError(const char* file, int line, int code) : CKeloError(file, line, code) {}

    const char* GetTypeName() const override { return "MIXSOURCE"; }
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override;
    int GetErrorIcon() const override;
};
