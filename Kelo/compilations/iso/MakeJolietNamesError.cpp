#include "Kelo/compilations/iso/MakeJolietNamesError.h"

#include "errlist/ErrorTable.h"
#include "platform/afx/CString.h"

namespace {

const ERRMSGENTRY kJolietRows[] = {
    {0, 0, 0, ""},
    {CMakeJolietNamesError::kShortened, 0, kIconWarning,
     "Joliet names longer than 64 characters were shortened, and characters that Joliet does "
     "not allow in names became \"_\":"},
};

} // namespace

CMakeJolietNamesError::CMakeJolietNamesError(const char* file, int line, int code)
    : CKeloError(file, line, code) {}

void CMakeJolietNamesError::AddShortened(const CString& path, const std::string& name) {
    m_lines.push_back(std::string(path.Str()) + " -> " + name);
}

int CMakeJolietNamesError::GetDescriptionLine(int line, int, char* buf, int size) const {
    return GetDescriptionLine(line, buf, size);
}

int CMakeJolietNamesError::GetDescriptionLine(int line, char* buf, int size) const {
    if (GetError() != kShortened || line < 0)
        return ERRCopyLine(buf, size, "");
    if (line == 0)
        return ERRTableLine(*this, ERRFindEntry(kJolietRows, GetError()), buf, size);
    if (static_cast<size_t>(line) <= m_lines.size())
        return ERRCopyLine(buf, size, m_lines[line - 1].c_str());
    return ERRCopyLine(buf, size, "");
}
