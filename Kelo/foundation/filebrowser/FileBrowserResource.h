// Resource ids of the file browser: its column titles, status texts, menu texts and dialogs.
#pragma once

// clang-format off
#define IDS_FSL_COL_NAME          34500
#define IDS_FSL_COL_SIZE          34501
#define IDS_FSL_COL_MODIFIED      34502
#define IDS_FSL_COL_ATTRIBUTE     34503
#define IDS_FSL_ACCESS_FAILURE    34504
#define IDS_FSL_INSERTING         34505
#define IDS_FSL_NO_DROP_MEMORY    34506
#define IDS_FSL_CALCULATING       34507
#define IDS_FSL_NOT_FULL_PATH     34508
#define IDS_FSL_MENU_OPEN         34509
#define IDS_FSL_MENU_SELECT_ALL   34510
#define IDS_FSL_MENU_INVERT       34511
#define IDS_FSL_MENU_PROPERTIES   34512
#define IDS_FSL_MENU_HELP         34513
#define IDS_FSL_MENU_NETWORK      34514
// The five sort texts run name, type, size, date, position from 34515 to 34519. The sort commands
// further down are numbered differently, so no fixed offset leads from a text id to its command
// id.
#define IDS_FSL_MENU_BY_NAME      34515
#define IDS_FSL_MENU_BY_TYPE      34516
#define IDS_FSL_MENU_BY_SIZE      34517
#define IDS_FSL_MENU_BY_DATE      34518
#define IDS_FSL_MENU_BY_POSITION  34519
// The one text id outside the run 34500 to 34519, so a loop over that run misses it.
#define IDS_FSL_MENU_FONT         35250

// The information dialogs and Add Network Drive, with their pictures.
#define IDD_FSL_FILE_INFO         115
#define IDD_FSL_FILE_FOLDER_INFO  126
#define IDD_FSL_ADD_NETWORK_DRIVE 206
#define IDI_FSL_FILE              30
#define IDI_FSL_FILES             31
// The help tables in FileInfoDialogs.cpp form a control's help id by adding 256, so 1001 gets
// 1257. Renumbering a control here moves its help id too.
#define IDC_FSL_INFO_NAME         1001
// Used by all three dialogs, so a new number has to reach each of their templates.
#define IDC_FSL_INFO_PATH         1025
#define IDC_FSL_INFO_READ_ONLY    1038
#define IDC_FSL_INFO_ARCHIVE      1039
#define IDC_FSL_INFO_HIDDEN       1041
#define IDC_FSL_INFO_SYSTEM       1045
#define IDC_FSL_INFO_SIZE         1049
#define IDC_FSL_INFO_CONTENTS     1053
#define IDC_FSL_INFO_CHANGED      1098
#define IDC_FSL_INFO_CREATED      1114
#define IDC_FSL_INFO_ICON         1170
#define IDC_FSL_INFO_CONTENTS_LABEL 1347
#define IDC_FSL_INFO_ATTRIBUTES   1350

// Commands the browser answers (the main menu's and the panes' own).
#define ID_FSL_SORT_BY_POSITION   32811
#define ID_FSL_SORT_BY_NAME       32772
// Type, date and size are 407, 405 and 406, far from name and position, so the sort commands form
// no continuous range and can't be computed from one another.
#define ID_FSL_SORT_BY_TYPE       407
#define ID_FSL_SORT_BY_DATE       405
#define ID_FSL_SORT_BY_SIZE       406
#define ID_FSL_REFRESH            32779
#define ID_FSL_VIEW_ORIGINAL      32819
#define ID_FSL_VIEW_ISO9660       32846
#define ID_FSL_SELECT_ALL         32848
#define ID_FSL_INVERT_SELECTION   32774
#define ID_FSL_OPEN               32850
#define ID_FSL_PROPERTIES         32773
#define ID_FSL_FONT               32841
#define ID_FSL_ADD_NETWORK_DRIVE  32842
#define ID_FSL_HELP               32853
// clang-format on
