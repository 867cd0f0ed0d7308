// Resource ids of the shell extension: strings (English at the id, translations at the id plus
// the language offset), the page templates, the list and the icons.
#pragma once

#define IDS_SHX_NO_DRIVER 1
#define IDS_SHX_MOUNT_FAILED 2
#define IDS_SHX_AUDIO 5
#define IDS_SHX_ISO9660 6
#define IDS_SHX_NO_TOC 8
#define IDS_SHX_PAGE_TITLE 9
#define IDS_SHX_COL_SIZE 10
#define IDS_SHX_COL_NAME 11
#define IDS_SHX_COL_TYPE 12
#define IDS_SHX_COL_START 13
#define IDS_SHX_COL_CREATED 14
#define IDS_SHX_DATA 15
#define IDS_SHX_TITLE 16
#define IDS_SHX_MB 17
#define IDS_SHX_BURNING 19
#define IDS_SHX_NO_INFO 20
#define IDS_SHX_UNREADABLE 21
#define IDS_SHX_IN_USE 22
#define IDS_SHX_NOT_READY 23
#define IDS_SHX_RESTART 24
#define IDS_SHX_NO_RESTART 25
#define IDS_SHX_TRACK 26
#define IDS_SHX_CDRFS 27
#define IDS_SHX_JOLIET 28
#define IDS_SHX_ISO_JOLIET 38
#define IDS_SHX_HFS 39
#define IDS_SHX_HYBRID 40
#define IDS_SHX_DIRECTCD 44
#define IDS_SHX_PACKETCD 45
#define IDS_SHX_BAD_ASPI 46
#define IDS_SHX_ISO_JOLIET_BOOT 47
#define IDS_SHX_ISO_BOOT 48
#define IDS_SHX_JOLIET_BOOT 49

#define IDD_SHX_VOLUMES 130
#define IDD_SHX_VOLUMES_CHINESE 133
#define IDD_SHX_VOLUMES_JAPANESE 134
#define IDC_SHX_VOLUME_LIST 1002

#define IDI_SHX_DATA 179
#define IDI_SHX_AUDIO 180
#define IDI_SHX_UNREADABLE 183
#define IDI_SHX_ONCE_MOUNTED 184
#define IDI_SHX_MOUNTED 185
