// Resource ids of the HFS compilation: the partition dialog and its texts.
#pragma once

// clang-format off
#define IDD_SELECT_HFS_PARTITION     293

#define IDC_HFS_PARTITION_LIST       1603
#define IDC_HFS_COL_ADAPTER          1605
#define IDC_HFS_COL_DEVICE           1606
#define IDC_HFS_COL_NAME             1607
#define IDC_HFS_COL_VOLUME           1608
#define IDC_HFS_COL_SIZE             1609
#define IDC_HFS_TOO_LARGE            1610

#define IDS_HFS_NO_MEMORY            75
// clang-format on
