// Resource ids of the file browser: its column titles and status texts.
#pragma once

// clang-format off
#define IDS_FSL_COL_NAME          34500
#define IDS_FSL_COL_SIZE          34501
#define IDS_FSL_COL_MODIFIED      34502
#define IDS_FSL_COL_ATTRIBUTE     34503
#define IDS_FSL_ACCESS_FAILURE    34504
#define IDS_FSL_INSERTING         34505
#define IDS_FSL_NO_DROP_MEMORY    34506

// Commands the browser answers (the main menu's and the panes' own).
#define ID_FSL_SORT_BY_POSITION   32811
#define ID_FSL_SORT_BY_NAME       32772
#define ID_FSL_SORT_BY_TYPE       407
#define ID_FSL_SORT_BY_DATE       405
#define ID_FSL_SORT_BY_SIZE       406
#define ID_FSL_REFRESH            32779
#define ID_FSL_VIEW_ORIGINAL      32819
#define ID_FSL_VIEW_ISO9660       32846
#define ID_FSL_SELECT_ALL         32848
#define ID_FSL_INVERT_SELECTION   32774
#define ID_FSL_OPEN               32850
// clang-format on
