// Resource ids of the drive code: its texts and dialog templates with their controls.
#pragma once

// clang-format off
#define IDS_NOT_AVAILABLE           4008 // "Not Available"
#define IDS_CANT_LOAD_DRIVER        4024 // "Can't load Driver '%1'!"
#define IDS_NO_ASPI_SINGLE          4053 // manager missing, start-up choice of the recorder
#define IDS_NO_ASPI_SCAN            4055 // manager missing, the other bus scans
#define IDS_KBPS                    4114 // "KB/s"
#define IDS_MB                      4115 // "MB"
#define IDS_NO_RECORDER             4116 // "No recorder selected."
#define IDS_UNKNOWN                 5035 // "Unknown" (the program's table carries it)
#define IDS_AD_FAILED               61312
#define IDS_AD_IDE_GENERIC          61311
#define IDS_AD_STEP_CD_INFO         61313
#define IDS_AD_STEP_DATA_READ       61314
#define IDS_AD_STEP_AUDIO_READ      61315
#define IDS_AD_STEP_AUDIO_SPEED     61316
#define IDS_AD_STEP_DATA_SPEED      61317
#define IDS_AD_STEP_WAIT_READY      61318
#define IDS_AD_SAVE_FAILED          61319

#define IDD_WAIT_FOR_CD             218
#define IDC_WAIT_TEXT               1284
#define IDI_WAIT_FOR_CD             220

#define IDD_AUTO_INSERT             243
#define IDC_AIN_ICON                1369
#define IDC_AIN_TEXT                1370
#define IDC_AIN_TEXT2               1389
#define IDC_AIN_INSTALL             1462
#define IDC_AIN_TURN_OFF            1460
#define IDC_AIN_EXIT                1364
#define IDC_AIN_CONTINUE            1366

#define IDD_DISCONNECT              281
#define IDC_DISC_TEXT               1514
#define IDC_DISC_TURN_ON            1515
#define IDC_DISC_EXIT               1516
#define IDC_DISC_CONTINUE           1517

#define IDD_DISCONNECT_RESTART      282
#define IDC_DISCR_TEXT              1519
#define IDC_DISCR_TURN_ON           1520
#define IDC_DISCR_KEEP              1521
#define IDC_DISCR_RESTART           1522
// clang-format on
