// The recorder error records. Every failure a driver library detects, and every failure a
// caller reports through CDRDriver::LogError after a failed driver call, becomes a CCdrError
// whose code is the driver's negative result code. CCdrSenseError carries the drive's raw
// additional sense code and qualifier under the model family's type name, so that a section
// of the message file can explain a model's sense codes.
#pragma once

#include "errlist/KeloError.h"

// Result codes of the drivers; the table in CdrError.cpp gives their texts.
enum CdrResult : int {
    CDR_OK = 0,
    CDR_USER_ABORT = 1,
    CDR_UNSPECIFIED = -1,
    CDR_BAD_VERSION = -2,
    CDR_NOT_IMPLEMENTED = -3,
    CDR_NOT_SUPPORTED = -4,
    CDR_CAP_READ_ONLY = -14,
    CDR_CAP_UNKNOWN = -15,
    CDR_QUEUING_FAILED = -20,
    CDR_WAITQUEUE_FAILED = -21,
    CDR_ABORTQUEUE_FAILED = -22,
    CDR_NO_BUFFER = -23,
    CDR_PARAMETER = -100,
    CDR_INVALID_TRACKINFO = -101,
    CDR_INVALID_FIXINFO = -102,
    CDR_INVALID_TRACKMODE = -103,
    CDR_INVALID_PAUSE = -104,
    CDR_INTERNAL_STATE = -200,
    CDR_INVALID_WRITESTATE = -201,
    CDR_HOSTADAPTER = -300,
    CDR_TARGET = -400,
    CDR_ABORTED = -500,
    CDR_MAYBE_SCSI = -599,
    CDR_NO_SCSI_COMMAND = -999,
    CDR_SCSI_ERROR = -1000,
    CDR_BUFFER_UNDERRUN = -1013,
    CDR_NOT_READY_SEEK = -1093,
    CDR_ILLEGAL_MODE_FOR_TRACK = -1047,
    CDR_INVALID_BLOCK_ADDRESS = -1064,
    CDR_INVALID_FIELD = -1066,
    CDR_END_OF_USER_AREA = -1037,
    CDR_RESET_OCCURRED = -1114,
    CDR_POSITIONING = -1104,
    CDR_BUFFER_OVERFLOW = -1012,
    CDR_UNRECOVERABLE_READ = -1128,
    CDR_LINK_BLOCKS = -1074,
    CDR_LONG_OPERATION = -1169,
};

class CCdrError : public CKeloError {
public:
    CCdrError(const char* file, int line, int code);
    ~CCdrError() override;

    const char* GetTypeName() const override { return "CDR"; }
    using CKeloError::GetDescriptionLine;
    int GetDescriptionLine(int line, char* buf, int size) const override;
    int Fatal() const override;
    int GetErrorIcon() const override;

    // The text of a code from the module's own table (row 0 when it has none).
    static const char* TableText(int code);
};

class CCdrSenseError : public CCdrError {
public:
    // number = ASC x 256 + ASCQ; typeName = the model family text (capability 54), kept;
    // mappedCode = the driver code the sense was mapped to.
    CCdrSenseError(const char* file, int line, int number, const char* typeName,
                   int mappedCode = CDR_UNSPECIFIED);
    ~CCdrSenseError() override;

    const char* GetTypeName() const override { return m_pszTypeName; }
    // Line 0: the model's text for the sense from the message file, else the text of the code
    // the sense was mapped to ("Medium not present" for 3A/00), so that a sense the driver
    // knows never reads as an unspecified error. Fatal flag and icon are the mapped code's.
    int GetDescriptionLine(int line, char* buf, int size) const override;
    using CCdrError::GetDescriptionLine;
    int Fatal() const override;
    int GetErrorIcon() const override;
    int GetMappedCode() const { return m_nMappedCode; }

private:
    const char* m_pszTypeName;
    int m_nMappedCode;
};
