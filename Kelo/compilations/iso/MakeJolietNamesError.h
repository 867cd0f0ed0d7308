// The warning of the Joliet name pass: the entries whose Joliet names were longer than 64
// characters and were shortened (extension kept, numbered where a sibling has the name), or held
// characters that Joliet does not allow, which became "_" (numbered the same way). Line 0
// is the message; line i names the i-th entry by its path in the compilation and its new name.
#pragma once

#include "errlist/KeloError.h"

#include <string>
#include <vector>

class CString;

class CMakeJolietNamesError : public CKeloError {
public:
    static constexpr int kShortened = -4;

    CMakeJolietNamesError(const char* file, int line, int code = kShortened);

    const char* GetTypeName() const override { return "MAKEJOLIETNAMES"; }
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    int GetDescriptionLine(int line, char* buf, int size) const override;
    // The names are shortened and the write goes on.
    int Fatal() const override { return 0; }
    int GetErrorIcon() const override { return kIconWarning; }

    // path: the entry's path in the compilation with its whole name; name: the shortened name.
    void AddShortened(const CString& path, const std::string& name);
    const std::vector<std::string>& GetLines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};
