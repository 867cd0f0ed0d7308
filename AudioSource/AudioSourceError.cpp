/*
 * Turns a code of the audio generator into the text, fatal flag and icon of an error record. The
 * queries look the record's code up in one table, so a new code needs one row there and no change
 * to the methods. The record keeps its own copy of the detail text.
 */
#include "AudioSource/AudioSourceError.h"

#include "errlist/ErrorTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// clang-format off
const ERRMSGENTRY kAudioSourceRows[] = {
    {  0, 0, 0,                ""},
    {  1, 1, kIconError,       "User aborted"},
    {  2, 1, kIconFileProblem, "Error in missing file"},
    {  3, 1, kIconFileProblem, "Error wrong file type"},
    {  4, 1, kIconFileProblem, "Error: not a regular file (a folder, a pipe or a device)"},
    {  5, 1, kIconFileProblem, "Error: the file changed while the disc was written"},
    { -1, 1, kIconError,       "Unknown AudioSourceerator error"},
    { -2, 1, kIconError,       "Error in StartDisk"},
    { -3, 1, kIconError,       "Error in StartSession"},
    { -4, 1, kIconError,       "Error in StartTrack"},
    { -5, 1, kIconError,       "Error in Write"},
    { -6, 1, kIconError,       "Error in EndTrack"},
    { -7, 1, kIconError,       "Error in EndSession"},
    { -8, 1, kIconError,       "Error in EndDisk"},
    { -9, 1, kIconError,       "Error while generating disc at once data"},
    {-10, 1, kIconError,       "A CD holds at most 99 tracks"},
};
// clang-format on

} // namespace

// The copy lets a caller pass a temporary string, as the generator does with its track count; a
// null detail stays null.
CAudioSourceError::CAudioSourceError(const char* file, int line, int code, const char* detail)
    : CKeloError(file, line, code), m_pszDetail(detail ? strdup(detail) : nullptr) {}

CAudioSourceError::~CAudioSourceError() {
    // The text came from strdup, so it goes back through free, which also accepts the null of a
    // record without detail.
    free(m_pszDetail);
}

int CAudioSourceError::GetDescriptionLine(int line, char* buf, int size) const {
    switch (line) {
    case 0:
        return ERRTableLine(*this, ERRFindEntry(kAudioSourceRows, GetError()), buf, size);
    case 1:
        return ERRCopyLine(buf, size, m_pszDetail);
    default:
        return ERRCopyLine(buf, size, "");
    }
}

int CAudioSourceError::Fatal() const {
    return ERRFindEntry(kAudioSourceRows, GetError()).nFatal;
}

int CAudioSourceError::GetErrorIcon() const {
    return ERRFindEntry(kAudioSourceRows, GetError()).nIcon;
}
