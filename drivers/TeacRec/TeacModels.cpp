#include "drivers/TeacRec/TeacModels.h"

#include "drivers/TeacRec/TeacDriver.h"

namespace {

template <class Driver, const CAPENTRY* kModel> CDRDriver* Make(int hostAdapter, int target) {
    return new Driver(hostAdapter, target, kModel);
}

constexpr WORD X = kModeUnsupported;

CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

constexpr int kSpeedsA[] = {150, 300, 600, 0};
constexpr int kSpeedsB[] = {150, 600, 1200, 1800, 0};

} // namespace

// clang-format off
const TRACKMODEROW g_TeacTrackModes1[kTrackModeRows] = {
    {0, 0, 2048,  5,  0,  0,  0, 0, 0, 0,    1,    1, 0, 0},
    {1, 0,    0,  6, 14, 14,  6, 0, 0, X, 0x81, 0x81, 0, 0},
    {2, 0,    0,  6, 14, 14,  6, 0, 0, X, 0x81, 0x81, 0, 0},
    {3, 0, 2336,  6,  3,  3,  3, 0, 0, 0, 0x82, 0x82, 0, 0},
    {4, 0, 2352, 14,  6, 14, 14, X, X, X,    0,    0, 0, 0},
    {5, 0, 2352,  5,  5,  5,  5, 0, 4, 4,    1,    4, 0, 0},
    {6, 0, 2352,  6,  6,  6,  6, 0, 4, 4, 0xC1,    4, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 0, 0, 0,    4,    4, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 0, 0, 0,    4,    4, 0, 0},
    {}, {}, {}, {}, {},
};

const TRACKMODEROW g_TeacTrackModes2[kTrackModeRows] = {
    {0, 0, 2048,  0,  0,  0,  0, 0, 0, 0,    1,    1, 0, 0},
    {1, 0,    0,  6, 14, 14,  6, 0, 0, X, 0x81, 0x81, 0, 0},
    {2, 0,    0,  6, 14, 14,  6, 0, 0, X, 0x81, 0x81, 0, 0},
    {3, 0, 2336,  3,  3,  3,  3, 0, 0, 0, 0xC1, 0xC1, 0, 0},
    {4, 0, 2340, 14,  4, 14, 14, 0, X, X,    0,    0, 0, 0},
    {5, 0, 2352,  0,  0,  0,  0, X, X, X,    0,    0, 0, 0},
    {6, 0, 2352,  3,  3,  3,  3, X, X, X,    0,    0, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 0, 0, 0,    4,    4, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 0, 0, 0,    4,    4, 0, 0},
    {}, {}, {}, {}, {},
};

#define KELO_TEAC_CAPABILITIES(discInfo, copy, writeSpeed, readSpeed, jitter, xa)                \
    {CDRCAP_SELFTEST, 0}, {CDRCAP_TAOFEATURES, 30}, {CDRCAP_DAOMODES, 1},                        \
    {CDRCAP_MODELFLAG13, 0}, {CDRCAP_TRACKINFO, 5}, {CDRCAP_SESSIONINFO, 2},                     \
    {CDRCAP_DISKINFO, discInfo}, {CDRCAP_REZEROAFTERSIM, 0}, {CDRCAP_COPYSOURCE, copy},          \
    {CDRCAP_MAXWRITESPEED, writeSpeed}, {CDRCAP_MAXREADSPEED, readSpeed},                        \
    {CDRCAP_MAXWRITESPEED2, writeSpeed}, {CDRCAP_EJECT, 1}, {CDRCAP_LOAD, 1},                    \
    {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1}, {CDRCAP_CAN_READ_WAVE, 1},                         \
    {CDRCAP_CAN_JITTER_CORRECTION, jitter}, {CDRCAP_MIXEDBLOCKSIZES, 0}, {CDRCAP_XAWRITE, xa}

const CAPENTRY g_TeacCapsA[] = {
    KELO_TEAC_CAPABILITIES(1, 0x2003E, 600, 600, 1, 1),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsA)}, {CDRCAP_TRACKMODES, Ptr(g_TeacTrackModes1)}, {0, 0},
};
const CAPENTRY g_TeacCapsB[] = {
    KELO_TEAC_CAPABILITIES(5, 0x2003E, 600, 1800, 1, 1),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsB)}, {CDRCAP_TRACKMODES, Ptr(g_TeacTrackModes1)},
    {CDRCAP_CAN_READDA_WITHSUB, 0}, {0, 0},
};
const CAPENTRY g_TeacCapsC[] = {
    KELO_TEAC_CAPABILITIES(5, 0xE0016, 300, 600, 1, 1),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsA)}, {CDRCAP_TRACKMODES, Ptr(g_TeacTrackModes2)}, {0, 0},
};
const CAPENTRY g_TeacCapsD[] = {
    KELO_TEAC_CAPABILITIES(5, 0xE0016, 300, 900, 0, 0),
    {CDRCAP_SPEEDLIST, Ptr(kSpeedsA)}, {CDRCAP_TRACKMODES, Ptr(g_TeacTrackModes2)}, {0, 0},
};

#undef KELO_TEAC_CAPABILITIES

const DRIVETABLEENTRY g_TeacDriveTable[] = {
    {5, "TEAC",     "CD-R50S-000", 1, MatchInquiryPrefix, Make<CTeacDriver, g_TeacCapsA>, g_TeacCapsA},
    {5, "TEAC",     "CD-R55S",     1, MatchInquiryPrefix, Make<CTeacDriver, g_TeacCapsB>, g_TeacCapsB},
    {5, "PINNACLE", "RCD 4X4",     1, MatchInquiryPrefix, Make<CTeacDriver, g_TeacCapsA>, g_TeacCapsA},
    {5, "JVC",      "XR-W2010",    1, MatchInquiryPrefix, Make<CTeacDriver, g_TeacCapsC>, g_TeacCapsC},
    {5, "JVC",      "R2626",       1, MatchInquiryPrefix, Make<CTeacDriver, g_TeacCapsD>, g_TeacCapsD},
};
const int g_TeacDriveCount = int(sizeof(g_TeacDriveTable) / sizeof(g_TeacDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes; 0C/01 and AD/00 are no failure on these drives, and the
// codes from -1139 down take their texts from the message file.
const SENSEMAPENTRY g_TeacSenseTable[] = {
    {0x0011, -1139}, {0x0013, -1140}, {0x0014, -1006}, {0x0200, -1093}, {0x0400, -1033},
    {0x0401, -1033}, {0x0402, -1033}, {0x0600, -1104}, {0x0900, -1119}, {0x0901, -1119},
    {0x0902, -1119}, {0x0903, -1119}, {0x0981, -1047}, {0x0C01, 0}, {0x1100, -1128},
    {0x1104, -1128}, {0x1400, -1064}, {0x1401, -1093}, {0x1500, -1104}, {0x1501, -1104},
    {0x1700, -1110}, {0x1801, -1108}, {0x1A00, -1141}, {0x1B00, -1142}, {0x2000, -1065},
    {0x2100, -1064}, {0x2200, -1065}, {0x2400, -1044}, {0x2500, -1068}, {0x2600, -1067},
    {0x2800, -1087}, {0x2900, -1114}, {0x2A01, -1083}, {0x2C00, -1023}, {0x3A00, -1080},
    {0x3D00, -1063}, {0x4080, -1030}, {0x4081, -1030}, {0x4082, -1030}, {0x4083, -1030},
    {0x4084, -1030}, {0x4085, -1030}, {0x4086, -1030}, {0x4300, -1082}, {0x4400, -1061},
    {0x4409, -1061}, {0x4500, -1115}, {0x4700, -1101}, {0x4800, -1059}, {0x4900, -1069},
    {0x5300, -1079}, {0x5302, -1081}, {0x5700, -1122}, {0x5A01, -1096}, {0x6300, -1037},
    {0x6400, -1162}, {0x8F00, -1143}, {0x9000, -1144}, {0x9400, -1094}, {0x9B00, -1145},
    {0x9C00, -1146}, {0x9C01, -1147}, {0x9C02, -1148}, {0xA500, -1002}, {0xAD00, 0},
    {0xAF00, -1002}, {0xB400, -1103}, {0xB500, -1149}, {0xB600, -1150}, {0xBA00, -1013},
    {0xBB00, -1155}, {0xC100, -1162}, {0xC200, -1162}, {0xC300, -1162}, {0xC400, -1162},
    {0xC500, -1162}, {0xC600, -1162}, {0xC700, -1162}, {0xCC00, -1047}, {0xCD00, -1154},
    {0xCE00, -1152}, {0xCF00, -1153}, {0xD000, -1132}, {0xD100, -1024}, {0xD700, -1012}, {0, -1},
};
// clang-format on
