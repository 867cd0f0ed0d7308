// The entry points of the Sony recorder library.
#include "drivers/SonyRec/SonyModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_SonyDriveTable, g_SonyDriveCount)
