/*
 * Removes the disk file while the WinPFile base still holds its path.
 */
#include "base/TempPFile.h"

TempPFile::~TempPFile() {
    Delete();
}
