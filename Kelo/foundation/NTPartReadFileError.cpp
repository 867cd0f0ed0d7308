#include "Kelo/foundation/NTPartReadFileError.h"

#include "base/SystemErrorLine.h"
#include "errlist/ErrorTable.h"

int CNTPartReadFileError::GetDescriptionLine(int line, char* buf, int size) const {
    if (line == 0)
        return SystemErrorLine(*this, buf, size, "Unknown NTPartitionReadFile error");
    return ERRCopyLine(buf, size, "");
}
