// The record of a failed file call: the code is a Win32 error, the detail the file's path.
#pragma once

#include "errlist/KeloError.h"

// The icon of file and partition errors, a resource of the main program.
constexpr int kIconFileError = 30;

class CWinPFileError : public CKeloError {
public:
    CWinPFileError(const char* file, int line, int code, const char* detail);
    ~CWinPFileError() override;
    CWinPFileError(const CWinPFileError&) = delete;
    CWinPFileError& operator=(const CWinPFileError&) = delete;

    const char* GetTypeName() const override { return "WINPFILE"; }
    // Line 0: the message file, the system's text or "Unknown PFile error"; line 1: the path.
    int GetDescriptionLine(int line, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;
    int Fatal() const override { return 1; }
    int GetErrorIcon() const override { return kIconFileError; }

    const char* GetDetail() const { return m_pszDetail; }

private:
    char* m_pszDetail = nullptr;
};
