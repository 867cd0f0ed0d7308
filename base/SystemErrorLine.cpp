/*
 * Fills one description line from the first source that has text: the message file, the system,
 * then fallback.
 */
#include "base/SystemErrorLine.h"

#include "errlist/ErrorTable.h"
#include "platform/win32/Errors.h"

#include <cstring>

int SystemErrorLine(const CKeloError& error, char* buf, int size, const char* fallback) {
    if (!buf || size <= 0)
        return 0;
    // The buffer holds a valid empty string even if no source writes to it.
    buf[0] = '\0';
    if (error.MessageFileLine(buf, size) > 0)
        return static_cast<int>(strlen(buf));
    if (FormatSystemMessage(static_cast<DWORD>(error.GetError()), buf, static_cast<DWORD>(size)) >
        0) {
        // The system ends its texts with a line break; a description line has none.
        size_t length = strlen(buf);
        while (length > 0 && (buf[length - 1] == '\n' || buf[length - 1] == '\r'))
            buf[--length] = '\0';
        // A system text of line breaks alone is now empty, so fallback serves.
        if (length > 0)
            return static_cast<int>(length);
    }
    return ERRCopyLine(buf, size, fallback);
}
