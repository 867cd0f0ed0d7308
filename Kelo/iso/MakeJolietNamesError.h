// The record of a failed Joliet name check: the entries whose Joliet names, cut to 64
// characters, equal a sibling's. Line 0 is the message; line i names the i-th entry's source.
#pragma once

#include "errlist/KeloError.h"

#include <string>
#include <vector>

class CIsoListEntry;

class CMakeJolietNamesError : public CKeloError {
public:
    CMakeJolietNamesError(const char* file, int line);

    const char* GetTypeName() const override { return "MAKEJOLIETNAMES"; }
    int GetDescriptionLine(int line, int detail, char* buf, int size) const override;
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override { return 1; }
    int GetErrorIcon() const override { return kIconError; }

    // The entry's path is taken now: the record may outlive the entry.
    void AddEntry(CIsoListEntry* entry);
    const std::vector<std::string>& GetPaths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};
