// String ids of the ISO compilation model (the texts are in IsoStrings.rc).
#pragma once

#define IDS_ISO_INSERTING_FILES       4009
#define IDS_ISO_CANT_MOVE_ROOT        4025
#define IDS_ISO_MOVE_INTO_SUBFOLDER   4026
#define IDS_ISO_MOVE_NAME_CONFLICT    4047
#define IDS_ISO_ILLEGAL_DRAG          61290
#define IDS_ISO_NO_MEMORY             75
#define IDS_ISO_ADD_FILES_FILTER      4004
#define IDS_ISO_ADD_FILES_TITLE       408
#define IDS_ISO_REFRESH_COMPLETE      4002
