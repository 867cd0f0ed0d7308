#include "DataPump/TransferError.h"

#include "errlist/ErrorTable.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Volume.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct TransferText {
    int code;
    const char* text;
};

// clang-format off
constexpr TransferText kTexts[] = {
    {0,   "No Error"},
    {1,   "User aborted"},
    {2,   "Error opening file"},
    {3,   "Error closing file"},
    {4,   "Error reading file"},
    {5,   "Error reading cache file"},
    {-1,  "General Error"},
    {-2,  "Error: function not implemented"},
    {-3,  "Error: no user interface"},
    {-4,  "Error: phase error"},
    {-5,  "Error: not enough memory"},
    {-6,  "Error writing file"},
    {-7,  "Error opening cache file"},
    {-8,  "Error writing cache file"},
    {-9,  "Error: no driver"},
    {-10, "Wrong Version"},
    {-16, "Could not perform StartTrack"},
    {-17, "Could not perform ReadBuffer"},
    {-18, "Could not perform EndTrack"},
    {-19, "Could not perform Fixation"},
    {-20, "Could not perform Write"},
    {-21, "Error reading Audio"},
    {-22, "Cannot cache Audio-CD"},
    {-24, "Could not perform end of Disc At Once"},
    {-25, "Error reading Data"},
    {-26, "The track failed: the disc was left open, not closed or finalized"},
    {-27, "The file's size changed after the compilation was laid out"},
    {-28, "The track is longer than a CD holds: its addresses end at 99:59:74"},
};
// clang-format on

// The system's texts are longest at 400 characters.
constexpr int kSystemTextMax = 400;

} // namespace

CTransferError::CTransferError(const char* file, int line, int code)
    : CKeloError(file, line, code), m_nCode(code) {}

CTransferError::~CTransferError() = default;

const char* CTransferError::TableText(int code) {
    for (const TransferText& row : kTexts)
        if (row.code == code)
            return row.text;
    return nullptr;
}

int CTransferError::GetDescriptionLine(int line, char* buf, int size) const {
    if (!buf || size <= 0)
        return 0;
    if (line != 0)
        return ERRCopyLine(buf, size, "");
    if (MessageFileLine(buf, size) > 0)
        return static_cast<int>(strlen(buf));
    const char* text = TableText(m_nCode);
    if (text)
        return ERRCopyLine(buf, size, text);
    char unknown[48];
    snprintf(unknown, sizeof unknown, "%d %s", m_nCode, "Unknown error");
    return ERRCopyLine(buf, size, unknown);
}

CTransferFileError::CTransferFileError(const char* file, int line, int code, int systemError,
                                       const char* fileName)
    : CTransferError(file, line, code), m_nSystemError(systemError),
      m_pszFileName(fileName ? strdup(fileName) : nullptr) {}

CTransferFileError::~CTransferFileError() {
    free(m_pszFileName);
}

int CTransferFileError::GetDescriptionLine(int line, int detail, char* buf, int size) const {
    if (detail == 0) {
        const CKeloError* older = GetPrevious();
        if (older && older->GetTypeName() && strcmp(older->GetTypeName(), "WINPFILE") == 0 &&
            older->GetError() == m_nSystemError)
            return ERRCopyLine(buf, size, "");
    }
    return GetDescriptionLine(line, buf, size);
}

int CTransferFileError::GetDescriptionLine(int line, char* buf, int size) const {
    if (!buf || size <= 0)
        return 0;
    if (line == 1)
        return ERRCopyLine(buf, size, ShownPath(m_pszFileName).c_str());
    if (line != 0)
        return ERRCopyLine(buf, size, "");

    char text[kSystemTextMax + 1] = "";
    if (m_nSystemError == 0 ||
        FormatSystemMessage(static_cast<DWORD>(m_nSystemError), text, sizeof text) == 0)
        return CTransferError::GetDescriptionLine(0, buf, size);

    // The system ends its texts with a line break, which a description line does not carry;
    // a break inside the text is followed by a tab so that the continuation stands indented.
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = '\0';
    int out = 0;
    for (size_t i = 0; i < length && out < size - 1; ++i) {
        buf[out++] = text[i];
        if (text[i] == '\n' && out < size - 1)
            buf[out++] = '\t';
    }
    buf[out] = '\0';
    return out;
}
