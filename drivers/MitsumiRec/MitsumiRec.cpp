// The entry points of the Mitsumi recorder library.
#include "drivers/MitsumiRec/MitsumiModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_MitsumiDriveTable, g_MitsumiDriveCount)
