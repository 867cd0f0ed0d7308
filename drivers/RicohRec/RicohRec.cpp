// The entry points of the Ricoh recorder library.
#include "drivers/RicohRec/RicohModels.h"
#include "kelocdr/CdrCodes.h"
#include "kelocdr/DriveTable.h"

CDR_DRIVER_LIBRARY(g_RicohDriveTable, g_RicohDriveCount)
