// Resource ids of the CD-ROM autodetection dialogs.
#pragma once

// clang-format off
#define IDD_IDENTIFY_CDROM          296
// The ids of this dialog's controls run from here to 1630, with 1678 apart from them.
#define IDC_AD_WARNING              1620
#define IDC_AD_DRIVES_LABEL         1623
#define IDC_AD_DRIVES               1624
#define IDC_AD_BUS_LABEL            1625
#define IDC_AD_BUS                  1626
#define IDC_AD_SET_LABEL            1627
#define IDC_AD_SET                  1628
#define IDC_AD_ICON                 1629
#define IDC_AD_NOTE                 1630
// A new control for this dialog has to avoid 1678 as well as the run from 1620 to 1630.
#define IDC_AD_TRY_ALL              1678

#define IDD_CDROM_AUTODETECT        298
#define IDC_AD_INSERT_TEXT          1641
#define IDC_AD_INSERT_NOTES         1642

#define IDD_AUTODETECT_RESULTS      299
#define IDC_AD_DATA_LABEL           1644
#define IDC_AD_DATA_SPEED           1645
#define IDC_AD_DATA_UNIT            1646
// The two value groups are ordered differently: the data speed is its label plus 1, the audio
// speed its label plus 2, so neither id can be computed from the other group.
#define IDC_AD_AUDIO_LABEL          1647
#define IDC_AD_AUDIO_UNIT           1648
#define IDC_AD_AUDIO_SPEED          1649
#define IDC_AD_RESULT_NOTE          1650
#define IDC_AD_DRIVE_LABEL          1652
#define IDC_AD_DRIVE_NAME           1653
#define IDC_AD_SAVE_NOTE            1654

#define IDD_AUTODETECT_PROGRESS     300
#define IDC_AD_ACTIVITY             1655
#define IDC_AD_ACTIVITY_GROUP       1656
#define IDC_AD_HANG_NOTE            1657
#define IDC_AD_WHAT_NOTE            1658

#define IDD_DRIVE_PARAM_REQUEST     303
#define IDC_AD_EXPORT_TEXT          34600

// SCSI comes first here, while CommandSetRow counts IDE as 0 and SCSI as 1, so adding a row's bus
// to this id gives the wrong text.
#define IDS_AD_BUS_SCSI             34601 // "SCSI"
#define IDS_AD_BUS_IDE              34602 // "IDE"
#define IDS_AD_EXPORT_FILTER        34603
#define IDS_AD_EXPORTED             34604
// clang-format on
