// The record of a failed read of an NT disk partition; the code is a Win32 error.
#pragma once

#include "base/WinPFileError.h"
#include "errlist/KeloError.h"

class CNTPartReadFileError : public CKeloError {
public:
    CNTPartReadFileError(const char* file, int line, int code) : CKeloError(file, line, code) {}

    const char* GetTypeName() const override { return "NTPARTREADFILE"; }
    // Line 0: the message file, the system's text or "Unknown NTPartitionReadFile error".
    int GetDescriptionLine(int line, char* buf, int size) const override;
    using CKeloError::GetDescriptionLine;
    int Fatal() const override { return 1; }
    int GetErrorIcon() const override { return kIconFileError; }
};
