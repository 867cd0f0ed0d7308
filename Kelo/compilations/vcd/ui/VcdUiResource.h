// Resource ids of the Video-CD compilation's window (VcdUi.rc).
#pragma once

// clang-format off
// The frame's title and the label of the ISO track's row.
#define IDS_VCD_FRAME_TITLE    4066
#define IDS_VCD_ISO_TRACK      5030
// The view's column titles.
#define IDS_VCD_COL_TRACK      6020
#define IDS_VCD_COL_TITLE      6021
#define IDS_VCD_COL_DURATION   6022
#define IDS_VCD_COL_START      6023
#define IDS_VCD_COL_END        6024
// Write CD with an MPEG file that is gone.
#define IDS_VCD_FILE_MISSING   6025
// clang-format on
