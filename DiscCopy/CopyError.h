// The copy engine's error record, type "DISCCOPY". A record carries either the time of a block
// ("%02d:%02d.%02d", the block plus the 150 blocks before the first track) or a text as its
// second description line.
#pragma once

#include "errlist/KeloError.h"

#include <string>

class CCopyError : public CKeloError {
public:
    CCopyError(const char* file, int line, int code);
    // A record about a block of the disc.
    static CCopyError* AtBlock(const char* file, int line, int code, long block);
    // A record with a text of the host's or the engine's.
    static CCopyError* WithText(const char* file, int line, int code, const char* text);

    const char* GetTypeName() const override { return "DISCCOPY"; }
    int GetDescriptionLine(int line, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;
    int Fatal() const override;
    int GetErrorIcon() const override;

    const std::string& Detail() const { return m_detail; }

private:
    std::string m_detail;
};

// "mm:ss.ff" of a block address (the block plus 150).
std::string CopyBlockTime(long block);
