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
// The list is full: the audio compilation's message 4007, which the Video-CD shows too.
#define IDS_VCD_FULL           4007
// Why an MPEG file is left out ("%1" is its name): IDS_VCD_MPEG_FAULT + the reader's fault.
#define IDS_VCD_MPEG_FAULT     6030
// Write CD with an MPEG file that is gone.
#define IDS_VCD_FILE_MISSING   6025
// clang-format on
