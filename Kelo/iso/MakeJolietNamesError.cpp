#include "Kelo/iso/MakeJolietNamesError.h"

#include "Kelo/iso/IsoListEntry.h"
#include "errlist/ErrorTable.h"

namespace {

const ERRMSGENTRY kJolietRows[] = {
    {0, 0, 0, ""},
    {-3, 1, kIconError, "Joliet names of these files are not unique when cut to 64 characters:"},
};

} // namespace

CMakeJolietNamesError::CMakeJolietNamesError(const char* file, int line)
    : CKeloError(file, line, -3) {}

void CMakeJolietNamesError::AddEntry(CIsoListEntry* entry) {
    m_paths.push_back(entry->GetSourcePath().Str());
}

int CMakeJolietNamesError::GetDescriptionLine(int line, int, char* buf, int size) const {
    return GetDescriptionLine(line, buf, size);
}

int CMakeJolietNamesError::GetDescriptionLine(int line, char* buf, int size) const {
    if (GetError() != -3 || line < 0)
        return ERRCopyLine(buf, size, "");
    if (line == 0)
        return ERRTableLine(*this, ERRFindEntry(kJolietRows, GetError()), buf, size);
    if (static_cast<size_t>(line) <= m_paths.size())
        return ERRCopyLine(buf, size, m_paths[line - 1].c_str());
    return ERRCopyLine(buf, size, "");
}
