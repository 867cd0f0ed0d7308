#include "drivers/RicohRec/RicohModels.h"

#include "drivers/RicohRec/RicohDriver.h"

namespace {

CDRDriver* Make(int hostAdapter, int target) {
    return new CRicohDriver(hostAdapter, target);
}

constexpr WORD X = kModeUnsupported;

CAPVALUE Ptr(const void* p) {
    return reinterpret_cast<CAPVALUE>(p);
}

constexpr int kSpeeds[] = {150, 300, 600, 0};

} // namespace

// clang-format off
// Word 11 is the drive's write-mode code of WRITE TRACK, page 0x21 and command 0xE2.
const TRACKMODEROW g_RicohTrackModes[kTrackModeRows] = {
    {0, 0, 2048,  5,  0,  0,  5, 0, 0, X, 0, 1, 0, 0},
    {1, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 2, 0, 0},
    {2, 0,    0,  6, 14, 14,  6, 0, 0, X, 0, 2, 0, 0},
    {3, 0, 2336,  6,  3,  3,  6, 0, 0, X, 0, 2, 0, 0},
    {4, 0, 2340, 14,  6, 14, 14, X, X, X, 0, 0, 0, 0},
    {5, 0, 2352,  5,  5,  0,  5, 0, X, 5, 0, 1, 0, 0},
    {6, 0, 2352,  6, 14, 14,  6, 0, X, 5, 0, 2, 0, 0},
    {7, 0, 2352,  7,  7,  7,  7, 1, 1, 1, 0, 4, 0, 0},
    {8, 0, 2352,  8,  8,  8,  8, 1, 1, 1, 0, 5, 0, 0},
    {}, {}, {}, {}, {},
};

const CAPENTRY g_RicohCaps[] = {
    {CDRCAP_MAXWRITESPEED, 300}, {CDRCAP_MAXREADSPEED, 600}, {CDRCAP_MAXWRITESPEED2, 300},
    {CDRCAP_EJECT, 1}, {CDRCAP_LOAD, 0}, {CDRCAP_TESTWRITE, 1}, {CDRCAP_WRITE, 1},
    {CDRCAP_TRACKINFO, 4}, {CDRCAP_SESSIONINFO, 2}, {CDRCAP_DISKINFO, 4},
    {CDRCAP_RESERVED30, 1}, {CDRCAP_REZEROAFTERSIM, 1}, {CDRCAP_TAOFEATURES, 16},
    {CDRCAP_DAOMODES, 1}, {CDRCAP_COPYSOURCE, 0x2003E}, {CDRCAP_CAN_READ_WAVE, 1},
    {CDRCAP_CAN_JITTER_CORRECTION, 0}, {CDRCAP_XAWRITE, 1}, {CDRCAP_MIXEDBLOCKSIZES, 1},
    {CDRCAP_SPEEDLIST, Ptr(kSpeeds)}, {CDRCAP_TRACKMODES, Ptr(g_RicohTrackModes)}, {0, 0},
};

const DRIVETABLEENTRY g_RicohDriveTable[] = {
    {4, "RICOH",   "RO-1420C",        1, MatchInquiryPrefix, Make, g_RicohCaps},
    {4, "PLEXTOR", "CD-R   PX-R24CS", 1, MatchInquiryPrefix, Make, g_RicohCaps},
};
const int g_RicohDriveCount = int(sizeof(g_RicohDriveTable) / sizeof(g_RicohDriveTable[0]));

// ASC << 8 | ASCQ to recorder codes.
const SENSEMAPENTRY g_RicohSenseTable[] = {
    {0x0400, -1033}, {0x0800, -1024}, {0x0901, -1119}, {0x0902, -1039}, {0x0903, -1039},
    {0x0980, -1156}, {0x0981, -1156}, {0x0982, -1157}, {0x0983, -1156}, {0x0984, -1016},
    {0x0985, -1003}, {0x0C00, -1135}, {0x1500, -1104}, {0x1700, -1110}, {0x1A00, -1099},
    {0x2000, -1065}, {0x2100, -1064}, {0x2400, -1044}, {0x2500, -1068}, {0x2600, -1067},
    {0x2800, -1076}, {0x2900, -1114}, {0x2A00, -1083}, {0x2C00, -1023}, {0x3100, -1077},
    {0x3A00, -1080}, {0x3D00, -1063}, {0x4000, -1030}, {0x4400, -1060}, {0x4700, -1101},
    {0x5000, -1131}, {0x5302, -1081}, {0x5700, -1121}, {0x57C0, -1121}, {0x57C1, -1003},
    {0x57C2, -1016}, {0x57C3, -1019}, {0x57C4, -1121}, {0x57C5, -1121}, {0x6300, -1037},
    {0x6400, -1047}, {0x6480, -1158}, {0x6481, -1158}, {0x8100, -1051}, {0x8200, -1022},
    {0x9000, -1113}, {0x9001, -1130}, {0x9100, -1047}, {0x9200, -1159}, {0x9801, -1160},
    {0x9802, -1161}, {0x9803, -1162}, {0x9804, -1158}, {0x9805, -1040}, {0x9806, -1057},
    {0x9807, -1163}, {0xA000, -1117}, {0xA100, -1070}, {0xA300, -1046}, {0xA600, -1040},
    {0xA900, -1112}, {0xAA00, -1036}, {0xAB00, -1055}, {0xAD00, -1013}, {0xAE00, -1054},
    {0xAF80, -1106}, {0xAF81, -1106}, {0xAF82, -1106}, {0xAF83, -1106}, {0xAF84, -1106},
    {0xAF85, -1106}, {0xAF86, -1106}, {0xB000, -1014}, {0xB100, -1026}, {0xB200, -1090},
    {0xB400, -1015}, {0xB500, -1034}, {0xBA00, -1164}, {0xC280, -1165}, {0xC281, -1165},
    {0xC290, -1165}, {0xC291, -1165}, {0xC292, -1165}, {0xC293, -1165}, {0xC294, -1165},
    {0xC295, -1165}, {0xC2A0, -1165}, {0xC2A1, -1165}, {0xC2A2, -1165},
    {0, -1},
};
// clang-format on
