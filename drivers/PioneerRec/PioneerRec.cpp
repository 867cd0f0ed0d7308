// The entry points of the Pioneer recorder library.
#include "drivers/PioneerRec/PioneerModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_PioneerDriveTable, g_PioneerDriveCount)
