// Resource ids of the audio preview's play panel, the index position editor and the waveform's
// zoom menu.
#pragma once

// The play panel, a dialog bar of the audio window.
#define IDD_AUDIO_PLAY_PANEL 104
#define ID_AUDIO_PLAY 32768
#define ID_AUDIO_STOP 32769
#define IDC_PLAY_TIME 32770
#define IDC_PLAY_TRACK 32771

// The index editor page of a track's property sheet and its position dialog.
#define IDD_EDIT_INDEX_PAGE 257
#define IDD_EDIT_INDEX_POSITION 263
#define IDC_INDEX_OSCILL_GROUP 1399
#define IDC_INDEX_POSITIONS_GROUP 1400
#define IDC_INDEX_SCROLL 1401
#define IDC_INDEX_NEW 1402
#define IDC_INDEX_DELETE 1403
#define IDC_INDEX_EDIT 1404
#define IDC_INDEX_PLAY 1405
#define IDC_INDEX_STOP 1406
#define IDC_INDEX_DISPLAY 1407
#define IDC_INDEX_LIST 1408
#define IDC_INDEX_ZOOM_IN 1568
#define IDC_INDEX_ZOOM_OUT 1569
#define IDC_INDEX_FULL_VIEW 1570
#define IDC_POSITION_MINUTES 1409
#define IDC_POSITION_SECONDS 1410
#define IDC_POSITION_FRAMES 1080
#define IDC_POSITION_MINUTES_LABEL 1492
#define IDC_POSITION_SECONDS_LABEL 1542
#define IDC_POSITION_FRAMES_LABEL 1525

// The waveform's context menu and its zoom steps.
#define IDR_ZOOM_POPUP 257
#define ID_ZOOM_1 32866
#define ID_ZOOM_2 32860
#define ID_ZOOM_4 32861
#define ID_ZOOM_8 32862
#define ID_ZOOM_16 32863
#define ID_ZOOM_32 32864
#define ID_ZOOM_64 32865

#define IDS_INDEX_MSF_ILLEGAL 4058
#define IDS_INDEX_EXISTS 4059
#define IDS_PREVIEW_FILE_CHANGED 4060
