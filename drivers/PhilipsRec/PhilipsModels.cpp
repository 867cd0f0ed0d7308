#include "drivers/PhilipsRec/PhilipsModels.h"

#include "drivers/PhilipsRec/PhilipsDriver.h"

namespace {

template <const CAPENTRY* kModel> CDRDriver* Make(int hostAdapter, int target) {
    return new CPhilipsDriver(hostAdapter, target, kModel);
}

constexpr WORD X = kModeUnsupported;

CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

constexpr int kSpeedsAB[] = {150, 300, 600, 0};
constexpr int kSpeedsC[] = {150, 300, 900, 0};

} // namespace

// clang-format off
// Audio is read byte-swapped; table B reads raw data sectors scrambled.
const TRACKMODEROW g_PhilipsTrackModesA[kTrackModeRows] = {
    {0, 0, 2048,  5,  0,  0,  5, 0, 0, X, 0, 0, 0, 0},
    {1, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 0, 0, 0},
    {2, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 0, 0, 0},
    {3, 0, 2336,  6,  3,  3,  6, 0, 0, X, 0, 0, 0, 0},
    {4, 0, 2352, 14,  6, 14, 14, 0, X, X, 0, 0, 0, 0},
    {5, 0, 2352,  5,  5,  0,  5, 0, X, 5, 0, 0, 0, 0},
    {6, 0, 2352,  6,  6,  3,  6, 0, X, 5, 0, 0, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 1, 1, 1, 0, 0, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 1, 1, 1, 0, 0, 0, 0},
    {}, {}, {}, {}, {},
};

const TRACKMODEROW g_PhilipsTrackModesB[kTrackModeRows] = {
    {0, 0, 2048,  5,  0,  0,  5, 0, 0, X, 0, 0, 0, 0},
    {1, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 0, 0, 0},
    {2, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 0, 0, 0},
    {3, 0, 2336,  6,  3,  3,  6, 0, 0, X, 0, 0, 0, 0},
    {4, 0, 2352, 14,  6, 14, 14, 0, X, X, 0, 0, 0, 0},
    {5, 0, 2352,  5,  5,  0,  5, 4, X, 5, 0, 0, 0, 0},
    {6, 0, 2352,  6,  6,  3,  6, 4, X, 5, 0, 0, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 1, 1, 1, 0, 0, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 1, 1, 1, 0, 0, 0, 0},
    {}, {}, {}, {}, {},
};

#define KELO_PHILIPS_CAPABILITIES(readSpeed, sessionInfo, discInfo, features)                    \
    {CDRCAP_MAXWRITESPEED, 300}, {CDRCAP_MAXREADSPEED, readSpeed}, {CDRCAP_MAXWRITESPEED2, 300}, \
    {CDRCAP_EJECT, 1}, {CDRCAP_LOAD, 1}, {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1},               \
    {CDRCAP_TRACKINFO, 4}, {CDRCAP_SESSIONINFO, sessionInfo}, {CDRCAP_DISKINFO, discInfo},       \
    {CDRCAP_RESERVED30, 1}, {CDRCAP_REZEROAFTERSIM, 1}, {CDRCAP_TAOFEATURES, features},          \
    {CDRCAP_DAOMODES, 1}, {CDRCAP_COPYSOURCE, 0x2003E}, {CDRCAP_CAN_READ_WAVE, 1},               \
    {CDRCAP_MIXEDBLOCKSIZES, 1}, {CDRCAP_CAN_JITTER_CORRECTION, 1}, {CDRCAP_XAWRITE, 1}

const CAPENTRY g_PhilipsCapsA[] = {
    KELO_PHILIPS_CAPABILITIES(600, 1, 3, 20),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsAB)}, {CDRCAP_TRACKMODES, Ptr(g_PhilipsTrackModesA)}, {0, 0},
};
const CAPENTRY g_PhilipsCapsB[] = {
    KELO_PHILIPS_CAPABILITIES(600, 1, 3, 20),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsAB)}, {CDRCAP_TRACKMODES, Ptr(g_PhilipsTrackModesB)}, {0, 0},
};
const CAPENTRY g_PhilipsCapsC[] = {
    KELO_PHILIPS_CAPABILITIES(900, 2, 6, 22),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsC)}, {CDRCAP_TRACKMODES, Ptr(g_PhilipsTrackModesA)}, {0, 0},
};

#undef KELO_PHILIPS_CAPABILITIES

const DRIVETABLEENTRY g_PhilipsDriveTable[] = {
    {5, "IMS",      "CDD2000",        1, MatchInquiryPrefix, Make<g_PhilipsCapsB>, g_PhilipsCapsB},
    {5, "PHILIPS",  "CDD2000",        1, MatchInquiryPrefix, Make<g_PhilipsCapsB>, g_PhilipsCapsB},
    {5, "HP",       "C4324/C4325",    1, MatchInquiryPrefix, Make<g_PhilipsCapsA>, g_PhilipsCapsA},
    {5, "MITSUMI",  "CD-R CR-2401TS", 1, MatchInquiryPrefix, Make<g_PhilipsCapsB>, g_PhilipsCapsB},
    {5, "GRUNDIG",  "CDR100IPW",      1, MatchInquiryPrefix, Make<g_PhilipsCapsB>, g_PhilipsCapsB},
    {5, "IMS",      "CDD2600",        1, MatchInquiryPrefix, Make<g_PhilipsCapsC>, g_PhilipsCapsC},
    {5, "PHILIPS",  "CDD2600",        1, MatchInquiryPrefix, Make<g_PhilipsCapsC>, g_PhilipsCapsC},
    {5, "HP",       "CD-Writer 6020", 1, MatchInquiryPrefix, Make<g_PhilipsCapsC>, g_PhilipsCapsC},
};
const int g_PhilipsDriveCount = int(sizeof(g_PhilipsDriveTable) / sizeof(g_PhilipsDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes.
const SENSEMAPENTRY g_PhilipsSenseTable[] = {
    {0x0400, -1033}, {0x0800, -1024}, {0x0900, -1119}, {0x1100, -1128}, {0x1500, -1104},
    {0x1700, -1110}, {0x1800, -1108}, {0x1A00, -1099}, {0x2000, -1065}, {0x2100, -1064},
    {0x2400, -1044}, {0x2500, -1068}, {0x2600, -1067}, {0x2800, -1076}, {0x2900, -1114},
    {0x2A00, -1083}, {0x2C00, -1023}, {0x3000, -1124}, {0x3100, -1077}, {0x3300, -1084},
    {0x3400, -1001}, {0x3A00, -1080}, {0x3D00, -1063}, {0x4000, -1030}, {0x4200, -1116},
    {0x4400, -1060}, {0x4700, -1101}, {0x5000, -1131}, {0x5300, -1079}, {0x5700, -1121},
    {0x5A00, -1096}, {0x6300, -1037}, {0x6400, -1047}, {0x6500, -1130}, {0x8100, -1051},
    {0x8200, -1022}, {0x8300, -1081}, {0x8400, -1120}, {0x8500, -1118}, {0xA000, -1117},
    {0xA100, -1070}, {0xA200, -1004}, {0xA300, -1046}, {0xA400, -1031}, {0xA500, -1002},
    {0xA600, -1040}, {0xA700, -1008}, {0xA800, -1057}, {0xA900, -1112}, {0xAA00, -1036},
    {0xAB00, -1055}, {0xAC00, -1029}, {0xAD00, -1013}, {0xAE00, -1054}, {0xAF00, -1106},
    {0xB000, -1014}, {0xB100, -1026}, {0xB200, -1090}, {0xB300, -1073}, {0xB400, -1015},
    {0xB500, -1034}, {0xB600, -1009}, {0xB700, -1025}, {0xB800, -1107}, {0xB900, -1100},
    {0xC000, -1089}, {0xC100, -1007}, {0xD000, -1111}, {0xD100, -1021}, {0xD200, -1019},
    {0xD300, -1017}, {0xD400, -1018}, {0xD500, -1020}, {0xD600, -1035}, {0, -1},
};
// clang-format on
