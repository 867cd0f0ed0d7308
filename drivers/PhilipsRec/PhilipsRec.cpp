// The entry points of the Philips recorder library.
#include "drivers/PhilipsRec/PhilipsModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_PhilipsDriveTable, g_PhilipsDriveCount)
