/*
 * Turns a Video-CD error code into text, severity and icon by looking it up in one static table.
 * The record keeps only the code and an optional detail string; each query searches the table
 * again, so a new code needs its own row here.
 */
#include "VideoCDSource/VideoCdError.h"

#include "errlist/ErrorTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Used by the -3 row alone, the code recorded with an MPEG file's name as detail.
constexpr int kIconFileProblem = 246;

// clang-format off
const ERRMSGENTRY kVideoCdRows[] = {
    {  0, 0, 0,                ""},
    {  1, 1, kIconError,       "User aborted"},
    { -1, 1, kIconError,       "Unknown Video-CD generator error"},
    { -2, 1, kIconError,       "The compilation is not a Video-CD"},
    { -3, 1, kIconFileProblem, "An MPEG file cannot be written to a Video-CD"},
    { -4, 1, kIconError,       "The ISO 9660 track of the Video-CD cannot be laid out"},
    { -5, 1, kIconError,       "The entries table of the Video-CD cannot be filled"},
    { -6, 1, kIconError,       "The Video-CD is longer than a disc can be"},
    { -7, 1, kIconError,       "Error in StartDisk"},
    { -8, 1, kIconError,       "Error while writing a track"},
    { -9, 1, kIconError,       "Error in EndDisk"},
    {-10, 1, kIconError,       "Error while generating disc at once data"},
    {-11, 1, kIconError,       "A Video-CD holds at most 98 MPEG tracks behind its ISO 9660 track"},
    {-12, 1, kIconError,       "The recorder cannot write the Mode 2 tracks of a Video-CD disc-at-once"},
};
// clang-format on

} // namespace

CVideoCdError::CVideoCdError(const char* file, int line, int code, const char* detail)
    : CKeloError(file, line, code), m_pszDetail(detail ? strdup(detail) : nullptr) {}

// strdup allocated the detail with malloc, hence free and not delete; a null detail is harmless
// here.
CVideoCdError::~CVideoCdError() {
    free(m_pszDetail);
}

int CVideoCdError::GetDescriptionLine(int line, char* buf, int size) const {
    switch (line) {
    case 0:
        return ERRTableLine(*this, ERRFindEntry(kVideoCdRows, GetError()), buf, size);
    case 1:
        return ERRCopyLine(buf, size, m_pszDetail);
    default:
        return ERRCopyLine(buf, size, "");
    }
}

// Each row except code 0 carries 1, so even a user abort (code 1) reports as fatal.
int CVideoCdError::Fatal() const {
    return ERRFindEntry(kVideoCdRows, GetError()).nFatal;
}

int CVideoCdError::GetErrorIcon() const {
    return ERRFindEntry(kVideoCdRows, GetError()).nIcon;
}
