#include "Kelo/compilations/iso/IsoDocError.h"

#include "errlist/ErrorTable.h"

namespace {

// clang-format off
const ERRMSGENTRY kIsoDocRows[] = {
    { 0, 0, 0,          ""},
    {-1, 1, kIconError, "Error writing multisession info file!"},
    {-2, 1, kIconError, "Error inserting multisession info file into compilation!"},
    {-3, 1, kIconError, "Error recreating multisession CD stamp!"},
    {-4, 1, kIconError, "Fatal error while trying to read HFS data from SCSI harddisk!"},
    {-5, 1, kIconError, "Fatal error while trying to read boot image data!"},
    {-6, 1, kIconError, "The file is too large for an ISO 9660 compilation (at most 2 GB - 1 byte)."},
    {-7, 1, kIconError, "The folder cannot hold more than 65535 entries."},
    {-8, 0, kIconWarning, "The multisession marker of the disc points outside its track; it is ignored."},
    {-9, 0, kIconWarning, "A name of the disc cannot be taken as it stands; the entry was renamed:"},
    {-10, 0, kIconWarning, "More entries of the disc were renamed or left out; their number:"},
    {-11, 1, kIconError, "The disc holds more than 1048576 entries, or folders nested deeper than 1023 levels, which no compilation holds:"},
    {-12, 1, kIconError, "The name holds a backslash, which a compilation cannot keep; it is left out:"},
    {-13, 1, kIconError, "The folder cannot be read; what it holds is left out:"},
    {-14, 1, kIconError, "The folder lies deeper than the 1023 levels a compilation holds; it is left out:"},
    {-15, 0, kIconWarning, "Not a file or a folder (a pipe, a socket, a device or a link to nothing); it is left out:"},
    {-16, 0, kIconWarning, "The link leads back to a folder above it, whose copy would hold itself for ever; it is left out:"},
    {-17, 1, kIconError, "The HFS partition of the hybrid compilation holds no whole HFS volume; the disc is not written:"},
    {-18, 1, kIconError, "A folder of the disc cannot be read as a folder; the track cannot be continued:"},
};
// clang-format on

} // namespace

CIsoDocError::CIsoDocError(const char* file, int line, int code, std::string detail)
    : CKeloError(file, line, code), m_detail(std::move(detail)) {}

int CIsoDocError::GetDescriptionLine(int line, int, char* buf, int size) const {
    return GetDescriptionLine(line, buf, size);
}

int CIsoDocError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line == 0)
        return ERRTableLine(*this, ERRFindEntry(kIsoDocRows, GetError()), buf, size);
    if (line == 1)
        return ERRCopyLine(buf, size, m_detail.c_str());
    return ERRCopyLine(buf, size, "");
}

int CIsoDocError::Fatal() const {
    return ERRFindEntry(kIsoDocRows, GetError()).nFatal;
}

int CIsoDocError::GetErrorIcon() const {
    return ERRFindEntry(kIsoDocRows, GetError()).nIcon;
}
