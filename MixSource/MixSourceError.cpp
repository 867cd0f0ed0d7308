/*
 * Turns the generator's error codes into message text, icon and fatal flag. All three methods look
 * the code up in the same table through ERRFindEntry, so the three always come from one row, and a
 * new code needs a row here besides its constant.
 */
#include "MixSource/MixSourceError.h"

#include "errlist/ErrorTable.h"

namespace {

// clang-format off
const ERRMSGENTRY kMixRows[] = {
    {  0, 0, 0,          ""},
    {  1, 1, kIconError, "User aborted"},
    { -1, 1, kIconError, "Unknown mixed-mode generator error"},
    { -2, 1, kIconError, "The compilation is not a mixed-mode compilation"},
    { -3, 1, kIconError, "The audio part of the mixed-mode compilation has no tracks"},
    { -4, 1, kIconError, "Error in StartDisk"},
    { -5, 1, kIconError, "Error while writing a track"},
    { -6, 1, kIconError, "Error in EndDisk"},
    { -7, 1, kIconError, "Error while generating disc at once data"},
    { -8, 1, kIconError, "The recorder cannot write the data track of a mixed-mode disc disc-at-once"},
};
// clang-format on

} // namespace

int CMixSourceError::GetDescriptionLine(int line, char* buf, int size) const {
    return line == 0 ? ERRTableLine(*this, ERRFindEntry(kMixRows, GetError()), buf, size)
                     : ERRCopyLine(buf, size, "");
}

int CMixSourceError::Fatal() const {
    return ERRFindEntry(kMixRows, GetError()).nFatal;
}

int CMixSourceError::GetErrorIcon() const {
    return ERRFindEntry(kMixRows, GetError()).nIcon;
}
