// Resource ids of the ISO compilation's property pages: the five ISO pages, the boot page and
// the hybrid page, with their controls and texts.
#pragma once

// clang-format off
#define IDD_ISO_INFO                155
#define IDD_ISO_DESCRIPTOR          156
#define IDD_ISO_FILE_OPTIONS        157
#define IDD_ISO_DATES               202
#define IDD_ISO_MULTISESSION        268
#define IDD_ISO_BOOT                291
#define IDD_ISO_HYBRID              295

// "Info"
#define IDC_INFO_ON_CD              1498
#define IDC_INFO_ON_CD_LABEL        1547
#define IDC_INFO_TO_WRITE           1499
#define IDC_INFO_TO_WRITE_LABEL     1548
#define IDC_INFO_TOTAL_SIZE         1049
#define IDC_INFO_FILES              1053
#define IDC_INFO_CREATED            1114
#define IDC_INFO_CHANGED            1098
#define IDC_INFO_WRITTEN            1063
#define IDC_INFO_WRITTEN_LABEL      1237

// "Volume Descriptor"
#define IDC_VD_LABEL                1374
#define IDC_VD_SYSTEM               1062
#define IDC_VD_VOLUME_SET           1065
#define IDC_VD_PUBLISHER            1066
#define IDC_VD_PREPARER             1067
#define IDC_VD_APPLICATION          1068
#define IDC_VD_COPYRIGHT            1069
#define IDC_VD_ABSTRACT             1022
#define IDC_VD_BIBLIOGRAPHIC        1064

// "File Options"
#define IDC_FO_LEVEL1               1184
#define IDC_FO_LEVEL2               1185
#define IDC_FO_MODE1                1676
#define IDC_FO_MODE2                1675
#define IDC_FO_FORMAT_GROUP         1677
#define IDC_FO_CHARSET_GROUP        1285
#define IDC_FO_ISO9660              1286
#define IDC_FO_DOS                  1287
#define IDC_FO_ASCII                1288
#define IDC_FO_JOLIET               1290
#define IDC_FO_JOLIET_NOTE          1545
#define IDC_FO_DEEP_PATHS           1145
#define IDC_FO_LONG_PATHS           1142
#define IDC_FO_WARNING              1387

// "Dates"
#define IDC_DT_CREATION_DATE        1174
#define IDC_DT_CREATION_TIME        1175
#define IDC_DT_MODIFICATION_DATE    1044
#define IDC_DT_MODIFICATION_TIME    1169
#define IDC_DT_EFFECTIVE_DATE       1048
#define IDC_DT_EFFECTIVE_TIME       1172
#define IDC_DT_EXPIRATION_DATE      1046
#define IDC_DT_EXPIRATION_TIME      1378
#define IDC_DT_FROM_FILE            1164
#define IDC_DT_CURRENT              1166
#define IDC_DT_FIXED                1167
#define IDC_DT_FIXED_DATE           1042
#define IDC_DT_FIXED_TIME           1168

// "Multisession"
#define IDC_MS_START                1363
#define IDC_MS_CONTINUE             1464
#define IDC_MS_NONE                 1439
#define IDC_MS_GROUP                1536
#define IDC_MS_REPLACE              1424
#define IDC_MS_KIND_ARCHIVE         1530
#define IDC_MS_KIND_DATE            1531
#define IDC_MS_KIND_CONTENT         1532
#define IDC_MS_KIND_ALWAYS          1533
#define IDC_MS_REMOVE_DELETED       1534
#define IDC_MS_ADD_NEW              1085
#define IDC_MS_ALWAYS_ASK           1431
#define IDC_MS_OPTIONS_GROUP        1535

// "Boot"
#define IDC_BOOT_FROM_DRIVE         1581
#define IDC_BOOT_FROM_FILE          1583
#define IDC_BOOT_DRIVES             1582
#define IDC_BOOT_IMAGE_PATH         1587
#define IDC_BOOT_BROWSE             1584
#define IDC_BOOT_SOURCE_GROUP       1585
#define IDC_BOOT_EXPERT             1592
#define IDC_BOOT_EXPERT_GROUP       1586
#define IDC_BOOT_EMULATION_LABEL    1588
#define IDC_BOOT_EMULATION          1580
#define IDC_BOOT_MESSAGE_LABEL      1679
#define IDC_BOOT_MESSAGE            1680
#define IDC_BOOT_SEGMENT_LABEL      1589
#define IDC_BOOT_SEGMENT            1591
#define IDC_BOOT_SECTORS_LABEL      1590
#define IDC_BOOT_SECTORS            1072
#define IDC_BOOT_NO_DRIVES          1593

// "Hybrid"
#define IDC_HY_LIST                 1612
#define IDC_HY_COL_ADAPTER          1613
#define IDC_HY_COL_DEVICE           1614
#define IDC_HY_COL_NAME             1615
#define IDC_HY_COL_SIZE             1617
#define IDC_HY_SELECT_TEXT          1618
#define IDC_HY_DISK_TEXT            1619
#define IDC_HY_FIT_TEXT             1616
// Until hard disks are scanned for HFS partitions the page offers HFS volume image files.
#define IDC_HY_ADD_IMAGE            34300

// Texts
#define IDS_ISO_NEVER               4001 // its text is in the ISO dialogs' script
#define IDS_ISO_CALCULATING_SIZE    4028
#define IDS_ISO_ENTER_LABEL         5024
#define IDS_ISO_BAD_LOAD_SEGMENT    4067
#define IDS_ISO_NO_SMALL_DRIVES     6005
#define IDS_ISO_NEED_ADMIN          6006
#define IDS_ISO_UNKNOWN_SIZE        6007
#define IDS_ISO_EMU_FLOPPY_144      32822
#define IDS_ISO_EMU_FLOPPY_120      32834
#define IDS_ISO_EMU_FLOPPY_288      32837
#define IDS_ISO_EMU_HARDDISK        32838
#define IDS_ISO_EMU_NONE            32839
#define IDS_ISO_HYBRID_TOO_BIG      61309
#define IDS_ISO_HFS_IMAGE_FILTER    34301
#define IDS_ISO_HFS_IMAGE_ADAPTER   34302
#define IDS_ISO_INFO_CAPTION        34303
#define IDS_ISO_HFS_IMAGE_NOT_HFS   34304
// clang-format on
