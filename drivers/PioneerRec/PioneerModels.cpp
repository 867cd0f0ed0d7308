#include "drivers/PioneerRec/PioneerModels.h"

#include "drivers/PioneerRec/PioneerDriver.h"

namespace {

CDRDriver* Make(int hostAdapter, int target) {
    return new CPioneerDriver(hostAdapter, target);
}

constexpr WORD X = kModeUnsupported;

CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

constexpr int kSpeeds[] = {300, 600, 0};

} // namespace

// clang-format off
// Word 11 is the drive's write-mode code of WRITE TRACK.
const TRACKMODEROW g_PioneerTrackModes[kTrackModeRows] = {
    {0, 0, 2048,  0, 0,  0, 14, 0, 0, X, 0, 1, 0, 0},
    {1, 0,    0, 14, 14, 14, 14, X, X, X, 0, 2, 0, 0},
    {2, 0,    0, 14, 14, 14, 14, X, X, X, 0, 2, 0, 0},
    {3, 0, 2336,  3, 3,  3, 14, 0, 0, X, 0, 2, 0, 0},
    {4, 0, 2352, 14, 6, 14, 14, X, X, X, 0, 0, 0, 0},
    {5, 0, 2352, 14, 0,  0, 14, X, X, X, 0, 1, 0, 0},
    {6, 0, 2352, 14, 3,  3, 14, X, X, X, 0, 2, 0, 0},
    {7, 0, 2352,  7, 7,  7,  7, 0, 0, 0, 0, 4, 0, 0},
    {8, 0, 2352,  8, 8,  8,  8, 0, 0, 0, 0, 5, 0, 0},
    {}, {}, {}, {}, {},
};

const CAPENTRY g_PioneerCaps[] = {
    {CDRCAP_MAXWRITESPEED, 600}, {CDRCAP_MAXREADSPEED, 600}, {CDRCAP_MAXWRITESPEED2, 600},
    {CDRCAP_EJECT, 1}, {CDRCAP_LOAD, 1}, {CDRCAP_SELFTEST, 0}, {CDRCAP_DAOMODES, 0},
    {CDRCAP_TAOFEATURES, 1}, {CDRCAP_MODELFLAG13, 0}, {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1},
    {CDRCAP_TRACKINFO, 4}, {CDRCAP_SESSIONINFO, 3}, {CDRCAP_DISKINFO, 3},
    {CDRCAP_REZEROAFTERSIM, 1}, {CDRCAP_COPYSOURCE, 0xE0000}, {CDRCAP_CAN_READ_WAVE, 1},
    {CDRCAP_CAN_JITTER_CORRECTION, 0}, {CDRCAP_MIXEDBLOCKSIZES, 0},
    {CDRCAP_SPEEDLIST, Ptr(kSpeeds)}, {CDRCAP_TRACKMODES, Ptr(g_PioneerTrackModes)}, {0, 0},
};

const DRIVETABLEENTRY g_PioneerDriveTable[] = {
    {4, "PIONEER", "CD-WO DW-S114X", 1, MatchInquiryPrefix, Make, g_PioneerCaps},
};
const int g_PioneerDriveCount = int(sizeof(g_PioneerDriveTable) / sizeof(g_PioneerDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes.
const SENSEMAPENTRY g_PioneerSenseTable[] = {
    {0x0300, -1120}, {0x0400, -1033}, {0x0800, -1024}, {0x0900, -1119}, {0x1100, -1128},
    {0x1500, -1104}, {0x1700, -1110}, {0x1800, -1108}, {0x1A00, -1099}, {0x2000, -1065},
    {0x2100, -1064}, {0x2400, -1044}, {0x2500, -1068}, {0x2600, -1067}, {0x2800, -1076},
    {0x2900, -1114}, {0x2C00, -1023}, {0x3000, -1124}, {0x3100, -1077}, {0x3200, -1134},
    {0x3300, -1084}, {0x3400, -1001}, {0x3A00, -1080}, {0x3D00, -1063}, {0x4000, -1030},
    {0x4200, -1116}, {0x4400, -1060}, {0x4700, -1101}, {0x5000, -1137}, {0x5300, -1079},
    {0x5700, -1121}, {0x5A00, -1096}, {0x6300, -1037}, {0x6400, -1047}, {0x6500, -1130},
    {0x8100, -1051}, {0x8200, -1022}, {0x8300, -1081}, {0xA000, -1117}, {0xA100, -1070},
    {0xA200, -1004}, {0xA300, -1046}, {0xA400, -1031}, {0xA500, -1002}, {0xA600, -1040},
    {0xA700, -1008}, {0xA800, -1057}, {0xA900, -1112}, {0xAA00, -1036}, {0xAB00, -1055},
    {0xAC00, -1029}, {0xAD00, -1013}, {0xAE00, -1054}, {0xAF00, -1106}, {0xB000, -1014},
    {0xB100, -1026}, {0xB200, -1090}, {0xB300, -1073}, {0xB400, -1015}, {0xB500, -1034},
    {0xB600, -1009}, {0xB700, -1025}, {0xB800, -1138}, {0xBF00, -1012}, {0xC000, -1089},
    {0xC100, -1007}, {0xD000, -1111}, {0xD100, -1021}, {0xD200, -1019}, {0xD300, -1017},
    {0xD400, -1018}, {0xD500, -1020}, {0xD600, -1035}, {0xE000, -1071}, {0xE100, -1072},
    {0, -1},
};
// clang-format on
