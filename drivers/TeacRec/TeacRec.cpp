// The entry points of the TEAC recorder library.
#include "drivers/TeacRec/TeacModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_TeacDriveTable, g_TeacDriveCount)
