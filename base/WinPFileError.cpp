/*
 * Keeps a failed file call's code and path, and turns them into description lines on request.
 */
#include "base/WinPFileError.h"

#include "base/SystemErrorLine.h"
#include "errlist/ErrorTable.h"
#include "platform/win32/Volume.h"

#include <cstdlib>
#include <cstring>

// The path is copied because the WinPFile that passes it frees its own string when it goes.
CWinPFileError::CWinPFileError(const char* file, int line, int code, const char* detail)
    : CKeloError(file, line, code), m_pszDetail(detail ? strdup(detail) : nullptr) {}

CWinPFileError::~CWinPFileError() {
    free(m_pszDetail);
}

int CWinPFileError::GetDescriptionLine(int line, char* buf, int size) const {
    switch (line) {
    case 0:
        return SystemErrorLine(*this, buf, size, "Unknown PFile error");
    case 1:
        return ERRCopyLine(buf, size, ShownPath(m_pszDetail).c_str());
    default:
        // Lines past the second are empty.
        return ERRCopyLine(buf, size, "");
    }
}
