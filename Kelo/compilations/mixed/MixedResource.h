// Resource ids of the mixed-mode form: the form's dialog and its fields and buttons.
#pragma once

// clang-format off
#define IDD_MIXEDMODE_FORM           205

#define IDC_MIXED_ISO_PATH           1180
#define IDC_MIXED_ISO_BROWSE         1151
#define IDC_MIXED_AUDIO_PATH         1157
#define IDC_MIXED_AUDIO_BROWSE       1159
// clang-format on
