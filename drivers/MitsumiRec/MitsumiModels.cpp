/*
 * Describes one recorder to the framework through linked constant tables. The drive-table row ties
 * the inquiry strings to the factory function and the capability list, and that list carries the
 * addresses of the speed list and the track-mode table. The sense table stands apart: it turns ASC
 * and ASCQ pairs into negative recorder codes and closes with key 0 and code -1.
 */
#include "drivers/MitsumiRec/MitsumiModels.h"

#include "drivers/MitsumiRec/MitsumiDriver.h"

namespace {

// Returns a new driver on the heap, so whoever calls through the drive table owns it.
CDRDriver* Make(int hostAdapter, int target) {
    return new CMitsumiDriver(hostAdapter, target);
}

constexpr WORD X = kModeUnsupported;

// Capability values are integers, so a table travels as its address and the reader must cast it
// back. Pass objects of static lifetime, since the list keeps the bare address.
CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

// In KB/s, ascending, with 0 as the end mark; the largest entry agrees with the 300 given for the
// maximum speeds below.
constexpr int kSpeeds[] = {150, 300, 0};

} // namespace

// clang-format off
const TRACKMODEROW g_MitsumiTrackModes[kTrackModeRows] = {
    {0, 0, 2048,  0, 0,  0,  0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {2, 0,    0, 14, 14, 14, 14, X, X, X, 0, 0, 0, 0},
    {3, 0, 2336,  3, 3,  3, 14, 0, 0, X, 0, 0, 0, 0},
    {4, 0, 2352, 14, 6, 14, 14, X, X, X, 0, 0, 0, 0},
    {5, 0, 2352,  5, 5,  5,  5, 0, 0, 0, 0, 0, 0, 0},
    {6, 0, 2352,  6, 6,  6,  6, 0, 0, 0, 0, 0, 0, 0},
    {7, 0, 2352,  7, 7,  7,  7, 0, 0, 0, 0, 0, 0, 0},
    {8, 0, 2352,  8, 8,  8,  8, 0, 0, 0, 0, 0, 0, 0},
    {}, {}, {}, {}, {},
};

const CAPENTRY g_MitsumiCaps[] = {
    {CDRCAP_MAXWRITESPEED, 300}, {CDRCAP_MAXREADSPEED, 300}, {CDRCAP_MAXWRITESPEED2, 300},
    {CDRCAP_EJECT, 1}, {CDRCAP_LOAD, 0}, {CDRCAP_REZEROAFTERSIM, 0}, {CDRCAP_TAOFEATURES, 2},
    {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1}, {CDRCAP_DAOMODES, 0}, {CDRCAP_TRACKINFO, 1},
    {CDRCAP_SESSIONINFO, 3}, {CDRCAP_DISKINFO, 1}, {CDRCAP_COPYSOURCE, 0xE0000},
    {CDRCAP_MIXEDBLOCKSIZES, 1}, {CDRCAP_CAN_READ_WAVE, 1}, {CDRCAP_CAN_JITTER_CORRECTION, 1},
    {CDRCAP_SPEEDLIST, Ptr(kSpeeds)}, {CDRCAP_TRACKMODES, Ptr(g_MitsumiTrackModes)}, {0, 0},
};

const DRIVETABLEENTRY g_MitsumiDriveTable[] = {
    {5, "MITSUMI", "CD-R CR-2201CS", 1, MatchInquiryPrefix, Make, g_MitsumiCaps},
};
// Counted here because the header declares the array without a bound, so sizeof works only where
// the initializer is visible.
const int g_MitsumiDriveCount = int(sizeof(g_MitsumiDriveTable) / sizeof(g_MitsumiDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes.
const SENSEMAPENTRY g_MitsumiSenseTable[] = {
    {0x0014, -1006}, {0x0200, -1093}, {0x0400, -1033}, {0x0401, -1033}, {0x0901, -1119},
    {0x0902, -1119}, {0x0903, -1119}, {0x1105, -1128}, {0x1106, -1128}, {0x1701, -1110},
    {0x1801, -1108}, {0x1804, -1108}, {0x2000, -1065}, {0x2100, -1064}, {0x2400, -1066},
    {0x2500, -1068}, {0x2600, -1067}, {0x2800, -1087}, {0x2900, -1114}, {0x2A01, -1083},
    {0x3A00, -1080}, {0x3D00, -1063}, {0x4300, -1082}, {0x4400, -1061}, {0x4500, -1115},
    {0x4700, -1101}, {0x4800, -1059}, {0x4900, -1069}, {0x4E00, -1097}, {0x5700, -1122},
    {0x6400, -1047}, {0x8000, -1133}, {0xC100, -1056}, {0xC200, -1113}, {0xC400, -1049},
    {0xC401, -1045}, {0xC500, -1011}, {0xC700, -1032}, {0xC900, -1136}, {0xCA00, -1105},
    {0xCB00, -1135}, {0xCC00, -1086}, {0xCD00, -1095}, {0xD000, -1103}, {0xD100, -1002},
    {0xD200, -1092}, {0xD300, -1091}, {0xD400, -1050}, {0xD500, -1052}, {0xD600, -1053},
    {0xD700, -1098}, {0xD800, -1039}, {0xD900, -1003}, {0xDA00, -1016}, {0xDB00, -1132},
    {0xE000, -1038}, {0xE100, -1048}, {0xE200, -1028}, {0xF000, -1043}, {0xF100, -1042},
    {0, -1},
};
// clang-format on
