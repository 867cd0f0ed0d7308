// Resource ids of the application shell: the main menu, its commands and accelerators, the
// document strings of the templates, the texts of start-up, Burn Image and the error report,
// and the dialogs of the About window, the report view and the foreign-image questions.
#pragma once

// clang-format off
#ifndef IDR_MAINFRAME
#define IDR_MAINFRAME                2     // menu, accelerators, tool bar bitmap, title
#endif

// Document templates: the resource number is also the template's document string.
#define IDR_TEMPLATE_ISO             3
#define IDR_TEMPLATE_BOOT            4
#define IDR_TEMPLATE_HYBRID          5
#define IDR_TEMPLATE_AUDIO           6
#define IDR_TEMPLATE_IMAGE           7
#define IDR_TEMPLATE_COPY            8
#define IDR_TEMPLATE_MIXMODE         9
#define IDR_TEMPLATE_VIDEO           10
#define IDR_TEMPLATE_BROWSER         11
#define IDR_TEMPLATE_REPORT          12
#define IDR_TEMPLATE_HFS             13

// Commands of the main menu beside the class library's standard ones.
#define ID_SORT_BY_DATE              405
#define ID_SORT_BY_SIZE              406
#define ID_SORT_BY_TYPE              407
#define ID_SORT_BY_NAME              32772
#define ID_EDIT_PROPERTIES           32773
#define ID_EDIT_INVERT_SELECTION     32774
#define ID_VIEW_NEW_FILE_BROWSER     32776
#define ID_BROWSER_REFRESH           32779
#define ID_EDIT_CREATE_FOLDER        32780
#define ID_RECORDER_CHOOSE           32789
#define ID_FILE_WRITE_CD             32795
#define ID_FILE_COMPILATION_INFO     32796
#define ID_FILE_REFRESH_COMPILATION  32797
#define ID_FILE_PREFERENCES          32800
#define ID_RECORDER_EJECT            32801
#define ID_RECORDER_CD_INFO          32804
#define ID_EDIT_ADD_FILE             32806
#define ID_SORT_BY_POSITION          32811
#define ID_ISO_CONVERSION            32816
#define ID_VIEW_ORIGINAL             32819
#define ID_VIEW_ISO9660              32846
#define ID_EDIT_FIND_ENTRY           32847
#define ID_EDIT_SELECT_ALL_ENTRIES   32848
#define ID_FILE_BURN_IMAGE           32851
#define ID_FILE_CD_COPY              32854
#define ID_RECORDER_ERASE_CDRW       32858
#define ID_RECORDER_SAVE_TRACK       32859
#define ID_RECORDER_VIEW_TRACK       32860
#define ID_FILE_BURN_HFS_PARTITION   32862
#define ID_RECORDER_AUTODETECT       32863

// Texts.
#define IDS_RECORDER_LABEL           30    // "Recorder:"
#define IDS_ADAPTER_LABEL            31    // "Adapter driver:"
#define IDS_NOT_A_KELO_IMAGE         42
#define IDS_DRIVERS_NOT_INSTALLED    46
#define IDS_FREE_SPACE_IMAGE_SIZE    57
#define IDS_FOREIGN_IMAGE_TYPES      80
#define IDS_BLOCK_SIZES_AUDIO        81
#define IDS_BLOCK_SIZES              83
#define IDS_FOREIGN_IMAGE_QUESTION   84
#define IDS_BLOCK_SIZE_MISMATCH      85
#define IDS_BUTTON_IGNORE            87
#define IDS_BUTTON_CORRECT           88
#define IDS_SINGLE_AUDIO_TRACK       89
#define IDS_CDROM_LABEL              121
#define IDS_REPORT_FOOTER            4125  // "Kelo Report"
#define IDS_RESTART_NEEDED           4126
#define IDS_VERSION                  4128  // "Version"
#define IDS_KELO_VERSION             4129  // "Kelo Version:"
#define IDS_IMAGE_NEEDS_DAO          5055
#define IDS_CANNOT_BURN_IMAGE        57638
#define IDS_SCANNING_BUS             61303
#define IDS_ALL_FILES                61442
#define IDS_FAILED_TO_CREATE_DOC     61700

// Texts of this program that the design left open.
#define IDS_ABOUT_NOTICE             7100
#define IDS_NO_DRIVER_VERSION        7101
#define IDS_HEADER_TRAILER_TOO_LONG  7102
#define IDS_IMAGE_WRITE_UNAVAILABLE  7103
#define IDS_HELP_MAP_DIAGNOSIS       7104
#define IDS_HELP_TABLE_INCOMPLETE    7105
#define IDS_UNKNOWN_SYMBOL           7106
#define IDS_BAD_BYTE_COUNT           7107
#define IDS_HELP_NOT_INSTALLED       7108
#define IDS_EJECTING                 7109
#define IDS_EJECTED                  7110
#define IDS_EJECT_FAILED             7111
#define IDS_CANNOT_OPEN_IMAGE        7112
#define IDS_IMAGE_IS_FOLDER          7113
#define IDS_SETTINGS_UNREADABLE      7114
#define IDS_NEW_COMPILATION          32823

// Dialogs.
#define IDD_ABOUT                    100
#define IDD_REPORT_FORM              210
#define IDC_REPORT_TEXT              1186
#define IDD_FOREIGN_IMAGE_SETTINGS   277
#define IDC_FOREIGN_RAW              1088
#define IDC_FOREIGN_TYPE             1468
#define IDC_FOREIGN_SCRAMBLED        1473
#define IDC_FOREIGN_SWAPPED          1474
#define IDC_FOREIGN_BLOCK_SIZE       1475
#define IDC_FOREIGN_TRAILER          1479
#define IDC_FOREIGN_HEADER           1496
#define IDD_FOREIGN_IMAGE_FILE       279
#define IDC_FOREIGN_FILE_TEXT        1495

// The picture of the splash and About windows (named resource).
#define IDB_KELOSPLASH               "KELOSPLASH"

// Drag cursors of the compilation views.
#define IDC_DRAG_NONE                306
#define IDC_DRAG_REFUSED             147
#define IDC_DRAG_COPY_ONE            148
#define IDC_DRAG_COPY_MANY           146
#define IDC_DRAG_MOVE_ONE            308
#define IDC_DRAG_MOVE_MANY           307
// clang-format on
