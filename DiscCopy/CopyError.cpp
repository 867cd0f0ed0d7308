#include "DiscCopy/CopyError.h"

#include "errlist/ErrorTable.h"

#include <cstdio>

namespace {

constexpr int kIconWarningMark = 240;
constexpr int kIconCopyright = 250;

// clang-format off
const ERRMSGENTRY kCopyRows[] = {
    {  1, 1, kIconError,       "User aborted"},
    { -1, 0, kIconCopyright,   "CD is copyrighted"},
    { -2, 1, kIconError,       "The cd copy is not supported"},
    { -3, 1, kIconError,       "Error writing image file "},
    { -4, 1, kIconError,       "not enough memory"},
    { -5, 1, kIconError,       "The CD will not fit onto a blank CD"},
    { -6, 1, kIconError,       "Not enough space in Kelo cache path to copy this CD"},
    { -7, 1, kIconError,       "Not enough space to save this wave file"},
    { -8, 1, kIconError,       "Invalid track info"},
    { -9, 1, kIconError,       "Invalid track mode"},
    {-10, 0, kIconWarningMark, "Warning: Unknown data format at "},
    {-11, 0, kIconWarningMark, "Warning: EDC, ECC Error at "},
    {-12, 1, kIconWarningMark, "Unrecoverable read error at "},
    {-13, 1, kIconError,       "Illegal select for audio track"},
    {-14, 1, kIconError,       "Analyzing CD failed"},
    {-15, 1, kIconError,       "This drive doesn't support audio extraction"},
    {-16, 0, kIconWarningMark, "Warning: Audio came in the other byte order, turned round from "},
    {-20, 1, kIconError,       "Error wrong file type"},
    {-21, 1, kIconError,       "Error in StartDisk"},
    {-22, 1, kIconError,       "Error in EndDisk"},
    {-23, 1, kIconError,       "Error in StartSession"},
    {-24, 1, kIconError,       "Error in EndSession"},
    {-25, 1, kIconError,       "Error in Write"},
    {-26, 1, kIconError,       "not enough memory"},
};
// clang-format on

// The first row is the fallback for a code without a row of its own.
const ERRMSGENTRY& Row(int code) {
    for (const ERRMSGENTRY& row : kCopyRows)
        if (row.nCode == code)
            return row;
    return kCopyRows[0];
}

} // namespace

std::string CopyBlockTime(long block) {
    long address = block + 150;
    if (address < 0)
        address = 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%02ld:%02ld.%02ld", address / 4500, (address / 75) % 60,
                  address % 75);
    return text;
}

CCopyError::CCopyError(const char* file, int line, int code) : CKeloError(file, line, code) {}

CCopyError* CCopyError::AtBlock(const char* file, int line, int code, long block) {
    auto* record = new CCopyError(file, line, code);
    record->m_detail = CopyBlockTime(block);
    return record;
}

CCopyError* CCopyError::WithText(const char* file, int line, int code, const char* text) {
    auto* record = new CCopyError(file, line, code);
    record->m_detail = text ? text : "";
    return record;
}

int CCopyError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line == 0)
        return ERRTableLine(*this, Row(GetError()), buf, size);
    if (line == 1)
        return ERRCopyLine(buf, size, m_detail.c_str());
    return ERRCopyLine(buf, size, "");
}

int CCopyError::Fatal() const {
    return Row(GetError()).nFatal;
}

int CCopyError::GetErrorIcon() const {
    return Row(GetError()).nIcon;
}
