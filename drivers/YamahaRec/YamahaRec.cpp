// The entry points of the Yamaha recorder library.
#include "drivers/YamahaRec/YamahaModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_YamahaDriveTable, g_YamahaDriveCount)
