// Resource ids of the disc tools: their dialogs, controls, texts and the icons of the disc tree.
#pragma once

// clang-format off

// Texts.
#define IDS_READ_ERROR_AT_BLOCK 58 // the display's read error, shared with the copy
#define IDS_CONTENT_KINDS 59
#define IDS_SAVE_AS_IMAGE 62
#define IDS_SAVE_AS_WAVE 63
#define IDS_TREE_NOT_WRITABLE 93
#define IDS_BLOCK_NOT_IN_TRACK 94
#define IDS_TREE_MB 4115 // "MB", of the drive code's script
#define IDS_TRACK_DATA_LINE 5049
#define IDS_TRACK_AUDIO_LINE 5050
#define IDS_SESSION_LINE 5052
#define IDS_ACCESSING_CD 61231
#define IDS_NO_CD_INSERTED 61232
#define IDS_MEDIUM_TYPES 61233
#define IDS_DISC_SIZES 61234
#define IDS_DISC_KINDS 61235
#define IDS_CANT_ACCESS_CD 61256
#define IDS_CD_EMPTY 61257
#define IDS_NOT_REWRITABLE 61270
#define IDS_ERASING_CDRW 61271
#define IDS_TRACK_MODES 61273
// The program's one "Insufficient memory" text, kept with the ISO compilation's strings.
#define IDS_TRK_NO_MEMORY 75
#define IDS_NO_DISK_SPACE 61279
#define IDS_TRK_LINKED 61280
#define IDS_TRK_READ_ERROR 61281
#define IDS_TRK_WRITE_ERROR 61282
#define IDS_TRK_OPTIONAL_TABLES 61283
#define IDS_TRK_CORRUPT 61284
#define IDS_TRK_BLOCK_SIZE 61285
#define IDS_TRK_ABORTED 61287
#define IDS_MODE1_ONLY 61291
#define IDS_NO_CDRFS 61292
#define IDS_UNKNOWN_DATA_TRACK 5051
#define IDS_NO_TRACK_END 61310
// The image file's filter and the title of its save dialog are the writing code's
// (IDS_IMAGE_FILTER, IDS_SAVE_IMAGE_TITLE of Kelo/compilation/burn).

// Icons of the disc tree, in the order of its image list.
#define IDI_TREE_DISC 240
#define IDI_TREE_SESSION 241
#define IDI_TREE_AUDIO 231
#define IDI_TREE_DATA 234
#define IDI_TREE_CDROM 233
#define IDI_TREE_XA 239
#define IDI_TREE_MIXED 235
#define IDI_TREE_ENHANCED 238
#define IDI_TREE_PHOTO 236

// CD-Info (and the dialogs of its family).
#define IDD_CD_INFO 112
#define IDC_CDINFO_REFRESH 1152
#define IDC_CDINFO_EJECT 1216
#define IDC_CDINFO_SAVE_TRACK 1150
#define IDC_CDINFO_DISC_TYPE_LABEL 1470
#define IDC_CDINFO_DISC_TYPE 1219
#define IDC_CDINFO_CD_TYPE_LABEL 1264
#define IDC_CDINFO_CD_TYPE 1220
#define IDC_CDINFO_SESSIONS_LABEL 1268
#define IDC_CDINFO_SESSIONS 1217
#define IDC_CDINFO_TRACKS_LABEL 1267
#define IDC_CDINFO_TRACKS 1218
#define IDC_CDINFO_TOTAL_LABEL 1265
#define IDC_CDINFO_TOTAL_TIME 1222
#define IDC_CDINFO_TOTAL_MB 1102
#define IDC_CDINFO_FREE_LABEL 1224
#define IDC_CDINFO_FREE_TIME 1020
#define IDC_CDINFO_FREE_MB 1223
#define IDC_CDINFO_UPC_LABEL 1266
#define IDC_CDINFO_UPC 1221
#define IDC_CDINFO_BARCODE_LABEL 1225
#define IDC_CDINFO_BARCODE 1096
#define IDC_CDINFO_ICON 1292
#define IDC_CDINFO_TREE 1176
#define IDC_CDINFO_HEAD_TRACK 1202
#define IDC_CDINFO_HEAD_START 1204
#define IDC_CDINFO_HEAD_LENGTH 1206

// Save Track: the CD-Info dialog with Cancel and the save options.
#define IDD_SAVE_TRACK 261
#define IDC_SAVE_TRACK_OPTIONS 1440

// Erase CD-RW.
#define IDD_ERASE_CDRW 254
#define IDC_ERASE_PROMPT 1491
#define IDC_ERASE_FULL 1361
#define IDC_ERASE_FULL_TEXT 1543
#define IDC_ERASE_QUICK 1463
#define IDC_ERASE_QUICK_TEXT 1544
#define IDC_ERASE_LAST_SESSION 1365
