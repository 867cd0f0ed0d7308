// Resource ids of the Preferences sheet and its General, Cache and Abbreviations pages.
#pragma once

// clang-format off
#define IDS_PREFERENCES             159   // "Preferences"
#define IDS_INVALID_CACHE_PATH      4052
#define IDS_RULE_EXISTS             4003 // its text is in the ISO dialogs' script
#define IDS_SPEED_ERROR             61224 // "Error"
#define IDC_SHEET_TABS              190

#define IDD_OPTIONS_GENERAL         162
#define IDC_START_WITH_BROWSER      1160
#define IDC_DISPLAY_SHELL_ICONS     1162
#define IDC_START_WITH_NEW          1306

#define IDD_OPTIONS_CACHE           160
#define IDC_CACHE_TEST_SPEEDS       1153
#define IDC_CACHE_DRIVES            1156
#define IDC_CACHE_FOLDERS           1158
#define IDC_CACHE_PATH_LABEL        1208
#define IDC_CACHE_DRIVE_HEADER      1209
#define IDC_CACHE_SPEED_HEADER      1210
#define IDC_CACHE_FREE_HEADER       1211
#define IDC_CACHE_RESERVED_LABEL    1212
#define IDC_CACHE_RESERVED          1213
#define IDC_CACHE_MB                1214
#define IDC_CACHE_PATH              1375
#define IDC_CACHE_SPEED_NOTE        34610

#define IDD_OPTIONS_ABBREVIATIONS   204
#define IDC_ABBREV_TEXT             1070
#define IDC_ABBREV_SHORT            1071
#define IDC_ABBREV_RULES            1093
#define IDC_ABBREV_ALLOW_DOS        1110
#define IDC_ABBREV_TEXT_LABEL       1256
#define IDC_ABBREV_SHORT_LABEL      1257
#define IDC_ABBREV_INSERT           5
#define IDC_ABBREV_DELETE           6
#define IDC_ABBREV_CHANGE           7
// clang-format on
